/*
 * Finds the pixel dimensions in an EXIF payload and overwrites them where they stand, so the
 * payload keeps its length. The path runs from the "Exif" prefix to the TIFF header, its first
 * directory, the link to the EXIF sub-directory and that directory's entries. TiffView carries the
 * block's start, size and byte order through these steps. Its accessors do not check bounds, so
 * each step tests its range before reading or writing.
 */
#include "codecs/jpeg/jpeg_exif_fields.h"

#include <cstring>


namespace px {

namespace {

constexpr uint32_t kExifHeaderBytes = 6;  // "Exif\0\0"
constexpr uint16_t kTagExifIfd = 0x8769;
constexpr uint16_t kTagPixelX = 0xA002;
constexpr uint16_t kTagPixelY = 0xA003;
constexpr uint16_t kTypeLong = 4;
constexpr uint32_t kEntryBytes = 12;

// Byte-order aware access to the TIFF block inside the payload.
struct TiffView {
    // Points behind the 6-byte prefix, because TIFF offsets count from the start of the TIFF
    // header and not from the payload.
    uint8_t* base;
    uint32_t size;
    bool little;

    // Subtracting instead of adding offset and n keeps the test from wrapping. With size 100,
    // offset 96 and n 12, 12 <= 4 fails.
    bool Has(uint64_t offset, uint64_t n) const { return offset <= size && n <= size - offset; }
    uint16_t U16(uint32_t o) const {
        return little ? static_cast<uint16_t>(base[o] | (base[o + 1] << 8))
                      : static_cast<uint16_t>((base[o] << 8) | base[o + 1]);
    }
    uint32_t U32(uint32_t o) const {
        const uint32_t a = base[o], b = base[o + 1], c = base[o + 2], d = base[o + 3];
        return little ? (a | (b << 8) | (c << 16) | (d << 24)) : ((a << 24) | (b << 16) | (c << 8) | d);
    }
    void Put16(uint32_t o, uint16_t v) {
        base[o + (little ? 0 : 1)] = static_cast<uint8_t>(v);
        base[o + (little ? 1 : 0)] = static_cast<uint8_t>(v >> 8);
    }
    void Put32(uint32_t o, uint32_t v) {
        for (uint32_t i = 0; i < 4; ++i) base[o + (little ? i : 3 - i)] = static_cast<uint8_t>(v >> (8 * i));
    }
};

// The TIFF block and its first directory's offset; false when the header is
// not "II"/"MM", 42, an offset whose high half is 0, inside the block.
bool OpenTiff(uint8_t* payload, uint32_t length, TiffView& t, uint32_t& ifd0) {
    // This guarantees at least 8 bytes of TIFF block, so the header reads below need no Has.
    if (!IsExifPayload(payload, length)) return false;
    t.base = payload + kExifHeaderBytes;
    t.size = length - kExifHeaderBytes;
    if (t.base[0] == 'I' && t.base[1] == 'I') t.little = true;
    else if (t.base[0] == 'M' && t.base[1] == 'M') t.little = false;
    else return false;
    if (t.U16(2) != 42) return false;
    ifd0 = t.U32(4);
    if (ifd0 >> 16) return false;
    return t.Has(ifd0, 2);
}

// Offset of the first entry of directory ifd with that tag; 0 for none.
uint32_t FindEntry(const TiffView& t, uint32_t ifd, uint16_t tag) {
    // 0 can stand for "none" because an entry lies at least 2 bytes behind its directory's start.
    if (!t.Has(ifd, 2)) return 0;
    const uint32_t count = t.U16(ifd);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t e = static_cast<uint64_t>(ifd) + 2 + static_cast<uint64_t>(i) * kEntryBytes;
        // A directory that runs past the block ends the search here, but a matching entry before
        // that point is still found.
        if (!t.Has(e, kEntryBytes)) return 0;
        if (t.U16(static_cast<uint32_t>(e)) == tag) return static_cast<uint32_t>(e);
    }
    return 0;
}

}  // namespace

bool IsExifPayload(const uint8_t* payload, uint32_t length) {
    return payload && length >= kExifHeaderBytes + 8 && std::memcmp(payload, "Exif\0\0", kExifHeaderBytes) == 0;
}

bool UpdateExifPixelDimensions(uint8_t* payload, uint32_t length, uint32_t width, uint32_t height) {
    TiffView t{};
    uint32_t ifd0 = 0;
    if (!OpenTiff(payload, length, t, ifd0)) return false;
    const uint32_t link = FindEntry(t, ifd0, kTagExifIfd);
    if (!link) return false;
    // An entry is a 2-byte tag, a 2-byte type, a 4-byte count and a 4-byte value, so the link to
    // the sub-directory is at byte 8.
    const uint32_t sub = t.U32(link + 8);
    if ((sub >> 16) || !t.Has(sub, 2)) return false;
    const uint32_t count = t.U16(sub);
    if (count < 2) return false;
    // Covers all entries before the first write, so a refused payload is not left half changed. A
    // directory at 100 with 3 entries needs bytes 102 to 137.
    if (!t.Has(static_cast<uint64_t>(sub) + 2, static_cast<uint64_t>(count) * kEntryBytes)) return false;
    bool changed = false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t e = sub + 2 + i * kEntryBytes;
        const uint16_t tag = t.U16(e);
        if (tag != kTagPixelX && tag != kTagPixelY) continue;
        // Type and count are rewritten too, since the entry may have held a 2-byte SHORT, whose
        // value would be laid out differently.
        t.Put16(e + 2, kTypeLong);
        t.Put32(e + 4, 1);
        t.Put32(e + 8, tag == kTagPixelX ? width : height);
        // One of the two tags is enough for success; a missing one is not added.
        changed = true;
    }
    return changed;
}

}  // namespace px
