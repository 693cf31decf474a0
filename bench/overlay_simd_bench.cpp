// The SIMD overlay path: px6_OverlayImage of 4096 x 4096 RGBA 8-bit images,
// mode 0 at opacity 1 and 0.5 and mode 7 at 1, on the SIMD path and on the
// generic path (SIMD switched off), 1 and 8 jobs, each with the ratio to
// cv::addWeighted (single thread) measured in the same run. BM_Memcpy gives
// the bandwidth bound of a copy of the same bytes.
#include "bench_peer.h"

#include "px6.h"

#ifdef PX6_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {

using namespace pxbench;

struct Images {
    Images() : bottom(RandomBytes(size_t{kPixels} * 4, 1)), top(RandomBytes(size_t{kPixels} * 4, 2)) {}
    std::vector<unsigned char> bottom, top;
};

Images& Shared() {
    static Images images;
    return images;
}

double PeerMps(double opacity) {
#ifdef PX6_HAVE_OPENCV
    cv::setNumThreads(1);
    Images& img = Shared();
    cv::Mat b(kSide, kSide, CV_8UC4, img.bottom.data()), t(kSide, kSide, CV_8UC4, img.top.data());
    return MeasureMps(kPixels, [&] { cv::addWeighted(t, opacity, b, 1.0 - opacity, 0.0, b); });
#else
    (void)opacity;
    return 0;
#endif
}

// Arguments: mode, opacity in percent, jobs, SIMD on (1) or off (0).
void BM_OverlayImage(benchmark::State& state) {
    px6_Initialize(nullptr);
    const auto mode = static_cast<DWORD>(state.range(0));
    const double opacity = static_cast<double>(state.range(1)) / 100.0;
    px6_SetWorkerThreadCount(static_cast<DWORD>(state.range(2)));
    const double peer = PeerMps(opacity);
    px6_EnableSIMDFunctions(state.range(3) != 0);
    Images& img = Shared();
    RunAndReport(state, kPixels, peer, [&] {
        if (!px6_OverlayImage(img.bottom.data(), kSide, kSide, 4, kSide * 4, img.top.data(), kSide, kSide, kSide * 4,
                              0, 0, opacity, 0, mode, 0))
            state.SkipWithError("px6_OverlayImage failed");
        benchmark::DoNotOptimize(img.bottom.data());
    });
    px6_EnableSIMDFunctions(TRUE);
}
BENCHMARK(BM_OverlayImage)
    ->ArgNames({"mode", "opacity%", "jobs", "simd"})
    ->Args({0, 50, 1, 1})
    ->Args({0, 50, 8, 1})
    ->Args({0, 50, 1, 0})
    ->Args({0, 100, 1, 1})
    ->Args({0, 100, 8, 1})
    ->Args({7, 100, 1, 1})
    ->Args({7, 100, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Memcpy(benchmark::State& state) {
    Images& img = Shared();
    RunAndReport(state, kPixels, 0, [&] {
        std::memcpy(img.bottom.data(), img.top.data(), img.top.size());
        benchmark::DoNotOptimize(img.bottom.data());
    });
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
