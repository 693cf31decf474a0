// Axis-aligned ellipses with an integer centre and integer radii: outlines
// and fills on 1-bit images (bits set or cleared) and on images of 1 to 4
// bytes per pixel, where the outline may be anti-aliased and the fill
// blended at an opacity, matched to a palette or anti-aliased.
//
// The plain forms draw the ellipse of one integer midpoint walk (which
// reaches one column beyond rx on the centre row for most radii); the
// anti-aliased outline evaluates the ellipse per column and per row; the
// anti-aliased fill draws the ellipse four times larger into an 8-bit mask,
// reduces it with the box filter and blends the colour through it.
//
// Radii whose magnitude exceeds kMaxEllipseRadius are refused (5): the
// walk's decision terms would no longer fit in 64 bits.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/operation_status.h"

namespace px {

struct EllipseExtent {
    int32_t x;
    int32_t y;
};

inline constexpr int64_t kMaxEllipseRadius = int64_t{1} << 20;

// Flags of the image forms.
inline constexpr uint32_t kEllipseSwapRedBlue = 0x1;
inline constexpr uint32_t kEllipseBlend = 0x2;
inline constexpr uint32_t kEllipseKeepFourth = 0x4;
inline constexpr uint32_t kEllipseAntialiased = 0x8;

// The midpoint walk: visit(x, y) for each step, x the half-width on row
// offset y, from (0, ry) down to the centre row.
template <typename Visit>
void WalkEllipse(int32_t rx, int32_t ry, Visit&& visit) {
    const int64_t a2 = int64_t{rx} * rx, b2 = int64_t{ry} * ry;
    int64_t x = 0, y = ry;
    int64_t d = (1 - 2 * int64_t{ry}) * a2;
    double px = 0.0, py = 2.0 * static_cast<double>(a2) * static_cast<double>(ry);
    visit(x, y);
    if (px == 0.0 && py == 0.0) return;
    const double stepX = 2.0 * static_cast<double>(b2), stepY = 2.0 * static_cast<double>(a2);
    while (px <= py) {
        d += 2 * (2 * b2 * x + b2);
        ++x;
        px += stepX;
        if (d > 0) {
            d += 2 * (a2 - 2 * a2 * y);
            --y;
            py -= stepY;
        }
        visit(x, y);
    }
    while (y > 0) {
        d += 2 * (a2 - 2 * a2 * y);
        --y;
        if (d < 0) {
            d += 2 * (2 * b2 * x + b2);
            ++x;
        }
        visit(x, y);
    }
}

// extents[y] = the widest (x, y) the walk reaches on row offset y, for y =
// 0 to ry; count is the array's length, at least ry + 1.
void EllipseRowExtents(EllipseExtent* extents, uint32_t count, int32_t rx, int32_t ry);

bool DrawEllipseOutline1Bit(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t value,
                            int32_t cx, int32_t cy, int32_t rx, int32_t ry, OperationStatus& st);
bool FillEllipse1Bit(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t value, int32_t cx,
                     int32_t cy, int32_t rx, int32_t ry, uint32_t flags, OperationStatus& st);

// Flag bit 3 hands the outline to DrawEllipseOutlineAntialiased.
bool DrawEllipseOutline(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                        uint32_t colour, int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint32_t flags,
                        OperationStatus& st);
// Radii are taken by magnitude; a pass whose dividing radius is 0 draws
// nothing (so rx = 0 gives the vertical line of the row pass).
bool DrawEllipseOutlineAntialiased(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                   uint32_t stride, uint32_t colour, int32_t cx, int32_t cy, int32_t rx, int32_t ry,
                                   uint32_t flags, OperationStatus& st);
bool FillEllipse(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                 uint32_t colour, int32_t cx, int32_t cy, int32_t rx, int32_t ry, double opacity,
                 const RGBQUAD* palette, uint32_t paletteCount, uint32_t flags, OperationStatus& st);
// Radii of 0 or more are expected; ry of 0 or below is 5.
bool DrawEllipseAntialiased(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                            uint32_t colour, double cx, double cy, double rx, double ry, double opacity,
                            uint32_t flags, OperationStatus& st);

}  // namespace px
