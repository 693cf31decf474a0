// Progress reports under the depth-1 rule: the thread's callback is called
// only while its operation depth is exactly 1; a 0 result cancels.
#pragma once

#include <cstdint>

#include "core/operation_status.h"

namespace px {

// Reports (done, total) for the calling thread. Returns 0, or
// PX_ERR_CANCELLED when the callback asked to stop.
uint32_t ReportProgress(uint32_t done, uint32_t total);

// The same for bodies: false, with PX_ERR_CANCELLED in st, when the
// callback asked to stop.
inline bool ReportProgress(uint32_t done, uint32_t total, OperationStatus& st) {
    return SetError(st, ReportProgress(done, total));
}

// Progress of a loop over `total` units. Whether the thread's callback is
// called at all (depth 1 and a callback set) is read once, when the loop
// starts, so that a loop without a callback pays one branch per step.
// Row loops use px::ForEachRow (core/row_loop.h); loops whose units are not
// their rows call Continue themselves.
class RowProgress {
public:
    explicit RowProgress(uint32_t total);
    // Reports (done, total); false, with PX_ERR_CANCELLED in st, when the
    // callback asked to stop.
    bool Continue(uint32_t done, OperationStatus& st) { return !active_ || SetError(st, ReportProgress(done, total_)); }
    // True when Continue calls the thread's callback.
    bool Active() const { return active_; }

private:
    uint32_t total_;
    bool active_;
};

}  // namespace px
