// Drawing throughput on a 4096 x 4096 RGB image, single thread, each px6
// row with its peer measured in the same run: solid polygon fills and plain
// lines against OpenCV (cv::fillPoly, cv::line LINE_8), anti-aliased lines
// against cv::line LINE_AA and cairo strokes, anti-aliased fills against
// cairo fills (CAIRO_ANTIALIAS_GOOD) and thick lines against cairo strokes
// of the same width. Cairo draws into its own 4-byte RGB24 surface of the
// same size. MP/s counts the pixels of the image for the fills of one large
// polygon, and the pixels along the lines (the longer axis of each) or the
// triangles' bounding boxes otherwise.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "bench_peer.h"
#include "px6.h"

#ifdef PX6_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef PX6_HAVE_CAIRO
#include <cairo.h>
#endif

namespace {

constexpr DWORD kSide = pxbench::kSide;
constexpr DWORD kStride = kSide * 3;
// Red sits in the low byte: 0x30 red, 0x50 green, 0xA0 blue. The OpenCV and cairo colours below
// spell out the same three values and have to be changed along with it.
constexpr uint32_t kColour = 0x00A05030;
constexpr double kPi = 3.14159265358979323846;

// One canvas for all the px6 draws of the program. It is zeroed once, when first used, and keeps
// what earlier runs have drawn.
std::vector<BYTE>& Canvas() {
    static std::vector<BYTE> canvas(size_t{kStride} * kSide, 0);
    return canvas;
}

// A star of 1000 vertices (500 points) round the image centre.
std::vector<double> Star() {
    std::vector<double> v;
    for (int i = 0; i < 1000; ++i) {
        // Even vertices lie on the outer radius 2000 and odd ones on the inner radius 900. Vertex
        // 0 is at (4048, 2048), and no coordinate leaves 48 to 4048, so the star needs no clipping
        // at the image edges.
        const double t = 2 * kPi * i / 1000, r = (i % 2) ? 900 : 2000;
        v.push_back(2048 + r * std::cos(t));
        v.push_back(2048 + r * std::sin(t));
    }
    return v;
}

// Triangles with vertices in a random 256 x 256 box each.
std::vector<double> Triangles(int n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<double> v;
    for (int i = 0; i < n; ++i) {
        // The box corner is at most 3839 and the offsets below run from 0 to 255.9 in steps of
        // 0.1, so vertices have fractions but stay under 4095 and inside the image.
        const double bx = rng() % (kSide - 256), by = rng() % (kSide - 256);
        for (int k = 0; k < 3; ++k) {
            v.push_back(bx + (rng() % 2560) / 10.0);
            v.push_back(by + (rng() % 2560) / 10.0);
        }
    }
    return v;
}

// Takes six doubles per triangle, x and y of three vertices, and adds up the boxes with both
// borders counted. Vertices (10, 20), (30, 20) and (10, 50) give a width of 20 and a height of 30,
// so 21 * 31 = 651 pixels. Overlapping boxes count again each time.
uint64_t TriangleBoxPixels(const std::vector<double>& v) {
    uint64_t sum = 0;
    for (size_t i = 0; i < v.size(); i += 6) {
        const double w = std::max({v[i], v[i + 2], v[i + 4]}) - std::min({v[i], v[i + 2], v[i + 4]});
        const double h = std::max({v[i + 1], v[i + 3], v[i + 5]}) - std::min({v[i + 1], v[i + 3], v[i + 5]});
        sum += static_cast<uint64_t>((w + 1) * (h + 1));
    }
    return sum;
}

// Returns 2 * n points, where p[2 * i] and p[2 * i + 1] are the ends of line i; the callers step
// through them in twos. The braces fix the order of the two draws, x before y, so a seed gives the
// same lines with any compiler.
std::vector<POINT> Lines(int n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<POINT> p(2 * static_cast<size_t>(n));
    for (auto& q : p) q = POINT{static_cast<LONG>(rng() % kSide), static_cast<LONG>(rng() % kSide)};
    return p;
}

// A line from (10, 20) to (110, 50) counts max(100, 30) + 1 = 101 pixels, since both ends are
// drawn. A line whose ends coincide still counts as 1.
uint64_t LinePixels(const std::vector<POINT>& p) {
    uint64_t sum = 0;
    for (size_t i = 0; i < p.size(); i += 2)
        sum += std::max(std::labs(p[i + 1].x - p[i].x), std::labs(p[i + 1].y - p[i].y)) + 1;
    return sum;
}

#ifdef PX6_HAVE_OPENCV
// The returned Mat is only a header over the static buffer, so returning it copies no pixels and
// the buffer outlives it. The peers draw here and not on Canvas(). Each call also holds OpenCV to
// one thread.
cv::Mat CvCanvas() {
    static std::vector<BYTE> canvas(size_t{kStride} * kSide, 0);
    cv::setNumThreads(1);
    return cv::Mat(kSide, kSide, CV_8UC3, canvas.data(), kStride);
}
const cv::Scalar kCvColour(0xA0, 0x50, 0x30);  // blue, green, red of kColour

// Both first and count are in vertices, not doubles: first = 3 starts reading at v[6]. Coordinates
// are rounded to the nearest integer because cv::fillPoly takes integer points, while px6 gets the
// fractions.
std::vector<cv::Point> CvPoints(const std::vector<double>& v, size_t first, size_t count) {
    std::vector<cv::Point> p;
    for (size_t i = 0; i < count; ++i)
        p.emplace_back(static_cast<int>(std::lround(v[2 * (first + i)])), static_cast<int>(std::lround(v[2 * (first + i) + 1])));
    return p;
}
#endif

#ifdef PX6_HAVE_CAIRO
// Owns one reference to the surface and one to the context drawing on it, and gives both back in
// the destructor.
struct CairoCanvas {
    CairoCanvas() {
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
        cr = cairo_create(surface);
        // Cairo wants red, green, blue in that order, each from 0 to 1, so the bytes of kColour
        // are reversed and divided by 255.
        cairo_set_source_rgb(cr, 0x30 / 255.0, 0x50 / 255.0, 0xA0 / 255.0);
    }
    ~CairoCanvas() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    cairo_surface_t* surface;
    cairo_t* cr;
};
// Every user shares this one context, so a line width, cap, fill rule or anti-aliasing mode set by
// one benchmark stays for the next. Each has to set what it depends on or restore what it changed.
CairoCanvas& Cairo() {
    static CairoCanvas c;
    return c;
}
#endif

// ---- solid fills ----

void BM_FillStar(benchmark::State& state) {
    const std::vector<double> star = Star();
    // Stays 0 in a build without OpenCV; RunAndReport then receives 0 as the peer's rate.
    double peer = 0;
#ifdef PX6_HAVE_OPENCV
    cv::Mat m = CvCanvas();
    // The outer vector lists polygons; this one holds a single polygon of 1000 points.
    const std::vector<std::vector<cv::Point>> polys{CvPoints(star, 0, 1000)};
    peer = pxbench::MeasureMps(pxbench::kPixels, [&] { cv::fillPoly(m, polys, kCvColour, cv::LINE_8); }, 3);
#endif
    pxbench::RunAndReport(state, pxbench::kPixels, peer, [&] {
        if (!px6_PolygonFillImage(Canvas().data(), kSide, kSide, 3, kStride, star.data(), 1000, nullptr, 0, 0, 0,
                                  kColour, 1.0, nullptr, 0, 0))
            state.SkipWithError("px6_PolygonFillImage failed");
    });
}
BENCHMARK(BM_FillStar)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FillTriangles(benchmark::State& state) {
    const std::vector<double> tri = Triangles(10000, 3);
    const uint64_t pixels = TriangleBoxPixels(tri);
    double peer = 0;
#ifdef PX6_HAVE_OPENCV
    cv::Mat m = CvCanvas();
    std::vector<std::vector<cv::Point>> polys;
    // Rounding and allocating the contours happens here, ahead of the timing.
    for (size_t i = 0; i < 10000; ++i) polys.push_back(CvPoints(tri, 3 * i, 3));
    // Each triangle gets its own call, as it does in the px6 loop. Passed together, the contours
    // would be filled as one area by the even-odd rule, and places where two triangles overlap
    // would stay empty.
    peer = pxbench::MeasureMps(pixels, [&] {
        for (const auto& p : polys) cv::fillPoly(m, std::vector<std::vector<cv::Point>>{p}, kCvColour, cv::LINE_8);
    }, 3);
#endif
    pxbench::RunAndReport(state, pixels, peer, [&] {
        // Triangle i starts at double 6 * i: three vertices of two coordinates each.
        for (size_t i = 0; i < 10000; ++i)
            px6_PolygonFillImage(Canvas().data(), kSide, kSide, 3, kStride, &tri[6 * i], 3, nullptr, 0, 0, 0,
                                 kColour, 1.0, nullptr, 0, 0);
    });
}
BENCHMARK(BM_FillTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- lines ----

void BM_Lines(benchmark::State& state) {
    const std::vector<POINT> p = Lines(100000, 5);
    // The same count divides both measurements, so the ratio between px6 and its peer does not
    // depend on how pixels are counted.
    const uint64_t pixels = LinePixels(p);
    double peer = 0;
#ifdef PX6_HAVE_OPENCV
    cv::Mat m = CvCanvas();
    peer = pxbench::MeasureMps(pixels, [&] {
        for (size_t i = 0; i < p.size(); i += 2)
            cv::line(m, cv::Point(p[i].x, p[i].y), cv::Point(p[i + 1].x, p[i + 1].y), kCvColour, 1, cv::LINE_8);
    }, 3);
#endif
    pxbench::RunAndReport(state, pixels, peer, [&] {
        for (size_t i = 0; i < p.size(); i += 2)
            px6_DrawLineOnImage(Canvas().data(), kSide, kSide, 3, kStride, kColour, &p[i], &p[i + 1], 0);
    });
}
BENCHMARK(BM_Lines)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: 0 against OpenCV LINE_AA, 1 against cairo.
void BM_LinesAntialiased(benchmark::State& state) {
    const std::vector<POINT> p = Lines(10000, 7);
    const uint64_t pixels = LinePixels(p);
    double peer = 0;
    // The argument picks only the peer. The px6 lines below are the same for both values, with
    // flag 2 where BM_Lines passes 0.
    if (state.range(0) == 0) {
#ifdef PX6_HAVE_OPENCV
        cv::Mat m = CvCanvas();
        peer = pxbench::MeasureMps(pixels, [&] {
            for (size_t i = 0; i < p.size(); i += 2)
                cv::line(m, cv::Point(p[i].x, p[i].y), cv::Point(p[i + 1].x, p[i + 1].y), kCvColour, 1, cv::LINE_AA);
        }, 3);
#endif
    } else {
#ifdef PX6_HAVE_CAIRO
        cairo_t* cr = Cairo().cr;
        cairo_set_line_width(cr, 1.0);
        peer = pxbench::MeasureMps(pixels, [&] {
            for (size_t i = 0; i < p.size(); i += 2) {
                // Integer coordinates in cairo name the corners of pixels, so half a pixel is
                // added to run the line through the pixel centres, where cv::line places its
                // points.
                cairo_move_to(cr, p[i].x + 0.5, p[i].y + 0.5);
                cairo_line_to(cr, p[i + 1].x + 0.5, p[i + 1].y + 0.5);
                // Stroking also clears the path. Each line is thus rasterised by itself, as in the
                // px6 loop, and not joined into one long path.
                cairo_stroke(cr);
            }
            // Makes cairo finish any pending drawing while the clock still runs.
            cairo_surface_flush(Cairo().surface);
        }, 3);
#endif
    }
    pxbench::RunAndReport(state, pixels, peer, [&] {
        for (size_t i = 0; i < p.size(); i += 2)
            px6_DrawLineOnImage(Canvas().data(), kSide, kSide, 3, kStride, kColour, &p[i], &p[i + 1], 2);
    });
}
BENCHMARK(BM_LinesAntialiased)->ArgName("cairo")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- anti-aliased fills and thick lines against cairo ----

#ifdef PX6_HAVE_CAIRO
void CairoPolygon(cairo_t* cr, const double* v, size_t count) {
    // Reads the first vertex unconditionally, so count must be at least 1. The path is left in the
    // context for the caller, whose cairo_fill draws it and clears it for the next polygon.
    cairo_move_to(cr, v[0], v[1]);
    for (size_t i = 1; i < count; ++i) cairo_line_to(cr, v[2 * i], v[2 * i + 1]);
    cairo_close_path(cr);
}
#endif

// Argument: 0 the star, 1 a thousand triangles; both with 4 x 4 samples.
void BM_FillAntialiased(benchmark::State& state) {
    const bool star = state.range(0) == 0;
    const std::vector<double> v = star ? Star() : Triangles(1000, 9);
    // With 2 * count doubles per polygon, polygon i starts at 2 * count * i: for triangles that is
    // 6 * i, and for the star only i = 0 occurs.
    const size_t polygons = star ? 1 : 1000, count = star ? 1000 : 3;
    const uint64_t pixels = star ? pxbench::kPixels : TriangleBoxPixels(v);
    double peer = 0;
#ifdef PX6_HAVE_CAIRO
    cairo_t* cr = Cairo().cr;
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    peer = pxbench::MeasureMps(pixels, [&] {
        for (size_t i = 0; i < polygons; ++i) {
            CairoPolygon(cr, &v[2 * count * i], count);
            cairo_fill(cr);
        }
        cairo_surface_flush(Cairo().surface);
    }, 3);
    // The context is shared, and the thick-line benchmark relies on the default mode, so the
    // setting must not leak out of here.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
#endif
    // The closing argument 4 asks for the 4 x 4 samples; the solid fills above pass 0 in that
    // place.
    pxbench::RunAndReport(state, pixels, peer, [&] {
        for (size_t i = 0; i < polygons; ++i)
            px6_PolygonFillImage(Canvas().data(), kSide, kSide, 3, kStride, &v[2 * count * i],
                                 static_cast<DWORD>(count), nullptr, 0, 0, 0, kColour, 1.0, nullptr, 0, 4);
    });
}
BENCHMARK(BM_FillAntialiased)->ArgName("triangles")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10,000 lines of width 5 with flat ends; argument 1 fills them anti-aliased
// (cairo's default anti-aliasing either way).
void BM_ThickLines(benchmark::State& state) {
    const std::vector<POINT> p = Lines(10000, 13);
    // Length times width, so a line of 101 pixels counts as 505. This is an estimate: the slanted
    // ends and any parts clipped at the image edge are not taken into account.
    const uint64_t pixels = LinePixels(p) * 5;
    const DWORD flags = state.range(0) ? 4 : 0;
    double peer = 0;
#ifdef PX6_HAVE_CAIRO
    cairo_t* cr = Cairo().cr;
    // Overrides the width of 1.0 that the anti-aliased lines may have left in the shared context.
    cairo_set_line_width(cr, 5.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    peer = pxbench::MeasureMps(pixels, [&] {
        for (size_t i = 0; i < p.size(); i += 2) {
            cairo_move_to(cr, p[i].x, p[i].y);
            cairo_line_to(cr, p[i + 1].x, p[i + 1].y);
            cairo_stroke(cr);
        }
        cairo_surface_flush(Cairo().surface);
    }, 3);
#endif
    pxbench::RunAndReport(state, pixels, peer, [&] {
        for (size_t i = 0; i < p.size(); i += 2) {
            // The thick-line call takes each end as an x, y pair of doubles, so the integer points
            // are converted inside the timed loop.
            const double a[2] = {static_cast<double>(p[i].x), static_cast<double>(p[i].y)};
            const double b[2] = {static_cast<double>(p[i + 1].x), static_cast<double>(p[i + 1].y)};
            px6_DrawThickLineOnImage(Canvas().data(), kSide, kSide, 3, kStride, kColour, nullptr, 0, 1.0, a, b, 5.0, 0,
                                     0, 0, 0, flags);
        }
    });
}
BENCHMARK(BM_ThickLines)->ArgName("aa")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
