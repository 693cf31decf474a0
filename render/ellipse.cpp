// Ellipse outlines and fills: the midpoint walk, the plain forms on 1-bit
// and byte images, the anti-aliased outline and the anti-aliased fill.
#include "render/ellipse.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "compose/overlay_engine.h"
#include "compose/row_blend.h"
#include "core/buffer/rect_fill.h"
#include "core/checked_size.h"
#include "core/color_match.h"
#include "core/palette_table.h"
#include "core/progress.h"
#include "core/row_loop.h"
#include "core/scratch_alloc.h"
#include "core/thread_state.h"
#include "geometry/resize/resize_image.h"
#include "px6/px6_errors.h"
#include "render/colour_span.h"

namespace px {

namespace {

// Draws axis-aligned ellipses into caller-owned pixel buffers, clipping to the image. The plain
// forms take half-widths per row offset from WalkEllipse: outlines mirror each step through
// PlotFour, while fills first collect the steps into an extent table and then hand clipped column
// spans to a painter. FillPaint holds the colour, lookup tables and palette helpers that those
// spans share. The anti-aliased outline skips the walk and weights pixel pairs from the ellipse
// equation. The anti-aliased fill reuses the plain fill on an enlarged scratch mask, so the target
// image changes only in its last step, the overlay.
inline bool RadiusFits(int64_t r) { return r <= kMaxEllipseRadius && r >= -kMaxEllipseRadius; }

// Visits the four mirrored points of (x, y) that lie inside the image.
template <typename Plot>
void PlotFour(int64_t cx, int64_t cy, int64_t x, int64_t y, uint32_t width, uint32_t height, Plot&& plot) {
    // The sums are 64-bit, so a centre near the int32 limits cannot overflow. When x or y is 0,
    // mirrored points coincide and plot runs twice on the same pixel; plot must therefore give the
    // same result when repeated, as storing a colour or setting a bit does.
    const int64_t xs[2] = {cx + x, cx - x}, ys[2] = {cy + y, cy - y};
    for (int64_t py : ys) {
        if (py < 0 || py >= height) continue;
        for (int64_t px : xs)
            if (px >= 0 && px < width) plot(static_cast<uint32_t>(px), static_cast<uint32_t>(py));
    }
}

// The colour's samples c0..c3, c0 and c2 exchanged when asked.
void SplitColour(uint32_t colour, bool swap, uint8_t c[4]) {
    // Byte 0 is the lowest byte of the word: 0x00112233 gives 0x33, 0x22, 0x11, 0x00, and with the
    // exchange 0x11, 0x22, 0x33, 0x00.
    for (int k = 0; k < 4; ++k) c[k] = static_cast<uint8_t>(colour >> (8 * k));
    if (swap) std::swap(c[0], c[2]);
}

// Stores the plain outline's colour into one pixel.
struct OutlinePixel {
    uint32_t bytesPerPixel;
    uint8_t c[4];
    // Copies the first bytesPerPixel bytes of c, so the size must not exceed 4; DrawEllipseOutline
    // checks this before building the object.
    void operator()(uint8_t* p) const { std::memcpy(p, c, bytesPerPixel); }
};

OutlinePixel MakeOutlinePixel(uint32_t colour, uint32_t bytesPerPixel, uint32_t flags) {
    OutlinePixel o{bytesPerPixel, {}};
    // 1 byte: the low byte; 2 bytes: the low 16 bits as one little-endian
    // sample; 4 bytes: the whole word; 3 bytes: c0 c1 c2, optionally swapped.
    SplitColour(colour, bytesPerPixel == 3 && (flags & kEllipseSwapRedBlue), o.c);
    return o;
}

// Everything a span of a plain fill needs.
struct FillPaint {
    uint32_t bytesPerPixel = 1;
    bool blend = false;
    // Consulted only for 4-byte pixels.
    bool keepFourth = false;
    bool palette = false;
    // Channel bytes in pixel order, except for an unblended palette fill, where c[0] is the
    // palette index to store.
    uint8_t c[4] = {0, 0, 0, 0};
    // A blended sample is inverse[old] + forward[colour]. The sum is cast to a byte without
    // clamping, so the two tables have to be built as a pair for one opacity.
    uint8_t forward[256];
    uint8_t inverse[256];
    // Borrowed from FillEllipse, which keeps both objects alive until the last span is painted;
    // set only when a palette fill blends.
    const Palette256* entries = nullptr;
    CPXImgColorMatch* matcher = nullptr;

    // Both ends are inclusive. first must not exceed last, or the unsigned count n would wrap;
    // FillEllipseRows skips empty spans before calling.
    void Span(uint8_t* row, uint32_t first, uint32_t last) const {
        const size_t n = static_cast<size_t>(last) - first + 1;
        uint8_t* p = row + static_cast<size_t>(first) * bytesPerPixel;
        switch (bytesPerPixel) {
            case 1:
                // Indices cannot be mixed as numbers, so the old index is looked up, its three
                // channels are blended with the paint, and the nearest palette entry to the result
                // is stored.
                if (palette && blend) {
                    const uint8_t fr = forward[c[0]], fg = forward[c[1]], fb = forward[c[2]];
                    for (size_t i = 0; i < n; ++i) {
                        const RGBQUAD& e = (*entries)[p[i]];
                        p[i] = static_cast<uint8_t>(matcher->FindClosestColor(inverse[e.rgbRed] + fr,
                                                                              inverse[e.rgbGreen] + fg,
                                                                              inverse[e.rgbBlue] + fb));
                    }
                } else if (blend && !palette) {
                    const uint8_t f = forward[c[0]];
                    for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(inverse[p[i]] + f);
                } else {
                    // Covers both unblended cases: c[0] is either a grey value or a palette index.
                    std::memset(p, c[0], n);
                }
                break;
            // There is no blended form here because FillEllipse turns blend off for 2-byte pixels.
            case 2:
                FillPixelSpan(p, n, c, 2);
                break;
            case 3:
                if (blend) {
                    const uint8_t f0 = forward[c[0]], f1 = forward[c[1]], f2 = forward[c[2]];
                    for (size_t i = 0; i < n; ++i, p += 3) {
                        p[0] = static_cast<uint8_t>(inverse[p[0]] + f0);
                        p[1] = static_cast<uint8_t>(inverse[p[1]] + f1);
                        p[2] = static_cast<uint8_t>(inverse[p[2]] + f2);
                    }
                } else {
                    FillPixelSpan(p, n, c, 3);
                }
                break;
            default:
                if (blend) {
                    const uint8_t f0 = forward[c[0]], f1 = forward[c[1]], f2 = forward[c[2]], f3 = forward[c[3]];
                    for (size_t i = 0; i < n; ++i, p += 4) {
                        p[0] = static_cast<uint8_t>(inverse[p[0]] + f0);
                        p[1] = static_cast<uint8_t>(inverse[p[1]] + f1);
                        p[2] = static_cast<uint8_t>(inverse[p[2]] + f2);
                        if (!keepFourth) p[3] = static_cast<uint8_t>(inverse[p[3]] + f3);
                    }
                } else if (keepFourth) {
                    // The pixels cannot be copied whole here, since the fourth byte must keep its
                    // old value.
                    for (size_t i = 0; i < n; ++i, p += 4) {
                        p[0] = c[0];
                        p[1] = c[1];
                        p[2] = c[2];
                    }
                } else {
                    FillPixelSpan(p, n, c, 4);
                }
                break;
        }
    }
};

// The rows of a plain fill: span(y, first, last) for each row of the
// ellipse inside the image, cut to the image's columns, with progress
// after each row offset.
template <typename Span>
bool FillEllipseRows(uint32_t width, uint32_t height, int32_t cx, int32_t cy, int32_t rx, int32_t ry, Span&& span,
                     OperationStatus& st) {
    // An ry of 0 would leave the extent table empty. A negative rx passes, because the walk uses
    // only its square.
    if (ry <= 0) return SetError(st, PX_ERR_BADARG);
    if (!RadiusFits(rx) || !RadiusFits(ry)) return SetError(st, PX_ERR_BADARG);
    PXArray<EllipseExtent> extents;
    // The walk fills offsets 0 to ry, which needs ry + 1 entries; 2 * ry is enough from ry = 1
    // upwards.
    const uint32_t count = 2 * static_cast<uint32_t>(ry);
    if (!ScratchResize(extents, count)) return SetError(st, PX_ERR_OUTOFMEMORY);
    // Marks entries the walk never reaches. It has to be written before EllipseRowExtents, because
    // the counting loop below tells used entries from spare ones by it.
    const EllipseExtent unset{-1, -1};
    extents.Fill(&unset);
    EllipseRowExtents(extents.Data(), count, rx, ry);
    uint32_t n = 0;
    // For rx = ry = 2 the walk visits (0,2), (1,2), (2,1), (3,0), so of four entries three are
    // used and n is 3: half-widths 3, 2 and 1 on offsets 0, 1 and 2.
    for (uint32_t i = 0; i < count; ++i)
        if (extents[i].x != -1 || extents[i].y != -1) ++n;
    RowProgress progress(n);
    for (uint32_t i = 0; i < n; ++i) {
        const EllipseExtent e = extents[i];
        // Clipping is done in 64 bits before narrowing to unsigned. With cx = 5, e.x = 7 and width
        // 10, the span -2 to 12 becomes 0 to 9; an ellipse wholly to one side gives first > last
        // and is skipped.
        const int64_t first = std::max<int64_t>(int64_t{cx} - e.x, 0);
        const int64_t last = std::min<int64_t>(int64_t{cx} + e.x, int64_t{width} - 1);
        if (first <= last) {
            const int64_t rows[2] = {int64_t{cy} - e.y, int64_t{cy} + e.y};
            // Offset 0 is its own mirror image. Painting it twice would apply a blended colour
            // twice on the centre row.
            for (int k = 0; k < (e.y == 0 ? 1 : 2); ++k)
                if (rows[k] >= 0 && rows[k] < height)
                    span(static_cast<uint32_t>(rows[k]), static_cast<uint32_t>(first), static_cast<uint32_t>(last));
        }
        // Reported even when both rows are clipped away, so the count still runs to n. Stopping
        // here leaves the rows already painted as they are.
        if (!progress.Continue(i, st)) return false;
    }
    return true;
}

// Zero-filled scratch bytes, or NULL.
std::unique_ptr<uint8_t[]> ScratchZeroedBytes(size_t n) {
    // Lets the scratch gate refuse first; callers treat a null from either cause as out of memory.
    if (!ScratchAllocAllowed()) return nullptr;
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[n]());
}

}  // namespace

void EllipseRowExtents(EllipseExtent* extents, uint32_t count, int32_t rx, int32_t ry) {
    // The walk may visit one row offset several times, but x never shrinks as y falls, so
    // overwriting leaves the widest x. For rx = ry = 2, offset 2 is stored first as 0 and then as
    // 1.
    WalkEllipse(rx, ry, [&](int64_t x, int64_t y) {
        if (y >= 0 && y < count) extents[y] = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
    });
}

bool DrawEllipseOutline1Bit(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t value,
                            int32_t cx, int32_t cy, int32_t rx, int32_t ry, OperationStatus& st) {
    OperationScope scope;
    // ry of 0 is accepted here, unlike in the fill: the walk then stops after its first step and
    // only the centre pixel is marked.
    if (!image || ry < 0 || !RadiusFits(rx) || !RadiusFits(ry)) return SetError(st, PX_ERR_BADARG);
    WalkEllipse(rx, ry, [&](int64_t x, int64_t y) {
        PlotFour(cx, cy, x, y, width, height, [&](uint32_t px, uint32_t py) {
            uint8_t& b = RowAt(image, stride, py)[px >> 3];
            // The leftmost pixel is the top bit of its byte: px = 10 lies in byte 1 with mask 0x80
            // >> 2 = 0x20.
            const auto bit = static_cast<uint8_t>(0x80 >> (px & 7));
            b = value ? static_cast<uint8_t>(b | bit) : static_cast<uint8_t>(b & ~bit);
        });
    });
    return true;
}

bool FillEllipse1Bit(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t value, int32_t cx,
                     int32_t cy, int32_t rx, int32_t ry, uint32_t /*flags*/, OperationStatus& st) {
    OperationScope scope;
    if (!image) return SetError(st, PX_ERR_BADARG);
    return FillEllipseRows(width, height, cx, cy, rx, ry, [&](uint32_t y, uint32_t first, uint32_t last) {
        // The inclusive last column becomes an exclusive end. It is at most width - 1 after
        // clipping, so adding 1 cannot overflow.
        FillBitSpan(image, stride, y, first, last + 1, value);
    }, st);
}

bool DrawEllipseOutline(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                        uint32_t colour, int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint32_t flags,
                        OperationStatus& st) {
    // Branches before the checks below, so the anti-aliased form's own rules apply: a negative ry
    // is accepted there, and an unsupported pixel size succeeds without drawing.
    if (flags & kEllipseAntialiased)
        return DrawEllipseOutlineAntialiased(image, width, height, bytesPerPixel, stride, colour, cx, cy, rx, ry, flags,
                                             st);
    OperationScope scope;
    if (!image || bytesPerPixel == 0 || bytesPerPixel > 4 || ry < 0 || !RadiusFits(rx) || !RadiusFits(ry))
        return SetError(st, PX_ERR_BADARG);
    const OutlinePixel pixel = MakeOutlinePixel(colour, bytesPerPixel, flags);
    WalkEllipse(rx, ry, [&](int64_t x, int64_t y) {
        PlotFour(cx, cy, x, y, width, height, [&](uint32_t px, uint32_t py) {
            pixel(RowAt(image, stride, py) + static_cast<size_t>(px) * bytesPerPixel);
        });
    });
    return true;
}

namespace {

// Blends the anti-aliased outline's colour into pixels at a weight.
class WeightedPlot {
public:
    WeightedPlot(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                 uint32_t colour)
        : image_(image), width_(width), height_(height), bpp_(bytesPerPixel), stride_(stride) {
        // 1- and 2-byte pixels take the colour's low byte or low 16 bits.
        for (int k = 0; k < 4; ++k) c_[k] = static_cast<double>((colour >> (8 * k)) & 0xFF);
        c8_ = static_cast<double>(colour & 0xFF);
        c16_ = static_cast<double>(colour & 0xFFFF);
    }

    // Mixes colour * w + old * (1 - w) and truncates; w must lie between 0 and 1. Colour 200 over
    // 100 at w = 0.25 gives 50 + 75 = 125. Points outside the image are dropped here, so callers
    // need not clip.
    void operator()(int64_t x, int64_t y, double w) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
        uint8_t* p = RowAt(image_, stride_, static_cast<size_t>(y)) + static_cast<size_t>(x) * bpp_;
        const double keep = 1.0 - w;
        switch (bpp_) {
            case 1: p[0] = static_cast<uint8_t>(c8_ * w + p[0] * keep); break;
            // The two bytes are blended as one 16-bit number, not as packed channels; memcpy
            // avoids an unaligned access.
            case 2: {
                uint16_t s;
                std::memcpy(&s, p, 2);
                s = static_cast<uint16_t>(c16_ * w + s * keep);
                std::memcpy(p, &s, 2);
                break;
            }
            default:
                for (uint32_t k = 0; k < bpp_; ++k) p[k] = static_cast<uint8_t>(c_[k] * w + p[k] * keep);
                break;
        }
    }

private:
    uint8_t* image_;
    uint32_t width_, height_, bpp_, stride_;
    double c_[4];
    double c8_, c16_;
};

}  // namespace

bool DrawEllipseOutlineAntialiased(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                   uint32_t stride, uint32_t colour, int32_t cx, int32_t cy, int32_t rx, int32_t ry,
                                   uint32_t /*flags*/, OperationStatus& st) {
    OperationScope scope;
    if (!image || !RadiusFits(rx) || !RadiusFits(ry)) return SetError(st, PX_ERR_BADARG);
    if (bytesPerPixel == 0 || bytesPerPixel > 4) return true;
    const WeightedPlot blend(image, width, height, bytesPerPixel, stride, colour);
    // Widened before negation, and taken by magnitude so that the loops below run from -a to a and
    // from -lim to lim.
    const int64_t a = rx < 0 ? -int64_t{rx} : rx, b = ry < 0 ? -int64_t{ry} : ry;
    const double ad = static_cast<double>(a), bd = static_cast<double>(b);
    // Columns: the flat parts near the top and bottom.
    if (a > 0) {
        // x covers the full width, so each step can draw the lower half at cx + x and the upper
        // half at cx - x and still reach every column of both.
        for (int64_t x = -a; x <= a; ++x) {
            const double xd = static_cast<double>(x);
            const double yy = bd * std::sqrt(1.0 - xd * xd / (ad * ad));
            const auto yi = static_cast<int64_t>(yy);
            // yy is not negative, so the cast rounds down and f is the distance past yi. The two
            // neighbouring pixels share the weight: with a = b = 5 and x = 1, yy is about 4.9, so
            // offset 4 gets about 0.1 and offset 5 about 0.9.
            const double f = yy - static_cast<double>(yi);
            blend(cx + x, cy + yi, 1.0 - f);
            blend(cx + x, cy + yi + 1, f);
            blend(cx - x, cy - yi, 1.0 - f);
            blend(cx - x, cy - yi - 1, f);
        }
    }
    // Rows: the steep parts near the sides.
    if (b > 0) {
        // The row offset at which the curve's slope reaches 45 degrees; nearer the centre row it
        // is steeper, and one point per column would leave gaps. For a = 4, b = 3 it is 9 / 5 =
        // 1.8, so rows -1 to 1 are drawn. It never exceeds b, which keeps the square root's
        // argument from going negative.
        const auto lim = static_cast<int64_t>(bd * bd / std::sqrt(ad * ad + bd * bd));
        for (int64_t y = -lim; y <= lim; ++y) {
            const double yd = static_cast<double>(y);
            const double xx = ad * std::sqrt(1.0 - yd * yd / (bd * bd));
            const auto xi = static_cast<int64_t>(xx);
            const double f = xx - static_cast<double>(xi);
            blend(cx + xi, cy + y, 1.0 - f);
            blend(cx + xi + 1, cy + y, f);
            blend(cx - xi, cy - y, 1.0 - f);
            blend(cx - xi - 1, cy - y, f);
        }
    }
    return true;
}

bool FillEllipse(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                 uint32_t colour, int32_t cx, int32_t cy, int32_t rx, int32_t ry, double opacity,
                 const RGBQUAD* palette, uint32_t paletteCount, uint32_t flags, OperationStatus& st) {
    OperationScope scope;
    if (!image || bytesPerPixel == 0 || bytesPerPixel > 4) return SetError(st, PX_ERR_BADARG);
    FillPaint paint;
    paint.bytesPerPixel = bytesPerPixel;
    paint.blend = (flags & kEllipseBlend) != 0 && bytesPerPixel != 2;
    paint.keepFourth = (flags & kEllipseKeepFourth) != 0;
    BuildOpacitySampleTables<uint8_t>(opacity, paint.forward, paint.inverse, 256);
    std::unique_ptr<Palette256> entries;
    std::unique_ptr<CPXImgColorMatch> matcher;
    if (bytesPerPixel == 1 && palette) {
        paint.palette = true;
        entries = std::make_unique<Palette256>(palette, paletteCount);
        // With a palette only the colour's low byte counts, as an index; its entry supplies the
        // channels to blend.
        const RGBQUAD& e = (*entries)[static_cast<uint8_t>(colour)];
        paint.c[0] = e.rgbRed;
        paint.c[1] = e.rgbGreen;
        paint.c[2] = e.rgbBlue;
        // Exchanges only the paint's red and blue; the palette entries read in Span keep their
        // order.
        if (flags & kEllipseSwapRedBlue) std::swap(paint.c[0], paint.c[2]);
        if (paint.blend) {
            matcher = std::make_unique<CPXImgColorMatch>();
            // The matcher gets the same palette that Span reads through entries, so the index it
            // returns refers to the colours being blended.
            matcher->SetPalette(palette, paletteCount);
            paint.entries = entries.get();
            paint.matcher = matcher.get();
        } else {
            paint.c[0] = static_cast<uint8_t>(colour);  // the index itself is stored
        }
    } else {
        // The fill exchanges red and blue for 3- and 4-byte pixels, whereas the plain outline does
        // so for 3-byte pixels only.
        SplitColour(colour, bytesPerPixel >= 3 && (flags & kEllipseSwapRedBlue), paint.c);
    }
    return FillEllipseRows(width, height, cx, cy, rx, ry, [&](uint32_t y, uint32_t first, uint32_t last) {
        paint.Span(RowAt(image, stride, y), first, last);
    }, st);
}

bool DrawEllipseAntialiased(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                            uint32_t colour, double cx, double cy, double rx, double ry, double opacity,
                            uint32_t flags, OperationStatus& st) {
    OperationScope scope;
    // The negated comparisons also refuse NaN radii, which a plain ry <= 0.0 would let through.
    if (!image || !(ry > 0.0) || !(rx >= 0.0) || rx > kMaxEllipseRadius || ry > kMaxEllipseRadius)
        return SetError(st, PX_ERR_BADARG);
    // Pixel sizes the colour blend does not know stay unchanged.
    if (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4) return true;
    const double a = (flags & kEllipseBlend) ? ClampUnitOpacity(opacity) : 1.0;
    const auto bigX = static_cast<int32_t>(4.0 * rx), bigY = static_cast<int32_t>(4.0 * ry);
    // The extra 8 leaves a 4-pixel border around the enlarged ellipse, which becomes one pixel
    // after reduction and gives soft edges room. For rx = 10, bigX is 40, the mask is 88 wide and
    // the reduced one 22, exactly 4 to 1.
    const uint32_t maskWidth = 2 * static_cast<uint32_t>(bigX) + 8, maskHeight = 2 * static_cast<uint32_t>(bigY) + 8;
    const auto smallWidth = static_cast<uint32_t>(2.0 * rx + 2.0), smallHeight = static_cast<uint32_t>(2.0 * ry + 2.0);
    size_t maskBytes = 0, smallBytes = 0;
    // The masks are byte buffers of at most 32-bit sizes, like every owning
    // pixel buffer; a larger one is an allocation failure.
    uint32_t maskBytes32 = 0, smallBytes32 = 0;
    if (!CheckedProduct32(maskWidth, maskHeight, 1, &maskBytes32) ||
        !CheckedProduct32(smallWidth, smallHeight, 1, &smallBytes32))
        return SetError(st, PX_ERR_OUTOFMEMORY);
    maskBytes = maskBytes32;
    smallBytes = smallBytes32;
    std::unique_ptr<uint8_t[]> mask = ScratchZeroedBytes(maskBytes);
    std::unique_ptr<uint8_t[]> reduced = ScratchZeroedBytes(smallBytes);
    if (!mask || !reduced) return SetError(st, PX_ERR_OUTOFMEMORY);
    // The opacity is applied here: 255 blended over the zeroed mask leaves a weaker value, so the
    // overlay needs no opacity of its own. Without the blend flag 255 is stored directly.
    if (!FillEllipse(mask.get(), maskWidth, maskHeight, 1, maskWidth, 255, bigX + 4, bigY + 4, bigX, bigY, a, nullptr,
                     0, (flags & kEllipseBlend) ? kEllipseBlend : 0, st))
        return false;
    if (!ResizeImageTyped<uint8_t>(mask.get(), maskWidth, maskHeight, reduced.get(), 1, smallWidth, smallHeight,
                                   maskWidth, smallWidth, 0, 0, st))
        return false;
    uint32_t c = colour;
    // Exchanges the low and third bytes and clears the top one: 0x00112233 becomes 0x00332211.
    if (bytesPerPixel >= 3 && (flags & kEllipseSwapRedBlue))
        c = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    // Converting a double outside the int32 range is undefined in C++, so far-off positions are
    // pinned to the limits first.
    auto place = [](double v) -> int32_t {
        if (v >= 2147483647.0) return INT32_MAX;
        if (v <= -2147483648.0) return INT32_MIN;
        return static_cast<int32_t>(v);
    };
    CPXImgOverlay overlay;
    // The offset of rx + 1 undoes the border: with rx = 10 the centre sits at 44 / 4 = 11 in the
    // reduced mask, and cx - 11 + 11 is cx again.
    const BOOL ok = overlay.AlphaBlendColor(image, width, height, bytesPerPixel, stride, reduced.get(), smallWidth,
                                            smallHeight, smallWidth, c, place(cx - rx - 1.0), place(cy - ry - 1.0), 0);
    // The overlay keeps its own error, so it is copied to the caller's status whether or not the
    // call succeeded.
    SetError(st, overlay.error);
    return ok != FALSE;
}

}  // namespace px
