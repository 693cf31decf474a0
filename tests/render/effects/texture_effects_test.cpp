// Crackle, fingerprint, scribble and stipple against their services run one
// after the other, the fingerprint kernel rules, and the refused arguments.
#include "render/effects/texture_effects.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/img_buf.h"
#include "core/random.h"
#include "geometry/noise/perlin_noise.h"

#include "colour/grayscale.h"
#include "compose/overlay_engine.h"
#include "core/buffer/pixel_format_conversion.h"
#include "core/settings.h"
#include "filters/crimmins_hull.h"
#include "filters/edges/canny_edges.h"
#include "render/effects/tonal_effects.h"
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

// The expected image is made by calling the services by hand, for each morphology and both flag
// values, and must equal the effect's output byte for byte.
TEST(TextureEffects, CrackleEqualsMorphologySharpenEmbossAndEqualise) {
    const ByteImage src = pxtest::NoiseImage(24, 18, 3, 8, 2);
    const uint32_t w = src.width, h = src.height;
    for (uint32_t morphology = 0; morphology <= 4; ++morphology)
        for (uint32_t flags : {0u, 1u}) {
            SCOPED_TRACE(testing::Message() << "morphology " << morphology << " flags " << flags);
            std::vector<uint8_t> a(w * h), b(w * h);
            OperationStatus st;
            ASSERT_TRUE(px::ImageToGrayScaleSingle<uint8_t>(src.bytes.data(), w, h, 3, src.stride, a.data(), w, 0, st));
            // A flat 7 x 7 element: 49 ones, matching the side of 7 passed to the operation below.
            std::vector<int32_t> element(49, 1);
            CPXImgMorphoUtils morph;
            // The position in this table is the effect's morphology number: 0 opens, 1 takes the
            // top-hat, 2 closes, 3 dilates and 4 erodes. Reordering the entries would change what
            // the test demands.
            bool (CPXImgMorphoUtils::*ops[5])(const uint8_t*, uint32_t, uint32_t, uint32_t, const int32_t*, int32_t,
                                              uint8_t*, uint32_t, uint32_t) = {
                &CPXImgMorphoUtils::OpenGray, &CPXImgMorphoUtils::TopHatGray, &CPXImgMorphoUtils::CloseGray,
                &CPXImgMorphoUtils::DilateGray, &CPXImgMorphoUtils::ErodeGray};
            ASSERT_TRUE((morph.*ops[morphology])(a.data(), w, h, w, element.data(), 7, b.data(), w, 0));
            CPXImgFilterT<uint8_t> filter;
            // The two grey planes swap roles here: the sharpening reads b and writes over a, which
            // the morphology no longer needs. Its 0.3 stands for the 30 handed to CrackleRGB
            // below.
            ASSERT_TRUE(filter.Sharpen(b.data(), w, h, a.data(), 1, w, w, 5, 0.3, 1));
            ByteImage want(w, h, 3, 1);
            // The emboss takes its relief from the sharpened plane a but its colours from the
            // untouched source, so the morphology shapes the light and never the colours directly.
            ASSERT_TRUE(px::EmbossImage(a.data(), w, h, w, 0.5, 0.5, 5, src.bytes.data(), src.stride,
                                        want.bytes.data(), want.stride, nullptr, 0, 0, st));
            // Works in place on the embossed image. Flag 1 widens the limits from 50 and 200 to 20
            // and 230.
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
    // 5 is the first number past the table of operations. 0xFFFFFFFF would be -1 in a signed
    // comparison and slip under an upper limit, so it is tried as well.
    for (uint32_t morphology : {5u, 0xFFFFFFFFu}) {
        EXPECT_EQ(ErrorOf(px::CrackleRGB, src.bytes.data(), 12u, 12u, 36u, dst.bytes.data(), 36u, morphology, 50, 0u),
                  PX_ERR_BADARG);
        // The destination starts as zeros, so any byte written before the check would show.
        EXPECT_EQ(dst.bytes, std::vector<uint8_t>(dst.bytes.size(), 0));
    }
    EXPECT_EQ(ErrorOf(px::CrackleRGB, static_cast<const uint8_t*>(nullptr), 12u, 12u, 36u, dst.bytes.data(), 36u, 0u,
                      50, 0u),
              PX_ERR_BADARG);
}

TEST(TextureEffects, FingerprintEqualsBlurMorphologyConvolveAndStretch) {
    struct Case {
        // kernelSize is what the effect is given, and k is the side it must arrive at: at least 3,
        // and odd. So 0, 1 and 2 become 3, 4 becomes 5, and 7 stays.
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
        // The weights must cancel exactly, not nearly, so that an area of one grey level convolves
        // to 0 and only ridges leave a trace.
        EXPECT_EQ(sum, 0.0);
        std::vector<uint8_t> a(w * h), b(w * h);
        CPXGaussianBlur blur;
        ASSERT_TRUE(blur.Blur<uint8_t>(src.bytes.data(), w, h, 1, src.stride, a.data(), w, 2.5, 2.5, 1));
        int32_t element[25] = {};
        // Sets the middle column of the 5 x 5 element, cells 2, 7, 12, 17 and 22, and leaves the
        // rest 0. These are grey-scale heights and not just a mask, so the value 10 counts.
        for (int i = 0; i < 5; ++i) element[i * 5 + 2] = 10;
        CPXImgMorphoUtils morph;
        // Flag 1 selects the dilation and 0 the erosion; the steps before and after are the same
        // for both.
        ASSERT_TRUE(c.flags ? morph.DilateGray(a.data(), w, h, w, element, 5, b.data(), w, 0)
                            : morph.ErodeGray(a.data(), w, h, w, element, 5, b.data(), w, 0));
        ByteImage want(w, h, 1, 2);
        CPXImgFilterT<uint8_t> filter;
        ASSERT_TRUE(filter.Convolve(b.data(), want.bytes.data(), w, h, 1, w, want.stride, c.k, c.k, kernel.data(), 1.0,
                                    0, 1));
        CPXImgHistogramT<uint8_t> histogram;
        // Stretches the convolved image in place as the last step, so want holds the final result
        // from here on.
        ASSERT_TRUE(histogram.StretchHistogram(want.bytes.data(), w, h, 1, want.stride, 5.0, 5.0, 1, 0));
        ByteImage dst(w, h, 1, 2);
        // The raw kernelSize is passed, not k, so the comparison also proves the rounding rule in
        // the case table.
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

// The filter of the stipple's kind, run by the test.
void FilterByKind(uint32_t kind, const ByteImage& from, ByteImage& to, int32_t k) {
    // Each view carries its own stride, so the two images may have different row padding.
    const auto a = px::MakeConstView<unsigned char>(from.bytes.data(), from.width, from.height, 3, from.stride);
    auto b = px::MakeView<unsigned char>(to.bytes.data(), to.width, to.height, 3, to.stride);
    CPXImgFilterT<uint8_t> f;
    // Kinds 0 to 3 are the mean, minimum, maximum and geometric mean. Any other number ends at the
    // power mean, so a caller must keep to 0 to 4; the case table does.
    const bool ok = kind == 0   ? f.MeanFilter(a, b, k, 7)
                    : kind == 1 ? f.MinFilter(a, b, k, 7)
                    : kind == 2 ? f.MaxFilter(a, b, k, 7)
                    : kind == 3 ? f.GeometricMeanFilter(a, b, k, 7)
                                : f.PowerMeanFilter(a, b, k, 1, 7);
    EXPECT_TRUE(ok);
}

// dst = src through the scribble's filter of the given style.
void ScribbleFilterByHand(uint32_t style, const ByteImage& src, ByteImage& dst, bool twice) {
    OperationStatus st;
    CPXImgBufExtern<unsigned char> to = px::MakeView<unsigned char>(dst.bytes.data(), dst.width, dst.height, 3, dst.stride);
    const CPXImgBufExternConst<unsigned char> from =
        px::MakeConstView<unsigned char>(src.bytes.data(), src.width, src.height, 3, src.stride);
    if (style == 0) {
        CPXGaussianBlur gauss;
        // An ASSERT in a helper leaves only the helper. The calling test carries on with whatever
        // dst holds, so a failure here may be followed by a second one at the final comparison.
        ASSERT_TRUE(gauss.Blur<uint8_t>(src.bytes.data(), src.width, src.height, 3, src.stride, dst.bytes.data(),
                                        dst.stride, 2.5, 2.5, 7));
        return;
    }
    if (style == 1) {
        CPXImgFilterT<uint8_t> filter;
        ASSERT_TRUE(filter.MidpointFilter(from, to, 5, 7));
        return;
    }
    // Styles 0 and 1 read src and write dst, but the two below work in place, so dst first gets a
    // copy of the source pixels.
    dst.SetPacked(src.Packed());
    if (style == 2) {
        ASSERT_TRUE(px::PosterizeImage(dst.bytes.data(), dst.width, dst.height, 3, dst.stride, 0, st));
        return;
    }
    CPXDespeckle despeckle;
    // Only this last style looks at twice; the others give the same image either way.
    for (int pass = twice ? 2 : 1; pass > 0; --pass)
        ASSERT_TRUE(despeckle.DespeckleImage(dst.bytes.data(), dst.width, dst.height, 3, dst.stride, 7));
}

TEST(TextureEffects, ScribbleEqualsFilterEdgesAndTransparentOverlay) {
    const ByteImage src = pxtest::SmoothImage(26, 21, 3);
    const uint32_t w = src.width, h = src.height;
    for (uint32_t style = 0; style <= 3; ++style)
        for (uint32_t first : {0u, 1u})
            for (double opacity : {0.0, 60.0, 100.0, 250.0}) {
                SCOPED_TRACE(testing::Message() << "style " << style << " filterFirst " << first << " opacity "
                                                << opacity);
                ByteImage filtered(w, h, 3, 2);
                // filterFirst does two things: it picks the image the edges are taken from, and
                // for style 3 it also doubles the despeckling. That is why it is handed on here as
                // twice.
                ScribbleFilterByHand(style, src, filtered, first != 0);
                // The edges come from the filtered image or from the original, but in both cases
                // the strokes are laid over the filtered one.
                const ByteImage& edgeSource = first ? filtered : src;
                OperationStatus st;
                std::vector<uint8_t> grey(w * h), edges(w * h);
                ASSERT_TRUE(px::ImageToGrayScaleSingle<uint8_t>(edgeSource.bytes.data(), w, h, 3, edgeSource.stride,
                                                                grey.data(), w, 0, st));
                uint32_t code = 0;
                ASSERT_TRUE(DetectCannyEdges(&code, grey.data(), w, h, w, edges.data(), w, 0.1, 0.5, 0.9, 0));
                size_t strokes = 0;
                for (uint8_t e : edges) {
                    // The edge plane is inverted: 0 is a stroke and 255 the empty ground.
                    ASSERT_TRUE(e == 0 || e == 255);
                    strokes += e == 0;
                }
                // Without strokes the overlay would change nothing and the comparison would pass
                // for any opacity, so at least one is required.
                ASSERT_GT(strokes, 0u);
                // At opacity 0 neither branch below runs, so the filtered image alone is expected.
                ByteImage want = filtered;
                if (opacity >= 100.0) {
                    // Full opacity: the strokes black, every other pixel the filtered one.
                    for (uint32_t y = 0; y < h; ++y)
                        for (uint32_t x = 0; x < w; ++x)
                            if (edges[y * w + x] == 0) std::fill(want.At(x, y), want.At(x, y) + 3, 0);
                } else if (opacity > 0.0) {
                    ByteImage lines(w, h, 3);
                    ASSERT_TRUE(Convert8BitToRGB(edges.data(), w, h, w, lines.bytes.data(), lines.stride,
                                                     GrayPalette, 0, st));
                    CPXImgOverlay overlay;
                    // White is the transparent colour, so the empty ground of the edge image drops
                    // out and only the black strokes are mixed in. An opacity of 60 gives the
                    // factor 0.6.
                    ASSERT_TRUE(overlay.OverlayRGBTrans(want.bytes.data(), w, h, want.stride, lines.bytes.data(), w, h,
                                                        lines.stride, 0, 0, opacity / 100.0, 0xFFFFFFu, 2, 0));
                }
                ByteImage dst(w, h, 3, 2);
                // 250 must give the same image as 100, as both take the full-opacity branch above.
                ASSERT_EQ(ErrorOf(px::Scribble, src.bytes.data(), w, h, src.stride, dst.bytes.data(), dst.stride,
                                  style, first, opacity),
                          0u);
                EXPECT_EQ(dst.Packed(), want.Packed());
            }
}

TEST(TextureEffects, ScribbleRefusesBadArgumentsBeforeWriting) {
    const ByteImage src = pxtest::NoiseImage(8, 8, 3);
    ByteImage dst(8, 8, 3);
    struct Case {
        // Style 4 is the first past the four known ones. The zero sizes come with a valid style,
        // so it is the size that causes the refusal.
        uint32_t width, height, style;
    } cases[] = {{8, 8, 4}, {8, 8, 0xFFFFFFFFu}, {0, 8, 0}, {8, 0, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf(px::Scribble, src.bytes.data(), c.width, c.height, 24u, dst.bytes.data(), 24u, c.style, 1u,
                          50.0),
                  PX_ERR_BADARG)
            << c.width << " " << c.height << " " << c.style;
        EXPECT_EQ(dst.bytes, std::vector<uint8_t>(dst.bytes.size(), 0));
    }
    EXPECT_EQ(ErrorOf(px::Scribble, src.bytes.data(), 8u, 8u, 24u, static_cast<uint8_t*>(nullptr), 24u, 0u, 0u, 50.0),
              PX_ERR_BADARG);
}

TEST(TextureEffects, StippleEqualsNoiseAndFilterAtAFixedSeed) {
    struct Case {
        uint32_t density, kind, flags;
        // The window side the density has to select, which is not passed to the effect: 3 up to
        // 50, 5 from 51 to 80, and 7 from 81. The densities sit on both sides of each limit.
        int32_t k;
    } cases[] = {{0, 0, 0, 3}, {0, 1, 1, 3}, {50, 2, 0, 3}, {51, 3, 1, 5}, {80, 4, 0, 5}, {81, 0, 1, 7}, {300, 1, 0, 7}};
    const ByteImage src = pxtest::NoiseImage(19, 15, 3, 4, 2);
    const uint32_t w = src.width, h = src.height;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "density " << c.density << " kind " << c.kind << " flags " << c.flags);
        // The noise depends on the shared random generator, so it is seeded before the noise
        // object is made, and seeded again with the same number before the effect runs. Without
        // the second call the effect would continue the sequence and draw other noise.
        px::Srand(77);
        std::vector<uint8_t> noise(w * h);
        {
            CPXPerlinNoise perlin;
            // Density 0 gives scale 1.0, 50 gives 0.55 and 80 gives 0.28. Above 100 it is capped,
            // so 300 gives 0.1.
            const double scale = 1.0 - 0.9 * std::min<uint32_t>(c.density, 100) / 100.0;
            ASSERT_TRUE(perlin.GetSlice8Bit(noise.data(), w, h, w, scale, 0, 0, 0, 0, 0, 0, 0));
        }
        if (c.density == 0) {
            // At scale 1.0 the samples fall on the lattice points, where Perlin noise is zero, so
            // the plane is a flat 127. Less the 128 subtracted below, this darkens each sample by
            // one.
            EXPECT_EQ(noise, std::vector<uint8_t>(noise.size(), 127));
        }
        ByteImage work(w, h, 3), want(w, h, 3, 1);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t i = 0; i < w * 3; ++i) {
                // Held as int so that the sum below can go negative before it is clamped. The
                // index i / 3 gives the three samples of a pixel the same noise value, which
                // changes brightness and not hue.
                const int v = src.Row(y)[i];
                // The lower limit is 1 and not 0, because a single zero in the window would pull a
                // geometric mean down to 0. With noise 60 a sample of 10 gives -58 and becomes 1;
                // without the flag a 0 is just raised to 1.
                work.Row(y)[i] =
                    c.flags ? static_cast<uint8_t>(std::clamp(v + noise[y * w + i / 3] - 128, 1, 255))
                            : static_cast<uint8_t>(std::max(v, 1));
            }
        // The flag decides the order: set, the noise is already in work and the filter smooths it;
        // clear, the filter runs first and the noise is added to its result.
        if (c.flags) {
            FilterByKind(c.kind, work, want, c.k);
        } else {
            ByteImage filtered(w, h, 3);
            FilterByKind(c.kind, work, filtered, c.k);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t i = 0; i < w * 3; ++i)
                    want.Row(y)[i] =
                        static_cast<uint8_t>(std::clamp(filtered.Row(y)[i] + noise[y * w + i / 3] - 128, 0, 255));
        }
        ByteImage dst(w, h, 3, 1);
        px::Srand(77);
        ASSERT_EQ(ErrorOf(px::Stipple, src.bytes.data(), w, h, 3u, src.stride, dst.bytes.data(), dst.stride,
                          c.density, c.kind, c.flags),
                  0u);
        EXPECT_EQ(dst.Packed(), want.Packed());
    }
}

TEST(TextureEffects, StippleRefusesBadArgumentsBeforeWriting) {
    const ByteImage src = pxtest::NoiseImage(8, 8, 3);
    ByteImage dst(8, 8, 3);
    struct Case {
        // Each case has one wrong value: a kind past 4, a width of 0, or a pixel size other than
        // 3.
        uint32_t width, bpp, kind;
    } cases[] = {{8, 3, 5}, {8, 3, 0xFFFFFFFFu}, {0, 3, 0}, {8, 4, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf(px::Stipple, src.bytes.data(), c.width, 8u, c.bpp, 24u, dst.bytes.data(), 24u, 50u, c.kind,
                          0u),
                  PX_ERR_BADARG)
            << c.width << " " << c.bpp << " " << c.kind;
        EXPECT_EQ(dst.bytes, std::vector<uint8_t>(dst.bytes.size(), 0));
    }
}

}  // namespace
