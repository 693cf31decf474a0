// Blur throughput on a 4096 x 4096 8-bit RGB image, in megapixels per
// second, next to OpenCV measured in the same run when it is installed:
//   px6_GaussianBlurImage at sigma 1, 3, 10, 30 against cv::GaussianBlur
//     (kernel size 2 ceil(3 sigma) + 1, edges replicated), single thread;
//   px6_UnsharpMaskImage against cv::GaussianBlur + cv::addWeighted;
//   the same two on the kernel path (flag 0x100) at the small sigmas, with
//   OpenCV's kernel as long as ours (2 ceil(2.5 sigma) + 1), single thread
//   and with 8 jobs (the kernel path runs on the calling thread; OpenCV
//   then uses 8 threads);
//   px6_MotionBlur against cv::filter2D with the same line kernel, single
//     thread, and on the pool with 8 jobs (x_peer is then the scaling
//     against our single-thread run);
//   px6_BilateralFilterImage (full form, window 9) against
//     cv::bilateralFilter, single thread, and on the pool by channel.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench_peer.h"
#include "px6.h"

#ifdef PX6_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr DWORD kSide = pxbench::kSide;
constexpr DWORD kChannels = 3;
constexpr DWORD kStride = kSide * kChannels;
constexpr DWORD kAll = 0x7;
constexpr DWORD kSingle = kAll | PX6_FILTER_NO_THREADS;
constexpr uint64_t kPixels = pxbench::kPixels;

struct Images {
    Images() : src(pxbench::RandomBytes(size_t{kStride} * kSide, 7)), dst(src.size()) {
        // Smooth the noise a little so that the bilateral range weights see
        // structure rather than pure noise.
        for (size_t i = kStride; i < src.size(); ++i) src[i] = static_cast<unsigned char>((src[i] + src[i - kStride] * 3) / 4);
    }
    std::vector<unsigned char> src, dst;
};

Images& Shared() {
    static Images images;
    return images;
}

#ifdef PX6_HAVE_OPENCV
cv::Mat SrcMat() { return cv::Mat(kSide, kSide, CV_8UC3, Shared().src.data()); }
#endif

void BM_GaussianBlur(benchmark::State& state) {
    Images& img = Shared();
    const double sigma = static_cast<double>(state.range(0));
    double peer = 0;
#ifdef PX6_HAVE_OPENCV
    cv::setNumThreads(1);
    cv::Mat in = SrcMat(), out;
    const int k = 2 * static_cast<int>(std::ceil(3 * sigma)) + 1;
    peer = pxbench::MeasureMps(kPixels, [&] { cv::GaussianBlur(in, out, cv::Size(k, k), sigma, sigma, cv::BORDER_REPLICATE); }, 2);
#endif
    pxbench::RunAndReport(state, kPixels, peer, [&] {
        if (!px6_GaussianBlurImage(img.src.data(), kSide, kSide, kChannels, kStride, img.dst.data(), kStride, sigma,
                                   sigma, kSingle))
            state.SkipWithError("px6_GaussianBlurImage failed");
    });
}
BENCHMARK(BM_GaussianBlur)->Arg(1)->Arg(3)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnsharpMask(benchmark::State& state) {
    Images& img = Shared();
    const double sigma = 2.0, amount = 1.5;
    double peer = 0;
#ifdef PX6_HAVE_OPENCV
    cv::setNumThreads(1);
    cv::Mat in = SrcMat(), blurred, out;
    const int k = 2 * static_cast<int>(std::ceil(3 * sigma)) + 1;
    peer = pxbench::MeasureMps(kPixels, [&] {
        cv::GaussianBlur(in, blurred, cv::Size(k, k), sigma, sigma, cv::BORDER_REPLICATE);
        cv::addWeighted(in, 1 + amount, blurred, -amount, 0, out);
    }, 2);
#endif
    pxbench::RunAndReport(state, kPixels, peer, [&] {
        if (!px6_UnsharpMaskImage(img.src.data(), kSide, kSide, kChannels, kStride, img.dst.data(), kStride, 0, amount,
                                  sigma, kSingle))
            state.SkipWithError("px6_UnsharpMaskImage failed");
    });
}
BENCHMARK(BM_UnsharpMask)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr DWORD kForceKernel = 0x100;

#ifdef PX6_HAVE_OPENCV
// OpenCV's side of the kernel-path rows: the blur alone, or the blur and the
// weighted difference of an unsharp mask, with the taps of our kernel.
double KernelPeerMps(double sigma, bool unsharp, int threads) {
    cv::setNumThreads(threads);
    cv::Mat in = SrcMat(), blurred, out;
    const int k = 2 * static_cast<int>(std::ceil(2.5 * sigma)) + 1;
    const double amount = 1.5;
    const double mps = pxbench::MeasureMps(kPixels, [&] {
        cv::GaussianBlur(in, blurred, cv::Size(k, k), sigma, sigma, cv::BORDER_REPLICATE);
        if (unsharp) cv::addWeighted(in, 1 + amount, blurred, -amount, 0, out);
    }, 2);
    cv::setNumThreads(1);
    return mps;
}
#endif

// range(0): sigma in tenths; range(1): 1 for the unsharp mask; range(2):
// the jobs (1: single thread, 8: eight worker threads and OpenCV's eight).
void BM_KernelPath(benchmark::State& state) {
    Images& img = Shared();
    const double sigma = static_cast<double>(state.range(0)) / 10.0;
    const bool unsharp = state.range(1) != 0;
    const int jobs = static_cast<int>(state.range(2));
    const DWORD flags = kForceKernel | (jobs == 1 ? kSingle : kAll);
    if (jobs > 1) {
        px6_Initialize(nullptr);
        px6_SetWorkerThreadCount(static_cast<DWORD>(jobs));
    }
    double peer = 0;
#ifdef PX6_HAVE_OPENCV
    peer = KernelPeerMps(sigma, unsharp, jobs);
#endif
    pxbench::RunAndReport(state, kPixels, peer, [&] {
        const BOOL ok = unsharp ? px6_UnsharpMaskImage(img.src.data(), kSide, kSide, kChannels, kStride, img.dst.data(),
                                                       kStride, 0, 1.5, sigma, flags)
                                : px6_GaussianBlurImage(img.src.data(), kSide, kSide, kChannels, kStride,
                                                        img.dst.data(), kStride, sigma, sigma, flags);
        if (!ok) state.SkipWithError("kernel path failed");
    });
    if (jobs > 1) px6_SetWorkerThreadCount(4);
}
BENCHMARK(BM_KernelPath)
    ->ArgNames({"sigma10", "unsharp", "jobs"})
    ->Args({10, 0, 1})
    ->Args({15, 0, 1})
    ->Args({20, 0, 1})
    ->Args({30, 0, 1})
    ->Args({20, 1, 1})
    ->Args({10, 0, 8})
    ->Args({20, 0, 8})
    ->Args({20, 1, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

constexpr double kMotionAngle = 0.5, kMotionSigma = 3.0;

double MotionSingleMps() {
    Images& img = Shared();
    return pxbench::MeasureMps(kPixels, [&] {
        px6_MotionBlur(img.src.data(), kSide, kSide, kChannels, kStride, img.dst.data(), kStride, kMotionAngle,
                       kMotionSigma, kSingle);
    }, 1);
}

void BM_MotionBlur(benchmark::State& state) {
    Images& img = Shared();
    double peer = 0;
#ifdef PX6_HAVE_OPENCV
    cv::setNumThreads(1);
    // The same line kernel: Gaussian taps of sigma 3 (2 ceil(7.5) + 1 = 17)
    // at the offsets trunc(i cos a + 0.5), trunc(i sin a + 0.5).
    const int n = 2 * static_cast<int>(std::ceil(2.5 * kMotionSigma)) + 1, half = n / 2;
    cv::Mat kernel = cv::Mat::zeros(n, n, CV_32F);
    double sum = 0;
    for (int i = -half; i <= half; ++i) sum += std::exp(-0.5 * i * i / (kMotionSigma * kMotionSigma));
    for (int i = -half; i <= half; ++i) {
        const int dx = static_cast<int>(std::trunc(i * std::cos(kMotionAngle) + 0.5));
        const int dy = static_cast<int>(std::trunc(i * std::sin(kMotionAngle) + 0.5));
        kernel.at<float>(half + dy, half + dx) += static_cast<float>(std::exp(-0.5 * i * i / (kMotionSigma * kMotionSigma)) / sum);
    }
    cv::Mat in = SrcMat(), out;
    peer = pxbench::MeasureMps(kPixels, [&] { cv::filter2D(in, out, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE); }, 2);
#endif
    pxbench::RunAndReport(state, kPixels, peer, [&] {
        if (!px6_MotionBlur(img.src.data(), kSide, kSide, kChannels, kStride, img.dst.data(), kStride, kMotionAngle,
                            kMotionSigma, kSingle))
            state.SkipWithError("px6_MotionBlur failed");
    });
}
BENCHMARK(BM_MotionBlur)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// x_peer here is the scaling: pooled MP/s over our single-thread MP/s.
void BM_MotionBlurPool8(benchmark::State& state) {
    Images& img = Shared();
    px6_Initialize(nullptr);
    px6_SetWorkerThreadCount(8);
    const double single = MotionSingleMps();
    pxbench::RunAndReport(state, kPixels, single, [&] {
        if (!px6_MotionBlur(img.src.data(), kSide, kSide, kChannels, kStride, img.dst.data(), kStride, kMotionAngle,
                            kMotionSigma, kAll))
            state.SkipWithError("px6_MotionBlur failed");
    });
    px6_SetWorkerThreadCount(4);
}
BENCHMARK(BM_MotionBlurPool8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

constexpr INT kBilateralWindow = 9;
constexpr double kBilateralS = 20.0;

void BM_BilateralFull(benchmark::State& state) {
    Images& img = Shared();
    double peer = 0;
#ifdef PX6_HAVE_OPENCV
    cv::setNumThreads(1);
    cv::Mat in = SrcMat(), out;
    peer = pxbench::MeasureMps(kPixels, [&] { cv::bilateralFilter(in, out, kBilateralWindow, kBilateralS, kBilateralS, cv::BORDER_REPLICATE); }, 1);
#endif
    pxbench::RunAndReport(state, kPixels, peer, [&] {
        if (!px6_BilateralFilterImage(img.src.data(), kSide, kSide, kChannels, kStride, img.dst.data(), kStride,
                                      kBilateralWindow, 0, kBilateralS, kSingle))
            state.SkipWithError("px6_BilateralFilterImage failed");
    });
}
BENCHMARK(BM_BilateralFull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// x_peer: pooled (one job per channel) over single thread.
void BM_BilateralFullPool(benchmark::State& state) {
    Images& img = Shared();
    px6_Initialize(nullptr);
    const double single = pxbench::MeasureMps(kPixels, [&] {
        px6_BilateralFilterImage(img.src.data(), kSide, kSide, kChannels, kStride, img.dst.data(), kStride,
                                 kBilateralWindow, 0, kBilateralS, kSingle);
    }, 1);
    pxbench::RunAndReport(state, kPixels, single, [&] {
        if (!px6_BilateralFilterImage(img.src.data(), kSide, kSide, kChannels, kStride, img.dst.data(), kStride,
                                      kBilateralWindow, 0, kBilateralS, kAll))
            state.SkipWithError("px6_BilateralFilterImage failed");
    });
}
BENCHMARK(BM_BilateralFullPool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
