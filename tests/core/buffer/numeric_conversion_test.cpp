// Numeric conversion, normalisation, offset-scale-clamp, normalised
// difference and Clamp; the SSE2 row kernels against their scalar twins.
#include "core/buffer/numeric_conversion.h"

#include <gtest/gtest.h>

#include "core/buffer/row_kernels.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/settings.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"
#include "support/test_support.h"
#include "tests/core/buffer/buffer_test_util.h"

namespace {

// Tests conversion between integer and floating-point samples, normalisation, per-channel offset
// and scale, normalised difference and Clamp. The row kernels are run against scalar versions on
// the same input, and whole images are converted twice, the second time with the SSE2 flag off.
// Buffers are often prefilled with a marker value, so that a write past the row is noticed. The
// image functions report faults through a false return and the error field of the util object,
// while the other calls with an error code go through ErrorOf.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The SSE2 bit off for a scope (the kernels read the live flags).
class WithoutSse2 : public pxtest::ScopedCpuFeaturesOff {
public:
    WithoutSse2() : ScopedCpuFeaturesOff(kCpuSse2) {}
};

TEST(Clamp, RuleForBothForms) {
    struct Case {
        double value, low, high, expected;
    } cases[] = {
        {5, 0, 10, 5}, {-1, 0, 10, 0}, {0, 0, 10, 0}, {10, 0, 10, 10}, {11, 0, 10, 10}, {kNaN, 2, 10, 2},
        {5, 6, 4, 4},  // low above high: the high test comes last
    };
    // NaN comes out as low, here 2, although value < low is false for it, so the low test cannot
    // be that plain comparison. With low 6 above high 4, the value 5 is first raised to 6 and then
    // cut to 4.
    for (const Case& c : cases) {
        EXPECT_EQ(Clamp(c.value, c.low, c.high), c.expected) << c.value;
        const float lo = static_cast<float>(c.low), hi = static_cast<float>(c.high);
        EXPECT_EQ(Clamp(static_cast<float>(c.value), lo, hi), static_cast<float>(c.expected)) << c.value;
    }
}

std::vector<float> AwkwardFloats(size_t n) {
    const float oddValues[] = {1.7f, -3.0f, 300.0f, 254.99f, 255.0f, 0.5f, -0.0f, kNaNf, kInf, -kInf, 3e9f, -3e9f,
                              128.0f, 1e-30f, 65535.5f};
    std::vector<float> v(n);
    // Two of three entries lie in steps of 0.5 between -20 and 279.5, which reaches past both ends
    // of the byte range; i = 1 gives 7919 % 600 = 119 and thus 39.5.
    for (size_t i = 0; i < n; ++i)
        v[i] = (i % 3 == 0) ? oddValues[i % (sizeof(oddValues) / sizeof(oddValues[0]))]
                            : static_cast<float>((i * 7919) % 600) * 0.5f - 20.0f;
    return v;
}

TEST(ConvertRowKernels, Sse2EqualsScalarForEveryWidth) {
    const float scales[] = {1.0f, 0.5f, 1.0f / 255.0f, 255.0f, 3.7f};
    // Three spare elements let a row of 129 start at offset 3 without reading past the end.
    std::vector<uint8_t> bytes(129 + 3);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 97 + 5);
    const std::vector<float> floats = AwkwardFloats(129 + 3);
    for (float scale : scales) {
        for (uint32_t n = 0; n <= 129; ++n) {
            for (uint32_t offset : {0u, 1u, 3u}) {  // unaligned rows
                // Each output has one element more than the row as a guard, and width 0 must leave
                // even that untouched.
                std::vector<float> f1(n + 1, -1.0f), f2(n + 1, -1.0f);
                ASSERT_EQ(pxtest::ErrorOf(ConvertBytesToFloatSSE, bytes.data() + offset, n, f1.data(), scale), 0u);
                px::ConvertBytesToFloatRow(bytes.data() + offset, n, f2.data(), scale);
                // Comparing bytes is stricter than comparing floats, since it tells 0 from -0.
                ASSERT_EQ(std::memcmp(f1.data(), f2.data(), f1.size() * sizeof(float)), 0) << n << " " << scale;
                EXPECT_EQ(f1[n], -1.0f);

                std::vector<uint8_t> b1(n + 1, 0xEE), b2(n + 1, 0xEE);
                ASSERT_EQ(pxtest::ErrorOf(ConvertFloatsToBytesSSE, floats.data() + offset, n, b1.data(), scale), 0u);
                px::ConvertFloatsToBytesRow(floats.data() + offset, n, b2.data(), scale);
                ASSERT_EQ(b1, b2) << n << " " << scale;
                EXPECT_EQ(b1[n], 0xEE);
            }
        }
    }
}

TEST(ConvertRowKernels, RefuseWithoutSse2) {
    // The exported kernels refuse to run instead of falling back to the scalar rows; the image
    // conversions below do fall back.
    WithoutSse2 off;
    uint8_t b[16] = {};
    float f[16] = {};
    EXPECT_EQ(pxtest::ErrorOf(ConvertBytesToFloatSSE, b, 16, f, 1.0f), PX_ERR_NOSIMD);
    EXPECT_EQ(pxtest::ErrorOf(ConvertFloatsToBytesSSE, f, 16, b, 1.0f), PX_ERR_NOSIMD);
}

// Whole images with odd strides, with and without the SSE2 path.
TEST(Conversions, ImagesAreTheSameWithAndWithoutSse2) {
    for (uint32_t w = 0; w <= 129; ++w) {
        const uint32_t h = 3, channels = 1;
        // Strides count samples, not bytes, and differ between source and destination, so a row
        // step taken from the wrong one shifts the output.
        const uint32_t srcStride = w + 5, dstStride = w + 3;
        std::vector<uint8_t> bytes(srcStride * h);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31);
        std::vector<float> floats = AwkwardFloats(srcStride * h);
        // ASSERT_TRUE needs a function that returns void, and on failure it leaves this lambda
        // only, so the comparisons after the call still run. The inner parentheses keep the
        // template commas from splitting the macro argument.
        auto run = [&](std::vector<float>& f, std::vector<uint8_t>& b) {
            CPXImgUtilT<unsigned char> util;
            ASSERT_TRUE((IntegerToFloatingPoint<unsigned char, float>(util, bytes.data(), w, h, channels, srcStride,
                                                                      f.data(), dstStride, 0.25)));
            ASSERT_TRUE((FloatingPointToInteger<float, unsigned char>(util, floats.data(), w, h, channels, srcStride,
                                                                      b.data(), dstStride, 2.0)));
        };
        std::vector<float> f1(dstStride * h, 9.0f), f2 = f1;
        std::vector<uint8_t> b1(dstStride * h, 9), b2 = b1;
        run(f1, b1);
        {
            // The block limits how long the flag is off, so the next width starts with SSE2
            // available again.
            WithoutSse2 off;
            run(f2, b2);
        }
        ASSERT_EQ(std::memcmp(f1.data(), f2.data(), f1.size() * sizeof(float)), 0) << w;
        ASSERT_EQ(b1, b2) << w;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = w; x < dstStride; ++x) ASSERT_EQ(b1[y * dstStride + x], 9);  // padding kept
    }
}

TEST(Conversions, FloatToByteTruncatesAndSaturates) {
    for (uint32_t n : {20u, 40u}) {
        for (bool simd : {true, false}) {
            std::vector<float> src(n);
            for (uint32_t i = 0; i < n; ++i) src[i] = (i % 3 == 0) ? 1.7f : (i % 3 == 1) ? -3.0f : 300.0f;
            // 77 is none of the expected results 1, 0 and 255, so an element left unwritten is
            // caught.
            std::vector<uint8_t> dst(n, 77);
            CPXImgUtilT<unsigned char> util;
            if (simd) {
                ASSERT_TRUE((FloatingPointToInteger<float, unsigned char>(util, src.data(), n, 1, 1, n, dst.data(),
                                                                          n, 1.0)));
            } else {
                WithoutSse2 off;
                ASSERT_TRUE((FloatingPointToInteger<float, unsigned char>(util, src.data(), n, 1, 1, n, dst.data(),
                                                                          n, 1.0)));
            }
            for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(dst[i], (i % 3 == 0) ? 1 : (i % 3 == 1) ? 0 : 255) << i;
        }
    }
}

TEST(Conversions, SixteenBitAndDoubleForms) {
    // 70000 saturates to 65535, -5 to 0, and 12345.9 loses its fraction without rounding up.
    const double src[4] = {70000.0, -5.0, 12345.9, 65535.0};
    unsigned short dst[4] = {};
    CPXImgUtilT<unsigned short> util16;
    ASSERT_TRUE((FloatingPointToInteger<double, unsigned short>(util16, src, 2, 2, 1, 2, dst, 2, 1.0)));
    EXPECT_EQ(dst[0], 65535);
    EXPECT_EQ(dst[1], 0);
    EXPECT_EQ(dst[2], 12345);
    EXPECT_EQ(dst[3], 65535);

    const unsigned short words[3] = {0, 1000, 65535};
    double out[3] = {};
    ASSERT_TRUE((IntegerToFloatingPoint<unsigned short, double>(util16, words, 3, 1, 1, 3, out, 3, 0.5)));
    EXPECT_EQ(out[1], 500.0);
    EXPECT_EQ(out[2], 32767.5);

    // Float output: the product is formed in double and rounded once.
    float f[3] = {};
    ASSERT_TRUE((IntegerToFloatingPoint<unsigned short, float>(util16, words, 3, 1, 1, 3, f, 3, 0.1)));
    EXPECT_EQ(f[2], static_cast<float>(65535.0 * static_cast<double>(0.1f)));
}

TEST(Conversions, ByteToFloatWritesEveryFloatOfTheRow) {
    uint8_t src[20];
    for (int i = 0; i < 20; ++i) src[i] = static_cast<uint8_t>(10 * i);
    std::vector<float> dst(21, -1.0f);
    CPXImgUtilT<unsigned char> util;
    ASSERT_TRUE((IntegerToFloatingPoint<unsigned char, float>(util, src, 20, 1, 1, 20, dst.data(), 20, 1.0)));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(dst[i], 10.0f * i);
    EXPECT_EQ(dst[20], -1.0f);
}

TEST(Conversions, ArgumentFaults) {
    uint8_t b[8] = {};
    float f[8] = {};
    CPXImgUtilT<unsigned char> util;
    struct Case {
        const char* what;
        const uint8_t* src;
        float* dst;
        // The row length has to be checked in more than 32 bits: 0x80000000 * 2 is 2^32, which
        // wraps to 0 and would then fit any stride.
        uint32_t w, channels, srcStride, dstStride;
    } cases[] = {
        {"NULL source", nullptr, f, 2, 1, 2, 2},     {"NULL destination", b, nullptr, 2, 1, 2, 2},
        {"no channels", b, f, 2, 0, 2, 2},           {"source stride short", b, f, 2, 2, 3, 4},
        {"destination stride short", b, f, 2, 2, 4, 3},
        {"row overflows", b, f, 0x80000000u, 2, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a code left by the previous one cannot satisfy the check
        // below.
        util.error = 0;
        EXPECT_FALSE((IntegerToFloatingPoint<unsigned char, float>(util, c.src, c.w, 1, c.channels, c.srcStride,
                                                                   c.dst, c.dstStride, 1.0)))
            << c.what;
        EXPECT_EQ(util.error, PX_ERR_BADARG) << c.what;
    }
    util.error = 0;
    EXPECT_FALSE((FloatingPointToInteger<float, unsigned char>(util, f, 4, 1, 1, 3, b, 4, 1.0)));
    EXPECT_EQ(util.error, PX_ERR_BADARG);
}

// Normalises the vector in place through a view of its memory; stride counts samples and may
// exceed w * channels. The error is handed out whether or not the call succeeds.
template <typename T>
bool Normalize(std::vector<T>& data, uint32_t w, uint32_t h, uint32_t channels, uint32_t stride, double low,
               double high, uint32_t* error = nullptr) {
    CPXImgUtilT<T> util;
    CPXImgBufExtern<T> view = px::MakeView(data.data(), w, h, channels, stride);
    const bool ok = NormalizeImage<T>(util, view, low, high);
    if (error) *error = util.error;
    return ok;
}

TEST(Normalize, ByteChannelMapsItsRangeOntoTheTarget) {
    std::vector<unsigned char> data = {100, 150, 200, 125};
    ASSERT_TRUE(Normalize(data, 4, 1, 1, 4, 0, 255));
    // The factor is 255 / 100 = 2.55 and the result is truncated: 50 * 2.55 = 127.5 gives 127, and
    // 25 * 2.55 = 63.75 gives 63.
    EXPECT_EQ(data, (std::vector<unsigned char>{0, 127, 255, 63}));
}

TEST(Normalize, ChannelsAreSeparateAndFlatChannelsBecomeLow) {
    // Two channels: the first 10..20, the second all 5.
    std::vector<unsigned short> data = {10, 5, 20, 5, 15, 5, 0xBEEF};
    // The second channel has equal minimum and maximum, a range that cannot be divided by, so it
    // becomes the low end of the target, 100. The stride of 7 leaves one padding sample, which
    // keeps 0xBEEF.
    ASSERT_TRUE(Normalize(data, 3, 1, 2, 7, 100, 200));
    EXPECT_EQ(data, (std::vector<unsigned short>{100, 100, 200, 100, 150, 100, 0xBEEF}));
}

TEST(Normalize, NegativeFloatsMapOntoZeroToOne) {
    // The maximum is negative, so a search for it that started from 0 would find the wrong range.
    std::vector<float> data = {-4.0f, -3.0f, -2.0f};
    ASSERT_TRUE(Normalize(data, 3, 1, 1, 3, 0, 1));
    EXPECT_EQ(data, (std::vector<float>{0.0f, 0.5f, 1.0f}));
    std::vector<double> d = {-4.0, -2.0, -3.5};
    ASSERT_TRUE(Normalize(d, 3, 1, 1, 3, -1, 1));
    EXPECT_EQ(d, (std::vector<double>{-1.0, 1.0, -0.5}));
}

TEST(Normalize, IntegerResultsStayInsideTheSampleRange) {
    std::vector<unsigned char> data = {0, 128, 255};
    ASSERT_TRUE(Normalize(data, 3, 1, 1, 3, -100, 400));
    // 128 maps to -100 + 128 * 500 / 255, about 150.98, and is cut to 150. Wrapping to 8 bits
    // would turn -100 into 156 and 400 into 144.
    EXPECT_EQ(data, (std::vector<unsigned char>{0, 150, 255}));  // -100 and 400 do not wrap
}

TEST(Normalize, ByteTableSizeThatCannotBeHadIsErrorOne) {
    // One pixel of 2^24 + 1 channels: 256 table entries per channel do not
    // fit in 32 bits.
    const uint32_t channels = (1u << 24) + 1;
    // 256 * (2^24 + 1) is 2^32 + 256, which in 32 bits wraps to a table of just 256 entries.
    std::vector<unsigned char> data(channels, 3);
    data[0] = 1;
    uint32_t error = 0;
    EXPECT_FALSE(Normalize(data, 1, 1, channels, channels, 0, 255, &error));
    EXPECT_EQ(error, PX_ERR_OUTOFMEMORY);
    // With one pixel each channel is flat and would become 0, so the 1 shows that this sample was
    // not written.
    EXPECT_EQ(data[0], 1);
}

TEST(Normalize, ArgumentFaults) {
    std::vector<unsigned char> data = {1, 2, 3, 4};
    uint32_t error = 0;
    EXPECT_FALSE(Normalize(data, 4, 1, 1, 4, 5, 5, &error));
    EXPECT_EQ(error, PX_ERR_BADARG);
    EXPECT_FALSE(Normalize(data, 4, 1, 1, 4, 6, 5, &error));
    // NaN makes high <= low false, so that comparison alone would accept it.
    EXPECT_FALSE(Normalize(data, 4, 1, 1, 4, 0, kNaN, &error));
    EXPECT_FALSE(Normalize(data, 4, 1, 1, 3, 0, 1, &error));  // stride short
    EXPECT_FALSE(Normalize(data, 4, 1, 0, 4, 0, 1, &error));  // no channels
    EXPECT_EQ(error, PX_ERR_BADARG);
    EXPECT_EQ(data, (std::vector<unsigned char>{1, 2, 3, 4}));
}

class NumericProgress : public ::testing::Test {
protected:
    void SetUp() override { SetProgressCallback(pxtest::LogProgress, reinterpret_cast<UINT_PTR>(&log)); }
    // The callback was given the address of log, so it must go before the fixture does.
    void TearDown() override { SetProgressCallback(nullptr, 0); }
    pxtest::ProgressLog log;
};

TEST_F(NumericProgress, DoubleArrayOffsetPerChannel) {
    // Two pixels of two channels plus a padding sample.
    std::vector<double> buf = {0.5, 10.0, 2.0, 20.0, -7.0};
    const double offsets[2] = {1, 0}, scales[2] = {2, 0.5}, mins[2] = {0, 0}, maxs[2] = {5, 8};
    // The offset is added before scaling: (0.5 + 1) * 2 = 3, and (2 + 1) * 2 = 6 is limited to 5.
    // In the second channel 10 * 0.5 = 5, and 20 * 0.5 = 10 is limited to 8.
    ASSERT_EQ(pxtest::ErrorOf(DoubleArrayOffset, buf.data(), 2, 1, 2, 5, offsets, scales, mins, maxs), 0u);
    EXPECT_EQ(buf, (std::vector<double>{3.0, 5.0, 5.0, 8.0, -7.0}));
    EXPECT_EQ(log.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 2}, {1, 2}}));

    log.calls.clear();
    log.cancelAfter = 0;
    buf = {0.5, 10.0, 2.0, 20.0, -7.0};
    EXPECT_EQ(pxtest::ErrorOf(DoubleArrayOffset, buf.data(), 2, 1, 2, 5, offsets, scales, mins, maxs),
              PX_ERR_CANCELLED);
    // Channels are processed one after the other, so the cancel leaves samples 0 and 2 changed and
    // samples 1 and 3 as they were.
    EXPECT_EQ(buf, (std::vector<double>{3.0, 10.0, 5.0, 20.0, -7.0}));  // the first channel stays done
}

TEST_F(NumericProgress, DoubleArrayOffsetFaults) {
    double buf[4] = {};
    const double a[2] = {};
    EXPECT_EQ(pxtest::ErrorOf(DoubleArrayOffset, nullptr, 2, 1, 2, 4, a, a, a, a), PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(DoubleArrayOffset, buf, 2, 1, 2, 4, a, nullptr, a, a), PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(DoubleArrayOffset, buf, 2, 1, 2, 3, a, a, a, a), PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(DoubleArrayOffset, buf, 2, 1, 0, 4, a, a, a, a), PX_ERR_BADARG);
    // Faults are found before the first progress report.
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(NumericProgress, NormalizedDifference) {
    struct Case {
        uint8_t a, b;
        double bound1, bound2, threshold;
        uint8_t expected;
    } cases[] = {
        {30, 10, -1, 1, 0, 191},     // (0.5 + 1) * 255 / 2 = 191.25
        {10, 10, -1, 1, 0, 127},     // 127.5
        {0, 0, -1, 1, 0, 0},         // no ratio: the bottom of the range
        {30, 10, 1, -1, 0, 191},     // bounds in either order
        {3, 1, -1, 1, 5, 0},         // sum below the threshold
        {3, 1, -1, 1, 4, 191},       // sum at the threshold
        {200, 0, -0.5, 0.5, 0, 255}, // above the upper bound: clamped
        {0, 200, -0.5, 0.5, 0, 0},   // below the lower bound: clamped
        {200, 0, -3, 3, 0, 255},     // bounds limited to [-1, 1]
        {0, 200, -3, 3, 0, 0},
    };
    // The ratio (a - b) / (a + b) is clamped to the bounds, spread over 0 to 255 and truncated.
    // Bounds of -3 and 3 act as -1 and 1: taken as given, a ratio of 1 would yield (1 + 3) * 255 /
    // 6 = 170 and not 255.
    for (const Case& c : cases) {
        uint8_t out = 0xEE;
        ASSERT_EQ(pxtest::ErrorOf(FindNormalizedDifference, &c.a, &c.b, 1, 1, &out, c.bound1, c.bound2, c.threshold),
                  0u);
        EXPECT_EQ(out, c.expected) << int(c.a) << " " << int(c.b) << " [" << c.bound1 << ", " << c.bound2 << "]";
    }
    log.calls.clear();
    std::vector<uint8_t> a(6, 30), b(6, 10), dst(6);
    ASSERT_EQ(pxtest::ErrorOf(FindNormalizedDifference, a.data(), b.data(), 2, 3, dst.data(), -1, 1, 0), 0u);
    EXPECT_EQ(dst, std::vector<uint8_t>(6, 191));
    EXPECT_EQ(log.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 3}, {1, 3}, {2, 3}}));
    log.calls.clear();
    log.cancelAfter = 0;
    std::fill(dst.begin(), dst.end(), 0);
    EXPECT_EQ(pxtest::ErrorOf(FindNormalizedDifference, a.data(), b.data(), 2, 3, dst.data(), -1, 1, 0),
              PX_ERR_CANCELLED);
    EXPECT_EQ(dst, (std::vector<uint8_t>{191, 191, 0, 0, 0, 0}));
}

TEST(NormalizedDifference, ArgumentFaults) {
    uint8_t a = 1, b = 1, d = 0;
    struct Case {
        const char* what;
        const uint8_t *pa, *pb;
        uint8_t* pd;
        double bound1, bound2;
    } cases[] = {
        {"NULL a", nullptr, &b, &d, -1, 1},     {"NULL b", &a, nullptr, &d, -1, 1},
        {"NULL destination", &a, &b, nullptr, -1, 1},
        {"equal bounds", &a, &b, &d, 0.5, 0.5}, {"both bounds above 1", &a, &b, &d, 2, 3},
        {"both bounds below -1", &a, &b, &d, -3, -2}, {"range empty after limiting", &a, &b, &d, 1, 2},
        {"bound not a number", &a, &b, &d, kNaN, 1},
    };
    // Bounds are limited to [-1, 1] before the range is tested, so 1 and 2 both become 1 and leave
    // a width of 0 to divide by.
    for (const Case& c : cases)
        EXPECT_EQ(pxtest::ErrorOf(FindNormalizedDifference, c.pa, c.pb, 1, 1, c.pd, c.bound1, c.bound2, 0),
                  PX_ERR_BADARG)
            << c.what;
    EXPECT_EQ(d, 0);
}

}  // namespace

namespace {

// The streaming bytes-to-floats kernel: the scalar twin's floats for every
// length 0-129 and every start of dst modulo 16 (head, vector steps, tail).
TEST(BytesToFloatStreaming, EqualsTheScalarRowForEveryLengthAndAlignment) {
    for (float scale : {1.0f, 1.0f / 255.0f, 3.7f}) {
        // Each step moves dst by 4 bytes, so the four values cover the float positions within a
        // 16-byte block wherever the vector's memory begins.
        for (uint32_t shift = 0; shift < 4; ++shift) {
            for (uint32_t n = 0; n <= 129; ++n) {
                std::vector<uint8_t> src(n + 1);
                for (uint32_t i = 0; i <= n; ++i) src[i] = static_cast<uint8_t>(i * 37 + n);
                // Eight extra floats leave at least five guards behind the row at the largest
                // shift, and the comparison covers them.
                std::vector<float> a(n + 8, -1.0f), b(n + 8, -1.0f);
                px::ConvertBytesToFloatRow(src.data() + 1, n, a.data() + shift, scale);
                px::ConvertBytesToFloatRowSse2Streaming(src.data() + 1, n, b.data() + shift, scale);
                // Streaming stores are weakly ordered, so a fence has to follow them before other
                // threads may rely on the floats.
                px::StreamingStoreFence();
                ASSERT_EQ(a, b) << "n " << n << " shift " << shift << " scale " << scale;
            }
        }
    }
}

// An image past the streaming threshold gives the floats of the scalar path.
TEST(BytesToFloatStreaming, LargeImageEqualsTheScalarPath) {
    const uint32_t w = 1024, h = 600, c = 4;  // 9.4 MB of floats
    std::vector<uint8_t> src(size_t{w} * h * c);
    // A row has 4096 samples, and 4096 * 11 is a multiple of 256, so without the i / 4096 term
    // each row would be the same and a mix-up of rows would go unseen.
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 11 + i / 4096);
    std::vector<float> simd(src.size()), scalar(src.size());
    CPXImgUtilT<unsigned char> a, b;
    ASSERT_TRUE(IntegerToFloatingPoint(a, src.data(), w, h, c, w * c, simd.data(), w * c, 1.0 / 255.0));
    {
        // The flag is off for this block only, which puts the second conversion on the scalar
        // path.
        px::ScopedCpuFeaturesOff off(kCpuSse2);
        ASSERT_TRUE(IntegerToFloatingPoint(b, src.data(), w, h, c, w * c, scalar.data(), w * c, 1.0 / 255.0));
    }
    EXPECT_EQ(simd, scalar);
}

}  // namespace
