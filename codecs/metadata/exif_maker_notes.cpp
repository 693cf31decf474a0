// Camera maker notes: the maker is known from the exact Make text, and each
// maker layout fixes where the note's directory lies, its byte order and
// the point its value offsets count from. Values stay raw tag values.
#include <cstring>
#include <string>

#include "codecs/metadata/exif_bytes.h"
#include "codecs/metadata/exif_parser.h"
#include "codecs/metadata/exif_tag_names.h"
#include "core/errors.h"

using CPXEXIFData::CEXIFTagBase;

namespace {

// Finds the maker note through tags the parser has already listed and adds its directory entries
// to the maker-note list. ParseMakerNote picks a layout code from the Make text, WalkMakerNote
// turns that code into a directory position, an offset base and a byte order, and
// ReadMakerDirectory reads the entries with them. The other directories have to be read first,
// because Make and the note are looked up in their lists. The byte order is parser state that a
// walk may change and that is put back when it ends.
enum : uint16_t { kTagMake = 271, kTagMakerNote = 37500 };

// The code selects a case in WalkMakerNote and is not always the code the tags get: a row with
// code 2 can end in tags made with 2 or 3.
struct MakerRow {
    const char* make;
    uint32_t code;
    uint32_t skip;  // bytes between the note start and where the search starts
};

// The Make text must match exactly, case and trailing spaces included.
const MakerRow kMakers[] = {
    {"Canon", 1, 0},
    {"FUJIFILM", 6, 0},
    {"OLYMPUS OPTICAL CO.,LTD", 7, 0},
    {"OLYMPUS IMAGING CORP.  ", 7, 0},
    {"OLYMPUS CORPORATION    ", 7, 0},
    {"CASIO", 8, 0},
    {"CASIO COMPUTER CO.,LTD ", 9, 6},
    {"NIKON", 2, 0},
    {"NIKON CORPORATION", 2, 0},
};

// Restores the parser's byte order when a walk returns.
class ByteOrderKeeper {
public:
    explicit ByteOrderKeeper(uint8_t& order) : order_(order), saved_(order) {}
    ~ByteOrderKeeper() { order_ = saved_; }

private:
    uint8_t& order_;
    uint8_t saved_;
};

}  // namespace

bool CPXRawEXIFParse::ParseMakerNote(uint64_t t) {
    CEXIFTagBase* make = FindTag(*lists_[kIfd0], kTagMake);
    CEXIFTagBase* note = FindTag(*lists_[kExif], kTagMakerNote);
    // The EXIF directory is tried first, then IFD0 and IFD1; the first hit wins.
    if (!note) note = FindTag(*lists_[kIfd0], kTagMakerNote);
    if (!note) note = FindTag(*lists_[kIfd1], kTagMakerNote);
    // A block without a Make or a note is normal and counts as success, as does a Make that
    // matches no row.
    if (!make || !note) return true;
    const uint64_t start = t + note->valueField;
    uint16_t probe = 0;
    // The value itself is not needed; the read proves that the note's first two bytes lie inside
    // the block.
    if (!ReadU16(start, &probe)) return false;
    std::string makeText;
    make->GetValueText(makeText, 0);
    for (const MakerRow& row : kMakers) {
        if (makeText == row.make) return WalkMakerNote(t, start + row.skip, *lists_[kMaker], row.code);
    }
    return true;
}

bool CPXRawEXIFParse::WalkMakerNote(uint64_t t, uint64_t start, EXIFTagList& list, uint32_t code) {
    ByteOrderKeeper keep(bigEndian_);
    switch (code) {
        case 1:
        case 8:
        case 9: return ReadMakerDirectory(start, t, list, code);
        case 2: {
            // This form carries a TIFF header of its own 10 bytes in, with its own byte order, and
            // its value offsets count from that header. The directory offset sits 4 bytes into the
            // header, hence start + 14; an offset of 8 puts the directory at start + 18.
            if (BytesEqual(start, "Nikon\0\x02", 7)) {
                const uint64_t header = start + 10;
                if (BytesEqual(header, "MM\0\x2A", 4)) {
                    bigEndian_ = 1;
                } else if (BytesEqual(header, "II\x2A\0", 4)) {
                    bigEndian_ = 0;
                } else {
                    return false;
                }
                uint32_t offset = 0;
                if (!ReadU32(start + 14, &offset)) return false;
                return ReadMakerDirectory(header + offset, header, list, 3);
            }
            // Without the name the directory begins right at the note; with the name alone it
            // follows after 8 bytes. Both keep the block's byte order and count value offsets from
            // t.
            if (!BytesEqual(start, "Nikon", 5)) return ReadMakerDirectory(start, t, list, 3);
            return ReadMakerDirectory(start + 8, t, list, 2);
        }
        case 6: {
            // This layout is read as little-endian whatever the block uses, so the order must be
            // set before the offset is read. Directory and value offsets both count from the
            // note's start.
            bigEndian_ = 0;
            uint32_t offset = 0;
            if (!ReadU32(start + 8, &offset)) return false;
            return ReadMakerDirectory(start + offset, start, list, 6);
        }
        case 7:
            // The ten-byte signature names the byte order and makes value offsets count from the
            // note. Notes without it keep the block's order, count from t and have their directory
            // 8 bytes in instead of 12.
            if (BytesEqual(start, "OLYMPUS\0II", 10)) {
                bigEndian_ = 0;
                return ReadMakerDirectory(start + 12, start, list, 7);
            }
            if (BytesEqual(start, "OLYMPUS\0MM", 10)) {
                bigEndian_ = 1;
                return ReadMakerDirectory(start + 12, start, list, 7);
            }
            return ReadMakerDirectory(start + 8, t, list, 7);
        default: return true;
    }
}

bool CPXRawEXIFParse::ReadMakerDirectory(uint64_t dir, uint64_t base, EXIFTagList& list, uint32_t code) {
    uint16_t n = 0;
    if (!ReadU16(dir, &n)) return false;
    const bool be = bigEndian_ != 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint64_t pos = dir + 2 + 12ull * i;
        // An entry past the block's end is passed over, not treated as a failure; the 16-bit count
        // keeps the loop finite.
        if (!Has(pos, 12)) continue;
        const uint8_t* raw = block_ + pos;
        CEXIFTagBase* made = MakeTagFromEntry(raw, px::GetU16(raw, be), px::GetU16(raw + 2, be),
                                              px::GetU32(raw + 4, be), px::GetU32(raw + 8, be), base,
                                              kExifKindMakerNote, code);
        // An unusable entry costs only itself; the walk fails just when the list cannot grow.
        if (!made) continue;
        if (!AddEntryTag(made, base, pos, list)) return false;
    }
    return true;
}
