// Job-record arrays of the overlay engine's banded operations: one array of
// records per call, made and destroyed as a whole.
#pragma once

#include <cstdint>

#include "compose/overlay_alloc.h"
#include "core/worker_pool.h"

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
    const char* label = nullptr;  // debug label, never read
};

// Makes n records in the holder. Nothing when it already holds n; otherwise
// the old array is destroyed and, for n > 0, a new one made. When memory
// runs out the holder stays empty (count 0, no records).
template <typename Job>
void AllocateJobRecords(JobRecordArray<Job>& holder, uint32_t n) {
    if (holder.count == n && (n == 0 || holder.records)) return;
    holder.Release();
    if (n == 0) return;
    holder.records = px::OverlayNewArray<Job>(n);
    if (holder.records) holder.count = n;
}
