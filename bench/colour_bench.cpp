// Colour-space conversion throughput on a 4096 x 4096 RGB image, in
// megapixels per second: px6 on the calling thread (1 job) and on the pool
// (8 jobs), and OpenCV's cvtColor single-threaded on float input of the same
// pixels when OpenCV is found (PX6_HAVE_OPENCV).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "px6.h"

#ifdef PX6_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Converts one fixed random RGB image to four colour spaces, through px6 from bytes and through
// OpenCV from a float copy of the same pixels. All benchmarks share the input and output buffers,
// which are built on first use, and choose the conversion by their first argument. The px6 rows
// also set the library's worker count at the start of each run, so a row does not depend on the
// one before it. Both report through SetRate, which keeps their megapixel figures comparable.
constexpr DWORD kSide = 4096;
constexpr size_t kSamples = size_t{kSide} * kSide * 3;

struct Images {
    Images() : rgb(kSamples), rgbFloat(kSamples), outDouble(kSamples), outFloat(kSamples) {
        std::mt19937 rng(7);
        for (size_t i = 0; i < kSamples; ++i) {
            rgb[i] = static_cast<uint8_t>(rng());
            // Keeps the byte value unscaled, so 200 becomes 200.0; BM_OpenCV does the scaling to
            // 0..1 itself.
            rgbFloat[i] = rgb[i];
        }
    }
    std::vector<uint8_t> rgb;
    std::vector<float> rgbFloat;
    // Receives the Lab result, which is written as doubles; the other conversions write to
    // outFloat.
    std::vector<double> outDouble;
    std::vector<float> outFloat;
};

Images& Shared() {
    static Images images;
    return images;
}

// Supplies the megapixels of all iterations, 16.78 each, as a rate; with UseRealTime the divisor
// is wall time, so work done on pool threads shows up as a higher figure.
void SetRate(benchmark::State& state) {
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kSide) * kSide / 1e6 * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

enum Conversion { kYcc = 0, kHsl = 1, kHsv = 2, kLab = 3 };

// Arguments: conversion, jobs per operation.
void BM_Px6(benchmark::State& state) {
    px6_Initialize(nullptr);
    px6_SetWorkerThreadCount(static_cast<DWORD>(state.range(1)));
    Images& img = Shared();
    for (auto _ : state) {
        BOOL ok = FALSE;
        switch (state.range(0)) {
            case kYcc: ok = px6_RGBToYCC(img.rgb.data(), kSide, kSide, kSide * 3, img.outFloat.data(), kSide * 3, 0x600); break;
            case kHsl: ok = px6_RGBToHSL(img.rgb.data(), kSide, kSide, kSide * 3, img.outFloat.data(), kSide * 3, 0x600); break;
            // HSV goes through the same function as HSL; the last argument, 0x601 instead of
            // 0x600, is the difference.
            case kHsv: ok = px6_RGBToHSL(img.rgb.data(), kSide, kSide, kSide * 3, img.outFloat.data(), kSide * 3, 0x601); break;
            default:
                ok = px6_RGBToLab(img.rgb.data(), kSide, kSide, kSide * 3, img.outDouble.data(), kSide * 3, nullptr,
                                  nullptr, 1, 0.0, 0);
        }
        if (!ok) state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(img.outFloat.data());
        benchmark::DoNotOptimize(img.outDouble.data());
    }
    SetRate(state);
}
BENCHMARK(BM_Px6)
    ->ArgNames({"conv", "jobs"})
    ->Args({kYcc, 1})
    ->Args({kHsl, 1})
    ->Args({kHsv, 1})
    ->Args({kLab, 1})
    ->Args({kLab, 8})
    ->Args({kHsl, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#ifdef PX6_HAVE_OPENCV
void BM_OpenCV(benchmark::State& state) {
    cv::setNumThreads(1);
    Images& img = Shared();
    const cv::Mat src(static_cast<int>(kSide), static_cast<int>(kSide), CV_32FC3, img.rgbFloat.data());
    // Prepared outside the loop, so the division is not charged to OpenCV.
    const cv::Mat scaled = src / 255.0;  // HLS, HSV and Lab take float RGB in 0..1
    cv::Mat dst;
    // Stands for kYcc, which falls to the default branch below.
    int code = cv::COLOR_RGB2YCrCb;
    switch (state.range(0)) {
        case kHsl: code = cv::COLOR_RGB2HLS; break;
        case kHsv: code = cv::COLOR_RGB2HSV; break;
        case kLab: code = cv::COLOR_RGB2Lab; break;
        default: break;
    }
    // YCrCb is computed on the 0..255 floats; the other three use the scaled copy, where 255 is
    // 1.0.
    const cv::Mat& in = state.range(0) == kYcc ? src : scaled;
    for (auto _ : state) {
        // The first call allocates dst; later calls reuse it because size and type stay the same.
        cv::cvtColor(in, dst, code);
        benchmark::DoNotOptimize(dst.data);
    }
    SetRate(state);
}
BENCHMARK(BM_OpenCV)
    ->ArgNames({"conv"})
    ->Arg(kYcc)
    ->Arg(kHsl)
    ->Arg(kHsv)
    ->Arg(kLab)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
