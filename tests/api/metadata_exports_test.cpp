// Photoshop resources, IPTC and embedded ICC profiles through the public
// interface, checked against exiftool and exiv2.
#include <px6.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "jpeg_test_util.h"

namespace {

using jpegtest::Bytes;
using jpegtest::Capture;
using jpegtest::ReadFile;
using jpegtest::RunShell;
using jpegtest::TempDir;
using jpegtest::WriteFile;

// Optional tool: the one test that uses it asks HaveTool first and drops those checks when it is
// absent, whereas the fixture skips a test when ImageMagick or exiftool is missing.
constexpr const char* kExiv2 = "/usr/bin/exiv2";

// Reads the handle directly as a pointer, without GlobalLock, so the block must be fixed memory.
// The bytes are copied and the caller still has to free the block; a null block gives an empty
// vector whatever the size says.
Bytes BlockBytes(HGLOBAL block, DWORD size) {
    const uint8_t* p = static_cast<const uint8_t*>(block);
    return p ? Bytes(p, p + size) : Bytes();
}

// A JPEG segment (0xFF, code, length, payload) put right after the SOI.
Bytes WithSegments(const Bytes& jpeg, const std::vector<std::pair<uint8_t, Bytes>>& segments) {
    // The input must begin with the two-byte SOI marker. The new segments go before those the file
    // already has, in the order given.
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    for (const auto& s : segments) {
        // A JPEG segment length counts its own two bytes but not the marker. A 17-byte payload
        // gives n = 19, stored as 00 13. The payload may be at most 65533 bytes, since the casts
        // keep just the low 16 bits.
        const size_t n = s.second.size() + 2;
        out.insert(out.end(), {0xFF, s.first, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
        out.insert(out.end(), s.second.begin(), s.second.end());
    }
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// The header is 14 bytes: eleven letters, a zero, the chunk's number counted from 1, and the
// number of chunks in the set. Neither number is checked here, so tests can build broken sets.
Bytes IccChunk(uint8_t seq, uint8_t count, const Bytes& part) {
    Bytes p = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, seq, count};
    p.insert(p.end(), part.begin(), part.end());
    return p;
}

// A profile exiftool accepts: size, class, colour spaces and signature set.
Bytes TestProfile(uint32_t n) {
    // The size must be at least 40 for the writes below to fit. The first 132 bytes, the ICC
    // header and the tag count after it, stay zero except for the fields set below; the rest gets
    // a pattern in which lost or shifted bytes show up.
    Bytes b(n, 0);
    for (uint32_t i = 132; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7);
    // ICC numbers are big-endian: 100000 is stored as 00 01 86 A0. The field has to match the real
    // length of the data.
    b[0] = static_cast<uint8_t>(n >> 24);
    b[1] = static_cast<uint8_t>(n >> 16);
    b[2] = static_cast<uint8_t>(n >> 8);
    b[3] = static_cast<uint8_t>(n);
    b[8] = 2;
    b[9] = 0x10;
    // Three four-letter fields in a row: device class, colour space and connection space. The
    // trailing space is part of the last one.
    std::memcpy(&b[12], "mntrRGB XYZ ", 12);
    std::memcpy(&b[36], "acsp", 4);
    return b;
}

// Fixture for the tests that need real image files. GTEST_SKIP in SetUp keeps the test body from
// running, so tests don't check for the two required tools again. The directory member outlives
// the locals of a test body, so sources opened there are closed before it goes away.
class MetadataFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!jpegtest::HaveTool(jpegtest::kConvert) || !jpegtest::HaveTool(jpegtest::kExiftool))
            GTEST_SKIP() << "ImageMagick and exiftool are needed";
    }
    // A small image of the given type (jpg, tif, png, psd, bmp).
    std::string MakeImage(const std::string& name) {
        const std::string path = dir_.File(name);
        // ImageMagick picks the format from the file name's extension. EXPECT is used because the
        // ASSERT macros need a function that returns void; after a failure the path is still
        // returned.
        EXPECT_TRUE(RunShell(std::string(jpegtest::kConvert) + " -size 8x8 xc:red " + path));
        return path;
    }
    // Edits the file in place, without leaving a backup copy. The arguments go through the shell,
    // so callers quote those with spaces or a "<" in them.
    bool Exiftool(const std::string& args, const std::string& path) {
        return RunShell(std::string(jpegtest::kExiftool) + " -q -q -overwrite_original " + args + " " + path);
    }
    TempDir dir_;
};

// Owns the handle and closes it at the end of the scope. Do not copy it: both copies would close
// the same handle. A failed open leaves io null, which the destructor allows for.
struct SourceFile {
    explicit SourceFile(const std::string& path) : io(px6_OpenFileSource(path.c_str())) {}
    ~SourceFile() {
        if (io) px6_CloseSource(io);
    }
    HPXIO io;
};

// Keeps its own copy of the data, so a temporary can be passed in. The order of the members
// matters: bytes must be declared before io, because io is opened on bytes.data() and members are
// initialised in declaration order. The destructor body closes the source while bytes still
// exists.
struct MemorySource {
    explicit MemorySource(const Bytes& b) : bytes(b), io(px6_OpenMemorySource(bytes.data(), (DWORD)bytes.size())) {}
    ~MemorySource() {
        if (io) px6_CloseSource(io);
    }
    Bytes bytes;
    HPXIO io;
};

// The profile px6 extracts, or an empty vector with the code.
Bytes ProfileOf(HPXIO io, DWORD* code) {
    // Both outputs start out empty, so the cleanup below works even if a failing call leaves them
    // alone.
    HGLOBAL block = nullptr;
    DWORD size = 0;
    // The error code is fetched straight after the call, before anything else can replace it.
    const BOOL ok = px6_GetICCProfile(io, 0, &block, &size, 0);
    *code = px6_GetLastError();
    Bytes out = ok ? BlockBytes(block, size) : Bytes();
    if (block) GlobalFree(block);
    return out;
}

TEST_F(MetadataFiles, IccProfileOfEveryFormatEqualsExiftoolsExtraction) {
    const std::string icc = dir_.File("p.icc");
    // A JPEG segment has room for 65535 - 2 - 14 = 65519 bytes of profile, so 100000 bytes cannot
    // fit in one.
    WriteFile(icc, TestProfile(100000));  // two APP2 chunks in a JPEG
    for (const char* ext : {"jpg", "tif", "png", "psd"}) {
        SCOPED_TRACE(ext);
        const std::string path = MakeImage(std::string("a.") + ext);
        // The inner quotes stop the shell from treating "<" as a redirection; exiftool reads "<="
        // as "take the value from this file".
        ASSERT_TRUE(Exiftool("\"-ICC_Profile<=" + icc + "\"", path));
        const std::string expected =
            Capture(std::string(jpegtest::kExiftool) + " -q -q -b -icc_profile " + path);
        // Checked before px6 is asked: if exiftool had not stored the profile, two empty results
        // would compare equal and prove nothing.
        ASSERT_EQ(expected.size(), 100000u);
        SourceFile src(path);
        DWORD code = 0;
        const Bytes got = ProfileOf(src.io, &code);
        EXPECT_EQ(code, PX_ERR_OK);
        EXPECT_EQ(std::string(got.begin(), got.end()), expected);
    }
}

// The return value is FALSE throughout, and the code tells the cases apart. A JPEG without a
// profile leaves PX_ERR_OK, so callers cannot take FALSE to mean that an error was recorded.
TEST_F(MetadataFiles, IccProfileMissingOrUnsupported) {
    struct Case {
        const char* name;
        BOOL ok;
        DWORD code;
    } cases[] = {
        {"n.jpg", FALSE, PX_ERR_OK},
        {"n.png", FALSE, PX_ERR_NOICCPROFILE},
        {"n.tif", FALSE, PX_ERR_TIFFTAG},
        {"n.bmp", FALSE, PX_ERR_BADARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = MakeImage(c.name);
        // Removes a profile that ImageMagick may have written. BMP is left out because exiftool
        // does not write that format.
        if (std::string(c.name) != "n.bmp") Exiftool("-icc_profile=", path);
        SourceFile src(path);
        // Deliberately wrong start values: they make it visible whether the call itself resets the
        // outputs to null and 0.
        HGLOBAL block = reinterpret_cast<HGLOBAL>(1);
        DWORD size = 7;
        EXPECT_EQ(px6_GetICCProfile(src.io, 0, &block, &size, 0), c.ok);
        EXPECT_EQ(px6_GetLastError(), c.code);
        // The reset of the outputs is checked for JPEG and TIFF. For PNG and BMP nothing is
        // demanded of them, so callers should not count on it there.
        if (std::string(c.name) != "n.png" && std::string(c.name) != "n.bmp") {
            EXPECT_EQ(block, nullptr);
            EXPECT_EQ(size, 0u);
        }
    }
    // A null source is refused with a code even when the output pointers are null too.
    EXPECT_FALSE(px6_GetICCProfile(nullptr, 0, nullptr, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

// Chunks are put together by their sequence numbers; a set that is not
// whole is refused.
TEST_F(MetadataFiles, JpegIccChunksFollowTheirSequenceNumbers) {
    const Bytes jpeg = ReadFile(MakeImage("c.jpg"));
    // The parts differ in length and content, so a wrong order cannot pass. In the reversed case,
    // joining by file position would give 4, 5, 1, 2, 3.
    const Bytes a = {1, 2, 3}, b = {4, 5};
    // Marker 0xE2 is APP2. The refused sets have a gap (1 and 3 of 3), a number used twice, two
    // totals that disagree, or number 0, which lies outside the range starting at 1. All of them
    // end in PX_ERR_READ with no partial profile.
    struct Case {
        const char* what;
        std::vector<std::pair<uint8_t, Bytes>> segments;
        Bytes profile;
        DWORD code;
    } cases[] = {
        {"in order", {{0xE2, IccChunk(1, 2, a)}, {0xE2, IccChunk(2, 2, b)}}, {1, 2, 3, 4, 5}, PX_ERR_OK},
        {"reversed", {{0xE2, IccChunk(2, 2, b)}, {0xE2, IccChunk(1, 2, a)}}, {1, 2, 3, 4, 5}, PX_ERR_OK},
        {"missing", {{0xE2, IccChunk(1, 3, a)}, {0xE2, IccChunk(3, 3, b)}}, {}, PX_ERR_READ},
        {"duplicate", {{0xE2, IccChunk(1, 2, a)}, {0xE2, IccChunk(1, 2, b)}}, {}, PX_ERR_READ},
        {"counts differ", {{0xE2, IccChunk(1, 2, a)}, {0xE2, IccChunk(2, 3, b)}}, {}, PX_ERR_READ},
        {"number zero", {{0xE2, IccChunk(0, 1, a)}}, {}, PX_ERR_READ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemorySource src(WithSegments(jpeg, c.segments));
        DWORD code = 0;
        EXPECT_EQ(ProfileOf(src.io, &code), c.profile);
        EXPECT_EQ(code, c.code);
    }
}

// The value of (record, dataset, index), or "<none>" with the code.
std::string TagText(HPXIPTC iptc, DWORD record, DWORD dataset, DWORD index) {
    // The index counts repeats of one dataset from 0, so the second keyword is (2, 25, 1). On
    // failure no further px6 call is made, which lets the caller still read the code with
    // px6_GetLastError.
    HGLOBAL block = nullptr;
    DWORD size = 0;
    if (!px6_IPTCGetTag(iptc, record, dataset, index, &block, &size)) return "<none>";
    // Built from pointer and size, not as a C string, so zero bytes inside a value are kept.
    std::string s(static_cast<const char*>(block), size);
    if (block) GlobalFree(block);
    return s;
}

TEST_F(MetadataFiles, IptcWrittenByExiftoolIsReadFromJpegTiffAndPsd) {
    // The IPTC tag of a TIFF holds 32-bit values: a big-endian file checks
    // that the block's bytes come back as stored.
    for (const char* ext : {"jpg", "tif", "msb.tif", "psd"}) {
        SCOPED_TRACE(ext);
        std::string path = MakeImage(std::string("i.") + ext);
        if (std::string(ext) == "msb.tif") {
            // The image MakeImage wrote is not used in this case; a second one is made with the
            // byte order forced.
            path = dir_.File("msb.tif");
            ASSERT_TRUE(RunShell(std::string(jpegtest::kConvert) + " -size 8x8 xc:red -define tiff:endian=msb " + path));
            // A big-endian TIFF starts with "MM". Without this check a converter that ignored the
            // option would turn the case into a repeat of the plain TIFF.
            ASSERT_EQ(ReadFile(path).at(0), 'M');
        }
        ASSERT_TRUE(Exiftool("-Keywords=one -Keywords=two -City=Paris \"-Caption-Abstract=A caption\"", path));
        SourceFile src(path);
        HPXIPTC iptc = px6_IPTCInitialize(src.io, 0, 0);
        ASSERT_NE(iptc, nullptr) << px6_GetLastError();
        // The numbers are IPTC record 2 datasets: 25 keywords, 90 city, 120 caption and 5 object
        // name. The last was not written, so it must fail with PX_ERR_IPTCTAG rather than give an
        // empty value.
        EXPECT_EQ(TagText(iptc, 2, 25, 0), "one");
        EXPECT_EQ(TagText(iptc, 2, 25, 1), "two");
        EXPECT_EQ(TagText(iptc, 2, 90, 0), "Paris");
        EXPECT_EQ(TagText(iptc, 2, 120, 0), "A caption");
        EXPECT_EQ(TagText(iptc, 2, 5, 0), "<none>");
        EXPECT_EQ(px6_GetLastError(), PX_ERR_IPTCTAG);
        HGLOBAL list = nullptr;
        DWORD size = 0;
        ASSERT_TRUE(px6_IPTCGetTagList(iptc, &list, &size, PX_IPTC_LIST_NAMED));
        // The size includes one closing byte, which is left out of the text. The search allows
        // other lines around the expected four but wants those together and in this order.
        const std::string text(static_cast<const char*>(list), size - 1);
        EXPECT_NE(text.find("Keywords, one\nKeywords, two\nCity , Paris\nCaption, A caption\n"), std::string::npos)
            << text;
        GlobalFree(list);
        EXPECT_TRUE(px6_IPTCRelease(iptc));
    }
}

// Separates a readable file that has no IPTC from a null source: both give a null handle, but with
// different codes.
TEST_F(MetadataFiles, IptcWithoutDataFails) {
    const std::string path = MakeImage("plain.jpg");
    SourceFile src(path);
    EXPECT_EQ(px6_IPTCInitialize(src.io, 0, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_NOIPTC);
    EXPECT_EQ(px6_IPTCInitialize(nullptr, 0, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST_F(MetadataFiles, IptcWrittenByUsIsReadByExiftoolAndExiv2) {
    HGLOBAL writer = px6_IPTCWriteInit();
    ASSERT_NE(writer, nullptr);
    // Passes pointer and length without the terminating zero, so the stored value is exactly the
    // text.
    auto add = [&](DWORD rec, DWORD ds, const std::string& v) {
        EXPECT_TRUE(px6_IPTCWriteAddTagData(writer, rec, ds, reinterpret_cast<const BYTE*>(v.data()),
                                            static_cast<DWORD>(v.size())));
    };
    // Added out of numeric order on purpose, with the city between the two keywords. The exiv2
    // check further down expects the keywords on adjacent lines, alpha still before beta.
    add(2, 25, "alpha");
    add(2, 90, "Oslo");
    add(2, 25, "beta");
    add(2, 5, "Title");
    add(2, 116, "(c) us");
    HGLOBAL block = nullptr;
    DWORD size = 0;
    // With no flags the export is a complete APP13 payload. It can go straight into WithSegments,
    // which adds only the marker 0xED and the length.
    ASSERT_TRUE(px6_IPTCExport(writer, &block, &size, 0));
    const Bytes app13 = BlockBytes(block, size);
    GlobalFree(block);
    EXPECT_TRUE(px6_IPTCWriteDestroy(writer));

    const std::string path = dir_.File("ours.jpg");
    WriteFile(path, WithSegments(ReadFile(MakeImage("base.jpg")), {{0xED, app13}}));
    // Three -s options print bare values, one line per tag in the order asked for, and -sep joins
    // the two keywords with a comma.
    EXPECT_EQ(Capture(std::string(jpegtest::kExiftool) + " -s -s -s -sep , -Keywords -City -ObjectName -CopyrightNotice " + path),
              "alpha,beta\nOslo\nTitle\n(c) us\n");
    if (jpegtest::HaveTool(kExiv2)) {
        const std::string exiv2 = Capture(std::string(kExiv2) + " -q -Pkv -g Iptc. " + path);
        EXPECT_NE(exiv2.find("Iptc.Application2.ObjectName                  Title"), std::string::npos) << exiv2;
        EXPECT_NE(exiv2.find("Iptc.Application2.Keywords                    alpha\n"
                             "Iptc.Application2.Keywords                    beta"),
                  std::string::npos)
            << exiv2;
    }
}

// A binary value survives reading and copying to a writer whole, zero
// bytes included.
TEST(MetadataIptc, BinaryValueIsCopiedWhole) {
    // Two records, each made of 0x1C, record, dataset, a two-byte big-endian length and the value.
    // The first holds the four bytes 'a', 0, 'b', 0xFF, which string handling would cut at the
    // zero; the second is the keyword "k".
    const Bytes raw = {0x1C, 2, 200, 0, 4, 'a', 0, 'b', 0xFF, 0x1C, 2, 25, 0, 1, 'k'};
    HPXIPTC iptc = px6_IPTCInitializeFromByteArray(raw.data(), (DWORD)raw.size(), 0);
    ASSERT_NE(iptc, nullptr);
    HGLOBAL writer = px6_IPTCWriteInit();
    ASSERT_TRUE(px6_IPTCCopyTagsFromInputToOutput(writer, iptc, 0));
    HGLOBAL block = nullptr;
    DWORD size = 0;
    // The three flags strip the wrapping, leaving the bare records to compare byte by byte.
    ASSERT_TRUE(px6_IPTCExport(writer, &block, &size, PX_IPTC_NO_PREFIX | PX_IPTC_NO_RESOURCE | PX_IPTC_NO_LENGTH));
    // Dataset 25 now comes before 200, although the input had them the other way round. The
    // records take 6 + 9 = 15 bytes, and a zero byte brings the block to an even 16.
    const Bytes expected = {0x1C, 2, 25, 0, 1, 'k', 0x1C, 2, 200, 0, 4, 'a', 0, 'b', 0xFF, 0};
    EXPECT_EQ(BlockBytes(block, size), expected);
    GlobalFree(block);
    px6_IPTCWriteDestroy(writer);
    px6_IPTCRelease(iptc);
}

TEST(MetadataIptc, HandlesAreChecked) {
    HGLOBAL h = nullptr;
    DWORD n = 0;
    // Real, readable memory that did not come from px6_IPTCWriteInit. It is passed as a writer
    // and, at the end, as a reader handle; both must be refused by code, not by a crash.
    uint8_t notAWriter[16] = {};
    EXPECT_FALSE(px6_IPTCWriteAddTagData(notAWriter, 2, 5, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_IPTCExport(nullptr, &h, &n, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    HGLOBAL writer = px6_IPTCWriteInit();
    EXPECT_FALSE(px6_IPTCExport(writer, &h, &n, 0));  // no records
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // Removing a tag that isn't there returns FALSE but leaves PX_ERR_OK: nothing was removed, and
    // that is not an error.
    EXPECT_FALSE(px6_IPTCWriteRemoveTag(writer, 2, 5));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_OK);
    EXPECT_TRUE(px6_IPTCWriteDestroy(writer));
    EXPECT_FALSE(px6_IPTCWriteDestroy(writer));  // gone
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_IPTCGetTag(reinterpret_cast<HPXIPTC>(notAWriter), 2, 5, 0, &h, &n));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

// The count is in WORD elements, not bytes. The ids are returned in the manager's own order, which
// the split-block test relies on.
std::vector<WORD> IdsOf(HPXPSDRESOURCES m) {
    HGLOBAL ids = nullptr;
    DWORD count = 0;
    EXPECT_TRUE(px6_GetPSDResourceList(m, &ids, &count, 0));
    std::vector<WORD> out(static_cast<const WORD*>(ids), static_cast<const WORD*>(ids) + count);
    if (ids) GlobalFree(ids);
    return out;
}

TEST_F(MetadataFiles, PhotoshopResourcesOfFilesMadeByExiftool) {
    const std::string icc = dir_.File("p.icc");
    WriteFile(icc, TestProfile(3000));
    for (const char* ext : {"jpg", "tif", "psd"}) {
        SCOPED_TRACE(ext);
        // The TIFF case starts as a JPEG and is converted further down, after exiftool has added
        // the tags.
        const bool tiff = std::string(ext) == "tif";
        std::string path = MakeImage(std::string("r.") + (tiff ? "jpg" : ext));
        ASSERT_TRUE(Exiftool("-Keywords=k1 -XMP:Title=t", path));
        // A PSD keeps its profile among the image resources, while a JPEG has it in APP2 segments,
        // so resource 1039 is looked for in the PSD case alone.
        if (std::string(ext) == "psd") {
            ASSERT_TRUE(Exiftool("\"-ICC_Profile<=" + icc + "\"", path));
        }
        if (tiff) {
            // exiftool keeps the IPTC of a TIFF in its own tag; ImageMagick
            // carries a JPEG's resource block over into the Photoshop tag.
            const std::string jpg = path;
            path = dir_.File("r.tif");
            ASSERT_TRUE(RunShell(std::string(jpegtest::kConvert) + " " + jpg + " " + path));
            // Proves that the converted file really has the Photoshop tag; otherwise a failing
            // fill below could be the setup's fault.
            ASSERT_NE(Capture(std::string(jpegtest::kExiftool) + " -v1 " + path).find("PhotoshopSettings"),
                      std::string::npos);
        }
        HPXPSDRESOURCES m = px6_InitializePSDResourceManager(0);
        ASSERT_NE(m, nullptr);
        SourceFile src(path);
        ASSERT_TRUE(px6_FillPSDResourceManagerFromSource(m, src.io, 0, 0)) << px6_GetLastError();
        const std::vector<WORD> ids = IdsOf(m);
        bool hasIptc = false, hasIcc = false;
        // Resource 1028 holds the IPTC records and 1039 the ICC profile. The writing tools may add
        // other resources, so the list is searched rather than compared whole.
        for (WORD id : ids) {
            hasIptc |= id == 1028;
            hasIcc |= id == 1039;
        }
        EXPECT_TRUE(hasIptc);
        if (std::string(ext) == "psd") {
            EXPECT_TRUE(hasIcc);
            HGLOBAL data = nullptr, name = nullptr;
            DWORD size = 0, nameSize = 0;
            ASSERT_TRUE(px6_GetPSDResource(m, 1039, &data, &size, &name, &nameSize, 0));
            EXPECT_EQ(BlockBytes(data, size), TestProfile(3000));
            GlobalFree(data);
        }
        // If the resource is missing, the EXPECT above has already reported it; skipping this part
        // lets the manager still be destroyed and the other formats run.
        if (hasIptc) {
            HGLOBAL data = nullptr, name = nullptr;
            DWORD size = 0, nameSize = 0;
            ASSERT_TRUE(px6_GetPSDResource(m, 1028, &data, &size, &name, &nameSize, 0));
            HPXIPTC iptc = px6_IPTCInitializeFromByteArray(static_cast<const BYTE*>(data), size, 0);
            // Freed before the tags are read, so the test also requires that the IPTC handle does
            // not point into the caller's buffer.
            GlobalFree(data);
            ASSERT_NE(iptc, nullptr);
            EXPECT_EQ(TagText(iptc, 2, 25, 0), "k1");
            px6_IPTCRelease(iptc);
        }
        EXPECT_TRUE(px6_DestroyPSDResourceManager(m));
    }
}

}  // namespace

namespace {

// A resource block made by the manager, split over two APP13 segments as
// large blocks are, is read back whole and is read by exiftool.
TEST_F(MetadataFiles, ResourceBlockSplitOverTwoApp13SegmentsIsJoined) {
    HPXPSDRESOURCES m = px6_InitializePSDResourceManager(0);
    ASSERT_NE(m, nullptr);
    const Bytes iim = {0x1C, 2, 25, 0, 5, 'w', 'h', 'o', 'l', 'e'};
    // The odd length needs a padding byte in the block, and the comparison at the end shows that
    // this byte is not counted as data.
    Bytes big(301, 0);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i);
    ASSERT_TRUE(px6_AddPSDResource(m, 1028, iim.data(), (DWORD)iim.size(), nullptr, 0));
    ASSERT_TRUE(px6_AddPSDResource(m, 4000, big.data(), (DWORD)big.size(), "Ab", 0));
    HGLOBAL block = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(px6_ExportPSDResourceBlock(m, &block, &size, 0));
    const Bytes resources = BlockBytes(block, size);
    GlobalFree(block);
    ASSERT_TRUE(px6_DestroyPSDResourceManager(m));

    // Both segments must repeat this 14-byte prefix; a reader drops it from each before joining
    // the rest.
    const Bytes prefix = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0', 0};
    // The first resource takes 12 + 10 = 22 bytes. The second has 4 + 2 + 4 + 4 = 14 bytes before
    // its data, the name "Ab" taking 4 with its length byte and padding. Its data therefore runs
    // from offset 36 to 337, and 150 falls inside it.
    const size_t cut = 150;  // inside the second resource's data
    Bytes first = prefix, second = prefix;
    first.insert(first.end(), resources.begin(), resources.begin() + cut);
    second.insert(second.end(), resources.begin() + cut, resources.end());
    const std::string path = dir_.File("split.jpg");
    WriteFile(path, WithSegments(ReadFile(MakeImage("s.jpg")), {{0xED, first}, {0xED, second}}));

    SourceFile src(path);
    HPXPSDRESOURCES back = px6_InitializePSDResourceManager(0);
    ASSERT_TRUE(px6_FillPSDResourceManagerFromSource(back, src.io, 0, 0)) << px6_GetLastError();
    EXPECT_EQ(IdsOf(back), (std::vector<WORD>{1028, 4000}));
    HGLOBAL data = nullptr, name = nullptr;
    DWORD dataSize = 0, nameSize = 0;
    ASSERT_TRUE(px6_GetPSDResource(back, 4000, &data, &dataSize, &name, &nameSize, 0));
    EXPECT_EQ(BlockBytes(data, dataSize), big);
    // The name comes back zero-terminated, but its size does not count the terminator: 2 for "Ab".
    EXPECT_EQ(std::string(static_cast<const char*>(name)), "Ab");
    EXPECT_EQ(nameSize, 2u);
    GlobalFree(data);
    GlobalFree(name);
    EXPECT_FALSE(px6_GetPSDResource(back, 1, &data, &dataSize, &name, &nameSize, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_PSDRESOURCE);
    px6_DestroyPSDResourceManager(back);
    EXPECT_EQ(Capture(std::string(jpegtest::kExiftool) + " -q -q -s -s -s -Keywords " + path), "whole\n");
}

TEST(MetadataPhotoshop, MalformedBlocksFailCleanly) {
    HPXPSDRESOURCES m = px6_InitializePSDResourceManager(0);
    // The smallest useful block: signature, id 0x03ED (1005), an empty name padded to two bytes,
    // the size 2 and two data bytes.
    const uint8_t one[] = {'8', 'B', 'I', 'M', 0x03, 0xED, 0, 0, 0, 0, 0, 2, 7, 7};
    Bytes pastEnd(one, one + sizeof one);
    // The second resource, id 0x0404 (1028), claims 0xFFFFFFFF bytes while one is present. Adding
    // such a size to an offset in 32 bits would wrap round, so this also tests the bounds check.
    pastEnd.insert(pastEnd.end(), {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1});
    struct Case {
        const char* what;
        Bytes data;
        BOOL ok;
        DWORD code;
        size_t kept;
    } cases[] = {
        {"one resource", Bytes(one, one + sizeof one), TRUE, PX_ERR_OK, 1},
        {"second runs past the end", pastEnd, FALSE, PX_ERR_PSDRESOURCESHORT, 1},
        {"too short", {'8', 'B', 'I', 'M'}, FALSE, PX_ERR_PSDRESOURCESHORT, 0},
        {"no signature", Bytes(40, 'x'), FALSE, PX_ERR_PSDRESOURCESHORT, 0},
    };
    // One manager is used for all the cases, so a fill must replace what was there: the count
    // falls from 1 to 0 at the third case. When a later resource is broken, those read before it
    // are kept even though the call fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(px6_FillPSDResourceManagerFromByteArray(m, c.data.data(), (DWORD)c.data.size(), 0), c.ok);
        EXPECT_EQ(px6_GetLastError(), c.code);
        EXPECT_EQ(IdsOf(m).size(), c.kept);
        EXPECT_EQ(px6_ExaminePhotoshopResources(c.data.data(), (DWORD)c.data.size(), PX_PSDRES_ANY), c.ok);
    }
    // The block is well formed but holds 1005 and not 1028, so asking for IPTC fails. The code is
    // the same as for the option value 2 below.
    EXPECT_FALSE(px6_ExaminePhotoshopResources(one, sizeof one, PX_PSDRES_HAS_IPTC));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_ExaminePhotoshopResources(one, sizeof one, 2));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    HGLOBAL block = nullptr;
    DWORD size = 0;
    // The failed fill leaves the manager empty. Its export then reports PX_ERR_OUTOFMEMORY, so
    // that code does not always mean that memory ran out.
    px6_FillPSDResourceManagerFromByteArray(m, Bytes(40, 'x').data(), 40, 0);
    EXPECT_FALSE(px6_ExportPSDResourceBlock(m, &block, &size, 0));  // empty manager
    EXPECT_EQ(px6_GetLastError(), PX_ERR_OUTOFMEMORY);
    EXPECT_TRUE(px6_DestroyPSDResourceManager(m));
    EXPECT_FALSE(px6_DestroyPSDResourceManager(m));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

}  // namespace
