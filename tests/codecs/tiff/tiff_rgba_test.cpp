// Whole-image true-colour reads compared with libtiff's own RGBA reading of
// files made by the real tools, for every layout and photometric we decode
// ourselves and one that goes through libtiff's interface.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "px6.h"
#include "support/test_support.h"
#include "tiff_test_files.h"

namespace {

using pxtest::BlockBytes;
using pxtest::Shell;

// Neither side is a multiple of 8 or 16, so packed rows end inside a byte and the 16-pixel tiles
// reach past the right and bottom edges.
constexpr uint32_t kW = 37, kH = 23;

// The base images are made once and shared by the tests through static members. Each test writes
// its own files beside them, and the directory lives until the suite ends.
class TiffRgbaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new pxtest::TempDir;
        // The checks run from left to right and stop at the first failure, so no images are
        // written when a tool is absent.
        ok_ = pxtest::HaveTool(pxtest::kConvert) && pxtest::HaveTool(pxtest::kTiffcp) &&
              pxtest::WritePatternPnm(dir_->File("base.ppm"), kW, kH, false) &&
              pxtest::WritePatternPnm(dir_->File("base.pgm"), kW, kH, true);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the bodies can rely on the
        // tools and base images.
        if (!ok_) GTEST_SKIP() << "needs /usr/bin/convert and /usr/bin/tiffcp";
    }
    // Expands B (base.ppm), G (base.pgm), T (a scratch TIFF) and F (the file
    // made) in a command line.
    static std::string Expand(std::string cmd, const std::string& out) {
        // The scratch name is built from the output name, so cases do not share one. $C and $P
        // stand for the two tools.
        const std::pair<std::string, std::string> keys[] = {
            {"$B", dir_->File("base.ppm")}, {"$G", dir_->File("base.pgm")}, {"$T", out + ".tmp.tif"},
            {"$F", out}, {"$C", pxtest::kConvert}, {"$P", pxtest::kTiffcp}};
        // Each search starts again from the front until the key is gone, so a command may use a
        // key several times. A replacement must therefore not contain its own key, or the loop
        // would not end.
        for (const auto& k : keys)
            for (size_t at; (at = cmd.find(k.first)) != std::string::npos;) cmd.replace(at, k.first.size(), k.second);
        return cmd;
    }
    static pxtest::TempDir* dir_;
    static bool ok_;
};
pxtest::TempDir* TiffRgbaTest::dir_ = nullptr;
bool TiffRgbaTest::ok_ = false;

std::vector<uint8_t> ReadTiffFile(const std::string& path, DWORD depth, DWORD flags, DWORD* w, DWORD* h,
                                  DWORD* error) {
    HPXIO src = px6_OpenFileSource(path.c_str());
    RGBQUAD pal[256];
    HGLOBAL block = px6_ReadTIFF(src, w, h, depth, pal, 0, flags);
    *error = px6_GetLastError();
    // The pixels are copied before the block is freed, and the error was taken before either step.
    std::vector<uint8_t> bytes = BlockBytes(block);
    if (block) GlobalFree(block);
    px6_CloseSource(src);
    return bytes;
}

struct RgbaCase {
    const char* name;
    const char* command;
};

// Where a command has two steps, convert makes a scratch TIFF and tiffcp rewrites it with the
// wanted strips, tiles, planes or compression. With 23 rows, -r 5 gives five strips, the last of 3
// rows, and 16 x 16 tiles give three across and two down.
const RgbaCase kRgbaCases[] = {
    {"rgb-none-strips", "$C $B -compress none $T && $P -c none -r 5 $T $F"},
    {"rgb-lzw", "$C $B -compress lzw $F"},
    {"rgb-zip-tiles", "$C $B $T && $P -c zip -t -w 16 -l 16 $T $F"},
    {"rgb-packbits-planar", "$C $B $T && $P -c packbits -p separate -r 4 $T $F"},
    {"rgb-planar-tiles", "$C $B $T && $P -p separate -t -w 16 -l 16 $T $F"},
    {"rgb-jpeg-ycbcr", "$C $B $T && $P -c jpeg -r 16 $T $F"},
    {"rgb16-lzw", "$C $B -depth 16 -compress lzw $F"},
    {"gray8", "$C $G -compress none $F"},
    {"gray4", "$C $G -depth 4 $F"},
    {"gray2", "$C $G -depth 2 $F"},
    {"gray16", "$C $G -depth 16 $T && $P -r 3 $T $F"},
    {"bilevel-g4", "$C $G -threshold 50% -monochrome -compress group4 $F"},
    {"bilevel-g3", "$C $G -threshold 50% -depth 1 $T && $P -c g3 $T $F"},
    {"miniswhite", "$C $G -threshold 50% -depth 1 -define tiff:photometric=min-is-white $F"},
    {"palette", "$C $B -colors 16 -type palette $F"},
    {"palette8", "$C $B -colors 200 -type palette -depth 8 $F"},
    {"cmyk", "$C $B -colorspace cmyk $F"},
    {"rgba-unassociated", "$C $B -alpha set -channel A -fx '(i%5)/4' +channel $F"},
    {"lab", "$C $B -colorspace Lab $F"},
};

// Each case builds a file, lets libtiff decode it as the reference and demands the same bytes from
// the 32-bit read. The 24-bit read is then held against the same reference, which ties both depths
// to one result.
TEST_F(TiffRgbaTest, TrueColorMatchesLibtiffForEveryLayout) {
    for (const RgbaCase& c : kRgbaCases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir_->File(std::string(c.name) + ".tif");
        ASSERT_TRUE(Shell(Expand(c.command, file))) << Expand(c.command, file);
        uint32_t ow = 0, oh = 0;
        const std::vector<uint8_t> oracle = pxtest::OracleRgba(file, 0, &ow, &oh);
        ASSERT_FALSE(oracle.empty());
        DWORD w = 0, h = 0, error = 0;
        const std::vector<uint8_t> got = ReadTiffFile(file, 32, 0, &w, &h, &error);
        ASSERT_EQ(error, 0u);
        ASSERT_EQ(w, ow);
        ASSERT_EQ(h, oh);
        ASSERT_EQ(got.size(), oracle.size());
        // The loop counts the differing bytes and keeps the position of the first, so a failure
        // prints one useful line instead of thousands. First = 150, for example, is pixel 37, byte
        // 2: the start of the second row.
        size_t diffs = 0, first = 0;
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i] != oracle[i] && diffs++ == 0) first = i;
        EXPECT_EQ(diffs, 0u) << "first at pixel " << first / 4 << " byte " << first % 4 << ": " << int(got[first])
                             << " vs " << int(oracle[first]);
        // 24 bits: the same colours packed, blue first with flags 0x40.
        const std::vector<uint8_t> bgr = ReadTiffFile(file, 24, PX6_TIFF_BGR, &w, &h, &error);
        ASSERT_EQ(error, 0u);
        // Rows are not padded without the flag, so 37 * 23 pixels make 2553 bytes against 3404 in
        // the reference.
        ASSERT_EQ(bgr.size(), oracle.size() / 4 * 3);
        diffs = 0;
        // The reference is in R, G, B, A order and the read in B, G, R, so byte 0 here is compared
        // with byte 2 there.
        for (size_t p = 0; p < bgr.size() / 3; ++p)
            for (int c = 0; c < 3; ++c) diffs += bgr[p * 3 + c] != oracle[p * 4 + (2 - c)];
        EXPECT_EQ(diffs, 0u);
    }
}

TEST_F(TiffRgbaTest, PagesOfAToolMadeFile) {
    const std::string file = dir_->File("pages.tif");
    ASSERT_TRUE(Shell(Expand("$C $G $B $G -compress lzw $F", file)));
    HPXIO src = px6_OpenFileSource(file.c_str());
    EXPECT_EQ(px6_GetTIFFPageCount(src), 3u);
    HPXTIFFREADER reader = px6_CreateTIFFReader_TR(src, 1, 0);
    ASSERT_NE(reader, nullptr);
    // The order 1, 2, 0 makes the reader go backwards as well as forwards. The middle page is
    // colour and the outer two are gray.
    for (DWORD page : {1u, 2u, 0u}) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(px6_SetTIFFPage_TR(reader, page));
        uint32_t ow = 0, oh = 0;
        const std::vector<uint8_t> oracle = pxtest::OracleRgba(file, page, &ow, &oh);
        DWORD w = 0, h = 0;
        HGLOBAL block = px6_ReadTIFF_TR(reader, &w, &h, 32, 0, nullptr, 0);
        ASSERT_NE(block, nullptr);
        // Comparing whole vectors checks the block's size along with its pixels.
        EXPECT_EQ(BlockBytes(block), oracle);
        GlobalFree(block);
    }
    // The reader works on the source, so it is destroyed before the source is closed.
    px6_DestroyTIFFReader_TR(reader, 0);
    px6_CloseSource(src);
}

}  // namespace
