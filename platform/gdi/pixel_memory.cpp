// Zero-filled pixel memory of bitmaps.
#include "gdi/pixel_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace w32gdi {

namespace {
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kMapThreshold = size_t{4} << 20;
}  // namespace

PixelMemory& PixelMemory::operator=(PixelMemory&& o) noexcept {
    if (this != &o) {
        Release();
        data_ = o.data_;
        mapped_ = o.mapped_;
        mapBase_ = o.mapBase_;
        mapBytes_ = o.mapBytes_;
        o.data_ = nullptr;
        o.mapBase_ = nullptr;
    }
    return *this;
}

bool PixelMemory::Allocate(size_t bytes) {
    Release();
    if (bytes == 0) bytes = 1;
    if (bytes < kMapThreshold) {
        data_ = std::calloc(bytes, 1);
        mapped_ = false;
        return data_ != nullptr;
    }
    if (bytes > SIZE_MAX - 2 * kHugePage) return false;
    const size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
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
    if (mapped_ && mapBase_) munmap(mapBase_, mapBytes_);
    else if (!mapped_) std::free(data_);
    data_ = nullptr;
    mapBase_ = nullptr;
    mapped_ = false;
    mapBytes_ = 0;
}

}  // namespace w32gdi
