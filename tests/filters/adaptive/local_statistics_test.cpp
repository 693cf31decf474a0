// Local statistics enhancement: the tests on the local mean and deviation,
// the window size rule, the gain limited to the sample range, the mask and
// progress.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "filters/local_statistics.h"
#include "support/test_support.h"

namespace {

struct Params {
    uint32_t k;
    double meanFactor, low, high, gain;
    uint32_t flags;
};

template <typename T>
uint32_t Enhance(const std::vector<T>& src, std::vector<T>& dst, uint32_t w, uint32_t h, uint32_t ch,
                 const Params& p, double mean = 100, double deviation = 10) {
    const std::vector<double> means(ch, mean), deviations(ch, deviation);
    CPXImgFilterT<T> f;
    const bool ok = px::LocalHistogramEnhancement(f, src.data(), w, h, ch, w * ch, dst.data(), w * ch, p.k,
                                                  means.data(), deviations.data(), p.meanFactor, p.low, p.high,
                                                  p.gain, p.flags);
    EXPECT_EQ(ok, f.error == 0);
    return f.error;
}

TEST(LocalStatistics, ConstantImages) {
    struct Row {
        const char* what;
        unsigned char value;
        Params p;
        unsigned char want;
    } table[] = {
        {"deviation 0 within 0 .. 1 sG: gain applied", 50, {3, 0.0, 0.0, 1.0, 1.5, 1}, 75},
        {"low factor above 0: copied", 50, {3, 0.0, 0.1, 1.0, 1.5, 1}, 50},
        {"gain 1 copies whatever the tests say", 50, {3, 0.0, 0.0, 1.0, 1.0, 1}, 50},
        {"mean test fails: copied", 50, {3, 1.0, 0.0, 1.0, 1.5, 1}, 50},
        {"dark-region test passes below the bound", 50, {3, 1.0, 0.0, 1.0, 1.5, 0x101}, 75},
        {"meanFactor 0 with 0x100 passes only at 0", 50, {3, 0.0, 0.0, 1.0, 1.5, 0x101}, 50},
        {"meanFactor 0 with 0x100 at 0", 0, {3, 0.0, 0.0, 1.0, 1.5, 0x101}, 0},
        // The product is limited to the sample range instead of keeping its
        // low bits (200 * 1.5 = 300 would store 44).
        {"200 * 1.5 limited to 255", 200, {3, 0.0, 0.0, 1.0, 1.5, 1}, 255},
        {"a negative gain gives 0", 200, {3, 0.0, 0.0, 1.0, -2.0, 1}, 0},
    };
    for (const Row& r : table) {
        const std::vector<unsigned char> src(8 * 6, r.value);
        std::vector<unsigned char> dst(src.size(), 7);
        ASSERT_EQ(Enhance(src, dst, 8, 6, 1, r.p), 0u) << r.what;
        EXPECT_EQ(dst, std::vector<unsigned char>(src.size(), r.want)) << r.what;
    }
    const std::vector<unsigned short> words(4 * 4, 60000);
    std::vector<unsigned short> out(words.size(), 7);
    ASSERT_EQ(Enhance(words, out, 4, 4, 1, {1, 0.0, 0.0, 1.0, 2.0, 1}), 0u);
    EXPECT_EQ(out, std::vector<unsigned short>(words.size(), 65535));
}

// A single bright sample: only windows that hold it have a deviation, so
// the deviation band picks the samples near it, and a wider window reaches
// further. An even size is the next odd one.
TEST(LocalStatistics, DeviationBandAndWindowSize) {
    const uint32_t w = 9, h = 9;
    std::vector<unsigned char> src(size_t{w} * h, 100);
    src[4 * w + 4] = 190;
    auto touched = [&](uint32_t k) {
        std::vector<unsigned char> dst(src.size(), 0);
        EXPECT_EQ(Enhance(src, dst, w, h, 1, {k, 0.0, 0.1, 1e9, 0.5, 1}), 0u);
        uint32_t n = 0;
        for (size_t i = 0; i < src.size(); ++i) n += dst[i] != src[i];
        return n;
    };
    EXPECT_EQ(touched(3), 9u);
    EXPECT_EQ(touched(2), 9u);
    EXPECT_EQ(touched(5), 25u);
    EXPECT_EQ(touched(0), 0u) << "a 1 x 1 window has no deviation";
    EXPECT_EQ(touched(1), 0u);
}

TEST(LocalStatistics, MaskLeavesChannelsUntouched) {
    const uint32_t w = 5, h = 4;
    const std::vector<unsigned char> src(size_t{w} * h * 3, 50);
    std::vector<unsigned char> dst(src.size(), 7);
    ASSERT_EQ(Enhance(src, dst, w, h, 3, {3, 0.0, 0.0, 1.0, 2.0, 0x5}), 0u);
    for (size_t i = 0; i < src.size(); i += 3) {
        EXPECT_EQ(dst[i], 100);
        EXPECT_EQ(dst[i + 1], 7);
        EXPECT_EQ(dst[i + 2], 100);
    }
}

TEST(LocalStatistics, RefusedArguments) {
    std::vector<unsigned char> src(16, 50), dst(16, 7);
    const double one[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    struct Row {
        const char* what;
        bool nullSrc, nullDst, nullMeans, nullDeviations;
        uint32_t w, h, ch;
    } table[] = {
        {"NULL source", true, false, false, false, 4, 4, 1},
        {"NULL destination", false, true, false, false, 4, 4, 1},
        {"NULL global means", false, false, true, false, 4, 4, 1},
        {"NULL global deviations", false, false, false, true, 4, 4, 1},
        {"no channel", false, false, false, false, 4, 4, 0},
        {"nine channels", false, false, false, false, 1, 1, 9},
        {"width 0", false, false, false, false, 0, 4, 1},
        {"height 0", false, false, false, false, 4, 0, 1},
    };
    for (const Row& r : table) {
        CPXImgFilterT<unsigned char> f;
        EXPECT_FALSE(px::LocalHistogramEnhancement(f, r.nullSrc ? nullptr : src.data(), r.w, r.h, r.ch, 4,
                                                   r.nullDst ? nullptr : dst.data(), 4, 3, r.nullMeans ? nullptr : one,
                                                   r.nullDeviations ? nullptr : one, 0, 0, 1, 2, 0xFF))
            << r.what;
        EXPECT_EQ(f.error, PX_ERR_BADARG) << r.what;
    }
    EXPECT_EQ(dst, std::vector<unsigned char>(16, 7));
}

using UnitProgressLog = pxtest::ScopedProgressLogWith<SetProgressCallback>;

TEST(LocalStatistics, ProgressAfterEachRow) {
    const uint32_t w = 4, h = 3;
    const std::vector<unsigned char> src(size_t{w} * h, 50);
    {
        UnitProgressLog progress;
        std::vector<unsigned char> dst(src.size());
        ASSERT_EQ(Enhance(src, dst, w, h, 1, {3, 0, 0, 1, 2, 1}), 0u);
        EXPECT_TRUE(progress.log.calls.empty());
    }
    pxtest::ScopedNesting nesting;
    {
        UnitProgressLog progress;
        std::vector<unsigned char> dst(src.size());
        ASSERT_EQ(Enhance(src, dst, w, h, 1, {3, 0, 0, 1, 2, 1}), 0u);
        const std::vector<std::pair<uint32_t, uint32_t>> want = {{0, 3}, {1, 3}, {2, 3}};
        EXPECT_EQ(progress.log.calls, want);
    }
    UnitProgressLog cancel(0);
    std::vector<unsigned char> dst(src.size(), 7);
    EXPECT_EQ(Enhance(src, dst, w, h, 1, {3, 0, 0, 1, 2, 1}), PX_ERR_CANCELLED);
    EXPECT_EQ(dst[0], 100) << "row 0 stays written";
    EXPECT_EQ(dst[w], 7);
}

}  // namespace
