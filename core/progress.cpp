/*
 * Calls the thread's progress callback at operation depth 1 and otherwise reports nothing, which
 * counts as permission to go on.
 */
#include "core/progress.h"

#include "core/thread_state.h"

namespace px {

uint32_t ReportProgress(uint32_t done, uint32_t total) {
    ThreadState* ts = GetThreadState();
    if (!ts || ts->operationDepth != 1 || !ts->progressCallback) return 0;
    return ts->progressCallback(done, total, ts->progressUser) == 0 ? PX_ERR_CANCELLED : 0;
}

RowProgress::RowProgress(uint32_t total) : total_(total), active_(false) {
    ThreadState* ts = GetThreadState();
    // ReportProgress repeats this test at each step, so a callback cleared during the loop is not
    // called.
    active_ = ts && ts->operationDepth == 1 && ts->progressCallback;
}

}  // namespace px
