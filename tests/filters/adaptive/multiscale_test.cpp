// The a trous transform: the mirrored line filter, decomposition and
// recomposition giving the image back, the size and pointer rules, the
// denoise's limits and channels, and the exports' sample types.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "filters/multiscale.h"
#include "px6.h"

namespace {

// The values run from 30 to 218 at most (30 + 149 + 39), so the byte instance never wraps and the
// image stays clear of black and white. The fixed seed and the row order of the rng() calls make
// each image repeatable.
template <typename T>
std::vector<T> Ramp(uint32_t w, uint32_t h, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<T> v(size_t{w} * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            v[size_t{y} * w + x] = static_cast<T>(30 + (x * 3 + y * 2) % 150 + rng() % 40);
    return v;
}

// Holds n zeroed planes and the pointer array that the transform takes. The pointers aim into the
// vectors of this very object, so a copy would still point at the planes of the original. A test
// may set one pointer to null without losing the plane behind it.
struct Planes8 {
    Planes8(uint32_t n, size_t size) : storage(n, std::vector<unsigned char>(size, 0)) {
        for (auto& p : storage) pointers.push_back(p.data());
    }
    std::vector<std::vector<unsigned char>> storage;
    std::vector<unsigned char*> pointers;
};

TEST(Multiscale, FilterWithHolesMirrorsWithoutRepeatingTheEdge) {
    const float line[] = {1, 2, 3, 4, 5};
    float out[5];
    // Arguments are output, input, input step, sample count and hole distance. The sums are not
    // divided, so a constant line would come out four times as large. For i = 4 the right
    // neighbour is index 6, mirrored about 4 to index 2: 2 * 5 + 3 + 3 = 16.
    px::FilterWithHoles(out, line, 1, 5, 2);
    // 2 in[i] + in[|i - 2|] + in[i + 2 mirrored about 4].
    const float want[] = {2 + 3 + 3, 4 + 2 + 4, 6 + 1 + 5, 8 + 2 + 4, 10 + 3 + 3};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], want[i]) << i;
    // The same line read with a step (a column of a two-wide plane).
    const float column[] = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0};
    // The step applies to the input only: the output is still written tightly. The zeros between
    // the samples would show up in the sums if the step were ignored.
    px::FilterWithHoles(out, column, 2, 5, 2);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], want[i]) << i;
    // The shortest line that can mirror: both neighbours of a sample are the same other sample, so
    // in[0] gives 2 * 1 + 2 + 2 and in[1] gives 2 * 2 + 1 + 1.
    px::FilterWithHoles(out, line, 1, 2, 1);
    EXPECT_EQ(out[0], 2 + 2 + 2);
    EXPECT_EQ(out[1], 4 + 1 + 1);
}

// Each 8-bit detail plane loses less than 1 to truncation (and nothing to
// the limits on a smooth image), so the sum is within `levels` of the image;
// float planes add up to the image to rounding.
TEST(Multiscale, DecomposeThenRecomposeGivesTheImageBack) {
    const uint32_t w = 70, h = 45;
    // Five levels is the most this image allows, since its shorter side of 45 holds 2^5 = 32 but
    // not 2^6 = 64.
    for (uint32_t levels = 1; levels <= 5; ++levels) {
        const std::vector<unsigned char> src = Ramp<unsigned char>(w, h, levels);
        // One detail plane per level and the residual last, hence levels + 1 planes. Decompose is
        // given the number of levels, while Recompose is given the number of planes.
        Planes8 planes(levels + 1, size_t{w} * h);
        CPXImgMultiscaleT<unsigned char> m;
        ASSERT_TRUE(m.Decompose(src.data(), w, h, w, levels, planes.pointers.data(), w, 0));
        std::vector<unsigned char> back(src.size(), 0);
        ASSERT_TRUE(m.Recompose(planes.pointers.data(), w, h, w, levels + 1, back.data(), w, 0));
        // Both bytes are promoted to int before the subtraction, so the difference can be negative
        // and std::abs sees its true size.
        for (size_t i = 0; i < src.size(); ++i) ASSERT_LE(std::abs(back[i] - src[i]), int(levels)) << i;

        // The float run starts from the same pixel values, so the two sample types differ only in
        // how they store the planes.
        const std::vector<float> fsrc(src.begin(), src.end());
        std::vector<std::vector<float>> fplanes(levels + 1, std::vector<float>(fsrc.size()));
        std::vector<float*> pointers;
        for (auto& p : fplanes) pointers.push_back(p.data());
        CPXImgMultiscaleT<float> fm;
        ASSERT_TRUE(fm.Decompose(fsrc.data(), w, h, w, levels, pointers.data(), w, 0));
        std::vector<float> fback(fsrc.size());
        ASSERT_TRUE(fm.Recompose(pointers.data(), w, h, w, levels + 1, fback.data(), w, 0));
        for (size_t i = 0; i < fsrc.size(); ++i) ASSERT_NEAR(fback[i], fsrc[i], 1e-3) << i;
    }
}

TEST(Multiscale, ConstantImage) {
    const uint32_t w = 16, h = 16, levels = 4;
    const std::vector<unsigned char> src(size_t{w} * h, 90);
    Planes8 planes(levels + 1, src.size());
    CPXImgMultiscaleT<unsigned char> m;
    ASSERT_TRUE(m.Decompose(src.data(), w, h, w, levels, planes.pointers.data(), w, 0));
    // A byte plane stores a detail of zero as 127, which leaves room for details of both signs.
    // Here each level subtracts 90 from 90, and the residual keeps the 90.
    for (uint32_t j = 0; j < levels; ++j) EXPECT_EQ(planes.storage[j], std::vector<unsigned char>(src.size(), 127));
    EXPECT_EQ(planes.storage[levels], src);
}

TEST(Multiscale, LevelsAndSizes) {
    // The rows pin down the rule: 1 to 7 levels, and neither side shorter than 2^levels. 100 x 100
    // takes 6 levels (64) but not 7 (128), 64 x 63 misses 6 by one row, and 300 x 300 is refused 8
    // levels although 256 would fit.
    struct Row {
        uint32_t w, h, levels;
        bool ok;
    } table[] = {{100, 100, 6, true}, {100, 100, 7, false}, {128, 128, 7, true}, {64, 63, 6, false},
                 {2, 2, 1, true},     {1, 2, 1, false},     {200, 200, 0, false}, {300, 300, 8, false}};
    for (const Row& r : table) {
        const std::vector<unsigned char> src(size_t{r.w} * r.h, 10);
        // Nine planes are enough for the largest row, 8 levels and a residual, so a refusal comes
        // from the size or the level count and not from a missing plane.
        Planes8 planes(9, src.size());
        CPXImgMultiscaleT<unsigned char> m;
        EXPECT_EQ(m.Decompose(src.data(), r.w, r.h, r.w, r.levels, planes.pointers.data(), r.w, 0), r.ok)
            << r.w << " x " << r.h << ", " << r.levels << " levels";
        EXPECT_EQ(m.error, r.ok ? 0u : PX_ERR_BADARG);
    }
}

// Every plane pointer is checked before anything is written.
TEST(Multiscale, NullPlanePointersAreRefused) {
    const uint32_t w = 8, h = 8, levels = 3;
    const std::vector<unsigned char> src(size_t{w} * h, 10);
    // The loop includes index `levels`, the residual, which is the last pointer in the array. A
    // check that stopped at the detail planes would miss it.
    for (uint32_t missing = 0; missing <= levels; ++missing) {
        Planes8 planes(levels + 1, src.size());
        planes.pointers[missing] = nullptr;
        CPXImgMultiscaleT<unsigned char> m;
        EXPECT_FALSE(m.Decompose(src.data(), w, h, w, levels, planes.pointers.data(), w, 0)) << missing;
        EXPECT_EQ(m.error, PX_ERR_BADARG);
        // The source is 10 everywhere, so a plane written before the null pointer was noticed
        // would no longer be all zero.
        for (const auto& p : planes.storage) EXPECT_EQ(p, std::vector<unsigned char>(src.size(), 0));

        std::vector<unsigned char> dst(src.size(), 3);
        CPXImgMultiscaleT<unsigned char> r;
        EXPECT_FALSE(r.Recompose(planes.pointers.data(), w, h, w, levels + 1, dst.data(), w, 0)) << missing;
        EXPECT_EQ(r.error, PX_ERR_BADARG);
        EXPECT_EQ(dst, std::vector<unsigned char>(src.size(), 3));
    }
    // Two planes match one level, so the calls below each have a single bad argument.
    Planes8 planes(2, src.size());
    std::vector<unsigned char> dst(src.size());
    CPXImgMultiscaleT<unsigned char> m;
    EXPECT_FALSE(m.Decompose(nullptr, w, h, w, 1, planes.pointers.data(), w, 0));
    EXPECT_FALSE(m.Decompose(src.data(), w, h, w, 1, nullptr, w, 0));
    EXPECT_FALSE(m.Recompose(nullptr, w, h, w, 2, dst.data(), w, 0));
    EXPECT_FALSE(m.Recompose(planes.pointers.data(), w, h, w, 2, nullptr, w, 0));
    EXPECT_FALSE(m.Recompose(planes.pointers.data(), w, h, w, 0, dst.data(), w, 0));
    // An image without rows is no error for Recompose, in contrast to the plane count of 0 just
    // above.
    EXPECT_TRUE(m.Recompose(planes.pointers.data(), w, 0, w, 2, dst.data(), w, 0)) << "height 0";
}

TEST(Multiscale, DenoiseSizesAndChannels) {
    struct Row {
        uint32_t w, h, ch;
        bool ok;
    } table[] = {{127, 200, 1, false}, {200, 127, 1, false}, {128, 128, 0, true}, {128, 128, 5, true},
                 {128, 128, 6, false}, {130, 129, 3, true}};
    // Both sides must be at least 128, and up to 5 channels are accepted. A channel count of 0
    // acts as 1: the std::max calls size the buffers and strides for one channel, and the whole
    // plane must come out.
    for (const Row& r : table) {
        const std::vector<unsigned char> src(size_t{r.w} * r.h * std::max(r.ch, 1u), 100);
        std::vector<unsigned char> dst(src.size(), 0);
        CPXImgMultiscaleT<unsigned char> m;
        EXPECT_EQ(m.Denoise(src.data(), r.w, r.h, r.ch, r.w * std::max(r.ch, 1u), dst.data(),
                            r.w * std::max(r.ch, 1u), 5.0f, 1.0f, 0xFF),
                  r.ok)
            << r.w << " x " << r.h << " x " << r.ch;
        if (r.ok) {
            EXPECT_EQ(dst, src) << "a constant image has no detail to shrink";
        }
    }
    CPXImgMultiscaleT<unsigned char> m;
    std::vector<unsigned char> buf(128 * 128);
    EXPECT_FALSE(m.Denoise(nullptr, 128, 128, 1, 128, buf.data(), 128, 1, 1, 1));
    EXPECT_FALSE(m.Denoise(buf.data(), 128, 128, 3, 128, nullptr, 128, 1, 1, 1));
}

// With noise 0 every threshold is 0: the details and the residual add up to
// the image again. Unselected channels take their source values.
TEST(Multiscale, DenoiseWithoutNoiseAndTheMask) {
    const uint32_t w = 128, h = 130, ch = 3;
    std::mt19937 rng(8);
    std::vector<float> src(size_t{w} * h * ch);
    for (float& v : src) v = static_cast<float>(rng() % 2560) / 10;
    // The source lies between 0 and 255.9, so -1 marks any sample that was left unwritten.
    std::vector<float> dst(src.size(), -1);
    CPXImgMultiscaleT<float> m;
    // Mask 0x3 selects channels 0 and 1, so this comparison covers both ways to the source value:
    // shrinking by nothing, and the copy of channel 2.
    ASSERT_TRUE(m.Denoise(src.data(), w, h, ch, w * ch, dst.data(), w * ch, 0.0f, 0.7f, 0x3));
    for (size_t i = 0; i < src.size(); ++i) ASSERT_NEAR(dst[i], src[i], 1e-3) << i;

    std::vector<float> denoised(src.size(), -1);
    // Mask 0x5 selects channels 0 and 2. Channel 1 is compared exactly below, because it is copied
    // and never goes through the float sums.
    ASSERT_TRUE(m.Denoise(src.data(), w, h, ch, w * ch, denoised.data(), w * ch, 30.0f, 0.7f, 0x5));
    double changed0 = 0;
    for (size_t i = 0; i < src.size(); i += ch) {
        ASSERT_EQ(denoised[i + 1], src[i + 1]);
        changed0 += std::fabs(denoised[i] - src[i]);
    }
    // The sum runs over 128 * 130 = 16640 pixels, so the bound asks for an average change of only
    // about 0.06. It shows that the noise value has an effect, not how strong it is.
    EXPECT_GT(changed0, 1000.0) << "channel 0 was smoothed";
}

TEST(MultiscaleExport, SampleTypes) {
    const uint32_t w = 16, h = 16;
    // 0x600 selects float; 0x200 and 0x400 run the 8-bit body over bytes.
    const std::vector<float> fsrc(size_t{w} * h, 2.5f);
    // The fill of 9 differs from both expected results, 0 for the detail and 2.5 for the residual.
    // Float details carry no offset, unlike the 127 in the byte planes below.
    std::vector<float> fdetail(fsrc.size(), 9), fresidual(fsrc.size(), 9);
    void* fplanes[] = {fdetail.data(), fresidual.data()};
    ASSERT_TRUE(px6_MultiscaleDecompose(fsrc.data(), w, h, w, 1, fplanes, w, 0x600));
    EXPECT_EQ(fdetail[5], 0.0f);
    EXPECT_EQ(fresidual[5], 2.5f);
    for (uint32_t type : {0x200u, 0x400u}) {
        const std::vector<unsigned char> src(size_t{w} * h, 40);
        std::vector<unsigned char> detail(src.size(), 0), residual(src.size(), 0);
        void* planes[] = {detail.data(), residual.data()};
        ASSERT_TRUE(px6_MultiscaleDecompose(src.data(), w, h, w, 1, planes, w, type));
        EXPECT_EQ(detail, std::vector<unsigned char>(src.size(), 127));
        EXPECT_EQ(residual, src);
        std::vector<unsigned char> back(src.size(), 0);
        ASSERT_TRUE(px6_MultiscaleRecompose(planes, w, h, w, 2, back.data(), w, type));
        EXPECT_EQ(back, src);
    }
    // Here the residual is the missing plane, and the error must be readable through
    // px6_GetLastError, since the export has no filter object to ask.
    void* missing[] = {fdetail.data(), nullptr};
    EXPECT_FALSE(px6_MultiscaleRecompose(missing, w, h, w, 2, fresidual.data(), w, 0x600));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    std::vector<unsigned char> img(200 * 127);
    // The height of 127 is one row short of the denoise's minimum of 128.
    EXPECT_FALSE(px6_MultiscaleDenoise(img.data(), 200, 127, 1, 200, img.data(), 200, 1.0, 1.0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

}  // namespace
