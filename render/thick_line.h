// Thick lines: the outline of a line of any width with a cap at each end
// (flat, arrow, swept arrow, box, point or wide arrow) built as one closed
// polygon and filled by FillPolygonImage, whose colour, opacity, palette,
// byte order and anti-aliasing it shares.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "core/operation_status.h"
#include "geometry/scan_convert.h"

// One end's cap: style 1 arrow, 2 swept arrow, 3 box, 4 point, 5 wide
// arrow, any other value a flat end; length and width of the cap.
struct ThickLineCap {
    uint32_t style;
    double length;
    double width;
};

bool DrawThickLine(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                   uint32_t colour, const RGBQUAD* palette, uint32_t paletteCount, double opacity, const double* p1,
                   const double* p2, double lineWidth, ThickLineCap startCap, ThickLineCap endCap, uint32_t flags,
                   OperationStatus& st);

namespace px {

// The outline DrawThickLine fills (empty when p1 equals p2): the start
// cap's points, then the end cap's.
std::vector<PolygonVertex> ThickLineOutline(const PolygonVertex& p1, const PolygonVertex& p2, double lineWidth,
                                            ThickLineCap startCap, ThickLineCap endCap);

}  // namespace px
