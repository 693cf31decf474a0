// The EXIF writer and its block builder.
#include "codecs/metadata/exif_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codecs/metadata/exif_bytes.h"
#include "codecs/metadata/exif_reader.h"
#include "px6/px6_errors.h"

namespace {

// Result of one build; the bytes stay empty when it failed.
struct Built {
    bool ok = false;
    std::vector<uint8_t> bytes;
};

// Builds a block and moves it into a vector, so the tests have no handle to release. A successful
// BuildBlock passes the memory to the caller, who frees it with GlobalFree; after a failure the
// handle must still be null, which is checked here for every test that builds.
Built Build(CPXEXIFWriter& w, bool bigEndian = false) {
    Built b;
    HGLOBAL h = nullptr;
    uint32_t size = 0;
    b.ok = w.BuildBlock(&h, &size, bigEndian);
    if (b.ok) {
        // The handle itself serves as the address of the bytes, with no GlobalLock in between.
        const uint8_t* p = static_cast<const uint8_t*>(h);
        b.bytes.assign(p, p + size);
        GlobalFree(h);
    } else {
        EXPECT_EQ(h, nullptr);
    }
    return b;
}

// Positions count from the TIFF header, as the offsets stored in the block do. The header lies 10
// bytes in, after four zero bytes and "Exif" with its two zeros.
uint16_t U16At(const std::vector<uint8_t>& b, size_t tiffPos, bool be = false) { return px::GetU16(&b[10 + tiffPos], be); }
uint32_t U32At(const std::vector<uint8_t>& b, size_t tiffPos, bool be = false) { return px::GetU32(&b[10 + tiffPos], be); }

TEST(ExifWriter, LayoutOfTheSmallestBlock) {
    CPXEXIFWriter w(0);
    ASSERT_TRUE(w.AddTag(271, 2, 1, "Cam", kExifDirIfd0));
    ASSERT_TRUE(w.AddTag(36867, 2, 20, "2024:01:02 03:04:05", kExifDirExif));
    Built b = Build(w);
    ASSERT_TRUE(b.ok);
    ASSERT_EQ(b.bytes.size(), 92u);
    // The expected bytes contain zeros, hence memcmp with an explicit length. The first four
    // bytes, where a JPEG segment has its marker and length, are left zero by the writer.
    EXPECT_EQ(std::memcmp(b.bytes.data(), "\0\0\0\0Exif\0\0II\x2A\0\x08\0\0\0", 18), 0);
    // IFD0 starts at 8 with its two-byte count; the 12-byte entries follow at 10 and 22 and the
    // next offset at 34.
    EXPECT_EQ(U16At(b.bytes, 8), 2);  // 271 and 34665
    EXPECT_EQ(U16At(b.bytes, 10), 271);
    // AddTag was given a count of 1 for "Cam", but the stored count is 4: for text it comes from
    // the string and includes the terminating zero.
    EXPECT_EQ(U32At(b.bytes, 14), 4u);  // the Make count
    // Four bytes fit in the value word, so the text sits in the entry itself, at 10 + 8.
    EXPECT_EQ(std::memcmp(&b.bytes[10 + 18], "Cam\0", 4), 0);
    EXPECT_EQ(U16At(b.bytes, 22), 34665);
    EXPECT_EQ(U32At(b.bytes, 30), 42u);  // EXIF directory after IFD0's reserved 4 bytes
    EXPECT_EQ(U32At(b.bytes, 34), 0u);   // no IFD1
    EXPECT_EQ(U16At(b.bytes, 42), 1);
    // Twenty bytes don't fit in the value word, so it holds an offset: 42 + 2 for the count + 12
    // for the entry + 4 for the next offset = 60.
    EXPECT_EQ(U32At(b.bytes, 42 + 2 + 8), 60u);
    EXPECT_EQ(std::memcmp(&b.bytes[10 + 60], "2024:01:02 03:04:05", 20), 0);
}

TEST(ExifWriter, AddTagRules) {
    CPXEXIFWriter w(0);
    const uint16_t one = 1, six = 6;
    EXPECT_TRUE(w.AddTag(274, 3, 1, &one, kExifDirIfd0));
    // Adding a number that the directory already has replaces the tag, so the size stays 1 and the
    // later value wins.
    EXPECT_TRUE(w.AddTag(274, 3, 1, &six, kExifDirIfd0));
    ASSERT_EQ(w.Ifd0().Size(), 1u);
    std::string s;
    EXPECT_EQ(w.Ifd0()[0]->GetValueText(s, 0), "6");
    EXPECT_EQ(w.Ifd0()[0]->valueField, 0xFFFFFFFFu);
    EXPECT_TRUE(w.AddTag(999, 3, 1, nullptr, kExifDirIfd0));  // removing an absent tag
    EXPECT_EQ(w.error, 0u);
    // Null values mean removal, so this call takes the tag out again and succeeds just as it does
    // for an absent one.
    EXPECT_TRUE(w.AddTag(274, 3, 1, nullptr, kExifDirIfd0));
    EXPECT_TRUE(w.Ifd0().Empty());
    // In turn: types 0 and 13 lie outside 1 to 12, a count of zero, and a directory number past
    // the last one, 4. The final case shows that a removal has its directory checked as well.
    struct Bad {
        uint32_t type, count, dir;
        const void* values;
    } bad[] = {{0, 1, 0, &one}, {13, 1, 0, &one}, {3, 0, 0, &one}, {3, 1, 5, &one}, {3, 1, 5, nullptr}};
    for (const Bad& c : bad) {
        EXPECT_FALSE(w.AddTag(274, c.type, c.count, c.values, c.dir));
        EXPECT_EQ(w.error, PX_ERR_BADARG);
    }
    EXPECT_TRUE(w.AddTag(41729, 7, 1, "\x01", kExifDirExif));
    // Type 7 is remembered on the tag, so that the build can write it as UNDEFINED again.
    EXPECT_EQ(w.Exif()[0]->writeAsUndefined, 1);
    EXPECT_FALSE(w.SetThumbnail(nullptr, 4));
    EXPECT_EQ(w.error, PX_ERR_BADARG);
}

// A block needs at least one tag in both IFD0 and the EXIF directory. Either one alone makes the
// build fail with PX_ERR_EXIFWRITE.
TEST(ExifWriter, NeedsIfd0AndExifTags) {
    CPXEXIFWriter w(0);
    const uint16_t one = 1;
    w.AddTag(274, 3, 1, &one, kExifDirIfd0);
    EXPECT_FALSE(Build(w).ok);
    EXPECT_EQ(w.error, PX_ERR_EXIFWRITE);
    CPXEXIFWriter e(0);
    e.AddTag(274, 3, 1, &one, kExifDirExif);
    EXPECT_FALSE(Build(e).ok);
    EXPECT_EQ(e.error, PX_ERR_EXIFWRITE);
}

// Every type and every directory, built and read back, in both orders.
TEST(ExifWriter, RoundTripThroughTheReader) {
    for (bool be : {false, true}) {
        CPXEXIFWriter w(be ? 1 : 0);
        const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
        const int8_t sbytes[] = {-1, 2, -3};
        const uint16_t shorts[] = {1, 2, 3};
        const uint32_t longs[] = {0x80000000u, 7};
        const uint32_t rat[] = {1, 3, 72, 1};
        const int32_t srat[] = {-2, 3};
        const int16_t sshort[] = {-5};
        const int32_t slong[] = {-7, 8};
        const float f[] = {0.25f};
        const double d[] = {1.5, -2.0};
        // The count is far larger than the six bytes of the literal. Text has to be measured by
        // its terminating zero; using the count as a length would read past the string.
        ASSERT_TRUE(w.AddTag(271, 2, 0xFFFF, "Maker", kExifDirIfd0));
        // For rationals the count is the number of pairs, so four longs make a count of 2.
        ASSERT_TRUE(w.AddTag(282, 5, 2, rat, kExifDirIfd0));
        ASSERT_TRUE(w.AddTag(256, 4, 2, longs, kExifDirIfd0));
        ASSERT_TRUE(w.AddTag(258, 3, 3, shorts, kExifDirIfd0));
        // UNDEFINED data is taken by its count, four characters here without the terminating zero.
        ASSERT_TRUE(w.AddTag(36864, 7, 4, "0230", kExifDirExif));
        ASSERT_TRUE(w.AddTag(37380, 10, 1, srat, kExifDirExif));
        ASSERT_TRUE(w.AddTag(37500, 7, 6, bytes, kExifDirExif));
        ASSERT_TRUE(w.AddTag(1000, 6, 3, sbytes, kExifDirExif));
        ASSERT_TRUE(w.AddTag(1001, 8, 1, sshort, kExifDirExif));
        ASSERT_TRUE(w.AddTag(1002, 9, 2, slong, kExifDirExif));
        ASSERT_TRUE(w.AddTag(1003, 11, 1, f, kExifDirExif));
        ASSERT_TRUE(w.AddTag(1004, 12, 2, d, kExifDirExif));
        ASSERT_TRUE(w.AddTag(1, 2, 4, "R98", kExifDirInterop));
        // Tag number 0 is a valid GPS tag and must not be taken for an empty slot.
        ASSERT_TRUE(w.AddTag(0, 1, 4, "\x02\x02\0\0", kExifDirGps));
        ASSERT_TRUE(w.AddTag(259, 3, 1, shorts, kExifDirIfd1));
        std::vector<uint8_t> thumb(5000);
        // Neighbouring bytes differ, so a thumbnail copied from a shifted position would not
        // compare equal.
        for (size_t i = 0; i < thumb.size(); ++i) thumb[i] = static_cast<uint8_t>(i * 7);
        ASSERT_TRUE(w.SetThumbnail(thumb.data(), static_cast<uint32_t>(thumb.size())));
        Built b = Build(w, be);
        ASSERT_TRUE(b.ok);
        // The build adds pointer tags of its own; a second run must not pick up leftovers of the
        // first and grow the block.
        Built again = Build(w, be);
        EXPECT_EQ(again.bytes, b.bytes);  // building twice gives the same block

        CPXEXIFReader r;
        ASSERT_TRUE(r.LoadFromByteArray(b.bytes.data(), static_cast<uint32_t>(b.bytes.size()), kExifLoadThumbnail));
        EXPECT_EQ(r.error, 0u);
        EXPECT_EQ(r.IsBigEndian(), be);
        // The mask has one bit per directory: 1 IFD0, 2 EXIF, 4 interop, 8 IFD1, 16 GPS. The value
        // 0x80000000 must print as 2147483648, which shows that LONG stays unsigned, and 514 was
        // never added by the test: the build wrote it with the thumbnail's length.
        struct Expect {
            uint32_t tag, mask;
            const char* text;
        } expect[] = {
            {271, 1, "Maker"},        {282, 1, "1/3, 72/1"},        {256, 1, "2147483648, 7"},
            {258, 1, "1, 2, 3"},      {36864, 2, "x30, x32, x33, x30"}, {37380, 2, "-2/3"},
            {37500, 2, "x01, x02, x03, x04, x05, x06"},              {1000, 2, "-1, 2, -3"},
            {1001, 2, "-5"},          {1002, 2, "-7, 8"},            {1003, 2, "0.25000"},
            {1004, 2, "1.50000, -2.00000"}, {1, 4, "R98"},           {0, 16, "x02, x02, x00, x00"},
            {259, 8, "1"},            {514, 8, "5000"},
        };
        for (const Expect& e : expect) {
            std::string s;
            EXPECT_TRUE(r.GetString(e.tag, e.mask, s, 0)) << e.tag;
            EXPECT_EQ(s, e.text) << e.tag << (be ? " MM" : " II");
        }
        std::string t;
        ASSERT_TRUE(r.GetString(36864, 2, t, 0));
        uint32_t type = 0, size = 0;
        HGLOBAL h = nullptr;
        // The data comes in a new memory handle that the caller has to free.
        ASSERT_TRUE(r.GetTagData(36864, 2, &type, &h, &size));
        EXPECT_EQ(type, 7u);  // written as UNDEFINED
        GlobalFree(h);
        ASSERT_EQ(r.ThumbnailSize(), 5000u);
        EXPECT_EQ(std::memcmp(r.Thumbnail(), thumb.data(), 5000), 0);
        // IFD1 holds the thumbnail pointers; IFD0's next offset points at it.
        EXPECT_EQ(r.List(3).Size(), 3u);
    }
}

TEST(ExifWriter, CopyFromReaderClonesListsAndThumbnail) {
    CPXEXIFWriter w(0);
    w.AddTag(271, 2, 1, "Cam", kExifDirIfd0);
    w.AddTag(36867, 2, 1, "2024:01:02 03:04:05", kExifDirExif);
    w.AddTag(259, 3, 1, "\x06\x00", kExifDirIfd1);
    const uint8_t thumb[] = {0xFF, 0xD8, 0xFF, 0xD9};
    w.SetThumbnail(thumb, 4);
    Built b = Build(w, true);
    ASSERT_TRUE(b.ok);

    // Bit 0 asks the reader for the thumbnail, so the copy is tried once with and once without its
    // bytes.
    for (uint32_t flags : {0u, 1u}) {
        CPXEXIFReader r;
        ASSERT_TRUE(r.LoadFromByteArray(b.bytes.data(), static_cast<uint32_t>(b.bytes.size()), flags | 2));
        CPXEXIFWriter copy(0);
        ASSERT_TRUE(copy.CopyFromReader(r));
        // The source block was built big-endian, and the copy takes that over even though it was
        // created without any hint of it.
        EXPECT_TRUE(copy.IsBigEndian());
        EXPECT_EQ(copy.Ifd1().Size(), 3u);  // 259, 513 and 514 with the values they had
        EXPECT_EQ(copy.ThumbnailBytes().size(), flags ? 4u : 0u);
        Built again = Build(copy, false);
        ASSERT_TRUE(again.ok);
        CPXEXIFReader back;
        ASSERT_TRUE(back.LoadFromByteArray(again.bytes.data(), static_cast<uint32_t>(again.bytes.size()), 1));
        std::string s;
        EXPECT_TRUE(back.GetString(36867, 2, s, 0));
        EXPECT_EQ(s, "2024:01:02 03:04:05");
        // Without thumbnail bytes the copied 513 and 514 describe data that is no longer there.
        // The reader is asked for a thumbnail here and must find none in the rebuilt block.
        EXPECT_EQ(back.ThumbnailSize(), flags ? 4u : 0u);
    }
}

// Lists copied from a reader can hold a pointer number twice and in another
// type; the build writes one LONG pointer of its own.
TEST(ExifWriter, StalePointerTagsAreReplacedWhateverTheirType) {
    CPXEXIFWriter w(0);
    const uint16_t one = 1;
    w.AddTag(274, 3, 1, &one, kExifDirIfd0);
    w.AddTag(36867, 2, 1, "2024:01:02 03:04:05", kExifDirExif);
    for (int i = 0; i < 2; ++i) {
        // The tags go straight into the list because AddTag would replace the first with the
        // second. The test never deletes them; after Add they are left to the list.
        auto* stale = new CPXEXIFData::CEXIFTagSRat;
        const CPXEXIFData::SRational v = {-1, 1};
        const void* p = &v;
        stale->AddValues(&p, 1, 0);
        stale->tag = 34665;
        w.Ifd0().Add(stale);
    }
    Built b = Build(w);
    ASSERT_TRUE(b.ok);
    CPXEXIFReader r;
    ASSERT_TRUE(r.LoadFromByteArray(b.bytes.data(), static_cast<uint32_t>(b.bytes.size()), 0));
    // Tag 274 and a single pointer remain: both stale tags are gone and the build's own has taken
    // their place.
    EXPECT_EQ(r.List(0).Size(), 2u);
    EXPECT_EQ(FindTag(r.List(0), 34665)->type, 4);
    std::string s;
    // The EXIF tag can be reached just through the new pointer, so reading it proves that the
    // offset is right.
    EXPECT_TRUE(r.GetString(36867, kExifMaskExif, s, 0));
}

// A tag that reserves nothing while the sizes are summed and asks for more
// room when it is written, so the write runs out of the block.
class GrowingTag : public CPXEXIFData::CEXIFTagTyped<uint8_t, CPXEXIFData::detail::U8Traits> {
public:
    // The first call answers 0 and the later ones 4096, which makes the size pass and the write
    // pass disagree.
    uint32_t GetExtraDataSize() const override { return calls_++ == 0 ? 0 : 4096; }

private:
    // Mutable because the overridden method is const but has to count its calls.
    mutable int calls_ = 0;
};

TEST(ExifWriter, FailedBuildHandsOutNothing) {
    CPXEXIFWriter w(0);
    const uint16_t one = 1;
    w.AddTag(274, 3, 1, &one, kExifDirIfd0);
    auto* t = new GrowingTag;
    const uint8_t v[] = {1, 2, 3, 4, 5};
    const void* p = v;
    // Five bytes are one more than the value word holds, so the tag needs room outside its entry.
    t->AddValues(&p, 5, 0);
    t->tag = 1000;
    t->type = 7;
    w.Exif().Add(t);
    Built b = Build(w);  // checks that no block is handed out
    EXPECT_FALSE(b.ok);
    EXPECT_EQ(w.error, PX_ERR_UNSUPPORTED);

    // Directories of more than 65535 tags cannot be written: no memory is
    // handed out either.
    CPXEXIFWriter many(0);
    // Gives the EXIF directory its required tag; otherwise the build would fail for that reason
    // before the size of IFD0 mattered.
    many.AddTag(36867, 2, 1, "x", kExifDirExif);
    // The directory count is a 16-bit field, so 65536 is the first number of tags that does not
    // fit. The numbers run from 0 to 65535 without a repeat.
    for (uint32_t i = 0; i < 65536; ++i) {
        auto* u = new CPXEXIFData::CEXIFTagU16;
        const void* q = &one;
        u->AddValues(&q, 1, 0);
        u->tag = static_cast<uint16_t>(i);
        many.Ifd0().Add(u);
    }
    EXPECT_FALSE(Build(many).ok);
    EXPECT_EQ(many.error, PX_ERR_OUTOFMEMORY);
}

}  // namespace
