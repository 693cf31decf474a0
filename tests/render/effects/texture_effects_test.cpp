// Crackle and fingerprint against their services run one after the other,
// the fingerprint kernel rules, and the refused morphology.
#include "render/effects/texture_effects.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "colour/grayscale.h"
#include "colour/histogram.h"
#include "colour/histogram_tone.h"
#include "filters/gaussian_blur.h"
#include "filters/img_filter.h"
#include "filters/morphology/morpho_utils.h"
#include "px6/px6_errors.h"
#include "render/effects/effects_test_support.h"
#include "render/effects/layer_effects.h"

namespace {

using pxtest::ByteImage;
using pxtest::ErrorOf;

TEST(TextureEffects, CrackleEqualsMorphologySharpenEmbossAndEqualise) {
    const ByteImage src = pxtest::NoiseImage(24, 18, 3, 8, 2);
    const uint32_t w = src.width, h = src.height;
    for (uint32_t morphology = 0; morphology <= 4; ++morphology)
        for (uint32_t flags : {0u, 1u}) {
            SCOPED_TRACE(testing::Message() << "morphology " << morphology << " flags " << flags);
            std::vector<uint8_t> a(w * h), b(w * h);
            OperationStatus st;
            ASSERT_TRUE(px::ImageToGrayScaleSingle<uint8_t>(src.bytes.data(), w, h, 3, src.stride, a.data(), w, 0, st));
            std::vector<int32_t> element(49, 1);
            CPXImgMorphoUtils morph;
            bool (CPXImgMorphoUtils::*ops[5])(const uint8_t*, uint32_t, uint32_t, uint32_t, const int32_t*, int32_t,
                                              uint8_t*, uint32_t, uint32_t) = {
                &CPXImgMorphoUtils::OpenGray, &CPXImgMorphoUtils::TopHatGray, &CPXImgMorphoUtils::CloseGray,
                &CPXImgMorphoUtils::DilateGray, &CPXImgMorphoUtils::ErodeGray};
            ASSERT_TRUE((morph.*ops[morphology])(a.data(), w, h, w, element.data(), 7, b.data(), w, 0));
            CPXImgFilterT<uint8_t> filter;
            ASSERT_TRUE(filter.Sharpen(b.data(), w, h, a.data(), 1, w, w, 5, 0.3, 1));
            ByteImage want(w, h, 3, 1);
            ASSERT_TRUE(px::EmbossImage(a.data(), w, h, w, 0.5, 0.5, 5, src.bytes.data(), src.stride,
                                        want.bytes.data(), want.stride, nullptr, 0, 0, st));
            ASSERT_TRUE(px::EqualizeBrightnessHistogram(want.bytes.data(), w, h, want.stride, 3, flags ? 20 : 50,
                                                        flags ? 230 : 200, st));
            ByteImage dst(w, h, 3, 1);
            ASSERT_EQ(ErrorOf(px::CrackleRGB, src.bytes.data(), w, h, src.stride, dst.bytes.data(), dst.stride,
                              morphology, 30, flags),
                      0u);
            EXPECT_EQ(dst.Packed(), want.Packed());
        }
}

TEST(TextureEffects, CrackleRefusesAnUnknownMorphologyBeforeWriting) {
    const ByteImage src = pxtest::NoiseImage(12, 12, 3);
    ByteImage dst(12, 12, 3);
    for (uint32_t morphology : {5u, 0xFFFFFFFFu}) {
        EXPECT_EQ(ErrorOf(px::CrackleRGB, src.bytes.data(), 12u, 12u, 36u, dst.bytes.data(), 36u, morphology, 50, 0u),
                  PX_ERR_BADARG);
        EXPECT_EQ(dst.bytes, std::vector<uint8_t>(dst.bytes.size(), 0));
    }
    EXPECT_EQ(ErrorOf(px::CrackleRGB, static_cast<const uint8_t*>(nullptr), 12u, 12u, 36u, dst.bytes.data(), 36u, 0u,
                      50, 0u),
              PX_ERR_BADARG);
}

TEST(TextureEffects, FingerprintEqualsBlurMorphologyConvolveAndStretch) {
    struct Case {
        int32_t kernelSize, k;
        uint32_t flags;
    } cases[] = {{0, 3, 0}, {1, 3, 1}, {2, 3, 0}, {4, 5, 1}, {7, 7, 0}};
    const ByteImage src = pxtest::NoiseImage(20, 16, 1, 2, 3);
    const uint32_t w = src.width, h = src.height;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kernelSize);
        std::vector<double> kernel(c.k * c.k);
        px::FingerprintKernel(c.k, kernel.data());
        double sum = 0;
        for (double v : kernel) sum += v;
        EXPECT_EQ(sum, 0.0);
        std::vector<uint8_t> a(w * h), b(w * h);
        CPXGaussianBlur blur;
        ASSERT_TRUE(blur.Blur<uint8_t>(src.bytes.data(), w, h, 1, src.stride, a.data(), w, 2.5, 2.5, 1));
        int32_t element[25] = {};
        for (int i = 0; i < 5; ++i) element[i * 5 + 2] = 10;
        CPXImgMorphoUtils morph;
        ASSERT_TRUE(c.flags ? morph.DilateGray(a.data(), w, h, w, element, 5, b.data(), w, 0)
                            : morph.ErodeGray(a.data(), w, h, w, element, 5, b.data(), w, 0));
        ByteImage want(w, h, 1, 2);
        CPXImgFilterT<uint8_t> filter;
        ASSERT_TRUE(filter.Convolve(b.data(), want.bytes.data(), w, h, 1, w, want.stride, c.k, c.k, kernel.data(), 1.0,
                                    0, 1));
        CPXImgHistogramT<uint8_t> histogram;
        ASSERT_TRUE(histogram.StretchHistogram(want.bytes.data(), w, h, 1, want.stride, 5.0, 5.0, 1, 0));
        ByteImage dst(w, h, 1, 2);
        ASSERT_EQ(ErrorOf(px::Fingerprint, src.bytes.data(), w, h, src.stride, dst.bytes.data(), dst.stride, 20.0,
                          c.kernelSize, c.flags),
                  0u);
        EXPECT_EQ(dst.Packed(), want.Packed());
    }
    ByteImage dst(w, h, 1);
    EXPECT_EQ(ErrorOf(px::Fingerprint, src.bytes.data(), w, h, src.stride, static_cast<uint8_t*>(nullptr), w, 1.0,
                      3, 0u),
              PX_ERR_BADARG);
}

}  // namespace
