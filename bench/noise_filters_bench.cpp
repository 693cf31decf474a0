// Noise and the a trous decomposition, in megapixels per second, next to
// OpenCV measured in the same run when it is installed (single thread):
//   px6_AddNoise (Gaussian, one draw per sample) on a 4096 x 4096 8-bit RGB
//     image against cv::randn into 16-bit signed noise + a saturating
//     cv::add;
//   px6_MultiscaleDecompose into 5 levels of a 2048 x 2048 float plane (and
//     an 8-bit one) against five cv::sepFilter2D passes with the same
//     [1 2 1] / 4 kernel with holes (taps 2^j apart, edges mirrored).
#include <benchmark/benchmark.h>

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
constexpr uint64_t kPixels = pxbench::kPixels;

constexpr DWORD kPlaneSide = 2048;
constexpr uint64_t kPlanePixels = uint64_t{kPlaneSide} * kPlaneSide;
constexpr DWORD kLevels = 5;

void BM_GaussianNoise(benchmark::State& state) {
    std::vector<unsigned char> img = pxbench::RandomBytes(size_t{kSide} * kSide * kChannels, 3);
    double peer = 0;
#ifdef PX6_HAVE_OPENCV
    cv::setNumThreads(1);
    cv::Mat src(kSide, kSide, CV_8UC3, img.data()), noise(kSide, kSide, CV_16SC3), out;
    peer = pxbench::MeasureMps(kPixels, [&] {
        cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(10));
        cv::add(src, noise, out, cv::noArray(), CV_8UC3);
    }, 2);
#endif
    pxbench::RunAndReport(state, kPixels, peer, [&] {
        if (!px6_AddNoise(img.data(), kSide, kSide, kChannels, kSide * kChannels, PX6_NOISE_GAUSSIAN, 100.0, 0.0, 0,
                          0x7))
            state.SkipWithError("px6_AddNoise failed");
    });
}
BENCHMARK(BM_GaussianNoise)->Unit(benchmark::kMillisecond)->UseRealTime();

template <typename T>
std::vector<T> SmoothPlane() {
    const std::vector<unsigned char> noise = pxbench::RandomBytes(kPlanePixels, 5);
    std::vector<T> v(kPlanePixels);
    for (size_t y = 0; y < kPlaneSide; ++y)
        for (size_t x = 0; x < kPlaneSide; ++x)
            v[y * kPlaneSide + x] = static_cast<T>((x + y) % 200 + noise[y * kPlaneSide + x] % 50);
    return v;
}

#ifdef PX6_HAVE_OPENCV
// The five smoothing passes of the transform: each scale's kernel is
// [1, 0 .. 0, 2, 0 .. 0, 1] / 4 with 2^j - 1 zeros between the taps.
double PeerDecomposeMps(const std::vector<float>& plane) {
    cv::setNumThreads(1);
    cv::Mat src(kPlaneSide, kPlaneSide, CV_32F, const_cast<float*>(plane.data()));
    std::vector<cv::Mat> kernels;
    for (DWORD j = 0; j < kLevels; ++j) {
        const int d = 1 << j;
        cv::Mat k = cv::Mat::zeros(2 * d + 1, 1, CV_32F);
        k.at<float>(0) = 0.25f;
        k.at<float>(d) = 0.5f;
        k.at<float>(2 * d) = 0.25f;
        kernels.push_back(k);
    }
    cv::Mat a, b;
    return pxbench::MeasureMps(kPlanePixels, [&] {
        const cv::Mat* in = &src;
        for (DWORD j = 0; j < kLevels; ++j) {
            cv::Mat& out = j % 2 ? b : a;
            cv::sepFilter2D(*in, out, CV_32F, kernels[j], kernels[j], cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
            in = &out;
        }
    }, 2);
}
#endif

template <typename T>
void RunDecompose(benchmark::State& state, DWORD flags) {
    const std::vector<T> src = SmoothPlane<T>();
    std::vector<std::vector<T>> planes(kLevels + 1, std::vector<T>(kPlanePixels));
    std::vector<void*> pointers;
    for (auto& p : planes) pointers.push_back(p.data());
    double peer = 0;
#ifdef PX6_HAVE_OPENCV
    peer = PeerDecomposeMps(SmoothPlane<float>());
#endif
    pxbench::RunAndReport(state, kPlanePixels, peer, [&] {
        if (!px6_MultiscaleDecompose(src.data(), kPlaneSide, kPlaneSide, kPlaneSide, kLevels, pointers.data(),
                                     kPlaneSide, flags))
            state.SkipWithError("px6_MultiscaleDecompose failed");
    });
}

void BM_DecomposeFloat(benchmark::State& state) { RunDecompose<float>(state, PX6_FILTER_SAMPLE_FLOAT); }
BENCHMARK(BM_DecomposeFloat)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Decompose8Bit(benchmark::State& state) { RunDecompose<unsigned char>(state, PX6_FILTER_SAMPLE_U8); }
BENCHMARK(BM_Decompose8Bit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
