// Helpers shared by every test of progress reporting: the black-box API
// tests include this header directly, the unit tests through
// support/test_support.h. Public header only.
#pragma once

#include <px6.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace pxtest {

// Records every progress callback made on the calling thread. The rule of
// cancellation: from call number cancelAfter on (0-based) the callback
// returns 0; -1 never cancels.
struct ProgressLog {
    std::vector<std::pair<uint32_t, uint32_t>> calls;
    int cancelAfter = -1;
};

inline INT PX6_CALL LogProgress(DWORD done, DWORD total, UINT_PTR user) {
    auto* log = reinterpret_cast<ProgressLog*>(user);
    log->calls.emplace_back(done, total);
    return (log->cancelAfter >= 0 && static_cast<int>(log->calls.size()) > log->cancelAfter) ? 0 : 1;
}

// Installs LogProgress with its own log through the public setter for the
// scope; the callback is removed after.
class ScopedProgressLog {
public:
    explicit ScopedProgressLog(int cancelAfter = -1) {
        log.cancelAfter = cancelAfter;
        px6_SetCallback(LogProgress, reinterpret_cast<UINT_PTR>(&log));
    }
    ~ScopedProgressLog() { px6_SetCallback(nullptr, 0); }
    ScopedProgressLog(const ScopedProgressLog&) = delete;
    ScopedProgressLog& operator=(const ScopedProgressLog&) = delete;
    ProgressLog log;
};

}  // namespace pxtest
