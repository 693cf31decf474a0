// The PSD file header and the sections in front of the image data: the
// header itself, the colour-mode data and the image-resource section. The
// Photoshop-resource reading of the metadata code reads a PSD's resources
// through these two; the PSD reader builds on them.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "core/thread_state.h"
#include "px6/px6_resolution.h"

class CPXIO;

// The operation object of the PSD code. Constructing it raises the calling
// thread's operation depth; destroying it lowers the depth again and
// releases the resource section.
class PsdOperationScope {
public:
    PsdOperationScope() = default;
    ~PsdOperationScope() { resources.Release(); }
    PsdOperationScope(const PsdOperationScope&) = delete;
    PsdOperationScope& operator=(const PsdOperationScope&) = delete;

    uint32_t error = 0;
    // The image-resource section as stored in the file, without its length.
    PXArray<unsigned char> resources;

private:
    OperationScope depth_;
};

namespace px {

constexpr uint32_t kPsdHeaderSize = 26;

// Reads the header from the source's current position, skips the colour-mode
// data and reads the image-resource section into scope.resources; the source
// then stands at the layer and mask section. Codes in scope.error: 5 a NULL
// output, 46 not "8BPS" version 1, 3 a short read, 1 no memory for the
// section. With resolution given, resource 1005 fills it when present (a
// malformed section then sets the parser's code but the result stays true).
bool ReadPsdHeader(PsdOperationScope& scope, CPXIO* source, uint32_t* width, uint32_t* height,
                   uint32_t* bitsPerChannel, uint32_t* colourMode, ResolutionInfo* resolution, uint32_t flags);

// Fills resolution from the data of a resolution resource (1005): fixed-point
// horizontal resolution, units, vertical resolution. False when shorter than
// 16 bytes.
bool DecodePsdResolution(const uint8_t* data, uint32_t size, ResolutionInfo* resolution);

}  // namespace px
