// Filter throughput on a 4096 x 4096 8-bit RGB image, single thread, in
// megapixels per second: px6_Filter (mean, maximum, minimum) for windows of
// 3, 7, 15 and 31, px6_Convolve with a 5 x 5 kernel, px6_BlurImage and
// px6_SharpenImage, each next to its OpenCV peer (cv::blur, cv::dilate,
// cv::erode, cv::filter2D, cv::boxFilter, edges replicated) when OpenCV is
// installed.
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

constexpr DWORD kSide = 4096;
constexpr DWORD kChannels = 3;
constexpr DWORD kStride = kSide * kChannels;
// The low three bits select the three channels; the added flag keeps px6 single-threaded, to match
// cv::setNumThreads(1) in the peers.
constexpr DWORD kAllChannels = 0x7 | PX6_FILTER_NO_THREADS;

struct Images {
    // src is declared before dst and so is built first, which dst(src.size()) depends on. The
    // fixed seed gives the same 50,331,648 bytes (12,288 x 4096) on every run.
    Images() : src(size_t{kStride} * kSide), dst(src.size()) {
        std::mt19937 rng(1);
        for (auto& v : src) v = static_cast<unsigned char>(rng());
    }
    std::vector<unsigned char> src, dst;
};

// Built on first use, which in each benchmark falls before its timed loop. The rows share src as
// input and overwrite dst, so src must stay unmodified for them to be comparable.
Images& SharedImages() {
    static Images images;
    return images;
}

// Call it after the loop, when state.iterations() is final. kIsRate divides by the elapsed time:
// one iteration is 16.78 MP, so 10 iterations in 0.5 s report about 335.5 MP/s.
void SetRate(benchmark::State& state) {
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kSide) * kSide / 1e6 * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

// The outer product of 1 4 6 4 1 with itself. Its entries sum to 16 x 16 = 256, so both px6 and
// the peer scale by 1/256 to keep the brightness.
const double kKernel5x5[25] = {1, 4,  6,  4,  1, 4, 16, 24, 16, 4, 6, 24, 36,
                               24, 6, 4, 16, 24, 16, 4, 1, 4,  6,  4, 1};

// Arguments: kind, window size.
void BM_Px6Filter(benchmark::State& state) {
    Images& img = SharedImages();
    const DWORD kind = static_cast<DWORD>(state.range(0));
    const INT k = static_cast<INT>(state.range(1));
    for (auto _ : state) {
        if (!px6_Filter(img.src.data(), kSide, kSide, kChannels, kStride, img.dst.data(), kStride, k, kind, 1,
                        kAllChannels))
            state.SkipWithError("px6_Filter failed");
        benchmark::DoNotOptimize(img.dst.data());
    }
    SetRate(state);
}

void BM_Px6Convolve5x5(benchmark::State& state) {
    Images& img = SharedImages();
    for (auto _ : state) {
        if (!px6_Convolve(img.src.data(), kSide, kSide, kChannels, kStride, img.dst.data(), kStride, 0, 1.0 / 256,
                          kKernel5x5, 5, 5, kAllChannels))
            state.SkipWithError("px6_Convolve failed");
        benchmark::DoNotOptimize(img.dst.data());
    }
    SetRate(state);
}

// Argument: 0 blur, 1 sharpen; window 7.
void BM_Px6BlurSharpen(benchmark::State& state) {
    Images& img = SharedImages();
    const bool sharpen = state.range(0) != 0;
    for (auto _ : state) {
        // Blur has its peer in BM_OpenCvBoxFilter, which uses the same 7 x 7 window.
        const BOOL ok = sharpen ? px6_SharpenImage(img.src.data(), kSide, kSide, kChannels, kStride, img.dst.data(),
                                                   kStride, 7, 0.01, kAllChannels)
                                : px6_BlurImage(img.src.data(), kSide, kSide, kChannels, kStride, img.dst.data(),
                                                kStride, 7, 1.0, kAllChannels);
        if (!ok) state.SkipWithError("blur or sharpen failed");
        benchmark::DoNotOptimize(img.dst.data());
    }
    SetRate(state);
}

// Shared by the px6 and OpenCV rows so that they line up: kinds 0 (mean), 5 (maximum) and 6
// (minimum), each with four windows, 12 rows in all. It starts with -> because it continues a
// registration chain.
#define PX6_WINDOW_ARGS ->Args({0, 3})->Args({0, 7})->Args({0, 15})->Args({0, 31})->Args({5, 3})->Args({5, 7}) \
    ->Args({5, 15})->Args({5, 31})->Args({6, 3})->Args({6, 7})->Args({6, 15})->Args({6, 31})
BENCHMARK(BM_Px6Filter)->ArgNames({"kind", "k"}) PX6_WINDOW_ARGS->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Px6Convolve5x5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Px6BlurSharpen)->ArgNames({"sharpen"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef PX6_HAVE_OPENCV
cv::Mat SourceMat() { return cv::Mat(kSide, kSide, CV_8UC3, SharedImages().src.data(), kStride); }
// A header over the shared buffer, not a copy. Size and type already match what the filters
// produce, so OpenCV writes into this buffer and allocates no new output inside the timed loop.
cv::Mat DestMat() { return cv::Mat(kSide, kSide, CV_8UC3, SharedImages().dst.data(), kStride); }

// Arguments: kind (0 blur, 5 dilate, 6 erode), window size.
void BM_OpenCvFilter(benchmark::State& state) {
    cv::setNumThreads(1);
    cv::Mat src = SourceMat(), dst = DestMat();
    const int kind = static_cast<int>(state.range(0)), k = static_cast<int>(state.range(1));
    // Built outside the loop so that it is not timed. A full k x k rectangle makes dilate the
    // window maximum and erode the minimum.
    const cv::Mat element = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(k, k));
    for (auto _ : state) {
        if (kind == 0)
            cv::blur(src, dst, cv::Size(k, k), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        else if (kind == 5)
            cv::dilate(src, dst, element, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
        else
            cv::erode(src, dst, element, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(dst.data);
    }
    SetRate(state);
}

void BM_OpenCvFilter2D5x5(benchmark::State& state) {
    cv::setNumThreads(1);
    cv::Mat src = SourceMat(), dst = DestMat();
    // The Mat constructor takes a non-const pointer, hence the cast; the division yields a new
    // matrix and leaves kKernel5x5 untouched. The centre weight becomes 36 / 256 = 0.140625.
    const cv::Mat kernel = cv::Mat(5, 5, CV_64F, const_cast<double*>(kKernel5x5)) / 256.0;
    for (auto _ : state) {
        // filter2D correlates rather than convolves, which makes no difference here because the
        // kernel is symmetric.
        cv::filter2D(src, dst, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(dst.data);
    }
    SetRate(state);
}

void BM_OpenCvBoxFilter(benchmark::State& state) {
    cv::setNumThreads(1);
    cv::Mat src = SourceMat(), dst = DestMat();
    for (auto _ : state) {
        // The true argument asks for normalisation, so each 7 x 7 sum is divided by 49.
        cv::boxFilter(src, dst, -1, cv::Size(7, 7), cv::Point(-1, -1), true, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(dst.data);
    }
    SetRate(state);
}

BENCHMARK(BM_OpenCvFilter)->ArgNames({"kind", "k"}) PX6_WINDOW_ARGS->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCvFilter2D5x5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCvBoxFilter)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
