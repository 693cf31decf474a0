// Camera maker notes: maker detection and the seven directory layouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/metadata/exif_parser.h"
#include "codecs/metadata/exif_test_blocks.h"
#include "px6/px6_errors.h"

using namespace exiftest;

namespace {

// Builds small EXIF blocks around a hand-made maker note and checks what CPXRawEXIFParse puts into
// list 5. A Layout row says how the note looks, ParseNote turns it into a block, runs the parser
// and copies the outcome into a Parsed, and the tests compare names, values and errors. The note
// is appended last, so the pointers to it and to the EXIF directory are patched in after
// everything has been added. Shortening the note therefore shortens the block itself.
std::string U16Bytes(uint16_t v, bool be) {
    std::string s(2, '\0');
    s[0] = static_cast<char>(be ? v >> 8 : v);
    s[1] = static_cast<char>(be ? v : v >> 8);
    return s;
}

// The shift picks one byte per step: 12 becomes 0C 00 00 00 in little-endian order and 00 00 00 0C
// in big-endian order.
std::string U32Bytes(uint32_t v, bool be) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (be ? 24 - 8 * i : 8 * i));
    return s;
}

// What a value offset inside the maker directory counts from. NoteStartPlus10 serves the NIKON
// form, where ten bytes precede an embedded TIFF header and the offsets count from that header.
enum class Base { NoteStart, Tiff, NoteStartPlus10 };
// The directory's byte order: the block's, or fixed by the layout.
enum class Order { Block, Little, Big };

// One maker note form together with the make text that selects it. The order and base must agree
// with the header bytes, since ParseNote doesn't derive them from the header.
struct Layout {
    const char* what;
    const char* make;
    std::string header;  // bytes before the directory
    Order order;
    Base base;
    uint16_t tagA, tagB;  // a SHORT 7 and a RATIONAL 1/3 stored after the directory
    const char* nameA;
    const char* nameB;
};

struct Parsed {
    bool ok;
    uint32_t error;
    // Read after Parse has returned, so it shows whether a maker directory with its own byte order
    // left the parser switched.
    bool parserBigEndian;
    EXIFTagList lists[kExifListCount];
};

// A block whose EXIF directory holds a MakerNote made of header, a
// two-entry directory and a rational value.
void ParseNote(bool blockBigEndian, const Layout& l, Parsed& out, size_t cut = 0, uint16_t dirCount = 2) {
    Builder b(blockBigEndian);
    uint32_t ifd0 = b.AddDir({Ascii(271, l.make), Raw(34665, 4, 1, 0)});
    // Five bytes don't fit the four-byte value word, so the word is an offset. It stays 0 until
    // the note's position is known.
    uint32_t exif = b.AddDir({Raw(37500, 7, 5, 0)});
    const uint32_t noteOff = b.Size();
    const bool be = l.order == Order::Block ? blockBigEndian : l.order == Order::Big;
    const uint32_t dirAt = static_cast<uint32_t>(l.header.size());
    // Counted from the note's start: the header, a two-byte count, two entries of 12 bytes and the
    // four-byte next offset. With the 18-byte NIKON header this is 48, and the stored offset is 48
    // - 10 = 38 because the base lies ten bytes into the note.
    const uint32_t valueAt = dirAt + 2 + 24 + 4;
    uint32_t base = l.base == Base::NoteStart ? noteOff : l.base == Base::Tiff ? 0 : noteOff + 10;
    std::string note = l.header;
    note += U16Bytes(dirCount, be);
    note += U16Bytes(l.tagA, be) + U16Bytes(3, be) + U32Bytes(1, be) + U16Bytes(7, be) + std::string(2, '\0');
    note += U16Bytes(l.tagB, be) + U16Bytes(5, be) + U32Bytes(1, be) + U32Bytes(noteOff + valueAt - base, be);
    note += U32Bytes(0, be);
    note += U32Bytes(1, be) + U32Bytes(3, be);
    // Cuts from the end, so the rational goes first, then the next offset, then the second entry.
    if (cut) note.resize(note.size() - cut);
    b.AddBytes(note);
    b.SetValueWord(ifd0, 1, exif);
    b.SetValueWord(exif, 0, noteOff);
    std::vector<uint8_t> block = b.Block();
    EXIFTagList* ptrs[kExifListCount];
    for (int i = 0; i < kExifListCount; ++i) ptrs[i] = &out.lists[i];
    CPXRawEXIFParse p(ptrs);
    out.ok = p.Parse(block.data(), static_cast<uint32_t>(block.size()), true);
    out.error = p.error;
    out.parserBigEndian = p.IsBigEndian();
}

// The marker text keeps a missing tag apart from a tag whose text is empty.
std::string Text(const EXIFTagList& l, uint16_t tag) {
    std::string s;
    return GetTagValueText(l, tag, s, 0) ? s : "<none>";
}

TEST(ExifMakerNotes, EveryLayout) {
    const std::string nikonTiffMM = std::string("Nikon\0\x02\x10\0\0", 10) + std::string("MM\0\x2A", 4) +
                                    U32Bytes(8, true);
    const std::string nikonTiffII = std::string("Nikon\0\x02\x10\0\0", 10) + std::string("II\x2A\0", 4) +
                                    U32Bytes(8, false);
    const std::string fuji = std::string("FUJIFILM", 8) + U32Bytes(12, false);
    // The same tag number has different names in different forms: 3 is ColorMode in the NIKON TIFF
    // and bare forms but Quality in the short one. The trailing spaces in some make texts belong
    // to the match.
    const Layout layouts[] = {
        {"Canon", "Canon", "", Order::Block, Base::Tiff, 1, 160, "CanonCameraSettings", "ProccessingInfo"},
        {"NIKON TIFF MM", "NIKON", nikonTiffMM, Order::Big, Base::NoteStartPlus10, 1, 2, "FirmwareVersion", "ISO"},
        {"NIKON TIFF II", "NIKON CORPORATION", nikonTiffII, Order::Little, Base::NoteStartPlus10, 3, 4, "ColorMode",
         "Quality"},
        {"NIKON short", "NIKON", std::string("Nikon\0\x01\0", 8), Order::Block, Base::Tiff, 3, 4, "Quality", "Color Mode"},
        {"NIKON bare", "NIKON", "", Order::Block, Base::Tiff, 2, 3, "ISO", "ColorMode"},
        {"FUJIFILM", "FUJIFILM", fuji, Order::Little, Base::NoteStart, 4096, 4097, "Quality", "Sharpness"},
        {"Olympus II", "OLYMPUS OPTICAL CO.,LTD", std::string("OLYMPUS\0II\x03\0", 12), Order::Little, Base::NoteStart, 512,
         513, "SpecialMode", "Quality"},
        {"Olympus MM", "OLYMPUS IMAGING CORP.  ", std::string("OLYMPUS\0MM\0\x03", 12), Order::Big, Base::NoteStart, 512,
         4156, "SpecialMode", "NearLensStep"},
        {"Olympus old", "OLYMPUS CORPORATION    ", std::string("OLYMP\0\x01\0", 8), Order::Block, Base::Tiff, 0, 1,
         "MakerNoteVersion", "MinoltaCameraSettingsOld"},
        {"CASIO", "CASIO", "", Order::Block, Base::Tiff, 1, 3, "RecordingMode", "Focusing Mode"},
        {"CASIO 2", "CASIO COMPUTER CO.,LTD ", std::string("QVC\0\0\0", 6), Order::Block, Base::Tiff, 2, 12308,
         "PreviewImageSize", "CCD ISO Sensitivity"},
    };
    for (bool blockBE : {false, true}) {
        for (const Layout& l : layouts) {
            const bool dirBE = l.order == Order::Block ? blockBE : l.order == Order::Big;
            Parsed p;
            ParseNote(blockBE, l, p);
            SCOPED_TRACE(std::string(l.what) + (blockBE ? " in MM" : " in II"));
            EXPECT_TRUE(p.ok);
            EXPECT_EQ(p.error, 0u);
            EXPECT_EQ(p.parserBigEndian, blockBE);  // the block's order is back in force
            const EXIFTagList& m = p.lists[5];
            ASSERT_EQ(m.Size(), 2u);
            EXPECT_EQ(m[0]->name, l.nameA);
            EXPECT_EQ(m[1]->name, l.nameB);
            EXPECT_EQ(Text(m, l.tagA), "7");
            EXPECT_EQ(Text(m, l.tagB), "1/3");
            // Each tag remembers the order of its own directory: a FUJIFILM tag has 0 here even
            // inside a big-endian block.
            EXPECT_EQ(m[0]->bigEndian, dirBE ? 1 : 0);
        }
    }
}

// A trailing space, another case or a shortened name is enough to leave list 5 empty. That is no
// error, as the rest of the block is still good.
TEST(ExifMakerNotes, MakeMustMatchExactly) {
    for (const char* make : {"Canon ", "canon", "NIKON CORP", "OLYMPUS IMAGING CORP.", "Sony"}) {
        Layout l{"", make, "", Order::Block, Base::Tiff, 1, 2, "", ""};
        Parsed p;
        ParseNote(false, l, p);
        EXPECT_TRUE(p.ok);
        EXPECT_EQ(p.error, 0u);
        EXPECT_EQ(p.lists[5].Size(), 0u) << make;
    }
}

TEST(ExifMakerNotes, DamagedNotesKeepTheStandardLists) {
    // A directory whose last entry runs past the block keeps the entries before.
    Layout canon{"", "Canon", "", Order::Block, Base::Tiff, 1, 2, "", ""};
    Parsed cut;
    // The note has 38 bytes and loses 20. The remaining 18 hold the count, the whole first entry
    // and the tag and type of the second.
    ParseNote(false, canon, cut, 8 + 4 + 8, 2);  // the rational, the next offset and part of entry 2
    EXPECT_TRUE(cut.ok);
    EXPECT_EQ(cut.lists[5].Size(), 1u);
    EXPECT_EQ(cut.lists[0].Size(), 2u);

    // A NIKON note of the TIFF form without either TIFF header: 56 in the
    // parser, the parse itself succeeds.
    Layout nikon{"", "NIKON", std::string("Nikon\0\x02\x10\0\0XXXX\0\0\0\x08", 18), Order::Block, Base::Tiff, 1, 2, "", ""};
    Parsed bad;
    ParseNote(false, nikon, bad);
    EXPECT_TRUE(bad.ok);
    EXPECT_EQ(bad.error, PX_ERR_BADEXIF);
    EXPECT_EQ(bad.lists[5].Size(), 0u);
    // The MakerNote entry itself stays in the EXIF list although its directory could not be read.
    EXPECT_EQ(bad.lists[1].Size(), 1u);
}

TEST(ExifMakerNotes, UnreadableNoteStart) {
    Builder b(false);
    uint32_t ifd0 = b.AddDir({Ascii(271, "Canon"), Raw(34665, 4, 1, 0)});
    uint32_t exif = b.AddDir({Raw(37500, 7, 1, 0x7FFFFFF0)});  // inline byte, start far outside
    b.SetValueWord(ifd0, 1, exif);
    std::vector<uint8_t> block = b.Block();
    EXIFTagList lists[kExifListCount];
    EXIFTagList* ptrs[kExifListCount];
    for (int i = 0; i < kExifListCount; ++i) ptrs[i] = &lists[i];
    CPXRawEXIFParse p(ptrs);
    // The single byte of the entry fits in the value word, so the entry is kept. Only the use of
    // that word as the note's start fails, which sets the error without failing the parse.
    EXPECT_TRUE(p.Parse(block.data(), static_cast<uint32_t>(block.size()), true));
    EXPECT_EQ(p.error, PX_ERR_BADEXIF);
    EXPECT_EQ(lists[1].Size(), 1u);
}

}  // namespace
