// The reflection's fade ramp: the curves, the ramp's start above the
// reflection, the step of an empty fade.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/reflection.h"

namespace {

std::vector<int> Ramp(uint32_t rows, double a, double b, uint32_t curve) {
    const uint32_t w = 3, stride = 5;
    std::vector<uint8_t> m(static_cast<size_t>(rows) * stride, 7);
    px::FillFadeRamp(m.data(), w, rows, stride, a, b, curve);
    std::vector<int> out;
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t x = 1; x < w; ++x) EXPECT_EQ(m[r * stride + x], m[r * stride]);
        EXPECT_EQ(m[r * stride + 3], 7);  // past the width: untouched
        out.push_back(m[r * stride]);
    }
    return out;
}

}  // namespace

TEST(ReflectionFadeRamp, CurvesAndLimits) {
    EXPECT_EQ(Ramp(10, 0, 10, 0), (std::vector<int>{0, 25, 51, 76, 102, 127, 153, 178, 204, 229}));
    // Starting 5 rows above: the first row already at 85.
    EXPECT_EQ(Ramp(10, -5, 10, 0)[0], 85);
    // Full colour from row 5 on.
    EXPECT_EQ(Ramp(10, 0, 5, 0), (std::vector<int>{0, 51, 102, 153, 204, 255, 255, 255, 255, 255}));
    const double pi = std::acos(-1.0);
    const auto s = Ramp(8, 1, 7, 1), e = Ramp(8, 1, 7, 2);
    for (int y = 0; y < 8; ++y) {
        const double t = y < 1 ? 0 : (y - 1) / 6.0;
        EXPECT_EQ(s[y], y < 1 ? 0 : static_cast<int>(255 * (0.5 + 0.5 * std::sin(pi * (t - 0.5))))) << y;
        EXPECT_EQ(e[y], y < 1 ? 0 : static_cast<int>(255 * std::sin(pi * t / 2))) << y;
    }
}

TEST(ReflectionFadeRamp, EqualEndsGiveAStep) {
    EXPECT_EQ(Ramp(6, 3, 3, 0), (std::vector<int>{0, 0, 0, 255, 255, 255}));
    EXPECT_EQ(Ramp(6, 2.5, 2.5, 1), (std::vector<int>{0, 0, 0, 255, 255, 255}));
    std::vector<uint8_t> none(4, 9);
    px::FillFadeRamp(none.data(), 0, 2, 2, 0, 1, 0);
    px::FillFadeRamp(none.data(), 2, 0, 2, 0, 1, 0);
    EXPECT_EQ(none, std::vector<uint8_t>(4, 9));
}
