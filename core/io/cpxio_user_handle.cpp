// The handle kind: a caller's Win32 file or pipe handle, which stays open
// and belongs to the caller.
#include "core/io/cpxio.h"

BOOL CPXIO_UserHandle::Open(HANDLE h, bool dest, BOOL appendMode) {
    // Win32 functions report failure with either value, depending on the function, so both are
    // refused.
    if (!h || h == INVALID_HANDLE_VALUE) return FALSE;
    handle = h;
    // Remembered because a pipe has no position: Seek and GetPos fail at once on it.
    isPipe = GetFileType(h) == FILE_TYPE_PIPE;  // the kind of a handle does not change
    kind = kKindHandle;
    writable = dest ? 1 : 0;
    append = dest && appendMode ? 1 : 0;
    return TRUE;
}

BOOL CPXIO_UserHandle::OpenSource(HANDLE h) { return Open(h, false, FALSE); }

BOOL CPXIO_UserHandle::OpenDest(HANDLE h, BOOL appendMode) { return Open(h, true, appendMode); }

uint32_t CPXIO_UserHandle::Read(void* buffer, uint32_t n) {
    DWORD got = 0;
    // A failed read gives 0, the same as no more data; a pipe whose writer has closed its end
    // therefore looks like the end of a file. A pipe may also deliver fewer than n bytes with
    // success.
    if (!ReadFile(handle, buffer, n, &got, nullptr)) return 0;
    return got > n ? n : got;
}

BOOL CPXIO_UserHandle::Seek(int32_t offset, uint32_t origin) {
    if (isPipe) return FALSE;
    DWORD result;
    if (origin == kSeekStart) {
        // With a high word present, SetFilePointer takes the low word as unsigned. An offset of -1
        // needs a high word of -1 to stay -1, and then fails as a position before the start; with
        // 0 it would mean 4294967295.
        LONG high = offset < 0 ? -1 : 0;  // a 64-bit distance: the offset sign-extended
        result = SetFilePointer(handle, offset, &high, FILE_BEGIN);
    } else if (origin == kSeekCurrent || origin == kSeekEnd) {
        result = SetFilePointer(handle, offset, nullptr, origin == kSeekCurrent ? FILE_CURRENT : FILE_END);
    } else {
        return FALSE;
    }
    // INVALID_SET_FILE_POINTER is also a valid low word; the last error tells.
    return result != INVALID_SET_FILE_POINTER || GetLastError() == ERROR_SUCCESS ? TRUE : FALSE;
}

BOOL CPXIO_UserHandle::GetSize(uint32_t* size) {
    *size = 0;
    if (writable) FlushFileBuffers(handle);
    DWORD high = 0;
    DWORD low = GetFileSize(handle, &high);
    // INVALID_FILE_SIZE is also the true low word of a file of 4294967295 bytes, so only the last
    // error marks a failure.
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return FALSE;
    *size = low;
    return TRUE;
}

BOOL CPXIO_UserHandle::GetPos(uint32_t* position) {
    *position = 0;
    if (isPipe) return FALSE;
    LONG high = 0;
    // A move by 0 from the current position returns the position without changing it.
    DWORD low = SetFilePointer(handle, 0, &high, FILE_CURRENT);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return FALSE;
    *position = low;
    return TRUE;
}

BOOL CPXIO_UserHandle::Write(const void* buffer, uint32_t size, uint32_t count) {
    uint64_t bytes = static_cast<uint64_t>(size) * count;
    if (!writable || bytes > 0xFFFFFFFFu) return FALSE;
    DWORD done = 0;
    if (!WriteFile(handle, buffer, static_cast<DWORD>(bytes), &done, nullptr)) return FALSE;
    // WriteFile can succeed with fewer bytes than asked, for instance on a non-blocking pipe; that
    // counts as failure here.
    return done == bytes ? TRUE : FALSE;
}

BOOL CPXIO_UserHandle::Close() {
    kind = kKindClosed;
    // Pushes out buffered data but leaves the handle open. The result is ignored, since flushing a
    // handle without write access fails.
    FlushFileBuffers(handle);
    return TRUE;
}
