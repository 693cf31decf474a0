// Edge-aware filters against OpenCV's contrib filters (cv::ximgproc), single
// thread, measured in the same run: the guided filter of radius 8 on a
// 2048 x 2048 double plane (the peer on float, the widest it takes), the cross-bilateral filter against the joint
// bilateral filter with a 15-pixel window, and tone mapping alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "paired_timing.h"
#include "px6.h"

#ifdef PX6_HAVE_XIMGPROC
#include <opencv2/core.hpp>
#include <opencv2/ximgproc/edge_filter.hpp>
#endif

namespace {

constexpr uint32_t kSide = 2048;

std::vector<double> Picture(uint32_t w, uint32_t h) {
    std::mt19937 rng(1);
    std::vector<double> v(size_t{w} * h);
    // A checkerboard of cells 97 wide and 61 high, at 0.25 or 0.7, with noise below 0.05 on top.
    // At x = 100, y = 0 the cell indices are 1 and 0, an odd sum, so the base is 0.7. The steps
    // give the filters edges to keep and the noise something to smooth; values stay under 0.75.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            v[size_t{y} * w + x] = ((x / 97 + y / 61) % 2 ? 0.7 : 0.25) + 0.05 * (rng() % 1000) / 1000.0;
    return v;
}

void GuidedFilter(benchmark::State& state) {
    const std::vector<double> src = Picture(kSide, kSide);
    std::vector<double> dst(src.size());
    const double mp = kSide * double(kSide) / 1e6;
    // The picture serves as its own guide. Rows are packed, and kSide is passed as the stride, not
    // the 16384 bytes a row takes.
    const auto ours = [&] {
        return px6_GuidedFilter(src.data(), kSide, kSide, 1, kSide, src.data(), kSide, dst.data(), kSide, 8, 0.1,
                                PX6_EDGE_AWARE_DOUBLE) != FALSE;
    };
#ifdef PX6_HAVE_XIMGPROC
    cv::setNumThreads(1);
    // ximgproc's guided filter takes 8-bit, 16-bit or float planes: the peer
    // works on the float copy.
    cv::Mat in;
    // Converted once, before the timing, so the peer is not charged for it. The temporary Mat only
    // wraps src, and the cast is there because its constructor takes a non-const pointer.
    cv::Mat(kSide, kSide, CV_64F, const_cast<double*>(src.data())).convertTo(in, CV_32F);
    cv::Mat out;
    px_bench::RunPaired(state, mp, ours, [&] {
        // The 0.01 is the square of the 0.1 given to px6, and -1 keeps the depth of the input for
        // the output.
        cv::ximgproc::guidedFilter(in, in, out, 8, 0.01, -1);
        return true;
    });
#else
    px_bench::RunPaired(state, mp, ours, [] { return true; });
    state.SetLabel("no OpenCV ximgproc: peer not measured");
#endif
}

void CrossBilateral(benchmark::State& state) {
    const std::vector<double> real = Picture(kSide, kSide);
    std::vector<uint8_t> src(real.size()), dst(real.size());
    // Values below 0.75 give at most 191, so the cast cannot overflow; it cuts off the fraction,
    // and 0.25 becomes 63.
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(real[i] * 255);
    const double mp = kSide * double(kSide) / 1e6;
    const auto ours = [&] {
        return px6_CrossBilateralFilterImage(src.data(), kSide, kSide, kSide, src.data(), dst.data(), kSide, 7.5,
                                             0.1, 0) != FALSE;
    };
#ifdef PX6_HAVE_XIMGPROC
    cv::setNumThreads(1);
    const cv::Mat in(kSide, kSide, CV_8U, src.data());
    cv::Mat out;
    px_bench::RunPaired(state, mp, ours, [&] {
        // The window of 15 is a radius of 7 round the centre pixel. On 8-bit values the range
        // sigma is 0.1 * 255 = 25.5, while the spatial sigma of 7.5 is in pixels for both filters.
        cv::ximgproc::jointBilateralFilter(in, in, out, 15, 25.5, 7.5);
        return true;
    });
#else
    px_bench::RunPaired(state, mp, ours, [] { return true; });
    state.SetLabel("no OpenCV ximgproc: peer not measured");
#endif
}

void ToneMapping(benchmark::State& state) {
    const uint32_t w = 1920, h = 1080;
    const std::vector<double> real = Picture(w, h);
    std::vector<uint8_t> src(real.size() * 3), dst(real.size() * 3);
    // Scales the channels by 200, 220 and 240 to give the picture a tint: 0.25 becomes 50, 55, 60.
    // The largest result is below 180, so nothing overflows.
    for (size_t i = 0; i < real.size(); ++i)
        for (int c = 0; c < 3; ++c) src[3 * i + c] = static_cast<uint8_t>(real[i] * (200 + 20 * c));
    for (auto _ : state)
        benchmark::DoNotOptimize(px6_ToneMapping(src.data(), w, h, 3, w * 3, dst.data(), w * 3, 5.0, 8, 0.1, 0));
    // Each iteration counts 2.0736 megapixels; channels are not counted separately.
    state.counters["px6_MP/s"] =
        benchmark::Counter(w * double(h) / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(GuidedFilter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CrossBilateral)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ToneMapping)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
