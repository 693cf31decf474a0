// The thread's JPEG marker and comment lists through the public interface,
// and what the readers do with malformed JPEG data.
#include "jpeg_test_util.h"

namespace {

using namespace jpegtest;

// A small JPEG (our writer, no extra markers) with segments spliced in
// after its start-of-image marker.
Bytes WithSegments(const std::vector<Segment>& segments) {
    // The pixel content does not matter here; the image only supplies a valid frame and scan
    // behind the spliced segments.
    Image im = Pattern(8, 8, 3);
    Bytes base = WriteJpeg(im, 75);
    Bytes out(base.begin(), base.begin() + 2);
    for (const Segment& s : segments) {
        // A JPEG segment length counts its own two bytes but not the marker: a 1000-byte payload
        // gives 1002, written as 03 EA. Only 16 bits are stored, so a payload must not exceed
        // 65533 bytes.
        const size_t len = s.payload.size() + 2;
        out.insert(out.end(), {0xFF, s.code, uint8_t(len >> 8), uint8_t(len & 0xFF)});
        out.insert(out.end(), s.payload.begin(), s.payload.end());
    }
    // The rest of the base file follows unchanged, so the writer's own APP0 comes after the
    // spliced segments instead of directly behind the start-of-image marker.
    out.insert(out.end(), base.begin() + 2, base.end());
    return out;
}

// The source is closed before returning. What the tests query afterwards therefore comes from the
// thread's lists, which must not depend on the source staying open.
BOOL ReadMarkers(const Bytes& file) {
    HPXIO src = px6_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
    BOOL ok = px6_ReadJPGMarkers(src, 0);
    px6_CloseSource(src);
    return ok;
}

std::string TakeText(HGLOBAL block) {
    std::string s = block ? static_cast<const char*>(block) : "<none>";
    if (block) GlobalFree(block);
    return s;
}

// The lists belong to the thread and outlive a single test. They are emptied before and after each
// one, so neither an earlier test nor a failed assertion can leave entries that shift the counts
// and indexes.
class JpegMarkersTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        px6_ClearJPGInputMarkers();
        px6_ClearJPGInputText();
        px6_ClearJPGOutputMarkers();
        px6_ClearJPGOutputText();
    }
};

TEST_F(JpegMarkersTest, ReadKeepsCommentsAndApp1ToApp14Whole) {
    Bytes exif(1000);
    // The values run through i * 7 modulo 256, starting with 0 and meeting zero again at i = 256.
    // A reader that treated the payload as text would cut it and fail the comparison below.
    for (size_t i = 0; i < exif.size(); ++i) exif[i] = uint8_t(i * 7);
    const Bytes file = WithSegments({
        {0xE1, exif},
        {0xFE, Bytes({'o', 'n', 'e', 0, 'c', 'u', 't'})},  // cut at the zero byte
        {0xEF, Bytes(20000, 'z')},                         // APP15: not kept (skipped over several reads)
        {0xEE, Bytes({'A', 'd', 'o', 'b', 'e'})},
        {0xFE, Bytes()},                                    // an empty comment is kept
        {0xE5, Bytes()},                                    // an empty APP5 is not
    });
    ASSERT_TRUE(ReadMarkers(file));
    EXPECT_EQ(px6_GetLastError(), 0u);

    ASSERT_EQ(px6_GetJPGInputMarkerCount(), 2u);  // no JFIF APP0, no APP15
    DWORD len = 0, code = 0;
    ASSERT_TRUE(px6_GetJPGInputMarkerInfo(0, &len, &code));
    // An input marker is stored with its segment header: two marker bytes, two length bytes and
    // the 1000 payload bytes make 1004.
    EXPECT_EQ(len, 1004u);
    EXPECT_EQ(code, 0xE1u);
    HGLOBAL block = nullptr;
    ASSERT_TRUE(px6_GetJPGInputMarker(0, &block, &len, &code));
    ASSERT_NE(block, nullptr);
    const BYTE* p = static_cast<const BYTE*>(block);
    EXPECT_EQ(Bytes(p, p + 4), Bytes({0xFF, 0xE1, 0x03, 0xEA}));
    EXPECT_EQ(Bytes(p + 4, p + 1004), exif);
    GlobalFree(block);
    // Entries keep the file's order, and skipped segments leave no gap: APP14 follows APP1
    // directly at index 1. Its length is 4 header bytes plus the 5 of "Adobe".
    ASSERT_TRUE(px6_GetJPGInputMarkerInfo(1, &len, &code));
    EXPECT_EQ(code, 0xEEu);
    EXPECT_EQ(len, 9u);

    ASSERT_EQ(px6_GetJPGInputTextCount(), 2u);
    EXPECT_EQ(TakeText(px6_GetJPGInputText(0)), "one");
    EXPECT_EQ(TakeText(px6_GetJPGInputText(1)), "");

    // A second read replaces what the first found; decoding pixels does not
    // touch the lists.
    LineRead r = ReadLines(file, 24, 0);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(px6_GetJPGInputMarkerCount(), 2u);
    ASSERT_TRUE(ReadMarkers(WriteJpeg(Pattern(8, 8, 3), 75)));
    EXPECT_EQ(px6_GetJPGInputMarkerCount(), 0u);
    EXPECT_EQ(px6_GetJPGInputTextCount(), 0u);
}

TEST_F(JpegMarkersTest, IndexesAndOutputPointersAreChecked) {
    ASSERT_TRUE(ReadMarkers(WithSegments({{0xE1, Bytes({1, 2, 3})}, {0xFE, Bytes({'c'})}})));
    // The outputs start with values the call would not produce, so the checks below prove that a
    // failed call really resets them. The pointer is never dereferenced or freed.
    HGLOBAL block = reinterpret_cast<HGLOBAL>(1);
    DWORD len = 7, code = 7;
    // The file held one marker and one comment, so index 1 is the first one out of range in both
    // lists.
    EXPECT_FALSE(px6_GetJPGInputMarker(1, &block, &len, &code));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(code, 0u);
    len = code = 7;
    EXPECT_FALSE(px6_GetJPGInputMarkerInfo(1, &len, &code));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(px6_GetJPGInputText(1), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // The output list is empty after SetUp, so even index 0 is out of range.
    EXPECT_FALSE(px6_GetJPGOutputMarker(0, &block, &len, &code));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    // NULL outputs are refused (the others still zeroed).
    EXPECT_FALSE(px6_GetJPGInputMarkerInfo(0, nullptr, &code));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_GetJPGInputMarkerInfo(0, &len, nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // The earlier failed call set block to null, so it is loaded again to make the reset visible.
    block = reinterpret_cast<HGLOBAL>(1);
    EXPECT_FALSE(px6_GetJPGInputMarker(0, &block, nullptr, &code));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(block, nullptr);
    EXPECT_FALSE(px6_GetJPGInputMarker(0, nullptr, &len, &code));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_GetJPGOutputMarker(0, &block, &len, nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_ReadJPGMarkers(nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

// The edits build on one another, and the table further down describes the list after all of them.
// Inserting or moving a call changes the expected entries.
TEST_F(JpegMarkersTest, OutputListEditing) {
    const BYTE a[] = {1, 2, 3}, b[] = {9, 8}, c[] = {5};
    ASSERT_TRUE(px6_AddJPGOutputMarker(a, 3, 0xE1));
    ASSERT_TRUE(px6_AddJPGOutputMarker(b, 2, 0xE3));

    // Length 0 or no data stores nothing and says so.
    EXPECT_FALSE(px6_AddJPGOutputMarker(a, 0, 0xE4));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_AddJPGOutputMarker(nullptr, 3, 0xE4));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_GetJPGOutputMarkerCount(), 2u);

    // Replace: the first entry with the code gets the data; a new code is added.
    EXPECT_TRUE(px6_ReplaceJPGOutputMarker(0xE3, c, 1, 0));
    // No entry has the code 0xEA yet, so this one is appended as index 2.
    EXPECT_TRUE(px6_ReplaceJPGOutputMarker(0xEA, b, 2, 0));
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_FALSE(px6_ReplaceJPGOutputMarker(0xEB, b, 0, 0));  // adding nothing fails as the add does
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // Set: entry 0 gets new data and code.
    EXPECT_TRUE(px6_SetJPGOutputMarker(0, b, 2, 0xE7));
    // Index 3 is one past the last of three entries. Setting does not append, unlike replacing
    // with a new code.
    EXPECT_FALSE(px6_SetJPGOutputMarker(3, b, 2, 0xE7));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    struct Expect {
        DWORD code;
        Bytes data;
    } expect[] = {{0xE7, {9, 8}}, {0xE3, {5}}, {0xEA, {9, 8}}};
    ASSERT_EQ(px6_GetJPGOutputMarkerCount(), 3u);
    for (DWORD i = 0; i < 3; ++i) {
        HGLOBAL block = nullptr;
        DWORD len = 0, code = 0;
        ASSERT_TRUE(px6_GetJPGOutputMarker(i, &block, &len, &code));
        EXPECT_EQ(code, expect[i].code);
        // Output markers hold the bare payload, so {9, 8} comes back with length 2 and without the
        // four header bytes an input marker carries.
        EXPECT_EQ(Bytes(static_cast<BYTE*>(block), static_cast<BYTE*>(block) + len), expect[i].data);
        GlobalFree(block);
    }

    // An entry set to no data is still there and can be fetched.
    ASSERT_TRUE(px6_SetJPGOutputMarker(2, nullptr, 0, 0xEC));
    HGLOBAL empty = nullptr;
    DWORD emptyLen = 9, emptyCode = 0;
    EXPECT_TRUE(px6_GetJPGOutputMarker(2, &empty, &emptyLen, &emptyCode));
    // Even a zero-length entry yields a real block, which the caller must free like the others.
    EXPECT_NE(empty, nullptr);
    EXPECT_EQ(emptyLen, 0u);
    EXPECT_EQ(emptyCode, 0xECu);
    GlobalFree(empty);

    EXPECT_TRUE(px6_AddJPGOutputText("comment"));
    EXPECT_FALSE(px6_AddJPGOutputText(nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_TRUE(px6_ClearJPGOutputMarkers());
    EXPECT_EQ(px6_GetJPGOutputMarkerCount(), 0u);
}

// The input list stores whole segments and the output list bare payloads, so the copy has to strip
// four bytes per marker. Otherwise the writer would put a second header in front of the first.
TEST_F(JpegMarkersTest, CopyInputToOutputDropsTheSegmentHeaders) {
    const Bytes payload = {'E', 'x', 'i', 'f', 0, 0, 1, 2, 3};
    ASSERT_TRUE(ReadMarkers(WithSegments({{0xFE, Bytes({'h', 'i'})}, {0xE1, payload}, {0xED, Bytes({7})}})));
    // These old entries must vanish: the copy replaces the output lists, so the marker count
    // becomes 2 and not 3, and "hi" is the only comment written later.
    const BYTE old[] = {1};
    ASSERT_TRUE(px6_AddJPGOutputMarker(old, 1, 0xE9));
    ASSERT_TRUE(px6_AddJPGOutputText("old"));
    ASSERT_TRUE(px6_CopyJPGInputMetadataToOutputMetadata());
    ASSERT_EQ(px6_GetJPGOutputMarkerCount(), 2u);
    HGLOBAL block = nullptr;
    DWORD len = 0, code = 0;
    ASSERT_TRUE(px6_GetJPGOutputMarker(0, &block, &len, &code));
    EXPECT_EQ(code, 0xE1u);
    EXPECT_EQ(Bytes(static_cast<BYTE*>(block), static_cast<BYTE*>(block) + len), payload);
    GlobalFree(block);

    // Writing with the copied lists reproduces the segments.
    std::vector<Segment> segs = HeaderSegments(WriteJpeg(Pattern(8, 8, 3), 75));
    // Index 0 is the writer's own APP0. The comment comes next and then the markers in list order.
    ASSERT_GE(segs.size(), 4u);
    EXPECT_EQ(segs[1].code, 0xFE);
    EXPECT_EQ(segs[1].payload, Bytes({'h', 'i'}));
    EXPECT_EQ(segs[2].code, 0xE1);
    EXPECT_EQ(segs[2].payload, payload);
    EXPECT_EQ(segs[3].code, 0xED);
}

// All four lists get one entry first. After a clear, a neighbouring list is counted as well, so a
// call that emptied too much would show up.
TEST_F(JpegMarkersTest, ClearExportsEmptyTheirListOnly) {
    ASSERT_TRUE(ReadMarkers(WithSegments({{0xFE, Bytes({'x'})}, {0xE1, Bytes({1})}})));
    const BYTE d[] = {1};
    px6_AddJPGOutputMarker(d, 1, 0xE1);
    px6_AddJPGOutputText("t");
    EXPECT_TRUE(px6_ClearJPGInputMarkers());
    EXPECT_EQ(px6_GetJPGInputMarkerCount(), 0u);
    EXPECT_EQ(px6_GetJPGInputTextCount(), 1u);
    EXPECT_TRUE(px6_ClearJPGInputText());
    EXPECT_EQ(px6_GetJPGInputTextCount(), 0u);
    EXPECT_EQ(px6_GetJPGOutputMarkerCount(), 1u);
    EXPECT_TRUE(px6_ClearJPGOutputText());
    EXPECT_EQ(px6_GetJPGOutputMarkerCount(), 1u);
}

// Malformed data: every reader fails with 9, leaves libjpeg's message in
// the error list, and the source can still be closed.
TEST_F(JpegMarkersTest, MalformedJpegDataFailsCleanly) {
    const Bytes good = WriteJpeg(Pattern(16, 16, 3), 75);
    // Returns a changed copy and leaves good intact for the other cases. Bytes are overwritten in
    // place, so the size stays the same and at plus the patch length must lie within the file.
    auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    // Offsets of the frame header's height and of the first table's length.
    size_t sof = 0, dqt = 0;
    // Takes the first occurrence of each marker. The scan starts behind the two start-of-image
    // bytes, so offset 0 can never be a match and serves as "not found".
    for (size_t i = 2; i + 1 < good.size() && (!sof || !dqt); ++i) {
        if (good[i] == 0xFF && good[i + 1] == 0xC0 && !sof) sof = i;
        if (good[i] == 0xFF && good[i + 1] == 0xDB && !dqt) dqt = i;
    }
    ASSERT_TRUE(sof && dqt);
    // Counted from the 0xFF of a segment, the length is at offset 2; in a frame header the
    // precision is at 4, the height at 5 and the width at 7. A table length of 1 is impossible
    // because the length field already counts its own two bytes.
    struct Case {
        const char* name;
        Bytes data;
        const char* message;
    } cases[] = {
        {"empty", Bytes(), "Empty input file"},
        {"not a JPEG", Bytes({'G', 'I', 'F', '8', '9', 'a', 0, 0}), "Not a JPEG file"},
        {"header cut", Bytes(good.begin(), good.begin() + 40), ""},
        {"table length 1", patched(dqt + 2, {0x00, 0x01}), ""},
        {"height 0", patched(sof + 5, {0x00, 0x00}), ""},
        {"width 0", patched(sof + 7, {0x00, 0x00}), ""},
    };
    TempDir dir;
    const std::string emptyFile = dir.File("empty.jpg");
    WriteFile(emptyFile, Bytes());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A reader consumes its source, so each of the three gets a newly opened one and starts at
        // the first byte.
        for (int reader = 0; reader < 3; ++reader) {
            // A memory source cannot be empty; a file can.
            HPXIO src = c.data.empty() ? px6_OpenFileSource(emptyFile.c_str())
                                       : px6_OpenMemorySource(c.data.data(), static_cast<DWORD>(c.data.size()));
            ASSERT_NE(src, nullptr);
            DWORD w = 0, h = 0, bpp = 0;
            // Starts as TRUE so that the expectation below can only be met by a reader that ran
            // and reported failure.
            BOOL ok = TRUE;
            if (reader == 0) ok = px6_GetJPGDims(src, &w, &h, &bpp, nullptr, nullptr, nullptr, 0);
            // This reader returns a handle, and null is its failure value. As null is expected
            // here, there is no read handle to end.
            if (reader == 1) ok = px6_InitReadJPGLines(src, &w, &h, 24, 0) != nullptr;
            if (reader == 2) ok = px6_ReadJPGMarkers(src, 0);
            EXPECT_FALSE(ok) << "reader " << reader;
            EXPECT_EQ(px6_GetLastError(), PX_ERR_JPEGLIB) << "reader " << reader;
            // Only rows that name a message search the error list; the others settle for the error
            // code. The list arrives as a block that the caller frees.
            if (*c.message) {
                HGLOBAL list = nullptr;
                DWORD size = 0;
                px6_GetErrorList(&list, &size, 0);
                ASSERT_NE(list, nullptr);
                EXPECT_NE(std::string(static_cast<const char*>(list)).find(c.message), std::string::npos);
                GlobalFree(list);
            }
            // A failed reader must leave the source to its caller: the handle is still valid and
            // is closed here, exactly once.
            EXPECT_TRUE(px6_IsValidManager(src));
            px6_CloseSource(src);
        }
    }
}

}  // namespace
