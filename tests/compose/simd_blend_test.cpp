// The SIMD blend objects: every operation of both objects against the scalar
// rows over every length 0-129 from unaligned pointers, worked values of
// the formulas, and refusal when the feature bit is off.
#include "compose/simd_blend.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "core/settings.h"
#include "core/simd.h"
#include "px6/px6_errors.h"

namespace {

using Obj = CPXSIMDLogicalBufBlend;
using ByteMember = bool (Obj::*)(unsigned char*, const unsigned char*, uint32_t);
using FloatMember = bool (Obj::*)(float*, const float*, uint32_t, double);

// Pairs a member of the SIMD object with the scalar operation that serves as its reference. A
// wrong pairing would compare two different formulas.
struct ByteCase {
    const char* name;
    ByteMember member;
    px::ByteBlendOp op;
};
// BlendBytes is absent because it takes an opacity and so does not fit ByteMember. It is called by
// name wherever it has to be covered, and a new byte operation is tested by adding a row here.
const ByteCase kByteCases[] = {
    {"And", &Obj::AndBytes, px::ByteBlendOp::kAnd},
    {"Or", &Obj::OrBytes, px::ByteBlendOp::kOr},
    {"Xor", &Obj::XorBytes, px::ByteBlendOp::kXor},
    {"Nand", &Obj::NandBytes, px::ByteBlendOp::kNand},
    {"Nor", &Obj::NorBytes, px::ByteBlendOp::kNor},
    {"Xnor", &Obj::XnorBytes, px::ByteBlendOp::kXnor},
    {"Lighten", &Obj::LightenBytes, px::ByteBlendOp::kLighten},
    {"Darken", &Obj::DarkenBytes, px::ByteBlendOp::kDarken},
    {"Add", &Obj::AddBytes, px::ByteBlendOp::kAdd},
    {"Subtract", &Obj::SubtractBytes, px::ByteBlendOp::kSubtract},
    {"ReverseSubtract", &Obj::ReverseSubtractBytes, px::ByteBlendOp::kReverseSubtract},
    {"Difference", &Obj::DifferenceBytes, px::ByteBlendOp::kDifference},
    {"Screen", &Obj::ScreenBytes, px::ByteBlendOp::kScreen},
};

// The float members all take an opacity, so the plain blend fits this table alongside the other
// operations.
struct FloatCase {
    const char* name;
    FloatMember member;
    px::FloatBlendOp op;
};
const FloatCase kFloatCases[] = {
    {"Lighten", &Obj::LightenFloat, px::FloatBlendOp::kLighten},
    {"Darken", &Obj::DarkenFloat, px::FloatBlendOp::kDarken},
    {"Add", &Obj::AddFloat, px::FloatBlendOp::kAdd},
    {"Subtract", &Obj::SubtractFloat, px::FloatBlendOp::kSubtract},
    {"ReverseSubtract", &Obj::ReverseSubtractFloat, px::FloatBlendOp::kReverseSubtract},
    {"Difference", &Obj::DifferenceFloat, px::FloatBlendOp::kDifference},
    {"Blend", &Obj::BlendFloat, px::FloatBlendOp::kBlend},
};

// The two objects with the feature bits each needs for bytes and floats.
struct ObjectKind {
    const char* name;
    std::unique_ptr<Obj> (*make)();
    uint16_t byteBits;
    uint16_t floatBits;
};
// The AVX object needs AVX2 for bytes, because 256-bit integer instructions came with it, while
// its float operations get by with AVX. The SSE object uses the same bit for both.
const ObjectKind kObjects[] = {
    {"SSE", [] { return std::unique_ptr<Obj>(new CPXSIMDLogicalBufBlendSSE); }, kCpuSse2, kCpuSse2},
    {"AVX", [] { return std::unique_ptr<Obj>(new CPXSIMDLogicalBufBlendAVX); }, kCpuAvx2, kCpuAvx},
};

// The source rows start at offset 1 or 2, so source and destination are also misaligned relative
// to each other.
constexpr size_t kOffset = 3;  // unaligned rows

// The row depends only on the length and the seed, so a failure at a given length can be repeated
// exactly.
template <typename T>
std::vector<T> RandomRow(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<T> v(n);
    for (T& x : v) {
        // Floats are drawn between -2 and 2, which brings in negative samples and values beyond 1.
        // Bytes take the low bits of the generator and cover the whole range.
        if constexpr (std::is_same_v<T, float>)
            x = std::uniform_real_distribution<float>(-2.0f, 2.0f)(rng);
        else
            x = static_cast<T>(rng());
    }
    // Equal samples and the byte ends, where max/min and saturation turn.
    for (size_t i = 0; i + 7 < n; i += 7) v[i] = T(0), v[i + 1] = T(255);
    return v;
}

TEST(SimdBlendObjects, ByteOperationsEqualTheScalarRowsForEveryLength) {
    for (const ObjectKind& kind : kObjects) {
        // On a processor without the feature the object would refuse the call, so the kind is
        // skipped instead of failing.
        if (!px::HasCpuFeature(kind.byteBits)) continue;
        auto object = kind.make();
        for (const ByteCase& c : kByteCases) {
            // Going up to 129, four AVX steps of 32 bytes and one more, covers each possible
            // remainder after a full vector as well as rows shorter than one vector. Length 0 has
            // to succeed and write nothing.
            for (uint32_t n = 0; n <= 129; ++n) {
                auto d = RandomRow<uint8_t>(n + kOffset, n), s = RandomRow<uint8_t>(n + kOffset + 1, n + 1000);
                for (size_t i = 0; i < n; i += 5) s[i + 1] = d[i];  // equal pairs
                auto expected = d;
                px::ByteBlendRowScalar(c.op, expected.data() + kOffset, s.data() + 1, n);
                ASSERT_TRUE(((*object).*c.member)(d.data() + kOffset, s.data() + 1, n));
                // The whole vector is compared, so a write into the three bytes before the row is
                // caught too.
                ASSERT_EQ(d, expected) << kind.name << " " << c.name << " n " << n;
            }
        }
        EXPECT_EQ(object->error, 0u);
    }
}

TEST(SimdBlendObjects, BlendBytesEqualsTheScalarRowsAndItsEnds) {
    for (const ObjectKind& kind : kObjects) {
        if (!px::HasCpuFeature(kind.byteBits)) continue;
        auto object = kind.make();
        for (double a : {0.0, 0.001, 0.3, 0.5, 0.75, 0.999, 1.0}) {
            for (uint32_t n = 0; n <= 129; ++n) {
                auto d = RandomRow<uint8_t>(n + kOffset, n), s = RandomRow<uint8_t>(n + 1, n + 77);
                auto expected = d;
                // The weight is truncated to 256ths: 0.3 gives 76, 0.999 gives 255 and 0.001 gives
                // 0, which leaves the row as it was. The vector code must arrive at the same whole
                // number to match.
                const auto w = static_cast<uint32_t>(a * 256);
                for (uint32_t i = 0; i < n; ++i) {
                    uint8_t& e = expected[kOffset + i];
                    if (a == 1.0) e = s[1 + i];
                    else if (w) e = static_cast<uint8_t>((s[1 + i] * w + e * (256 - w)) >> 8);
                }
                ASSERT_TRUE(object->BlendBytes(d.data() + kOffset, s.data() + 1, n, a));
                ASSERT_EQ(d, expected) << kind.name << " a " << a << " n " << n;
            }
        }
    }
}

TEST(SimdBlendObjects, FloatOperationsEqualTheScalarRowsForEveryLength) {
    for (const ObjectKind& kind : kObjects) {
        if (!px::HasCpuFeature(kind.floatBits)) continue;
        auto object = kind.make();
        for (const FloatCase& c : kFloatCases) {
            for (double a : {1.0, 0.5, 0.3}) {
                for (uint32_t n = 0; n <= 129; ++n) {
                    auto d = RandomRow<float>(n + 1, n), s = RandomRow<float>(n + 2, n + 5);
                    // Sample i of the row is d[i + 1] against s[i + 2], so each sixth pair is
                    // equal and lands on the turning point of lighten, darken and difference.
                    for (size_t i = 0; i < n; i += 6) s[i + 2] = d[i + 1];
                    auto expected = d;
                    px::FloatBlendRowScalar(c.op, expected.data() + 1, s.data() + 2, n, px::MakeFloatBlendWeights(a));
                    ASSERT_TRUE(((*object).*c.member)(d.data() + 1, s.data() + 2, n, a));
                    // The bytes are compared, not the values, so even a different last bit or a
                    // zero of the other sign fails. The vector code has to round exactly as the
                    // scalar row does.
                    ASSERT_EQ(0, std::memcmp(d.data(), expected.data(), d.size() * sizeof(float)))
                        << kind.name << " " << c.name << " a " << a << " n " << n;
                }
            }
        }
    }
}

TEST(SimdBlendObjects, WorkedValues) {
    struct Case {
        px::ByteBlendOp op;
        uint8_t d, s, r;
    };
    // Sums and differences saturate: 200 + 100 gives 255 and 100 - 200 gives 0, while the reversed
    // order gives 100. Screen must give 1, not 0, for two zeros. Nand of 0xF0 and 0x3C inverts
    // 0x30 to 0xCF.
    const Case cases[] = {
        {px::ByteBlendOp::kDifference, 10, 250, 240}, {px::ByteBlendOp::kDifference, 250, 10, 240},
        {px::ByteBlendOp::kAdd, 200, 100, 255},       {px::ByteBlendOp::kSubtract, 100, 200, 0},
        {px::ByteBlendOp::kReverseSubtract, 100, 200, 100}, {px::ByteBlendOp::kScreen, 0, 0, 1},
        {px::ByteBlendOp::kScreen, 255, 7, 255},      {px::ByteBlendOp::kNand, 0xF0, 0x3C, 0xCF},
    };
    for (const ObjectKind& kind : kObjects) {
        // Bytes and floats are both exercised below, so both feature bits are needed.
        if (!px::HasCpuFeature(kind.byteBits) || !px::HasCpuFeature(kind.floatBits)) continue;
        auto object = kind.make();
        for (const Case& c : cases) {
            // A full vector step and a remainder sample hold the same pair.
            std::vector<uint8_t> d(kOffset + 129, c.d), s(129, c.s);
            for (const ByteCase& bc : kByteCases) {
                if (bc.op != c.op) continue;
                ASSERT_TRUE(((*object).*bc.member)(d.data() + kOffset, s.data(), 129));
            }
            for (size_t i = 0; i < 129; ++i) ASSERT_EQ(d[kOffset + i], c.r) << kind.name << " op " << int(c.op);
        }
        struct BlendCase {
            double a;
            uint8_t d, s, r;
        };
        // At 0.75 the weight is 192: (250 * 192 + 10 * 64) >> 8 = 190. At 0.3 it is 76: (200 * 76
        // + 100 * 180) >> 8 = 129. At 0.999 it is 255, which brings 255 over 0 only to 254.
        const BlendCase blends[] = {{0.5, 255, 255, 255}, {0.75, 10, 250, 190}, {0.3, 100, 200, 129},
                                    {0.999, 0, 255, 254}, {0.001, 9, 200, 9}};
        for (const BlendCase& c : blends) {
            std::vector<uint8_t> d(40, c.d), s(40, c.s);
            ASSERT_TRUE(object->BlendBytes(d.data(), s.data(), 40, c.a));
            for (uint8_t v : d) ASSERT_EQ(v, c.r) << kind.name << " a " << c.a;
        }
        std::vector<float> fd(13, 1.0f), fs(13, 3.0f);
        ASSERT_TRUE(object->SubtractFloat(fd.data(), fs.data(), 13, 0.5));
        // The difference 1 - 3 = -2 is weighted with the old sample: 0.5 * -2 + 0.5 * 1 = -0.5.
        // The result is not clamped at 0, and these values are exact in binary, so plain equality
        // is enough.
        for (float v : fd) EXPECT_EQ(v, -0.5f);
    }
}

TEST(SimdBlendObjects, AnOperationWhoseFeatureIsOffRefusesAndLeavesTheRow) {
    for (const ObjectKind& kind : kObjects) {
        for (bool floats : {false, true}) {
            const uint16_t bits = floats ? kind.floatBits : kind.byteBits;
            // The object is made before the bits are switched off, so the refusal has to come from
            // a check made at the call. No processor test is needed in this loop, because a
            // refusal is expected either way.
            auto object = kind.make();
            std::vector<uint8_t> d(70, 9), s(70, 200);
            std::vector<float> fd(20, 1.0f), fs(20, 2.0f);
            {
                // The features return at the end of the block, before the results are compared,
                // and other tests are not affected.
                px::ScopedCpuFeaturesOff off(bits);
                if (floats) {
                    for (const FloatCase& c : kFloatCases)
                        EXPECT_FALSE(((*object).*c.member)(fd.data(), fs.data(), 20, 0.5)) << kind.name << c.name;
                } else {
                    for (const ByteCase& c : kByteCases)
                        EXPECT_FALSE(((*object).*c.member)(d.data(), s.data(), 70)) << kind.name << c.name;
                    EXPECT_FALSE(object->BlendBytes(d.data(), s.data(), 70, 0.5));
                }
            }
            EXPECT_EQ(object->error, PX_ERR_NOSIMD);
            EXPECT_EQ(d, std::vector<uint8_t>(70, 9));
            EXPECT_EQ(fd, std::vector<float>(20, 1.0f));
        }
    }
    // The AVX float operations need only AVX.
    if (px::HasCpuFeature(kCpuAvx)) {
        CPXSIMDLogicalBufBlendAVX avx;
        // Only AVX2 is switched off, so one object has to accept its float operation and refuse
        // its byte operation. It must therefore check a different bit for each.
        px::ScopedCpuFeaturesOff off(kCpuAvx2);
        float d = 1, s = 2;
        EXPECT_TRUE(avx.AddFloat(&d, &s, 1, 1.0));
        EXPECT_EQ(d, 3.0f);
        uint8_t bd = 1, bs = 2;
        EXPECT_FALSE(avx.AddBytes(&bd, &bs, 1));
        EXPECT_EQ(bd, 1);
    }
}

}  // namespace
