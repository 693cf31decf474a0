// Zero-filled pixel memory of bitmaps (internal). Large blocks are mapped
// straight from the system, aligned to 2 MB and marked for transparent huge
// pages, so that a new multi-megabyte bitmap costs a few page faults instead
// of thousands; small blocks come from calloc.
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

    // false when the memory cannot be had (the object stays empty).
    bool Allocate(size_t bytes);
    void Release();
    void* Get() const { return data_; }

private:
    void* data_ = nullptr;
    bool mapped_ = false;
    void* mapBase_ = nullptr;
    size_t mapBytes_ = 0;
};

}  // namespace w32gdi
