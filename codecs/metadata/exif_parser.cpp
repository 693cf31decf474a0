// The EXIF block parser: the standard directories, thumbnail and user comment.
#include "codecs/metadata/exif_parser.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "codecs/metadata/exif_bytes.h"
#include "codecs/metadata/exif_tag_names.h"
#include "core/errors.h"

using CPXEXIFData::CEXIFTagBase;

namespace {

// Walks the TIFF structure of an EXIF block, fills the caller's tag lists and then hands out the
// thumbnail and the user comment. Parse checks the signature and the byte order, reads IFD0 and
// follows the pointers it finds to the other directories, whose entries become tags through
// MakeTagFromEntry and AddEntryTag. The extract methods look their tags up in those lists, so they
// come after Parse. The parser keeps a pointer to the block, not a copy, so the block must stay
// alive until the thumbnail has been taken.
constexpr uint64_t kTiffHeaderPos = 10;

enum : uint16_t {
    kTagExifOffset = 34665,
    kTagGpsOffset = 34853,
    kTagInteropOffset = 40965,
    kTagThumbOffset = 513,
    kTagThumbLength = 514,
    kTagUserComment = 37510,
};

// The first value of a tag's text as a whole number (-1 when it has none).
int64_t FirstValueNumber(const CEXIFTagBase& tag) {
    std::string text;
    tag.GetValueText(text, 0);
    if (text.empty()) return -1;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // The end pointer stays at the start when the text does not begin with a number, which tells a
    // missing value from a real 0.
    if (end == text.c_str()) return -1;
    return v;
}

}  // namespace

CPXRawEXIFParse::CPXRawEXIFParse(EXIFTagList* const lists[kExifListCount]) {
    // Only the pointers are copied: the lists remain the caller's and must outlive the parser's
    // use of them.
    for (int i = 0; i < kExifListCount; ++i) lists_[i] = lists[i];
}

bool CPXRawEXIFParse::ReadU16(uint64_t pos, uint16_t* v) const {
    if (!Has(pos, 2)) return false;
    *v = px::GetU16(block_ + pos, bigEndian_ != 0);
    return true;
}

bool CPXRawEXIFParse::ReadU32(uint64_t pos, uint32_t* v) const {
    if (!Has(pos, 4)) return false;
    *v = px::GetU32(block_ + pos, bigEndian_ != 0);
    return true;
}

bool CPXRawEXIFParse::BytesEqual(uint64_t pos, const char* bytes, size_t n) const {
    return Has(pos, n) && std::memcmp(block_ + pos, bytes, n) == 0;
}

bool CPXRawEXIFParse::MarkVisited(uint64_t pos) {
    if (std::find(visited_.begin(), visited_.end(), pos) != visited_.end()) return false;
    visited_.push_back(pos);
    return true;
}

CEXIFTagBase* CPXRawEXIFParse::MakeTagFromEntry(const uint8_t* raw, uint16_t tag, uint16_t type, uint32_t count,
                                                uint32_t valueWord, uint64_t base, uint32_t kind, uint32_t maker) {
    // A value takes at least one byte, so a count that reaches the block's size cannot be real: a
    // block of 1000 bytes turns down a count of 1000. This also keeps the size computed below
    // small.
    if (static_cast<int32_t>(count) < 0 || count >= size_) return nullptr;
    uint32_t inlineLimit = 0;  // the largest count whose values sit in the value word
    uint32_t valueCount = count;
    switch (type) {
        case CPXEXIFData::kTypeByte:
        case CPXEXIFData::kTypeAscii:
        case CPXEXIFData::kTypeSByte: inlineLimit = 4; break;
        case CPXEXIFData::kTypeUndefined:
            inlineLimit = 4;
            // Maker notes and GPS use the same tag numbers for other things, so the fixed counts
            // apply to the other directories only. There, tag 36864 yields four bytes even if the
            // entry states a count of 0.
            if (kind != kExifKindMakerNote && kind != kExifKindGps) {
                if (tag == 2 || tag == 36864 || tag == 40960) {
                    valueCount = 4;  // version tags: the four bytes of the value word
                } else if (tag == 41728 || tag == 41729) {
                    valueCount = 1;
                }
            }
            break;
        case CPXEXIFData::kTypeShort:
        case CPXEXIFData::kTypeSShort: inlineLimit = 2; break;
        case CPXEXIFData::kTypeLong:
        case CPXEXIFData::kTypeSLong:
        case CPXEXIFData::kTypeFloat: inlineLimit = 1; break;
        case CPXEXIFData::kTypeRational:
        case CPXEXIFData::kTypeSRational:
        case CPXEXIFData::kTypeDouble: inlineLimit = 0; break;
        default: return nullptr;
    }
    CEXIFTagBase* t = CPXEXIFData::MakeTagForType(type);
    if (!t) return nullptr;
    try {
        const uint64_t bytes = static_cast<uint64_t>(valueCount) * CPXEXIFData::ElementSize(type);
        const uint8_t* values;
        // Small values sit in the entry itself, at byte 8; otherwise the value word is an offset
        // from base. Two shorts fill the four bytes and are read in place, while three shorts need
        // six bytes and are read at base + valueWord.
        if (valueCount <= inlineLimit) {
            values = raw + 8;
        } else {
            uint64_t start = base + valueWord;
            // The exception goes no further than the handler below, which deletes the half-made
            // tag; the caller gets NULL and skips the entry.
            if (!Has(start, bytes)) throw PXException("Invalid offset reading EXIF data", PX_ERR_BADEXIF);
            values = block_ + start;
        }
        t->AddRawValues(values, valueCount, bigEndian_);
        t->tag = tag;
        t->type = type;
        // The tag keeps the count stated in the file, even where valueCount was fixed above.
        t->count = count;
        t->valueField = valueWord;
        t->name = GetEXIFTagName(tag, kind, maker);
    } catch (...) {
        delete t;
        return nullptr;
    }
    return t;
}

bool CPXRawEXIFParse::AddEntryTag(CEXIFTagBase* made, uint64_t base, uint64_t pos, EXIFTagList& list) {
    made->offsetBase = static_cast<int32_t>(base);
    made->bigEndian = bigEndian_;
    made->entryOffset = static_cast<int32_t>(pos);
    try {
        list.Add(made);
    } catch (...) {
        delete made;
        return false;
    }
    return true;
}

bool CPXRawEXIFParse::ReadIFD(uint64_t t, uint64_t first, uint32_t count, uint32_t kind, EXIFTagList& list) {
    // Once the wanted tag has been found, later directories are left unread.
    if (wantedFound_) return true;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t pos = first + 12ull * i;
        // An entry is 12 bytes: tag and type of two bytes each, then count and value word of four
        // each. The first one that does not fit ends the walk, and the tags added before it stay
        // in the list.
        if (!Has(pos, 12)) return false;
        const uint8_t* raw = block_ + pos;
        const bool be = bigEndian_ != 0;
        uint16_t tag = px::GetU16(raw, be);
        uint16_t type = px::GetU16(raw + 2, be);
        uint32_t n = px::GetU32(raw + 4, be);
        uint32_t valueWord = px::GetU32(raw + 8, be);
        if (wantedTag_ != -1 && tag != static_cast<uint32_t>(wantedTag_)) continue;
        CEXIFTagBase* made = MakeTagFromEntry(raw, tag, type, n, valueWord, t, kind, 0);
        // An unknown type or a bad value offset loses this entry only.
        if (!made) continue;
        if (!AddEntryTag(made, t, pos, list)) return false;
        // Reached only when a tag was really made, so a damaged entry with the wanted number does
        // not stop the search.
        if (wantedTag_ != -1) {
            wantedFound_ = true;
            return true;
        }
    }
    return true;
}

bool CPXRawEXIFParse::ReadDirectory(uint64_t t, uint64_t offset, uint32_t kind, EXIFTagList& list) {
    uint64_t pos = t + offset;
    uint16_t n = 0;
    if (!ReadU16(pos, &n)) {
        list.Clear();
        return false;
    }
    // A directory reached a second time (a pointer back to itself or to an
    // earlier one) is not read again.
    if (!MarkVisited(pos)) return false;
    // The result is dropped on purpose of the rule for later directories: one that is cut short
    // keeps the entries read so far and still counts as read.
    ReadIFD(t, pos + 2, n, kind, list);
    return true;
}

bool CPXRawEXIFParse::Parse(const uint8_t* block, uint32_t size, bool parseMakerNotes) {
    wantedFound_ = false;
    visited_.clear();
    // Cleared before the checks, so that after a bad signature the extract methods return
    // PX_ERR_BADARG and do not work on an earlier block.
    block_ = nullptr;
    size_ = 0;
    if (!block || size < 10 || std::memcmp(block + 4, "Exif", 4) != 0) {
        error = PX_ERR_BADEXIF;
        return false;
    }
    block_ = block;
    size_ = size;
    const uint64_t t = kTiffHeaderPos;
    if (BytesEqual(t, "II", 2)) {
        bigEndian_ = 0;
    } else if (BytesEqual(t, "MM", 2)) {
        bigEndian_ = 1;
    } else {
        error = PX_ERR_BADEXIF;
        return false;
    }
    if (!Has(t + 2, 2) || !((block[t + 2] == 0x2A && block[t + 3] == 0) || (block[t + 2] == 0 && block[t + 3] == 0x2A))) {
        error = PX_ERR_BADEXIF;
        return false;
    }
    uint32_t ifd0 = 0;
    uint16_t n0 = 0;
    uint32_t next = 0;
    if (!ReadU32(t + 4, &ifd0) || !ReadU16(t + ifd0, &n0)) {
        error = PX_ERR_BADEXIF;
        return false;
    }
    // IFD0 does not go through ReadDirectory, so its position is recorded here; otherwise a next
    // pointer leading back to it would fill the IFD1 list with the same entries.
    MarkVisited(t + ifd0);
    const uint64_t ifd0Entries = t + ifd0 + 2;
    // The offset of the next directory follows the last entry. With IFD0 at offset 8 and 10
    // entries, the entries start at block position 20 and the offset is read at 140. If that word
    // lies outside the block the parse fails, though tags already added stay in the list.
    if (!ReadIFD(t, ifd0Entries, n0, kExifKindIfd0, *lists_[kIfd0]) || !ReadU32(ifd0Entries + 12ull * n0, &next)) {
        error = PX_ERR_BADEXIF;
        return false;
    }
    // Zero means there is no next directory. The size test is only a first filter, as
    // ReadDirectory checks the exact position, and a failure there does not fail the parse.
    if (next != 0 && next < size) ReadDirectory(t, next, kExifKindIfd1, *lists_[kIfd1]);
    if (CEXIFTagBase* p = FindTag(*lists_[kIfd0], kTagExifOffset); p && p->valueField < size) {
        ReadDirectory(t, p->valueField, kExifKindExif, *lists_[kExif]);
    }
    // This pointer is an entry of the EXIF directory, so that directory has to be read before this
    // step.
    if (CEXIFTagBase* p = FindTag(*lists_[kExif], kTagInteropOffset); p && p->valueField < size) {
        ReadDirectory(t, p->valueField, kExifKindInterop, *lists_[kInterop]);
    }
    if (CEXIFTagBase* p = FindTag(*lists_[kIfd0], kTagGpsOffset); p && p->valueField < size) {
        ReadDirectory(t, p->valueField, kExifKindGps, *lists_[kGps]);
    }
    // Comes last because it searches the lists filled above. A bad note sets error while Parse
    // still returns true, so the two have to be looked at separately.
    if (parseMakerNotes && !ParseMakerNote(t)) error = PX_ERR_BADEXIF;
    return true;
}

uint32_t CPXRawEXIFParse::ExtractThumbnail(HGLOBAL* out, uint32_t* size) {
    if (!block_) return PX_ERR_BADARG;
    CEXIFTagBase* offTag = FindTag(*lists_[kIfd1], kTagThumbOffset);
    CEXIFTagBase* lenTag = FindTag(*lists_[kIfd1], kTagThumbLength);
    if (!offTag || !lenTag) return PX_ERR_EXIFMISSING;
    int64_t offset = FirstValueNumber(*offTag);
    int64_t length = FirstValueNumber(*lenTag);
    // The offset counts from the TIFF header, so 10 is added: offset 500 with length 2000 needs a
    // block of at least 2510 bytes. The -1 of a tag without a number fails here too, before it is
    // cast to unsigned.
    if (offset < 1 || static_cast<uint64_t>(offset) >= size_ || length < 1 ||
        !Has(kTiffHeaderPos + static_cast<uint64_t>(offset), static_cast<uint64_t>(length))) {
        return PX_ERR_EXIFMISSING;
    }
    HGLOBAL h = px::AllocGlobalZeroed(static_cast<uint64_t>(length));
    if (!h) return PX_ERR_EXIFMISSING;
    // The outputs are written only once the copy is done, and the memory is then the caller's to
    // free.
    std::memcpy(h, block_ + kTiffHeaderPos + offset, static_cast<size_t>(length));
    *out = h;
    *size = static_cast<uint32_t>(length);
    return 0;
}

uint32_t CPXRawEXIFParse::ExtractUserComment(HGLOBAL* out, uint32_t* size) {
    if (!block_) return PX_ERR_BADARG;
    // A comment stored with another type fails the cast and is treated like a missing one.
    auto* tag = dynamic_cast<CPXEXIFData::CEXIFTagU8*>(FindTag(*lists_[kExif], kTagUserComment));
    if (!tag || tag->Values().empty()) return PX_ERR_EXIFMISSING;
    uint32_t n = static_cast<uint32_t>(tag->Values().size());
    HGLOBAL h = px::AllocGlobalZeroed(n);
    if (!h) return PX_ERR_EXIFMISSING;
    // The bytes are copied as the tag holds them, without converting the text or adding a
    // terminator.
    std::memcpy(h, tag->Values().data(), n);
    *out = h;
    *size = n;
    return 0;
}
