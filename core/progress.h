// Progress reports under the depth-1 rule: the thread's callback is called
// only while its operation depth is exactly 1; a 0 result cancels.
#pragma once

#include <cstdint>

namespace px {

// Reports (done, total) for the calling thread. Returns 0, or
// PX_ERR_CANCELLED when the callback asked to stop.
uint32_t ReportProgress(uint32_t done, uint32_t total);

// Reports only every `step` units (and at the end) to keep callbacks cheap
// in row loops: row i of `rows`.
class RowProgress {
public:
    RowProgress(uint32_t total);
    // Returns 0 or PX_ERR_CANCELLED.
    uint32_t Report(uint32_t done) { return active_ ? ReportProgress(done, total_) : 0; }
    bool Active() const { return active_; }

private:
    uint32_t total_;
    bool active_;
};

}  // namespace px
