// Packed DIBs of BMP files made by ImageMagick (tests/data/dib, see
// make_fixtures.py there), and our own DIBs written as BMP files and read
// back by ImageMagick.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dib/dib_builders.h"
#include "core/dib/dib_layout.h"
#include "core/dib/dib_reader.h"
#include "core/dib/dib_test_util.h"
#include "support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

const char* const kConvert = "/usr/bin/convert";

std::string Fixture(const std::string& name) { return std::string(PX6_TEST_DATA_DIR) + "/dib/" + name; }

// Reads the image a fixture must decode to. EXPECT is used because ASSERT returns without a value
// and would not compile in a function that returns one. The buffers of 7 * 5 pixels below rely on
// this size.
Bytes SourcePixels(const std::string& name) {
    dibtest::Netpbm img = dibtest::ReadNetpbm(Fixture(name));
    EXPECT_EQ(img.width, 7u);
    EXPECT_EQ(img.height, 5u);
    return img.samples;
}

// 0 stays 0 and 255 becomes the top bits of a field of `bits` bits.
Bytes ThroughField(const Bytes& rgb, uint32_t redBits, uint32_t greenBits, uint32_t blueBits) {
    const uint32_t bits[3] = {redBits, greenBits, blueBits};
    Bytes out(rgb);
    for (size_t i = 0; i < out.size(); ++i) {
        const uint32_t b = bits[i % 3];
        // For 5 bits the low byte of 0xFF << 3 is 0xF8, so 255 becomes 248; for 6 bits it becomes
        // 252. The low bits stay zero and are not filled from the top ones.
        out[i] = static_cast<uint8_t>(out[i] & (0xFF << (8 - b)));
    }
    return out;
}

// file is the BMP and source the PPM it must decode to; bitCount also decides whether the file's
// own alpha is expected and whether palette indices are read.
struct BmpCase {
    const char* file;
    const char* source;
    uint16_t bitCount;
    uint32_t compression;
};

class BmpFixtures : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpFixtures, DecodeToTheSourcePixels) {
    const BmpCase& c = GetParam();
    const Bytes file = dibtest::ReadFile(Fixture(c.file));
    const Bytes dib = dibtest::PackedDibOfBmp(file);
    ASSERT_FALSE(dib.empty());
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
    // Checked before decoding, since a fixture of another depth or compression could pass without
    // testing the intended path.
    ASSERT_EQ(h->biBitCount, c.bitCount);
    ASSERT_EQ(h->biCompression, c.compression);

    // Our pixel start is where the file says the pixels are.
    OperationStatus st;
    const uint8_t* start = GetDIBPixelStart(st, dib.data());
    // The 14-byte file header keeps the pixel offset in four bytes at offset 10, copied out
    // because that address need not be aligned. It counts from the start of the file, hence the 14
    // added to our offset.
    uint32_t offBits;
    std::memcpy(&offBits, file.data() + 10, 4);
    EXPECT_EQ(static_cast<size_t>(start - dib.data()) + 14, offBits);

    Bytes expect = SourcePixels(c.source);
    // With BI_BITFIELDS a field's bits come back shifted to the top and no more, so white reads as
    // 248, 252, 248 for 5-6-5. The source pixels are cut down the same way before comparing.
    if (std::string(c.file) == "cube_565_bitfields.bmp") expect = ThroughField(expect, 5, 6, 5);
    if (std::string(c.file) == "cube_555_bitfields.bmp") expect = ThroughField(expect, 5, 5, 5);
    Bytes rgb(7 * 5 * 3);
    ASSERT_TRUE(DIBToRGB(st, dib.data(), rgb.data(), dib.size())) << st.error;
    EXPECT_EQ(rgb, expect);

    // Straight from the file bytes: the header then sits at offset 14, not
    // on a four-byte boundary.
    Bytes inPlace(7 * 5 * 3);
    ASSERT_TRUE(DIBToRGB(st, file.data() + 14, inPlace.data(), file.size() - 14));
    EXPECT_EQ(inPlace, expect);

    Bytes rgba(7 * 5 * 4);
    ASSERT_TRUE(DIBToRGBA(st, dib.data(), 200, rgba.data(), dib.size()));
    for (size_t i = 0; i < 35; ++i) {
        ASSERT_EQ(rgba[4 * i], expect[3 * i]);
        ASSERT_EQ(rgba[4 * i + 1], expect[3 * i + 1]);
        ASSERT_EQ(rgba[4 * i + 2], expect[3 * i + 2]);
        ASSERT_EQ(rgba[4 * i + 3], c.bitCount == 32 ? 128 : 200) << i;  // the file's own 50 % alpha
    }

    if (c.bitCount <= 8) {
        RGBQUAD pal[256];
        uint32_t count = 0;
        Bytes idx(35);
        ASSERT_TRUE(DIBToColormapped(st, dib.data(), 8, &count, pal, idx.data(), dib.size()));
        for (size_t i = 0; i < 35; ++i) {
            // The comparison goes through the palette, so the index values themselves may be
            // numbered in another way. The bound is asserted first because entries from count on
            // may be unset.
            ASSERT_LT(idx[i], count);
            EXPECT_EQ(pal[idx[i]].rgbRed, expect[3 * i]);
            EXPECT_EQ(pal[idx[i]].rgbGreen, expect[3 * i + 1]);
            EXPECT_EQ(pal[idx[i]].rgbBlue, expect[3 * i + 2]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BmpFixtures,
    ::testing::Values(BmpCase{"bw_1bit.bmp", "src_bw.ppm", 1, BI_RGB}, BmpCase{"cube_4bit.bmp", "src_cube.ppm", 4, BI_RGB},
                      BmpCase{"many_8bit.bmp", "src_many.ppm", 8, BI_RGB},
                      BmpCase{"many_rle8.bmp", "src_many.ppm", 8, BI_RLE8},
                      BmpCase{"many_24bit.bmp", "src_many.ppm", 24, BI_RGB},
                      BmpCase{"many_32bit.bmp", "src_many.ppm", 32, BI_RGB},
                      BmpCase{"cube_565_bitfields.bmp", "src_cube.ppm", 16, BI_BITFIELDS},
                      BmpCase{"cube_555_bitfields.bmp", "src_cube.ppm", 16, BI_BITFIELDS}),
    [](const ::testing::TestParamInfo<BmpCase>& info) {
        // GoogleTest accepts letters, digits and underscores in these names, so the extension is
        // cut off and other characters are replaced: many_rle8.bmp runs as many_rle8.
        std::string name = info.param.file;
        name = name.substr(0, name.find('.'));
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(BmpFixtures, Plain555WithoutMasks) {
    // The 5-5-5 file without its masks is a BI_RGB 16-bit DIB: full 255s.
    Bytes dib = dibtest::PackedDibOfBmp(dibtest::ReadFile(Fixture("cube_555_bitfields.bmp")));
    // 40 header bytes, three 4-byte masks, and five rows of 7 * 2 = 14 bytes padded to 16. The
    // erase below relies on the masks lying at bytes 40 to 51.
    ASSERT_EQ(dib.size(), 40u + 12 + 80);
    dib.erase(dib.begin() + 40, dib.begin() + 52);
    // The header must stop announcing masks, or the first 12 bytes of pixels would stand where the
    // masks belong.
    reinterpret_cast<BITMAPINFOHEADER*>(dib.data())->biCompression = BI_RGB;
    Bytes rgb(7 * 5 * 3);
    OperationStatus st;
    ASSERT_TRUE(DIBToRGB(st, dib.data(), rgb.data(), dib.size()));
    EXPECT_EQ(rgb, SourcePixels("src_cube.ppm"));
}

TEST(BmpFixtures, TruncatedFilesFailOrStayInside) {
    for (const char* name : {"many_8bit.bmp", "many_24bit.bmp", "many_rle8.bmp", "cube_565_bitfields.bmp"}) {
        const Bytes dib = dibtest::PackedDibOfBmp(dibtest::ReadFile(Fixture(name)));
        // Cuts inside the header too: no reader may look at a header the
        // block does not hold (the index reader once read it before the size).
        for (size_t cut : {size_t{0}, size_t{4}, size_t{39}, size_t{41}, size_t{60}, dib.size() / 2, dib.size() - 4}) {
            // An exact heap copy, so that the sanitizer sees reads past it.
            std::unique_ptr<uint8_t[]> block(new uint8_t[cut ? cut : 1]);
            std::memcpy(block.get(), dib.data(), cut);
            Bytes rgb(7 * 5 * 3), rgba(7 * 5 * 4), indices(7 * 5);
            RGBQUAD palette[256];
            OperationStatus st;
            // This verdict is the yardstick: DIBToRGBA must give the same one for the same cut.
            // The 40 + 1024 below are the header and a table of 256 entries.
            const BOOL ok = DIBToRGB(st, block.get(), rgb.data(), cut);
            // Uncompressed rows must all be there; run-length data simply ends.
            const bool mayDecode = std::string(name) == "many_rle8.bmp" && cut > 40 + 1024;
            EXPECT_EQ(ok, mayDecode ? TRUE : FALSE) << name << " " << cut;
            EXPECT_EQ(DIBToRGBA(st, block.get(), 9, rgba.data(), cut), ok) << name << " " << cut;
            // A null count pointer must not keep the run-length file from decoding.
            const BOOL okIndices = DIBToColormapped(st, block.get(), 8, nullptr, palette, indices.data(), cut);
            EXPECT_EQ(okIndices, mayDecode ? TRUE : FALSE) << name << " " << cut;
            // st is shared by the three calls, so this reads the error as the last of them left
            // it.
            if (cut < 40) {
                EXPECT_EQ(st.error, PX_ERR_BADARG) << name << " " << cut;
            }
        }
    }
}

// Our DIBs as BMP files, read by ImageMagick.
class OurDibsInImageMagick : public ::testing::Test {
protected:
    // Skipping in SetUp keeps the test body from running, so ReadBack need not look for the tool.
    void SetUp() override {
        if (!pxtest::HaveTool(kConvert)) GTEST_SKIP() << "ImageMagick is not installed";
    }

    // The pixels ImageMagick reads from the DIB, as red-green-blue rows.
    Bytes ReadBack(HGLOBAL dib) {
        OperationStatus st;
        const size_t offset = static_cast<size_t>(GetDIBPixelStart(st, dib) - static_cast<uint8_t*>(dib));
        const Bytes bmp = dibtest::BmpOfPackedDib(dib, GlobalSize(dib), offset);
        const std::string in = dir.File("our.bmp"), out = dir.File("our.ppm");
        dibtest::WriteFile(in, bmp.data(), bmp.size());
        // A depth of 8 gives one byte per sample in the PPM. A failed run returns no bytes, so the
        // caller's comparison fails and an our.ppm left by an earlier call is not read by mistake.
        if (!pxtest::RunCommand(std::string(kConvert) + " " + in + " -depth 8 ppm:" + out)) return {};
        return dibtest::ReadNetpbm(out).samples;
    }

    pxtest::TempDir dir;
};

TEST_F(OurDibsInImageMagick, EveryBuilder) {
    const uint32_t w = 7, h = 5;
    Bytes rgb(w * h * 3), rgba(w * h * 4), idx(w * h);
    // 29 is odd, so the 105 values differ from one another modulo 256 and a byte in the wrong
    // place shows; the same holds for the 140 values made with 41.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 29 + 3);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 41 + 7);
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<uint8_t>((i * 7) % 16);
    std::vector<RGBQUAD> pal(16);
    for (uint8_t i = 0; i < 16; ++i)
        pal[i] = dibtest::Quad(static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i * 9), static_cast<uint8_t>(i * 5));
    // ImageMagick gives back colours, not indices, so the expected rows are the indices looked up
    // in pal.
    auto viaPalette = [&](const Bytes& indices) {
        Bytes out;
        for (uint8_t v : indices) out.insert(out.end(), {pal[v].rgbRed, pal[v].rgbGreen, pal[v].rgbBlue});
        return out;
    };
    OperationStatus st;

    HGLOBAL d = RGBToDIB(st, rgb.data(), w, h, w * 3, nullptr, 0);
    EXPECT_EQ(ReadBack(d), rgb) << "24 bits";
    GlobalFree(d);

    d = RGBAToDIB(st, rgba.data(), w, h, w * 4, nullptr);
    Bytes rgbOfRgba;
    // A PPM has no alpha, so the first three of each four bytes are compared.
    for (size_t i = 0; i < w * h; ++i) rgbOfRgba.insert(rgbOfRgba.end(), rgba.begin() + 4 * i, rgba.begin() + 4 * i + 3);
    EXPECT_EQ(ReadBack(d), rgbOfRgba) << "32 bits";
    GlobalFree(d);

    for (uint32_t bits : {4u, 8u}) {
        d = IndexedToDIB(st, idx.data(), w, h, w, 16, bits, pal.data(), nullptr);
        EXPECT_EQ(ReadBack(d), viaPalette(idx)) << bits << " bits";
        GlobalFree(d);
    }
    Bytes two(idx.size());
    for (size_t i = 0; i < two.size(); ++i) two[i] = idx[i] & 1;
    d = IndexedToDIB(st, two.data(), w, h, w, 2, 1, pal.data(), nullptr);
    EXPECT_EQ(ReadBack(d), viaPalette(two)) << "1 bit";
    GlobalFree(d);

    // 16 bits: words whose fields are 0 or 31 read as 0 or 255 everywhere.
    std::vector<uint16_t> words(w * h);
    Bytes expect;
    for (size_t i = 0; i < words.size(); ++i) {
        const uint16_t r = (i % 2) ? 31 : 0, g = (i % 3) ? 31 : 0, b = (i % 5) ? 31 : 0;
        // The layout is 5-5-5 with red on top: i = 1 gives 0x7FFF, i = 2 gives 0x03FF (no red), i
        // = 6 gives 0x001F (blue alone).
        words[i] = static_cast<uint16_t>((r << 10) | (g << 5) | b);
        expect.insert(expect.end(), {static_cast<uint8_t>(r ? 255 : 0), static_cast<uint8_t>(g ? 255 : 0),
                                     static_cast<uint8_t>(b ? 255 : 0)});
    }
    d = RGB16ToDIB(st, words.data(), w, h, w * 2, nullptr);
    EXPECT_EQ(ReadBack(d), expect) << "16 bits";
    GlobalFree(d);
}

}  // namespace
