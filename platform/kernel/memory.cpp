// Global memory and the process heap.
//
// Every block carries a small header before the caller's bytes holding the
// requested size and a tag, so GlobalSize can answer and foreign or freed
// pointers are refused instead of being handed to free(). The handle of a
// block is the pointer to its bytes (fixed and moveable blocks alike).
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct alignas(16) BlockHeader {
    SIZE_T size;
    uint64_t tag;
};
static_assert(sizeof(BlockHeader) == 16, "header keeps blocks 16-byte aligned");

constexpr uint64_t kLiveTag = 0x6B6C6230424C4B31ull;
constexpr uint64_t kFreedTag = 0x6672656564424C4Bull;
// A 32-bit process can never obtain a single block of 2 GiB or more; larger
// requests are refused as they would be on the target.
constexpr SIZE_T kMaxBlockBytes = 0x7FFFFFFFu;

BlockHeader* HeaderOf(HGLOBAL mem) {
    if (!mem || reinterpret_cast<uintptr_t>(mem) % alignof(BlockHeader) != 0) return nullptr;
    BlockHeader* h = static_cast<BlockHeader*>(mem) - 1;
    return h->tag == kLiveTag ? h : nullptr;
}

void* BytesOf(BlockHeader* h) { return h + 1; }

char kProcessHeap;  // only its address is used, as the process heap handle

}  // namespace

extern "C" {

W32API HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
    if (bytes > kMaxBlockBytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* raw = (flags & GMEM_ZEROINIT) ? std::calloc(1, sizeof(BlockHeader) + bytes)
                                        : std::malloc(sizeof(BlockHeader) + bytes);
    if (!raw) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    BlockHeader* h = static_cast<BlockHeader*>(raw);
    h->size = bytes;
    h->tag = kLiveTag;
    return BytesOf(h);
}

W32API HGLOBAL WINAPI GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
    BlockHeader* h = HeaderOf(mem);
    if (!h) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (bytes > kMaxBlockBytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const SIZE_T oldSize = h->size;
    void* raw = std::realloc(h, sizeof(BlockHeader) + bytes);
    if (!raw) {  // the old block is untouched
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    h = static_cast<BlockHeader*>(raw);
    h->size = bytes;
    if ((flags & GMEM_ZEROINIT) && bytes > oldSize)
        std::memset(static_cast<char*>(BytesOf(h)) + oldSize, 0, bytes - oldSize);
    return BytesOf(h);
}

W32API HGLOBAL WINAPI GlobalFree(HGLOBAL mem) {
    if (!mem) return nullptr;
    BlockHeader* h = HeaderOf(mem);
    if (!h) {
        SetLastError(ERROR_INVALID_HANDLE);
        return mem;
    }
    h->tag = kFreedTag;
    std::free(h);
    return nullptr;
}

W32API SIZE_T WINAPI GlobalSize(HGLOBAL mem) {
    BlockHeader* h = HeaderOf(mem);
    if (!h) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return h->size;
}

W32API LPVOID WINAPI GlobalLock(HGLOBAL mem) {
    if (!HeaderOf(mem)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return mem;
}

// Blocks have no lock count: unlocking always leaves them unlocked, which
// GlobalUnlock reports as FALSE with ERROR_SUCCESS.
W32API BOOL WINAPI GlobalUnlock(HGLOBAL mem) {
    SetLastError(HeaderOf(mem) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE);
    return FALSE;
}

W32API HANDLE WINAPI GetProcessHeap(void) { return &kProcessHeap; }

W32API LPVOID WINAPI HeapAlloc(HANDLE, DWORD flags, SIZE_T bytes) {
    return GlobalAlloc((flags & HEAP_ZERO_MEMORY) ? GMEM_ZEROINIT : GMEM_FIXED, bytes);
}

W32API BOOL WINAPI HeapFree(HANDLE, DWORD, LPVOID mem) { return GlobalFree(mem) == nullptr; }

}  // extern "C"
