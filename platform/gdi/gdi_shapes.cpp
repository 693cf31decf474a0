// Shapes of the software GDI: Rectangle, Ellipse, Polygon, PolyPolygon,
// Polyline, MoveToEx/LineTo and FillRect. Coordinates go through the DC's
// mapping, are kept within 27 bits (as GDI's own limit) and the shapes are
// clipped to the surface; fills are written as spans, row by row.
#include <algorithm>
#include <cmath>

#include "common/fail_hooks.h"
#include "gdi/gdi_paint.h"

using namespace w32gdi;

namespace {

constexpr int64_t kCoordinateLimit = int64_t{1} << 27;

DC* FindDC(HDC handle) { return State::Instance().FindAs<DC>(handle, Kind::DC); }

struct DevicePoint {
    int64_t x, y;
};

DevicePoint ToDevice(const DC* dc, LONG x, LONG y) {
    const POINT p = LogicalToDevice(dc->attributes, x, y);
    return DevicePoint{std::clamp<int64_t>(p.x, -kCoordinateLimit, kCoordinateLimit),
                       std::clamp<int64_t>(p.y, -kCoordinateLimit, kCoordinateLimit)};
}

// The pen and brush of a DC as painting needs them.
struct Tools {
    bool pen = false;
    int penWidth = 1;
    uint32_t penColor = 0;
    bool brush = false;
    uint32_t brushColor = 0;
};

Tools ToolsOf(const DC* dc, const Bitmap* surface) {
    State& s = State::Instance();
    Tools t;
    if (const Pen* p = s.FindAs<Pen>(dc->pen, Kind::Pen)) {
        t.pen = p->logPen.lopnStyle != PS_NULL;
        t.penColor = SurfaceColor(surface, p->logPen.lopnColor);
        // The width is in logical units; 0 is one pixel.
        const double w = std::fabs(p->logPen.lopnWidth.x * ScaleX(dc->attributes));
        t.penWidth = std::max(1, static_cast<int>(std::min(std::floor(w + 0.5), 4096.0)));
    }
    if (const Brush* b = s.FindAs<Brush>(dc->brush, Kind::Brush)) {
        t.brush = b->logBrush.lbStyle == BS_SOLID;
        t.brushColor = SurfaceColor(surface, b->logBrush.lbColor);
    }
    return t;
}

// Fills [left, right) x [top, bottom) (device units).
void FillBox(SpanPainter& p, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    const int64_t y0 = std::max<int64_t>(top, 0);
    const int64_t y1 = std::min<int64_t>(bottom, p.Surface()->height);
    for (int64_t y = y0; y < y1; ++y) p.Span(y, left, right);
}

// Draws the closed outline through `points`.
void Outline(SpanPainter& p, const DevicePoint* points, size_t count, const PenNib& nib) {
    for (size_t i = 0; i < count; ++i) {
        const DevicePoint& a = points[i];
        const DevicePoint& b = points[(i + 1) % count];
        PaintLine(p, a.x, a.y, b.x, b.y, nib);
    }
}

// Fills the polygons (each closed) with the fill rule. Pixel (x, y) stands
// for the point (x, y), as gdi32 samples: each row is cut at its own y and
// a span takes the pixels in [entry, exit), so right and bottom edges stay
// out.
void FillPolygons(SpanPainter& p, const std::vector<DevicePoint>& points, const std::vector<size_t>& counts,
                  bool winding) {
    struct Edge {
        double x0, y0, x1, y1;
        int dir;
    };
    std::vector<Edge> edges;
    int64_t top = INT64_MAX, bottom = INT64_MIN;
    size_t base = 0;
    for (size_t n : counts) {
        for (size_t i = 0; i < n; ++i) {
            const DevicePoint& a = points[base + i];
            const DevicePoint& b = points[base + (i + 1) % n];
            top = std::min(top, a.y);
            bottom = std::max(bottom, a.y);
            if (a.y == b.y) continue;
            if (a.y < b.y)
                edges.push_back(Edge{double(a.x), double(a.y), double(b.x), double(b.y), 1});
            else
                edges.push_back(Edge{double(b.x), double(b.y), double(a.x), double(a.y), -1});
        }
        base += n;
    }
    if (edges.empty()) return;
    top = std::max<int64_t>(top, 0);
    bottom = std::min<int64_t>(bottom, p.Surface()->height);
    std::vector<std::pair<double, int>> crossings;
    for (int64_t y = top; y < bottom; ++y) {
        const double yc = static_cast<double>(y);
        crossings.clear();
        for (const Edge& e : edges)
            if (yc >= e.y0 && yc < e.y1)
                crossings.emplace_back(e.x0 + (yc - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir);
        std::sort(crossings.begin(), crossings.end(),
                  [](const std::pair<double, int>& a, const std::pair<double, int>& b) { return a.first < b.first; });
        auto pixel = [](double x) { return static_cast<int64_t>(std::ceil(x)); };
        int wind = 0;
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            wind += crossings[i].second;
            const bool inside = winding ? wind != 0 : (i % 2) == 0;
            if (inside) p.Span(y, pixel(crossings[i].first), pixel(crossings[i + 1].first));
        }
    }
}

// Polygon and PolyPolygon: the fill, then each outline.
BOOL DrawPolygons(DC* dc, const POINT* points, const INT* counts, int polygons) {
    Bitmap* surface = SurfaceOf(dc);
    if (!surface) return FALSE;
    std::vector<size_t> sizes;
    size_t total = 0;
    for (int i = 0; i < polygons; ++i) {
        if (counts[i] < 2) return FALSE;
        sizes.push_back(static_cast<size_t>(counts[i]));
        total += static_cast<size_t>(counts[i]);
    }
    std::vector<DevicePoint> device(total);
    for (size_t i = 0; i < total; ++i) device[i] = ToDevice(dc, points[i].x, points[i].y);
    const Tools t = ToolsOf(dc, surface);
    if (t.brush) {
        SpanPainter fill(surface, t.brushColor);
        FillPolygons(fill, device, sizes, dc->attributes.polyFillMode == WINDING);
    }
    if (t.pen) {
        SpanPainter pen(surface, t.penColor);
        const PenNib nib(t.penWidth);
        size_t base = 0;
        for (size_t n : sizes) {
            Outline(pen, device.data() + base, n, nib);
            base += n;
        }
    }
    return TRUE;
}

// The device box of a logical rectangle, ordered.
void DeviceBox(const DC* dc, int left, int top, int right, int bottom, int64_t box[4]) {
    const DevicePoint a = ToDevice(dc, left, top), b = ToDevice(dc, right, bottom);
    box[0] = std::min(a.x, b.x);
    box[1] = std::min(a.y, b.y);
    box[2] = std::max(a.x, b.x);
    box[3] = std::max(a.y, b.y);
}

// The ellipse of a box [left, right) x [top, bottom) passes through the
// centres of its outer pixels: centre and radii are those of the box of
// pixels left..right-1, top..bottom-1 (halves for even sizes). Its outline
// is the set of pixels nearest to the curve, taken once per column (where
// the curve is flat) and once per row (where it is steep), as a midpoint
// walk gives them. Row y holds the pixels within `outer` of the centre's
// column; those beyond `inner` are outline (inner < 0: all of them).
struct EllipseShape {
    double cx, cy, a, b;

    // Nearest value of the grid of offsets (whole numbers, or halves when
    // the size is even) to v.
    static double Snap(double v, double grid) { return std::floor(v - grid + 0.5) + grid; }

    // Offsets from the centre of row y: true when the row is part of it.
    bool Row(int64_t y, double* outer, double* inner) const {
        const double dy = std::fabs(static_cast<double>(y) - cy);
        if (dy > b + 1e-9) return false;
        const double gx = cx - std::floor(cx);  // 0 or 0.5
        const double gy = cy - std::floor(cy);
        // The steep part: the column nearest to the curve at this row.
        const double steep = b > 0 ? Snap(a * std::sqrt(std::max(0.0, 1 - (dy * dy) / (b * b))), gx) : a;
        // The flat part: columns whose nearest row on the curve is this one
        // (or one nearer the centre: those lie inside). The curve falls as
        // the column moves out, so both ends are found from the closed form
        // and then settled on the grid by the exact test.
        auto rowAt = [&](double dx) {
            const double yc = a > 0 ? b * std::sqrt(std::max(0.0, 1 - (dx * dx) / (a * a))) : b;
            return Snap(yc, gy);
        };
        auto columnWhere = [&](double t) {  // offset where the curve is at height t
            if (t <= 0 || b <= 0) return a;
            return t >= b ? -1.0 : a * std::sqrt(1 - (t * t) / (b * b));
        };
        auto reaches = [&](double dx) { return rowAt(dx) + 1e-9 >= dy; };  // true, then false
        auto atOrBelow = [&](double dx) { return rowAt(dx) <= dy + 1e-9; };  // false, then true
        double flatMax = std::min(a, std::max(gx, Snap(columnWhere(dy - 0.5) - 0.5, gx)));
        while (flatMax + 1 <= a + 1e-9 && reaches(flatMax + 1)) flatMax += 1;
        while (flatMax >= gx - 1e-9 && !reaches(flatMax)) flatMax -= 1;
        double flatMin = std::min(a, std::max(gx, Snap(columnWhere(dy + 0.5) + 0.5, gx)));
        while (flatMin - 1 >= gx - 1e-9 && atOrBelow(flatMin - 1)) flatMin -= 1;
        while (flatMin <= a + 1e-9 && !atOrBelow(flatMin)) flatMin += 1;
        if (flatMin > a + 1e-9 || std::fabs(rowAt(flatMin) - dy) > 1e-9) flatMin = -1;
        if (flatMax < gx - 1e-9) flatMax = -1;
        *outer = std::max(steep, flatMax);
        const double edge = flatMin >= 0 ? std::min(flatMin, steep) : steep;
        *inner = edge - 1;
        return *outer >= 0;
    }
};

EllipseShape EllipseOf(const int64_t box[4]) {
    EllipseShape e;
    e.a = static_cast<double>(box[2] - box[0] - 1) / 2;
    e.b = static_cast<double>(box[3] - box[1] - 1) / 2;
    e.cx = static_cast<double>(box[0]) + e.a;
    e.cy = static_cast<double>(box[1]) + e.b;
    return e;
}

}  // namespace

extern "C" {

W32API BOOL WINAPI Rectangle(HDC handle, int left, int top, int right, int bottom) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    if (!dc) return FALSE;
    if (dc->recorder) return dc->recorder->Rectangle(left, top, right, bottom);
    Bitmap* surface = SurfaceOf(dc);
    if (!surface) return FALSE;
    int64_t box[4];
    DeviceBox(dc, left, top, right, bottom, box);
    const Tools t = ToolsOf(dc, surface);
    if (!t.pen) {
        // Without a pen the shape loses its right column and bottom row.
        if (t.brush) {
            SpanPainter fill(surface, t.brushColor);
            FillBox(fill, box[0], box[1], box[2] - 1, box[3] - 1);
        }
        return TRUE;
    }
    if (box[2] - box[0] < 1 || box[3] - box[1] < 1) return TRUE;
    if (t.brush) {
        SpanPainter fill(surface, t.brushColor);
        FillBox(fill, box[0] + 1, box[1] + 1, box[2] - 1, box[3] - 1);
    }
    // The outline is the closed path through the corners of the last
    // column and row, each side without its end point (a 1 x 1 box has
    // none).
    SpanPainter pen(surface, t.penColor);
    const DevicePoint corners[4] = {
        {box[0], box[1]}, {box[2] - 1, box[1]}, {box[2] - 1, box[3] - 1}, {box[0], box[3] - 1}};
    Outline(pen, corners, 4, PenNib(t.penWidth));
    return TRUE;
}

W32API BOOL WINAPI Ellipse(HDC handle, int left, int top, int right, int bottom) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    if (!dc) return FALSE;
    if (dc->recorder) return dc->recorder->Ellipse(left, top, right, bottom);
    Bitmap* surface = SurfaceOf(dc);
    if (!surface) return FALSE;
    int64_t box[4];
    DeviceBox(dc, left, top, right, bottom, box);
    const Tools t = ToolsOf(dc, surface);
    const int64_t w = box[2] - box[0], h = box[3] - box[1];
    // As in gdi32: a 1 x 1 box draws nothing, and without a pen neither
    // does a box one pixel wide or high.
    if (w < 1 || h < 1 || (w == 1 && h == 1) || (!t.pen && (w == 1 || h == 1))) return TRUE;
    const EllipseShape e = EllipseOf(box);
    SpanPainter fill(surface, t.brushColor);
    SpanPainter pen(surface, t.penColor);
    const int64_t margin = t.pen ? t.penWidth : 0;
    const int64_t y0 = std::max<int64_t>(box[1], -margin);
    const int64_t y1 = std::min<int64_t>(box[3], surface->height + margin);
    auto column = [](double centre, double offset) { return static_cast<int64_t>(std::floor(centre + offset + 0.5)); };
    // The fill first, then the outline over it (a wide nib reaches into the
    // rows next to its own).
    const PenNib nib(t.penWidth);
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0 && !t.brush) continue;
        if (pass == 1 && !t.pen) break;
        for (int64_t y = y0; y < y1; ++y) {
            double outer, inner;
            if (!e.Row(y, &outer, &inner)) continue;
            const int64_t first = column(e.cx, -outer), last = column(e.cx, outer);
            int64_t innerFirst = last + 1, innerLast = last;  // empty
            if (!t.pen) {
                innerFirst = first;  // without a pen the fill takes the whole row
            } else if (inner >= 0) {
                innerFirst = column(e.cx, -inner);
                innerLast = column(e.cx, inner);
            }
            if (pass == 0) {
                if (innerFirst <= innerLast) fill.Span(y, innerFirst, innerLast + 1);
                continue;
            }
            auto edge = [&](int64_t from, int64_t to) {  // pixels [from, to)
                if (from >= to) return;
                if (t.penWidth == 1) {
                    pen.Span(y, from, to);
                    return;
                }
                from = std::max<int64_t>(from, -margin);
                to = std::min<int64_t>(to, surface->width + margin);
                for (int64_t x = from; x < to; ++x) nib.Stamp(pen, x, y);
            };
            if (innerFirst > innerLast) {
                edge(first, last + 1);
            } else {
                edge(first, innerFirst);
                edge(innerLast + 1, last + 1);
            }
        }
    }
    return TRUE;
}

W32API BOOL WINAPI Polygon(HDC handle, const POINT* points, int count) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    if (!dc || !points || count < 2) return FALSE;
    if (dc->recorder) return dc->recorder->Polygon(points, count);
    const INT counts[1] = {count};
    return DrawPolygons(dc, points, counts, 1);
}

W32API BOOL WINAPI PolyPolygon(HDC handle, const POINT* points, const INT* counts, int polygons) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    if (!dc || !points || !counts || polygons <= 0) return FALSE;
    for (int i = 0; i < polygons; ++i)
        if (counts[i] < 2) return FALSE;
    if (dc->recorder) return dc->recorder->PolyPolygon(points, counts, polygons);
    return DrawPolygons(dc, points, counts, polygons);
}

W32API BOOL WINAPI Polyline(HDC handle, const POINT* points, int count) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    if (!dc || !points || count < 2) return FALSE;
    if (dc->recorder) return dc->recorder->Polyline(points, count);
    Bitmap* surface = SurfaceOf(dc);
    if (!surface) return FALSE;
    const Tools t = ToolsOf(dc, surface);
    if (!t.pen) return TRUE;
    SpanPainter pen(surface, t.penColor);
    const PenNib nib(t.penWidth);
    DevicePoint a = ToDevice(dc, points[0].x, points[0].y);
    for (int i = 1; i < count; ++i) {
        const DevicePoint b = ToDevice(dc, points[i].x, points[i].y);
        PaintLine(pen, a.x, a.y, b.x, b.y, nib);
        a = b;
    }
    return TRUE;
}

W32API BOOL WINAPI MoveToEx(HDC handle, int x, int y, LPPOINT old) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    if (!dc) return FALSE;
    if (dc->recorder && !dc->recorder->MoveToEx(x, y)) return FALSE;
    if (old) *old = dc->attributes.position;
    dc->attributes.position = POINT{x, y};
    return TRUE;
}

W32API BOOL WINAPI LineTo(HDC handle, int x, int y) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    if (!dc) return FALSE;
    if (dc->recorder) {
        if (!dc->recorder->LineTo(x, y)) return FALSE;
    } else {
        Bitmap* surface = SurfaceOf(dc);
        if (!surface) return FALSE;
        const Tools t = ToolsOf(dc, surface);
        if (t.pen) {
            SpanPainter pen(surface, t.penColor);
            const DevicePoint a = ToDevice(dc, dc->attributes.position.x, dc->attributes.position.y);
            const DevicePoint b = ToDevice(dc, x, y);
            PaintLine(pen, a.x, a.y, b.x, b.y, PenNib(t.penWidth));
        }
    }
    dc->attributes.position = POINT{x, y};
    return TRUE;
}

W32API int WINAPI FillRect(HDC handle, const RECT* rect, HBRUSH brush) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    Brush* b = s.FindAs<Brush>(brush, Kind::Brush);
    if (!dc || !rect || !b) return 0;
    if (dc->recorder) return dc->recorder->FillRect(*rect, DescribeObject(brush)) ? 1 : 0;
    Bitmap* surface = SurfaceOf(dc);
    if (!surface) return 0;
    if (b->logBrush.lbStyle != BS_SOLID) return 1;
    // A side whose device coordinates run backwards covers [end + 1, start + 1).
    const DevicePoint a = ToDevice(dc, rect->left, rect->top), c = ToDevice(dc, rect->right, rect->bottom);
    int64_t box[4] = {a.x, a.y, c.x, c.y};
    if (c.x < a.x) box[0] = c.x + 1, box[2] = a.x + 1;
    if (c.y < a.y) box[1] = c.y + 1, box[3] = a.y + 1;
    SpanPainter fill(surface, SurfaceColor(surface, b->logBrush.lbColor));
    FillBox(fill, box[0], box[1], box[2], box[3]);
    return 1;
}

}  // extern "C"
