// Quarter and half turns: typed images against a per-pixel reference of the
// mapping, the SSE2 and scalar kernels against each other, 1-bit turns bit
// by bit (widths and heights off the byte grid), in-place turns, argument
// faults, and a cross-check with ImageMagick.
#include "core/buffer/quarter_turn.h"
#include "core/simd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"
#include "support/test_support.h"

namespace {

// Gives each index a fixed, scattered byte, so a failing comparison fails the same way on the next
// run. Taking the bits from 13 up keeps neighbouring indices from giving neighbouring values:
// index 0 gives 0, index 1 gives 187 and index 2 gives 119.
uint8_t PatternByte(size_t i) { return static_cast<uint8_t>((i * 2654435761u) >> 13); }

// Destination position of source pixel (x, y): {row, column}.
std::pair<uint32_t, uint32_t> Turned(uint32_t mode, uint32_t w, uint32_t h, uint32_t x, uint32_t y) {
    // With the 3 x 2 image abc/def used below, 'a' at (0, 0) goes to row 0, column 1 on a
    // clockwise turn, to row 1, column 2 on a half turn, and to row 2, column 0 on a
    // counter-clockwise one.
    switch (mode) {
        case px::kTurnClockwise: return {x, h - 1 - y};
        case px::kTurnHalf: return {h - 1 - y, w - 1 - x};
        // Modes other than the two above land here too, so callers must have kept the mode within
        // the three valid values.
        default: return {w - 1 - x, y};
    }
}

// Reference turn of pixels of `pixel` bytes, strides in bytes.
void ReferenceTurn(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, uint32_t w, uint32_t h,
                   size_t pixel, uint32_t mode) {
    // Walks the source pixels and copies each to its one destination place. Bytes of the
    // destination that belong to no pixel are not touched, so whatever the caller filled the row
    // padding with is still there to compare.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            auto [row, col] = Turned(mode, w, h, x, y);
            // Working in raw bytes lets one loop serve pixel sizes that match no built-in type,
            // such as 5 or 12 bytes.
            std::memcpy(dst + row * dstStride + col * pixel, src + y * srcStride + x * pixel, pixel);
        }
}

// The expected strings are the turned rows read one after another: clockwise gives da/eb/fc, since
// the bottom-left pixel becomes the top-left one.
TEST(QuarterTurn, ThreeByTwoExample) {
    // a b c / d e f
    const uint8_t src[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    struct Case {
        uint32_t mode;
        const char* expected;
        // The turned row length: two samples for quarter turns, as the height becomes the width,
        // and three for the half turn.
        uint32_t dstStride;
    } cases[] = {
        {px::kTurnClockwise, "daebfc", 2},
        {px::kTurnCounterClockwise, "cfbead", 2},
        {px::kTurnHalf, "fedcba", 3},
    };
    for (const Case& c : cases) {
        uint8_t dst[6] = {};
        OperationStatus st;
        ASSERT_TRUE(QuickRotate<unsigned char>(src, 3, 2, 3, dst, c.dstStride, c.mode, 1, st));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(dst), 6), c.expected) << "mode " << c.mode;
    }
}

// Compares whole buffers, padding included: both start filled with 77, so a turn that writes past
// the end of a row fails just as a misplaced pixel does.
template <typename T>
void CheckTypedAgainstReference(uint32_t channels) {
    // Single pixels, single rows and columns, and sizes one above a power of two (17, 33, 65),
    // which leave a remainder after work in blocks.
    const std::pair<uint32_t, uint32_t> sizes[] = {{1, 1}, {1, 7}, {7, 1}, {5, 3}, {17, 33}, {33, 17}, {64, 64}, {65, 31}};
    for (auto [w, h] : sizes) {
        for (uint32_t mode = 0; mode < 3; ++mode) {
            const uint32_t dstW = mode == px::kTurnHalf ? w : h;
            const uint32_t dstH = mode == px::kTurnHalf ? h : w;
            // QuickRotate takes strides in samples of T, while the reference takes bytes, hence
            // the sizeof(T) factors below. A 5-pixel row of 3 channels has a stride of 18 samples,
            // which is 144 bytes for double.
            const uint32_t srcStride = w * channels + 3;  // padded rows
            const uint32_t dstStride = dstW * channels + 5;
            std::vector<T> src(static_cast<size_t>(srcStride) * h);
            // Converting from bytes gives float and double whole values from 0 to 255. None is a
            // NaN, so comparing the vectors with == is exact and meaningful.
            for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<T>(PatternByte(i));
            std::vector<T> dst(static_cast<size_t>(dstStride) * dstH, static_cast<T>(77));
            // Must be copied before the turn runs, while dst still holds nothing but the fill
            // value.
            std::vector<T> expected = dst;
            ReferenceTurn(reinterpret_cast<const uint8_t*>(src.data()), srcStride * sizeof(T),
                          reinterpret_cast<uint8_t*>(expected.data()), dstStride * sizeof(T), w, h,
                          channels * sizeof(T), mode);
            OperationStatus st;
            ASSERT_TRUE(QuickRotate<T>(src.data(), w, h, srcStride, dst.data(), dstStride, mode, channels, st));
            EXPECT_EQ(dst, expected) << w << "x" << h << " mode " << mode << " channels " << channels;
        }
    }
}

TEST(QuarterTurn, TypedImagesMatchTheMapping) {
    // With samples of 1, 2, 4 and 8 bytes, these channel counts give pixels from 1 to 40 bytes.
    // Five channels go beyond the usual gray, RGB and RGBA layouts.
    for (uint32_t c : {1u, 2u, 3u, 4u, 5u}) {
        CheckTypedAgainstReference<unsigned char>(c);
        CheckTypedAgainstReference<unsigned short>(c);
        CheckTypedAgainstReference<float>(c);
        CheckTypedAgainstReference<double>(c);
    }
}

// The SSE2 block transposes (and streaming stores) against the scalar
// kernel and the reference: every width 0..129, odd strides, every pixel
// size that has its own code path plus an odd one.
TEST(QuarterTurn, Sse2KernelEqualsScalar) {
    const size_t pixels[] = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 5};
    // Five rows are fewer than the 16 bytes of an SSE2 register, while 70 = 4 * 16 + 6 holds whole
    // groups of 16 and a remainder.
    const uint32_t heights[] = {5, 70};
    for (size_t p : pixels) {
        for (uint32_t h : heights) {
            // Width 0 belongs to the contract: the turned image then has no rows, and the call
            // must leave the destination as it was.
            for (uint32_t w = 0; w <= 129; ++w) {
                for (uint32_t mode : {px::kTurnClockwise, px::kTurnCounterClockwise}) {
                    const size_t srcStride = w * p + 7;  // odd
                    // Aligned rows let the streaming stores run; odd rows
                    // make them fall back to plain stores.
                    const size_t dstStride = h * p + ((w & 1) ? 3 : 16);
                    std::vector<uint8_t> src(srcStride * h);
                    // Adding p shifts the pattern, so different pixel sizes do not start from the
                    // same bytes.
                    for (size_t i = 0; i < src.size(); ++i) src[i] = PatternByte(i + p);
                    // The extra byte is a guard after the last row. It shows a store that runs
                    // past the end, and it keeps the vector from being empty when w is 0.
                    std::vector<uint8_t> expected(dstStride * w + 1, 0xEE);
                    ReferenceTurn(src.data(), srcStride, expected.data(), dstStride, w, h, p, mode);
                    for (bool stream : {false, true}) {
                        std::vector<uint8_t> scalar(dstStride * w + 1, 0xEE);
                        std::vector<uint8_t> simd(dstStride * w + 1, 0xEE);
                        {
                            // Switches both feature bits off until the closing brace. The second
                            // call must stay outside this scope, or it would run the scalar kernel
                            // again and the comparison would prove nothing about SIMD.
                            px::ScopedCpuFeaturesOff scalarOnly(kCpuSse2 | kCpuAvx2);
                            px::TurnPixels(src.data(), srcStride, scalar.data(), dstStride, w, h, p, mode, stream);
                        }
                        px::TurnPixels(src.data(), srcStride, simd.data(), dstStride, w, h, p, mode, stream);
                        // Checking the scalar result first separates the two causes: a failure
                        // here points at the scalar kernel, a failure on the next check at the
                        // SIMD one.
                        ASSERT_EQ(scalar, expected) << "pixel " << p << " " << w << "x" << h << " mode " << mode;
                        ASSERT_EQ(simd, expected) << "pixel " << p << " " << w << "x" << h << " mode " << mode
                                                  << " stream " << stream;
                    }
                }
            }
        }
    }
}

TEST(QuarterTurn, ArgumentFaultsWriteNothing) {
    std::vector<uint8_t> src(64, 1);
    // Each entry breaks one rule and keeps the others, so the error can be traced to that rule. In
    // the last entry 0x80000000 * 2 is 2^32, which is 0 in 32 bits; a row size computed that
    // narrowly would pass the stride check.
    struct Case {
        const char* what;
        const uint8_t* src;
        // False passes a null destination; the local buffer is still checked afterwards.
        bool dst;
        uint32_t w, h, srcStride, dstStride, mode, channels;
    } cases[] = {
        {"NULL source", nullptr, true, 4, 4, 4, 4, 0, 1},
        {"NULL destination", src.data(), false, 4, 4, 4, 4, 0, 1},
        {"mode 3", src.data(), true, 4, 4, 4, 4, 3, 1},
        {"no channels", src.data(), true, 4, 4, 4, 4, 0, 0},
        {"source stride below a row", src.data(), true, 4, 2, 3, 2, 0, 1},
        {"turned row below height * channels", src.data(), true, 4, 3, 8, 5, 0, 2},
        {"half-turn row below width * channels", src.data(), true, 4, 3, 8, 7, 1, 2},
        {"row size overflows", src.data(), true, 0x80000000u, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, 2},
    };
    for (const Case& c : cases) {
        // Made afresh for each entry, so a write by one faulty call cannot be blamed on another.
        std::vector<uint8_t> dst(64, 0xAB);
        OperationStatus st;
        EXPECT_FALSE(QuickRotate<unsigned char>(c.src, c.w, c.h, c.srcStride, c.dst ? dst.data() : nullptr, c.dstStride,
                                                c.mode, c.channels, st))
            << c.what;
        EXPECT_EQ(st.error, PX_ERR_BADARG) << c.what;
        EXPECT_EQ(dst, std::vector<uint8_t>(64, 0xAB)) << c.what;
    }
}

// The in-place call takes no strides: rows are packed before and after. A quarter turn of 3 x 2
// RGB therefore changes the row size from 9 bytes to 6 within the same 18 bytes.
TEST(QuarterTurn, InPlaceTurnsRepackRows) {
    // 3 x 2 RGB: pixels A B C / D E F.
    const std::vector<uint8_t> image = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6};
    struct Case {
        uint32_t mode;
        std::vector<uint8_t> expected;
    } cases[] = {
        {px::kTurnClockwise, {4, 4, 4, 1, 1, 1, 5, 5, 5, 2, 2, 2, 6, 6, 6, 3, 3, 3}},
        {px::kTurnCounterClockwise, {3, 3, 3, 6, 6, 6, 2, 2, 2, 5, 5, 5, 1, 1, 1, 4, 4, 4}},
        {px::kTurnHalf, {6, 6, 6, 5, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        // The turn overwrites its input, so each mode starts from a new copy.
        std::vector<uint8_t> buf = image;
        CPXImgRotate rotate;
        ASSERT_TRUE(rotate.QuickRotateImageInPlace<unsigned char>(buf.data(), 3, 2, c.mode, 3)) << c.mode;
        EXPECT_EQ(rotate.error, 0u);
        EXPECT_EQ(buf, c.expected) << "mode " << c.mode;
    }
}

TEST(QuarterTurn, InPlaceMatchesTheTwoBufferTurnForEveryType) {
    // The argument serves only to carry the sample type into the lambda; its value is not used.
    auto check = [](auto tag) {
        using T = decltype(tag);
        // Width and height differ, so mixing them up in the strides shows. Rows hold 26 samples
        // before the turn and 12 after a quarter turn.
        const uint32_t w = 13, h = 6, ch = 2;
        std::vector<T> image(w * h * ch);
        for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<T>(PatternByte(i));
        for (uint32_t mode = 0; mode < 3; ++mode) {
            const uint32_t dstStride = (mode == px::kTurnHalf ? w : h) * ch;
            std::vector<T> expected(image.size());
            OperationStatus st;
            ASSERT_TRUE(QuickRotate<T>(image.data(), w, h, w * ch, expected.data(), dstStride, mode, ch, st));
            // The image itself must stay unchanged, since the next mode turns it again.
            std::vector<T> buf = image;
            ASSERT_TRUE(QuickRotateInPlace<T>(buf.data(), w, h, mode, ch, st));
            EXPECT_EQ(buf, expected) << "mode " << mode << " sample size " << sizeof(T);
        }
    };
    check(static_cast<unsigned char>(0));
    check(static_cast<unsigned short>(0));
    check(0.0f);
    check(0.0);
}

TEST(QuarterTurn, InPlaceSizesThatCannotBeHadAreErrorOne) {
    // Holds just four samples, far fewer than the sizes claimed below. The calls must therefore
    // fail on the arithmetic alone, before they read or write a pixel.
    double cell[4] = {1, 2, 3, 4};
    // The products just leave their range: 0x10000 * 0x10000 is 2^32 samples, and 0x20000000
    // samples of 8 bytes are 2^32 bytes. The third entry needs nearly 2^67 bytes, more than 64
    // bits can count.
    struct Case {
        uint32_t w, h, mode, channels;
    } cases[] = {
        {0x10000u, 1, px::kTurnClockwise, 0x10000u},           // row samples overflow
        {1, 0x10000u, px::kTurnClockwise, 0x10000u},           // turned row overflows
        {0xFFFFFFFFu, 0xFFFFFFFFu, px::kTurnClockwise, 1},     // bytes of the scratch block overflow
        {0x20000000u, 1, px::kTurnHalf, 1},                    // half-turn row bytes overflow
    };
    for (const Case& c : cases) {
        OperationStatus st;
        EXPECT_FALSE(QuickRotateInPlace<double>(cell, c.w, c.h, c.mode, c.channels, st));
        EXPECT_EQ(st.error, PX_ERR_OUTOFMEMORY);
    }
    EXPECT_EQ(cell[0], 1.0);
    OperationStatus st;
    // A null buffer or an unknown mode is a fault of the arguments and has its own code, apart
    // from the sizes above that cannot be allocated.
    EXPECT_FALSE(QuickRotateInPlace<double>(nullptr, 1, 1, 0, 1, st));
    EXPECT_EQ(st.error, PX_ERR_BADARG);
    EXPECT_FALSE(QuickRotateInPlace<double>(cell, 1, 1, 3, 1, st));
    EXPECT_EQ(st.error, PX_ERR_BADARG);
}

// ---- 1-bit ----

bool GetBit(const uint8_t* buf, size_t rowBytes, uint32_t x, uint32_t y) {
    // The leftmost pixel is the highest bit of its byte. Pixel 10 is in byte 1 and is shifted down
    // by 7 - 2 = 5.
    return (buf[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
}

// Reference: every destination bit from its source bit, padding bits 0,
// bytes beyond the used ones untouched.
std::vector<uint8_t> Reference1Bit(const std::vector<uint8_t>& src, size_t srcRowBytes, uint32_t w, uint32_t h,
                                   uint32_t mode, size_t dstRowBytes, uint8_t background) {
    const uint32_t dstW = mode == px::kTurnHalf ? w : h;
    const uint32_t dstH = mode == px::kTurnHalf ? h : w;
    // A row of 20 pixels uses 3 bytes, the last of them with 4 padding bits.
    const size_t used = (dstW + 7) / 8;
    std::vector<uint8_t> dst(dstRowBytes * dstH, background);
    // Clears the used bytes but leaves the background in those after them. The loop below only
    // sets bits, so it relies on this clearing, and the padding bits stay 0 because nothing sets
    // them.
    for (uint32_t r = 0; r < dstH; ++r) std::memset(&dst[r * dstRowBytes], 0, used);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            if (GetBit(src.data(), srcRowBytes, x, y)) {
                auto [row, col] = Turned(mode, w, h, x, y);
                dst[row * dstRowBytes + col / 8] |= static_cast<uint8_t>(0x80 >> (col % 8));
            }
    return dst;
}

// The feature bits to switch off for each 1-bit kernel this machine can
// run: scalar, SSE2 and, where the processor has it, AVX2.
std::vector<uint16_t> BitKernels() {
    // The first mask leaves the scalar kernel, the second leaves SSE2.
    std::vector<uint16_t> off = {kCpuSse2 | kCpuAvx2, kCpuAvx2};
    // Without AVX2, an empty mask would merely repeat the SSE2 run, so it is added only where the
    // processor has the feature.
    if (px::HasCpuFeature(kCpuAvx2)) off.push_back(0);
    return off;
}

TEST(QuarterTurn1Bit, EveryBitLandsWhereTheMappingSays) {
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    // These 400 pairs cover each combination of width and height modulo 8, with zero, one or two
    // whole bytes before the remainder.
    for (uint32_t w = 1; w <= 20; ++w)
        for (uint32_t h = 1; h <= 20; ++h) sizes.push_back({w, h});
    for (auto s : {std::pair<uint32_t, uint32_t>{12, 20}, {129, 3}, {3, 129}, {130, 131}, {256, 17}, {17, 256},
                   {520, 24}})
        sizes.push_back(s);
    for (auto [w, h] : sizes) {
        const size_t srcRowBytes = (w + 7) / 8 + 3;
        std::vector<uint8_t> src(srcRowBytes * h);
        // The pattern also fills the padding bits of the source rows, so a kernel that lets them
        // leak into the result fails the comparison.
        for (size_t i = 0; i < src.size(); ++i) src[i] = PatternByte(i * 7 + w);
        for (uint32_t mode = 0; mode < 3; ++mode) {
            const uint32_t dstW = mode == px::kTurnHalf ? w : h;
            const size_t dstRowBytes = (dstW + 7) / 8 + 2;  // bytes beyond the row stay
            const auto expected = Reference1Bit(src, srcRowBytes, w, h, mode, dstRowBytes, 0x5A);
            // The list is built once, before the first guard in the body exists, so the AVX2 query
            // inside it is not affected by a feature switched off here.
            for (uint16_t kernel : BitKernels()) {
                px::ScopedCpuFeaturesOff level(kernel);
                std::vector<uint8_t> dst(expected.size(), 0x5A);
                // The half turn goes through the checked entry point, while the quarter turns call
                // the kernel directly and give the direction as a bool.
                if (mode == px::kTurnHalf) {
                    OperationStatus st;
                    ASSERT_TRUE(QuickRotate1BitImage(mode, src.data(), w, h, static_cast<uint32_t>(srcRowBytes),
                                                     dst.data(), static_cast<uint32_t>(dstRowBytes), st));
                } else {
                    px::QuarterTurn1Bit(mode == px::kTurnClockwise, src.data(), w, h,
                                        static_cast<uint32_t>(srcRowBytes), dst.data(),
                                        static_cast<uint32_t>(dstRowBytes));
                }
                ASSERT_EQ(dst, expected) << w << "x" << h << " mode " << mode << " features off " << kernel;
            }
        }
    }
}

TEST(QuarterTurn1Bit, SimdKernelsEqualScalarForEveryWidth) {
    // The heights become the destination widths: 1 fills part of a byte, 16 is exactly two bytes,
    // and 37 and 70 leave 5 and 6 bits over.
    for (uint32_t h : {1u, 16u, 37u, 70u}) {
        for (uint32_t w = 0; w <= 129; ++w) {
            const size_t srcRowBytes = (w + 7) / 8 + 5;  // odd
            const size_t dstRowBytes = (h + 7) / 8 + 1;
            std::vector<uint8_t> src(srcRowBytes * h);
            for (size_t i = 0; i < src.size(); ++i) src[i] = PatternByte(i + 3 * w);
            for (bool clockwise : {true, false}) {
                std::vector<uint8_t> expected =
                    Reference1Bit(src, srcRowBytes, w, h, clockwise ? px::kTurnClockwise : px::kTurnCounterClockwise,
                                  dstRowBytes, 0x33);
                // A guard byte after the last row. At width 0 the reference is empty and this byte
                // is all that is compared.
                expected.push_back(0x33);
                for (uint16_t kernel : BitKernels()) {
                    px::ScopedCpuFeaturesOff level(kernel);
                    std::vector<uint8_t> dst(expected.size(), 0x33);
                    px::QuarterTurn1Bit(clockwise, src.data(), w, h, static_cast<uint32_t>(srcRowBytes), dst.data(),
                                        static_cast<uint32_t>(dstRowBytes));
                    ASSERT_EQ(dst, expected) << w << "x" << h << (clockwise ? " clockwise" : " counter-clockwise")
                                             << " features off " << kernel;
                }
            }
        }
    }
}

TEST(QuarterTurn1Bit, TwelveByTwentyClockwiseCoversTheRightColumns) {
    // All bits set: columns 8 to 11 of the first 16 rows land in destination
    // rows 8 to 11, which must come out full too.
    const uint32_t w = 12, h = 20;
    std::vector<uint8_t> src(2 * h, 0xFF);
    // Only the upper 4 bits of the second byte are pixels 8 to 11.
    for (uint32_t y = 0; y < h; ++y) src[2 * y + 1] = 0xF0;  // padding bits clear
    // The 0xAA fill differs from both expected values, so a destination row the kernel skips is
    // noticed.
    std::vector<uint8_t> dst(3 * w, 0xAA);
    OperationStatus st;
    ASSERT_TRUE(QuickRotate1BitImage(px::kTurnClockwise, src.data(), w, h, 2, dst.data(), 3, st));
    // A source row y lands in column 19 - y, so the last four bits of each destination row come
    // from source rows 3 to 0.
    for (uint32_t r = 0; r < w; ++r) {
        EXPECT_EQ(dst[3 * r], 0xFF) << r;
        EXPECT_EQ(dst[3 * r + 1], 0xFF) << r;
        EXPECT_EQ(dst[3 * r + 2], 0xF0) << r;  // 20 bits, padding 0
    }
}

TEST(QuarterTurn1Bit, HalfTurnOfTenWideKeepsPaddingZero) {
    // Row of 10 pixels: 1000000001 plus padding bits set in the source.
    const uint8_t src[2] = {0x80, 0x7F};
    uint8_t dst[2] = {0xFF, 0xFF};
    OperationStatus st;
    ASSERT_TRUE(QuickRotate1BitImage(px::kTurnHalf, src, 10, 1, 2, dst, 2, st));
    EXPECT_EQ(dst[0], 0x80);  // pixel 9 -> 0, pixel 0 -> 9
    EXPECT_EQ(dst[1], 0x40);
}

TEST(QuarterTurn1Bit, ArgumentFaults) {
    uint8_t a[16] = {}, b[16] = {};
    // Each entry breaks one rule. Nine pixels need 2 bytes, so a 1-byte row is too short for a
    // source 9 wide, for a quarter turn of 9 rows, and for a half turn of 9 columns. This call
    // also refuses to turn a buffer onto itself.
    struct Case {
        const char* what;
        uint32_t mode;
        const uint8_t* src;
        uint8_t* dst;
        uint32_t w, h, srcRowBytes, dstRowBytes;
    } cases[] = {
        {"NULL source", 0, nullptr, b, 8, 8, 1, 1},
        {"NULL destination", 0, a, nullptr, 8, 8, 1, 1},
        {"same buffer", 0, a, a, 8, 8, 1, 1},
        {"mode 3", 3, a, b, 8, 8, 1, 1},
        {"source rows short", 0, a, b, 9, 8, 1, 2},
        {"turned rows short", 0, a, b, 8, 9, 1, 1},
        {"half-turn rows short", 1, a, b, 9, 2, 2, 1},
    };
    for (const Case& c : cases) {
        OperationStatus st;
        EXPECT_FALSE(QuickRotate1BitImage(c.mode, c.src, c.w, c.h, c.srcRowBytes, c.dst, c.dstRowBytes, st)) << c.what;
        EXPECT_EQ(st.error, PX_ERR_BADARG) << c.what;
    }
}

TEST(QuarterTurn, MembersRaiseTheDepthSoNothingIsReported) {
    pxtest::ProgressLog log;
    // The address of the log travels as an integer to the callback, so the log must outlive the
    // registration, which ends before the log is read below.
    SetProgressCallback(pxtest::LogProgress, reinterpret_cast<UINT_PTR>(&log));
    {
        pxtest::ScopedNesting asTheExport;
        std::vector<uint8_t> buf(6 * 4);
        CPXImgRotate rotate;
        EXPECT_TRUE(rotate.QuickRotateImageInPlace<unsigned char>(buf.data(), 6, 4, px::kTurnHalf, 1));
        // Checked after the member has returned: the depth is back at the one level held by the
        // guard above, so whatever the member added has been taken off again.
        EXPECT_EQ(GetThreadState()->operationDepth, 1u);
    }
    SetProgressCallback(nullptr, 0);
    EXPECT_TRUE(log.calls.empty());
}

// ---- cross-check with ImageMagick ----

struct Pnm {
    // Decides the layout: P4 is 1-bit with rows padded to whole bytes and has no maxval; P5 and P6
    // are gray and RGB with one byte per sample.
    std::string magic;
    uint32_t width = 0, height = 0, maxval = 0;
    std::vector<uint8_t> data;
};

bool WritePnm(const std::string& path, const Pnm& p) {
    std::ofstream f(path, std::ios::binary);
    f << p.magic << "\n" << p.width << " " << p.height << "\n";
    // The raster starts right after the newline that ends the header, so the P4 header must end
    // with the size line.
    if (p.magic != "P4") f << p.maxval << "\n";
    f.write(reinterpret_cast<const char*>(p.data.data()), static_cast<std::streamsize>(p.data.size()));
    return static_cast<bool>(f);
}

bool ReadPnm(const std::string& path, Pnm& p) {
    std::ifstream f(path, std::ios::binary);
    // The whole file is kept as one string, so that the header can be parsed as text and the
    // raster then cut out by its offset.
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::istringstream in(all);
    // Returns the next header word and skips comments, which run from '#' to the end of the line.
    // At the end of the data it returns an empty string, on which std::stoul throws, so a
    // truncated header ends the test with an exception.
    auto token = [&]() {
        std::string t;
        while (in >> t) {
            if (t[0] == '#') {
                std::string rest;
                std::getline(in, rest);
                continue;
            }
            return t;
        }
        return std::string();
    };
    p.magic = token();
    p.width = static_cast<uint32_t>(std::stoul(token()));
    p.height = static_cast<uint32_t>(std::stoul(token()));
    if (p.magic != "P4") p.maxval = static_cast<uint32_t>(std::stoul(token()));
    // Exactly one byte may be skipped: the raster can itself begin with a byte that looks like
    // whitespace.
    in.get();  // the single whitespace before the raster
    const size_t offset = static_cast<size_t>(in.tellg());
    p.data.assign(all.begin() + static_cast<std::ptrdiff_t>(offset), all.end());
    return true;
}

TEST(QuarterTurn, AgreesWithImageMagick) {
    const char* convert = "/usr/bin/convert";
    // A machine without the tool skips this check instead of failing it.
    if (!pxtest::HaveTool(convert)) GTEST_SKIP() << "ImageMagick is not installed";
    pxtest::TempDir dir;
    struct Format {
        const char* magic;
        uint32_t channels;  // 0: 1-bit
    } formats[] = {{"P4", 0}, {"P5", 1}, {"P6", 3}};
    // Neither side is a multiple of 8, so 1-bit rows have padding both before and after a quarter
    // turn: 37 pixels take 5 bytes and 21 take 3.
    const uint32_t w = 37, h = 21;
    for (const Format& f : formats) {
        Pnm in;
        in.magic = f.magic;
        in.width = w;
        in.height = h;
        in.maxval = 255;
        const size_t rowBytes = f.channels ? w * f.channels : (w + 7) / 8;
        in.data.resize(rowBytes * h);
        for (size_t i = 0; i < in.data.size(); ++i) in.data[i] = PatternByte(i + 11);
        if (!f.channels)
            for (uint32_t y = 0; y < h; ++y) in.data[y * rowBytes + rowBytes - 1] &= 0xF8;  // 37 = 4 * 8 + 5
        const std::string src = dir.File(std::string("in_") + f.magic + ".pnm");
        ASSERT_TRUE(WritePnm(src, in));
        const struct {
            uint32_t mode;
            // ImageMagick counts degrees clockwise, so 270 is the counter-clockwise quarter turn.
            int degrees;
        } turns[] = {{px::kTurnClockwise, 90}, {px::kTurnHalf, 180}, {px::kTurnCounterClockwise, 270}};
        for (auto t : turns) {
            const std::string out = dir.File(std::string("out_") + f.magic + std::to_string(t.degrees) + ".pnm");
            // The prefix fixes the format for reading and writing, so a gray or 1-bit result is
            // not stored as another PNM type.
            const std::string fmt = f.channels == 0 ? "pbm:" : f.channels == 1 ? "pgm:" : "ppm:";
            ASSERT_TRUE(pxtest::RunCommand(std::string(convert) + " " + fmt + src + " -rotate " +
                                           std::to_string(t.degrees) + " " + fmt + out + " 2>/dev/null"));
            Pnm theirs;
            ASSERT_TRUE(ReadPnm(out, theirs));
            const uint32_t dw = t.mode == px::kTurnHalf ? w : h;
            const uint32_t dh = t.mode == px::kTurnHalf ? h : w;
            ASSERT_EQ(theirs.width, dw);
            ASSERT_EQ(theirs.height, dh);
            const size_t dstRowBytes = f.channels ? dw * f.channels : (dw + 7) / 8;
            std::vector<uint8_t> ours(dstRowBytes * dh);
            OperationStatus st;
            if (f.channels)
                ASSERT_TRUE(QuickRotate<unsigned char>(in.data.data(), w, h, static_cast<uint32_t>(rowBytes),
                                                       ours.data(), static_cast<uint32_t>(dstRowBytes), t.mode,
                                                       f.channels, st));
            else
                ASSERT_TRUE(QuickRotate1BitImage(t.mode, in.data.data(), w, h, static_cast<uint32_t>(rowBytes),
                                                 ours.data(), static_cast<uint32_t>(dstRowBytes), st));
            // Must hold before the pixels are compared, since GetBit indexes both buffers without
            // a bounds check.
            ASSERT_EQ(theirs.data.size(), ours.size()) << f.magic << " " << t.degrees;
            if (!f.channels) {
                // Compare the pixels only; padding bits are ours to choose.
                for (uint32_t y = 0; y < dh; ++y)
                    for (uint32_t x = 0; x < dw; ++x)
                        ASSERT_EQ(GetBit(ours.data(), dstRowBytes, x, y), GetBit(theirs.data.data(), dstRowBytes, x, y))
                            << t.degrees << " at " << x << "," << y;
            } else {
                EXPECT_EQ(ours, theirs.data) << f.magic << " " << t.degrees;
            }
        }
    }
}

}  // namespace
