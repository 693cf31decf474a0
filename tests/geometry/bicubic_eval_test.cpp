#include "geometry/bicubic_eval.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/settings.h"
#include "core/simd.h"

namespace {

struct alignas(16) Block {
    uint8_t p[16];
};

// Every row 0, 0, 255, 255: at fraction 0.5 the exact value is 127.5.
Block StepBlock() {
    Block b{};
    for (int r = 0; r < 4; ++r) b.p[4 * r + 2] = b.p[4 * r + 3] = 255;
    return b;
}

TEST(BicubicEval, WeightsAtHalfAndZero) {
    CPXBiCubicCalc calc;
    calc.SetFractions(0.5f, 0.0f);
    const double half[4] = {-0.125, 0.625, 0.625, -0.125};
    const double zero[4] = {0, 1, 0, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(calc.xWeights[i], half[i]);
        EXPECT_DOUBLE_EQ(calc.yWeights[i], zero[i]);
    }
    // A negative coordinate keeps its own (negative) fraction.
    calc.SetX(-0.25f);
    double w[4];
    px::CubicWeights(-0.25, w);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(calc.xWeights[i], w[i]);
}

// Both classes and the free byte form on the documented blocks: the centre
// sample at fraction 0, a flat block at any fraction, and the 127.5 tie
// that the scalar form truncates and the SSE form rounds to even.
TEST(BicubicEval, BytesOfBothClasses) {
    ASSERT_TRUE(px::HasCpuFeature(kCpuSse3));
    CPXBiCubicCalc scalar;
    CPXBiCubicCalcSSE sse;
    ASSERT_TRUE(sse.IsValid());
    CPXBiCubicCalcBase* both[2] = {&scalar, &sse};

    Block ramp;
    for (int i = 0; i < 16; ++i) ramp.p[i] = static_cast<uint8_t>(10 * i + 3);
    for (auto* c : both) {
        c->SetFractions(0.0f, 0.0f);
        EXPECT_EQ(c->Interpolate(ramp.p), ramp.p[5]);
    }
    EXPECT_EQ(BiCubicInterpolateByte(7.0, 3.0, ramp.p), ramp.p[5]);

    Block flat;
    for (auto& v : flat.p) v = 200;
    for (float f : {0.0f, 0.1f, 0.3f, 0.5f, 0.77f, 0.999f}) {
        for (auto* c : both) {
            c->SetFractions(f, 1.0f - f - 0.0001f);
            EXPECT_EQ(c->Interpolate(flat.p), 200) << f;
        }
        EXPECT_EQ(BiCubicInterpolateByte(f, f, flat.p), 200) << f;
    }

    const Block step = StepBlock();
    scalar.SetFractions(0.5f, 0.25f);
    sse.SetFractions(0.5f, 0.25f);
    EXPECT_EQ(scalar.Interpolate(step.p), 127);
    EXPECT_EQ(sse.Interpolate(step.p), 128);
    EXPECT_EQ(BiCubicInterpolateByte(0.5, 0.25, step.p), 127);
    EXPECT_DOUBLE_EQ(BiCubicInterpolate(0.5, 0.25, step.p), 127.5);
}

// Given weights replace the horizontal ones and stay for later calls;
// overshooting results clamp in the byte forms only.
TEST(BicubicEval, GivenWeightsStayAndBytesClamp) {
    CPXBiCubicCalc scalar;
    CPXBiCubicCalcSSE sse;
    CPXBiCubicCalcBase* both[2] = {&scalar, &sse};
    const float given[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    Block ramp;
    for (int i = 0; i < 16; ++i) ramp.p[i] = static_cast<uint8_t>(10 * i);
    for (auto* c : both) {
        c->SetFractions(0.5f, 0.0f);
        EXPECT_EQ(c->Interpolate(ramp.p, given), ramp.p[6]);
        EXPECT_EQ(c->Interpolate(ramp.p), ramp.p[6]) << "the given weights stay";
    }
    EXPECT_FLOAT_EQ(sse.xWeights[2], 1.0f);

    // 255 0 0 0 rows at fraction 0.9 undershoot below zero.
    Block spike{};
    for (int r = 0; r < 4; ++r) spike.p[4 * r] = 255;
    for (auto* c : both) {
        c->SetFractions(0.9f, 0.0f);
        EXPECT_EQ(c->Interpolate(spike.p), 0);
    }
    double d[16] = {};
    for (int r = 0; r < 4; ++r) d[4 * r] = 255.0;
    scalar.SetFractions(0.9f, 0.0f);
    EXPECT_LT(scalar.Interpolate(d), 0.0) << "doubles are not clamped";
    EXPECT_LT(BiCubicInterpolateDouble(0.9, 0.0, d), 0.0);
}

TEST(BicubicEval, MakePicksByTheSse3Bit) {
    std::unique_ptr<CPXBiCubicCalcBase> withSse(MakeBiCubicCalc());
    ASSERT_NE(withSse, nullptr);
    EXPECT_NE(dynamic_cast<CPXBiCubicCalcSSE*>(withSse.get()), nullptr);
    px::ScopedCpuFeaturesOff off(kCpuSse3);
    std::unique_ptr<CPXBiCubicCalcBase> without(MakeBiCubicCalc());
    ASSERT_NE(without, nullptr);
    EXPECT_NE(dynamic_cast<CPXBiCubicCalc*>(without.get()), nullptr);
}

}  // namespace
