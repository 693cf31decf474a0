// The DWMTM filter: impulses, the two bounds of q, the unwritten frame,
// short images, the refused products and progress.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "filters/dwmtm.h"
#include "support/test_support.h"

namespace {

template <typename T>
uint32_t Filter(const std::vector<T>& src, std::vector<T>& dst, uint32_t w, uint32_t h, uint32_t ch, double a, double b,
             uint32_t flags) {
    CPXImgFilterT<T> f;
    const bool ok = px::AdaptiveDWMTMFilter(f, src.data(), w, h, dst.data(), ch, w * ch, w * ch, a, b, flags);
    EXPECT_EQ(ok, f.error == 0);
    return f.error;
}

bool InFrame(uint32_t x, uint32_t y, uint32_t w, uint32_t h) { return x < 2 || y < 2 || x + 2 >= w || y + 2 >= h; }

TEST(Dwmtm, ConstantImageAndTheUnwrittenFrame) {
    const uint32_t w = 9, h = 8;
    const std::vector<unsigned short> src(size_t{w} * h * 2, 1234);
    std::vector<unsigned short> dst(src.size(), 7);
    ASSERT_EQ(Filter(src, dst, w, h, 2, 3, 3, 0x3), 0u);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < 2; ++c)
                EXPECT_EQ(dst[(size_t{y} * w + x) * 2 + c], InFrame(x, y, w, h) ? 7 : 1234) << x << "," << y;
}

TEST(Dwmtm, ImpulsesAndTheBoundsOfQ) {
    const uint32_t w = 7, h = 7;
    std::mt19937 rng(2);
    std::vector<unsigned char> noisy(size_t{w} * h);
    for (auto& v : noisy) v = static_cast<unsigned char>(100 + rng() % 20);
    const size_t centre = 3 * w + 3;
    auto median3 = [&](const std::vector<unsigned char>& img) {
        std::vector<unsigned char> v;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) v.push_back(img[(3 + dy) * w + 3 + dx]);
        std::sort(v.begin(), v.end());
        return v[4];
    };
    auto mean5 = [&](const std::vector<unsigned char>& img) {
        double s = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) s += img[(3 + dy) * w + 3 + dx];
        return static_cast<unsigned char>(s / 25);
    };
    std::vector<unsigned char> impulse(size_t{w} * h, 0);
    impulse[centre] = 255;
    struct Row {
        const char* what;
        const std::vector<unsigned char>* src;
        double a, b;
        unsigned char want;
    } table[] = {
        {"an impulse in a zero image disappears (q = 20)", &impulse, 4, 5, 0},
        {"q = 0 averages the samples equal to the median", &noisy, 0, 1, median3(noisy)},
        {"a very large q averages the whole 5 x 5 window", &noisy, 1e300, 1e300, mean5(noisy)},
    };
    for (const Row& r : table) {
        std::vector<unsigned char> dst(r.src->size(), 0);
        ASSERT_EQ(Filter(*r.src, dst, w, h, 1, r.a, r.b, 1), 0u) << r.what;
        EXPECT_EQ(dst[centre], r.want) << r.what;
    }
}

TEST(Dwmtm, ShortOrNarrowImagesWriteNothing) {
    struct Row {
        uint32_t w, h;
    } table[] = {{9, 4}, {9, 1}, {4, 9}, {1, 1}};
    for (const Row& r : table) {
        const std::vector<unsigned char> src(size_t{r.w} * r.h, 50);
        std::vector<unsigned char> dst(src.size(), 7);
        EXPECT_EQ(Filter(src, dst, r.w, r.h, 1, 1, 1, 1), 0u);
        EXPECT_EQ(dst, std::vector<unsigned char>(src.size(), 7)) << r.w << " x " << r.h;
    }
}

TEST(Dwmtm, MaskSelectsChannels) {
    const uint32_t w = 6, h = 6;
    const std::vector<unsigned char> src(size_t{w} * h * 3, 80);
    std::vector<unsigned char> dst(src.size(), 7);
    ASSERT_EQ(Filter(src, dst, w, h, 3, 1, 1, 0x5), 0u);
    const size_t inside = (2 * w + 2) * 3;
    EXPECT_EQ(dst[inside], 80);
    EXPECT_EQ(dst[inside + 1], 7);
    EXPECT_EQ(dst[inside + 2], 80);
}

// A negative product a * b leaves no sample within reach of the median: the
// mean would be 0 / 0, so it is refused, as is a product that is not a
// number.
TEST(Dwmtm, RefusedArguments) {
    std::vector<unsigned char> src(36, 50), dst(36, 7);
    struct Row {
        const char* what;
        bool nullSrc, nullDst;
        uint32_t w, h, ch;
        double a, b;
    } table[] = {
        {"NULL source", true, false, 6, 6, 1, 1, 1},   {"NULL destination", false, true, 6, 6, 1, 1, 1},
        {"no channel", false, false, 6, 6, 0, 1, 1},   {"nine channels", false, false, 1, 1, 9, 1, 1},
        {"width 0", false, false, 0, 6, 1, 1, 1},      {"height 0", false, false, 6, 0, 1, 1, 1},
        {"negative a * b", false, false, 6, 6, 1, -1, 2}, {"negative a, b 0.5", false, false, 6, 6, 1, 0.5, -0.5},
        {"a * b not a number", false, false, 6, 6, 1, 0, INFINITY},
    };
    for (const Row& r : table) {
        CPXImgFilterT<unsigned char> f;
        EXPECT_FALSE(px::AdaptiveDWMTMFilter(f, r.nullSrc ? nullptr : src.data(), r.w, r.h,
                                             r.nullDst ? nullptr : dst.data(), r.ch, 6, 6, r.a, r.b, 1))
            << r.what;
        EXPECT_EQ(f.error, PX_ERR_BADARG) << r.what;
    }
    EXPECT_EQ(dst, std::vector<unsigned char>(36, 7));
}

using UnitProgressLog = pxtest::ScopedProgressLogWith<SetProgressCallback>;

TEST(Dwmtm, ProgressAfterEachFilteredRow) {
    const uint32_t w = 7, h = 8;
    const std::vector<unsigned char> src(size_t{w} * h, 60);
    {
        UnitProgressLog progress;
        std::vector<unsigned char> dst(src.size());
        ASSERT_EQ(Filter(src, dst, w, h, 1, 1, 1, 1), 0u);
        EXPECT_TRUE(progress.log.calls.empty());
    }
    pxtest::ScopedNesting nesting;
    {
        UnitProgressLog progress;
        std::vector<unsigned char> dst(src.size());
        ASSERT_EQ(Filter(src, dst, w, h, 1, 1, 1, 1), 0u);
        const std::vector<std::pair<uint32_t, uint32_t>> want = {{2, 8}, {3, 8}, {4, 8}, {5, 8}};
        EXPECT_EQ(progress.log.calls, want);
    }
    UnitProgressLog cancel(0);
    std::vector<unsigned char> dst(src.size(), 7);
    EXPECT_EQ(Filter(src, dst, w, h, 1, 1, 1, 1), PX_ERR_CANCELLED);
    EXPECT_EQ(dst[2 * w + 2], 60) << "row 2 stays written";
    EXPECT_EQ(dst[3 * w + 2], 7);
}

}  // namespace
