// Edge filters on a 4096 x 4096 8-bit gray image, in megapixels per second,
// next to OpenCV measured in the same run when it is installed (single
// thread):
//   px6_SobelFilter (u8 in, u16 magnitudes) against cv::Sobel dx and dy
//     (CV_32F, ksize 3, edges replicated) + cv::magnitude;
//   px6_SobelFilter on the pool with 8 jobs (x_peer is the scaling against
//     our single-thread run);
//   px6_CannyEdgeDetector (sigma 1, low 0.4, high 0.9) against cv::Canny
//     (L2 gradient) with the thresholds our histogram picks on this image,
//     carried to the scale of OpenCV's Sobel differences (4 / 90 of ours).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "bench_peer.h"
#include "filters/edges/canny_edges.h"
#include "px6.h"

#ifdef PX6_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr DWORD kSide = pxbench::kSide;
constexpr uint64_t kPixels = pxbench::kPixels;
constexpr DWORD kNoThreads = 0x100000u;
constexpr double kSigma = 1.0, kLow = 0.4, kHigh = 0.9;

// Tiles of rectangles and discs of several grays over a ramp, with a little
// noise: edges of every direction and flat parts between them.
struct Images {
    Images() : src(size_t{kSide} * kSide), mag(src.size()), edges(src.size()) {
        std::mt19937 rng(5);
        for (uint32_t y = 0; y < kSide; ++y)
            for (uint32_t x = 0; x < kSide; ++x) {
                const uint32_t tx = x % 64, ty = y % 64, tile = (x / 64) * 7 + (y / 64) * 13;
                int v = 60 + static_cast<int>((x + y) / 64);
                if (tx > 8 && tx < 30 && ty > 10 && ty < 50) v = 40 + static_cast<int>(tile % 180);
                const int dx = static_cast<int>(tx) - 46, dy = static_cast<int>(ty) - 30;
                if (dx * dx + dy * dy < 144) v = 220 - static_cast<int>(tile % 120);
                v += static_cast<int>(rng() % 9) - 4;
                src[size_t{y} * kSide + x] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
    }
    std::vector<uint8_t> src;
    std::vector<uint16_t> mag;
    std::vector<uint8_t> edges;
};

Images& Shared() {
    static Images images;
    return images;
}

bool RunSobel(Images& img, DWORD flags) {
    return px6_SobelFilter(img.src.data(), kSide, kSide, 1, kSide, img.mag.data(), kSide, 1 | flags) != FALSE;
}

void BM_Sobel(benchmark::State& state) {
    Images& img = Shared();
    double peer = 0;
#ifdef PX6_HAVE_OPENCV
    cv::setNumThreads(1);
    cv::Mat in(kSide, kSide, CV_8UC1, img.src.data()), gx, gy, out;
    peer = pxbench::MeasureMps(kPixels, [&] {
        cv::Sobel(in, gx, CV_32F, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
        cv::Sobel(in, gy, CV_32F, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
        cv::magnitude(gx, gy, out);
    }, 3);
#endif
    pxbench::RunAndReport(state, kPixels, peer, [&] {
        if (!RunSobel(img, kNoThreads)) state.SkipWithError("px6_SobelFilter failed");
    });
}
BENCHMARK(BM_Sobel)->Unit(benchmark::kMillisecond)->UseRealTime();

// x_peer here is the scaling: pooled MP/s over our single-thread MP/s.
void BM_SobelPool8(benchmark::State& state) {
    Images& img = Shared();
    px6_Initialize(nullptr);
    px6_SetWorkerThreadCount(8);
    const double single = pxbench::MeasureMps(kPixels, [&] { RunSobel(img, kNoThreads); }, 3);
    pxbench::RunAndReport(state, kPixels, single, [&] {
        if (!RunSobel(img, 0)) state.SkipWithError("px6_SobelFilter failed");
    });
    px6_SetWorkerThreadCount(4);
}
BENCHMARK(BM_SobelPool8)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef PX6_HAVE_OPENCV
// The thresholds our histogram picks on the image: the stages up to the
// suppression, then the threshold search over its candidates.
CannyThresholds OurThresholds(const Images& img) {
    const size_t n = img.src.size();
    std::vector<uint16_t> magnitude(n);
    std::vector<uint8_t> suppression(n);
    std::vector<uint32_t> hist(kCannyHistogramSize);
    CannyThresholds t{0, 0};
    if (CannyCandidates(img.src.data(), kSide, kSide, kSide, static_cast<float>(kSigma), 0, magnitude.data(),
                        suppression.data(), hist.data()))
        return t;
    CannyFindThresholds(hist.data(), static_cast<float>(kLow), static_cast<float>(kHigh), &t);
    return t;
}
#endif

void BM_Canny(benchmark::State& state) {
    Images& img = Shared();
    double peer = 0;
#ifdef PX6_HAVE_OPENCV
    cv::setNumThreads(1);
    const CannyThresholds t = OurThresholds(img);
    const double low = t.low * 4.0 / 90.0, high = t.high * 4.0 / 90.0;
    state.counters["cv_low"] = low;
    state.counters["cv_high"] = high;
    cv::Mat in(kSide, kSide, CV_8UC1, img.src.data()), out;
    peer = pxbench::MeasureMps(kPixels, [&] { cv::Canny(in, out, low, high, 3, true); }, 3);
#endif
    pxbench::RunAndReport(state, kPixels, peer, [&] {
        if (!px6_CannyEdgeDetector(img.src.data(), kSide, kSide, kSide, img.edges.data(), kSide, kSigma, kLow, kHigh,
                                   0))
            state.SkipWithError("px6_CannyEdgeDetector failed");
    });
}
BENCHMARK(BM_Canny)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
