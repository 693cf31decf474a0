// The resampler on its own: the random jitter repeats after reseeding the
// calling thread's generator, and the double bicubic is stored unclamped.
#include <gtest/gtest.h>

#include <vector>

#include "core/random.h"
#include "geometry/transforms/point_transforms.h"
#include "geometry/transforms/transform_engine.h"

using namespace CPXImgTransform;

TEST(TransformEngine, RandomJitterRepeatsAfterReseeding) {
    const uint32_t w = 24, h = 20;
    std::vector<uint8_t> src(w * h);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 37);
    CRandomPoints random;
    ASSERT_TRUE(random.Setup(w, h, 6));
    const px::TransformChain chain{&random};
    const uint8_t fill = 0;
    auto run = [&](uint32_t seed) {
        std::vector<uint8_t> dst(src.size(), 0);
        px::Srand(seed);
        EXPECT_EQ(px::ApplyTransforms<uint8_t>(src.data(), w, h, w, dst.data(), w, 1, 0, &fill, chain, 0), 0u);
        return dst;
    };
    const auto a = run(11), b = run(11), c = run(12);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a, src);
}

TEST(TransformEngine, DoubleBicubicIsNotClamped) {
    const uint32_t w = 6, h = 6;
    std::vector<double> src(w * h, 0.0), dst(w * h, 0.0);
    src[2 * w + 2] = 1000;  // a spike: the kernel's negative lobes go below 0
    COffsetPoints half;
    ASSERT_TRUE(half.Setup(w, h, -0.5, 0, 0));
    const px::TransformChain chain{&half};
    const double fill = 0;
    ASSERT_EQ(px::ApplyTransforms<double>(src.data(), w, h, w, dst.data(), w, 1, px::kTransformBicubic, &fill, chain,
                                          0),
              0u);
    EXPECT_LT(dst[2 * w + 0], 0.0);
    EXPECT_GT(dst[2 * w + 2], 500.0);
}
