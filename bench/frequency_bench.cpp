// Frequency-domain throughput, single thread, in megapixels per second:
//   px6_FFTTransform (8-bit image loaded into a grid, forward transform)
//     and px6_FFTTransformInverse on 1024 x 1024 and 4096 x 4096 grids,
//     against cv::dft of the same complex double grid (forward scaled by
//     DFT_SCALE, inverse unscaled) and FFTW's fftw_plan_dft_2d planned with
//     FFTW_ESTIMATE (x_fftw, when FFTW is installed);
//   px6_DetermineImageTranslation of two 1024 x 1024 8-bit images against
//     cv::phaseCorrelate (with its conversion to doubles);
//   px6_FindDeskewAngleOneBit on an A4 page at 300 dpi (2480 x 3508) of
//     thin text lines at 1.5 degrees, full scan and a sample of a quarter
//     of the pixels, 10 cells per degree within 5 degrees (reported alone).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench_peer.h"
#include "px6.h"

#ifdef PX6_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef PX6_HAVE_FFTW
#include <fftw3.h>
#endif

namespace {

struct GridOwner {
    explicit GridOwner(uint32_t side) : block(px6_FFTAllocGrid(side, side)) {}
    ~GridOwner() { GlobalFree(block); }
    void* block;
};

// Times fn in the benchmark loop (between() runs untimed after each call)
// and reports px6's MP/s with each peer's figure and ratio.
template <typename Fn, typename Between>
void RunTimed(benchmark::State& state, uint64_t pixels, double cvMps, double fftwMps, Fn&& fn, Between&& between) {
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        between();
        state.ResumeTiming();
    }
    const double ours = seconds > 0 ? static_cast<double>(pixels) * state.iterations() / seconds / 1e6 : 0;
    state.counters["MP/s"] = ours;
    if (cvMps > 0) {
        state.counters["peer_MP/s"] = cvMps;
        state.counters["x_peer"] = ours / cvMps;
    }
    if (fftwMps > 0) {
        state.counters["fftw_MP/s"] = fftwMps;
        state.counters["x_fftw"] = ours / fftwMps;
    }
}

void BM_FftForward(benchmark::State& state) {
    const auto side = static_cast<uint32_t>(state.range(0));
    const uint64_t pixels = uint64_t{side} * side;
    const auto img = pxbench::RandomBytes(pixels, 3);
    GridOwner grid(side);
    double cvMps = 0, fftwMps = 0;
#ifdef PX6_HAVE_OPENCV
    cv::setNumThreads(1);
    cv::Mat in(side, side, CV_64FC2), out;
    for (uint64_t i = 0; i < pixels; ++i) in.ptr<cv::Vec2d>()[i] = cv::Vec2d(img[i], 0.0);
    cvMps = pxbench::MeasureMps(pixels, [&] { cv::dft(in, out, cv::DFT_SCALE); }, 3);
#endif
#ifdef PX6_HAVE_FFTW
    {
        auto* data = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * pixels));
        fftw_plan plan = fftw_plan_dft_2d(static_cast<int>(side), static_cast<int>(side), data, data, FFTW_FORWARD,
                                          FFTW_ESTIMATE);
        fftwMps = pxbench::MeasureMps(pixels, [&] {
            for (uint64_t i = 0; i < pixels; ++i) data[i][0] = img[i], data[i][1] = 0.0;
            fftw_execute(plan);
        }, 3);
        fftw_destroy_plan(plan);
        fftw_free(data);
    }
#endif
    RunTimed(state, pixels, cvMps, fftwMps, [&] { px6_FFTTransform(img.data(), side, side, side, grid.block, 0); },
             [] {});
}

void BM_FftInverse(benchmark::State& state) {
    const auto side = static_cast<uint32_t>(state.range(0));
    const uint64_t pixels = uint64_t{side} * side;
    const auto img = pxbench::RandomBytes(pixels, 4);
    GridOwner grid(side);
    px6_FFTTransform(img.data(), side, side, side, grid.block, 0);
    double cvMps = 0, fftwMps = 0;
#ifdef PX6_HAVE_OPENCV
    cv::setNumThreads(1);
    cv::Mat in(side, side, CV_64FC2, grid.block), out;
    cvMps = pxbench::MeasureMps(pixels, [&] { cv::dft(in, out, cv::DFT_INVERSE); }, 3);
#endif
#ifdef PX6_HAVE_FFTW
    {
        auto* data = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * pixels));
        fftw_plan plan = fftw_plan_dft_2d(static_cast<int>(side), static_cast<int>(side), data, data, FFTW_BACKWARD,
                                          FFTW_ESTIMATE);
        std::memcpy(data, grid.block, sizeof(fftw_complex) * pixels);
        fftwMps = pxbench::MeasureMps(pixels, [&] { fftw_execute(plan); }, 3);
        fftw_destroy_plan(plan);
        fftw_free(data);
    }
#endif
    // Forward and inverse alternate so that the grid stays bounded; the
    // inverse alone is timed.
    RunTimed(state, pixels, cvMps, fftwMps, [&] { px6_FFTTransformInverse(side, side, grid.block); },
             [&] { px6_FFTTransform(img.data(), side, side, side, grid.block, 0); });
}

// A textured image and its copy moved (13, -7) with wrap-around.
void BM_Translation(benchmark::State& state) {
    const uint32_t side = 1024;
    const uint64_t pixels = uint64_t{side} * side;
    auto base = pxbench::RandomBytes(pixels, 5);
    std::vector<unsigned char> moved(pixels);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
            moved[uint64_t{y} * side + x] = base[uint64_t{(y + 7) % side} * side + (x + side - 13) % side];
    double cvMps = 0;
#ifdef PX6_HAVE_OPENCV
    cv::setNumThreads(1);
    cv::Mat a(side, side, CV_8UC1, moved.data()), b(side, side, CV_8UC1, base.data());
    cvMps = pxbench::MeasureMps(pixels, [&] {
        cv::Mat fa, fb;
        a.convertTo(fa, CV_64F);
        b.convertTo(fb, CV_64F);
        benchmark::DoNotOptimize(cv::phaseCorrelate(fb, fa));
    }, 3);
#endif
    INT dx = 0, dy = 0;
    pxbench::RunAndReport(state, pixels, cvMps, [&] {
        px6_DetermineImageTranslation(moved.data(), side, side, side, base.data(), side, side, side, &dx, &dy, 0);
    });
    if (dx != 13 || dy != -7) state.SkipWithError("wrong shift");
}

void BM_DeskewA4(benchmark::State& state) {
    const uint32_t w = 2480, h = 3508, stride = (w + 7) / 8;
    std::vector<unsigned char> page(uint64_t{stride} * h, 0);
    const double slope = std::tan(1.5 * 3.14159265358979 / 180.0);
    std::vector<unsigned char> rowInk(w);
    for (uint32_t top = 300; top < h - 300; top += 50) {
        for (uint32_t x = 250; x < w - 250; ++x) {
            if ((x / 37) % 5 == 4) continue;  // gaps between words
            const auto y0 = static_cast<uint32_t>(top + (x - w / 2.0) * slope + 80);
            for (uint32_t y = y0; y < y0 + 3 && y < h; ++y) page[uint64_t{y} * stride + x / 8] |= 0x80 >> (x % 8);
        }
    }
    const DWORD limit = state.range(0) ? w * h / 4 : 0xFFFFFFFFu;
    double angle = 0;
    pxbench::RunAndReport(state, uint64_t{w} * h, 0, [&] {
        px6_FindDeskewAngleOneBit(page.data(), w, h, stride, &angle, 10, 5, limit, 0);
    });
    state.counters["angle"] = angle;
}

BENCHMARK(BM_FftForward)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FftInverse)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Translation)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeskewA4)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
