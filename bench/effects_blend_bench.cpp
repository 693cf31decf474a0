// Blur-and-blend, texture, coloured-noise and segmented-colourisation
// effects in megapixels per second, each effect's section below with its
// peer, measured in the same run (single thread unless a row says jobs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "px6.h"

#ifdef PX6_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

void SetRate(benchmark::State& state, double pixels) {
    state.counters["MP/s"] = benchmark::Counter(pixels * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

// ---- coloured noise and segmented colourisation ----

constexpr DWORD kNoiseSide = 4096;
constexpr DWORD kColour = 0x3080E0;  // an orange: hue about 25 degrees, saturation 0.79

// Gaussian kind at amount 10 (variance 1000) against cv::randn of the same
// spread around 128 and OpenCV's HSV to RGB conversion with the colour's
// hue and saturation.
void BM_ColoredNoiseGaussian_px6(benchmark::State& state) {
    std::vector<uint8_t> image(size_t{kNoiseSide} * kNoiseSide * 3);
    for (auto _ : state) {
        if (!px6_GenerateColoredNoise(image.data(), kNoiseSide, kNoiseSide, kNoiseSide * 3, kColour, 10,
                                      PX6_COLORED_NOISE_GAUSSIAN))
            state.SkipWithError("coloured noise failed");
        benchmark::DoNotOptimize(image.data());
    }
    SetRate(state, double(kNoiseSide) * kNoiseSide);
}
BENCHMARK(BM_ColoredNoiseGaussian_px6)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

#ifdef PX6_HAVE_OPENCV
void BM_ColoredNoiseGaussian_opencv(benchmark::State& state) {
    cv::setNumThreads(1);
    const int side = static_cast<int>(kNoiseSide);
    cv::Mat value(side, side, CV_8UC1), hsv, rgb;
    const cv::Mat hue(side, side, CV_8UC1, cv::Scalar(12)), saturation(side, side, CV_8UC1, cv::Scalar(201));
    cv::theRNG().state = 1;
    for (auto _ : state) {
        cv::randn(value, 128.0, 31.6);
        cv::merge(std::vector<cv::Mat>{hue, saturation, value}, hsv);
        cv::cvtColor(hsv, rgb, cv::COLOR_HSV2RGB);
        benchmark::DoNotOptimize(rgb.data);
    }
    SetRate(state, double(kNoiseSide) * kNoiseSide);
}
BENCHMARK(BM_ColoredNoiseGaussian_opencv)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
#endif

// A 2048 x 2048 photo-like RGB image: smooth gradients, soft blobs and a
// little grain, so that the quantiser finds many colours of unequal counts.
std::vector<uint8_t> PhotoLike(DWORD side) {
    std::vector<uint8_t> rgb(size_t{side} * side * 3);
    std::mt19937 rng(3);
    for (DWORD y = 0; y < side; ++y)
        for (DWORD x = 0; x < side; ++x) {
            uint8_t* p = &rgb[(size_t{y} * side + x) * 3];
            const int dx = int(x % 512) - 256, dy = int(y % 512) - 256;
            const int blob = (dx * dx + dy * dy) < 150 * 150 ? 60 : 0;
            const int grain = int(rng() % 9) - 4;
            p[0] = static_cast<uint8_t>(std::min(255, int(x * 200 / side) + blob + grain + 20));
            p[1] = static_cast<uint8_t>(std::min(255, int(y * 180 / side) + grain + 30));
            p[2] = static_cast<uint8_t>(std::min(255, int((x + y) * 100 / side) + blob / 2 + grain + 40));
        }
    return rgb;
}

// Arguments: palette size, cleanup, element kind.
void BM_SegmentedColorizeRGB_px6(benchmark::State& state) {
    constexpr DWORD side = 2048;
    static const std::vector<uint8_t> src = PhotoLike(side);
    std::vector<uint8_t> dst(size_t{side} * side);
    std::vector<RGBQUAD> palette(256);
    for (auto _ : state) {
        if (!px6_SegmentedColorizeRGB(src.data(), side, side, side * 3, dst.data(), side, palette.data(),
                                      static_cast<DWORD>(state.range(0)), static_cast<DWORD>(state.range(1)),
                                      static_cast<DWORD>(state.range(2)), 0))
            state.SkipWithError("segmented colourisation failed");
        benchmark::DoNotOptimize(dst.data());
    }
    SetRate(state, double(side) * side);
}
BENCHMARK(BM_SegmentedColorizeRGB_px6)
    ->Args({16, 0, 4})
    ->Args({16, 1, 1})
    ->Args({64, 1, 2})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
