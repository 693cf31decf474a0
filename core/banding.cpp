/*
 * Takes one band body, as a function pointer with an untyped context, and either calls it once
 * directly or copies both into a job record per band for the pool.
 */
#include "core/banding.h"

namespace px {

namespace {

struct BandJob : CPXThreadData {
    RECT band{};
    BandProc proc = nullptr;
    // Shared by all the bands' jobs, so whatever it points to must tolerate concurrent use.
    void* context = nullptr;
};

// Runs the band as an outermost operation of the worker.
void WINAPI RunBandJob(CPXThreadData* data) {
    RunJobBody<BandJob>(data, [](BandJob& job) {
        OperationScope scope;
        return job.proc(job.context, job.band);
    });
}

}  // namespace

bool WouldUseBands(uint32_t flags, uint32_t extent) {
    // With 4 workers, an extent of 20 stays on the calling thread and 21 may use the pool.
    return UseWorkerThreads(flags) && static_cast<uint64_t>(extent) > 5ull * GetWorkerThreadCount();
}

uint32_t RunBanded(uint32_t flags, uint32_t width, uint32_t height, bool splitColumns, BandProc proc, void* context) {
    return RunBandedIf(WouldUseBands(flags, splitColumns ? width : height), width, height, splitColumns, proc, context);
}

uint32_t RunBandedIf(bool useBands, uint32_t width, uint32_t height, bool splitColumns, BandProc proc, void* context) {
    const RECT whole{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    if (!useBands) return proc(context, whole);
    return RunJobsOnBands<BandJob>(whole, splitColumns, RunBandJob, [&](BandJob& job, const RECT& band) {
        job.band = band;
        job.proc = proc;
        job.context = context;
    });
}

}  // namespace px
