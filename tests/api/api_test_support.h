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

// Installs LogProgress with its own log for the scope through the setter
// Set (the export px6_SetCallback here; the unit tests use the internal
// SetProgressCallback, which records nothing); the callback is removed
// after.
template <auto Set>
class ScopedProgressLogWith {
public:
    explicit ScopedProgressLogWith(int cancelAfter = -1) {
        log.cancelAfter = cancelAfter;
        Set(LogProgress, reinterpret_cast<UINT_PTR>(&log));
    }
    ~ScopedProgressLogWith() { Set(nullptr, 0); }
    ScopedProgressLogWith(const ScopedProgressLogWith&) = delete;
    ScopedProgressLogWith& operator=(const ScopedProgressLogWith&) = delete;
    ProgressLog log;
};

using ScopedProgressLog = ScopedProgressLogWith<px6_SetCallback>;

// The bytes of a block an export returned (GlobalSize of them); the block is
// freed. NULL gives no bytes.
inline std::vector<uint8_t> TakeBlock(HGLOBAL block) {
    std::vector<uint8_t> out;
    if (!block) return out;
    const SIZE_T size = GlobalSize(block);
    const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(block));
    out.assign(p, p + size);
    GlobalUnlock(block);
    GlobalFree(block);
    return out;
}

// A growing memory destination; Data() copies what was written.
struct MemoryDest {
    MemoryDest() = default;
    MemoryDest(const MemoryDest&) = delete;
    MemoryDest& operator=(const MemoryDest&) = delete;
    ~MemoryDest() {
        if (io) px6_CloseDest(io);
    }
    std::vector<uint8_t> Data() {
        DWORD size = 0;
        px6_GetSize(io, &size);
        std::vector<uint8_t> out(size);
        px6_Seek(io, 0, 0);
        if (size) px6_Read(io, out.data(), size);
        return out;
    }
    HPXIO io = px6_OpenDynamicMemoryDest(FALSE);
};

// A memory source over bytes that outlive it.
struct MemorySource {
    explicit MemorySource(const std::vector<uint8_t>& b)
        : io(px6_OpenMemorySource(b.data(), static_cast<DWORD>(b.size()))) {}
    MemorySource(const MemorySource&) = delete;
    MemorySource& operator=(const MemorySource&) = delete;
    ~MemorySource() {
        if (io) px6_CloseSource(io);
    }
    HPXIO io;
};

}  // namespace pxtest
