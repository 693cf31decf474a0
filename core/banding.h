// Banded work: one helper decides whether an operation runs on the worker
// pool, splits its rows (or columns) into bands, builds the job records and
// runs them. Operation code supplies only the band body (RunBanded) or its
// job record and job procedure (RunJobsOnBands + RunJobBody).
#pragma once

#include <windows.h>

#include <cstdint>
#include <type_traits>
#include <utility>

#include "core/containers.h"
#include "core/scratch_alloc.h"
#include "core/thread_state.h"
#include "core/worker_pool.h"
#include "px6/px6_errors.h"

namespace px {

// True when an operation over `extent` rows (or columns) uses the pool:
// UseWorkerThreads(flags) and more than five rows per job.
bool WouldUseBands(uint32_t flags, uint32_t extent);

// One array of job records, made and destroyed as a whole.
template <typename Job>
struct JobRecordArray {
    JobRecordArray() = default;
    JobRecordArray(const JobRecordArray&) = delete;
    JobRecordArray& operator=(const JobRecordArray&) = delete;
    ~JobRecordArray() { Release(); }

    void Release() {
        DestroyJobArray(records);
        count = 0;
    }

    uint32_t count = 0;
    Job* records = nullptr;
};

// Makes n records in the holder. Nothing when it already holds n; otherwise
// the old array is destroyed and, for n > 0, a new one made. When memory
// runs out the holder stays empty (count 0, no records).
template <typename Job>
void AllocateJobRecords(JobRecordArray<Job>& holder, uint32_t n) {
    if (holder.count == n && (n == 0 || holder.records)) return;
    holder.Release();
    if (n == 0) return;
    holder.records = ScratchNewArray<Job>(n);
    if (holder.records) holder.count = n;
}

// Runs a banded operation on the pool (the caller has chosen the pool with
// WouldUseBands). `area` is split into GetWorkerThreadCount() bands of rows
// (of columns when splitColumns), each in the area's coordinates; one Job
// record (derived from CPXThreadData) per band is filled by
// fill(Job&, const RECT& band) — the band lives until the jobs have ended —
// and proc runs every record on the pool. Returns RunJobs' result: the
// first job's error, PX_ERR_CANCELLED, PX_ERR_TIMEOUT or PX_ERR_NOPOOL; or
// PX_ERR_OUTOFMEMORY when the bands, records or list cannot be had.
template <typename Job, typename Fill>
uint32_t RunJobsOnBands(const RECT& area, bool splitColumns, JobProc proc, Fill&& fill) {
    static_assert(std::is_base_of_v<CPXThreadData, Job>, "job records derive from CPXThreadData");
    const uint32_t n = GetWorkerThreadCount();
    const auto width = static_cast<uint32_t>(area.right - area.left);
    const auto height = static_cast<uint32_t>(area.bottom - area.top);
    PXArray<RECT> bands;
    if (!ScratchResize(bands, n)) return PX_ERR_OUTOFMEMORY;
    if (splitColumns)
        SplitColumnsIntoBands(&bands, width, height, n);
    else
        SplitRowsIntoBands(&bands, width, height, n);
    if (bands.Count() != n || !bands.Data()) return PX_ERR_OUTOFMEMORY;
    for (uint32_t i = 0; i < n; ++i) OffsetRect(&bands[i], area.left, area.top);

    JobRecordArray<Job> records;
    AllocateJobRecords(records, n);
    PXArray<CPXThreadData*> jobs;
    if (records.count != n || !ScratchResize(jobs, n)) return PX_ERR_OUTOFMEMORY;
    for (uint32_t i = 0; i < n; ++i) {
        fill(records.records[i], static_cast<const RECT&>(bands[i]));
        jobs[i] = &records.records[i];
    }
    return GetWorkerPool().RunJobs(proc, &jobs);
}

// The frame of every job procedure: a NULL record does nothing; the pool's
// progress relay is installed on the worker when the calling thread had a
// callback; body(Job&) runs the band and returns its error code, stored as
// the record's result; the relay is removed.
template <typename Job, typename Body>
void RunJobBody(CPXThreadData* data, Body&& body) {
    if (!data) return;
    Job& job = *static_cast<Job*>(data);
    if (job.hasProgressCallback) SetProgressCallback(ReportJobProgress, reinterpret_cast<UINT_PTR>(&job));
    job.result = body(job);
    SetProgressCallback(nullptr, 0);
}

// Body of one band of RunBanded: the rectangle of output rows (or columns)
// to produce. Returns an error code (0 success).
using BandProc = uint32_t (*)(void* context, const RECT& band);

// Runs proc over the whole width x height output. When WouldUseBands holds
// for the split extent (rows, or columns when splitColumns) the output is
// split into bands run as pool jobs, each as an outermost operation of its
// worker; otherwise proc runs once on the calling thread with the whole
// rectangle. Returns the operation's error code.
uint32_t RunBanded(uint32_t flags, uint32_t width, uint32_t height, bool splitColumns, BandProc proc, void* context);

// The same with a callable body(const RECT&) -> uint32_t.
template <typename Body>
uint32_t RunBanded(uint32_t flags, uint32_t width, uint32_t height, Body&& body, bool splitColumns = false) {
    using B = std::remove_reference_t<Body>;
    return RunBanded(
        flags, width, height, splitColumns,
        [](void* ctx, const RECT& band) -> uint32_t { return (*static_cast<B*>(ctx))(band); },
        const_cast<void*>(static_cast<const void*>(&body)));
}

// RunBanded for operations whose own test decides the pool (useBands; for
// instance on the width while the bands split the rows).
uint32_t RunBandedIf(bool useBands, uint32_t width, uint32_t height, bool splitColumns, BandProc proc, void* context);

template <typename Body>
uint32_t RunBandedIf(bool useBands, uint32_t width, uint32_t height, Body&& body, bool splitColumns = false) {
    using B = std::remove_reference_t<Body>;
    return RunBandedIf(
        useBands, width, height, splitColumns,
        [](void* ctx, const RECT& band) -> uint32_t { return (*static_cast<B*>(ctx))(band); },
        const_cast<void*>(static_cast<const void*>(&body)));
}

}  // namespace px
