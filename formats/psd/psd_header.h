// The PSD file header and the sections in front of the image data: the
// header itself, the colour-mode data and the image-resource section. The
// Photoshop-resource reading of the metadata code reads a PSD's resources
// through these; the PSD reader, the thumbnail extraction and the resource
// copy build on the same reader.
#pragma once

#include <windows.h>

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
constexpr uint16_t kPsdResourceResolution = 1005;

// Colour modes of the header.
enum PsdColourMode : uint32_t {
    kPsdModeBitmap = 0,
    kPsdModeGray = 1,
    kPsdModeIndexed = 2,
    kPsdModeRgb = 3,
    kPsdModeCmyk = 4,
    kPsdModeMultichannel = 7,
    kPsdModeDuotone = 8,
    kPsdModeLab = 9,
};

// The fields of the 26-byte header that the readers use.
struct PsdHeaderInfo {
    uint32_t channels = 0;
    uint32_t height = 0;
    uint32_t width = 0;
    uint32_t depth = 0;  // bits per channel
    uint32_t mode = 0;
};

// Reads the header from the source's current position, the colour-mode data
// (into palette when given: see ReadPsdColourModeData) and the
// image-resource section into scope.resources; the source then stands at the
// layer and mask section. Codes in scope.error: 46 not "8BPS" version 1, 3 a
// short read, 1 no memory for the section. With resolution given, resource
// 1005 fills it when present (a malformed section then sets the parser's
// code but the result stays true).
bool ReadPsdHeaderInfo(PsdOperationScope& scope, CPXIO& source, PsdHeaderInfo& info, RGBQUAD* palette,
                       ResolutionInfo* resolution);

// The same for callers that want the four main fields; 5 for a NULL output.
bool ReadPsdHeader(PsdOperationScope& scope, CPXIO* source, uint32_t* width, uint32_t* height,
                   uint32_t* bitsPerChannel, uint32_t* colourMode, ResolutionInfo* resolution, uint32_t flags);

// Reads the colour-mode data section (u32 length, then the bytes) and,
// with palette given (256 entries), builds the palette of the mode: bitmap
// entry 0 white and the rest 0; gray and indexed a gray ramp overwritten by
// the stored table (256 reds, 256 greens, 256 blues; a shorter table fills
// what it holds); duotone the gray ramp; other modes leave it alone. Bytes
// beyond the table are skipped, so the source always ends after the
// section. 0 or PX_ERR_READ.
uint32_t ReadPsdColourModeData(CPXIO& source, uint32_t mode, RGBQUAD* palette);

// Fills resolution from the data of a resolution resource (1005): fixed-point
// horizontal resolution, units, vertical resolution. False when shorter than
// 16 bytes.
bool DecodePsdResolution(const uint8_t* data, uint32_t size, ResolutionInfo* resolution);

// Moves the source forward by n bytes that must lie inside it.
bool SkipPsdBytes(CPXIO& source, uint64_t n);

}  // namespace px
