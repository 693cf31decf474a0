// The adaptive unsharp mask: the worked examples, constant images, channel 3
// with flags 0x4, the refused modes and buffers, and progress.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "filters/adaptive_unsharp.h"
#include "support/test_support.h"

namespace {

template <typename T>
bool Sharpen(const std::vector<T>& src, std::vector<T>& dst, uint32_t w, uint32_t h, uint32_t ch, uint32_t threshold,
             double amount, uint32_t mode, uint32_t flags = 0, uint32_t* error = nullptr) {
    CPXImgFilterT<T> f;
    const bool ok = px::AdaptiveUnsharpMask(f, src.data(), w, h, ch, w * ch, dst.data(), w * ch, threshold, amount,
                                            mode, flags);
    if (error) *error = f.error;
    return ok;
}

TEST(AdaptiveUnsharp, WorkedExamples) {
    // Mode 0: 100 between 80 (left) and 90 (right): e = 20 + 10 = 30.
    const std::vector<unsigned char> row = {80, 100, 90};
    // Mode 1: 100 with 80 left, 90 right, 100 above and 70 below:
    // e = 20 + 10 + 0 + 30 = 60.
    const std::vector<unsigned char> cross = {0, 100, 0, 80, 100, 90, 0, 70, 0};
    struct Row {
        const char* what;
        const std::vector<unsigned char>* src;
        uint32_t w, h, mode, threshold;
        double amount;
        unsigned char want;
    } table[] = {
        {"mode 0, threshold 10, amount 0.5", &row, 3, 1, 0, 10, 0.5, 115},
        {"mode 0, threshold 30: |e| not above it", &row, 3, 1, 0, 30, 0.5, 100},
        {"mode 0, threshold 29", &row, 3, 1, 0, 29, 1.0, 130},
        {"mode 0, negative amount", &row, 3, 1, 0, 0, -0.5, 85},
        {"mode 0, threshold above the maximum", &row, 3, 1, 0, 1000, 1.0, 100},
        {"mode 1, amount 1", &cross, 3, 3, 1, 0, 1.0, 160},
        {"mode 1, clamped at the top", &cross, 3, 3, 1, 0, 3.0, 255},
        {"mode 1, threshold 60", &cross, 3, 3, 1, 60, 1.0, 100},
    };
    for (const Row& r : table) {
        std::vector<unsigned char> dst(r.src->size(), 0);
        ASSERT_TRUE(Sharpen(*r.src, dst, r.w, r.h, 1, r.threshold, r.amount, r.mode)) << r.what;
        EXPECT_EQ(dst[r.w * (r.h / 2) + 1], r.want) << r.what;
    }
}

template <typename T>
void CheckConstantImage() {
    const uint32_t w = 9, h = 7, ch = 3;
    const std::vector<T> src(size_t{w} * h * ch, static_cast<T>(SampleMax<T>::value / 3));
    for (uint32_t mode = 0; mode < 3; ++mode) {
        std::vector<T> dst(src.size(), 0);
        ASSERT_TRUE(Sharpen(src, dst, w, h, ch, 0, 5.0, mode));
        EXPECT_EQ(dst, src) << "mode " << mode;
        if (mode == 0) continue;
        std::vector<T> inPlace = src;
        CPXImgFilterT<T> f;
        ASSERT_TRUE(px::AdaptiveUnsharpMask(f, inPlace.data(), w, h, ch, w * ch, inPlace.data(), w * ch, 0, 5.0, mode,
                                            0));
        EXPECT_EQ(inPlace, src) << "mode " << mode << " in place";
    }
}

TEST(AdaptiveUnsharp, ConstantImageComesBackUnchanged) {
    CheckConstantImage<unsigned char>();
    CheckConstantImage<unsigned short>();
}

// Modes 1 and 2 write dst only in the final step, sample by sample, so
// they may run in place and give the same result.
TEST(AdaptiveUnsharp, ModesOneAndTwoRunInPlace) {
    const uint32_t w = 12, h = 8;
    std::mt19937 rng(4);
    std::vector<unsigned char> src(size_t{w} * h * 3);
    for (auto& v : src) v = static_cast<unsigned char>(rng());
    for (uint32_t mode : {1u, 2u}) {
        std::vector<unsigned char> apart(src.size(), 0), inPlace = src;
        ASSERT_TRUE(Sharpen(src, apart, w, h, 3, 8, 0.7, mode));
        CPXImgFilterT<unsigned char> f;
        ASSERT_TRUE(
            px::AdaptiveUnsharpMask(f, inPlace.data(), w, h, 3, w * 3, inPlace.data(), w * 3, 8, 0.7, mode, 0));
        EXPECT_EQ(inPlace, apart) << "mode " << mode;
    }
}

// Flags 0x4 leave channel 3 out of the final step: mode 0 leaves the right
// response there, modes 1 and 2 what dst held.
TEST(AdaptiveUnsharp, Flag4LeavesChannel3) {
    const uint32_t w = 3, h = 1;
    const std::vector<unsigned char> src = {0, 0, 0, 80, 0, 0, 0, 100, 0, 0, 0, 90};
    std::vector<unsigned char> dst(src.size(), 33);
    ASSERT_TRUE(Sharpen(src, dst, w, h, 4, 0, 1.0, 0, 0x4));
    // Right response of channel 3: 127 + (s - right neighbour), edge repeated.
    EXPECT_EQ(dst[3], 127 + (80 - 100));
    EXPECT_EQ(dst[7], 127 + (100 - 90));
    EXPECT_EQ(dst[11], 127);
    for (uint32_t mode : {1u, 2u}) {
        std::vector<unsigned char> kept(src.size(), 33);
        ASSERT_TRUE(Sharpen(src, kept, w, h, 4, 0, 1.0, mode, 0x4));
        EXPECT_EQ(kept[3], 33);
        EXPECT_EQ(kept[7], 33);
    }
    std::vector<unsigned char> all(src.size(), 33);
    ASSERT_TRUE(Sharpen(src, all, w, h, 4, 0, 1.0, 0, 0));
    EXPECT_EQ(all[7], 130);  // 100 + (20 + 10)
}

TEST(AdaptiveUnsharp, RefusedArguments) {
    std::vector<unsigned char> src(16, 50), dst(16, 9);
    struct Row {
        const char* what;
        const unsigned char* src;
        unsigned char* dst;
        uint32_t w, h, ch, mode;
    } table[] = {
        {"NULL source", nullptr, dst.data(), 4, 4, 1, 0},
        {"NULL destination", src.data(), nullptr, 4, 4, 1, 0},
        {"no channel", src.data(), dst.data(), 4, 4, 0, 1},
        {"width 0", src.data(), dst.data(), 0, 4, 1, 1},
        {"height 0", src.data(), dst.data(), 4, 0, 1, 2},
        {"unknown mode 3", src.data(), dst.data(), 4, 4, 1, 3},
        {"unknown mode 0xFFFFFFFF", src.data(), dst.data(), 4, 4, 1, 0xFFFFFFFFu},
        {"mode 0 in place: dst would be used as scratch", src.data(), src.data(), 4, 4, 1, 0},
    };
    for (const Row& r : table) {
        CPXImgFilterT<unsigned char> f;
        EXPECT_FALSE(px::AdaptiveUnsharpMask(f, r.src, r.w, r.h, r.ch, 4, r.dst, 4, 0, 1.0, r.mode, 0)) << r.what;
        EXPECT_EQ(f.error, PX_ERR_BADARG) << r.what;
    }
    EXPECT_EQ(dst, std::vector<unsigned char>(16, 9));
    EXPECT_EQ(src, std::vector<unsigned char>(16, 50));
}

TEST(AdaptiveUnsharp, ConvolveCentredAndPlain) {
    const std::vector<unsigned char> src = {10, 10, 10, 10, 200, 10, 10, 10, 10};
    const double ones[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    const double laplace[9] = {0, -1, 0, -1, 4, -1, 0, -1, 0};
    struct Row {
        const char* what;
        const double* kernel;
        double scale;
        bool centred;
        unsigned char corner, centre;
    } table[] = {
        // The corner's window repeats the edge: (0, 0) four times, its
        // neighbours twice and the centre once, 280 like the centre's.
        {"plain box sum times 0.1", ones, 0.1, false, 28, 28},
        {"plain sum clamps at 255", ones, 1.0, false, 255, 255},
        {"centred Laplacian: 760 limited to 255", laplace, 1.0, true, 127, 254},
        {"plain Laplacian below 0 is 0", laplace, 1.0, false, 0, 255},
    };
    for (const Row& r : table) {
        std::vector<unsigned char> out(9, 0);
        CPXImgFilterT<unsigned char> f;
        ASSERT_TRUE(px::ConvolveCentred(f, src.data(), 3, 3, 1, out.data(), 3, 3, 3, 3, r.kernel, r.scale, r.centred));
        EXPECT_EQ(out[4], r.centre) << r.what;
        if (r.kernel == laplace && r.centred) {
            EXPECT_EQ(out[1], 127 + (40 - 10 - 10 - 10 - 200) / 2) << r.what;
        }
        if (r.kernel == ones) {
            EXPECT_EQ(out[0], r.corner) << r.what;
        }
    }
}

using UnitProgressLog = pxtest::ScopedProgressLogWith<SetProgressCallback>;

TEST(AdaptiveUnsharp, ProgressByResponse) {
    using Calls = std::vector<std::pair<uint32_t, uint32_t>>;
    const Calls want[] = {
        {{0, 4}, {1, 2}, {2, 2}},
        {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}},
        {{0, 4}, {1, 8}, {2, 8}, {3, 8}, {4, 8}, {5, 8}, {6, 8}, {7, 8}, {8, 8}},
    };
    const std::vector<unsigned char> src(6 * 5, 40);
    for (uint32_t mode = 0; mode < 3; ++mode) {
        {
            UnitProgressLog progress;
            std::vector<unsigned char> dst(src.size());
            ASSERT_TRUE(Sharpen(src, dst, 6, 5, 1, 0, 1.0, mode));
            EXPECT_TRUE(progress.log.calls.empty()) << "outside an operation nothing is reported";
        }
        pxtest::ScopedNesting nesting;
        {
            UnitProgressLog progress;
            std::vector<unsigned char> dst(src.size());
            ASSERT_TRUE(Sharpen(src, dst, 6, 5, 1, 0, 1.0, mode));
            EXPECT_EQ(progress.log.calls, want[mode]) << "mode " << mode;
        }
        UnitProgressLog cancel(1);
        std::vector<unsigned char> dst(src.size(), 3);
        uint32_t error = 0;
        EXPECT_FALSE(Sharpen(src, dst, 6, 5, 1, 0, 1.0, mode, 0, &error));
        EXPECT_EQ(error, PX_ERR_CANCELLED);
        if (mode > 0) {
            EXPECT_EQ(dst, std::vector<unsigned char>(src.size(), 3)) << "the final step never ran";
        }
    }
}

}  // namespace
