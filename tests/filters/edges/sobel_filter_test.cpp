// The Sobel filter: OpenCV's Sobel differences combined into magnitudes,
// the argument tests of the export, images one pixel wide or high, the
// colour form, progress, the pool and the AVX2 row kernel.
#include "filters/edges/sobel_filter.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "core/sample_type.h"
#include "core/simd.h"
#include "core/worker_pool.h"
#include "filters/edges/edges_reference.h"
#include "filters/edges/sobel_rows.h"
#include "px6.h"
#include "px6/px6_errors.h"
#include "support/test_support.h"

namespace {

// Tests add this bit where the pool should play no part, and the pool test compares runs with and
// without it.
constexpr uint32_t kNoPool = 0x100000u;

// The export takes void pointers, so these bits tell it the sample type; they must match T or the
// buffer is read at the wrong width. Bytes need no bit and give 0.
template <typename T>
uint32_t FlagsOf() {
    if constexpr (std::is_same_v<T, unsigned short>) return 0x200;
    if constexpr (std::is_same_v<T, float>) return 0x600;
    if constexpr (std::is_same_v<T, double>) return 0x400;
    return 0;
}

// The result type has room for the gradient: a byte image reaches |gx| = 4 x 255 = 1020, past a
// byte, and a 16-bit one 4 x 65535 = 262140, past 16 bits. Real samples keep their own type.
template <typename T>
using OutOf = std::conditional_t<std::is_same_v<T, unsigned char>, unsigned short,
                                 std::conditional_t<std::is_same_v<T, unsigned short>, unsigned int, T>>;

// Samples over the whole integer range, with runs of equal values so that
// the gradients are not all large; reals in [0, 1000).
template <typename T>
std::vector<T> MakeImage(uint32_t w, uint32_t h, uint32_t ch, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<T> v(static_cast<size_t>(w) * h * ch);
    for (size_t i = 0; i < v.size(); ++i) {
        if (i > 0 && rng() % 4 == 0) {
            v[i] = v[i - 1];
        } else if constexpr (std::is_floating_point_v<T>) {
            v[i] = static_cast<T>(std::uniform_real_distribution<double>(0.0, 1000.0)(rng));
        } else {
            v[i] = static_cast<T>(rng() % (uint32_t{SampleMax<T>::value} + 1));
        }
    }
    return v;
}

// Runs the export over tight rows; the destination starts at `fill`.
template <typename T>
std::vector<OutOf<T>> RunSobel(const std::vector<T>& src, uint32_t w, uint32_t h, uint32_t ch, uint32_t flags,
                               BOOL* ok = nullptr, OutOf<T> fill = 0) {
    // The colour form gives one sample per pixel, so its destination has w samples a row and not w
    // x ch. Strides are counted in samples: 19 pixels of 3 channels give 57 for every type.
    const bool colour = (flags & PX6_SOBEL_COLOUR) != 0;
    std::vector<OutOf<T>> dst(static_cast<size_t>(w) * h * (colour ? 1 : ch), fill);
    const BOOL r = px6_SobelFilter(src.data(), w, h, ch, w * ch, dst.data(), colour ? w : w * ch, flags | FlagsOf<T>());
    if (ok) *ok = r;
    return dst;
}

struct SobelCase {
    const char* name;
    uint32_t w, h, ch;
    bool colour;
};

// Integer cases, compared exactly; the sizes take in one-pixel-wide and
// one-pixel-high images and the colour form's smallest size.
const SobelCase kIntegerCases[] = {
    {"gray", 37, 23, 1, false},  {"rgb", 19, 17, 3, false},    {"column", 1, 9, 1, false},
    {"row", 11, 1, 2, false},    {"two", 2, 2, 1, false},      {"colour3", 21, 14, 3, true},
    {"colour4", 18, 11, 4, true}, {"colourMin", 3, 3, 3, true},
};

// The sample type is part of the name because all four types register the same table; without it,
// later results would replace earlier ones under one key.
template <typename T>
std::string CaseName(const SobelCase& c) {
    return std::string("sobel_") + pxtest::TypeName<T>() + "_" + c.name;
}

// Registration and CheckAgainstOpenCv build the image separately and must use the same seed, or
// the reference belongs to other samples. The gray case gives 37 x 131 + 23 x 7 + 1 = 5009 for
// bytes and 6009 for the other types.
template <typename T>
uint32_t SeedOf(const SobelCase& c) {
    return c.w * 131 + c.h * 7 + c.ch + (std::is_same_v<T, unsigned char> ? 0 : 1000);
}

template <typename T>
bool RegisterCases() {
    for (const auto& c : kIntegerCases) {
        const auto src = MakeImage<T>(c.w, c.h, c.ch, SeedOf<T>(c));
        const size_t out = static_cast<size_t>(c.w) * c.h * (c.colour ? 1 : c.ch);
        edgetest::RegisterSamples(CaseName<T>(c), c.colour ? "\"op\": \"sobel_colour\"" : "\"op\": \"sobel\"", src,
                                  c.w, c.h, c.ch, out);
    }
    return true;
}

const bool kRegistered = RegisterCases<unsigned char>() && RegisterCases<unsigned short>() &&
                         RegisterCases<float>() && RegisterCases<double>();

class SobelFilter : public ::testing::Test {
protected:
    // The first Reference call may come from this suite, and it then runs the prepare functions of
    // the Canny cases too, which need the library initialised.
    static void SetUpTestSuite() { px6_Initialize(nullptr); }
};

template <typename T>
void CheckAgainstOpenCv(double tolerance) {
    ASSERT_TRUE(kRegistered);
    for (const auto& c : kIntegerCases) {
        const auto src = MakeImage<T>(c.w, c.h, c.ch, SeedOf<T>(c));
        BOOL ok = FALSE;
        const auto got = RunSobel(src, c.w, c.h, c.ch, (c.colour ? PX6_SOBEL_COLOUR : 0xFFu) | kNoPool, &ok);
        ASSERT_TRUE(ok) << CaseName<T>(c);
        EXPECT_EQ(px6_GetLastError(), 0u);
        const auto& want = edgetest::Reference(CaseName<T>(c));
        ASSERT_EQ(want.size(), got.size()) << CaseName<T>(c);
        for (size_t i = 0; i < got.size(); ++i) {
            const double d = static_cast<double>(got[i]) - want[i];
            // With tolerance 0 this demands equality. Otherwise the limit is relative for large
            // values and absolute near 0: 1e-6 allows about 0.001 at 999 and 1e-6 at 0.
            ASSERT_LE(std::fabs(d), tolerance * (1.0 + std::fabs(want[i])))
                << CaseName<T>(c) << " sample " << i << ": " << +got[i] << " against " << want[i];
        }
    }
}

TEST_F(SobelFilter, IntegerSamplesEqualOpenCvSobel) {
    if (!edgetest::HavePython()) GTEST_SKIP() << "needs /usr/bin/python3 with numpy, cv2 and skimage";
    CheckAgainstOpenCv<unsigned char>(0);
    CheckAgainstOpenCv<unsigned short>(0);
}

TEST_F(SobelFilter, RealSamplesAgreeWithOpenCvSobel) {
    if (!edgetest::HavePython()) GTEST_SKIP() << "needs /usr/bin/python3 with numpy, cv2 and skimage";
    CheckAgainstOpenCv<float>(1e-6);
    CheckAgainstOpenCv<double>(1e-12);
}

TEST_F(SobelFilter, ExportRefusesBadArguments) {
    std::vector<uint8_t> src(64, 7);
    std::vector<uint16_t> dst(64, 0);
    // Each entry spoils one argument of an otherwise valid call, so a refusal points to that
    // argument. dst is set to 0 before each call and must still be 0 after it: a refused call
    // writes nothing.
    struct Bad {
        const char* what;
        const void* src;
        void* dst;
        DWORD w, h, ch, flags;
    } cases[] = {
        {"null source", nullptr, dst.data(), 4, 4, 1, 1},
        {"null destination", src.data(), nullptr, 4, 4, 1, 1},
        {"zero width", src.data(), dst.data(), 0, 4, 1, 1},
        {"zero height", src.data(), dst.data(), 4, 0, 1, 1},
        {"no channels", src.data(), dst.data(), 4, 4, 0, 1},
        {"nine channels", src.data(), dst.data(), 2, 2, 9, 0xFF},
        {"colour, 2 columns", src.data(), dst.data(), 2, 5, 3, PX6_SOBEL_COLOUR},
        {"colour, 2 rows", src.data(), dst.data(), 5, 2, 3, PX6_SOBEL_COLOUR},
        {"colour, 2 channels", src.data(), dst.data(), 4, 4, 2, PX6_SOBEL_COLOUR},
        {"colour, 5 channels", src.data(), dst.data(), 3, 3, 5, PX6_SOBEL_COLOUR},
    };
    for (const auto& c : cases) {
        std::fill(dst.begin(), dst.end(), 0);
        EXPECT_FALSE(px6_SobelFilter(c.src, c.w, c.h, c.ch, c.w * c.ch, c.dst, c.w, c.flags | kNoPool)) << c.what;
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG) << c.what;
        EXPECT_EQ(dst, std::vector<uint16_t>(64, 0)) << c.what;
    }
}

TEST_F(SobelFilter, OnePixelWideOrHighUsesTheRepeatedEdge) {
    // Across a one-pixel extent the gradient is 0; along it the differences
    // of the repeated neighbours remain: |gy| = 4 (down - up) here.
    const std::vector<uint8_t> column = {0, 10, 30, 60};
    // Top to bottom: 4 x (10 - 0) = 40, 4 x (30 - 0) = 120, 4 x (60 - 10) = 200 and 4 x (60 - 30)
    // = 120. The factor 4 is the weights 1 + 2 + 1 falling on the one repeated column; the first
    // and last rows stand in for their missing neighbours.
    EXPECT_EQ(RunSobel(column, 1, 4, 1, 1 | kNoPool), (std::vector<uint16_t>{40, 120, 200, 120}));
    EXPECT_EQ(RunSobel(column, 4, 1, 1, 1 | kNoPool), (std::vector<uint16_t>{40, 120, 200, 120}));
    const std::vector<uint8_t> single = {200};
    EXPECT_EQ(RunSobel(single, 1, 1, 1, 1 | kNoPool), std::vector<uint16_t>{0});
}

TEST_F(SobelFilter, KnownImages) {
    // A constant image is 0 everywhere, its edges included.
    EXPECT_EQ(RunSobel(std::vector<uint8_t>(5 * 4, 77), 5, 4, 1, 1, nullptr, 9), std::vector<uint16_t>(20, 0));
    // A vertical step from 0 to 255 gives 4 x 255 beside it.
    std::vector<uint8_t> step(6 * 3, 0);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 3; x < 6; ++x) step[y * 6 + x] = 255;
    // Columns 2 and 3 each have 0 on their left and 255 on their right, so both give 1020. Columns
    // 1 and 4 see equal values on both sides and give 0.
    const auto s = RunSobel(step, 6, 3, 1, 1);
    for (uint32_t y = 0; y < 3; ++y)
        EXPECT_EQ(std::vector<uint16_t>(s.begin() + y * 6, s.begin() + y * 6 + 6),
                  (std::vector<uint16_t>{0, 0, 1020, 1020, 0, 0}));
}

TEST_F(SobelFilter, UnselectedChannelsKeepTheirValues) {
    const auto src = MakeImage<uint8_t>(9, 7, 3, 5);
    const auto all = RunSobel(src, 9, 7, 3, 0x7 | kNoPool);
    // Mask 0x5 selects channels 0 and 2. The fill value 4242 lies above the bound for 8-bit
    // magnitudes, 1020 x sqrt(2) or about 1442, so a kept sample cannot be mistaken for a computed
    // one.
    const auto some = RunSobel(src, 9, 7, 3, 0x5 | kNoPool, nullptr, 4242);
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(some[i], i % 3 == 1 ? 4242 : all[i]) << i;
}

// Three equal channels must give the single channel's magnitude, so the colour form may not add
// the channels up. The fourth byte changes from pixel to pixel, so using it would show in the
// result.
TEST_F(SobelFilter, ColourFormOfEqualChannelsIsThePlainForm) {
    const auto gray = MakeImage<uint8_t>(13, 9, 1, 8);
    std::vector<uint8_t> rgba(gray.size() * 4);
    for (size_t i = 0; i < gray.size(); ++i) {
        rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = gray[i];
        rgba[4 * i + 3] = static_cast<uint8_t>(i * 37);  // never read
    }
    std::vector<uint8_t> rgb(gray.size() * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = gray[i / 3];
    const auto plain = RunSobel(gray, 13, 9, 1, 1);
    EXPECT_EQ(RunSobel(rgba, 13, 9, 4, PX6_SOBEL_COLOUR), plain);
    EXPECT_EQ(RunSobel(rgb, 13, 9, 3, PX6_SOBEL_COLOUR), plain);
}

TEST_F(SobelFilter, RealOutputsClampOnlyForFloat) {
    std::vector<float> f(4 * 3, 0.0f);
    std::vector<double> d(4 * 3, 0.0);
    // Column 1 has 0 on its left and the large value on its right. The sum is 4 x FLT_MAX, which
    // the float form holds at FLT_MAX, and 4 x DBL_MAX / 2, which overflows to infinity in the
    // double form. Column 0 sees only zeros.
    for (uint32_t y = 0; y < 3; ++y) {
        f[y * 4 + 2] = f[y * 4 + 3] = FLT_MAX;
        d[y * 4 + 2] = d[y * 4 + 3] = DBL_MAX / 2;
    }
    const auto fo = RunSobel(f, 4, 3, 1, 1);
    const auto dout = RunSobel(d, 4, 3, 1, 1);
    EXPECT_EQ(fo[1], FLT_MAX);
    EXPECT_EQ(fo[0], 0.0f);
    EXPECT_TRUE(std::isinf(dout[1]));
    EXPECT_EQ(dout[0], 0.0);
}

TEST_F(SobelFilter, ProgressRules) {
    const auto src = MakeImage<uint8_t>(8, 6, 3, 2);
    std::vector<uint16_t> dst(8 * 6 * 3);
    {
        // Plain form at top level: (y, height) after each row.
        pxtest::ScopedProgressLog p;
        ASSERT_TRUE(px6_SobelFilter(src.data(), 8, 6, 3, 24, dst.data(), 24, 7 | kNoPool));
        ASSERT_EQ(p.log.calls.size(), 6u);
        for (uint32_t y = 0; y < 6; ++y) EXPECT_EQ(p.log.calls[y], std::make_pair(y, 6u));
    }
    {
        // Colour form: nothing at top level, every row inside an operation.
        pxtest::ScopedProgressLog p;
        ASSERT_TRUE(px6_SobelFilter(src.data(), 8, 6, 3, 24, dst.data(), 8, PX6_SOBEL_COLOUR | kNoPool));
        EXPECT_TRUE(p.log.calls.empty());
        // The class is called directly here, inside a nesting scope. The log is still empty at
        // this point, so the six calls all come from this run.
        CPXSobelFilter<uint8_t, uint16_t, int> sobel;
        pxtest::ScopedNesting nested;
        ASSERT_TRUE(sobel.Apply(src.data(), 8, 6, 3, 24, dst.data(), 8, PX6_SOBEL_COLOUR | kNoPool));
        EXPECT_EQ(p.log.calls.size(), 6u);
    }
    {
        pxtest::ScopedProgressLog p(2);
        EXPECT_FALSE(px6_SobelFilter(src.data(), 8, 6, 3, 24, dst.data(), 24, 7 | kNoPool));
        EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
        // Two calls pass and the third cancels, so no row after row 2 is reported.
        EXPECT_EQ(p.log.calls.size(), 3u);
    }
}

TEST_F(SobelFilter, Avx2RowsEqualTheScalarTwin) {
    if (!px::SimdAvailable(px::SimdKind::kAvx2)) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 rng(3);
    // step is the distance between a sample and its neighbour in the same channel, so 1 to 4 stand
    // for the channel counts.
    for (uint32_t step = 1; step <= 4; ++step) {
        for (uint32_t count : {3u, 17u, 18u, 33u, 34u, 47u, 64u, 100u}) {
            const uint32_t n = count * step;
            std::vector<uint8_t> rows(3 * n);
            // Extremes and noise: the largest gradients come from 0 / 255 edges.
            for (auto& v : rows) v = rng() % 3 == 0 ? (rng() % 2 ? 255 : 0) : static_cast<uint8_t>(rng());
            std::vector<uint16_t> a(n, 1), b(n, 1);
            // The range from step to n - step leaves out the first and last pixel, whose
            // neighbours would lie outside the row. Both outputs start at 1, so a write outside
            // that range by only one function can show as a difference.
            px::SobelRowU8Avx2(rows.data(), rows.data() + n, rows.data() + 2 * n, step, n - step, step, a.data());
            px::SobelRowU8Scalar(rows.data(), rows.data() + n, rows.data() + 2 * n, step, n - step, step, b.data());
            EXPECT_EQ(a, b) << "step " << step << " count " << count;
        }
    }
    // Every sum of squares the 8-bit kernel meets (|gx|, |gy| <= 1020) has
    // the same truncated root in single and double precision.
    for (int64_t gx = 0; gx <= 1020; ++gx)
        for (int64_t gy = 0; gy <= gx; ++gy) {
            // gy stops at gx because the sum is symmetric. The largest sum is 2 x 1020 x 1020 =
            // 2080800, below 2^24, so a float holds each sum exactly and only the root's rounding
            // is in question.
            const int64_t s = gx * gx + gy * gy;
            ASSERT_EQ(static_cast<int64_t>(std::sqrt(static_cast<float>(s))),
                      static_cast<int64_t>(std::sqrt(static_cast<double>(s))))
                << s;
        }
    const auto src = MakeImage<uint8_t>(67, 9, 3, 4);
    const auto fast = RunSobel(src, 67, 9, 3, 7 | kNoPool);
    px::ScopedCpuFeaturesOff off(kCpuAvx2);
    EXPECT_EQ(RunSobel(src, 67, 9, 3, 7 | kNoPool), fast);
}

class SobelFilterPool : public ::testing::Test {
protected:
    static void SetUpTestSuite() { px6_Initialize(nullptr); }
    void SetUp() override { ASSERT_TRUE(GetWorkerPool().IsReady()); }
    // Runs after a failed test too, so the thread counts set in the test do not carry over to the
    // tests that follow.
    void TearDown() override { px6_SetWorkerThreadCount(4); }
};

TEST_F(SobelFilterPool, BandsGiveTheSameSamplesAsTheCallingThread) {
    const uint32_t w = 23, h = 71;
    const auto u8 = MakeImage<uint8_t>(w, h, 3, 21);
    const auto u16 = MakeImage<uint16_t>(w, h, 2, 22);
    const auto f64 = MakeImage<double>(w, h, 1, 23);
    // 71 rows leave a remainder of 1 for both job counts, so they cannot be split into that many
    // bands of equal height.
    for (uint32_t jobs : {2u, 7u}) {
        px6_SetWorkerThreadCount(jobs);
        EXPECT_EQ(RunSobel(u8, w, h, 3, 7), RunSobel(u8, w, h, 3, 7 | kNoPool)) << jobs;
        EXPECT_EQ(RunSobel(u8, w, h, 3, PX6_SOBEL_COLOUR), RunSobel(u8, w, h, 3, PX6_SOBEL_COLOUR | kNoPool)) << jobs;
        EXPECT_EQ(RunSobel(u16, w, h, 2, 3), RunSobel(u16, w, h, 2, 3 | kNoPool)) << jobs;
        EXPECT_EQ(RunSobel(f64, w, h, 1, 1), RunSobel(f64, w, h, 1, 1 | kNoPool)) << jobs;
    }
    // A failing band's code comes back: the colour form refuses 2 channels.
    std::vector<uint8_t> two(w * h * 2, 1);
    std::vector<uint16_t> out(w * h);
    px6_SetWorkerThreadCount(4);
    EXPECT_FALSE(px6_SobelFilter(two.data(), w, h, 2, w * 2, out.data(), w, PX6_SOBEL_COLOUR));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

}  // namespace
