#include "core/banding.h"

#include <new>

#include "core/thread_state.h"

namespace px {

namespace {

struct BandJob : CPXThreadData {
    RECT band{};
    BandProc proc = nullptr;
    void* context = nullptr;
};

// Job procedure of banded operations: relays progress to the calling
// thread's callback through the record and runs the band as an outermost
// operation of the worker.
void WINAPI RunBandJob(CPXThreadData* data) {
    if (!data) return;
    auto* job = static_cast<BandJob*>(data);
    if (job->hasProgressCallback) SetProgressCallback(ReportJobProgress, reinterpret_cast<UINT_PTR>(job));
    {
        OperationScope scope;
        job->result = job->proc(job->context, job->band);
    }
    SetProgressCallback(nullptr, 0);
}

}  // namespace

bool WouldUseBands(uint32_t flags, uint32_t extent) {
    return UseWorkerThreads(flags) && static_cast<uint64_t>(extent) > 5ull * GetWorkerThreadCount();
}

uint32_t RunBanded(uint32_t flags, uint32_t width, uint32_t height, bool splitColumns, BandProc proc, void* context) {
    if (!WouldUseBands(flags, splitColumns ? width : height)) {
        RECT whole{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
        return proc(context, whole);
    }
    const uint32_t n = GetWorkerThreadCount();
    PXArray<RECT> bands;
    if (splitColumns)
        SplitColumnsIntoBands(&bands, width, height, n);
    else
        SplitRowsIntoBands(&bands, width, height, n);
    if (bands.Count() != n) return PX_ERR_OUTOFMEMORY;
    BandJob* jobs = new (std::nothrow) BandJob[n];
    if (!jobs) return PX_ERR_OUTOFMEMORY;
    PXArray<CPXThreadData*> list;
    if (!list.Resize(n)) {
        DestroyJobArray(jobs);
        return PX_ERR_OUTOFMEMORY;
    }
    for (uint32_t i = 0; i < n; ++i) {
        jobs[i].band = bands[i];
        jobs[i].proc = proc;
        jobs[i].context = context;
        list[i] = &jobs[i];
    }
    const uint32_t result = GetWorkerPool().RunJobs(RunBandJob, &list);
    DestroyJobArray(jobs);
    return result;
}

}  // namespace px
