// APP1 segments of a JPEG header and the small file-type check of the EXIF reader.
#include "codecs/metadata/exif_jpeg_segments.h"

#include <cstring>
#include <new>

#include "core/io/cpxio.h"
#include "px6/px6_errors.h"

namespace px {

namespace {

// Collects the APP1 segments of a JPEG header from a stream and guesses a file's type from its
// first bytes. The segment scan reads forward from the current position, which must be the
// start-of-image marker, and moves from marker to marker by their lengths. The type check seeks to
// the start by itself and seeks back afterwards, so the scan can follow it on the same source.
bool ReadByte(CPXIO& source, uint8_t* b) { return source.Read(b, 1) == 1; }

}  // namespace

uint32_t ReadJpegApp1Segments(CPXIO& source, std::vector<std::vector<uint8_t>>& segments) {
    uint8_t soi[2];
    if (source.Read(soi, 2) != 2) return PX_ERR_READ;
    if (soi[0] != 0xFF || soi[1] != 0xD8) return PX_ERR_CANTOPEN;
    for (;;) {
        uint8_t b = 0;
        // Markers start with FF; any fill bytes FF before the code are skipped.
        do {
            // Running out of data between markers is no error: the segments gathered so far stand.
            if (!ReadByte(source, &b)) return 0;
        } while (b != 0xFF);
        do {
            if (!ReadByte(source, &b)) return 0;
        } while (b == 0xFF);
        const uint8_t code = b;
        if (code == 0xD9 || code == 0xDA) return 0;           // end of image, start of scan
        // These markers stand alone; reading a length here would take the next marker's bytes for
        // a size.
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue;  // no length
        uint8_t len[2];
        if (source.Read(len, 2) != 2) return 0;
        const uint32_t length = (static_cast<uint32_t>(len[0]) << 8) | len[1];
        // The length counts its own two bytes, so 2 means an empty payload and anything less would
        // make the subtraction below wrap.
        if (length < 2) return 0;
        const uint32_t payload = length - 2;
        if (code != 0xE1) {
            if (!source.Seek(static_cast<int32_t>(payload), CPXIO::kSeekCurrent)) return 0;
            continue;
        }
        std::vector<uint8_t> seg;
        try {
            // Room for the four header bytes as well: a length of 16 gives a payload of 14 and a
            // vector of 18 bytes.
            seg.resize(4 + static_cast<size_t>(payload));
        } catch (const std::bad_alloc&) {
            return PX_ERR_OUTOFMEMORY;
        }
        seg[0] = 0xFF;
        seg[1] = code;
        seg[2] = len[0];
        seg[3] = len[1];
        if (payload && source.Read(seg.data() + 4, payload) != payload) return 0;  // cut short: dropped
        segments.push_back(std::move(seg));
    }
}

uint32_t GuessExifSourceType(CPXIO& source, uint32_t* error) {
    *error = 0;
    uint8_t head[8] = {};
    if (!source.Seek(0, CPXIO::kSeekStart)) {
        *error = PX_ERR_READ;
        return kExifSourceUnknown;
    }
    // A tiny file gives fewer than eight bytes, so each signature test below checks n before it
    // compares.
    uint32_t n = source.Read(head, sizeof head);
    source.Seek(0, CPXIO::kSeekStart);
    if (n == 0) {
        *error = PX_ERR_READ;
        return kExifSourceUnknown;
    }
    if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return kExifSourceJpeg;
    if (n >= 4 && (std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0)) return kExifSourceTiff;
    if (n >= 4 && (std::memcmp(head, "\x89PNG", 4) == 0 || std::memcmp(head, "GIF8", 4) == 0 ||
                   std::memcmp(head, "8BPS", 4) == 0)) {
        return kExifSourceOther;
    }
    if (n >= 2 && head[0] == 'B' && head[1] == 'M') return kExifSourceOther;
    return kExifSourceUnknown;
}

}  // namespace px
