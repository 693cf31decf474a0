// Black-box tests of the buffer exports through the public header and the
// shared library: results, recorded errors, progress and the SIMD switches.
#include <gtest/gtest.h>

#include <px6.h>

#include "api_test_support.h"

#include <cstring>
#include <vector>

namespace {

// The progress callback and the SIMD switches are library state, not fixture state, so a test that
// changes them would affect the next one unless TearDown puts both back.
class BufferExports : public ::testing::Test {
protected:
    void TearDown() override {
        // The callback holds the address of the log member. TearDown runs before the fixture is
        // destroyed, so the pointer is withdrawn while it is still valid.
        px6_SetCallback(nullptr, 0);
        // Undoes px6_DisableSIMDSupport, which the SIMD test leaves in force when it ends.
        px6_EnableSIMDFunctions(TRUE);
    }
    // Installs the progress log; from call number cancelAfter on the
    // callback cancels.
    void Watch(int cancelAfter = -1) {
        // Set before the callback is installed, so the first report already sees the right limit.
        log.cancelAfter = cancelAfter;
        px6_SetCallback(pxtest::LogProgress, reinterpret_cast<UINT_PTR>(&log));
    }
    pxtest::ProgressLog log;
};

std::vector<BYTE> Bytes(size_t n, unsigned seed) {
    std::vector<BYTE> v(n);
    // Neighbouring bytes differ by 37 or 38 modulo 256, so a sample moved by one place shows up.
    // With seed 1, byte 0 is 11 and byte 8 is (296 + 11 + 1) & 0xFF = 52.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<BYTE>((i * 37 + seed * 11 + (i >> 3)) & 0xFF);
    return v;
}

TEST_F(BufferExports, FlipsReportProgressFromTheExportAndCancel) {
    std::vector<BYTE> img = Bytes(4 * 3 * 5, 1);
    const std::vector<BYTE> before = img;
    Watch();
    // 4 pixels of 3 bytes give the 12-byte row, and there are 5 rows. Pixel 0 must then hold the
    // old pixel 3, which is bytes 9 to 11 of the copy.
    ASSERT_TRUE(px6_HorizontalFlipImage(img.data(), 4, 5, 3, 12, 0));
    EXPECT_EQ(px6_GetLastError(), 0u);
    // One report for each row, with a zero-based row number, so the last pair is (4, 5) and not
    // (5, 5).
    EXPECT_EQ(log.calls.size(), 5u);
    EXPECT_EQ(log.calls.back(), (std::pair<uint32_t, uint32_t>(4, 5)));
    EXPECT_EQ(0, std::memcmp(&img[0], &before[9], 3));

    log.calls.clear();
    ASSERT_TRUE(px6_VerticalFlipImage(img.data(), 12, 5));
    // The vertical flip counts in steps of two: five rows give reports at 0, 2 and 4.
    EXPECT_EQ(log.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 5}, {2, 5}, {4, 5}}));

    log.calls.clear();
    ASSERT_TRUE(px6_FlipHorizontal1Bit(img.data(), 10, 5, 12));
    EXPECT_TRUE(log.calls.empty()) << "the 1-bit mirror reports nothing";

    // Limit 0 cancels at the very first report, so the flip has to return FALSE and record the
    // cancellation.
    Watch(0);
    EXPECT_FALSE(px6_HorizontalFlipImage(img.data(), 4, 5, 3, 12, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
}

TEST_F(BufferExports, SampleTypesFromFlags) {
    // float: a NULL plane keeps its channel.
    float p0[4] = {1, 2, 3, 4}, dst[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    void* planes[2] = {p0, nullptr};
    // Strides count samples, not bytes: 2 pixels of 2 channels make a row of 4 floats. Sample 3 of
    // plane 0 therefore lands at index 4 + 2 = 6, and the odd indexes keep their 9.
    ASSERT_TRUE(px6_CombineImageChannels(planes, 2, 2, 2, 2, dst, 4, 0x600));
    EXPECT_EQ(dst[0], 1.0f);
    EXPECT_EQ(dst[1], 9.0f);
    EXPECT_EQ(dst[6], 4.0f);

    // 16-bit constant alpha keeps 9 bits of 0x1FF; 8-bit keeps 8.
    const WORD rgb16[3] = {1, 2, 3};
    WORD rgba16[4] = {};
    // With no alpha plane the constant is used for the fourth sample, and flag 0x200 makes the
    // samples 16-bit.
    ASSERT_TRUE(px6_CombineRGBAndAToRGBA(rgb16, 1, 1, 3, nullptr, 0, rgba16, 4, 0x1FF, 0x200));
    EXPECT_EQ(rgba16[3], 511);
    const BYTE rgb8[3] = {1, 2, 3};
    BYTE rgba8[4] = {};
    ASSERT_TRUE(px6_CombineRGBAndAToRGBA(rgb8, 1, 1, 3, nullptr, 0, rgba8, 4, 0x1FF, 0x400));  // 8-bit for 0x400
    EXPECT_EQ(rgba8[3], 255);

    double d[3] = {1.5, 2.5, 3.5};
    // Here 0x400 selects doubles, while the alpha combine above reads the same flag as bytes. The
    // meaning of a sample-type flag depends on the export.
    ASSERT_TRUE(px6_HorizontalFlipImage(d, 3, 1, 1, 3, 0x400));
    EXPECT_EQ(d[0], 3.5);
}

TEST_F(BufferExports, ChannelMapsOutsideTheChannelsAreRefused) {
    BYTE src[6] = {1, 2, 3, 4, 5, 6}, dst[6] = {};
    // 200 is neither a channel of the 3-channel source nor the special value 255, so the whole map
    // is refused.
    const BYTE badMap[3] = {0, 200, 2};
    EXPECT_FALSE(px6_ShuffleImageChannels(src, 2, 1, 3, 6, dst, 6, badMap, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // 255 is accepted as an entry without a source channel. Destination channel 0 takes source
    // channel 2 (value 3) and channel 1 ends as 0.
    const BYTE okMap[3] = {2, 255, 0};
    ASSERT_TRUE(px6_ShuffleImageChannels(src, 2, 1, 3, 6, dst, 6, okMap, 0));
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_EQ(dst[0], 3);
    EXPECT_EQ(dst[1], 0);

    const BYTE order[3] = {2, 1, 0};
    // A NULL destination reorders the source itself, so pixel 1, 2, 3 becomes 3, 2, 1. The calls
    // below work on this changed buffer.
    ASSERT_TRUE(px6_ReorderChannels(src, 2, 1, 3, 6, nullptr, 0, order, 3, 0));
    EXPECT_EQ(src[0], 3);
    EXPECT_EQ(src[2], 1);
    // Valid entries run from 0 to 2 for three channels; 3 is the first one outside.
    const BYTE withThree[3] = {3, 1, 0};
    EXPECT_FALSE(px6_ReorderChannels(src, 2, 1, 3, 6, nullptr, 0, withThree, 3, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // The order count must not exceed the image's channels. The array has three entries, so the
    // refusal must come before a fourth is read.
    EXPECT_FALSE(px6_ReorderChannels(src, 2, 1, 3, 6, nullptr, 0, order, 4, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST_F(BufferExports, ShortStridesAreRefused) {
    std::vector<BYTE> img = Bytes(64, 2);
    const std::vector<BYTE> before = img;
    // A row needs 4 * 3 = 12 bytes, so 11 is the largest stride that is too short. The RGBA call
    // below does the same with 15 against 16.
    EXPECT_FALSE(px6_HorizontalFlipImage(img.data(), 4, 2, 3, 11, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // Stride 0 asks for a scratch row of nothing: the allocation failure.
    EXPECT_FALSE(px6_HorizontalFlipImage(img.data(), 4, 2, 3, 0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_OUTOFMEMORY);
    EXPECT_FALSE(px6_RGBToBGR(img.data(), 4, 2, 11, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_RGBAToBGRA(img.data(), 4, 2, 15, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // A refused call must leave the image as it was, so one comparison at the end covers all four
    // calls.
    EXPECT_EQ(img, before);
}

TEST_F(BufferExports, SimdSwitchesGiveTheSameBytes) {
    // 17 pixels are one more than a full block of 16, so a vector loop has to hand the last pixel
    // to its remainder code.
    const std::vector<BYTE> rgba = Bytes(17 * 4, 3);
    std::vector<BYTE> rgbOn(17 * 3), alphaOn(17), rgbOff(17 * 3), alphaOff(17);
    std::vector<BYTE> swapOn = Bytes(17 * 3, 4), swapOff = swapOn;
    // The first pass must run before the switch below. Strides are 17 * 4 = 68, 17 * 3 = 51 and 17
    // bytes.
    ASSERT_TRUE(px6_SplitRGBAToRGBPlusA(rgba.data(), 17, 1, 68, rgbOn.data(), 51, alphaOn.data(), 17, 0));
    ASSERT_TRUE(px6_RGBToBGR(swapOn.data(), 17, 1, 51, 0));
    px6_DisableSIMDSupport(5);  // SSE4.1
    EXPECT_EQ(px6_GetSIMDSupport(5), 0u);
    ASSERT_TRUE(px6_SplitRGBAToRGBPlusA(rgba.data(), 17, 1, 68, rgbOff.data(), 51, alphaOff.data(), 17, 0));
    ASSERT_TRUE(px6_RGBToBGR(swapOff.data(), 17, 1, 51, 0));
    EXPECT_EQ(rgbOn, rgbOff);
    EXPECT_EQ(alphaOn, alphaOff);
    EXPECT_EQ(swapOn, swapOff);
    // Equal results could both be wrong, so one value is checked against the source: the alpha of
    // pixel 16 is byte 16 * 4 + 3 = 67.
    EXPECT_EQ(alphaOn[16], rgba[67]);
}

TEST_F(BufferExports, ByteRunsAndCrops) {
    BYTE a[7] = {1, 2, 3, 4, 5, 6, 7}, b[7] = {7, 6, 5, 4, 3, 2, 1}, d[7] = {};
    ASSERT_TRUE(px6_XORBuffers(a, b, d, 7));
    for (int i = 0; i < 7; ++i) EXPECT_EQ(d[i], a[i] ^ b[i]);
    EXPECT_FALSE(px6_InvertBuffer(nullptr, 3));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    ASSERT_TRUE(px6_CopyInvertedBuffer(a, d, 7));
    // The inverse of 7 is 0xF8; it replaces the 7 ^ 1 = 6 left by the XOR above.
    EXPECT_EQ(d[6], 0xF8);

    const BYTE bits[2 * 2] = {0xFF, 0xFF, 0x0F, 0xF0};
    BYTE crop[2] = {};
    // In row 1 the low half of 0x0F and the high half of 0xF0 join into 0xFF, so a crop that
    // ignored the bit offset would give 0x0F instead.
    RECT r = {4, 0, 12, 2};  // 8 pixels from bit 4
    ASSERT_TRUE(px6_Crop1Bit(bits, 16, 2, 2, crop, 1, &r));
    EXPECT_EQ(crop[0], 0xFF);
    EXPECT_EQ(crop[1], 0xFF);
    // The right edge is exclusive, so 16 would be the last valid value for a 16-pixel row and 17
    // is one too many.
    RECT past = {4, 0, 17, 1};
    EXPECT_FALSE(px6_Crop1Bit(bits, 16, 2, 2, crop, 2, &past));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_Crop1Bit(bits, 16, 2, 2, crop, 2, nullptr));
    RECT inverted = {5, 0, 4, 1};
    EXPECT_FALSE(px6_CropImage(bits, 4, 2, 2, crop, 2, &inverted, 1));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    const BYTE img[3 * 4] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    BYTE out[4] = {};
    // Columns 1 and 2 of rows 1 and 2. The first output byte is source index 1 * 4 + 1 = 5, the
    // last 2 * 4 + 2 = 10.
    RECT mid = {1, 1, 3, 3};
    ASSERT_TRUE(px6_CropImage(img, 4, 3, 4, out, 2, &mid, 1));
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[3], 10);
}

TEST_F(BufferExports, PackingAndConversions) {
    const BYTE values[3] = {1, 2, 3};
    BYTE packed = 0;
    // Two bits a value, first value in the highest bits, unused low bits zero: 01 10 11 00 is
    // 0x6C.
    ASSERT_TRUE(px6_Pack8BitBuffer(values, 3, 1, 3, &packed, 2, FALSE, 0, 0));
    EXPECT_EQ(packed, 0x6C);
    EXPECT_FALSE(px6_Pack8BitBuffer(values, 3, 1, 3, &packed, 9, FALSE, 0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    BYTE unpacked[2] = {};
    const BYTE a5 = 0xA5;
    // The high half comes first: 0xA5 splits into 10 and then 5.
    ASSERT_TRUE(px6_UnpackBufferTo8Bit(&a5, 2, 1, 1, 4, unpacked, 2, 0));
    EXPECT_EQ(unpacked[0], 10);
    EXPECT_EQ(unpacked[1], 5);

    const BYTE mask = 0x80;
    BYTE image[4] = {0, 0, 0, 0};
    // Only the top bit of the mask is set, so pixel 0 takes the colour 7 and pixel 1 keeps its 0.
    ASSERT_TRUE(px6_SetColorFrom1BitMask(&mask, 4, 1, 1, image, 4, 7, 0));
    EXPECT_EQ(image[0], 7);
    EXPECT_EQ(image[1], 0);

    const WORD s16[3] = {0x0081, 0xFF00, 0x0ABC};
    BYTE s8[3] = {};
    // With 16 significant bits 0x0081 becomes 1, where a plain shift by 8 would give 0.
    ASSERT_TRUE(px6_Convert16bpcTo8bpc(s16, 2, 1, 1, 16, 2, s8, 2, 0));
    EXPECT_EQ(s8[0], 1);
    EXPECT_EQ(s8[1], 255);
    // With 12 significant bits the low four are dropped: 0x0ABC gives 0xAB, although 0xABC / 16 is
    // 171.75.
    ASSERT_TRUE(px6_Convert16bpcTo8bpc(s16 + 2, 1, 1, 1, 12, 1, s8, 1, 0));
    EXPECT_EQ(s8[0], 0xAB);
    EXPECT_FALSE(px6_Convert16bpcTo8bpc(s16, 1, 1, 1, 8, 1, s8, 1, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    WORD w16[1] = {};
    const BYTE ab = 0xAB;
    // The byte is repeated in both halves, the same as multiplying by 257, so 255 would reach
    // 65535.
    ASSERT_TRUE(px6_Convert8bpcTo16bpc(&ab, 1, 1, 1, 1, w16, 1, 0));
    EXPECT_EQ(w16[0], 0xABAB);
    ASSERT_TRUE(px6_SwapByteOrderIn16bpcImage(w16, 1, 1, 1, 1, 0));

    const BYTE red[2 * 3] = {0xFF, 0, 0, 0, 0, 0xFF};
    WORD rgb16[2] = {};
    // Five bits a colour below a set top bit: a first byte of 0xFF gives 0x8000 + 0x7C00 = 0xFC00,
    // and a third byte of 0xFF gives 0x8000 + 0x1F = 0x801F.
    ASSERT_TRUE(px6_RGB24ToRGB16(red, 1, 2, 3, rgb16, 2, 3));
    EXPECT_EQ(rgb16[0], 0xFC00);
    EXPECT_EQ(rgb16[1], 0x801F);

    // RGBQUAD stores blue, green, red and a reserved byte, so entry 1 has red 7 and blue 5.
    RGBQUAD pal[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    const BYTE idx[2] = {1, 0};
    BYTE rgba[8] = {};
    // Index 1 comes first, so the pixel starts with red 7. Its alpha is 255, not the entry's
    // reserved 8.
    ASSERT_TRUE(px6_8BitToRGBA(idx, 2, 1, 2, rgba, 8, 0, pal, 2));
    EXPECT_EQ(rgba[0], 7);
    EXPECT_EQ(rgba[3], 255);
    BYTE rgb[6] = {};
    // The last argument 1 keeps the palette's blue-first order, giving 5, 6, 7, 1, 2, 3.
    ASSERT_TRUE(px6_8BitToRGB(idx, 2, 1, 2, rgb, 6, 0, pal, 1));
    EXPECT_EQ(rgb[0], 5);
    // The low byte of 0x1C0 becomes the alpha.
    ASSERT_TRUE(px6_RGBToRGBA(rgb, 2, 1, 6, rgba, 8, 0x1C0));
    EXPECT_EQ(rgba[3], 0xC0);
    EXPECT_EQ(rgba[4], 1);

    BYTE row[6] = {10, 20, 30, 40, 50, 60};
    // The destination lies in the same array, and its last byte takes the 30 from row[2].
    ASSERT_TRUE(px6_CopyBuffer(row, 6, 1, 3, row + 3));
    EXPECT_EQ(row[5], 30);
}

}  // namespace
