// EXIF tag objects and tag lists.
#include "codecs/metadata/exif_tag.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"

using namespace CPXEXIFData;

namespace {

// Exercises the tag classes on their own and then the lists that hold them. Make and Text are the
// shortcuts: one builds a tag of a given class from host-order values, the other returns its text.
// The tests follow a tag through its life: values are added, shown as text, copied out, cloned and
// written as a 12-byte directory entry with a separate data area for values that don't fit. The
// list tests cover replacing, removing, copying and listing tags, and writing a whole directory,
// where the entry and data positions advance separately.
template <typename Tag, typename T>
std::unique_ptr<Tag> Make(std::vector<T> values) {
    auto t = std::make_unique<Tag>();
    const void* p = values.data();
    t->AddValues(&p, static_cast<uint32_t>(values.size()), 0);
    return t;
}

// With decimal 0 a rational is shown as a fraction, with 1 as a quotient with five decimals.
std::string Text(const CEXIFTagBase& t, uint32_t decimal = 0) {
    std::string s;
    return t.GetValueText(s, decimal);
}

TEST(ExifTag, ValueTextsOfEveryClass) {
    struct Case {
        std::unique_ptr<CEXIFTagBase> tag;
        uint32_t decimal;
        const char* text;
    };
    // Filled one by one because the cases hold a unique_ptr, which can't be copied out of an
    // initializer list.
    std::vector<Case> cases;
    cases.push_back({Make<CEXIFTagU8, uint8_t>({0x10, 0x0F, 0xAB, 0}), 0, "x10, x0f, xab, x00"});
    cases.push_back({Make<CEXIFTagI8, int8_t>({-5, 7}), 0, "-5, 7"});
    cases.push_back({Make<CEXIFTagU16, uint16_t>({65535, 3}), 0, "65535, 3"});
    cases.push_back({Make<CEXIFTagI16, int16_t>({-32768}), 0, "-32768"});
    cases.push_back({Make<CEXIFTagU32, uint32_t>({0x80000000u, 4294967295u}), 0, "2147483648, 4294967295"});
    cases.push_back({Make<CEXIFTagI32, int32_t>({-1, 2}), 0, "-1, 2"});
    cases.push_back({Make<CEXIFTagURat, URational>({{1, 3}, {5, 0}}), 0, "1/3, 5/0"});
    // A zero denominator gives 0.0 and is not divided by.
    cases.push_back({Make<CEXIFTagURat, URational>({{1, 3}, {5, 0}}), 1, "0.33333, 0.0"});
    cases.push_back({Make<CEXIFTagSRat, SRational>({{-1, 4}, {3, 0}}), 0, "-1/4, 3/0"});
    cases.push_back({Make<CEXIFTagSRat, SRational>({{-1, 4}, {3, 0}}), 1, "-0.25000, 0.0"});
    cases.push_back({Make<CEXIFTagR4, float>({1.5f}), 1, "1.50000"});  // the flag affects rationals only
    cases.push_back({Make<CEXIFTagR8, double>({-2.25, 0.1}), 0, "-2.25000, 0.10000"});
    cases.push_back({Make<CEXIFTagU16, uint16_t>({}), 0, ""});
    for (const Case& c : cases) EXPECT_EQ(Text(*c.tag, c.decimal), c.text) << c.tag->typeName;
}

// The tags are made without values, so name and type must come from the constructors. The type is
// a plain field that can be overwritten later.
TEST(ExifTag, TypeNamesAndDefaultTypes) {
    struct Case {
        std::unique_ptr<CEXIFTagBase> tag;
        const char* name;
        uint16_t type;
    };
    Case cases[] = {
        {std::make_unique<CEXIFTagU8>(), "U8", 6},    {std::make_unique<CEXIFTagI8>(), "I8", 1},
        {std::make_unique<CEXIFTagU16>(), "U16", 3},  {std::make_unique<CEXIFTagI16>(), "I16", 8},
        {std::make_unique<CEXIFTagU32>(), "U32", 4},  {std::make_unique<CEXIFTagI32>(), "I32", 9},
        {std::make_unique<CEXIFTagURat>(), "UR", 5},  {std::make_unique<CEXIFTagSRat>(), "SR", 10},
        {std::make_unique<CEXIFTagR4>(), "R4", 11},   {std::make_unique<CEXIFTagR8>(), "R8", 12},
        {std::make_unique<CEXIFTagASCII>(), "A", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.tag->typeName, c.name);
        EXPECT_EQ(c.tag->type, c.type) << c.name;
    }
}

TEST(ExifTag, AsciiKeepsTextUpToZeroAndCountAsGiven) {
    CEXIFTagASCII t;
    const char text[] = "Cam\0junk";
    const void* p = text;
    // The eight bytes are Cam, its zero and junk. The text stops at the zero while the count stays
    // at 8.
    t.AddValues(&p, 8, 0);
    EXPECT_EQ(t.count, 8u);
    EXPECT_EQ(Text(t), "Cam");
    const char second[] = "Two";
    p = second;
    t.AddValues(&p, 4, 0);
    EXPECT_EQ(t.count, 4u);  // the last count, not a running total
    EXPECT_EQ(Text(t), "Cam, Two");
    // Four bytes for each text with its zero, so this size covers both texts although the count
    // covers only the last one.
    EXPECT_EQ(t.GetExtraDataSize(), 8u);
    HGLOBAL h = nullptr;
    uint32_t size = 0;
    t.CopyValues(&h, &size);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(size, 8u);
    // The copy has each text with its own zero; the comma and space appear only in the display
    // text.
    EXPECT_EQ(std::memcmp(h, "Cam\0Two\0", 8), 0);
    GlobalFree(h);
}

TEST(ExifTag, RawValuesSwapPerElement) {
    const uint8_t be16[] = {0x01, 0x02, 0x00, 0x04};
    CEXIFTagU16 s;
    // The last argument says that the bytes are big-endian: 01 02 is 258. Read as little-endian
    // below, the same bytes give 513, and 00 04 gives 1024.
    s.AddRawValues(be16, 2, 1);
    EXPECT_EQ(Text(s), "258, 4");
    CEXIFTagU16 le;
    le.AddRawValues(be16, 2, 0);
    EXPECT_EQ(Text(le), "513, 1024");
    const uint8_t rat[] = {0, 0, 0, 1, 0, 0, 0, 3};
    CEXIFTagURat r;
    // The two 32-bit halves are swapped separately. Reversing all eight bytes at once would also
    // exchange numerator and denominator and give 3/1.
    r.AddRawValues(rat, 1, 1);
    EXPECT_EQ(Text(r), "1/3");
    const uint8_t dbl[] = {0x3F, 0xF8, 0, 0, 0, 0, 0, 0};
    CEXIFTagR8 d;
    // A double is swapped as one unit of eight bytes: 3F F8 followed by zeros is 1.5.
    d.AddRawValues(dbl, 1, 1);
    EXPECT_EQ(Text(d), "1.50000");
    EXPECT_EQ(d.count, 1u);
}

// Extra data is what goes outside the entry. For most classes four bytes or fewer count as none:
// two 16-bit values give 0, three give 6.
TEST(ExifTag, ExtraDataSizes) {
    EXPECT_EQ((Make<CEXIFTagU16, uint16_t>({1, 2})->GetExtraDataSize()), 0u);
    EXPECT_EQ((Make<CEXIFTagU16, uint16_t>({1, 2, 3})->GetExtraDataSize()), 6u);
    EXPECT_EQ((Make<CEXIFTagU8, uint8_t>({1, 2, 3, 4})->GetExtraDataSize()), 0u);
    EXPECT_EQ((Make<CEXIFTagU8, uint8_t>({1, 2, 3, 4, 5})->GetExtraDataSize()), 5u);
    EXPECT_EQ((Make<CEXIFTagI8, int8_t>({1, 2})->GetExtraDataSize()), 2u);  // always its full size
    EXPECT_EQ((Make<CEXIFTagU32, uint32_t>({1})->GetExtraDataSize()), 0u);
    EXPECT_EQ((Make<CEXIFTagURat, URational>({{1, 2}})->GetExtraDataSize()), 8u);
    CEXIFTagASCII a;
    const void* p = "abc";
    a.AddValues(&p, 4, 0);
    EXPECT_EQ(a.GetExtraDataSize(), 4u);  // counted although written inside the entry
}

// Writes one tag at entry 0 with its data area at 12, in a block of `size`.
std::vector<uint8_t> WriteOne(CEXIFTagBase& t, bool bigEndian, uint32_t* extra, uint32_t size = 64) {
    // The 0xEE filling makes a stray write visible. The 12 entry bytes are cleared first because
    // the tests expect the unused part of the value word to be zero, as after a single 16-bit
    // value.
    std::vector<uint8_t> block(size, 0xEE);
    std::memset(block.data(), 0, 12);
    uint32_t written = t.Write(block.data(), 0, 12, size, extra, bigEndian ? 1 : 0);
    // The result is a number of bytes, not a position: the 12 of the entry plus the values stored
    // outside. Four 32-bit values give 28 wherever the data area starts.
    EXPECT_EQ(written, 12 + *extra);
    return block;
}

TEST(ExifTag, WriteInsideAndOutsideTheEntry) {
    auto two = Make<CEXIFTagU16, uint16_t>({0x0102, 0x0304});
    two->tag = 274;
    // Starts at 1 so that the 0 below must have been set by Write.
    uint32_t extra = 1;
    std::vector<uint8_t> b = WriteOne(*two, false, &extra);
    EXPECT_EQ(extra, 0u);
    // Tag 274 is 0x0112 and comes out as 12 01, followed by type 3, count 2 and both values inside
    // the value word.
    const uint8_t le[] = {0x12, 0x01, 3, 0, 2, 0, 0, 0, 0x02, 0x01, 0x04, 0x03};
    EXPECT_EQ(std::memcmp(b.data(), le, 12), 0);
    b = WriteOne(*two, true, &extra);
    const uint8_t be[] = {0x01, 0x12, 0, 3, 0, 0, 0, 2, 0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(std::memcmp(b.data(), be, 12), 0);

    auto three = Make<CEXIFTagU16, uint16_t>({1, 2, 3});
    three->tag = 258;
    b = WriteOne(*three, false, &extra);
    EXPECT_EQ(extra, 6u);
    // Three values need six bytes, so the value word holds their offset, 12, instead.
    const uint8_t entry[] = {0x02, 0x01, 3, 0, 3, 0, 0, 0, 12, 0, 0, 0};
    EXPECT_EQ(std::memcmp(b.data(), entry, 12), 0);
    const uint8_t data[] = {1, 0, 2, 0, 3, 0};
    EXPECT_EQ(std::memcmp(b.data() + 12, data, 6), 0);
    EXPECT_EQ(b[18], 0xEE);  // nothing past the values

    // One short value: the unused bytes of the value word stay zero.
    auto one = Make<CEXIFTagU16, uint16_t>({7});
    b = WriteOne(*one, false, &extra);
    EXPECT_EQ(b[8], 7);
    EXPECT_EQ(b[10], 0);
    EXPECT_EQ(b[11], 0);
}

TEST(ExifTag, WriteAsUndefinedAndAsciiInline) {
    auto u = Make<CEXIFTagU8, uint8_t>({'0', '2', '3', '0'});
    u->tag = 36864;
    u->type = 1;
    // The flag overrides the type when writing: the entry gets 7 although the tag's own type is 1.
    u->writeAsUndefined = 1;
    uint32_t extra = 0;
    std::vector<uint8_t> b = WriteOne(*u, false, &extra);
    EXPECT_EQ(b[2], 7);
    EXPECT_EQ(std::memcmp(b.data() + 8, "0230", 4), 0);

    CEXIFTagASCII a;
    const void* p = "abc";
    a.AddValues(&p, 4, 0);
    b = WriteOne(a, false, &extra);
    // Here nothing is stored outside, while GetExtraDataSize gives 4 for the same text. Space
    // planned from that size can be larger than what gets written.
    EXPECT_EQ(extra, 0u);
    EXPECT_EQ(std::memcmp(b.data() + 8, "abc\0", 4), 0);
}

TEST(ExifTag, PaddedAsciiCountNeverExceedsTheBytesWritten) {
    // A text that came from a file with zero padding: count 10, text "Cam".
    CEXIFTagASCII a;
    // The three letters and a zero fit the value word. Written with the count of 10, the entry
    // would tell readers to treat those four bytes as an offset.
    a.AddRawValues("Cam\0\0\0\0\0\0\0", 10, 0);
    uint32_t extra = 0;
    std::vector<uint8_t> b = WriteOne(a, false, &extra);
    EXPECT_EQ(b[4], 4);  // readers of the entry find the value inside it
    EXPECT_EQ(std::memcmp(b.data() + 8, "Cam\0", 4), 0);
}

TEST(ExifTag, WriteRefusesValuesPastTheBlock) {
    // Four values of four bytes need 16 bytes outside the entry.
    auto t = Make<CEXIFTagU32, uint32_t>({1, 2, 3, 4});
    std::vector<uint8_t> block(24, 0);
    uint32_t extra = 0;
    try {
        t->Write(block.data(), 0, 12, 24, &extra, 0);  // 16 bytes from 12 pass 24
        FAIL() << "no exception";
    } catch (const PXException& e) {
        EXPECT_EQ(e.Code(), PX_ERR_UNSUPPORTED);
        EXPECT_STREQ(e.what(), "Out of bounds in EXIF tag write");
    }
    try {
        // The size is compared with the whole block before the position is looked at, hence the
        // other message.
        t->Write(block.data(), 0, 12, 8, &extra, 0);  // 16 bytes in a block of 8
        FAIL() << "no exception";
    } catch (const PXException& e) {
        EXPECT_STREQ(e.what(), "Tag data size greater than allocated buffer");
    }
    // A value ending exactly at the block's end fits.
    EXPECT_EQ(t->Write(block.data(), 0, 8, 24, &extra, 0), 28u);
}

TEST(ExifTag, CloneCopiesFieldsAndValues) {
    auto t = Make<CEXIFTagSRat, SRational>({{-1, 2}});
    t->name = "ExposureBiasValue";
    t->tag = 37380;
    t->count = 1;
    t->valueField = 99;
    t->entryOffset = 40;
    t->offsetBase = 10;
    t->bigEndian = 1;
    t->fromTiffDirectory = 1;
    t->writeAsUndefined = 1;
    // Clone returns an owning raw pointer through the base class, so the unique_ptr takes it over.
    std::unique_ptr<CEXIFTagBase> c(t->Clone());
    ASSERT_NE(c, nullptr);
    // The copy must keep its real class, because the text and the writing depend on it.
    EXPECT_NE(dynamic_cast<CEXIFTagSRat*>(c.get()), nullptr);
    EXPECT_EQ(c->name, t->name);
    EXPECT_EQ(c->typeName, "SR");
    EXPECT_EQ(c->tag, 37380);
    EXPECT_EQ(c->valueField, 99u);
    EXPECT_EQ(c->entryOffset, 40);
    EXPECT_EQ(c->offsetBase, 10);
    // Each flag is 1, so the sum is 3 only if all three were copied.
    EXPECT_EQ(c->bigEndian + c->fromTiffDirectory + c->writeAsUndefined, 3);
    EXPECT_EQ(Text(*c), "-1/2");
}

TEST(ExifTag, CopyValuesHostOrderAndNothingForEmpty) {
    auto t = Make<CEXIFTagU16, uint16_t>({0x0102, 0x0304});
    HGLOBAL h = nullptr;
    uint32_t size = 0;
    t->CopyValues(&h, &size);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(size, 4u);
    // The low byte comes first, as 0x0102 lies in memory on a little-endian host.
    const uint8_t expect[] = {2, 1, 4, 3};
    EXPECT_EQ(std::memcmp(h, expect, 4), 0);
    GlobalFree(h);
    // Drops the values but leaves the count, so a count above zero doesn't prove that a tag has
    // values.
    t->ClearValues();
    EXPECT_EQ(t->count, 2u);  // the count stays
    // A made-up handle that is never used or freed. It shows that with no values CopyValues sets
    // the size to 0 and leaves the handle alone.
    HGLOBAL untouched = reinterpret_cast<HGLOBAL>(0x1);
    t->CopyValues(&untouched, &size);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(untouched, reinterpret_cast<HGLOBAL>(0x1));
}

TEST(ExifTagList, FindReplaceRemoveCopy) {
    EXIFTagList list;
    auto add = [&](uint16_t tag, uint16_t v) {
        auto t = Make<CEXIFTagU16, uint16_t>({v});
        t->tag = tag;
        // The tag is released from its unique_ptr because the list takes it over.
        AddOrReplaceTag(list, t.release());
    };
    add(274, 1);
    add(256, 10);
    add(274, 6);
    ASSERT_EQ(list.Size(), 2u);
    EXPECT_EQ(list[0]->tag, 256);  // the replacement goes to the end
    std::string s;
    EXPECT_TRUE(GetTagValueText(list, 274, s, 0));
    EXPECT_EQ(s, "6");
    EXPECT_FALSE(GetTagValueText(list, 999, s, 0));
    // A failed lookup empties the string, so the 6 of the earlier call doesn't linger.
    EXPECT_EQ(s, "");
    EXPECT_TRUE(HasTag(list, 256));
    RemoveTag(list, 256);
    // Removing a tag that is no longer there does nothing.
    RemoveTag(list, 256);
    EXPECT_FALSE(HasTag(list, 256));

    EXIFTagList copy;
    add(257, 20);
    ASSERT_TRUE(CopyTagList(copy, list));
    ASSERT_EQ(copy.Size(), 2u);
    // The copy has tag objects of its own, so changing or freeing one list leaves the other
    // intact.
    EXPECT_NE(copy[0], list[0]);
    EXPECT_EQ(copy[1]->tag, 257);
    // Two entries of 12 bytes; the directory's count and next offset are not included.
    EXPECT_EQ(EntryBytes(copy), 24u);
    uint32_t type = 0, size = 0;
    HGLOBAL h = nullptr;
    EXPECT_TRUE(GetTagValues(copy, 257, &type, &h, &size));
    EXPECT_EQ(type, 3u);
    EXPECT_EQ(size, 2u);
    GlobalFree(h);
}

TEST(ExifTagList, FormatTagId) {
    struct Case {
        uint32_t tag;
        const char* text;
    } cases[] = {{1, "0x0001"}, {15, "0x000F"}, {16, "0x0010"}, {271, "0x010F"}, {4095, "0x0FFF"},
                 {4096, "0x1000"}, {34665, "0x8769"}};
    for (const Case& c : cases) EXPECT_EQ(FormatTagId(c.tag), c.text);
}

TEST(ExifTagList, TagListTextForms) {
    EXIFTagList list;
    auto a = std::make_unique<CEXIFTagASCII>();
    const void* p = "Cam";
    a->AddValues(&p, 4, 0);
    a->tag = 271;
    a->name = "Make";
    list.Add(a.release());
    auto r = Make<CEXIFTagURat, URational>({{1, 3}});
    r->tag = 33434;
    r->name = "ExposureTime";
    list.Add(r.release());
    std::string s;
    // The flags choose the columns. With 0 a line has tag, count, name and value, 0x200 puts the
    // type behind the tag, and 0x100 leaves only name and value. The last argument is the decimal
    // switch for rationals.
    EXPECT_EQ(TagListText(list, s, 0, 0), "0x010F, 4, Make, Cam\n0x829A, 1, ExposureTime, 1/3\n");
    s.clear();
    EXPECT_EQ(TagListText(list, s, 0x200, 1), "0x010F, 2, 4, Make, Cam\n0x829A, 5, 1, ExposureTime, 0.33333\n");
    s.clear();
    EXPECT_EQ(TagListText(list, s, 0x100, 0), "Make, Cam\nExposureTime, 1/3\n");

    // A long value is cut to 100 characters and "..." in the long form only.
    EXIFTagList longList;
    auto l = std::make_unique<CEXIFTagASCII>();
    std::string text(150, 'a');
    p = text.c_str();
    l->AddValues(&p, 151, 0);
    l->tag = 270;
    l->name = "ImageDescription";
    longList.Add(l.release());
    s.clear();
    TagListText(longList, s, 0, 0);
    // The count column still says 151, the full length with its zero, although the text is cut.
    EXPECT_EQ(s, "0x010E, 151, ImageDescription, " + std::string(100, 'a') + "...\n");
    s.clear();
    TagListText(longList, s, 0x100, 0);
    EXPECT_EQ(s, "ImageDescription, " + text + "\n");
}

TEST(ExifTagList, WriteIfdPlacesEntriesAndValues) {
    EXIFTagList list;
    auto a = Make<CEXIFTagU16, uint16_t>({1, 2, 3});
    a->tag = 258;
    list.Add(a.release());
    auto b = Make<CEXIFTagU32, uint32_t>({7});
    b->tag = 256;
    list.Add(b.release());
    std::vector<uint8_t> block(64, 0);
    // The data area starts behind the directory: 2 bytes of count, two entries of 12 bytes and 4
    // bytes for the next offset make 30.
    uint32_t entry = 0, data = 30;
    EXPECT_TRUE(WriteIFD(list, block.data(), &entry, &data, 64, 1));
    // Both positions are moved on for the caller: the entries end at 2 + 24 = 26, where the next
    // offset belongs, and the six value bytes end at 36.
    EXPECT_EQ(entry, 26u);
    EXPECT_EQ(data, 36u);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[1], 2);  // big-endian count
    // WriteIFD stores each entry's position in its tag. Tag 258 stays before 256, so entries are
    // written in list order and are not sorted.
    EXPECT_EQ(list[0]->entryOffset, 2);
    EXPECT_EQ(list[1]->entryOffset, 14);
    EXPECT_EQ(block[13], 30);  // offset of the first tag's values
    EXPECT_EQ(block[31], 1);
    // The value word of the second entry covers bytes 22 to 25, and in big-endian order the 7 is
    // in the last of them.
    EXPECT_EQ(block[25], 7);
}

}  // namespace
