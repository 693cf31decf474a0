// Scratch allocations that tests can make fail: the bands, job records and
// job lists of banded operations and the overlay engine's opacity tables.
// Each goes through ScratchAllocAllowed so that a test can make any one of
// them fail as if memory had run out, and prove that every failure ends the
// operation with PX_ERR_OUTOFMEMORY instead of a NULL dereference.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>

#include "core/containers.h"

namespace px {

// 0: every allocation is tried. n > 0: the n-th allocation from now fails
// (counted across threads), the others are tried.
extern std::atomic<int> gScratchAllocFailCountdown;

inline bool ScratchAllocAllowed() {
    if (gScratchAllocFailCountdown.load(std::memory_order_relaxed) <= 0) return true;
    return gScratchAllocFailCountdown.fetch_sub(1, std::memory_order_relaxed) != 1;
}

// Resizes a scratch array to n elements; false (array empty) when no
// storage was had.
template <typename T>
inline bool ScratchResize(PXArray<T>& array, uint32_t n) {
    if (!ScratchAllocAllowed()) {
        array.Release();
        return false;
    }
    array.Resize(n);
    return array.Count() == n && (n == 0 || array.Data() != nullptr);
}

// n default-constructed records, or NULL.
template <typename Record>
inline Record* ScratchNewArray(uint32_t n) {
    if (n == 0 || !ScratchAllocAllowed()) return nullptr;
    return new (std::nothrow) Record[n];
}

}  // namespace px
