// Black-box tests of the alpha-blend exports and of the SIMD overlay path
// through px6_OverlayImage, with the SIMD functions switched on and off.
#include <gtest/gtest.h>

#include <px6.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Small images with known bytes and larger random ones go through the alpha-blend and overlay
// exports, and the results are compared byte for byte. Error codes are read straight after the
// call that should set them. The SIMD comparisons start two buffers from equal contents and run
// the second call inside a SimdOff scope, so a mismatch can only come from the code path. That
// switch belongs to the library, not to one call, so the scope has to end before later code
// expects SIMD again.
constexpr DWORD kF32 = 0x600, kNoPool = 0x100000;

// The generator is seeded explicitly, so a failure repeats with the same bytes; the cast keeps the
// low 8 bits of each 32-bit output.
std::vector<BYTE> Random(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<BYTE> v(n);
    for (BYTE& x : v) x = static_cast<BYTE>(rng());
    return v;
}

// The destructor also runs when an ASSERT leaves the test early. It turns SIMD on whatever the
// state was before, so nested scopes would end with SIMD on after the inner one.
struct SimdOff {
    SimdOff() { px6_EnableSIMDFunctions(FALSE); }
    ~SimdOff() { px6_EnableSIMDFunctions(TRUE); }
};

TEST(AlphaBlendExports, RecordTheirErrorsUnderTheirNames) {
    // Every source byte is 255, so its pixels are opaque, and at opacity 1.0 they must replace the
    // zeroed destination exactly, alpha included.
    std::vector<BYTE> d(4 * 4 * 4, 0), s(4 * 4 * 4, 255);
    ASSERT_TRUE(px6_AlphaBlendRGBA(d.data(), 4, 4, 4, 16, s.data(), 4, 4, 16, 0, 0, 1.0, 1, kNoPool));
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_EQ(d, s);
    EXPECT_FALSE(px6_AlphaBlendRGBA(d.data(), 4, 4, 2, 16, s.data(), 4, 4, 16, 0, 0, 1.0, 1, kNoPool));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_AlphaBlendRGBA(d.data(), 4, 4, 4, 16, d.data(), 4, 4, 16, 0, 0, 1.0, 1, kNoPool));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    BYTE m = 128, p = 0;
    ASSERT_TRUE(px6_AlphaBlendColor(&p, 1, 1, 1, 1, &m, 1, 1, 1, 255, 0, 0, 0));
    EXPECT_EQ(p, 128);
    EXPECT_FALSE(px6_AlphaBlendColor(&p, 1, 1, 2, 2, &m, 1, 1, 1, 255, 0, 0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    BYTE gray = 0;
    const BYTE ga[2] = {200, 255};
    ASSERT_TRUE(px6_AlphaBlend8BitGray(&gray, 1, 1, 1, ga, 1, 1, 2, 0, 0, 0));
    EXPECT_EQ(gray, 200);

    BYTE rgb[3] = {0, 0, 0};
    const BYTE src[3] = {10, 20, 30}, mask = 255;
    ASSERT_TRUE(px6_AlphaBlendRGB(rgb, 1, 1, 3, src, 1, 1, 3, &mask, 0, 0, 1.0, 12345));
    EXPECT_EQ(rgb[2], 30);

    BYTE px[4] = {0, 0, 0, 255};
    ASSERT_TRUE(px6_AlphaBlendSolidColor(px, 1, 1, 4, 0x00302010, 0));
    EXPECT_EQ(px[0], 0x10);
    EXPECT_FALSE(px6_AlphaBlendSolidColor(nullptr, 1, 1, 4, 0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST(AlphaBlendExports, RgbDestinationSameBytesWithAndWithoutSimd) {
    // The 37 x 9 source placed at (2, 1) fits inside 40 x 11 (2 + 37 = 39, 1 + 9 = 10), leaving a
    // border that must stay unchanged. A width of 37 is odd, so a loop over pixel groups has a
    // remainder to handle.
    const auto src = Random(37 * 4 * 9, 1), start = Random(40 * 3 * 11, 2);
    auto on = start, off = start;
    ASSERT_TRUE(px6_AlphaBlendRGBA(on.data(), 40, 11, 3, 120, src.data(), 37, 9, 148, 2, 1, 1.0, 0, 0));
    {
        SimdOff simdOff;
        ASSERT_TRUE(px6_AlphaBlendRGBA(off.data(), 40, 11, 3, 120, src.data(), 37, 9, 148, 2, 1, 1.0, 0, 0));
    }
    EXPECT_EQ(on, off);
}

TEST(OverlaySimdExport, ModeZeroRoundingAndAgreementWithTheGenericPath) {
    std::vector<BYTE> b(64, 255), t(64, 255);
    ASSERT_TRUE(px6_OverlayImage(b.data(), 16, 4, 1, 16, t.data(), 16, 4, 16, 0, 0, 0.5, 0, 0, kNoPool));
    // Support is asked for at run time because the two paths differ by one level for 255 over 255
    // at opacity 0.5, and a machine without SIMD gives the generic 254.
    const bool simd = px6_GetSIMDSupport(2) != 0;
    EXPECT_EQ(b[0], simd ? 255 : 254);
    {
        SimdOff off;
        // The first overlay wrote into b, so it is refilled to give the generic path the same
        // input.
        std::fill(b.begin(), b.end(), 255);
        ASSERT_TRUE(px6_OverlayImage(b.data(), 16, 4, 1, 16, t.data(), 16, 4, 16, 0, 0, 0.5, 0, 0, kNoPool));
        EXPECT_EQ(b[0], 254);
    }
    // Float add at opacity 1: the same result on both paths; channel
    // counts and strides count samples.
    std::vector<float> fb(3 * 20 * 5, 0.25f), ft(3 * 20 * 5, 0.5f), fb2 = fb;
    ASSERT_TRUE(px6_OverlayImage(fb.data(), 20, 5, 3, 60, ft.data(), 20, 5, 60, 1, 1, 1.0, 0, 7, kF32 | kNoPool));
    {
        SimdOff off;
        ASSERT_TRUE(
            px6_OverlayImage(fb2.data(), 20, 5, 3, 60, ft.data(), 20, 5, 60, 1, 1, 1.0, 0, 7, kF32 | kNoPool));
    }
    EXPECT_EQ(fb, fb2);
    // The overlay starts at (1, 1), so sample 0 lies outside it. Index 60 + 3 is row 1, column 1,
    // where 0.25 + 0.5 = 0.75; these values are exact in binary, so equality is a fair test.
    EXPECT_EQ(fb[0], 0.25f);
    EXPECT_EQ(fb[60 + 3], 0.75f);
}

}  // namespace
