// The overlay modes that filters and colour operations build on (normal,
// subtract, multiply, add-minus-parameter, reverse subtract) at opacity 1 on
// two images of one size: the mode's result replaces the bottom sample
// exactly, on the SIMD paths and on the plain loops alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "compose/overlay_engine.h"
#include "core/img_buf.h"
#include "core/sample_type.h"
#include "core/simd.h"
#include "px6/px6_errors.h"

namespace {

enum ResultMode : uint32_t { kNormal = 0, kSubtract = 8, kMultiply = 12, kAddMinusParameter = 15, kReverseSubtract = 39 };

// The result the callers rely on, for bottom d, top s and parameter p.
template <typename T>
double Expected(uint32_t mode, double d, double s, double p) {
    const double max = SampleMax<T>::value;
    constexpr bool real = std::is_floating_point_v<T>;
    switch (mode) {
        case kNormal: return s;
        case kSubtract: return real ? d - s : std::max(d - s, 0.0);
        case kMultiply: return d * s;  // asked of double samples only
        case kAddMinusParameter: return std::clamp(d + s - p, 0.0, max);
        // Real-valued reverse subtract is not clamped either, as the engine's
        // real-valued mode table has it.
        default: return real ? s - d : std::max(s - d, 0.0);
    }
}

// Pairs (bottom, top) covering equal samples, both orders and the extremes.
template <typename T>
std::vector<std::pair<T, T>> Pairs() {
    if constexpr (std::is_same_v<T, double>) {
        return {{0.0, 0.0}, {0.25, 0.75}, {0.75, 0.25}, {1.0, 1.0}, {-2.5, 3.0}, {1e6, -4.0}, {0.5, 0.5}, {7.0, 0.125}};
    } else {
        const T m = SampleMax<T>::value;
        return {{0, 0}, {0, m}, {m, 0}, {m, m}, {10, 200}, {200, 10}, {static_cast<T>(m / 2), static_cast<T>(m / 3)},
                {1, 2}};
    }
}

template <typename T>
void CheckModes(const std::vector<uint32_t>& modes, const std::vector<double>& parameters) {
    const auto pairs = Pairs<T>();
    // 3 channels, 41 pixels a row (past every SIMD block width), 2 rows with padding.
    const uint32_t channels = 3, width = 41, height = 2, stride = width * channels + 5;
    for (uint32_t mode : modes) {
        for (double p : parameters) {
            for (bool plain : {false, true}) {
                std::vector<T> bottom(static_cast<size_t>(stride) * height), top(bottom.size());
                for (size_t i = 0; i < bottom.size(); ++i) {
                    bottom[i] = pairs[i % pairs.size()].first;
                    top[i] = pairs[i % pairs.size()].second;
                }
                const std::vector<T> before = bottom;
                auto b = px::MakeView(bottom.data(), width, height, channels, stride);
                auto t = px::MakeConstView<T>(top.data(), width, height, channels, stride);
                CPXImgOverlay overlay;
                BOOL ok;
                if (plain) {
                    px::ScopedCpuFeaturesOff off(0xFFFF);
                    ok = overlay.OverlayImageTyped(b, t, 0, 0, 1.0, p, mode, 0);
                } else {
                    ok = overlay.OverlayImageTyped(b, t, 0, 0, 1.0, p, mode, 0);
                }
                ASSERT_TRUE(ok) << "mode " << mode;
                ASSERT_EQ(overlay.error, 0u);
                for (uint32_t y = 0; y < height; ++y)
                    for (uint32_t i = 0; i < stride; ++i) {
                        const size_t at = static_cast<size_t>(y) * stride + i;
                        if (i >= width * channels) {
                            ASSERT_EQ(bottom[at], before[at]) << "padding written";
                            continue;
                        }
                        const double want = Expected<T>(mode, before[at], top[at], p);
                        ASSERT_EQ(static_cast<double>(bottom[at]), want)
                            << "mode " << mode << " d " << +before[at] << " s " << +top[at] << " p " << p
                            << (plain ? " plain" : " simd");
                    }
            }
        }
    }
}

TEST(OverlayResultModes, EightBit) {
    CheckModes<unsigned char>({kNormal, kSubtract, kAddMinusParameter, kReverseSubtract}, {0, 7, 128});
}

TEST(OverlayResultModes, SixteenBit) {
    CheckModes<unsigned short>({kNormal, kSubtract, kAddMinusParameter, kReverseSubtract}, {0, 7, 32768});
}

// Double subtract, multiply and reverse subtract are neither clamped nor
// scaled.
TEST(OverlayResultModes, DoubleSubtractAndMultiplyUnclamped) {
    CheckModes<double>({kNormal, kSubtract, kMultiply, kReverseSubtract}, {0});
}

TEST(OverlayResultModes, NullDataOrTopOverBottomIsRefused) {
    std::vector<double> a(12, 1.0), c(12, 2.0);
    struct Case {
        double* bottom;
        const double* top;
    } cases[] = {{nullptr, c.data()}, {a.data(), nullptr}, {a.data(), a.data()}};
    for (const Case& k : cases) {
        auto b = px::MakeView(k.bottom, 2, 2, 3, 6);
        auto t = px::MakeConstView(k.top, 2, 2, 3, 6);
        CPXImgOverlay overlay;
        EXPECT_FALSE(overlay.OverlayImageDouble(b, t, 0, 0, 1.0, 0.0, kSubtract, 0));
        EXPECT_EQ(overlay.error, static_cast<uint32_t>(PX_ERR_BADARG));
    }
    EXPECT_EQ(a, std::vector<double>(12, 1.0));
}

}  // namespace
