// The noise volumes handed to callers: gradient-noise objects listed in a
// registry from creation to destruction, so that a slice or destroy with a
// stale or foreign handle is refused instead of followed. A slice holds its
// own reference to the object, so a destroy on another thread meanwhile
// frees it only when the slice is done.
#pragma once

#include <cstdint>

#include "core/operation_status.h"

class CPXPerlinBase;

namespace px {

// flags bit 0: the improved noise, else the reference noise (whose tables
// are then built a second time, drawing twice from the generator).
// PX_ERR_OUTOFMEMORY when the object could not be made or listed.
CPXPerlinBase* CreateNoiseVolume(uint32_t flags, OperationStatus& st);

// PX_ERR_BADARG for NULL; PX_ERR_UNSUPPORTED, with the debug line "Possible
// bad Perlin object", for a handle that is not listed.
bool DestroyNoiseVolume(const void* handle, OperationStatus& st);

// The 8-bit slice, or the double slice when (flags & 0x600) is 0x400; the
// handle is checked as by DestroyNoiseVolume and the slice's own code is
// passed on.
bool GetNoiseVolumeSlice(const void* handle, void* image, uint32_t width, uint32_t height, uint32_t reserved,
                         double scale, double z, double xOffset, double yOffset, double angle, double centreX,
                         double centreY, uint32_t flags, OperationStatus& st);

}  // namespace px
