// Fills on 4096 x 4096 images, single thread, each against its peer in the
// same run: flood fills (an open area and a maze; 1-byte and RGB) against
// cv::floodFill, filled ellipses against cv::ellipse (thickness -1),
// anti-aliased filled ellipses against cairo, and a linear gradient against
// a cairo linear gradient painted into an image surface. MP/s counts the
// pixels each operation covers; x_peer is px6 / peer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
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

using pxbench::kSide;
using pxbench::kPixels;

// A maze of one-pixel corridors (value 1) between walls (255), every cell
// reachable: a depth-first spanning tree over the odd positions.
std::vector<uint8_t> MakeMaze() {
    std::vector<uint8_t> m(kPixels, 255);
    std::mt19937 rng(3);
    const uint32_t cells = (kSide - 1) / 2;
    std::vector<std::pair<uint32_t, uint32_t>> stack = {{0, 0}};
    m[1 * kSide + 1] = 1;
    while (!stack.empty()) {
        const auto [cx, cy] = stack.back();
        std::pair<int, int> options[4];
        int n = 0;
        const int dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& d : dirs) {
            const int nx = static_cast<int>(cx) + d[0], ny = static_cast<int>(cy) + d[1];
            if (nx < 0 || ny < 0 || nx >= static_cast<int>(cells) || ny >= static_cast<int>(cells)) continue;
            if (m[(2 * ny + 1) * kSide + 2 * nx + 1] == 255) options[n++] = {d[0], d[1]};
        }
        if (n == 0) {
            stack.pop_back();
            continue;
        }
        const auto [dx, dy] = options[rng() % n];
        m[(2 * cy + 1 + dy) * kSide + 2 * cx + 1 + dx] = 1;
        const uint32_t nx = cx + dx, ny = cy + dy;
        m[(2 * ny + 1) * kSide + 2 * nx + 1] = 1;
        stack.emplace_back(nx, ny);
    }
    return m;
}

const std::vector<uint8_t>& Maze() {
    static const std::vector<uint8_t> maze = MakeMaze();
    return maze;
}

uint64_t CountValue(const std::vector<uint8_t>& v, uint8_t value) {
    uint64_t n = 0;
    for (uint8_t b : v) n += b == value;
    return n;
}

std::vector<uint8_t> Expand(const std::vector<uint8_t>& grey, uint32_t bpp) {
    std::vector<uint8_t> out(grey.size() * bpp);
    for (size_t i = 0; i < grey.size(); ++i)
        for (uint32_t k = 0; k < bpp; ++k) out[i * bpp + k] = grey[i];
    return out;
}

// Arguments: bytes per pixel (1 or 3), maze (0 or 1), mode (0 or 1). The
// fill alternates between two colours so that every run repaints the same
// region; the peer fills the same region of pixels equal to the seed.
void BM_FloodFill(benchmark::State& state) {
    px6_Initialize(nullptr);
    const auto bpp = static_cast<uint32_t>(state.range(0));
    const bool maze = state.range(1) != 0;
    const auto mode = static_cast<DWORD>(state.range(2));
    const std::vector<uint8_t> grey = maze ? Maze() : std::vector<uint8_t>(kPixels, 1);
    const uint64_t region = CountValue(grey, 1);
    std::vector<uint8_t> img = Expand(grey, bpp);
    const POINT seed = {1, 1};
    double peer = 0;
#ifdef PX6_HAVE_OPENCV
    cv::setNumThreads(1);
    {
        std::vector<uint8_t> copy = img;
        cv::Mat m(kSide, kSide, bpp == 1 ? CV_8UC1 : CV_8UC3, copy.data());
        int flip = 0;
        peer = pxbench::MeasureMps(region, [&] {
            const double v = (flip ^= 1) ? 2 : 1;
            cv::floodFill(m, cv::Point(1, 1), cv::Scalar(v, v, v), nullptr, cv::Scalar(), cv::Scalar(), 4);
        });
    }
#endif
    int flip = 0;
    pxbench::RunAndReport(state, region, peer, [&] {
        const DWORD v = (flip ^= 1) ? 2 : 1;
        if (!px6_FloodFillImage(img.data(), kSide, kSide, bpp, kSide * bpp, &seed, v | (v << 8) | (v << 16), mode, 0,
                                0))
            state.SkipWithError("px6_FloodFillImage failed");
    });
}
BENCHMARK(BM_FloodFill)
    ->ArgNames({"bpp", "maze", "mode"})
    ->Args({1, 0, 0})
    ->Args({1, 0, 1})
    ->Args({1, 1, 1})
    ->Args({3, 0, 0})
    ->Args({3, 0, 1})
    ->Args({3, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

constexpr int kRx = 1900, kRy = 1300;

uint64_t EllipseArea() { return static_cast<uint64_t>(3.14159265 * kRx * kRy); }

// Argument: bytes per pixel (1 or 3).
void BM_FilledEllipse(benchmark::State& state) {
    px6_Initialize(nullptr);
    const auto bpp = static_cast<uint32_t>(state.range(0));
    std::vector<uint8_t> img(static_cast<size_t>(kPixels) * bpp, 0);
    const POINT centre = {2048, 2048};
    double peer = 0;
#ifdef PX6_HAVE_OPENCV
    cv::setNumThreads(1);
    {
        std::vector<uint8_t> copy = img;
        cv::Mat m(kSide, kSide, bpp == 1 ? CV_8UC1 : CV_8UC3, copy.data());
        peer = pxbench::MeasureMps(EllipseArea(), [&] {
            cv::ellipse(m, cv::Point(2048, 2048), cv::Size(kRx, kRy), 0, 0, 360, cv::Scalar(200, 100, 50), -1);
        });
    }
#endif
    pxbench::RunAndReport(state, EllipseArea(), peer, [&] {
        if (!px6_DrawEllipseOnImage(img.data(), kSide, kSide, bpp, kSide * bpp, 0x326496, &centre, kRx, kRy, 1, 1.0,
                                    nullptr, 0, 0))
            state.SkipWithError("px6_DrawEllipseOnImage failed");
    });
}
BENCHMARK(BM_FilledEllipse)->ArgNames({"bpp"})->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Anti-aliased filled ellipses on 4-byte pixels; the peer is cairo's
// anti-aliased fill of the same ellipse on an ARGB32 surface.
void BM_AntialiasedEllipse(benchmark::State& state) {
    px6_Initialize(nullptr);
    std::vector<uint8_t> img(static_cast<size_t>(kPixels) * 4, 0);
    const POINT centre = {2048, 2048};
    double peer = 0;
#ifdef PX6_HAVE_CAIRO
    {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
        cairo_t* cr = cairo_create(surface);
        peer = pxbench::MeasureMps(EllipseArea(), [&] {
            cairo_save(cr);
            cairo_translate(cr, 2048.5, 2048.5);
            cairo_scale(cr, kRx, kRy);
            cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
            cairo_restore(cr);
            cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
            cairo_fill(cr);
            cairo_surface_flush(surface);
        });
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
#endif
    pxbench::RunAndReport(state, EllipseArea(), peer, [&] {
        if (!px6_DrawEllipseOnImage(img.data(), kSide, kSide, 4, kSide * 4, 0x326496, &centre, kRx, kRy, 1, 1.0,
                                    nullptr, 0, 8))
            state.SkipWithError("px6_DrawEllipseOnImage failed");
    });
}
BENCHMARK(BM_AntialiasedEllipse)->Unit(benchmark::kMillisecond)->UseRealTime();

// A diagonal three-stop linear gradient over the whole image. Argument:
// bytes per pixel (3 or 4); the peer paints a cairo linear gradient into an
// RGB24 image surface (4 bytes a pixel).
void BM_LinearGradient(benchmark::State& state) {
    px6_Initialize(nullptr);
    const auto bpp = static_cast<uint32_t>(state.range(0));
    std::vector<uint8_t> img(static_cast<size_t>(kPixels) * bpp, 0);
    const BYTE colours[] = {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0};
    const double positions[] = {0, 40, 100};
    double peer = 0;
#ifdef PX6_HAVE_CAIRO
    {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
        cairo_t* cr = cairo_create(surface);
        cairo_pattern_t* pattern = cairo_pattern_create_linear(100, 200, 3900, 3500);
        cairo_pattern_add_color_stop_rgb(pattern, 0.0, 0, 0, 1);
        cairo_pattern_add_color_stop_rgb(pattern, 0.4, 0, 1, 0);
        cairo_pattern_add_color_stop_rgb(pattern, 1.0, 1, 0, 0);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REFLECT);
        peer = pxbench::MeasureMps(kPixels, [&] {
            cairo_set_source(cr, pattern);
            cairo_paint(cr);
            cairo_surface_flush(surface);
        });
        cairo_pattern_destroy(pattern);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
#endif
    pxbench::RunAndReport(state, kPixels, peer, [&] {
        if (!px6_GradientFillImageLinear(img.data(), kSide, kSide, bpp, kSide * bpp, 100, 200, 3900, 3500, colours,
                                         positions, 3, 0, 1.0, 0))
            state.SkipWithError("px6_GradientFillImageLinear failed");
    });
}
BENCHMARK(BM_LinearGradient)->ArgNames({"bpp"})->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
