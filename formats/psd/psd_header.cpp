// The PSD header reader: header, colour-mode data, image-resource section.
#include "formats/psd/psd_header.h"

#include <algorithm>
#include <cstring>

#include "codecs/metadata/photoshop_resources.h"
#include "core/io/cpxio.h"
#include "formats/checked_reader.h"
#include "px6/px6_errors.h"

namespace {

// False when fewer than four bytes are left; value is then not written.
bool ReadBe32(CPXIO& source, uint32_t* value) {
    uint8_t b[4];
    if (!source.ReadExact(b, 4)) return false;
    *value = px::LoadU32BE(b);
    return true;
}

// The bytes left between the source's position and its end; false when the
// source cannot tell.
bool Remaining(CPXIO& source, uint64_t* left) {
    uint32_t pos = 0, size = 0;
    // A position past the end counts as unknown, which also keeps the subtraction from wrapping.
    if (!source.GetPos(&pos) || !source.GetSize(&size) || pos > size) return false;
    *left = size - pos;
    return true;
}

void GrayRamp(RGBQUAD* palette) {
    for (int i = 0; i < 256; ++i) {
        const BYTE v = static_cast<BYTE>(i);
        palette[i] = RGBQUAD{v, v, v, 0};
    }
}

}  // namespace

namespace px {

bool SkipPsdBytes(CPXIO& source, uint64_t n) {
    if (n == 0) return true;
    uint64_t left = 0;
    // A skip beyond the end fails here, so a truncated section is noticed at once and not at some
    // later read. The last test keeps n within the signed offset that Seek takes.
    if (!Remaining(source, &left) || n > left || n > 0x7FFFFFFFu) return false;
    return source.Seek(static_cast<int32_t>(n), CPXIO::kSeekCurrent) != FALSE;
}

// Takes the two resolutions as 16.16 fixed-point numbers at offsets 0 and 8 and drops their
// fractions: 0x00480000 gives 72. The unit reported is that of x, or 0 when it is neither 1 nor 2.
// Data under 16 bytes leaves the result untouched.
bool DecodePsdResolution(const uint8_t* data, uint32_t size, ResolutionInfo* resolution) {
    if (!data || size < 16) return false;
    const uint32_t x = LoadU32BE(data) >> 16;
    const uint16_t xUnit = LoadU16BE(data + 4);
    uint32_t y = LoadU32BE(data + 8) >> 16;
    const uint16_t yUnit = LoadU16BE(data + 12);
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

// Returns 0 or an error code. On success the source stands just after the section whatever the
// mode, because the bytes not used for the palette are skipped. With a null palette the whole
// section is skipped.
uint32_t ReadPsdColourModeData(CPXIO& source, uint32_t mode, RGBQUAD* palette) {
    uint32_t length = 0;
    if (!ReadBe32(source, &length)) return PX_ERR_READ;
    uint32_t tableBytes = 0;
    if (palette) {
        switch (mode) {
            case kPsdModeBitmap:
                // Entry 0 is white and the cleared entries, 1 among them, are black, so a set bit
                // shows as black.
                std::memset(palette, 0, 256 * sizeof(RGBQUAD));
                palette[0] = RGBQUAD{255, 255, 255, 0};
                break;
            case kPsdModeGray:
            case kPsdModeIndexed:
                GrayRamp(palette);
                // The ramp stays wherever the table is short: a length of 0 keeps it all, and 512
                // replaces red and green but not blue. The minimum also keeps length - tableBytes
                // from going below zero.
                tableBytes = std::min<uint32_t>(length, 768);
                break;
            case kPsdModeDuotone:
                // Duotone data is not a colour table, so it is skipped and the image is shown as
                // gray.
                GrayRamp(palette);
                break;
            default:
                break;
        }
    }
    if (tableBytes) {
        uint8_t table[768];
        if (!source.ReadExact(table, tableBytes)) return PX_ERR_READ;
        for (uint32_t i = 0; i < tableBytes; ++i) {
            // The table is stored by plane, 256 reds, then greens, then blues: byte 300 is the
            // green of entry 44.
            RGBQUAD& e = palette[i % 256];
            (i < 256 ? e.rgbRed : i < 512 ? e.rgbGreen : e.rgbBlue) = table[i];
        }
    }
    return SkipPsdBytes(source, length - tableBytes) ? 0 : PX_ERR_READ;
}

// Reads the sections in file order, since each one starts where the one before it ends. On success
// scope.resources holds the raw image-resource section, or nothing when its length is 0, and the
// source stands just after it.
bool ReadPsdHeaderInfo(PsdOperationScope& scope, CPXIO& source, PsdHeaderInfo& info, RGBQUAD* palette,
                       ResolutionInfo* resolution) {
    scope.resources.Release();
    uint8_t head[kPsdHeaderSize];
    // The first six bytes are tested alone, so a short file of another kind gets PX_ERR_PSDMODE
    // and not a read error.
    if (!source.ReadExact(head, 6)) {
        scope.error = PX_ERR_READ;
        return false;
    }
    // Only version 1 is accepted; the large-document form has version 2.
    if (std::memcmp(head, "8BPS", 4) != 0 || LoadU16BE(head + 4) != 1) {
        scope.error = PX_ERR_PSDMODE;
        return false;
    }
    if (!source.ReadExact(head + 6, kPsdHeaderSize - 6)) {
        scope.error = PX_ERR_READ;
        return false;
    }
    // All fields are big-endian and are passed on as stored, with no range checks here.
    info.channels = LoadU16BE(head + 12);
    info.height = LoadU32BE(head + 14);
    info.width = LoadU32BE(head + 18);
    info.depth = LoadU16BE(head + 22);
    info.mode = LoadU16BE(head + 24);

    if (uint32_t e = ReadPsdColourModeData(source, info.mode, palette)) {
        scope.error = e;
        return false;
    }

    uint32_t sectionLength = 0;
    if (!ReadBe32(source, &sectionLength)) {
        scope.error = PX_ERR_READ;
        return false;
    }
    if (sectionLength > 0) {
        // A length beyond the end of the source is a short file, found
        // before the section's memory is asked for.
        uint64_t left = 0;
        if (!Remaining(source, &left) || sectionLength > left) {
            scope.error = PX_ERR_READ;
            return false;
        }
        if (!scope.resources.Resize(sectionLength)) {
            scope.error = PX_ERR_OUTOFMEMORY;
            return false;
        }
        if (!source.ReadExact(scope.resources.Data(), sectionLength)) {
            // Drops the partly filled block, so later code cannot take it for a whole section.
            scope.resources.Release();
            scope.error = PX_ERR_READ;
            return false;
        }
    }

    if (resolution && scope.resources.Count() > 0) {
        PsdResourceList found;
        CPXPSDResourceParser parser(&found);
        parser.WantId(kPsdResourceResolution);
        // A parse error is recorded in scope.error, yet the function still returns true because
        // the header itself was read. The lookup below runs either way, and without a usable
        // resource the caller's resolution stays as it was.
        if (!parser.ParseBlock(scope.resources.Data(), scope.resources.Count(), 0)) scope.error = parser.error;
        if (const PsdResource* r = parser.FindResource(kPsdResourceResolution)) {
            DecodePsdResolution(r->Data(), r->DataSize(), resolution);
        }
    }
    return true;
}

bool ReadPsdHeader(PsdOperationScope& scope, CPXIO* source, uint32_t* width, uint32_t* height,
                   uint32_t* bitsPerChannel, uint32_t* colourMode, ResolutionInfo* resolution, uint32_t flags) {
    (void)flags;
    // Released before the argument check, so that even a refused call leaves no resources from an
    // earlier file.
    scope.resources.Release();
    if (!source || !width || !height || !bitsPerChannel || !colourMode) {
        scope.error = PX_ERR_BADARG;
        return false;
    }
    PsdHeaderInfo info;
    // The null palette means that the colour-mode data is only skipped. The four results are
    // written only after everything has been read.
    if (!ReadPsdHeaderInfo(scope, *source, info, nullptr, resolution)) return false;
    *width = info.width;
    *height = info.height;
    *bitsPerChannel = info.depth;
    *colourMode = info.mode;
    return true;
}

}  // namespace px
