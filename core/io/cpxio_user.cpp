// The user kind: every operation is one of the caller's callbacks.
#include "core/io/cpxio.h"

// A source needs all seven callbacks. The caller's open runs before anything is stored, so when it
// refuses, the object keeps its former state and close is not called for it.
BOOL CPXIO_User::OpenSource(UserIOOpenProc open, UserIOReadProc read, UserIOSeekProc seek, UserIOGetPosProc getpos,
                            UserIOGetSizeProc getsize, UserIOEofProc eof, UserIOCloseProc close,
                            UINT_PTR userValue) {
    if (!open || !read || !seek || !getpos || !getsize || !eof || !close) return FALSE;
    if (!open(userValue)) return FALSE;
    // The third slot is the write callback, which a source does not have.
    callbacks = UserIOCallbacks{open, read, nullptr, seek, getpos, getsize, eof, close};
    user = userValue;
    kind = kKindUser;
    writable = 0;
    append = 0;
    return TRUE;
}

BOOL CPXIO_User::OpenDest(UserIOOpenProc open, UserIOWriteProc write, UserIOReadProc read, UserIOSeekProc seek,
                          UserIOGetPosProc getpos, UserIOGetSizeProc getsize, UserIOEofProc eof,
                          UserIOCloseProc close, UINT_PTR userValue, BOOL appendMode) {
    // The read callback is left out of this check because a destination may do without it; Read
    // then returns 0.
    if (!open || !write || !seek || !getpos || !getsize || !eof || !close) return FALSE;
    if (!open(userValue)) return FALSE;
    callbacks = UserIOCallbacks{open, read, write, seek, getpos, getsize, eof, close};
    user = userValue;
    kind = kKindUser;
    writable = 1;
    append = appendMode ? 1 : 0;
    return TRUE;
}

uint32_t CPXIO_User::Read(void* buffer, uint32_t n) {
    if (!callbacks.read) return 0;  // a destination opened without one
    uint32_t got = callbacks.read(buffer, n, user);
    return got > n ? n : got;  // callers rely on never getting more than they asked for
}

BOOL CPXIO_User::Seek(int32_t offset, uint32_t origin) {
    if (!callbacks.seek) return FALSE;
    return callbacks.seek(offset, origin, user) ? TRUE : FALSE;
}

BOOL CPXIO_User::GetSize(uint32_t* size) {
    *size = 0;
    if (!callbacks.getsize) return FALSE;
    // The callback fills a DWORD, which need not be the same type as uint32_t, so the value passes
    // through a local. It starts at 0 and is handed on even when the callback reports failure.
    DWORD n = 0;
    BOOL ok = callbacks.getsize(user, &n) ? TRUE : FALSE;
    *size = static_cast<uint32_t>(n);
    return ok;
}

BOOL CPXIO_User::GetPos(uint32_t* position) {
    *position = 0;
    if (!callbacks.getpos) return FALSE;
    DWORD pos = 0;
    BOOL ok = callbacks.getpos(user, &pos) ? TRUE : FALSE;
    *position = static_cast<uint32_t>(pos);
    return ok;
}

BOOL CPXIO_User::IsEOF() {
    // Without a callback, as after Close, the answer is the end of the data, so a loop that reads
    // until the end stops.
    if (!callbacks.eof) return TRUE;
    return callbacks.eof(user) ? TRUE : FALSE;
}

BOOL CPXIO_User::Write(const void* buffer, uint32_t size, uint32_t count) {
    // Multiplied in 64 bits: 65536 items of 65536 bytes give 4294967296, which is refused below,
    // where a 32-bit product would wrap to 0. The callback receives one byte count rather than
    // size and count.
    uint64_t bytes = static_cast<uint64_t>(size) * count;
    if (!writable || !callbacks.write || bytes > 0xFFFFFFFFu) return FALSE;
    return callbacks.write(buffer, static_cast<uint32_t>(bytes), user) ? TRUE : FALSE;
}

BOOL CPXIO_User::Close() {
    kind = kKindClosed;
    // Copied out before the table is cleared, so the object is already empty while the callback
    // runs. A second Close finds no callback and returns FALSE, so the caller's close runs once
    // per open.
    UserIOCloseProc close = callbacks.close;
    callbacks = UserIOCallbacks{};
    if (!close) return FALSE;
    return close(user) ? TRUE : FALSE;
}

// Holds only between a successful open and Close; the write callback is demanded only of a
// destination.
BOOL CPXIO_User::IsValid() const {
    if (kind == kKindClosed) return FALSE;
    const UserIOCallbacks& c = callbacks;
    if (!c.open || !c.read || !c.seek || !c.getpos || !c.getsize || !c.eof || !c.close) return FALSE;
    return !writable || c.write ? TRUE : FALSE;
}
