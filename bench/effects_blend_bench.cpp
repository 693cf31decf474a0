// Blur-and-blend, texture, coloured-noise and segmented-colourisation
// effects in megapixels per second, each effect's section below with its
// peer, measured in the same run (single thread unless a row says jobs).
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

namespace {

void SetRate(benchmark::State& state, double pixels) {
    state.counters["MP/s"] = benchmark::Counter(pixels * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

// ---- contrast mask and gauze ----
//
// 4096 x 4096 RGB, sigma 10 for both effects. The peer is the same chain of
// steps composed from OpenCV calls on one thread: cv::cvtColor to grey,
// cv::GaussianBlur of the same sigma (kernel 2 ceil(3 sigma) + 1, edges
// replicated), and the blends written as 8-bit cv::Mat arithmetic. The
// rows named Pool8 run px6 with 8 pool jobs; their peer figure is px6 on
// one job, so x_peer is the scaling.

constexpr uint32_t kBlendSide = pxbench::kSide;
constexpr uint32_t kBlendStride = kBlendSide * 3;
constexpr uint64_t kBlendPixels = pxbench::kPixels;
constexpr double kMaskSigma = 10.0;
// Gauze arguments: softness 1/3 gives sigma 10, detail 0.5 a sharpening
// strength of 0.1, opacity 0.6 an alpha of 0.3.
constexpr double kGauzeSoftness = 1.0 / 3.0, kGauzeDetail = 0.5, kGauzeOpacity = 0.6;
constexpr DWORD kGauzeSharpened = 0, kGauzeNormal = 2;

// Noise smoothed down the columns, so that the blur and the blends see
// some structure rather than pure noise.
struct BlendImages {
    BlendImages() : src(pxbench::RandomBytes(size_t{kBlendStride} * kBlendSide, 11)), work(src), dst(src.size()) {
        for (size_t i = kBlendStride; i < src.size(); ++i)
            src[i] = static_cast<unsigned char>((src[i] + src[i - kBlendStride] * 3) / 4);
        work = src;
    }
    std::vector<unsigned char> src, work, dst;
};

BlendImages& BlendShared() {
    static BlendImages images;
    return images;
}

// The contrast mask works in place; repeated runs on one buffer do the same
// work each time, so the image is not restored between them.
void RunContrastMask(benchmark::State& state, DWORD mode) {
    BlendImages& img = BlendShared();
    if (!px6_ContrastMaskImage(img.work.data(), kBlendSide, kBlendSide, 3, kBlendStride, mode, kMaskSigma, 0))
        state.SkipWithError("px6_ContrastMaskImage failed");
}

void RunGauze(benchmark::State& state, DWORD mode) {
    BlendImages& img = BlendShared();
    if (!px6_GauzyImage(img.src.data(), kBlendSide, kBlendSide, 3, kBlendStride, img.dst.data(), kBlendStride,
                        kGauzeSoftness, kGauzeDetail, kGauzeOpacity, mode))
        state.SkipWithError("px6_GauzyImage failed");
}

#ifdef PX6_HAVE_OPENCV
cv::Mat BlendSrcMat() { return cv::Mat(int(kBlendSide), int(kBlendSide), CV_8UC3, BlendShared().src.data()); }

cv::Size BlendKernel(double sigma) {
    const int k = 2 * static_cast<int>(std::ceil(3 * sigma)) + 1;
    return cv::Size(k, k);
}

// Grey, blur, inverted mask on three channels, then soft light (mode 0):
// p = a b / 255, s - p = 255 - p - (255 - a)(255 - b) / 255, p + (s - p) b / 255;
// or overlay (mode 1): a b / 128 below 128, 255 - (255 - a)(255 - b) / 128 from 128.
struct ContrastMaskPeer {
    cv::Mat grey, blurred, mask, a, ia, ib, p, q, low, high, below, out;
    void Run(const cv::Mat& img, int mode) {
        cv::cvtColor(img, grey, cv::COLOR_RGB2GRAY);
        cv::GaussianBlur(grey, blurred, BlendKernel(kMaskSigma), kMaskSigma, kMaskSigma, cv::BORDER_REPLICATE);
        cv::bitwise_not(blurred, mask);
        cv::merge(std::vector<cv::Mat>{mask, mask, mask}, a);
        cv::bitwise_not(a, ia);
        cv::bitwise_not(img, ib);
        if (mode == 0) {
            cv::multiply(a, img, p, 1.0 / 255);
            cv::multiply(ia, ib, q, 1.0 / 255);
            cv::add(p, q, q);
            cv::bitwise_not(q, q);
            cv::multiply(q, img, q, 1.0 / 255);
            cv::add(p, q, out);
        } else {
            cv::multiply(a, img, low, 1.0 / 128);
            cv::multiply(ia, ib, high, 1.0 / 128);
            cv::bitwise_not(high, out);
            cv::compare(img, cv::Scalar::all(128), below, cv::CMP_LT);
            low.copyTo(out, below);
        }
    }
};

// Blur of the colour image, then mode 0: grey, the 3 x 3 sharpening
// v + s (9 v - sum) with filter2D, laid over at alpha; mode 2: the source
// laid over at alpha.
struct GauzePeer {
    cv::Mat out, grey, sharp, sharp3, kernel;
    GauzePeer() {
        const float s = static_cast<float>(0.2 * kGauzeDetail);
        kernel = cv::Mat(3, 3, CV_32F, cv::Scalar(-s));
        kernel.at<float>(1, 1) = 1 + 8 * s;
    }
    void Run(const cv::Mat& img, DWORD mode) {
        const double sigma = 30.0 * kGauzeSoftness, alpha = 0.5 * kGauzeOpacity;
        cv::GaussianBlur(img, out, BlendKernel(sigma), sigma, sigma, cv::BORDER_REPLICATE);
        if (mode == kGauzeSharpened) {
            cv::cvtColor(img, grey, cv::COLOR_RGB2GRAY);
            cv::filter2D(grey, sharp, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
            cv::cvtColor(sharp, sharp3, cv::COLOR_GRAY2RGB);
            cv::addWeighted(sharp3, alpha, out, 1 - alpha, 0, out);
        } else {
            cv::addWeighted(img, alpha, out, 1 - alpha, 0, out);
        }
    }
};
#endif

// Single thread: one pool job, whatever an earlier row left set.
void OneJob() {
    px6_SetWorkerThreadCount(1);
}

void BM_ContrastMask(benchmark::State& state) {
    const DWORD mode = static_cast<DWORD>(state.range(0));
    double peer = 0;
#ifdef PX6_HAVE_OPENCV
    cv::setNumThreads(1);
    ContrastMaskPeer cvPeer;
    const cv::Mat in = BlendSrcMat();
    peer = pxbench::MeasureMps(kBlendPixels, [&] { cvPeer.Run(in, static_cast<int>(mode)); }, 3);
#endif
    OneJob();
    pxbench::RunAndReport(state, kBlendPixels, peer, [&] { RunContrastMask(state, mode); });
}
BENCHMARK(BM_ContrastMask)->ArgName("mode")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Gauze(benchmark::State& state) {
    const DWORD mode = static_cast<DWORD>(state.range(0));
    double peer = 0;
#ifdef PX6_HAVE_OPENCV
    cv::setNumThreads(1);
    GauzePeer cvPeer;
    const cv::Mat in = BlendSrcMat();
    peer = pxbench::MeasureMps(kBlendPixels, [&] { cvPeer.Run(in, mode); }, 3);
#endif
    OneJob();
    pxbench::RunAndReport(state, kBlendPixels, peer, [&] { RunGauze(state, mode); });
}
BENCHMARK(BM_Gauze)
    ->ArgName("mode")
    ->Arg(kGauzeSharpened)
    ->Arg(kGauzeNormal)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 8 jobs against 1: the grey conversion and the overlay engine band their
// rows on the pool; the blur, the sharpening and the effects' own loops run
// on the calling thread.
template <typename Run>
void RunPooled(benchmark::State& state, Run&& run) {
    px6_Initialize(nullptr);
    OneJob();
    const double single = pxbench::MeasureMps(kBlendPixels, [&] { run(); }, 2);
    px6_SetWorkerThreadCount(8);
    pxbench::RunAndReport(state, kBlendPixels, single, [&] { run(); });
    OneJob();
}

void BM_ContrastMaskPool8(benchmark::State& state) {
    const DWORD mode = static_cast<DWORD>(state.range(0));
    RunPooled(state, [&] { RunContrastMask(state, mode); });
}
BENCHMARK(BM_ContrastMaskPool8)->ArgName("mode")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GauzePool8(benchmark::State& state) {
    const DWORD mode = static_cast<DWORD>(state.range(0));
    RunPooled(state, [&] { RunGauze(state, mode); });
}
BENCHMARK(BM_GauzePool8)
    ->ArgName("mode")
    ->Arg(kGauzeSharpened)
    ->Arg(kGauzeNormal)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
