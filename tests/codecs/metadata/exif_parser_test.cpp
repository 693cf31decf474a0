// The EXIF block parser and the reader's block loads.
#include "codecs/metadata/exif_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codecs/metadata/exif_reader.h"
#include "codecs/metadata/exif_test_blocks.h"
#include "px6/px6_errors.h"

using namespace exiftest;
using CPXEXIFData::CEXIFTagBase;

namespace {

// Feeds hand-built EXIF blocks, good and damaged, to CPXRawEXIFParse and to CPXEXIFReader.
// Directories are added first and their pointers patched afterwards, because an offset is known
// only once its target has been placed. The parser fills an array of tag lists: 0 for IFD0, 1 for
// EXIF, 2 for interoperability, 3 for IFD1, 4 for GPS and 5 for maker notes. Damage to IFD0 or the
// headers fails the load, while a bad entry is dropped and an unreadable later directory leaves an
// empty list. The reader tests then go through masks, which choose the lists to search.
std::string TextOf(const EXIFTagList& list, uint16_t tag) {
    std::string s;
    if (!GetTagValueText(list, tag, s, 0)) return "<none>";
    return s;
}

// A block with IFD0 = entries; pointers patched by the caller.
std::vector<uint8_t> OneDirBlock(bool be, const std::vector<Entry>& entries) {
    Builder b(be);
    b.AddDir(entries);
    return b.Block();
}

// The parameter is true for a big-endian block, so the same entries and expected texts serve both
// orders.
class ExifParseOrder : public ::testing::TestWithParam<bool> {};

// Most types appear twice, once with values that fit the four-byte value word and once with values
// stored outside the entry, since the parser has to find the bytes in two different places.
TEST_P(ExifParseOrder, EveryTypeInsideAndOutside) {
    const bool be = GetParam();
    std::vector<Entry> entries = {
        Bytes(1000, 1, std::string("\x01\x02\x03\x04", 4)),
        Bytes(1001, 1, std::string("\x01\x02\x03\x04\x05", 5)),
        Ascii(1002, "abc"),
        Ascii(1003, "Camera"),
        U16(1004, {3, 4}),
        U16(1005, {1, 2, 3}),
        U32(1006, {0xFFFFFFFFu}),
        U32(1007, {1, 2}),
        Rational(1008, {1, 3}),
        Numbers<int8_t>(1009, 6, {-1, 2}),
        Numbers<int8_t>(1010, 6, {-1, -2, -3, -4, -5}),
        Bytes(1011, 7, "xyz!"),
        Bytes(1012, 7, "undefined"),
        Numbers<int16_t>(1013, 8, {-2, 5}),
        Numbers<int16_t>(1014, 8, {-2, 5, -7}),
        Numbers<int32_t>(1015, 9, {-9}),
        Numbers<int32_t>(1016, 9, {-9, 9}),
        Numbers<int32_t>(1017, 10, {-1, 2}, 4),
        Numbers<float>(1018, 11, {0.5f}),
        Numbers<float>(1019, 11, {0.5f, -1.25f}),
        Numbers<double>(1020, 12, {2.5}),
    };
    // A count is in values, not in stored numbers. Tag 1016 has two separate integers, while the
    // numbers -1 and 2 of tag 1017 form one signed rational.
    entries[16].count = 2;
    entries[17].count = 1;
    std::vector<uint8_t> block = OneDirBlock(be, entries);
    EXIFTagList lists[kExifListCount];
    EXIFTagList* ptrs[kExifListCount];
    for (int i = 0; i < kExifListCount; ++i) ptrs[i] = &lists[i];
    CPXRawEXIFParse p(ptrs);
    ASSERT_TRUE(p.Parse(block.data(), static_cast<uint32_t>(block.size()), false));
    EXPECT_EQ(p.IsBigEndian(), be);
    const EXIFTagList& l = lists[0];
    ASSERT_EQ(l.Size(), entries.size());
    // Types 1 and 7 both come out as U8 with hexadecimal text; the stored type is what still tells
    // them apart.
    struct Expect {
        uint16_t tag;
        const char* text;
        const char* typeName;
    } expect[] = {
        {1000, "x01, x02, x03, x04", "U8"}, {1001, "x01, x02, x03, x04, x05", "U8"},
        {1002, "abc", "A"},                 {1003, "Camera", "A"},
        {1004, "3, 4", "U16"},              {1005, "1, 2, 3", "U16"},
        {1006, "4294967295", "U32"},        {1007, "1, 2", "U32"},
        {1008, "1/3", "UR"},                {1009, "-1, 2", "I8"},
        {1010, "-1, -2, -3, -4, -5", "I8"}, {1011, "x78, x79, x7a, x21", "U8"},
        {1012, "x75, x6e, x64, x65, x66, x69, x6e, x65, x64", "U8"},
        {1013, "-2, 5", "I16"},             {1014, "-2, 5, -7", "I16"},
        {1015, "-9", "I32"},                {1016, "-9, 9", "I32"},
        {1017, "-1/2", "SR"},               {1018, "0.50000", "R4"},
        {1019, "0.50000, -1.25000", "R4"},  {1020, "2.50000", "R8"},
    };
    for (const Expect& e : expect) {
        const CEXIFTagBase* t = FindTag(l, e.tag);
        ASSERT_NE(t, nullptr) << e.tag;
        EXPECT_EQ(TextOf(l, e.tag), e.text) << e.tag;
        EXPECT_EQ(t->typeName, e.typeName) << e.tag;
        EXPECT_EQ(t->bigEndian, be ? 1 : 0);
        // The TIFF header starts ten bytes into the block, and offsets stored in the entries count
        // from there.
        EXPECT_EQ(t->offsetBase, 10);
    }
    // Entry positions count from the start of the block: IFD0 at T + 8.
    EXPECT_EQ(l[0]->entryOffset, 10 + 8 + 2);
    // Three entries of 12 bytes precede this one, which puts it at 10 + 8 + 2 + 36 = 56.
    EXPECT_EQ(l[3]->entryOffset, 10 + 8 + 2 + 36);
    // The stored count and type are kept.
    EXPECT_EQ(FindTag(l, 1012)->count, 9u);
    EXPECT_EQ(FindTag(l, 1012)->type, 7);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, ExifParseOrder, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "BigEndian" : "LittleEndian"; });

// IFD0 -> EXIF -> interoperability, IFD0 -> GPS, IFD0 -> IFD1.
struct FullBlock {
    std::vector<uint8_t> block;
    // The lists outlive the parser made in Parse, so a second call on the same object meets the
    // tags of the first.
    EXIFTagList lists[kExifListCount];
    bool Parse(bool makerNotes = false) {
        EXIFTagList* ptrs[kExifListCount];
        for (int i = 0; i < kExifListCount; ++i) ptrs[i] = &lists[i];
        // The parser is local and its error code is lost on return. Tests that check the error
        // build their own parser.
        CPXRawEXIFParse p(ptrs);
        return p.Parse(block.data(), static_cast<uint32_t>(block.size()), makerNotes);
    }
};

std::vector<uint8_t> DirectoriesBlock(bool be) {
    Builder b(be);
    uint32_t ifd0 = b.AddDir({Ascii(271, "Cam"), U16(274, {6}), Raw(34665, 4, 1, 0), Raw(34853, 4, 1, 0)});
    // 39321 is 0x9999, a number without a name, used to see the text for unknown tags. Tag 40 does
    // the same in the GPS directory.
    uint32_t exif = b.AddDir({Bytes(36864, 7, "0230"), Raw(40965, 4, 1, 0), Raw(39321, 3, 1, 0)});
    uint32_t interop = b.AddDir({Ascii(1, "R98")});
    uint32_t gps = b.AddDir({Bytes(0, 1, std::string("\x02\x02\x00\x00", 4)), Ascii(1, "N"), Raw(40, 3, 1, 0)});
    uint32_t ifd1 = b.AddDir({U16(259, {6})});
    // The second argument is the position of the entry in its directory, counted from 0: entry 2
    // of IFD0 is the EXIF pointer and entry 3 the GPS pointer. Adding an entry in front of them
    // means changing these numbers.
    b.SetValueWord(ifd0, 2, exif);
    b.SetValueWord(ifd0, 3, gps);
    b.SetValueWord(exif, 1, interop);
    // IFD1 has no pointer tag; it is reached through the next offset behind the entries of IFD0.
    b.SetNextOf(ifd0, ifd1);
    return b.Block();
}

TEST(ExifParse, EachDirectoryKindGoesToItsList) {
    for (bool be : {false, true}) {
        FullBlock f;
        f.block = DirectoriesBlock(be);
        ASSERT_TRUE(f.Parse());
        // The two pointer entries are kept as ordinary tags beside the make and the orientation.
        EXPECT_EQ(f.lists[0].Size(), 4u);
        EXPECT_EQ(TextOf(f.lists[0], 274), "6");
        EXPECT_EQ(TextOf(f.lists[1], 36864), "x30, x32, x33, x30");
        EXPECT_EQ(FindTag(f.lists[1], 39321)->name, " Unknown Tag 0x9999");
        EXPECT_EQ(TextOf(f.lists[2], 1), "R98");
        EXPECT_EQ(FindTag(f.lists[2], 1)->name, "InteroperabilityIndex");
        EXPECT_EQ(TextOf(f.lists[3], 259), "6");
        EXPECT_EQ(FindTag(f.lists[4], 0)->name, "GPSVersionID");
        EXPECT_EQ(FindTag(f.lists[4], 1)->name, "GPSLatitudeRef");
        EXPECT_EQ(FindTag(f.lists[4], 40)->name, "GPS Unknown Tag 0x0028");
        EXPECT_EQ(f.lists[5].Size(), 0u);
    }
}

TEST(ExifParse, VersionAndSceneTagsReadTheValueWord) {
    // Version tags keep the four bytes of the value word whatever the count;
    // FileSource keeps the first byte only.
    Builder b(true);
    uint32_t ifd0 = b.AddDir({Raw(34665, 4, 1, 0)});
    // In a big-endian block the word 0x30313030 is stored as the bytes 30 31 30 30. A count of 8
    // would otherwise make it an offset far outside the block, and the tag would be lost.
    uint32_t exif = b.AddDir({Raw(40960, 7, 8, 0x30313030), Raw(41728, 7, 1, 0x03000000)});
    b.SetValueWord(ifd0, 0, exif);
    FullBlock f;
    f.block = b.Block();
    ASSERT_TRUE(f.Parse());
    EXPECT_EQ(TextOf(f.lists[1], 40960), "x30, x31, x30, x30");
    EXPECT_EQ(FindTag(f.lists[1], 40960)->count, 8u);
    EXPECT_EQ(TextOf(f.lists[1], 41728), "x03");
}

TEST(ExifParse, WantedTagKeepsOnlyThatTag) {
    FullBlock f;
    f.block = DirectoriesBlock(false);
    EXIFTagList* ptrs[kExifListCount];
    for (int i = 0; i < kExifListCount; ++i) ptrs[i] = &f.lists[i];
    CPXRawEXIFParse p(ptrs);
    // Set before Parse, because the filter acts while the directories are read.
    p.SetWantedTag(274);
    ASSERT_TRUE(p.Parse(f.block.data(), static_cast<uint32_t>(f.block.size()), false));
    ASSERT_EQ(f.lists[0].Size(), 1u);
    EXPECT_EQ(TextOf(f.lists[0], 274), "6");
    // The directories behind the pointers still hold tags, but none of them is 274.
    for (int i = 1; i < kExifListCount; ++i) EXPECT_EQ(f.lists[i].Size(), 0u) << i;
}

TEST(ExifParse, ValueEndingAtTheLastByteIsRead) {
    // The outside value of the last entry ends exactly at the block's end.
    Builder b(false);
    b.AddDir({U16(1005, {1, 2, 3})});
    std::vector<uint8_t> block = b.Block();
    // Prefix 10, TIFF header 8, entry count 2, one entry 12, next offset 4 and three values of 2
    // bytes: 42 in total, with nothing behind the values.
    ASSERT_EQ(block.size(), 10u + 8 + 2 + 12 + 4 + 6);
    FullBlock f;
    f.block = block;
    ASSERT_TRUE(f.Parse());
    EXPECT_EQ(TextOf(f.lists[0], 1005), "1, 2, 3");
    // One byte less and the entry is dropped, the load still succeeds.
    f.block.pop_back();
    // Removes the tag of the first parse, so that the size below speaks for the second one alone.
    f.lists[0].Clear();
    ASSERT_TRUE(f.Parse());
    EXPECT_EQ(f.lists[0].Size(), 0u);
}

// Each case changes one thing in a good little-endian block of 36 bytes, so a failure points at a
// single check.
TEST(ExifParse, DamagedBlocksFailWithBadExif) {
    std::vector<uint8_t> good = OneDirBlock(false, {U16(274, {1})});
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
    };
    std::vector<Case> cases;
    // The TIFF header would start at byte 10, so nine bytes end before it.
    cases.push_back({"nine bytes", std::vector<uint8_t>(good.begin(), good.begin() + 9)});
    // Dropping the first four bytes moves the signature from offset 4 to offset 0, where it is not
    // accepted.
    std::vector<uint8_t> atZero(good.begin() + 4, good.end());
    cases.push_back({"Exif at offset 0", atZero});
    std::vector<uint8_t> order = good;
    order[10] = 'X';
    cases.push_back({"byte order", order});
    std::vector<uint8_t> magic = good;
    magic[12] = 43;
    cases.push_back({"magic", magic});
    std::vector<uint8_t> ifd0Far = good;
    // Only the low byte changes, so the offset goes from 8 to 240. Counted from byte 10 that is
    // position 250 of a 36-byte block.
    ifd0Far[14] = 0xF0;
    cases.push_back({"IFD0 offset past the end", ifd0Far});
    std::vector<uint8_t> ifd0Huge = good;
    // Adding the base of 10 to 0xFFFFFFFF in 32 bits wraps round to 9, which looks like a position
    // inside the block. The bounds check must not be fooled by that.
    ifd0Huge[14] = ifd0Huge[15] = ifd0Huge[16] = ifd0Huge[17] = 0xFF;
    cases.push_back({"IFD0 offset near 4 GiB", ifd0Huge});
    std::vector<uint8_t> manyEntries = good;
    // 65535 entries of 12 bytes need 786420 bytes.
    manyEntries[18] = 0xFF;
    manyEntries[19] = 0xFF;
    cases.push_back({"IFD0 entries past the end", manyEntries});
    // Keeps the whole entry but only two of the four bytes of the next offset, which is enough to
    // reject IFD0.
    std::vector<uint8_t> noNext(good.begin(), good.begin() + 10 + 8 + 2 + 12 + 2);
    cases.push_back({"IFD0 next offset cut", noNext});
    for (const Case& c : cases) {
        FullBlock f;
        f.block = c.block;
        EXIFTagList* ptrs[kExifListCount];
        for (int i = 0; i < kExifListCount; ++i) ptrs[i] = &f.lists[i];
        CPXRawEXIFParse p(ptrs);
        EXPECT_FALSE(p.Parse(f.block.data(), static_cast<uint32_t>(f.block.size()), true)) << c.what;
        EXPECT_EQ(p.error, PX_ERR_BADEXIF) << c.what;
    }
}

TEST(ExifParse, DamagedEntriesAreDroppedAndTheWalkGoesOn) {
    Builder b(false);
    // The arguments of Raw are tag, type, count and value word. In the second entry 0x20000001 * 8
    // wraps to 8, and offset 8 is inside the block, so a size computed in 32 bits would pass a
    // bounds check.
    b.AddDir({
        Raw(1, 3, 3, 0xFFFFFFF0u),  // outside values past the end
        Raw(2, 5, 0x20000001u, 8),  // count * 8 wraps in 32 bits
        Raw(3, 4, 0xFFFFFFFFu, 8),  // count negative as a signed number
        Raw(4, 13, 1, 0),           // unknown type
        Raw(5, 12, 1, 0x7FFFFFFF),  // double far outside
        U16(6, {42}),
    });
    FullBlock f;
    f.block = b.Block();
    ASSERT_TRUE(f.Parse());
    // The good entry comes last, so finding it shows that the walk got past the five bad ones.
    ASSERT_EQ(f.lists[0].Size(), 1u);
    EXPECT_EQ(TextOf(f.lists[0], 6), "42");
}

TEST(ExifParse, DirectoryLoopsEndTheWalk) {
    // IFD1 pointing back at IFD0, the EXIF pointer at IFD0 and the
    // interoperability pointer at the EXIF directory itself.
    Builder b(false);
    uint32_t ifd0 = b.AddDir({U16(274, {1}), Raw(34665, 4, 1, 0)});
    uint32_t exif = b.AddDir({Raw(40965, 4, 1, 0)});
    // The next offset of IFD0 names IFD0 itself. Without a check for directories already read,
    // this would never end or would list the same tags again as IFD1.
    b.SetNextOf(ifd0, ifd0);
    b.SetValueWord(ifd0, 1, exif);
    b.SetValueWord(exif, 0, exif);
    FullBlock f;
    f.block = b.Block();
    ASSERT_TRUE(f.Parse());
    EXPECT_EQ(f.lists[0].Size(), 2u);
    EXPECT_EQ(f.lists[3].Size(), 0u);  // IFD1 = IFD0 is not read again
    // The EXIF directory is read once, and its one entry is the pointer that leads back to it.
    EXPECT_EQ(f.lists[1].Size(), 1u);
    EXPECT_EQ(f.lists[2].Size(), 0u);

    // A second block is needed because IFD0 has only one EXIF pointer, and the first block uses it
    // for a real directory.
    Builder c(false);
    uint32_t ifd0c = c.AddDir({U16(274, {1}), Raw(34665, 4, 1, 0)});
    c.SetValueWord(ifd0c, 1, ifd0c);
    FullBlock g;
    g.block = c.Block();
    ASSERT_TRUE(g.Parse());
    EXPECT_EQ(g.lists[1].Size(), 0u);
}

TEST(ExifParse, UnreadableLaterDirectoryEmptiesItsList) {
    Builder b(false);
    uint32_t ifd0 = b.AddDir({U16(274, {1}), Raw(34665, 4, 1, 0)});
    std::vector<uint8_t> block = b.Block();
    // The EXIF pointer names the very last byte: its count cannot be read.
    b.SetValueWord(ifd0, 1, b.Size() - 1);
    FullBlock f;
    f.block = b.Block();
    // Puts a tag into the EXIF list beforehand, so an empty list afterwards proves that it was
    // cleared and not merely left unfilled.
    auto* stale = new CPXEXIFData::CEXIFTagU16;
    f.lists[1].Add(stale);
    ASSERT_TRUE(f.Parse());
    EXPECT_EQ(f.lists[1].Size(), 0u);
    // A broken EXIF pointer costs nothing in IFD0; the pointer entry is kept there too.
    EXPECT_EQ(f.lists[0].Size(), 2u);
}

// A block with a thumbnail and a user comment.
std::vector<uint8_t> ThumbnailBlock(uint32_t thumbLength, uint32_t offsetDelta = 0) {
    Builder b(false);
    uint32_t ifd0 = b.AddDir({U16(274, {1}), Raw(34665, 4, 1, 0)});
    uint32_t exif = b.AddDir({Bytes(37510, 7, std::string("ASCII\0\0\0hello", 13))});
    // Tag 513 is the thumbnail's offset, patched below, and tag 514 its length, which the caller
    // may set wrong on purpose.
    uint32_t ifd1 = b.AddDir({Raw(513, 4, 1, 0), Raw(514, 4, 1, thumbLength)});
    // Nine bytes, added last, so the thumbnail ends where the block ends and a length of 10
    // already runs past it.
    uint32_t thumb = b.AddBytes("\xFF\xD8THUMB\xFF\xD9");
    b.SetValueWord(ifd0, 1, exif);
    b.SetNextOf(ifd0, ifd1);
    b.SetValueWord(ifd1, 0, thumb + offsetDelta);
    return b.Block();
}

TEST(ExifReaderBlock, ThumbnailAndUserComment) {
    std::vector<uint8_t> block = ThumbnailBlock(9);
    CPXEXIFReader r;
    ASSERT_TRUE(r.LoadFromByteArray(block.data(), static_cast<uint32_t>(block.size()),
                                    kExifLoadThumbnail | kExifLoadUserComment));
    EXPECT_EQ(r.error, 0u);
    ASSERT_NE(r.Thumbnail(), nullptr);
    ASSERT_EQ(r.ThumbnailSize(), 9u);
    EXPECT_EQ(std::memcmp(r.Thumbnail(), "\xFF\xD8THUMB\xFF\xD9", 9), 0);
    // Eight bytes of character code and the five letters of the text: the reader hands out the
    // comment with its code in front.
    ASSERT_EQ(r.UserCommentSize(), 13u);
    EXPECT_EQ(std::memcmp(r.UserComment(), "ASCII\0\0\0hello", 13), 0);

    // The thumbnail ending at the block's last byte is accepted; a byte
    // more, or an offset past the end, gives 65 and a successful load.
    struct Case {
        uint32_t length, delta, error;
    } cases[] = {{9, 0, 0}, {10, 0, PX_ERR_EXIFTHUMBNAIL}, {0, 0, PX_ERR_EXIFTHUMBNAIL},
                 {9, 0x10000, PX_ERR_EXIFTHUMBNAIL}};
    for (const Case& c : cases) {
        std::vector<uint8_t> b = ThumbnailBlock(c.length, c.delta);
        CPXEXIFReader rr;
        EXPECT_TRUE(rr.LoadFromByteArray(b.data(), static_cast<uint32_t>(b.size()), kExifLoadThumbnail));
        EXPECT_EQ(rr.error, c.error) << c.length << " " << c.delta;
        // A rejected thumbnail leaves no pointer behind, so a caller can test the pointer alone.
        EXPECT_EQ(rr.Thumbnail() != nullptr, c.error == 0);
    }
}

TEST(ExifReaderBlock, MissingThumbnailAndCommentAreReportedNotFatal) {
    std::vector<uint8_t> block = OneDirBlock(false, {U16(274, {1})});
    CPXEXIFReader r;
    EXPECT_TRUE(r.LoadFromByteArray(block.data(), static_cast<uint32_t>(block.size()), kExifLoadThumbnail));
    EXPECT_EQ(r.error, PX_ERR_EXIFTHUMBNAIL);
    // A fresh reader, so that the error seen below can't be left over from the thumbnail load.
    CPXEXIFReader c;
    EXPECT_TRUE(c.LoadFromByteArray(block.data(), static_cast<uint32_t>(block.size()), kExifLoadUserComment));
    EXPECT_EQ(c.error, PX_ERR_EXIFMAKERNOTE);
}

// The mask picks the lists and the reader searches them in its own order: the interoperability
// directory comes before GPS however the mask is written.
TEST(ExifReaderBlock, QueriesByMask) {
    std::vector<uint8_t> block = DirectoriesBlock(true);
    CPXEXIFReader r;
    ASSERT_TRUE(r.LoadFromByteArray(block.data(), static_cast<uint32_t>(block.size()), 0));
    std::string s;
    // Tag 1 is in the interoperability directory and the GPS directory.
    EXPECT_TRUE(r.GetString(1, kExifMaskGps | kExifMaskInterop, s, 0));
    EXPECT_EQ(s, "R98");
    EXPECT_TRUE(r.GetString(1, kExifMaskGps, s, 0));
    EXPECT_EQ(s, "N");
    EXPECT_FALSE(r.GetString(274, kExifMaskExif, s, 0));
    EXPECT_EQ(r.error, PX_ERR_EXIFMISSING);

    int32_t entry = 0, base = 0;
    // Starts at 9 so that the 2 and the later 0 must have been written by the call.
    uint32_t flags = 9;
    EXPECT_TRUE(r.GetTagPos(274, kExifMaskIfd0, &entry, &base, &flags));
    // One entry, the make, comes before the orientation: 10 + 8 + 2 + 12 = 32.
    EXPECT_EQ(entry, 10 + 8 + 2 + 12);
    EXPECT_EQ(base, 10);
    EXPECT_EQ(flags, 2u);  // big-endian, not from a TIFF directory
    EXPECT_FALSE(r.GetTagPos(999, 0x3F, &entry, &base, &flags));
    EXPECT_EQ(entry, -1);
    EXPECT_EQ(base, -1);
    EXPECT_EQ(flags, 0u);

    HGLOBAL h = nullptr;
    uint32_t n = 0;
    ASSERT_TRUE(r.GetTagList(&h, &n, kExifMaskIfd0 | kExifMaskIfd1));
    // Four tags of IFD0 and one of IFD1.
    ASSERT_EQ(n, 5u);
    // Each record takes 8 bytes: the tag with its low byte first, a byte for the directory, a byte
    // for the type and then the count. The directory byte is 1 for IFD0 and 8 for IFD1, and the
    // fifth record starts at 4 * 8 = 32.
    const uint8_t* rec = static_cast<const uint8_t*>(h);
    EXPECT_EQ(rec[0] | rec[1] << 8, 271);
    EXPECT_EQ(rec[2], 1);
    EXPECT_EQ(rec[3], 2);
    EXPECT_EQ(rec[4], 4);  // count of "Cam" and its zero
    EXPECT_EQ(rec[32] | rec[33] << 8, 259);
    EXPECT_EQ(rec[34], 8);
    // The memory belongs to the caller, who has to free it after each successful call.
    GlobalFree(h);

    uint32_t type = 0;
    h = nullptr;
    ASSERT_TRUE(r.GetTagData(274, kExifMaskIfd0, &type, &h, &n));
    EXPECT_EQ(type, 3u);
    EXPECT_EQ(n, 2u);
    // The value comes back in host order although the block is big-endian.
    EXPECT_EQ(*static_cast<uint16_t*>(h), 6);
    GlobalFree(h);

    std::string list;
    // Lines follow the order of the lists, so the interoperability tag precedes the IFD1 tag
    // although the mask names IFD1 first.
    r.GetTagListText(list, kExifMaskIfd1 | kExifMaskInterop, 0);
    EXPECT_EQ(list, "0x0001, 4, InteroperabilityIndex, R98\n0x0103, 1, Compression, 6\n");
}

TEST(ExifReaderBlock, EmptyReaderListsNothing) {
    CPXEXIFReader r;
    HGLOBAL h = nullptr;
    uint32_t n = 7;
    EXPECT_TRUE(r.GetTagList(&h, &n, 0x3F));
    EXPECT_EQ(n, 0u);
    // Even an empty list gives a handle, which the caller must free like any other.
    EXPECT_NE(h, nullptr);
    GlobalFree(h);
}

}  // namespace
