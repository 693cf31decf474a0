// px6_CopyJPGWithNewMarkers through the public interface: the segment list
// of the copy for the keep flags, the inserted comments, ICC chunks and
// markers in their order, the replace mode, the untouched entropy-coded
// tail, and the failures (short source, not a JPEG, failed writes,
// payloads too long for a segment, bad replace-mode codes).
#include "jpeg_test_util.h"

namespace {

using namespace jpegtest;

Bytes Segment(uint8_t code, const std::string& payload) {
    Bytes b(4 + payload.size());
    b[0] = 0xFF;
    b[1] = code;
    b[2] = static_cast<uint8_t>((payload.size() + 2) >> 8);
    b[3] = static_cast<uint8_t>(payload.size() + 2);
    std::memcpy(b.data() + 4, payload.data(), payload.size());
    return b;
}

// Offset of the first segment with that code (header walk), or npos.
size_t FindSegment(const Bytes& b, uint8_t code) {
    size_t pos = 2;
    while (pos + 4 <= b.size() && b[pos] == 0xFF) {
        if (b[pos + 1] == code) return pos;
        pos += 2 + ((static_cast<size_t>(b[pos + 2]) << 8) | b[pos + 3]);
    }
    return std::string::npos;
}

std::vector<uint8_t> Codes(const Bytes& b) {
    std::vector<uint8_t> out;
    for (const auto& s : HeaderSegments(b)) out.push_back(s.code);
    return out;
}

struct CopyResult {
    BOOL ok = FALSE;
    DWORD error = 0;
    Bytes out;
};

CopyResult Copy(const Bytes& file, DWORD flags, size_t capacity = 1 << 20) {
    CopyResult r;
    HPXIO src = px6_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
    r.out.resize(capacity);
    HPXIO dest = px6_OpenMemoryDest(r.out.data(), static_cast<DWORD>(capacity), FALSE);
    r.ok = px6_CopyJPGWithNewMarkers(src, dest, flags);
    r.error = px6_GetLastError();
    r.out.resize(px6_CloseDest(dest));
    px6_CloseSource(src);
    return r;
}

class JpegCopyMarkersTest : public ::testing::Test {
protected:
    void SetUp() override {
        px6_ClearJPGOutputMarkers();
        px6_ClearJPGOutputText();
        px6_SetOutputICCProfile(nullptr, 0, 0);
        // Our writer's file (JFIF APP0, tables, frame, scan) with an EXIF
        // APP1, an APP2, an APP13 and a comment spliced in after the APP0.
        const Bytes plain = WriteJpeg(Pattern(24, 16, 3), 85);
        const size_t afterApp0 = 2 + 2 + ((size_t(plain[4]) << 8) | plain[5]);
        Bytes extra;
        for (const Bytes& s : {Segment(0xE1, std::string("Exif\0\0II*\0", 10)), Segment(0xE2, "two"),
                               Segment(0xED, "thirteen"), Segment(0xFE, "old comment")})
            extra.insert(extra.end(), s.begin(), s.end());
        file_ = plain;
        file_.insert(file_.begin() + static_cast<std::ptrdiff_t>(afterApp0), extra.begin(), extra.end());
        sof_ = FindSegment(file_, 0xC0);
        ASSERT_NE(sof_, std::string::npos);
    }
    void TearDown() override {
        px6_ClearJPGOutputMarkers();
        px6_ClearJPGOutputText();
        px6_SetOutputICCProfile(nullptr, 0, 0);
    }
    // The source from its SOF on equals the copy from offset on.
    void ExpectTail(const Bytes& out, size_t sourceFrom, size_t outFrom) {
        ASSERT_LE(outFrom, out.size());
        EXPECT_EQ(Bytes(out.begin() + static_cast<std::ptrdiff_t>(outFrom), out.end()),
                  Bytes(file_.begin() + static_cast<std::ptrdiff_t>(sourceFrom), file_.end()));
    }
    Bytes file_;
    size_t sof_ = 0;
};

TEST_F(JpegCopyMarkersTest, KeepFlagsGiveTheExpectedSegments) {
    const uint8_t kDqt = 0xDB, kSof = 0xC0, kDht = 0xC4, kSos = 0xDA;
    struct Case {
        DWORD flags;
        std::vector<uint8_t> codes;
    };
    const Case cases[] = {
        {0, {kDqt, kDqt, kSof, kDht, kDht, kDht, kDht, kSos}},
        {0x2, {0xE1, 0xE2, 0xED, kDqt, kDqt, kSof, kDht, kDht, kDht, kDht, kSos}},
        {0x2 | 0x8, {0xE2, 0xED, kDqt, kDqt, kSof, kDht, kDht, kDht, kDht, kSos}},
        {0x2 | 0x10 | 0x20, {0xE1, kDqt, kDqt, kSof, kDht, kDht, kDht, kDht, kSos}},
        {0x80 | 0x1, {0xE0, 0xFE, kDqt, kDqt, kSof, kDht, kDht, kDht, kDht, kSos}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const CopyResult r = Copy(file_, c.flags);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.error, 0u);
        EXPECT_EQ(Codes(r.out), c.codes);
        ExpectTail(r.out, sof_, FindSegment(r.out, 0xC0));
    }
}

TEST_F(JpegCopyMarkersTest, NewSegmentsInOrderBeforeFrameOrScan) {
    ASSERT_TRUE(px6_AddJPGOutputText("first"));
    ASSERT_TRUE(px6_AddJPGOutputText(""));
    ASSERT_TRUE(px6_AddJPGOutputText("second"));
    const Bytes icc(300, 0x42);
    ASSERT_TRUE(px6_SetOutputICCProfile(icc.data(), static_cast<DWORD>(icc.size()), 0));
    const std::string m1 = "marker one", m2 = "marker two";
    ASSERT_TRUE(px6_AddJPGOutputMarker(reinterpret_cast<const BYTE*>(m1.data()), static_cast<DWORD>(m1.size()), 0xE5));
    ASSERT_TRUE(px6_AddJPGOutputMarker(reinterpret_cast<const BYTE*>(m2.data()), static_cast<DWORD>(m2.size()), 0xE1));

    // Before the first SOF: SOI, the tables, the new segments, the frame on.
    CopyResult r = Copy(file_, 0x400);
    ASSERT_TRUE(r.ok);
    auto segs = HeaderSegments(r.out);
    ASSERT_GE(segs.size(), 7u);
    EXPECT_EQ(segs[0].code, 0xDB);
    EXPECT_EQ(segs[1].code, 0xDB);
    EXPECT_EQ(segs[2].code, 0xFE);
    EXPECT_EQ(segs[2].payload, Bytes({'f', 'i', 'r', 's', 't'}));
    EXPECT_EQ(segs[3].code, 0xFE);
    EXPECT_EQ(segs[3].payload, Bytes({'s', 'e', 'c', 'o', 'n', 'd'}));
    EXPECT_EQ(segs[4].code, 0xE2);
    EXPECT_EQ(std::string(segs[4].payload.begin(), segs[4].payload.begin() + 12), std::string("ICC_PROFILE\0", 12));
    EXPECT_EQ(segs[4].payload.size(), 14u + icc.size());
    EXPECT_EQ(segs[5].code, 0xE5);
    EXPECT_EQ(segs[5].payload, Bytes(m1.begin(), m1.end()));
    EXPECT_EQ(segs[6].code, 0xE1);
    EXPECT_EQ(segs[7].code, 0xC0);
    ExpectTail(r.out, sof_, FindSegment(r.out, 0xC0));

    // Flag 4: after the frame and Huffman tables, just before the scan;
    // without 0x400 no ICC chunk.
    r = Copy(file_, 0x4);
    ASSERT_TRUE(r.ok);
    const std::vector<uint8_t> want = {0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xFE, 0xFE, 0xE5, 0xE1, 0xDA};
    EXPECT_EQ(Codes(r.out), want);
    ExpectTail(r.out, FindSegment(file_, 0xDA), FindSegment(r.out, 0xDA));

    // The copy still decodes as the source does.
    if (HaveTool(kDjpeg)) {
        TempDir dir;
        WriteFile(dir.File("a.jpg"), file_);
        WriteFile(dir.File("b.jpg"), r.out);
        EXPECT_EQ(Djpeg(dir.File("a.jpg")).pixels, Djpeg(dir.File("b.jpg")).pixels);
    }
    if (HaveTool(kExiftool)) {
        TempDir dir;
        WriteFile(dir.File("b.jpg"), r.out);
        const std::string v = Capture(std::string(kExiftool) + " -v3 '" + dir.File("b.jpg") + "'");
        for (const char* seg : {"JPEG APP5", "JPEG APP1", "JPEG COM", "JPEG SOF0", "JPEG SOS"}) EXPECT_NE(v.find(seg), std::string::npos) << seg;
    }
}

TEST_F(JpegCopyMarkersTest, ReplaceModeSwapsApplicationSegmentsOneForOne) {
    const std::string a = "replacement A", b = "replacement B";
    ASSERT_TRUE(px6_AddJPGOutputMarker(reinterpret_cast<const BYTE*>(a.data()), static_cast<DWORD>(a.size()), 0xE3));
    ASSERT_TRUE(px6_AddJPGOutputMarker(reinterpret_cast<const BYTE*>(b.data()), static_cast<DWORD>(b.size()), 0xE4));
    ASSERT_TRUE(px6_AddJPGOutputText("not written"));
    const CopyResult r = Copy(file_, 0x40 | 0x1);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.error, 0u);
    const auto segs = HeaderSegments(r.out);
    // APP0 and the comment stay; APP1 and APP2 replaced in order; APP13 dropped.
    const std::vector<uint8_t> want = {0xE0, 0xE3, 0xE4, 0xFE, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA};
    EXPECT_EQ(Codes(r.out), want);
    EXPECT_EQ(segs[1].payload, Bytes(a.begin(), a.end()));
    EXPECT_EQ(segs[2].payload, Bytes(b.begin(), b.end()));
    EXPECT_EQ(segs[3].payload, Bytes({'o', 'l', 'd', ' ', 'c', 'o', 'm', 'm', 'e', 'n', 't'}));
    ExpectTail(r.out, sof_, FindSegment(r.out, 0xC0));

    // A code outside APP1 to APP15 is refused with 76.
    px6_ClearJPGOutputMarkers();
    ASSERT_TRUE(px6_AddJPGOutputMarker(reinterpret_cast<const BYTE*>(a.data()), static_cast<DWORD>(a.size()), 0xFE));
    const CopyResult bad = Copy(file_, 0x40);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error, PX_ERR_JPGMARKERTYPE);
}

TEST_F(JpegCopyMarkersTest, ShortSourcesGarbageAndBadHeaders) {
    // Cut inside the header: keep mode 3, replace mode ends quietly.
    const Bytes cut(file_.begin(), file_.begin() + static_cast<std::ptrdiff_t>(sof_ - 3));
    CopyResult r = Copy(cut, 0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, PX_ERR_READ);
    r = Copy(cut, 0x40);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.error, 0u);
    EXPECT_FALSE(r.out.empty());

    // Not a JPEG: 9, nothing written.
    Bytes notJpeg = file_;
    notJpeg[1] = 0xD9;
    r = Copy(notJpeg, 0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, PX_ERR_JPEGLIB);
    EXPECT_TRUE(r.out.empty());

    // SOS before any frame without flag 4, and a length below 2: 9.
    const Bytes sosFirst = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x11};
    EXPECT_EQ(Copy(sosFirst, 0).error, PX_ERR_JPEGLIB);
    const Bytes badLength = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x01, 0x11};
    EXPECT_EQ(Copy(badLength, 0).error, PX_ERR_JPEGLIB);

    // Garbage and fill bytes between segments are not copied.
    Bytes dirty = file_;
    const size_t dqt = FindSegment(file_, 0xDB);
    const Bytes garbage = {0x12, 0x34, 0xFF, 0xFF};
    dirty.insert(dirty.begin() + static_cast<std::ptrdiff_t>(dqt), garbage.begin(), garbage.end());
    const CopyResult clean = Copy(file_, 0);
    r = Copy(dirty, 0);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.out, clean.out);
}

TEST_F(JpegCopyMarkersTest, FailedWritesAndOversizedPayloads) {
    // Destinations too small for the header, and for the tail.
    const size_t full = Copy(file_, 0x2).out.size();
    for (size_t capacity : {size_t(1), size_t(40), full - 10}) {
        SCOPED_TRACE(capacity);
        const CopyResult r = Copy(file_, 0x2, capacity);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, PX_ERR_WRITE);
    }
    // A payload that no segment length can carry is refused before any of
    // the new segments is written.
    const Bytes big(65534, 'x');
    ASSERT_TRUE(px6_AddJPGOutputMarker(big.data(), static_cast<DWORD>(big.size()), 0xE9));
    CopyResult r = Copy(file_, 0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, PX_ERR_BADARG);
    px6_ClearJPGOutputMarkers();
    ASSERT_TRUE(px6_AddJPGOutputText(std::string(70000, 'c').c_str()));
    r = Copy(file_, 0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, PX_ERR_BADARG);
    px6_ClearJPGOutputText();
    // 65533 bytes fit exactly.
    const Bytes edge(65533, 'y');
    ASSERT_TRUE(px6_AddJPGOutputMarker(edge.data(), static_cast<DWORD>(edge.size()), 0xE9));
    r = Copy(file_, 0);
    EXPECT_TRUE(r.ok);
    const auto segs = HeaderSegments(r.out);
    ASSERT_GE(segs.size(), 3u);
    EXPECT_EQ(segs[2].code, 0xE9);
    EXPECT_EQ(segs[2].payload.size(), 65533u);

    EXPECT_FALSE(px6_CopyJPGWithNewMarkers(nullptr, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

}  // namespace
