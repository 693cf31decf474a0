// Worker pool: the cost of one RunJobs round trip, and how a banded
// per-pixel operation scales with the jobs per operation.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/banding.h"
#include "core/settings.h"
#include "core/worker_pool.h"
#include "px6.h"

namespace {

// Returns at once, so the time measured is that of the RunJobs call itself.
void WINAPI EmptyJob(CPXThreadData*) {}

void BM_RunJobsOverhead(benchmark::State& state) {
    px6_Initialize(nullptr);
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    std::vector<CPXThreadData> jobs(n);
    PXArray<CPXThreadData*> list;
    // The list holds pointers into jobs, so jobs must keep its size from here to the end of the
    // loop.
    list.Resize(n);
    for (uint32_t i = 0; i < n; ++i) list[i] = &jobs[i];
    for (auto _ : state) benchmark::DoNotOptimize(GetWorkerPool().RunJobs(EmptyJob, &list));
    state.SetLabel("time per RunJobs call");
}
// Real time is reported because work done on other threads does not show in the calling thread's
// CPU time.
BENCHMARK(BM_RunJobsOverhead)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Brightness and contrast in floating point on every sample of an RGBA image.
struct AdjustContext {
    unsigned char* pixels;
    uint32_t rowBytes;
};

// Rewrites the rows from band.top up to, but not including, band.bottom in place.
uint32_t AdjustBand(const AdjustContext& c, const RECT& band) {
    for (LONG y = band.top; y < band.bottom; ++y) {
        unsigned char* row = c.pixels + static_cast<size_t>(y) * c.rowBytes;
        for (uint32_t i = 0; i < c.rowBytes; ++i) {
            // For a sample of 100: 0.392 - 0.5 = -0.108, times 1.2 plus 0.55 gives 0.421; its
            // square root 0.649 times 255 stores 165.
            float v = (row[i] / 255.0f - 0.5f) * 1.2f + 0.55f;
            // A sample of 0 gives -0.05, whose root would be NaN; 255 gives 1.15 and about 273,
            // which the next line limits to 255.
            v = std::sqrt(v < 0 ? 0 : v) * 255.0f;
            row[i] = static_cast<unsigned char>(v > 255.0f ? 255.0f : v);
        }
    }
    return 0;
}

void BM_BandedScaling(benchmark::State& state) {
    px6_Initialize(nullptr);
    const uint32_t jobs = static_cast<uint32_t>(state.range(0));
    px6_SetWorkerThreadCount(jobs);
    const uint32_t w = 4096, h = 4096;
    std::vector<unsigned char> img(static_cast<size_t>(w) * h * 4, 100);
    AdjustContext ctx{img.data(), w * 4};
    for (auto _ : state)
        benchmark::DoNotOptimize(px::RunBanded(0, w, h, [&](const RECT& r) { return AdjustBand(ctx, r); }));
    // kIsRate divides the total by the elapsed time; one iteration counts as about 16.8 million
    // pixels.
    state.counters["Mpix/s"] =
        benchmark::Counter(static_cast<double>(w) * h * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BandedScaling)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
