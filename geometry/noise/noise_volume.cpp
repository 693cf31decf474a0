/*
 * Keeps a process-wide table of live noise objects keyed by their own address, which is also the
 * handle callers hold. Creation builds an object, lists it and returns the raw pointer, while the
 * shared_ptr in the table stays the owner. Slicing and destroying first look the address up under
 * one mutex. The sampling itself and the freeing of an object run after that lock is released, so
 * a long slice does not hold up calls on other volumes.
 */
#include "geometry/noise/noise_volume.h"

#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "core/errors.h"
#include "core/sample_type.h"
#include "core/scratch_alloc.h"
#include "geometry/noise/improved_perlin_noise.h"
#include "geometry/noise/perlin_noise.h"
#include "px6/px6_errors.h"

namespace px {
namespace {

struct VolumeRegistry {
    std::mutex mutex;
    std::map<const void*, std::shared_ptr<CPXPerlinBase>> volumes;
};

// Never destroyed: callers may destroy volumes while static destructors run.
VolumeRegistry& Volumes() {
    static VolumeRegistry* registry = new VolumeRegistry;
    return *registry;
}

std::shared_ptr<CPXPerlinBase> FindVolume(const void* handle) {
    VolumeRegistry& r = Volumes();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.volumes.find(handle);
    return it == r.volumes.end() ? nullptr : it->second;
}

bool BadHandle(OperationStatus& st) {
    DebugPrint("%s", kBadPerlinObjectText);
    return SetError(st, PX_ERR_UNSUPPORTED);
}

// Null covers both a refused allocation check and a failed new, so the caller needs a single
// out-of-memory path.
CPXPerlinBase* NewVolume(uint32_t flags) {
    if (!ScratchAllocAllowed()) return nullptr;
    if (flags & 1u) return new (std::nothrow) CPXImprovedPerlinNoise;
    return new (std::nothrow) CPXPerlinNoise;
}

}  // namespace

CPXPerlinBase* CreateNoiseVolume(uint32_t flags, OperationStatus& st) {
    CPXPerlinBase* raw = NewVolume(flags);
    if (!raw) {
        SetError(st, PX_ERR_OUTOFMEMORY);
        return nullptr;
    }
    // For CPXPerlinNoise the constructor has already run Init, so the tables kept are those of the
    // second set-up. One set-up takes 256 * 6 + 255 = 1791 draws, 3582 in all; dropping this call
    // would change both the tables and the generator's later numbers.
    raw->Init();
    try {
        std::shared_ptr<CPXPerlinBase> volume(raw);  // deletes raw if it throws
        VolumeRegistry& r = Volumes();
        std::lock_guard<std::mutex> lock(r.mutex);
        // If the map node cannot be allocated, volume still owns the object and frees it while
        // unwinding, so the catch block has nothing to delete.
        r.volumes.emplace(raw, std::move(volume));
    } catch (const std::bad_alloc&) {
        SetError(st, PX_ERR_OUTOFMEMORY);
        return nullptr;
    }
    return raw;
}

bool DestroyNoiseVolume(const void* handle, OperationStatus& st) {
    if (!handle) return SetError(st, PX_ERR_BADARG);
    std::shared_ptr<CPXPerlinBase> volume;
    {
        VolumeRegistry& r = Volumes();
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto it = r.volumes.find(handle);
        if (it != r.volumes.end()) {
            volume = std::move(it->second);
            r.volumes.erase(it);
        }
    }
    // Of two threads destroying the same handle, the first takes the entry and the second finds
    // none and ends here.
    if (!volume) return BadHandle(st);
    return true;  // the object goes with the last reference, outside the lock
}

bool GetNoiseVolumeSlice(const void* handle, void* image, uint32_t width, uint32_t height, uint32_t reserved,
                         double scale, double z, double xOffset, double yOffset, double angle, double centreX,
                         double centreY, uint32_t flags, OperationStatus& st) {
    if (!handle) return SetError(st, PX_ERR_BADARG);
    const std::shared_ptr<CPXPerlinBase> volume = FindVolume(handle);
    if (!volume) return BadHandle(st);
    // The flags decide the element type behind the void pointer: image must hold width * height
    // doubles for the double slice, else that many bytes.
    const bool ok = (flags & kSampleTypeMask) == kSampleF64
                        ? volume->GetSliceDouble(static_cast<double*>(image), width, height, reserved, scale, z,
                                                 xOffset, yOffset, angle, centreX, centreY, flags)
                        : volume->GetSlice8Bit(static_cast<uint8_t*>(image), width, height, reserved, scale, z,
                                               xOffset, yOffset, angle, centreX, centreY, flags);
    SetError(st, volume->error);
    return ok;
}

}  // namespace px
