/*
 * These tests run the pixel conversions on small synthetic images and compare every checked byte
 * with a value computed in the test or written out by hand. Free functions are called through
 * pxtest::ErrorOf, whose result is compared with 0 or a PX_ERR code, while the CPXImgUtilT members
 * return a bool and leave the code in their error field. Many output buffers start filled with
 * 0xEE, so a write into row padding or past the last row shows up. The SIMD tests convert the same
 * input twice, the second time inside a ScopedCpuFeaturesOff scope, and require identical buffers.
 */
#include "core/buffer/pixel_format_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/buffer/row_kernels.h"
#include "core/img_util.h"
#include "px6/px6_errors.h"
#include "tests/core/buffer/buffer_test_util.h"

namespace {

using pxtest::Pattern;
using Calls = std::vector<std::pair<uint32_t, uint32_t>>;

// The channels follow different formulas, so a swapped or misplaced channel changes the result.
// The casts wrap modulo 256: entry 200 has blue 200, green 55, red 1400 mod 256 = 120 and reserved
// 200 ^ 0x5A = 146. Red equals blue at entries 0 and 128, so those two alone cannot reveal a wrong
// channel order.
std::vector<RGBQUAD> TestPalette() {
    std::vector<RGBQUAD> p(256);
    for (int i = 0; i < 256; ++i) {
        p[i].rgbBlue = static_cast<BYTE>(i);
        p[i].rgbGreen = static_cast<BYTE>(255 - i);
        p[i].rgbRed = static_cast<BYTE>(i * 7);
        p[i].rgbReserved = static_cast<BYTE>(i ^ 0x5A);
    }
    return p;
}

// ---- palette and RGB expansions ----

TEST(PaletteConversion, RgbAndBgrOrder) {
    const std::vector<RGBQUAD> pal = TestPalette();
    // The third byte of each row is padding. Code that ignored the 3-byte stride would take 200 as
    // the first pixel of row 1, where the test expects 9.
    const uint8_t idx[2 * 3] = {0, 1, 200, 9, 9, 9};  // 2 pixels per row, rows 3 bytes apart
    for (uint32_t flags : {0u, 1u}) {
        // Each 7-byte output row holds 6 bytes of pixels and one spare byte, which is out[6] in
        // row 0.
        uint8_t out[2 * 7];
        std::memset(out, 0xEE, sizeof out);
        ASSERT_EQ(pxtest::ErrorOf(Convert8BitToRGB, idx, 2, 2, 3, out, 7, pal.data(), flags), 0u);
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 2; ++x) {
                const RGBQUAD& e = pal[idx[y * 3 + x]];
                const uint8_t* p = out + y * 7 + 3 * x;
                EXPECT_EQ(p[0], flags ? e.rgbBlue : e.rgbRed);
                EXPECT_EQ(p[1], e.rgbGreen);
                EXPECT_EQ(p[2], flags ? e.rgbRed : e.rgbBlue);
            }
        EXPECT_EQ(out[6], 0xEE);
    }
}

TEST(PaletteConversion, RgbaAlphaFromReservedOrOpaque) {
    const std::vector<RGBQUAD> pal = TestPalette();
    const uint8_t idx[3] = {5, 17, 250};
    // Bit 0 puts blue first and bit 1 forces alpha to 255, and the loop runs all four
    // combinations. The reserved values of the chosen entries are 0x5F, 0x4B and 0xA0, none of
    // them 255, so copied and forced alpha cannot be confused.
    for (uint32_t flags : {0u, 1u, 2u, 3u}) {
        uint8_t out[12] = {};
        ASSERT_EQ(pxtest::ErrorOf(Convert8BitToRGBA, idx, 3, 1, 3, out, 12, pal.data(), flags), 0u);
        for (uint32_t x = 0; x < 3; ++x) {
            const RGBQUAD& e = pal[idx[x]];
            EXPECT_EQ(out[4 * x + 0], (flags & 1) ? e.rgbBlue : e.rgbRed);
            EXPECT_EQ(out[4 * x + 2], (flags & 1) ? e.rgbRed : e.rgbBlue);
            EXPECT_EQ(out[4 * x + 3], (flags & 2) ? 255 : e.rgbReserved) << "flags " << flags;
        }
    }
}

TEST(PaletteConversion, ProgressCancelAndErrors) {
    const std::vector<RGBQUAD> pal = TestPalette();
    const std::vector<uint8_t> idx = Pattern(4 * 3);
    std::vector<uint8_t> out(16 * 3);
    {
        pxtest::ScopedProgress progress;
        ASSERT_EQ(pxtest::ErrorOf(Convert8BitToRGBA, idx.data(), 4, 3, 4, out.data(), 16, pal.data(), 0), 0u);
        // Progress is reported once per row with the zero-based row number and the row count.
        // There is no closing call with 3 of 3.
        EXPECT_EQ(progress.log.calls, (Calls{{0, 3}, {1, 3}, {2, 3}}));
    }
    {
        // With 0 as the argument the very first callback cancels, so one logged call and
        // PX_ERR_CANCELLED are expected. The block limits this object to the one conversion, and
        // the argument checks below run without it.
        pxtest::ScopedProgress progress(0);
        EXPECT_EQ(pxtest::ErrorOf(Convert8BitToRGB, idx.data(), 4, 3, 4, out.data(), 12, pal.data(), 0),
                  PX_ERR_CANCELLED);
        EXPECT_EQ(progress.log.calls.size(), 1u);
    }
    // These three calls each break one precondition: a missing palette, an 11-byte output row
    // where 4 RGB pixels need 12, and a 3-byte index row for 4 pixels.
    EXPECT_EQ(pxtest::ErrorOf(Convert8BitToRGB, idx.data(), 4, 3, 4, out.data(), 12, nullptr, 0), PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(Convert8BitToRGB, idx.data(), 4, 3, 4, out.data(), 11, pal.data(), 0), PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(Convert8BitToRGBA, idx.data(), 4, 3, 3, out.data(), 16, pal.data(), 0), PX_ERR_BADARG);
}

TEST(OneBitToRgb, BitsPickTheTwoPaletteEntries) {
    // RGBQUAD stores blue, green, red, so entry 0 comes out as 30, 20, 10. This function writes
    // red first.
    RGBQUAD pal[2] = {{10, 20, 30, 0}, {200, 210, 220, 0}};
    // The most significant bit is the leftmost pixel: 0xA0 is 1010 0000 and its first three bits
    // are 1 0 1. The second byte of each row is only stride padding.
    const uint8_t bits[2 * 2] = {0xA0, 0x00, 0x40, 0x00};  // width 3: row 0 = 1 0 1, row 1 = 0 1 0
    uint8_t out[2 * 9];
    ASSERT_EQ(pxtest::ErrorOf(Convert1BitToRGB, bits, 3, 2, 2, pal, out, 9), 0u);
    const uint8_t expected[18] = {220, 210, 200, 30, 20, 10, 220, 210, 200,
                                  30,  20,  10,  220, 210, 200, 30, 20, 10};
    EXPECT_EQ(0, std::memcmp(out, expected, 18));
    EXPECT_EQ(pxtest::ErrorOf(Convert1BitToRGB, bits, 3, 2, 2, nullptr, out, 9), PX_ERR_BADARG);
    // 17 pixels need 3 bytes of bits, so the 2-byte source stride is refused. The 60-byte output
    // row would be enough for the 51 bytes of output.
    EXPECT_EQ(pxtest::ErrorOf(Convert1BitToRGB, bits, 17, 2, 2, pal, out, 60), PX_ERR_BADARG);
}

TEST(RgbToRgba, EveryWidthAppendsAlpha) {
    // Width 0 must succeed and leave the output alone. The other widths run through many
    // remainders, so a loop working in blocks has to finish its tail correctly.
    for (uint32_t w = 0; w <= 21; ++w) {
        // Source and destination strides have different amounts of padding, 1 and 3 bytes, so
        // using one stride or the pixel size for the other shifts row 1 and fails.
        const uint32_t h = 2, srcRowBytes = 3 * w + 1, dstRowBytes = 4 * w + 3;
        const std::vector<uint8_t> src = Pattern(srcRowBytes * h, w);
        std::vector<uint8_t> dst(dstRowBytes * h, 0xEE);
        ASSERT_EQ(pxtest::ErrorOf(ExpandRGBToRGBA, src.data(), w, h, srcRowBytes, dst.data(), dstRowBytes, 0x42), 0u);
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                for (uint32_t c = 0; c < 3; ++c) ASSERT_EQ(dst[y * dstRowBytes + 4 * x + c], src[y * srcRowBytes + 3 * x + c]);
                ASSERT_EQ(dst[y * dstRowBytes + 4 * x + 3], 0x42);
            }
            for (uint32_t k = 4 * w; k < dstRowBytes; ++k) ASSERT_EQ(dst[y * dstRowBytes + k], 0xEE);
        }
    }
    uint8_t px[4];
    EXPECT_EQ(pxtest::ErrorOf(ExpandRGBToRGBA, nullptr, 1, 1, 3, px, 4, 0), PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(ExpandRGBToRGBA, px, 1, 1, 3, px, 3, 0), PX_ERR_BADARG);
}

// ---- 5-6-5 and 5-5-5 ----

uint16_t Packed16(const std::vector<uint8_t>& out, size_t offset) {
    // The offset is in bytes, not pixels, and two bytes must be available there. Copying with
    // memcpy avoids the alignment and aliasing trouble of a pointer cast and reads the value in
    // host byte order.
    uint16_t v;
    std::memcpy(&v, &out[offset], 2);
    return v;
}

TEST(Rgb24To16, WorkedExamplesAndOwnRowPerRow) {
    // Two rows, each converted from its own source row into its own
    // destination row.
    const uint8_t src[2 * 7] = {0xFF, 0x00, 0x00, 0x84, 0x86, 0x88, 0, 0x00, 0x00, 0xFF, 0x08, 0x08, 0x08, 0};
    std::vector<uint8_t> out(2 * 6, 0);
    ASSERT_EQ(pxtest::ErrorOf(PackRGB24To16, src, 2, 2, 7, out.data(), 6, kPack555 | kPack555TopBit), 0u);
    EXPECT_EQ(Packed16(out, 0), 0xFC00);
    // The low three bits of each channel are dropped, not rounded: 0x84 and 0x86 both become 0x80.
    // The parts 0x8000, 0x4000, 0x200 and 0x11 combine to 0xC211.
    EXPECT_EQ(Packed16(out, 2), 0x8000 | (0x80 << 7) | (0x80 << 2) | (0x88 >> 3));
    EXPECT_EQ(Packed16(out, 6), 0x801F);
    EXPECT_EQ(Packed16(out, 8), 0x8000 | (0x08 << 7) | (0x08 << 2) | 1);

    ASSERT_EQ(pxtest::ErrorOf(PackRGB24To16, src, 2, 1, 7, out.data(), 6, 0), 0u);
    EXPECT_EQ(Packed16(out, 0), 0xF800);
    // Green keeps six bits here: 0x84 >> 3 is 0x10, 0x86 >> 2 is 0x21 and 0x88 >> 3 is 0x11.
    // Shifted by 11, 5 and 0 they give 0x8000 + 0x0420 + 0x0011.
    EXPECT_EQ(Packed16(out, 2), 0x8431);  // 5-6-5 of (0x84, 0x86, 0x88)

    ASSERT_EQ(pxtest::ErrorOf(PackRGB24To16, src, 1, 1, 7, out.data(), 6, kPack555), 0u);
    EXPECT_EQ(Packed16(out, 0), 0x7C00) << "5-5-5 without the top bit";
    ASSERT_EQ(pxtest::ErrorOf(PackRGB24To16, src, 1, 1, 7, out.data(), 6, kPack555TopBit), 0u);
    EXPECT_EQ(Packed16(out, 0), 0xF800) << "the top bit is a 5-5-5 flag only";

    // Two 16-bit pixels need 4 bytes, so a 3-byte output row is refused.
    EXPECT_EQ(pxtest::ErrorOf(PackRGB24To16, src, 2, 2, 7, out.data(), 3, 0), PX_ERR_BADARG);
    // The progress object is created only now, so its log holds just the two rows of the next
    // call.
    pxtest::ScopedProgress progress;
    ASSERT_EQ(pxtest::ErrorOf(PackRGB24To16, src, 2, 2, 7, out.data(), 6, 0), 0u);
    EXPECT_EQ(progress.log.calls, (Calls{{0, 2}, {1, 2}}));
}

// ---- 16-bit and 8-bit samples ----

TEST(Samples16To8, WorkedExamples) {
    // 0x80 / 257 is just under one half and gives 0, while 0x81 / 257 is just over and gives 1.
    // 0xFF00 / 257 is about 254.01, yet the result is 255, the exception that the exhaustive test
    // below spells out.
    const uint16_t src[4] = {0x0080, 0x0081, 0xFFFF, 0xFF00};
    uint8_t out[4] = {};
    ASSERT_EQ(pxtest::ErrorOf(ScaleSamples16To8, src, 4, 1, 1, 4, out, 4, 0), 0u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[2], 255);
    EXPECT_EQ(out[3], 255);

    // The sample is laid down byte by byte and then copied, so its memory order is 12 34 whatever
    // the host byte order is.
    const uint8_t bigEndian[2] = {0x12, 0x34};
    uint16_t be;
    std::memcpy(&be, bigEndian, 2);
    ASSERT_EQ(pxtest::ErrorOf(ScaleSamples16To8, &be, 1, 1, 1, 1, out, 1, kSamplesBigEndian), 0u);
    EXPECT_EQ(out[0], 0x12);

    // The argument 12 is the number of significant bits, so the sample is shifted right by 4 and
    // 0x0ABC becomes 0xAB. Bit counts of 8 and 17 are refused.
    const uint16_t twelve = 0x0ABC;
    ASSERT_EQ(pxtest::ErrorOf(ShiftSamples16To8, &twelve, 1, 1, 1, 12, 1, out, 1), 0u);
    EXPECT_EQ(out[0], 0xAB);
    EXPECT_EQ(pxtest::ErrorOf(ShiftSamples16To8, &twelve, 1, 1, 1, 8, 1, out, 1), PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(ShiftSamples16To8, &twelve, 1, 1, 1, 17, 1, out, 1), PX_ERR_BADARG);
}

// Every 16-bit value: sample / 257 rounded to nearest, except one higher
// when the low byte is more than 128 below the high byte.
TEST(Samples16To8, EveryValueFollowsTheRoundingRule) {
    std::vector<uint16_t> all(65536);
    for (uint32_t i = 0; i < 65536; ++i) all[i] = static_cast<uint16_t>(i);
    std::vector<uint8_t> out(65536);
    // The 256 by 256 single-channel image holds each 16-bit value once, at the index equal to the
    // value, so out[s] is the result for sample s.
    ASSERT_EQ(pxtest::ErrorOf(ScaleSamples16To8, all.data(), 256, 256, 1, 256, out.data(), 256, 0), 0u);
    for (uint32_t s = 0; s < 65536; ++s) {
        const int high = s >> 8, low = s & 0xFF;
        // A sample equals 257 * high - (high - low), so plain rounding falls to high - 1 once high
        // exceeds low by more than 128, and the added 1 brings it back to high. For 0x9000 the
        // quotient is about 143.4, which rounds to 143, and the expected result is 144 = 0x90.
        const long expected = std::lround(s / 257.0) + (high - low > 128 ? 1 : 0);
        ASSERT_EQ(out[s], expected) << "sample " << s;
    }
}

TEST(Samples16To8, StridesChannelsAndErrors) {
    // A row uses 3 * 2 = 6 samples. The source stride of 7 counts 16-bit samples, while the
    // destination stride of 9 counts bytes.
    const uint32_t w = 3, h = 2, c = 2, srcStride = 7, dstRowBytes = 9;
    const std::vector<uint16_t> src = pxtest::TypedPattern<uint16_t>(srcStride * h);
    std::vector<uint8_t> dst(dstRowBytes * h, 0xEE);
    ASSERT_EQ(
        pxtest::ErrorOf(ScaleSamples16To8, src.data(), w, h, c, srcStride, dst.data(), dstRowBytes, kSamplesBigEndian),
        0u);
    for (uint32_t y = 0; y < h; ++y) {
        // On a little-endian host the low half of a uint16_t is the byte that comes first in
        // memory, which is the high byte of a big-endian sample. The expected value has no
        // rounding term.
        for (uint32_t i = 0; i < w * c; ++i)
            EXPECT_EQ(dst[y * dstRowBytes + i], src[y * srcStride + i] & 0xFF);  // first byte in memory
        EXPECT_EQ(dst[y * dstRowBytes + w * c], 0xEE);
    }
    EXPECT_EQ(pxtest::ErrorOf(ScaleSamples16To8, src.data(), w, h, c, srcStride,
                              reinterpret_cast<uint8_t*>(const_cast<uint16_t*>(src.data())), dstRowBytes, 0),
              PX_ERR_BADARG)
        << "src = dst";
    // This stride and the output row in the next call are both 5, one short of the 6 samples in a
    // row.
    EXPECT_EQ(pxtest::ErrorOf(ScaleSamples16To8, src.data(), w, h, c, 5, dst.data(), dstRowBytes, 0), PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(ScaleSamples16To8, src.data(), w, h, c, srcStride, dst.data(), 5, 0), PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(ScaleSamples16To8, nullptr, w, h, c, srcStride, dst.data(), dstRowBytes, 0),
              PX_ERR_BADARG);
}

TEST(Samples8To16, ScalesBy257AndRefusesInPlace) {
    const uint8_t src[3] = {0xAB, 0x00, 0xFF};
    uint16_t out[3] = {};
    ASSERT_EQ(pxtest::ErrorOf(ScaleSamples8To16, src, 3, 1, 1, 3, out, 3), 0u);
    // Multiplying by 257 repeats the byte in both halves, so 0 stays 0 and 255 reaches the full
    // 0xFFFF.
    EXPECT_EQ(out[0], 0xABAB);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0xFFFF);
    uint16_t same[4] = {};
    // Source and destination are the same memory, which is refused: each output sample is twice as
    // wide as its input, so writing forward would overwrite input not yet read.
    EXPECT_EQ(pxtest::ErrorOf(ScaleSamples8To16, reinterpret_cast<uint8_t*>(same), 2, 1, 1, 2, same, 2), PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(ScaleSamples8To16, src, 3, 1, 1, 3, out, 2), PX_ERR_BADARG);
}

TEST(SwapBytes16, ExchangesTheBytesOfUsedSamples) {
    uint16_t buf[2 * 3] = {0x1234, 0xABCD, 0x7777, 0x0102, 0xFF00, 0x7777};
    // The arguments after the buffer are width 1, height 2, 2 channels and a stride of 3 samples,
    // so row 1 starts at buf[3].
    ASSERT_EQ(pxtest::ErrorOf(SwapByteOrder16, buf, 1, 2, 2, 3), 0u);
    EXPECT_EQ(buf[0], 0x3412);
    EXPECT_EQ(buf[1], 0xCDAB);
    EXPECT_EQ(buf[2], 0x7777);
    EXPECT_EQ(buf[3], 0x0201);
    EXPECT_EQ(buf[4], 0x00FF);
    EXPECT_EQ(pxtest::ErrorOf(SwapByteOrder16, nullptr, 1, 1, 1, 1), PX_ERR_BADARG);
    // Two pixels of two channels need 4 samples, more than the stride of 3.
    EXPECT_EQ(pxtest::ErrorOf(SwapByteOrder16, buf, 2, 1, 2, 3), PX_ERR_BADARG);
}

// ---- red/blue swaps ----

void ExpectSwapped(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, size_t offset,
                   uint32_t pixels, uint32_t bpp) {
    // The before vector must be a copy taken ahead of the swap, and offset is the byte position of
    // the first pixel. A failing ASSERT leaves only this helper, so the calling test goes on after
    // it.
    for (uint32_t x = 0; x < pixels; ++x) {
        const size_t p = offset + static_cast<size_t>(x) * bpp;
        ASSERT_EQ(after[p], before[p + 2]);
        ASSERT_EQ(after[p + 1], before[p + 1]);
        ASSERT_EQ(after[p + 2], before[p]);
        if (bpp == 4) {
            ASSERT_EQ(after[p + 3], before[p + 3]);
        }
    }
}

// The SSSE3 kernels and their scalar twins give the same bytes for every
// width from 0 to 129 and odd strides: through SwapRGBToBGR with the feature
// bit on and off, and by calling the kernels directly.
TEST(RedBlueSwap, SimdEqualsScalar) {
    // The direct kernel calls below bypass any feature check, so a processor without the
    // instructions would fault on them.
    if (!pxtest::MachineHasSse41()) GTEST_SKIP() << "no SSE4.1";
    for (uint32_t w = 0; w <= 129; ++w) {
        // The odd padding makes successive rows start at different alignments. It also leaves room
        // for the direct calls below, which begin one byte into the image.
        const uint32_t h = 3, stride = 3 * w + 5;
        const std::vector<uint8_t> image = Pattern(static_cast<size_t>(stride) * h, w + 1);
        std::vector<uint8_t> simd = image, scalar = image;
        CPXImgUtilT<uint8_t> a;
        ASSERT_TRUE(a.SwapRGBToBGR(simd.data(), w, h, stride));
        {
            pxtest::ScopedCpuFeaturesOff off;
            // This object is created inside the scope, so it works with the features off even if
            // it looks at them in its constructor.
            CPXImgUtilT<uint8_t> b;
            ASSERT_TRUE(b.SwapRGBToBGR(scalar.data(), w, h, stride));
        }
        ASSERT_EQ(simd, scalar) << "width " << w;
        for (uint32_t y = 0; y < h; ++y) {
            // Equal buffers alone would also pass if both paths were wrong in the same way, so the
            // result is checked against the original image too.
            ExpectSwapped(image, simd, static_cast<size_t>(y) * stride, w, 3);
            for (uint32_t k = 3 * w; k < stride; ++k) ASSERT_EQ(simd[y * stride + k], image[y * stride + k]);
        }

        std::vector<uint8_t> k1 = image, k2 = image;
        px::SwapRedBlue24RowSsse3(k1.data() + 1, w);  // odd start address
        px::SwapRedBlue24RowScalar(k2.data() + 1, w);
        ASSERT_EQ(k1, k2) << "width " << w;

        // One guard byte lies before the row and two after it, so index 3 * w + 1 is the first
        // byte past the output.
        std::vector<uint8_t> c1(3 * w + 3, 0xEE), c2(3 * w + 3, 0xEE);
        px::CopySwapRedBlue24RowSsse3(image.data() + 1, c1.data() + 1, w);
        px::CopySwapRedBlue24RowScalar(image.data() + 1, c2.data() + 1, w);
        ASSERT_EQ(c1, c2) << "width " << w;
        EXPECT_EQ(c1[3 * w + 1], 0xEE);
    }
}

// The other row kernels of this family against their scalar twins, through
// the operations (SIMD switched on and off) for widths 0 to 129 and odd
// strides, and called directly at odd addresses.
TEST(ConversionKernels, SimdEqualsScalar) {
    if (!pxtest::MachineHasSse41()) GTEST_SKIP() << "no SSE4.1";
    const uint16_t allSimd = kCpuSse2 | kCpuSse41;
    for (uint32_t w = 0; w <= 129; ++w) {
        const uint32_t h = 3;
        // 32-bit swap through SwapRGBAToBGRA.
        {
            const uint32_t stride = 4 * w + 3;
            const std::vector<uint8_t> image = Pattern(static_cast<size_t>(stride) * h, w);
            std::vector<uint8_t> on = image, off = image;
            CPXImgUtilT<uint8_t> a;
            ASSERT_TRUE(a.SwapRGBAToBGRA(on.data(), w, h, stride));
            {
                pxtest::ScopedCpuFeaturesOff noSimd(allSimd);
                CPXImgUtilT<uint8_t> b;
                ASSERT_TRUE(b.SwapRGBAToBGRA(off.data(), w, h, stride));
            }
            ASSERT_EQ(on, off) << "32-bit swap, width " << w;
            for (uint32_t y = 0; y < h; ++y) ExpectSwapped(image, on, static_cast<size_t>(y) * stride, w, 4);
        }
        // RGB to RGBA.
        {
            const uint32_t srcRowBytes = 3 * w + 1, dstRowBytes = 4 * w + 5;
            const std::vector<uint8_t> src = Pattern(static_cast<size_t>(srcRowBytes) * h, w + 7);
            std::vector<uint8_t> on(static_cast<size_t>(dstRowBytes) * h, 0xEE), off = on;
            ASSERT_EQ(pxtest::ErrorOf(ExpandRGBToRGBA, src.data(), w, h, srcRowBytes, on.data(), dstRowBytes, 0x9C),
                      0u);
            {
                pxtest::ScopedCpuFeaturesOff noSimd(allSimd);
                ASSERT_EQ(
                    pxtest::ErrorOf(ExpandRGBToRGBA, src.data(), w, h, srcRowBytes, off.data(), dstRowBytes, 0x9C), 0u);
            }
            ASSERT_EQ(on, off) << "RGB to RGBA, width " << w;
            std::vector<uint8_t> k1(4 * w + 2, 0xEE), k2 = k1;
            px::ExpandRGBToRGBARowSsse3(src.data() + 1, k1.data() + 1, w, 7);
            px::ExpandRGBToRGBARowScalar(src.data() + 1, k2.data() + 1, w, 7);
            ASSERT_EQ(k1, k2) << "RGB to RGBA kernels, width " << w;
            // The streaming form at every 4-byte alignment of the destination.
            for (size_t at : {4u, 8u, 12u, 16u}) {
                // The 32 extra bytes cover up to 15 for alignment and up to 12 for the offset, and
                // leave at least 5 as a guard at the end.
                std::vector<uint8_t> k3(4 * w + 32, 0xEE), k4 = k3;
                // This rounds the address up to a multiple of 16. An address ending in 8 moves by
                // 8, and an aligned one moves by (16 - 0) % 16 = 0.
                uint8_t* base3 = k3.data() + ((16 - reinterpret_cast<uintptr_t>(k3.data()) % 16) % 16);
                // The scalar copy reuses the displacement of base3 instead of aligning itself. The
                // two vectors may be aligned differently, and the row must sit at the same index
                // in both for the whole-vector comparison.
                uint8_t* base4 = k4.data() + (base3 - k3.data());
                px::ExpandRGBToRGBARowSsse3Streaming(src.data(), base3 + at % 16, w, 7);
                // Streaming stores are weakly ordered, so a fence follows the kernel before the
                // result is used.
                px::StreamingStoreFence();
                px::ExpandRGBToRGBARowScalar(src.data(), base4 + at % 16, w, 7);
                ASSERT_EQ(k3, k4) << "streaming RGB to RGBA, width " << w << " at " << at;
            }
        }
        // 16 to 8, both byte orders.
        for (uint32_t flags : {0u, kSamplesBigEndian}) {
            // The source stride is in samples and the destination stride in bytes, with one spare
            // sample and three spare bytes.
            const uint32_t channels = 3, srcStride = 3 * w + 1, dstRowBytes = 3 * w + 3;
            const std::vector<uint16_t> src = pxtest::TypedPattern<uint16_t>(static_cast<size_t>(srcStride) * h, w);
            std::vector<uint8_t> on(static_cast<size_t>(dstRowBytes) * h, 0xEE), off = on;
            ASSERT_EQ(pxtest::ErrorOf(ScaleSamples16To8, src.data(), w, h, channels, srcStride, on.data(), dstRowBytes,
                                      flags),
                      0u);
            {
                pxtest::ScopedCpuFeaturesOff noSimd(allSimd);
                ASSERT_EQ(pxtest::ErrorOf(ScaleSamples16To8, src.data(), w, h, channels, srcStride, off.data(),
                                          dstRowBytes, flags),
                          0u);
            }
            ASSERT_EQ(on, off) << "16 to 8, flags " << flags << ", width " << w;
            // The samples start at an odd address, so the kernels must not assume 2-byte
            // alignment. Here w counts samples, not pixels.
            const std::vector<uint8_t> bytes = Pattern(2 * w + 1, w + 3);
            std::vector<uint8_t> k1(w + 1, 0xEE), k2 = k1;
            px::Scale16To8RowSse2(bytes.data() + 1, k1.data(), w, flags != 0);
            px::Scale16To8RowScalar(bytes.data() + 1, k2.data(), w, flags != 0);
            ASSERT_EQ(k1, k2) << "16 to 8 kernels, width " << w;
        }
    }
}

// An output large enough for the cache-bypassing stores gives the same
// bytes as the scalar path.
TEST(ConversionKernels, LargeRgbToRgbaEqualsScalar) {
    if (!pxtest::MachineHasSse41()) GTEST_SKIP() << "no SSE4.1";
    // The division truncates, so adding one row makes h * 4112 larger than kStreamingStoreBytes.
    // The width of 1027 leaves one pixel of padding per row, and 4112 is a multiple of 16, so all
    // rows share the alignment of the first.
    const uint32_t w = 1027, h = static_cast<uint32_t>(px::kStreamingStoreBytes / (4 * 1028)) + 1;
    const uint32_t srcRowBytes = 3 * w, dstRowBytes = 4 * 1028;
    const std::vector<uint8_t> src = Pattern(static_cast<size_t>(srcRowBytes) * h, 5);
    std::vector<uint8_t> on(static_cast<size_t>(dstRowBytes) * h, 0xEE), off = on;
    ASSERT_EQ(pxtest::ErrorOf(ExpandRGBToRGBA, src.data(), w, h, srcRowBytes, on.data(), dstRowBytes, 0x31), 0u);
    {
        pxtest::ScopedCpuFeaturesOff noSimd;
        ASSERT_EQ(pxtest::ErrorOf(ExpandRGBToRGBA, src.data(), w, h, srcRowBytes, off.data(), dstRowBytes, 0x31), 0u);
    }
    EXPECT_TRUE(on == off);
}

TEST(RedBlueSwap, WholeBufferSwapsBothOrders) {
    for (bool simd : {true, false}) {
        // The pointer lets the scope object exist only in the scalar pass and yet live to the end
        // of the iteration. Declared inside the if, it would be gone before the swaps run.
        std::unique_ptr<pxtest::ScopedCpuFeaturesOff> off;
        if (!simd) off = std::make_unique<pxtest::ScopedCpuFeaturesOff>();
        const uint32_t w = 37, h = 3;
        std::vector<uint8_t> b24 = Pattern(w * h * 3), b32 = Pattern(w * h * 4);
        const std::vector<uint8_t> o24 = b24, o32 = b32;
        SwapRedBlue24(b24.data(), w, h);
        SwapRedBlue32(b32.data(), w, h);
        // These functions take no stride: rows are packed, so the image is checked as one run of
        // 37 * 3 = 111 pixels.
        ExpectSwapped(o24, b24, 0, w * h, 3);
        ExpectSwapped(o32, b32, 0, w * h, 4);
        std::vector<uint8_t> row(w * 3);
        CopyRowSwapRedBlue(o24.data(), row.data(), w);
        EXPECT_TRUE(std::equal(row.begin(), row.end(), b24.begin()));
    }
    SwapRedBlue24(nullptr, 4, 4);  // no checks, no crash
    SwapRedBlue32(nullptr, 4, 4);
}

TEST(RedBlueSwap, TypedMembers) {
    uint16_t rgba[2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8};
    CPXImgUtilT<uint16_t> u16;
    // The stride counts elements, not bytes: two RGBA pixels are 8 samples of uint16_t.
    ASSERT_TRUE(u16.SwapRGBAToBGRA(rgba, 2, 1, 8));
    const uint16_t bgra[8] = {3, 2, 1, 4, 7, 6, 5, 8};
    EXPECT_EQ(0, std::memcmp(rgba, bgra, sizeof rgba));
    uint16_t rgb[3] = {1, 2, 3};
    ASSERT_TRUE(u16.SwapRGBToBGR(rgb, 1, 1, 3));
    EXPECT_EQ(rgb[0], 3);

    // The size is exactly a 23-byte first row, of which 20 bytes are pixels, plus a 20-byte second
    // row. There is no padding after the last row, so touching any would leave the buffer.
    std::vector<uint8_t> img = Pattern(4 * 5 * 2 + 3);
    const std::vector<uint8_t> before = img;
    CPXImgUtilT<uint8_t> u8;
    ASSERT_TRUE(u8.SwapRGBAToBGRA(img.data(), 5, 2, 23));
    ExpectSwapped(before, img, 0, 5, 4);
    ExpectSwapped(before, img, 23, 5, 4);
    EXPECT_EQ(img[20], before[20]);

    CPXImgUtilT<uint8_t> bad;
    // Five RGBA pixels need 20 bytes, so a stride of 19 is refused.
    EXPECT_FALSE(bad.SwapRGBAToBGRA(img.data(), 5, 2, 19));
    EXPECT_EQ(bad.error, PX_ERR_BADARG);
    CPXImgUtilT<uint8_t> null;
    EXPECT_FALSE(null.SwapRGBToBGR(nullptr, 5, 2, 15));
    EXPECT_EQ(null.error, PX_ERR_BADARG);
}

TEST(RedBlueSwap, CheckedKernelEntries) {
    uint8_t row[6] = {1, 2, 3, 4, 5, 6}, out[6];
    {
        pxtest::ScopedCpuFeaturesOff off;
        // With the features off the entry reports PX_ERR_NOSIMD instead of running the kernel, and
        // this half of the test works on any machine.
        EXPECT_EQ(pxtest::ErrorOf(SwapRedBlue24SSE, row, 2), PX_ERR_NOSIMD);
        EXPECT_EQ(pxtest::ErrorOf(CopySwapRedBlue24SSE, row, out, 2), PX_ERR_NOSIMD);
    }
    if (!pxtest::MachineHasSse41()) return;
    EXPECT_EQ(pxtest::ErrorOf(SwapRedBlue24SSE, nullptr, 2), PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(CopySwapRedBlue24SSE, row, nullptr, 2), PX_ERR_BADARG);
    // The copy has to come before the in-place swap: it reads the original row, so out[0] is 3.
    // After the swap row is 3 2 1 6 5 4.
    EXPECT_EQ(pxtest::ErrorOf(CopySwapRedBlue24SSE, row, out, 2), 0u);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(pxtest::ErrorOf(SwapRedBlue24SSE, row, 2), 0u);
    EXPECT_EQ(row[3], 6);
}

TEST(CopyRowsSwapRedBlueTest, OrderAndSwapForEveryFlagCombination) {
    // A row has 57 bytes of pixels, and the destination row is that size rounded up to a multiple
    // of 4, which is 60.
    const uint32_t w = 19, rows = 4, srcRowBytes = 3 * w + 3, dstRowBytes = ((3 * w + 3) / 4) * 4;
    const std::vector<uint8_t> src = Pattern(srcRowBytes * rows, 8);
    for (bool bgr : {false, true})
        for (bool bottomUp : {false, true})
            for (bool simd : {true, false}) {
                std::unique_ptr<pxtest::ScopedCpuFeaturesOff> off;
                if (!simd) off = std::make_unique<pxtest::ScopedCpuFeaturesOff>();
                std::vector<uint8_t> dst(dstRowBytes * rows + 8, 0xEE);
                ASSERT_EQ(pxtest::ErrorOf(CopyRowsSwapRedBlue, src.data(), dst.data(), w, rows, dstRowBytes, bgr,
                                          bottomUp, srcRowBytes),
                          0u);
                for (uint32_t i = 0; i < rows; ++i) {
                    // With bottomUp set the rows keep their order, and without it they are
                    // reversed, so output row 0 comes from source row 3.
                    const size_t s = static_cast<size_t>(bottomUp ? i : rows - 1 - i) * srcRowBytes;
                    const size_t d = static_cast<size_t>(i) * dstRowBytes;
                    for (uint32_t x = 0; x < w; ++x) {
                        // With bgr set the bytes are copied unchanged, and without it red and blue
                        // change places.
                        ASSERT_EQ(dst[d + 3 * x], src[s + 3 * x + (bgr ? 0 : 2)]);
                        ASSERT_EQ(dst[d + 3 * x + 1], src[s + 3 * x + 1]);
                        ASSERT_EQ(dst[d + 3 * x + 2], src[s + 3 * x + (bgr ? 2 : 0)]);
                    }
                }
                for (size_t k = dstRowBytes * rows; k < dst.size(); ++k) ASSERT_EQ(dst[k], 0xEE) << "past the last row";
            }
}

TEST(CopyRowsSwapRedBlueTest, NeverWritesPastADestinationRow) {
    // BGR rows longer than the destination's: only the destination's row
    // size is copied into each row.
    const uint32_t w = 4, rows = 3, srcRowBytes = 20, dstRowBytes = 12;
    const std::vector<uint8_t> src = Pattern(srcRowBytes * rows);
    // Copying 20 bytes into the last row, which starts at 24, would end at 44. That is exactly the
    // end of the 8 guard bytes, so the overrun would be seen without leaving the vector.
    std::vector<uint8_t> dst(dstRowBytes * rows + 8, 0xEE);
    ASSERT_EQ(
        pxtest::ErrorOf(CopyRowsSwapRedBlue, src.data(), dst.data(), w, rows, dstRowBytes, true, true, srcRowBytes),
        0u);
    for (uint32_t i = 0; i < rows; ++i)
        EXPECT_EQ(0, std::memcmp(&dst[i * dstRowBytes], &src[i * srcRowBytes], dstRowBytes));
    for (size_t k = dstRowBytes * rows; k < dst.size(); ++k) EXPECT_EQ(dst[k], 0xEE);

    // Row sizes that cannot hold width pixels are refused.
    struct Case {
        uint32_t width, rows, dstRowBytes, srcRowBytes;
        // Five pixels need 15 bytes, more than the 12 in a destination row, with or without the
        // swap. An 11-byte source row is too short for 4 pixels, and zero width or zero rows is an
        // error here, unlike the zero width that ExpandRGBToRGBA accepts.
        bool bgr;
    } bad[] = {{5, 3, 12, 20, false}, {5, 3, 12, 20, true}, {4, 3, 12, 11, false}, {0, 3, 12, 20, false},
               {4, 0, 12, 20, false}};
    for (const Case& t : bad)
        EXPECT_EQ(pxtest::ErrorOf(CopyRowsSwapRedBlue, src.data(), dst.data(), t.width, t.rows, t.dstRowBytes, t.bgr,
                                  true, t.srcRowBytes),
                  PX_ERR_BADARG)
            << t.width << " " << t.dstRowBytes << " " << t.srcRowBytes;
    EXPECT_EQ(pxtest::ErrorOf(CopyRowsSwapRedBlue, nullptr, dst.data(), 4, 1, 12, false, true, 12), PX_ERR_BADARG);
}

}  // namespace
