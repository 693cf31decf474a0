// The bridge between netpbm and our data sources and destinations.
//
// netpbm reads and writes C-library streams; PnmStream is the table of
// operations that stands for one (byte get and put, block read and write,
// position, seek, end test, size, error report and the CPXIO object), and
// OpenFile turns it into a real FILE through glibc's fopencookie, so that
// netpbm reads and writes the source or destination from its current
// position.
//
// netpbm keeps process-wide state (the jump buffer of its error path, the
// message hooks, the plain-output switch). NetpbmSession holds one
// process-wide lock for its whole life and sets that state up: the error
// path jumps back into NetpbmSession::Guard instead of ending the process,
// and netpbm's message goes to the calling thread's error list with code 78.
// Code run under Guard must not own C++ objects with destructors: a jump
// out of netpbm skips the frames in between.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "core/io/cpxio.h"

namespace px {

struct PnmStream {
    int (*getByte)(PnmStream& s);  // the next byte, or -1
    bool (*putByte)(PnmStream& s, uint8_t b);
    uint32_t (*write)(PnmStream& s, const void* data, uint32_t n);  // n, or 0 on failure
    uint32_t (*read)(PnmStream& s, void* data, uint32_t n);         // bytes delivered
    int64_t (*position)(PnmStream& s);                              // or -1
    bool (*seek)(PnmStream& s, int64_t offset, int origin);
    bool (*atEnd)(PnmStream& s);
    int64_t (*size)(PnmStream& s);  // or -1
    void (*reportError)(PnmStream& s, const char* message);
    CPXIO* io;
};

// The stream's table over io.
PnmStream MakePnmStream(CPXIO& io);

class NetpbmSession {
public:
    // Takes the lock, initialises netpbm and opens a FILE over the stream
    // ("r" or "w").
    NetpbmSession(CPXIO& io, const char* mode);
    // Closes the FILE (flushing what netpbm wrote) and, for a reader, puts
    // the source just after the bytes netpbm consumed.
    ~NetpbmSession();
    NetpbmSession(const NetpbmSession&) = delete;
    NetpbmSession& operator=(const NetpbmSession&) = delete;

    FILE* File() const { return file_; }
    // Flushes and closes the FILE; false when data could not be written.
    bool Close();

    // Runs f with netpbm's error path pointed here: false when netpbm
    // reported an error (its message is in the error list).
    template <typename F>
    bool Guard(F&& f) {
        jmp_buf here;
        jmp_buf* previous = nullptr;
        SaveJumpBuffer(&here, &previous);
        if (setjmp(here) != 0) {
            RestoreJumpBuffer(previous);
            return false;
        }
        f();
        RestoreJumpBuffer(previous);
        return true;
    }

private:
    static void SaveJumpBuffer(jmp_buf* here, jmp_buf** previous);
    static void RestoreJumpBuffer(jmp_buf* previous);

    std::lock_guard<std::mutex> lock_;
    PnmStream stream_;
    FILE* file_ = nullptr;
    bool reading_ = false;
};

}  // namespace px
