// Zero-filled pixel memory of bitmaps.
#include "gdi/pixel_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace w32gdi {

namespace {
// Supplies pixel storage by size: Allocate uses calloc below kMapThreshold and rounds larger
// requests up to whole 2 MB units. Those come from a process-wide block cache or else from mmap,
// and Release gives them back to the cache. The mapped_ flag records which path produced the
// memory and so how it must be freed. The mutex protects the cache only, not a PixelMemory object
// shared between threads.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kMapThreshold = size_t{4} << 20;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kCachedBlocks = 0;
#else
constexpr int kCachedBlocks = 2;
#endif

// Freed large blocks kept for reuse (mapped size, address).
struct BlockCache {
    std::mutex lock;
    void* base[kCachedBlocks > 0 ? kCachedBlocks : 1] = {};
    size_t bytes[kCachedBlocks > 0 ? kCachedBlocks : 1] = {};
};

BlockCache& Cache() {
    // Never deleted, so a PixelMemory destroyed during program exit can still return its block.
    static BlockCache* cache = new BlockCache;
    return *cache;
}

void* TakeCached(size_t rounded) {
    BlockCache& c = Cache();
    std::lock_guard<std::mutex> guard(c.lock);
    for (int i = 0; i < kCachedBlocks; ++i) {
        if (c.base[i] && c.bytes[i] == rounded) {
            void* p = c.base[i];
            c.base[i] = nullptr;
            return p;
        }
    }
    return nullptr;
}

// Keeps a block, or unmaps it (or the oldest kept one) when the cache is full.
void ReturnBlock(void* base, size_t rounded) {
    if (kCachedBlocks > 0) {
        BlockCache& c = Cache();
        std::lock_guard<std::mutex> guard(c.lock);
        for (int i = 0; i < kCachedBlocks; ++i) {
            if (!c.base[i]) {
                c.base[i] = base;
                c.bytes[i] = rounded;
                return;
            }
        }
        // The new block takes slot 0; the displaced one leaves in base and rounded and is unmapped
        // after the lock is released.
        std::swap(base, c.base[0]);
        std::swap(rounded, c.bytes[0]);
    }
    munmap(base, rounded);
}

}  // namespace

PixelMemory& PixelMemory::operator=(PixelMemory&& o) noexcept {
    if (this != &o) {
        Release();
        data_ = o.data_;
        mapped_ = o.mapped_;
        mapBase_ = o.mapBase_;
        mapBytes_ = o.mapBytes_;
        // o keeps its mapped_ flag, but with both pointers null its Release frees nothing.
        o.data_ = nullptr;
        o.mapBase_ = nullptr;
    }
    return *this;
}

bool PixelMemory::Allocate(size_t bytes, bool zeroed) {
    Release();
    // A zero-byte request still gets a non-null pointer on success.
    if (bytes == 0) bytes = 1;
    if (bytes < kMapThreshold) {
        data_ = std::calloc(bytes, 1);
        mapped_ = false;
        return data_ != nullptr;
    }
    if (bytes > SIZE_MAX - 2 * kHugePage) return false;
    const size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    if (void* reused = TakeCached(rounded)) {
        // A reused block holds old pixels, whereas fresh anonymous mmap pages arrive zeroed, so
        // only this path clears.
        if (zeroed) std::memset(reused, 0, bytes);
        data_ = reused;
        mapped_ = true;
        mapBase_ = reused;
        mapBytes_ = rounded;
        return true;
    }
    // The extra 2 MB guarantees an aligned run wherever mmap starts: 5 MB rounds to 6 and maps 8,
    // and a start 1 MB past a boundary loses 1 MB at each end.
    const size_t total = rounded + kHugePage;
    void* base = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return false;
    // Keep only the 2 MB-aligned part.
    uintptr_t start = reinterpret_cast<uintptr_t>(base);
    uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
    if (aligned > start) munmap(base, aligned - start);
    const uintptr_t end = start + total;
    if (end > aligned + rounded) munmap(reinterpret_cast<void*>(aligned + rounded), end - (aligned + rounded));
    madvise(reinterpret_cast<void*>(aligned), rounded, MADV_HUGEPAGE);
    data_ = reinterpret_cast<void*>(aligned);
    mapped_ = true;
    mapBase_ = data_;
    mapBytes_ = rounded;
    return true;
}

void PixelMemory::Release() {
    if (mapped_ && mapBase_) ReturnBlock(mapBase_, mapBytes_);
    else if (!mapped_) std::free(data_);
    data_ = nullptr;
    mapBase_ = nullptr;
    mapped_ = false;
    mapBytes_ = 0;
}

}  // namespace w32gdi
