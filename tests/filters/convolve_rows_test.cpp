// The convolution's AVX2 step gives the scalar twin's bits, and the whole
// convolution is the same with the kernel switched off.
#include "filters/convolve_rows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/simd.h"
#include "filters/img_filter.h"

namespace {

TEST(ConvolveRows, Avx2StepEqualsScalarForEveryLength) {
    if (!px::SimdAvailable(px::SimdKind::kAvx2)) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> d(-1000.0, 1000.0);
    for (size_t kw : {1, 3, 5}) {
        for (size_t step : {1, 3}) {
            // The lengths lie below, on and above 16 and 64, so whole vector blocks and the
            // leftover samples after them both get used. 0 checks that nothing is needed for an
            // empty row.
            for (size_t n : {0, 1, 5, 15, 16, 17, 33, 64, 65, 129, 200}) {
                std::vector<double> in(n + kw * step + 1), a(n), b, weights(kw);
                for (auto& v : in) v = d(rng);
                for (auto& v : a) v = d(rng);
                for (auto& v : weights) v = d(rng) / 7.0;
                // Both outputs start with the same random values, so the results stay comparable
                // even where a step builds on what is already there.
                b = a;
                px::ConvolveRowScalar(a.data(), in.data() + 1, weights.data(), kw, step, n);
                // Starting one double into the buffer puts the input off a 32-byte boundary.
                px::ConvolveRowAvx2(b.data(), in.data() + 1, weights.data(), kw, step, n);
                // memcmp compares bits, so even 0.0 against -0.0 fails. Length 0 is left out
                // because an empty vector may hand over a null pointer.
                EXPECT_TRUE(n == 0 || std::memcmp(a.data(), b.data(), n * sizeof(double)) == 0)
                    << "kw " << kw << " step " << step << " n " << n;
            }
        }
    }
}

TEST(ConvolveRows, ConvolutionIsTheSameWithTheKernelOff) {
    const uint32_t w = 19, h = 7, ch = 3;
    std::mt19937 rng(8);
    std::vector<float> src(w * h * ch), fast(src.size()), plain(src.size());
    for (auto& v : src) v = std::uniform_real_distribution<float>(0, 255)(rng);
    // One weight for each cell of the 5 by 3 kernel.
    std::vector<double> kernel(15);
    for (auto& v : kernel) v = std::uniform_real_distribution<double>(-1, 1)(rng);
    CPXImgFilterT<float> f;
    ASSERT_TRUE(f.Convolve(src.data(), fast.data(), w, h, ch, w * ch, w * ch, 5, 3, kernel.data(), 0.3, 1, 0x7));
    {
        // The fast result has to be computed before this point, since the switch holds until the
        // end of the block.
        px::ScopedCpuFeaturesOff off(0xFFFF);
        ASSERT_TRUE(f.Convolve(src.data(), plain.data(), w, h, ch, w * ch, w * ch, 5, 3, kernel.data(), 0.3, 1, 0x7));
    }
    EXPECT_EQ(std::memcmp(fast.data(), plain.data(), fast.size() * sizeof(float)), 0);
}

}  // namespace
