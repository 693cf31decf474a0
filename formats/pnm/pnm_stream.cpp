/*
 * Lets netpbm work on a CPXIO object by wrapping it in a FILE whose read, write and seek callbacks
 * go through the PnmStream table. A session takes the process-wide lock, installs the message
 * hooks and opens that FILE; closing it flushes a writer or puts a reader's source back in step
 * with what netpbm used. Error text reaches the error list through a thread-local pointer to the
 * current stream.
 */
#include "formats/pnm/pnm_stream.h"

#include <netpbm/pm.h>

#include "core/errors.h"
#include "px6/px6_errors.h"

namespace px {

namespace {

constexpr size_t kStreamBufferBytes = 64 * 1024;

// Created on first use. The mutex is not recursive, so a thread must not start a second session
// while its first one lives.
std::mutex& NetpbmLock() {
    static std::mutex m;
    return m;
}

// A byte comes back as 0 to 255, which keeps 0xFF apart from the -1 of a failed read.
int StreamGetByte(PnmStream& s) {
    uint8_t b;
    return s.io->ReadExact(&b, 1) ? b : -1;
}
bool StreamPutByte(PnmStream& s, uint8_t b) { return s.io->WriteBytes(&b, 1) != 0; }
uint32_t StreamWrite(PnmStream& s, const void* data, uint32_t n) {
    return n == 0 || s.io->WriteBytes(data, n) ? n : 0;
}
uint32_t StreamRead(PnmStream& s, void* data, uint32_t n) { return n ? s.io->Read(data, n) : 0; }
int64_t StreamPosition(PnmStream& s) {
    uint32_t pos = 0;
    return s.io->GetPos(&pos) ? static_cast<int64_t>(pos) : -1;
}
bool StreamSeek(PnmStream& s, int64_t offset, int origin) {
    // CPXIO seeks by a signed 32-bit offset, so a larger one is refused, not truncated.
    if (offset < INT32_MIN || offset > INT32_MAX) return false;
    const uint32_t o = origin == SEEK_CUR ? CPXIO::kSeekCurrent : origin == SEEK_END ? CPXIO::kSeekEnd
                                                                                     : CPXIO::kSeekStart;
    return s.io->Seek(static_cast<int32_t>(offset), o) != 0;
}
bool StreamAtEnd(PnmStream& s) { return s.io->IsEOF() != 0; }
int64_t StreamSize(PnmStream& s) {
    uint32_t size = 0;
    return s.io->GetSize(&size) ? static_cast<int64_t>(size) : -1;
}
void StreamReportError(PnmStream&, const char* message) { AddErrorMessage(message, PX_ERR_PNM, 3); }

// The FILE's operations over the stream.
ssize_t CookieRead(void* cookie, char* buffer, size_t size) {
    PnmStream& s = *static_cast<PnmStream*>(cookie);
    // A read may be cut to 1 GiB because stdio accepts a short count and asks again.
    const uint32_t n = size > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(size);
    return static_cast<ssize_t>(s.read(s, buffer, n));
}
ssize_t CookieWrite(void* cookie, const char* buffer, size_t size) {
    PnmStream& s = *static_cast<PnmStream*>(cookie);
    if (size > 0x40000000u) return -1;
    const uint32_t n = static_cast<uint32_t>(size);
    return s.write(s, buffer, n) == n ? static_cast<ssize_t>(size) : -1;
}
// stdio needs the new absolute position back in offset, whatever whence was; the ftell in Close
// depends on it.
int CookieSeek(void* cookie, off64_t* offset, int whence) {
    PnmStream& s = *static_cast<PnmStream*>(cookie);
    if (!s.seek(s, *offset, whence)) return -1;
    const int64_t pos = s.position(s);
    if (pos < 0) return -1;
    *offset = pos;
    return 0;
}
// The CPXIO object belongs to the caller and stays open.
int CookieClose(void*) { return 0; }

// netpbm's error message (before it jumps back to the guard) and its other
// messages (dropped: nothing goes to the process's standard error).
thread_local PnmStream* tCurrentStream = nullptr;
// netpbm's hook passes only the text, so the stream has to come from the thread-local pointer.
void OnNetpbmError(const char* message) {
    if (tCurrentStream) tCurrentStream->reportError(*tCurrentStream, message);
}
void OnNetpbmMessage(const char*) {}

}  // namespace

PnmStream MakePnmStream(CPXIO& io) {
    return PnmStream{StreamGetByte, StreamPutByte, StreamWrite,      StreamRead,        StreamPosition,
                     StreamSeek,    StreamAtEnd,   StreamSize,       StreamReportError, &io};
}

NetpbmSession::NetpbmSession(CPXIO& io, const char* mode)
    : lock_(NetpbmLock()), stream_(MakePnmStream(io)), reading_(mode[0] == 'r') {
    pm_init("px6", 0);
    pm_setusererrormsgfn(OnNetpbmError);
    pm_setusermessagefn(OnNetpbmMessage);
    // Files are always written in the raw forms (P4, P5, P6).
    pm_plain_output = 0;
    tCurrentStream = &stream_;
    cookie_io_functions_t fns = {CookieRead, CookieWrite, CookieSeek, CookieClose};
    // The FILE keeps the address of stream_, which is one reason a session cannot be copied. On
    // failure file_ is null and callers test File().
    file_ = fopencookie(&stream_, mode, fns);
    // Fewer, larger calls into the source or destination.
    if (file_) setvbuf(file_, nullptr, _IOFBF, kStreamBufferBytes);
}

bool NetpbmSession::Close() {
    if (!file_) return true;
    bool ok = true;
    if (reading_) {
        // The FILE read ahead; the source goes back to just after what
        // netpbm consumed.
        const long consumed = std::ftell(file_);
        std::fclose(file_);
        // Done after fclose, so that this seek has the last word on the source's position.
        if (consumed >= 0) stream_.seek(stream_, consumed, SEEK_SET);
    } else {
        ok = std::fflush(file_) == 0;
        // fclose runs even when the flush failed, and the earlier failure is kept.
        ok = std::fclose(file_) == 0 && ok;
    }
    file_ = nullptr;
    return ok;
}

NetpbmSession::~NetpbmSession() {
    // The lock is a member, so it is released only after this body has closed the FILE.
    Close();
    tCurrentStream = nullptr;
}

// The previous buffer is handed back so that guards can nest.
void NetpbmSession::SaveJumpBuffer(jmp_buf* here, jmp_buf** previous) { pm_setjmpbufsave(here, previous); }
void NetpbmSession::RestoreJumpBuffer(jmp_buf* previous) { pm_setjmpbuf(previous); }

}  // namespace px
