// Pixel memory of bitmaps (internal). Large blocks are mapped straight from
// the system, aligned to 2 MB and marked for transparent huge pages, so that
// a new multi-megabyte bitmap costs a few page faults instead of thousands;
// the last few large blocks freed are kept for reuse (not in sanitizer
// builds, where stale pointers must stay detectable). Small blocks come from
// calloc.
#pragma once

#include <cstddef>

namespace w32gdi {

class PixelMemory {
public:
    PixelMemory() = default;
    PixelMemory(const PixelMemory&) = delete;
    PixelMemory& operator=(const PixelMemory&) = delete;
    PixelMemory(PixelMemory&& o) noexcept : data_(o.data_), mapped_(o.mapped_), mapBase_(o.mapBase_), mapBytes_(o.mapBytes_) {
        o.data_ = nullptr;
        o.mapBase_ = nullptr;
    }
    PixelMemory& operator=(PixelMemory&& o) noexcept;
    ~PixelMemory() { Release(); }

    // Zero-filled memory (unless `zeroed` is false: the caller overwrites
    // all of it); false when it cannot be had (the object stays empty).
    bool Allocate(size_t bytes, bool zeroed = true);
    void Release();
    void* Get() const { return data_; }

private:
    void* data_ = nullptr;
    bool mapped_ = false;
    void* mapBase_ = nullptr;
    size_t mapBytes_ = 0;
};

}  // namespace w32gdi
