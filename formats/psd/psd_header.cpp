// The PSD header reader: header, colour-mode data, image-resource section.
#include "formats/psd/psd_header.h"

#include <cstring>

#include "codecs/metadata/photoshop_resources.h"
#include "core/io/cpxio.h"
#include "px6/px6_errors.h"

namespace {

constexpr uint16_t kResolutionResource = 1005;

uint32_t Be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

bool ReadBe32(CPXIO& source, uint32_t* value) {
    uint8_t b[4];
    if (!source.ReadExact(b, 4)) return false;
    *value = Be32(b);
    return true;
}

// The bytes left between the source's position and its end; false when the
// source cannot tell.
bool Remaining(CPXIO& source, uint64_t* left) {
    uint32_t pos = 0, size = 0;
    if (!source.GetPos(&pos) || !source.GetSize(&size) || pos > size) return false;
    *left = size - pos;
    return true;
}

// Moves the source forward by n bytes that must lie inside it.
bool SkipBytes(CPXIO& source, uint32_t n) {
    if (n == 0) return true;
    uint64_t left = 0;
    if (!Remaining(source, &left) || n > left || n > 0x7FFFFFFFu) return false;
    return source.Seek(static_cast<int32_t>(n), CPXIO::kSeekCurrent) != FALSE;
}

}  // namespace

namespace px {

bool DecodePsdResolution(const uint8_t* data, uint32_t size, ResolutionInfo* resolution) {
    if (!data || size < 16) return false;
    const uint32_t x = Be32(data) >> 16;
    const uint16_t xUnit = Be16(data + 4);
    uint32_t y = Be32(data + 8) >> 16;
    const uint16_t yUnit = Be16(data + 12);
    constexpr double kInchesPerCm = 0.39370079;
    if (xUnit == 1) {
        resolution->unit = 1;
        if (yUnit == 2) y = static_cast<uint32_t>(y * kInchesPerCm);
    } else if (xUnit == 2) {
        resolution->unit = 2;
        if (yUnit == 1) y = static_cast<uint32_t>(y / kInchesPerCm);
    } else {
        resolution->unit = 0;
    }
    resolution->x = x;
    resolution->y = y;
    return true;
}

bool ReadPsdHeader(PsdOperationScope& scope, CPXIO* source, uint32_t* width, uint32_t* height,
                   uint32_t* bitsPerChannel, uint32_t* colourMode, ResolutionInfo* resolution, uint32_t flags) {
    (void)flags;
    scope.resources.Release();
    if (!source || !width || !height || !bitsPerChannel || !colourMode) {
        scope.error = PX_ERR_BADARG;
        return false;
    }
    uint8_t head[kPsdHeaderSize];
    if (!source->ReadExact(head, 6)) {
        scope.error = PX_ERR_READ;
        return false;
    }
    if (std::memcmp(head, "8BPS", 4) != 0 || Be16(head + 4) != 1) {
        scope.error = PX_ERR_PSDMODE;
        return false;
    }
    if (!source->ReadExact(head + 6, kPsdHeaderSize - 6)) {
        scope.error = PX_ERR_READ;
        return false;
    }
    *height = Be32(head + 14);
    *width = Be32(head + 18);
    *bitsPerChannel = Be16(head + 22);
    *colourMode = Be16(head + 24);

    // Colour-mode data: only its length matters here.
    uint32_t modeDataLength = 0;
    if (!ReadBe32(*source, &modeDataLength) || !SkipBytes(*source, modeDataLength)) {
        scope.error = PX_ERR_READ;
        return false;
    }

    uint32_t sectionLength = 0;
    if (!ReadBe32(*source, &sectionLength)) {
        scope.error = PX_ERR_READ;
        return false;
    }
    if (sectionLength > 0) {
        // A length beyond the end of the source is a short file, found
        // before the section's memory is asked for.
        uint64_t left = 0;
        if (!Remaining(*source, &left) || sectionLength > left) {
            scope.error = PX_ERR_READ;
            return false;
        }
        if (!scope.resources.Resize(sectionLength)) {
            scope.error = PX_ERR_OUTOFMEMORY;
            return false;
        }
        if (!source->ReadExact(scope.resources.Data(), sectionLength)) {
            scope.resources.Release();
            scope.error = PX_ERR_READ;
            return false;
        }
    }

    if (resolution && scope.resources.Count() > 0) {
        PsdResourceList found;
        CPXPSDResourceParser parser(&found);
        parser.WantId(kResolutionResource);
        if (!parser.ParseBlock(scope.resources.Data(), scope.resources.Count(), 0)) scope.error = parser.error;
        if (const PsdResource* r = parser.FindResource(kResolutionResource)) {
            DecodePsdResolution(r->Data(), r->DataSize(), resolution);
        }
    }
    return true;
}

}  // namespace px
