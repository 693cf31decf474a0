// The EXIF block parser: walks the TIFF structure behind the "Exif"
// signature and sorts every directory entry into one of six tag lists.
//
// Block layout: bytes 0..3 the JPEG segment header (not examined), 4..7
// "Exif", then at offset 10 (T) a TIFF header; every offset inside the
// TIFF structure counts from T. Every read is checked against the block,
// in 64-bit arithmetic; a field may end exactly at the block's end.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "codecs/metadata/exif_tag.h"

// List masks and their order.
enum : uint32_t {
    kExifMaskIfd0 = 1,
    kExifMaskExif = 2,
    kExifMaskInterop = 4,
    kExifMaskIfd1 = 8,
    kExifMaskGps = 16,
    kExifMaskMakerNote = 32,
};
constexpr int kExifListCount = 6;

class CPXRawEXIFParse {
public:
    // lists: IFD0, EXIF, interoperability, IFD1, GPS, maker note.
    explicit CPXRawEXIFParse(EXIFTagList* const lists[kExifListCount]);
    virtual ~CPXRawEXIFParse() = default;
    CPXRawEXIFParse(const CPXRawEXIFParse&) = delete;
    CPXRawEXIFParse& operator=(const CPXRawEXIFParse&) = delete;

    // Only this tag is kept, and the walk stops at its first entry (-1: all).
    void SetWantedTag(int32_t tag) {
        wantedTag_ = tag;
        wantedFound_ = false;
    }
    // false with error 56 when the block or its IFD0 is damaged; damage
    // past IFD0 only empties or shortens the affected list.
    bool Parse(const uint8_t* block, uint32_t size, bool parseMakerNotes);
    // 0, 5 without a parsed block, 57 when there is no usable thumbnail.
    uint32_t ExtractThumbnail(HGLOBAL* out, uint32_t* size);
    // 0, 5 without a parsed block, 57 without a byte-typed user comment.
    uint32_t ExtractUserComment(HGLOBAL* out, uint32_t* size);

    bool IsBigEndian() const { return bigEndian_ != 0; }
    uint32_t error = 0;

private:
    enum List { kIfd0, kExif, kInterop, kIfd1, kGps, kMaker };

    bool Has(uint64_t pos, uint64_t n) const { return pos <= size_ && n <= size_ - pos; }
    bool ReadU16(uint64_t pos, uint16_t* v) const;
    bool ReadU32(uint64_t pos, uint32_t* v) const;
    bool BytesEqual(uint64_t pos, const char* bytes, size_t n) const;

    // Reads a directory at T + offset: false when its count is unreadable
    // (the list is then emptied) or the directory was read before.
    bool ReadDirectory(uint64_t t, uint64_t offset, uint32_t kind, EXIFTagList& list);
    // Reads `count` entries from `first`; false when one runs past the block.
    bool ReadIFD(uint64_t t, uint64_t first, uint32_t count, uint32_t kind, EXIFTagList& list);
    // The tag of one entry whose values count from `base`, or NULL.
    CPXEXIFData::CEXIFTagBase* MakeTagFromEntry(const uint8_t* raw, uint16_t tag, uint16_t type, uint32_t count,
                                                uint32_t valueWord, uint64_t base, uint32_t kind, uint32_t maker);
    bool ParseMakerNote(uint64_t t);
    bool WalkMakerNote(uint64_t t, uint64_t start, EXIFTagList& list, uint32_t code);
    bool ReadMakerDirectory(uint64_t dir, uint64_t base, EXIFTagList& list, uint32_t code);
    // Records where the entry of a made tag lies (offset base, byte order,
    // entry offset) and adds it to the list; false (the tag deleted) when
    // the list cannot grow.
    bool AddEntryTag(CPXEXIFData::CEXIFTagBase* made, uint64_t base, uint64_t pos, EXIFTagList& list);
    // Remembers a directory position; false when it was seen already.
    bool MarkVisited(uint64_t pos);

    EXIFTagList* lists_[kExifListCount];
    uint8_t bigEndian_ = 1;
    const uint8_t* block_ = nullptr;
    uint64_t size_ = 0;
    int32_t wantedTag_ = -1;
    bool wantedFound_ = false;
    std::vector<uint64_t> visited_;
};
