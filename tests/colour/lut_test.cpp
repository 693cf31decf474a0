// Lookup tables: per-channel tables (NULL entries, every sample type path),
// the single-channel form, the mean-brightness and lightness tables, the
// crossover matrix, the argument tests and cancellation after row 0.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "colour/lut.h"
#include "core/thread_state.h"
#include "px6.h"
#include "px6/px6_errors.h"

namespace {

std::vector<uint8_t> Invert8() {
    std::vector<uint8_t> t(256);
    for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(255 - i);
    return t;
}

// Each row has one padding byte, which makes the stride differ from the row length and shows
// whether the loops step by the stride.
TEST(Lut, ChannelTablesInvertOnlyTheirChannels) {
    auto inv = Invert8();
    std::vector<uint8_t> id(256);
    for (int i = 0; i < 256; ++i) id[i] = static_cast<uint8_t>(i);
    std::mt19937 rng(3);
    // Channel counts 1, 3 (all present) and 4 (alpha entry NULL) take different loops.
    for (uint32_t channels : {1u, 3u, 4u}) {
        const uint32_t w = 9, h = 4, stride = w * channels + 1;
        std::vector<uint8_t> img(static_cast<size_t>(stride) * h);
        for (auto& v : img) v = static_cast<uint8_t>(rng());
        const auto orig = img;
        std::vector<uint8_t*> list(channels, inv.data());
        // An identity table in the middle channel makes the tables differ, so using one channel's
        // table for another would show.
        if (channels == 3) list[1] = id.data();
        if (channels == 4) list[3] = nullptr;
        OperationStatus st;
        ASSERT_TRUE(px::ApplyChannelLuts<uint8_t>(img.data(), w, h, channels, stride, list.data(), st));
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w * channels; ++x) {
                const size_t i = y * stride + x;
                // x counts samples, not pixels, so the remainder is the channel. A NULL entry must
                // leave its channel as it was.
                const uint8_t* t = list[x % channels];
                ASSERT_EQ(img[i], t ? t[orig[i]] : orig[i]) << channels << " channels at " << i;
            }
        EXPECT_EQ(img[stride - 1], orig[stride - 1]) << "padding untouched";
    }
}

TEST(Lut, SixteenBitAndSingleChannel) {
    std::vector<uint16_t> t(65536);
    for (uint32_t i = 0; i < 65536; ++i) t[i] = static_cast<uint16_t>(65535 - i);
    // Two pixels of two channels: {0, 1000} and {65535, 7}. Only channel 1 is inverted, to 65535 -
    // 1000 = 64535 and 65535 - 7 = 65528.
    uint16_t px[4] = {0, 1000, 65535, 7};
    OperationStatus st;
    ASSERT_TRUE(px::ApplyLutToChannel<uint16_t>(px, 2, 1, 2, 4, t.data(), 1, st));
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 64535);
    EXPECT_EQ(px[3], 65528);
    // A channel index outside the pixel succeeds and changes nothing; a second inversion would
    // have brought 1000 back.
    ASSERT_TRUE(px::ApplyLutToChannel<uint16_t>(px, 2, 1, 2, 4, t.data(), 2, st)) << "channel past the pixel";
    EXPECT_EQ(px[1], 64535);
    uint8_t* none[2] = {nullptr, nullptr};
    ASSERT_TRUE(px::ApplyChannelLuts<uint8_t>(reinterpret_cast<uint8_t*>(px), 1, 1, 2, 0, none, st))
        << "an all-NULL list reads nothing, not even the stride";
    // The failing call gets a fresh status, so its error cannot be left over from an earlier one.
    OperationStatus bad;
    EXPECT_FALSE(px::ApplyChannelLuts<uint8_t>(reinterpret_cast<uint8_t*>(px), 1, 1, 2, 2, nullptr, bad));
    EXPECT_EQ(bad.error, PX_ERR_BADARG);
}

// The table is read at the mean of the three colour samples, and the change of the mean is added
// to each of them. For {10, 20, 30} the mean is 20 and the full table gives 255, so 235 is added:
// 245, 255, and 265 clamped to 255. The fourth sample takes no part. The identity table adds 0.
TEST(Lut, MeanBrightness) {
    std::vector<uint8_t> identity(256), full(256, 255);
    for (int i = 0; i < 256; ++i) identity[i] = static_cast<uint8_t>(i);
    uint8_t px[8] = {10, 20, 30, 99, 200, 100, 3, 98};
    OperationStatus st;
    ASSERT_TRUE(px::ApplyMeanBrightnessLut(px, 2, 1, 4, 8, identity.data(), st));
    EXPECT_EQ(px[4], 200);
    ASSERT_TRUE(px::ApplyMeanBrightnessLut(px, 2, 1, 4, 8, full.data(), st));
    EXPECT_EQ(px[0], 245);
    EXPECT_EQ(px[1], 255);
    EXPECT_EQ(px[2], 255);
    EXPECT_EQ(px[3], 99);
    OperationStatus bad;
    EXPECT_FALSE(px::ApplyMeanBrightnessLut(px, 2, 1, 2, 8, full.data(), bad));
    EXPECT_EQ(bad.error, PX_ERR_BADARG);
}

// The identity table may move a sample by one level, as the colour goes through a lightness
// rounded to a table index and back. Lightness 0 gives black whatever the hue and saturation are.
TEST(Lut, LightnessKeepsHueAndChecksArguments) {
    std::vector<uint8_t> identity(256), black(256, 0);
    for (int i = 0; i < 256; ++i) identity[i] = static_cast<uint8_t>(i);
    uint8_t px[6] = {200, 40, 40, 0, 0, 0};
    OperationStatus st;
    ASSERT_TRUE(px::ApplyLightnessLut(px, 2, 1, 3, 6, identity.data(), st));
    EXPECT_NEAR(px[0], 200, 1);
    EXPECT_NEAR(px[1], 40, 1);
    ASSERT_TRUE(px::ApplyLightnessLut(px, 2, 1, 3, 6, black.data(), st));
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 0);
    OperationStatus a, b;
    EXPECT_FALSE(px::ApplyLightnessLut(px, 2, 1, 3, 6, nullptr, a));
    EXPECT_EQ(a.error, PX_ERR_BADARG);
    // The stride of 10 fits two pixels of five channels, so it is the channel count that is
    // refused.
    EXPECT_FALSE(px::ApplyLightnessLut(px, 2, 1, 5, 10, identity.data(), b));
    EXPECT_EQ(b.error, PX_ERR_BADARG);
}

// The matrix has three rows of three weights and an offset, the offset being in sample units. The
// pixel carries over between the steps: the swap turns {10, 20, 30} into {30, 20, 10}, the tables
// turn its red into 255 - 30 = 225, and the offset of 300 then takes it past 255, where it is
// clamped.
TEST(Lut, CrossoverMatrix) {
    const double identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    const double offset[12] = {1, 0, 0, 300, 0, 1, 0, 300, 0, 0, 1, 300};
    const double swap[12] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0.5};
    uint8_t px[3] = {10, 20, 30};
    OperationStatus st;
    ASSERT_TRUE(px::ApplyLutAndCrossoverMatrix(px, 1, 1, 3, nullptr, identity, st));
    EXPECT_EQ(px[0], 10);
    EXPECT_EQ(px[2], 30);
    ASSERT_TRUE(px::ApplyLutAndCrossoverMatrix(px, 1, 1, 3, nullptr, swap, st));
    EXPECT_EQ(px[0], 30) << "outputs formed from the inputs before any write";
    EXPECT_EQ(px[2], 10) << "10.5 truncates";
    // The three tables of 256 entries lie one after the other, one per channel. The calls that
    // pass nullptr for them apply the matrix alone.
    std::vector<uint8_t> tables(768);
    for (int i = 0; i < 768; ++i) tables[i] = static_cast<uint8_t>(255 - (i & 255));
    ASSERT_TRUE(px::ApplyLutAndCrossoverMatrix(px, 1, 1, 3, tables.data(), identity, st));
    EXPECT_EQ(px[0], 225);
    ASSERT_TRUE(px::ApplyLutAndCrossoverMatrix(px, 1, 1, 3, nullptr, offset, st));
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 255);
    OperationStatus bad;
    EXPECT_FALSE(px::ApplyLutAndCrossoverMatrix(px, 1, 1, 3, nullptr, nullptr, bad));
    EXPECT_EQ(bad.error, PX_ERR_BADARG);
}

// A return value of 0 asks the running operation to stop.
INT PX6_CALL StopAtOnce(DWORD, DWORD, UINT_PTR) { return 0; }

// The image is one sample wide and three rows high. Row 0 is already inverted, 255 - 1 = 254, when
// the callback stops the run, and row 1 keeps its 2. A cancelled call in place thus leaves the
// image partly changed.
TEST(Lut, CancelStopsAfterTheFirstRow) {
    px6_Initialize(nullptr);
    auto inv = Invert8();
    uint8_t img[3] = {1, 2, 3};
    void* list[1] = {inv.data()};
    px6_SetCallback(StopAtOnce, 0);
    EXPECT_FALSE(px6_ApplyLUTsToImage(img, 1, 3, 1, 1, list, 0));
    // The code is read right after the failed call, before another library call could replace it.
    const DWORD code = px6_GetLastError();
    // The callback is removed so that it does not cancel the tests that run later in the same
    // process.
    px6_SetCallback(nullptr, 0);
    EXPECT_EQ(code, static_cast<DWORD>(PX_ERR_CANCELLED));
    EXPECT_EQ(img[0], 254);
    EXPECT_EQ(img[1], 2);
}

}  // namespace
