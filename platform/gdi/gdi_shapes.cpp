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
void Outline(SpanPainter& p, const DevicePoint* points, size_t count, int width) {
    for (size_t i = 0; i < count; ++i) {
        const DevicePoint& a = points[i];
        const DevicePoint& b = points[(i + 1) % count];
        PaintLine(p, a.x, a.y, b.x, b.y, width);
    }
}

// Fills the polygons (each closed) with the fill rule: a pixel is inside
// when its centre is; spans take the pixels whose centres lie in
// [entry, exit).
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
        const double yc = static_cast<double>(y) + 0.5;
        crossings.clear();
        for (const Edge& e : edges)
            if (yc >= e.y0 && yc < e.y1)
                crossings.emplace_back(e.x0 + (yc - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir);
        std::sort(crossings.begin(), crossings.end(),
                  [](const std::pair<double, int>& a, const std::pair<double, int>& b) { return a.first < b.first; });
        auto pixel = [](double x) { return static_cast<int64_t>(std::ceil(x - 0.5)); };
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
        size_t base = 0;
        for (size_t n : sizes) {
            Outline(pen, device.data() + base, n, t.penWidth);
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

// The pixels of row y inside the ellipse of the box: [first, last], empty
// (first > last) outside it. Pixel centres inside or on the ellipse count.
void EllipseRow(const int64_t box[4], int64_t y, int64_t* first, int64_t* last) {
    *first = 1;
    *last = 0;
    if (y < box[1] || y >= box[3]) return;
    const double a = static_cast<double>(box[2] - box[0]) / 2, b = static_cast<double>(box[3] - box[1]) / 2;
    const double cx = static_cast<double>(box[0]) + a, cy = static_cast<double>(box[1]) + b;
    const double t = (static_cast<double>(y) + 0.5 - cy) / b;
    const double rest = 1 - t * t;
    if (rest < 0) return;
    const double half = a * std::sqrt(rest);
    *first = static_cast<int64_t>(std::ceil(cx - half - 0.5));
    *last = static_cast<int64_t>(std::floor(cx + half - 0.5));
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
    SpanPainter pen(surface, t.penColor);
    if (t.penWidth == 1) {
        pen.Span(box[1], box[0], box[2]);
        pen.Span(box[3] - 1, box[0], box[2]);
        FillBox(pen, box[0], box[1] + 1, box[0] + 1, box[3] - 1);
        FillBox(pen, box[2] - 1, box[1] + 1, box[2], box[3] - 1);
    } else {
        const DevicePoint corners[4] = {
            {box[0], box[1]}, {box[2] - 1, box[1]}, {box[2] - 1, box[3] - 1}, {box[0], box[3] - 1}};
        Outline(pen, corners, 4, t.penWidth);
    }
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
    if (!t.pen) {
        box[2] -= 1;
        box[3] -= 1;
    }
    if (box[2] - box[0] < 1 || box[3] - box[1] < 1) return TRUE;
    SpanPainter fill(surface, t.brushColor);
    SpanPainter pen(surface, t.penColor);
    const int64_t y0 = std::max<int64_t>(box[1], t.pen ? -t.penWidth : 0);
    const int64_t y1 = std::min<int64_t>(box[3], surface->height + (t.pen ? t.penWidth : 0));
    const int64_t half = t.penWidth / 2;
    for (int64_t y = y0; y < y1; ++y) {
        int64_t first, last, upFirst, upLast, downFirst, downLast;
        EllipseRow(box, y, &first, &last);
        if (first > last) continue;
        if (!t.pen) {
            if (t.brush) fill.Span(y, first, last + 1);
            continue;
        }
        // The outline: pixels of the row with a neighbour above, below or
        // beside them outside the ellipse.
        EllipseRow(box, y - 1, &upFirst, &upLast);
        EllipseRow(box, y + 1, &downFirst, &downLast);
        int64_t innerFirst = first + 1, innerLast = last - 1;
        if (upFirst > upLast || downFirst > downLast) {
            innerFirst = last + 1;
            innerLast = last;
        } else {
            innerFirst = std::max({innerFirst, upFirst, downFirst});
            innerLast = std::min({innerLast, upLast, downLast});
        }
        if (innerFirst > innerLast) {
            innerFirst = last + 1;
            innerLast = last;
        }
        if (t.brush) fill.Span(y, innerFirst, innerLast + 1);
        auto edge = [&](int64_t from, int64_t to) {  // pixels [from, to)
            if (from >= to) return;
            if (t.penWidth == 1) {
                pen.Span(y, from, to);
                return;
            }
            for (int64_t r = y - half; r < y - half + t.penWidth; ++r) pen.Span(r, from - half, to - half + t.penWidth);
        };
        edge(first, innerFirst);
        edge(innerLast + 1, last + 1);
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
    DevicePoint a = ToDevice(dc, points[0].x, points[0].y);
    for (int i = 1; i < count; ++i) {
        const DevicePoint b = ToDevice(dc, points[i].x, points[i].y);
        PaintLine(pen, a.x, a.y, b.x, b.y, t.penWidth);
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
            PaintLine(pen, a.x, a.y, b.x, b.y, t.penWidth);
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
    int64_t box[4];
    DeviceBox(dc, rect->left, rect->top, rect->right, rect->bottom, box);
    SpanPainter fill(surface, SurfaceColor(surface, b->logBrush.lbColor));
    FillBox(fill, box[0], box[1], box[2], box[3]);
    return 1;
}

}  // extern "C"
