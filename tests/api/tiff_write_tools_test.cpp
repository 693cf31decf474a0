// Files written through the public interface, read by the TIFF tools:
// tiffinfo -D decodes every depth, compression and layout without a
// complaint, tiled and stripped copies of one image agree under tiffcmp,
// tiff2rgba converts them, and exiftool sees the resolution.
#include <gtest/gtest.h>

#include "support/test_platform.h"
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "px6.h"

namespace {

// Writes images of many depths, compressions and layouts with px6 and lets independent
// command-line programs judge them. The fixture's Write makes one file and returns its path, and
// Output runs a tool on it, giving back the printed text and the exit status from pclose. The
// tests then look for complaints, compare two layouts of one image, or read back the resolution
// and page sizes. Files live in a temporary folder that is removed after each test.
std::string Output(const std::string& command, int* status) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    *status = pclose(p);
    return out;
}

#ifdef _WIN32
// SetUp therefore skips the whole suite on Windows.
bool Have(const char*) { return false; }  // the tools are Linux programs
#else
bool Have(const char* tool) { return access(tool, X_OK) == 0; }
#endif

class TiffWriteTools : public ::testing::Test {
protected:
    // Only the tools that most of the suite depends on are required here; tiff2rgba and exiftool
    // are checked where they are used.
    void SetUp() override {
        if (!Have("/usr/bin/tiffinfo") || !Have("/usr/bin/tiffcmp") || !Have("/usr/bin/tiffcp"))
            GTEST_SKIP() << "libtiff-tools not installed";
        dir_ = pxtest::MakeTempFolder("px6tiffw.");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override {
        // Reset here and not at the end of a test, so that a failed assertion cannot leave a
        // changed tile size for later tests.
        px6_SetTIFFOutputTileSize(0, 0);
        if (!dir_.empty()) std::system(("rm -rf " + dir_).c_str());
    }
    // The size is odd on purpose for tiles: 45 x 33 needs 3 x 3 tiles of 16 x 16, or 2 x 3 of 32 x
    // 16, with partly filled ones at the edges. The pixels depend only on the depth, so two calls
    // with one depth write the same picture.
    std::string Write(const std::string& name, DWORD depth, DWORD compression, DWORD flags, ResolutionInfo* res) {
        const uint32_t w = 45, h = 33;
        const size_t row = (static_cast<size_t>(w) * depth + 7) / 8;
        std::vector<uint8_t> px(row * h);
        // Mixing in the row number makes neighbouring rows differ, so misplaced rows or tiles
        // change the picture.
        for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i * 7) ^ (i / row));
        std::vector<RGBQUAD> pal(256);
        for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
        const bool sixteen = depth == 16 || depth == 48 || depth == 64;
        const std::string path = dir_ + "/" + name;
        HPXIO dest = px6_OpenFileDest(path.c_str(), FALSE);
        // The stride is in 16-bit words for the 16-bit depths and in bytes otherwise; 45 pixels of
        // 4 bits take 23 bytes.
        const DWORD size = px6_WriteTIFF(dest, px.data(), w, h, depth, static_cast<DWORD>(sixteen ? row / 2 : row),
                                         pal.data(), compression, res, flags);
        EXPECT_EQ(px6_GetLastError(), 0u) << name;
        EXPECT_EQ(px6_CloseDest(dest), size) << name;
        return path;
    }
    std::string dir_;
};

// The compressions are TIFF numbers: 1 none, 2 to 4 the fax schemes, which exist for 1-bit images
// only, 5 LZW, 7 JPEG, 8 and 32946 Deflate, 32773 PackBits.
TEST_F(TiffWriteTools, TiffinfoDecodesEveryDepthAndCompression) {
    struct Case {
        DWORD depth;
        std::vector<DWORD> compressions;
    } cases[] = {{1, {1, 2, 3, 4, 5, 8, 32773}},  {4, {1, 5, 8, 32773}},  {8, {1, 5, 7, 8, 32773, 32946}},
                 {16, {1, 5, 8}},                {24, {1, 5, 7, 8}},     {32, {1, 5, 8}},
                 {48, {1, 5, 8}},                {64, {1, 8}}};
    px6_SetTIFFOutputTileSize(16, 16);
    for (const Case& c : cases)
        for (DWORD compression : c.compressions)
            for (DWORD flags : {0u, 0x80u, 0x40u}) {
                if (compression == 7 && flags == 0x80u) continue;
                const std::string name = "d" + std::to_string(c.depth) + "_c" + std::to_string(compression) + "_f" +
                                         std::to_string(flags) + ".tif";
                SCOPED_TRACE(name);
                const std::string path = Write(name, c.depth, compression, flags, nullptr);
                int status = 0;
                // -D makes tiffinfo decode the pixel data and not just list the tags. Its
                // complaints go to standard error, which is merged in so that the text search can
                // see warnings that leave the exit status at 0.
                const std::string out = Output("/usr/bin/tiffinfo -D " + path + " 2>&1", &status);
                EXPECT_EQ(status, 0) << out;
                EXPECT_EQ(out.find("Error"), std::string::npos) << out;
                EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
            }
}

TEST_F(TiffWriteTools, TilesAndStripsAgreeUnderTiffcmp) {
    // Tiles that are not square would expose a swapped width and height.
    px6_SetTIFFOutputTileSize(32, 16);
    for (DWORD depth : {1u, 8u, 24u, 32u, 48u}) {
        SCOPED_TRACE(depth);
        const std::string strips = Write("s.tif", depth, 5, 0, nullptr);
        const std::string tiles = Write("t.tif", depth, 8, 0x80, nullptr);
        const std::string back = dir_ + "/back.tif";
        int status = 0;
        // Rewrites the tiles as uncompressed strips, so that tiffcmp compares two stripped files.
        // The originals use LZW (5) and Deflate (8), so both codecs take part as well.
        Output("/usr/bin/tiffcp -s -c none " + tiles + " " + back + " 2>&1", &status);
        ASSERT_EQ(status, 0);
        const std::string diff = Output("/usr/bin/tiffcmp " + strips + " " + back + " 2>&1", &status);
        EXPECT_EQ(status, 0) << diff;
        if (Have("/usr/bin/tiff2rgba")) {
            Output("/usr/bin/tiff2rgba " + tiles + " " + dir_ + "/rgba.tif 2>&1", &status);
            EXPECT_EQ(status, 0);
        }
    }
}

TEST_F(TiffWriteTools, ExiftoolSeesResolutionAndPages) {
    if (!Have("/usr/bin/exiftool")) GTEST_SKIP() << "exiftool not installed";
    // 240.6 is expected back as 240, so the fraction is cut and not rounded. Unit 3 is the
    // centimetre in TIFF.
    ResolutionInfo res{240.6, 120, 3};
    const std::string path = Write("r.tif", 24, 1, 0, &res);
    // A second page appended to the same file.
    HPXIO dest = px6_OpenFileDest(path.c_str(), TRUE);
    std::vector<uint8_t> px(8 * 4, 9);
    HPXTIFFWRITER w = px6_CreateTIFFWriter_TW(dest, 1);
    ASSERT_NE(w, nullptr);
    // The writer is created on the destination first and learns the page size and depth here,
    // before any rows are written. It is destroyed before the destination is closed.
    ASSERT_TRUE(px6_InitializeTIFFWriter_TW(w, 8, 4, 8, nullptr, 1, nullptr, 2));
    EXPECT_GT(px6_WriteTIFF_TW(w, px.data(), 8, 0), 0u);
    EXPECT_TRUE(px6_DestroyTIFFWriter_TW(w, 0));
    px6_CloseDest(dest);
    int status = 0;
    const std::string out =
        Output("/usr/bin/exiftool -s -s -s -XResolution -YResolution -ResolutionUnit " + path + " 2>&1", &status);
    // With -s given three times exiftool prints bare values, one per line, so the whole text can
    // be compared.
    EXPECT_EQ(out, "240\n120\ncm\n");
    const std::string info = Output("/usr/bin/tiffinfo " + path + " 2>&1", &status);
    EXPECT_NE(info.find("TIFF Directory at offset"), std::string::npos);
    EXPECT_NE(info.find("Image Width: 8 Image Length: 4"), std::string::npos) << info;
    // Finding the first page's size next to the new one shows that appending kept the old page.
    EXPECT_NE(info.find("Image Width: 45 Image Length: 33"), std::string::npos) << info;
}

}  // namespace
