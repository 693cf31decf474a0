/*
 * Sizes output rows, holds a reader's result block until it is released, and lists the open line
 * handles. Registering, finding and destroying a handle take the same mutex, and an address is
 * followed only after it is found in the list.
 */
#include "formats/format_frame.h"

#include <mutex>
#include <new>
#include <unordered_set>

#include "core/checked_size.h"

namespace px {

// Ten pixels of 24 bits take 30 bytes, or 32 with kFormatFlagDibRows.
bool OutputRowBytes(uint64_t width, uint32_t bitsPerPixel, uint32_t flags, uint32_t* out) {
    size_t bytes;
    const bool ok = (flags & kFormatFlagDibRows) ? RowBytesAligned4(width, bitsPerPixel, &bytes)
                                                 : RowBytes(width, bitsPerPixel, &bytes);
    if (!ok || !FitsResultBlock(bytes)) return false;
    *out = static_cast<uint32_t>(bytes);
    return true;
}

uint32_t ResultBlock::Allocate(uint64_t size) {
    // An earlier block goes first, so its Data() pointer is dead even when this call fails.
    if (data_) {
        alloc_.Free();
        data_ = nullptr;
    }
    if (size == 0 || !FitsResultBlock(size)) return PX_ERR_BADARG;
    if (!alloc_.Alloc(static_cast<uint32_t>(size))) return PX_ERR_OUTOFMEMORY;
    data_ = static_cast<uint8_t*>(alloc_.Pointer());
    // The destructor frees only when data_ is set, so a block without a pointer must be freed
    // here.
    if (!data_) {
        alloc_.Free();
        return PX_ERR_OUTOFMEMORY;
    }
    std::memset(data_, 0, static_cast<size_t>(size));
    size_ = size;
    return 0;
}

HGLOBAL ResultBlock::Release() {
    HGLOBAL h = alloc_.Handle();
    alloc_.Detach();
    data_ = nullptr;
    size_ = 0;
    return h;
}

namespace {

std::mutex& RegistryLock() {
    static std::mutex m;
    return m;
}
std::unordered_set<const FormatLineHandle*>& Registry() {
    // Never deleted, so the set outlasts the destruction of static objects at exit.
    static auto* set = new std::unordered_set<const FormatLineHandle*>;
    return *set;
}

}  // namespace

bool RegisterLineHandle(FormatLineHandle* handle) {
    if (!handle) return false;
    std::lock_guard<std::mutex> lock(RegistryLock());
    try {
        return Registry().insert(handle).second;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

FormatLineHandle* FindLineHandle(const void* handle, uint32_t kind) {
    if (!handle) return nullptr;
    std::lock_guard<std::mutex> lock(RegistryLock());
    // Looked up as an address: nothing is read through a pointer that is not
    // listed.
    auto it = Registry().find(static_cast<const FormatLineHandle*>(handle));
    // The lock ends on return, so the caller must see that the handle is not destroyed while in
    // use.
    if (it == Registry().end() || (*it)->kind != kind) return nullptr;
    return const_cast<FormatLineHandle*>(*it);
}

bool DestroyLineHandle(const void* handle, uint32_t kind) {
    FormatLineHandle* found = nullptr;
    {
        std::lock_guard<std::mutex> lock(RegistryLock());
        auto it = Registry().find(static_cast<const FormatLineHandle*>(handle));
        if (it == Registry().end() || (*it)->kind != kind) return false;
        found = const_cast<FormatLineHandle*>(*it);
        Registry().erase(it);
    }
    // Runs outside the lock, so the state's destructor cannot deadlock on it; the address is
    // already unlisted, and no second call can find it.
    delete found;
    return true;
}

}  // namespace px
