// Black-box tests of the overlay exports through the public header and the
// shared library.
#include <gtest/gtest.h>

#include <cstdlib>

#include <px6.h>

#include "api_test_support.h"

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr DWORD kU16 = 0x200, kF64 = 0x400, kF32 = 0x600, kNoPool = 0x100000;

using pxtest::LogProgress;
using pxtest::ProgressLog;

template <typename T>
std::vector<T> Random(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<T> v(n);
    for (T& s : v) s = static_cast<T>(rng() % 250);
    return v;
}

TEST(OverlayImageExport, EverySampleTypeAndItsStride) {
    // 8-bit screen of two black samples gives 1 (a shift, not a division).
    std::vector<unsigned char> b8(4, 0), t8(4, 0);
    ASSERT_TRUE(px6_OverlayImage(b8.data(), 2, 1, 2, 4, t8.data(), 2, 1, 4, 0, 0, 1.0, 0, 14, 0));
    EXPECT_EQ(b8, (std::vector<unsigned char>{1, 1, 1, 1}));
    EXPECT_EQ(px6_GetLastError(), 0u);

    // 16-bit multiply of full samples; strides count samples, and the
    // padding sample after each row stays.
    std::vector<unsigned short> b16{65535, 65535, 7, 1000, 65535, 7};
    std::vector<unsigned short> t16{65535, 65535, 9, 655, 65535, 9};
    ASSERT_TRUE(px6_OverlayImage(b16.data(), 2, 2, 1, 3, t16.data(), 2, 2, 3, 0, 0, 1.0, 0, 12, kU16));
    EXPECT_EQ(b16, (std::vector<unsigned short>{65535, 65535, 7, 9, 65535, 7}));

    // Double samples: subtract goes below zero.
    std::vector<double> bd{1.0, 0.5}, td{3.0, 0.25};
    ASSERT_TRUE(px6_OverlayImage(bd.data(), 2, 1, 1, 2, td.data(), 2, 1, 2, 0, 0, 1.0, 0, 8, kF64));
    EXPECT_EQ(bd, (std::vector<double>{-2.0, 0.25}));

    // Float samples: the opacity 0.1 is used as the nearest float.
    const float s = 1.37f;
    std::vector<float> bf{0.0f}, tf{s};
    ASSERT_TRUE(px6_OverlayImage(bf.data(), 1, 1, 1, 1, tf.data(), 1, 1, 1, 0, 0, 0.1, 0, 1, kF32));
    const float viaFloat = static_cast<float>(static_cast<double>(s) * static_cast<double>(0.1f));
    ASSERT_NE(viaFloat, static_cast<float>(static_cast<double>(s) * 0.1));
    EXPECT_EQ(bf[0], viaFloat);
}

TEST(OverlayImageExport, FailuresAreRecordedUnderItsName) {
    std::vector<unsigned char> img(16, 3), other(16, 4);
    EXPECT_FALSE(px6_OverlayImage(nullptr, 4, 4, 1, 4, other.data(), 4, 4, 4, 0, 0, 1.0, 0, 0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_OverlayImage(img.data(), 4, 4, 1, 4, img.data(), 4, 4, 4, 0, 0, 1.0, 0, 0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_OverlayImage(img.data(), 4, 4, 1, 4, other.data(), 4, 4, 4, 0, 0, 1.0, 0, 43, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    std::vector<double> bd(4), td(4);
    EXPECT_FALSE(px6_OverlayImage(bd.data(), 2, 2, 1, 2, td.data(), 2, 2, 2, 0, 0, 1.0, 0, 14, kF64));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(img, std::vector<unsigned char>(16, 3));

    // A top image wholly outside succeeds and records 0, whatever else.
    EXPECT_TRUE(px6_OverlayImage(nullptr, 4, 4, 1, 4, nullptr, 4, 4, 4, 4, 0, 1.0, 0, 99, kU16));
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_TRUE(px6_OverlayImage(nullptr, 4, 4, 1, 4, nullptr, 4, 4, 4, 0, -4, 1.0, 0, 99, kF64));
    EXPECT_EQ(px6_GetLastError(), 0u);
}

TEST(OverlayImageExport, ProgressOnTheCallingThreadAndCancel) {
    ProgressLog log;
    px6_SetCallback(LogProgress, reinterpret_cast<UINT_PTR>(&log));
    auto bottom = Random<unsigned short>(8 * 6, 1);
    const auto top = Random<unsigned short>(8 * 6, 2);
    ASSERT_TRUE(px6_OverlayImage(bottom.data(), 8, 6, 1, 8, top.data(), 8, 6, 8, 0, 2, 0.5, 0, 0, kU16 | kNoPool));
    ASSERT_EQ(log.calls.size(), 4u);
    for (DWORD i = 0; i < 4; ++i) EXPECT_EQ(log.calls[i], std::make_pair(static_cast<uint32_t>(i), 4u));

    log.calls.clear();
    log.cancelAfter = 0;
    auto cancelled = Random<unsigned short>(8 * 6, 1);
    const auto before = cancelled;
    EXPECT_FALSE(px6_OverlayImage(cancelled.data(), 8, 6, 1, 8, top.data(), 8, 6, 8, 0, 0, 1.0, 0, 40, kU16 | kNoPool));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
    for (size_t i = 0; i < cancelled.size(); ++i) EXPECT_EQ(cancelled[i], i < 8 ? top[i] : before[i]) << i;
    px6_SetCallback(nullptr, 0);
}

class OverlayImagePool : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        px6_SetWorkerThreadCallbackFrequency(1);  // copied when the pool starts
        px6_Initialize(nullptr);
    }
    void SetUp() override { px6_SetWorkerThreadCount(4); }
    void TearDown() override { px6_SetCallback(nullptr, 0); }
};

TEST_F(OverlayImagePool, TwentyOneRowsRunOnThePoolWithTheSameBytes) {
    ProgressLog log;
    px6_SetCallback(LogProgress, reinterpret_cast<UINT_PTR>(&log));
    for (DWORD rows : {20u, 21u, 97u}) {
        log.calls.clear();
        auto pooled = Random<unsigned char>(24 * 4 * rows, 5);
        auto inline_ = pooled;
        const auto top = Random<unsigned char>(20 * 4 * rows, 6);
        ASSERT_TRUE(px6_OverlayImage(pooled.data(), 24, rows, 4, 96, top.data(), 20, rows, 80, 3, 0, 0.5, 0, 25, 0));
        size_t rowReports = 0;
        for (const auto& c : log.calls) rowReports += c.second == rows;
        EXPECT_EQ(rowReports, rows == 20 ? 20u : 0u) << rows << " rows";
        ASSERT_TRUE(
            px6_OverlayImage(inline_.data(), 24, rows, 4, 96, top.data(), 20, rows, 80, 3, 0, 0.5, 0, 25, kNoPool));
        EXPECT_EQ(pooled, inline_) << rows << " rows";
    }
}

// Run in a child process: 0 when a cancelled pooled run failed with 14
// after a callback at 100 percent. The first report comes one progress
// period (1 ms) into the run; on a loaded machine the bands can all finish
// before it, so the run is repeated until a report was made. A run that
// reported must end cancelled; one that did not must have succeeded.
int CancelledRunInAFreshPool() {
    px6_SetWorkerThreadCallbackFrequency(1);
    px6_Initialize(nullptr);
    px6_SetWorkerThreadCount(4);
    std::vector<unsigned short> bottom(3000 * 3000, 100), top(3000 * 3000, 200);
    for (int attempt = 0; attempt < 8; ++attempt) {
        ProgressLog log;
        log.cancelAfter = 0;
        px6_SetCallback(LogProgress, reinterpret_cast<UINT_PTR>(&log));
        const BOOL ok = px6_OverlayImage(bottom.data(), 3000, 3000, 1, 3000, top.data(), 3000, 3000, 3000, 0, 0, 0.5,
                                         0, 25, kU16);
        const DWORD error = px6_GetLastError();
        px6_SetCallback(nullptr, 0);
        if (log.calls.empty()) {
            if (!ok) return 1;
            continue;
        }
        int code = 0;
        if (ok) code |= 2;
        if (error != PX_ERR_CANCELLED) code |= 4;
        if (log.calls[0].second != 100u) code |= 8;
        return code;
    }
    return 16;  // no progress report in eight pooled runs
}

TEST_F(OverlayImagePool, CancelledPoolRunFailsWith14) {
    // The callback period is copied when the pool starts; an earlier test of
    // this process may have started it with the default period, so the run
    // goes in a child process whose pool starts there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(CancelledRunInAFreshPool()), ::testing::ExitedWithCode(0), "");
}

#if defined(__i386__) || defined(__x86_64__)
uint16_t X87ControlWord() {
    uint16_t w;
    __asm__ volatile("fnstcw %0" : "=m"(w));
    return w;
}
void SetX87ControlWord(uint16_t w) { __asm__ volatile("fldcw %0" : : "m"(w)); }

// Weighted real-valued blends use x87 arithmetic. Their results must not
// follow the caller's precision control (53 bits is the Windows default of
// every thread but a program's first), on the calling thread or the pool,
// and the caller gets its own control word back.
TEST(OverlayImageExport, ResultsDoNotFollowTheCallersX87Precision) {
    const uint32_t w = 37, h = 41;
    std::vector<double> top(w * h);
    for (size_t i = 0; i < top.size(); ++i) top[i] = 0.1 * static_cast<double>((i * 7919) % 1000) - 33.3;
    for (DWORD pool : {kNoPool, DWORD{0}}) {
        std::vector<std::vector<double>> results;
        for (uint16_t word : {uint16_t{0x037F}, uint16_t{0x027F}, uint16_t{0x007F}}) {
            std::vector<double> bottom(w * h);
            for (size_t i = 0; i < bottom.size(); ++i) bottom[i] = 0.37 * static_cast<double>(i % 513) + 0.011;
            const uint16_t before = X87ControlWord();
            SetX87ControlWord(word);
            const BOOL ok = px6_OverlayImage(bottom.data(), w, h, 1, w, top.data(), w, h, w, 0, 0, 0.6, 0, 8,
                                             kF64 | pool);
            const uint16_t after = X87ControlWord();
            SetX87ControlWord(before);
            ASSERT_TRUE(ok);
            EXPECT_EQ(after, word) << "the caller's control word is given back";
            results.push_back(bottom);
        }
        EXPECT_EQ(results[0], results[1]) << "53-bit precision, pool flag " << pool;
        EXPECT_EQ(results[0], results[2]) << "24-bit precision, pool flag " << pool;
    }
}
#endif

// ---- 1-bit overlays ----------------------------------------------------------------

TEST(Overlay1BitExport, CopyAtMinusThreeShiftsLeftAndKeepsOuterBits) {
    std::vector<BYTE> bottom{0x00, 0x00, 0xFF}, top{0b10110011, 0b01000000};
    ASSERT_TRUE(px6_Overlay1Bit(bottom.data(), 24, 1, 3, top.data(), 10, 1, 2, -3, 0, 0, 0));
    // top bits 3..9 (1001101) land on bottom pixels 0..6; pixel 7 and the
    // third byte keep their bits.
    EXPECT_EQ(bottom, (std::vector<BYTE>{0b10011010, 0x00, 0xFF}));
    EXPECT_EQ(px6_GetLastError(), 0u);
}

TEST(Overlay1BitExport, ByteAlignedCopyMovesExactlyTwoBytesPerRow) {
    std::vector<BYTE> bottom(8 * 2, 0x55), top{0x12, 0x34, 0x56, 0x78};
    ASSERT_TRUE(px6_Overlay1Bit(bottom.data(), 64, 2, 8, top.data(), 16, 2, 2, 8, 0, 0, 0));
    EXPECT_EQ(bottom, (std::vector<BYTE>{0x55, 0x12, 0x34, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x56, 0x78, 0x55,
                                         0x55, 0x55, 0x55, 0x55}));
}

TEST(Overlay1BitExport, PaintFlags) {
    std::vector<BYTE> bottom{0xA5, 0x5A}, ones{0xFF, 0xFF}, zeros{0x00, 0x00};
    // Bit 0 set, bit 1 clear: only top zeros are painted (they clear).
    ASSERT_TRUE(px6_Overlay1Bit(bottom.data(), 16, 1, 2, ones.data(), 16, 1, 2, 0, 0, 0, 1));
    EXPECT_EQ(bottom, (std::vector<BYTE>{0xA5, 0x5A}));
    ASSERT_TRUE(px6_Overlay1Bit(bottom.data(), 16, 1, 2, zeros.data(), 12, 1, 2, 0, 0, 0, 1));
    EXPECT_EQ(bottom, (std::vector<BYTE>{0x00, 0x0A}));
    // Bit 1 set: top ones set bottom bits, top zeros leave them.
    ASSERT_TRUE(px6_Overlay1Bit(bottom.data(), 16, 1, 2, ones.data(), 4, 1, 2, 2, 0, 0, 3));
    EXPECT_EQ(bottom, (std::vector<BYTE>{0x3C, 0x0A}));
}

TEST(Overlay1BitExport, RasterOperations) {
    std::mt19937 rng(3);
    std::vector<BYTE> bottom(6 * 5), top(3 * 4);
    for (BYTE& b : bottom) b = static_cast<BYTE>(rng());
    for (BYTE& b : top) b = static_cast<BYTE>(rng());
    const auto before = bottom;
    // XOR twice restores; the flags argument is not used with a rop.
    ASSERT_TRUE(px6_Overlay1Bit(bottom.data(), 48, 5, 6, top.data(), 21, 4, 3, 5, 1, 3, 0xFFFFFFFF));
    EXPECT_NE(bottom, before);
    ASSERT_TRUE(px6_Overlay1Bit(bottom.data(), 48, 5, 6, top.data(), 21, 4, 3, 5, 1, 3, 0));
    EXPECT_EQ(bottom, before);
    // The flip bit alone (operation 0) changes nothing and succeeds.
    ASSERT_TRUE(px6_Overlay1Bit(bottom.data(), 48, 5, 6, top.data(), 21, 4, 3, 5, 1, 8, 0));
    EXPECT_EQ(bottom, before);
    EXPECT_EQ(px6_GetLastError(), 0u);

    // OR with the flip bit: top row 0 lands on the last overlap row.
    std::vector<BYTE> b2(3, 0), t2{0x80, 0x00, 0x00};
    ASSERT_TRUE(px6_Overlay1Bit(b2.data(), 8, 3, 1, t2.data(), 8, 3, 1, 0, 0, 2 | 8, 0));
    EXPECT_EQ(b2, (std::vector<BYTE>{0x00, 0x00, 0x80}));
}

TEST(Overlay1BitExport, MaskedOverlay) {
    std::vector<BYTE> bottom{0xF0, 0x0F}, top{0x00, 0xFF}, zeros{0x00, 0x00}, mask{0x3C, 0x3C};
    ASSERT_TRUE(px6_Overlay1BitMasked(bottom.data(), 8, 2, 1, top.data(), 8, 2, 1, zeros.data(), 1, 0, 0, 0));
    EXPECT_EQ(bottom, (std::vector<BYTE>{0xF0, 0x0F}));
    ASSERT_TRUE(px6_Overlay1BitMasked(bottom.data(), 8, 2, 1, top.data(), 8, 2, 1, mask.data(), 1, 0, 0, 0));
    EXPECT_EQ(bottom, (std::vector<BYTE>{0xC0, 0x3F}));
    EXPECT_FALSE(px6_Overlay1BitMasked(bottom.data(), 8, 2, 1, top.data(), 8, 2, 1, nullptr, 1, 0, 0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_Overlay1Bit(bottom.data(), 8, 2, 1, bottom.data(), 8, 2, 1, 0, 0, 0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

}  // namespace
