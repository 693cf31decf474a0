// TIFF tag access: VARIANT results of the common tags on files changed with
// tiffset and exiftool, libtiff's own get and set conventions through the
// variadic exports, and the thread's byte blocks written into pages and
// read back.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "tiff_write_support.h"

namespace {

// The tests here write small TIFF files through the px6 exports, alter some of them with command
// line tools, and read the tags back. Reading goes through the page-level calls on a source,
// through a reader handle, or through libtiff itself as an independent check. Strip size, tile
// size and the byte blocks are settings made ahead of a write and picked up by it, so the fixture
// sets them before each test and a test changes them before it calls Make. Checks that need an
// external tool are skipped when it is absent.
constexpr const char* kTiffset = "/usr/bin/tiffset";
constexpr const char* kExiftool = "/usr/bin/exiftool";
constexpr const char* kTiffdump = "/usr/bin/tiffdump";

// Cuts each UTF-16 unit to one char, so it suits the ASCII texts used here and nothing wider.
// SysStringLen gives 0 for a null BSTR, which yields an empty string.
std::string Narrow(BSTR s) {
    std::string out;
    for (UINT i = 0; i < SysStringLen(s); ++i) out += static_cast<char>(s[i]);
    return out;
}

class TiffTags : public ::testing::Test {
protected:
    void SetUp() override {
        // These sizes reappear as expected values: RowsPerStrip (278) must read 5, and TileWidth
        // and TileLength (322, 323) must read 16.
        px6_SetTIFFOutputStripSize(5);
        px6_SetTIFFOutputTileSize(16, 16);
        // A null pointer with size 0 empties a block. One left set by an earlier test would
        // otherwise be written into this test's files.
        for (DWORD tag : {700u, 32932u, 33723u, 34377u}) px6_SetTIFFBinaryTag(tag, nullptr, 0, 0);
    }
    void TearDown() override {
        px6_SetTIFFOutputStripSize(-1);
        px6_SetTIFFOutputTileSize(0, 0);
        SetUp();
    }
    // Writes a 40 x 30 image filled with a single byte value and returns its path. At depth 24 a
    // row takes 40 * 24 / 8 = 120 bytes and the buffer 3600. The check is an EXPECT because ASSERT
    // needs a void function, so the path comes back even when the write failed.
    std::string Make(const char* name, DWORD depth, DWORD flags) {
        const std::string path = dir_.File(name);
        std::vector<uint8_t> px(40 * 30 * depth / 8, 0x55);
        // The tag table relies on these numbers: 282 reads 300, 283 reads 200 and 296 reads 2.
        ResolutionInfo res{300, 200, 2};
        EXPECT_GT(pxtest::WriteTiffFile(path, px.data(), 40, 30, depth, 40 * depth / 8, nullptr, 5, &res, flags), 0u);
        return path;
    }
    // px6_GetTIFFTag on page 0 of a file.
    BOOL Get(const std::string& path, DWORD tag, VARIANT* v, DWORD* error) {
        HPXIO src = px6_OpenFileSource(path.c_str());
        // Starting from VT_EMPTY means that any type a test sees was put there by the call. The
        // caller owns the result and has to clear it when it holds a string or an array.
        VariantInit(v);
        const BOOL ok = px6_GetTIFFTag(src, 0, tag, v);
        *error = px6_GetLastError();
        // Closing comes after the error was fetched, so it cannot change the code that the test
        // compares.
        px6_CloseSource(src);
        return ok;
    }
    pxtest::TempDir dir_;
};

TEST_F(TiffTags, VariantsOfTheCommonTags) {
    if (!pxtest::HaveTool(kTiffset)) GTEST_SKIP() << "tiffset not installed";
    const std::string rgb = Make("rgb.tif", 24, 0);
    // The single quotes keep the text with its spaces one argument for the shell.
    ASSERT_TRUE(pxtest::RunCommand(std::string(kTiffset) + " -s 305 'made by tiffset' " + rgb + " >/dev/null"));
    ASSERT_TRUE(pxtest::RunCommand(std::string(kTiffset) + " -s 274 3 " + rgb + " >/dev/null"));
    const std::string cmyk = Make("cmyk.tif", 32, 0x90);
    ASSERT_TRUE(pxtest::RunCommand(std::string(kTiffset) + " -s 333 'Cyan' " + cmyk + " >/dev/null"));
    ASSERT_TRUE(pxtest::RunCommand(std::string(kTiffset) + " -s 334 1 " + cmyk + " >/dev/null"));

    // One row per tag, with the variant type expected even on failure: a known but absent tag such
    // as 322 on the stripped file keeps VT_UI4 with value 0, while 999 gives VT_NULL.
    struct Case {
        const std::string* file;
        DWORD tag;
        VARTYPE vt;
        double number;  // numeric value expected
        BOOL ok;
        DWORD error;
    } cases[] = {
        {&rgb, 256, VT_UI4, 40, TRUE, 0},       {&rgb, 257, VT_UI4, 30, TRUE, 0},
        {&rgb, 258, VT_UI2, 8, TRUE, 0},        {&rgb, 259, VT_UI2, 5, TRUE, 0},
        {&rgb, 262, VT_UI2, 2, TRUE, 0},        {&rgb, 274, VT_UI2, 3, TRUE, 0},
        {&rgb, 278, VT_UI4, 5, TRUE, 0},        {&rgb, 282, VT_R4, 300, TRUE, 0},
        {&rgb, 283, VT_R4, 200, TRUE, 0},       {&rgb, 296, VT_UI2, 2, TRUE, 0},
        {&rgb, 322, VT_UI4, 0, FALSE, 54},      {&rgb, 332, VT_UI4, 0, FALSE, 54},
        {&rgb, 34665, VT_UI4, 0, FALSE, 54},    {&rgb, 999, VT_NULL, 0, FALSE, 54},
        {&cmyk, 322, VT_UI4, 16, TRUE, 0},      {&cmyk, 323, VT_UI4, 16, TRUE, 0},
        {&cmyk, 332, VT_UI4, 1, TRUE, 0},       {&cmyk, 334, VT_UI2, 1, TRUE, 0},
        {&cmyk, 262, VT_UI2, 5, TRUE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        VARIANT v;
        DWORD error = 0;
        EXPECT_EQ(Get(*c.file, c.tag, &v, &error), c.ok);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(v.vt, c.vt);
        // The value members share a union, so the expected type decides which one is read. For
        // VT_NULL there is no value to compare.
        if (c.vt == VT_UI4) {
            EXPECT_EQ(v.ulVal, static_cast<ULONG>(c.number));
        } else if (c.vt == VT_UI2) {
            EXPECT_EQ(v.uiVal, static_cast<USHORT>(c.number));
        } else if (c.vt == VT_R4) {
            // 300 and 200 have exact float representations, so plain equality is enough.
            EXPECT_EQ(v.fltVal, static_cast<float>(c.number));
        }
    }

    // An absent text tag still reports VT_BSTR, but with a null string, so callers have to look at
    // the pointer or the return value and not at the type alone.
    struct Text {
        const std::string* file;
        DWORD tag;
        const char* text;  // NULL: absent
    } texts[] = {{&rgb, 305, "made by tiffset"}, {&cmyk, 333, "Cyan"}, {&rgb, 333, nullptr}};
    for (const Text& t : texts) {
        SCOPED_TRACE(t.tag);
        VARIANT v;
        DWORD error = 0;
        EXPECT_EQ(Get(*t.file, t.tag, &v, &error), t.text ? TRUE : FALSE);
        EXPECT_EQ(v.vt, VT_BSTR);
        if (t.text) {
            EXPECT_EQ(error, 0u);
            EXPECT_EQ(Narrow(v.bstrVal), t.text);
        } else {
            EXPECT_EQ(error, PX_ERR_TIFFTAG);
            EXPECT_EQ(v.bstrVal, nullptr);
        }
        // Frees the string; with a null BSTR there is nothing to free.
        VariantClear(&v);
    }
}

TEST_F(TiffTags, ExtraSamplesArrayAndExifOffset) {
    const std::string rgba = Make("rgba.tif", 32, 0);
    VARIANT v;
    // Starts at a nonzero value, so the 0 checked below must come from the call.
    DWORD error = 1;
    EXPECT_TRUE(Get(rgba, 338, &v, &error));
    EXPECT_EQ(error, 0u);
    // These two are ASSERTs because the lines after them dereference parray, which a wrong type or
    // a null pointer would turn into a crash.
    ASSERT_EQ(v.vt, VT_ARRAY | VT_UI2);
    ASSERT_NE(v.parray, nullptr);
    EXPECT_EQ(v.parray->rgsabound[0].cElements, 1u);
    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(v.parray, &data), S_OK);
    EXPECT_EQ(static_cast<USHORT*>(data)[0], 1) << "associated alpha";
    // Access locks the array, and VariantClear cannot destroy a locked one, so the lock must be
    // released first.
    SafeArrayUnaccessData(v.parray);
    EXPECT_EQ(VariantClear(&v), S_OK);

    // No extra samples: still a success, without an array.
    const std::string rgb = Make("rgb.tif", 24, 0);
    // Get reinitialises v without freeing it, which leaks nothing only because the array was
    // cleared above.
    EXPECT_TRUE(Get(rgb, 338, &v, &error));
    EXPECT_EQ(v.vt, VT_ARRAY | VT_UI2);
    EXPECT_EQ(v.parray, nullptr);

    // The skip stands this late so that the ExtraSamples checks run even without the tools.
    if (!pxtest::HaveTool(kExiftool) || !pxtest::HaveTool(kTiffdump)) GTEST_SKIP() << "exiftool or tiffdump missing";
    // ExposureTime belongs to the Exif directory, so storing it makes exiftool add that directory
    // and the tag 34665 that points to it.
    ASSERT_TRUE(pxtest::RunCommand(std::string(kExiftool) + " -q -overwrite_original -ExposureTime=0.01 " + rgb));
    const std::string dump = pxtest::CommandOutput(std::string(kTiffdump) + " " + rgb);
    const size_t at = dump.find("34665 (0x8769)");
    ASSERT_NE(at, std::string::npos) << dump;
    // tiffdump prints the value in angle brackets after the tag. stoul stops at the first
    // non-digit, so a text like "812>" gives 812.
    const size_t open = dump.find('<', at);
    const unsigned long offset = std::stoul(dump.substr(open + 1));
    EXPECT_TRUE(Get(rgb, 34665, &v, &error));
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(v.vt, VT_UI4);
    EXPECT_EQ(v.ulVal, offset);
}

TEST_F(TiffTags, VariadicGetAndSet) {
    const std::string path = Make("v.tif", 24, 0);
    HPXIO src = px6_OpenFileSource(path.c_str());
    HPXTIFFREADER r = px6_CreateTIFFReader_TR(src, 0, 0);
    ASSERT_NE(r, nullptr);
    // The compiler cannot check or convert variadic arguments, so the pointee must have the width
    // libtiff uses for the tag: 32 bits for 256, 16 bits for 258, a float for 282. A smaller
    // variable would be overrun.
    DWORD width = 0;
    EXPECT_EQ(px6_GetTIFFTag_TR(r, 256, 0, &width), TRUE);
    EXPECT_EQ(width, 40u);
    WORD bits = 0;
    EXPECT_EQ(px6_GetTIFFTag_TR(r, 258, 0, &bits), TRUE);
    EXPECT_EQ(bits, 8);
    float x = 0;
    EXPECT_EQ(px6_GetTIFFTag_TR(r, 282, 0, &x), TRUE);
    EXPECT_EQ(x, 300.0f);
    DWORD tile = 7;
    EXPECT_EQ(px6_GetTIFFTag_TR(r, 322, 0, &tile), FALSE) << "absent";
    px6_DestroyTIFFReader_TR(r, 0);
    px6_CloseSource(src);
    EXPECT_EQ(px6_GetTIFFTag_TR(nullptr, 256, 0, &width), FALSE);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    const std::string written = dir_.File("set.tif");
    HPXIO dest = px6_OpenFileDest(written.c_str(), FALSE);
    HPXTIFFWRITER w = px6_CreateTIFFWriter_TW(dest, 0);
    ASSERT_TRUE(px6_InitializeTIFFWriter_TW(w, 4, 2, 8, nullptr, 1, nullptr, 2));
    // Set before the pixels are written, so that the name lands in this page's directory.
    EXPECT_EQ(px6_SetTIFFTag_TW(w, 269, 0, "page name"), TRUE);
    EXPECT_EQ(px6_GetLastError(), 0u);
    // The refused tag must leave the writer usable, since the write further down is still expected
    // to succeed.
    EXPECT_EQ(px6_SetTIFFTag_TW(w, 65000, 0, 1), FALSE) << "a tag libtiff does not know";
    EXPECT_EQ(px6_GetLastError(), PX_ERR_TIFFTAG);
    EXPECT_EQ(px6_SetTIFFTag_TW(nullptr, 269, 0, "x"), FALSE);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // Eight bytes cover the 4 x 2 image at 8 bits per pixel.
    std::vector<uint8_t> px(8, 3);
    EXPECT_GT(px6_WriteTIFF_TW(w, px.data(), 4, 0), 0u);
    // The writer goes before its destination, and both before libtiff reopens the file by path.
    px6_DestroyTIFFWriter_TW(w, 0);
    px6_CloseDest(dest);
    TIFF* tif = TIFFOpen(written.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    char* name = nullptr;
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_DOCUMENTNAME, &name));
    // The string belongs to the TIFF handle, so it is compared before TIFFClose.
    EXPECT_STREQ(name, "page name");
    TIFFClose(tif);
}

TEST_F(TiffTags, ByteBlocksWrittenIntoPagesAndReadBack) {
    // An IPTC block of odd length (record version, then the object name).
    const uint8_t iptc[] = {0x1C, 2, 0, 0, 2, 0, 4, 0x1C, 2, 5, 0, 5, 'H', 'e', 'l', 'l', 'o'};
    const std::string xmp =
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
        "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
        "xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:format>image/tiff</dc:format></rdf:Description>"
        "</rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
    const uint8_t psd[] = {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0, 0, 0, 0, 0};
    const uint8_t note[] = {1, 2, 3};
    EXPECT_TRUE(px6_SetTIFFBinaryTag(33723, iptc, sizeof iptc, 0));
    EXPECT_TRUE(px6_SetTIFFBinaryTag(700, xmp.data(), static_cast<DWORD>(xmp.size()), 0));
    EXPECT_TRUE(px6_SetTIFFBinaryTag(34377, psd, sizeof psd, 0));
    EXPECT_TRUE(px6_SetTIFFBinaryTag(32932, note, sizeof note, 0));
    // DateTime (306) is a text tag and is refused as a byte block.
    EXPECT_FALSE(px6_SetTIFFBinaryTag(306, note, sizeof note, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_TIFFTAG);
    // The blocks must be set by now, as this call writes the page that carries them.
    const std::string path = Make("b.tif", 8, 2);
    TIFF* probe = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(probe, nullptr);
    // Bytes per value when libtiff passes the IPTC field: 4 if it treats it as 32-bit values, 1 if
    // as plain bytes. The expectations below follow the installed library.
    const size_t iptcUnit = static_cast<size_t>(TIFFFieldSetGetSize(TIFFFieldWithTag(probe, 33723)));
    TIFFClose(probe);

    struct Case {
        DWORD tag;
        const void* bytes;
        size_t size;
    } cases[] = {{700, xmp.data(), xmp.size()}, {34377, psd, sizeof psd}, {32932, note, sizeof note},
                 {33723, iptc, sizeof iptc}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        HPXIO src = px6_OpenFileSource(path.c_str());
        HGLOBAL block = nullptr;
        DWORD size = 0;
        ASSERT_TRUE(px6_GetTIFFBinaryTag(src, 0, c.tag, &block, &size, 0));
        px6_CloseSource(src);
        // Where libtiff holds the IPTC tag as 32-bit values, the block comes
        // back in whole values, zero-padded.
        const size_t expect = c.tag == 33723 ? (c.size + iptcUnit - 1) / iptcUnit * iptcUnit : c.size;
        ASSERT_EQ(size, expect);
        // The handle is used directly as an address, without GlobalLock, which holds only for
        // fixed memory. The source is already closed, so the block must not depend on it.
        EXPECT_EQ(std::memcmp(block, c.bytes, c.size), 0);
        for (size_t i = c.size; i < expect; ++i) EXPECT_EQ(static_cast<uint8_t*>(block)[i], 0);
        GlobalFree(block);
    }
    HPXIO src = px6_OpenFileSource(path.c_str());
    // Junk start values prove that a failing call resets both outputs.
    HGLOBAL block = reinterpret_cast<HGLOBAL>(1);
    DWORD size = 9;
    EXPECT_FALSE(px6_GetTIFFBinaryTag(src, 0, 34675, &block, &size, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_TIFFTAG);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(px6_GetTIFFBinaryTag(src, 5, 700, &block, &size, 0)) << "no such page";
    EXPECT_FALSE(px6_GetTIFFBinaryTag(src, 0, 700, nullptr, &size, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    px6_CloseSource(src);

    if (pxtest::HaveTool(kExiftool)) {
        const std::string seen = pxtest::CommandOutput(std::string(kExiftool) + " -s -ObjectName -Format " + path);
        EXPECT_NE(seen.find("ObjectName                      : Hello"), std::string::npos) << seen;
        EXPECT_NE(seen.find("image/tiff"), std::string::npos) << seen;
    }
    if (pxtest::HaveTool(kTiffdump)) {
        const std::string dump = pxtest::CommandOutput(std::string(kTiffdump) + " " + path);
        // The same 17 bytes are listed as 5 LONG values or as 17 UNDEFINED ones, depending on the
        // unit.
        const std::string entry = iptcUnit == 4 ? "33723 (0x83bb) LONG (4) 5<" : "33723 (0x83bb) UNDEFINED (7) 17<";
        EXPECT_NE(dump.find(entry), std::string::npos) << dump;
    }

    // An emptied block is no longer written.
    px6_SetTIFFBinaryTag(700, nullptr, 0, 0);
    // A second file is needed because emptying the block affects later writes, not the page
    // already on disk.
    const std::string later = Make("c.tif", 8, 2);
    src = px6_OpenFileSource(later.c_str());
    EXPECT_FALSE(px6_GetTIFFBinaryTag(src, 0, 700, &block, &size, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_TIFFTAG);
    EXPECT_TRUE(px6_GetTIFFBinaryTag(src, 0, 34377, &block, &size, 0)) << "the others stay";
    GlobalFree(block);
    px6_CloseSource(src);
}

}  // namespace
