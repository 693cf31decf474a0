// Typed overlay throughput: px6_OverlayImage of a 4096 x 4096 RGBA top
// image on an equal bottom image, in megapixels per second, on the calling
// thread (1 job per operation) and in bands on the worker pool (8 jobs).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "px6.h"

namespace {

constexpr DWORD kSide = 4096;
constexpr DWORD kChannels = 4;

struct Images {
    Images() : bottom(size_t{kSide} * kSide * kChannels), top(bottom.size()) {
        std::mt19937 rng(1);
        for (auto& v : bottom) v = static_cast<unsigned char>(rng());
        for (auto& v : top) v = static_cast<unsigned char>(rng());
    }
    std::vector<unsigned char> bottom, top;
};

Images& SharedImages() {
    static Images images;
    return images;
}

// Arguments: mode, opacity in percent, jobs per operation.
void BM_OverlayImage8BitRGBA(benchmark::State& state) {
    px6_Initialize(nullptr);
    const DWORD mode = static_cast<DWORD>(state.range(0));
    const double opacity = static_cast<double>(state.range(1)) / 100.0;
    px6_SetWorkerThreadCount(static_cast<DWORD>(state.range(2)));
    Images& img = SharedImages();
    for (auto _ : state) {
        BOOL ok = px6_OverlayImage(img.bottom.data(), kSide, kSide, kChannels, kSide * kChannels, img.top.data(),
                                   kSide, kSide, kSide * kChannels, 0, 0, opacity, 0, mode, 0);
        if (!ok) state.SkipWithError("px6_OverlayImage failed");
        benchmark::DoNotOptimize(img.bottom.data());
    }
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kSide) * kSide / 1e6 * state.iterations(),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OverlayImage8BitRGBA)
    ->ArgNames({"mode", "opacity%", "jobs"})
    ->Args({0, 50, 1})
    ->Args({0, 50, 8})
    ->Args({14, 100, 1})
    ->Args({14, 100, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
