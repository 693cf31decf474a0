// Thick-line outlines and their caps.
#include "render/thick_line.h"

#include <cmath>

#include "px6/px6_errors.h"
#include "render/polygon_fill.h"

namespace {

// The line's frame: its direction (cos, sin) from the arctangent of the
// slope, so cos >= 0 and the direction may point from p2 to p1; the caps
// correct that with CapDirection.
struct LineFrame {
    PolygonVertex p1, p2;
    double c, s;
    double length;
    double halfWidth;
};

// +1 or -1, so that sign times the local x axis points from the cap's end
// point into the line.
int32_t CapDirection(bool isEnd, const PolygonVertex& p1, const PolygonVertex& p2) {
    const bool forward = p2.x >= p1.x;
    return forward != isEnd ? 1 : -1;
}

PolygonVertex RotatePoint(const PolygonVertex& point, double s, double c) {
    return PolygonVertex{point.x * c - point.y * s, point.x * s + point.y * c};
}

PolygonVertex PlaceCapPoint(const PolygonVertex& point, double s, double c, const PolygonVertex& origin) {
    const PolygonVertex r = RotatePoint(point, s, c);
    return PolygonVertex{origin.x + r.x, origin.y + r.y};
}

// Appends a cap given by its local points (listed for the start cap, with
// the end point, local (0, 0), in the middle): in that order at p1 for the
// start cap, reversed at p2 for the end cap.
void AppendCap(std::vector<PolygonVertex>& outline, bool isEnd, const LineFrame& frame,
               const std::vector<PolygonVertex>& local) {
    const PolygonVertex& origin = isEnd ? frame.p2 : frame.p1;
    const size_t n = local.size();
    for (size_t i = 0; i < n; ++i)
        outline.push_back(PlaceCapPoint(local[isEnd ? n - 1 - i : i], frame.s, frame.c, origin));
}

// The local points of a cap style (1 to 5) with X = sign * a.
std::vector<PolygonVertex> CapPoints(uint32_t style, double X, double a, double b, double w, double hw) {
    const PolygonVertex tip{0.0, 0.0};
    switch (style) {
        case 1: {  // arrow
            const double q = std::fmax(b / 2, hw);
            return {{X, -hw}, {X, -q}, tip, {X, q}, {X, hw}};
        }
        case 2: {  // swept arrow: the shaft joins halfway
            const double q = std::fmax(b / 2, hw);
            return {{X / 2, -hw}, {X, -q}, tip, {X, q}, {X / 2, hw}};
        }
        case 3: {  // box
            const double r = std::fmax((a - w) / 2, 1.0) + hw;
            return {{X, -hw}, {X, -r}, {0.0, -r}, tip, {0.0, r}, {X, r}, {X, hw}};
        }
        case 4:  // point
            return {{X, -hw}, {X / 2, -a / 2}, tip, {X / 2, a / 2}, {X, hw}};
        default:  // 5, wide arrow with a notched base
            return {{5 * X / 6, -hw}, {X, -0.75 * w}, {X, -1.5 * w}, tip, {X, 1.5 * w}, {X, 0.75 * w}, {5 * X / 6, hw}};
    }
}

void AddCap(std::vector<PolygonVertex>& outline, bool isEnd, const LineFrame& frame, ThickLineCap cap,
            double lineWidth) {
    const double hw = frame.halfWidth;
    if (cap.style < 1 || cap.style > 5) {
        // Flat: the two corners of the line's rectangle at this end, the
        // y = -hw side last for the start cap and first for the end cap.
        const PolygonVertex& e = isEnd ? frame.p2 : frame.p1;
        const PolygonVertex minusSide{e.x + frame.s * hw, e.y - frame.c * hw};
        const PolygonVertex plusSide{e.x - frame.s * hw, e.y + frame.c * hw};
        if (isEnd) {
            outline.push_back(plusSide);
            outline.push_back(minusSide);
        } else {
            outline.push_back(minusSide);
            outline.push_back(plusSide);
        }
        return;
    }
    // A cap reaching half the line's length is cut to half the length minus
    // one (negative for lines shorter than 2 pixels).
    if (cap.length >= frame.length / 2) cap.length = frame.length / 2 - 1;
    const double X = CapDirection(isEnd, frame.p1, frame.p2) * cap.length;
    AppendCap(outline, isEnd, frame, CapPoints(cap.style, X, cap.length, cap.width, lineWidth, hw));
}

}  // namespace

namespace px {

std::vector<PolygonVertex> ThickLineOutline(const PolygonVertex& p1, const PolygonVertex& p2, double lineWidth,
                                            ThickLineCap startCap, ThickLineCap endCap) {
    std::vector<PolygonVertex> outline;
    if (p1.x == p2.x && p1.y == p2.y) return outline;
    LineFrame frame{p1, p2, 0.0, 0.0, 0.0, lineWidth * 0.5};
    const double dx = p2.x - p1.x, dy = p2.y - p1.y;
    frame.length = std::sqrt(dy * dy + dx * dx);
    if (p2.x == p1.x) {
        frame.s = p2.y < p1.y ? -1.0 : 1.0;
        frame.c = 0.0;
    } else {
        const double t = std::atan(dy / dx);
        frame.s = std::sin(t);
        frame.c = std::cos(t);
    }
    AddCap(outline, false, frame, startCap, lineWidth);
    AddCap(outline, true, frame, endCap, lineWidth);
    return outline;
}

}  // namespace px

bool DrawThickLine(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                   uint32_t colour, const RGBQUAD* palette, uint32_t paletteCount, double opacity, const double* p1,
                   const double* p2, double lineWidth, ThickLineCap startCap, ThickLineCap endCap, uint32_t flags,
                   OperationStatus& st) {
    if (!p1 || !p2) return px::SetError(st, PX_ERR_BADARG);
    const PolygonVertex a{p1[0], p1[1]}, b{p2[0], p2[1]};
    if (a.x == b.x && a.y == b.y) return true;
    const std::vector<PolygonVertex> outline = px::ThickLineOutline(a, b, lineWidth, startCap, endCap);
    return FillPolygonImage(image, width, height, bytesPerPixel, stride, outline.data(),
                            static_cast<uint32_t>(outline.size()), nullptr, 0, 0, 0, colour, opacity, palette,
                            paletteCount, flags, st);
}
