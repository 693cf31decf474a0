// The PSD writer through the exports: the file layout, every depth read
// back by our reader, ImageMagick and PIL, and its failures.
#include "format_psd_test_util.h"

#include "api_test_support.h"

using namespace psdtest;

namespace {

// Writes to a growing memory destination; the bytes written.
Bytes WritePsdBytes(const void* pixels, DWORD w, DWORD h, DWORD bits, DWORD stride, const RGBQUAD* palette,
                    DWORD flags, DWORD* result = nullptr, DWORD* error = nullptr) {
    HPXIO dest = px6_OpenDynamicMemoryDest(FALSE);
    const DWORD size = px6_WritePSD(dest, static_cast<const BYTE*>(pixels), w, h, bits, stride, palette, flags);
    if (error) *error = px6_GetLastError();
    if (result) *result = size;
    Bytes out(size);
    px6_Seek(dest, 0, 0);
    if (size) px6_Read(dest, out.data(), size);
    px6_CloseDest(dest);
    return out;
}

std::string TempFile(const std::string& name) { return std::string(::testing::TempDir()) + "/px6_psdw_" + name; }

// A 5 x 3 picture of `samples` samples per pixel.
Bytes Picture(uint32_t samples, uint32_t sampleBytes) {
    Bytes b(5 * 3 * samples * sampleBytes);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 37 + (i / 7) * 11);
    return b;
}

// The exact file of a 2 x 1 RGB image: header, empty sections, raw planes;
// flag 8 takes red from the third byte of each pixel.
TEST(PsdWrite, LayoutOfASmallFile) {
    const BYTE pixels[6] = {1, 2, 3, 4, 5, 6};
    DWORD size = 0;
    const Bytes file = WritePsdBytes(pixels, 2, 1, 24, 6, nullptr, 0, &size);
    const Bytes want = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 8, 0, 3,
                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 4, 2, 5, 3, 6};
    EXPECT_EQ(file, want);
    EXPECT_EQ(size, want.size());
    const Bytes bgr = WritePsdBytes(pixels, 2, 1, 24, 6, nullptr, PX6_FORMAT_DIB_ROWS);
    EXPECT_EQ(Bytes(bgr.end() - 6, bgr.end()), (Bytes{3, 6, 2, 5, 1, 4}));

    // The thread's output resource block is the resource section, unchanged.
    const Bytes block = Resource(1005, {0, 72, 0, 0, 0, 1, 0, 1, 0, 72, 0, 0, 0, 1, 0, 1});
    ASSERT_TRUE(px6_SetPSDOutputResourceBlock(block.data(), static_cast<DWORD>(block.size())));
    const Bytes withRes = WritePsdBytes(pixels, 2, 1, 24, 6, nullptr, 0);
    px6_SetPSDOutputResourceBlock(nullptr, 0);
    ASSERT_EQ(withRes.size(), want.size() + block.size());
    EXPECT_EQ(Bytes(withRes.begin() + 34, withRes.begin() + 34 + long(block.size())), block);
    Source src(withRes);
    DWORD w, h, depth, mode;
    ResolutionInfo ri{};
    ASSERT_TRUE(px6_GetPSDDims(src.io, &w, &h, &depth, &mode, &ri, 0));
    EXPECT_EQ(ri.x, 72);
}

struct RoundTrip {
    DWORD bits;
    bool palette;
    DWORD flags;
    DWORD mode;         // the colour mode written
    DWORD readBits;     // how it is read back
    DWORD readFlags;
};

class PsdWriteRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Every depth reads back as written, through our reader and ImageMagick;
// 8-bit files through PIL too (indexed with a palette, gray without one).
TEST_P(PsdWriteRoundTrip, ReadsBackEverywhere) {
    const RoundTrip c = GetParam();
    const uint32_t sampleBytes = c.bits > 32 ? 2 : 1;
    const uint32_t samples = c.bits / 8 / sampleBytes;
    const Bytes pixels = Picture(samples, sampleBytes);
    RGBQUAD palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i * 3), BYTE(255 - i), BYTE(i * 7), 0};
    const DWORD stride = 5 * samples * sampleBytes + 3;  // rows with a gap
    Bytes padded(stride * 3, 0xEE);
    for (int y = 0; y < 3; ++y)
        std::memcpy(&padded[y * stride], &pixels[y * 5 * samples * sampleBytes], 5 * samples * sampleBytes);
    DWORD error = 0;
    const Bytes file = WritePsdBytes(padded.data(), 5, 3, c.bits, stride, c.palette ? palette : nullptr, c.flags,
                                     nullptr, &error);
    ASSERT_FALSE(file.empty()) << error;
    EXPECT_EQ(file[25], c.mode);

    // What the file should hold, in the caller's top-down order.
    Bytes topDown = pixels;
    if (c.flags & PX6_FORMAT_BOTTOM_UP) {
        const size_t row = 5 * samples * sampleBytes;
        for (int y = 0; y < 3; ++y) std::memcpy(&topDown[y * row], &pixels[(2 - y) * row], row);
    }
    RGBQUAD readPalette[256];
    const ReadResult back = ReadPsdBytes(file, c.readBits, c.readFlags, readPalette);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.pixels, topDown);
    if (c.palette) {
        EXPECT_EQ(std::memcmp(readPalette, palette, sizeof palette), 0);
    }

    const std::string path =
        TempFile(std::to_string(c.bits) + "_" + std::to_string(c.flags) + "_" + std::to_string(c.mode) + ".psd");
    WriteFileBytes(path, file);
    if (bmptest::HaveTool(kConvert) && c.mode != PX6_PSD_INDEXED) {
        // ImageMagick's R, G, B: gray repeated, CMYK through its own
        // conversion, which agrees with C x K within rounding.
        RGBQUAD unused[256];
        const ReadResult rgb = ReadPsdBytes(file, c.bits > 32 ? 48 : 24, 0, unused);
        ASSERT_TRUE(rgb.ok);
        if (sampleBytes == 2) {
            const std::vector<uint16_t> want = Be16(MagickRgb(path, 16));
            const std::vector<uint16_t> got = Native16(rgb.pixels);
            ASSERT_EQ(want.size(), got.size());
            for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], 2) << i;
        } else {
            const Bytes want = MagickRgb(path);
            ASSERT_EQ(want.size(), c.mode == PX6_PSD_GRAY ? 3 * rgb.pixels.size() / 3 : rgb.pixels.size());
            for (size_t i = 0; i < want.size(); ++i) ASSERT_NEAR(rgb.pixels[i], want[i], 1) << i;
        }
    }
    if (HavePil() && sampleBytes == 1) {
        const Bytes pil = PilRead(path);
        ASSERT_FALSE(pil.empty()) << "PIL did not read the file";
        const std::string head(pil.begin(), std::find(pil.begin(), pil.end(), '\n'));
        const char* modes[] = {"1", "L", "P", "RGB", "CMYK"};
        EXPECT_EQ(head, std::string(modes[c.mode]) + " 5 3");
        Bytes raw = PilPixels(pil);
        if (c.mode == PX6_PSD_CMYK)  // PIL hands back ink amounts, the inverse of the stored values
            for (BYTE& v : raw) v = BYTE(255 - v);
        EXPECT_EQ(raw, topDown);
    }
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Depths, PsdWriteRoundTrip,
    ::testing::Values(RoundTrip{8, true, 0, PX6_PSD_INDEXED, 8, 0}, RoundTrip{8, false, 0, PX6_PSD_GRAY, 8, 0},
                      RoundTrip{24, false, 0, PX6_PSD_RGB, 24, 0},
                      RoundTrip{24, false, PX6_FORMAT_BOTTOM_UP, PX6_PSD_RGB, 24, 0},
                      RoundTrip{32, false, 0, PX6_PSD_CMYK, 32, PX6_PSD_KEEP_CMYK},
                      RoundTrip{48, false, 0, PX6_PSD_RGB, 48, 0},
                      RoundTrip{64, false, PX6_FORMAT_BOTTOM_UP, PX6_PSD_CMYK, 64, PX6_PSD_KEEP_CMYK}));

TEST(PsdWrite, FailuresAndProgress) {
    const Bytes pixels = Picture(3, 1);
    struct Case {
        const char* what;
        const void* pixels;
        DWORD w, h, bits, stride;
        DWORD error;
    };
    for (const Case& c : {Case{"16 bits", pixels.data(), 5, 3, 16, 15, PX_ERR_BADARG},
                          Case{"NULL pixels", nullptr, 5, 3, 24, 15, PX_ERR_BADARG},
                          Case{"zero width", pixels.data(), 0, 3, 24, 15, PX_ERR_BADARG},
                          Case{"stride below the row", pixels.data(), 5, 3, 24, 14, PX_ERR_BADARG}}) {
        DWORD size = 1, error = 0;
        WritePsdBytes(c.pixels, c.w, c.h, c.bits, c.stride, nullptr, 0, &size, &error);
        EXPECT_EQ(size, 0u) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    EXPECT_EQ(px6_WritePSD(nullptr, pixels.data(), 5, 3, 24, 15, nullptr, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    // A destination too small for the planes: 4.
    Bytes small(60);
    HPXIO fixed = px6_OpenMemoryDest(small.data(), static_cast<DWORD>(small.size()), FALSE);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(px6_WritePSD(fixed, pixels.data(), 5, 3, 24, 15, nullptr, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_WRITE);
    px6_CloseDest(fixed);

    // Progress after each plane; a 0 stops the write with 14.
    {
        pxtest::ScopedProgressLog progress;
        WritePsdBytes(pixels.data(), 5, 3, 24, 15, nullptr, 0);
        const std::vector<std::pair<uint32_t, uint32_t>> want = {{3, 9}, {6, 9}, {9, 9}};
        EXPECT_EQ(progress.log.calls, want);
    }
    {
        pxtest::ScopedProgressLog cancel(0);
        DWORD size = 1, error = 0;
        WritePsdBytes(pixels.data(), 5, 3, 24, 15, nullptr, 0, &size, &error);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(error, PX_ERR_CANCELLED);
    }
}

}  // namespace
