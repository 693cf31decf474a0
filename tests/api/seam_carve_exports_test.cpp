// px6_SeamCarve through the public header: what it records, insertion's
// progress, the two modes giving the same bytes, and the two-thread mode on
// a machine whose cores are all kept busy by pool jobs.
#include <gtest/gtest.h>
#include <px6.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "api_test_support.h"

namespace {

using pxtest::LogProgress;
using pxtest::ProgressLog;

std::vector<BYTE> Noise(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<BYTE> v(n);
    for (auto& b : v) b = static_cast<BYTE>(rng() % 64 + (rng() % 4) * 48);
    return v;
}

struct Carve {
    DWORD w, h, bpp;
    LONG delta;
    bool withMask;
};

// The result of one call on a fresh thread, so that the random bits of the
// ties start from the same state every time.
std::vector<BYTE> CarveOnFreshThread(const Carve& c, const std::vector<BYTE>& src, const std::vector<BYTE>& mask,
                                     DWORD flags, BOOL* ok, DWORD* code) {
    const DWORD outWidth = DWORD(LONG(c.w) + c.delta);
    std::vector<BYTE> dst(size_t(outWidth) * c.bpp * c.h);
    std::thread([&] {
        *ok = px6_SeamCarve(src.data(), c.w, c.h, c.bpp, c.w * c.bpp, c.withMask ? mask.data() : nullptr, c.w,
                            dst.data(), outWidth * c.bpp, c.delta, 200, flags);
        *code = px6_GetLastError();
        px6_ThreadExit();
    }).join();
    return dst;
}

TEST(SeamCarveExports, RecordsItsCodeAndLeavesTheDestinationOnFailure) {
    const std::vector<BYTE> src = Noise(8 * 3 * 6, 1);
    std::vector<BYTE> dst(8 * 3 * 6, 0x5A);
    EXPECT_FALSE(px6_SeamCarve(nullptr, 8, 6, 3, 24, nullptr, 0, dst.data(), 24, -2, 0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_SeamCarve(src.data(), 8, 6, 3, 24, nullptr, 0, dst.data(), 24, -5, 0, 0));  // 3 wide
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](BYTE v) { return v == 0x5A; }));
    EXPECT_TRUE(px6_SeamCarve(src.data(), 8, 6, 3, 24, nullptr, 0, dst.data(), 24, 0, 0, 0));
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_EQ(dst, src);
    EXPECT_TRUE(px6_SeamCarve(src.data(), 8, 6, 3, 24, nullptr, 0, dst.data(), 15, -3, 0, 0));
    EXPECT_EQ(px6_GetLastError(), 0u);
}

// Insertion reports (k, n) after each seam k; a 0 from the callback ends it
// with 14 and the destination untouched. Removal reports nothing.
TEST(SeamCarveExports, InsertionReportsEachSeamAndCanBeCancelled) {
    const DWORD w = 10, h = 7, n = 4;
    const std::vector<BYTE> src = Noise(w * 4 * h, 2);
    std::vector<BYTE> dst((w + n) * 4 * h, 0x11);
    {
        pxtest::ScopedProgressLog progress;
        ASSERT_TRUE(px6_SeamCarve(src.data(), w, h, 4, w * 4, nullptr, 0, dst.data(), (w + n) * 4, LONG(n), 0, 0));
        std::vector<std::pair<uint32_t, uint32_t>> seams;
        for (const auto& call : progress.log.calls)
            if (call.second == n) seams.push_back(call);
        EXPECT_EQ(seams, (std::vector<std::pair<uint32_t, uint32_t>>{{0, n}, {1, n}, {2, n}, {3, n}}));
    }
    {
        pxtest::ScopedProgressLog progress;
        std::vector<BYTE> narrow((w - 3) * 4 * h);
        ASSERT_TRUE(px6_SeamCarve(src.data(), w, h, 4, w * 4, nullptr, 0, narrow.data(), (w - 3) * 4, -3, 0, 0));
        EXPECT_TRUE(progress.log.calls.empty());
    }
    for (DWORD flags : {DWORD{0}, DWORD{PX6_SEAM_ONE_THREAD}}) {
        // Rows of the initial energy may report first (small images do not
        // use the pool): cancel at the second seam report.
        pxtest::ScopedProgressLog progress(h + 1);
        std::vector<BYTE> cancelled((w + n) * 4 * h, 0x22);
        EXPECT_FALSE(
            px6_SeamCarve(src.data(), w, h, 4, w * 4, nullptr, 0, cancelled.data(), (w + n) * 4, LONG(n), 0, flags));
        EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
        EXPECT_TRUE(std::all_of(cancelled.begin(), cancelled.end(), [](BYTE v) { return v == 0x22; }));
    }
}

TEST(SeamCarveExportsThreaded, BothModesGiveTheSameBytes) {
    for (const Carve& c : {Carve{5, 9, 3, -1, false}, Carve{17, 6, 4, -9, true}, Carve{3, 4, 3, 5, false},
                           Carve{24, 13, 3, 7, true}, Carve{40, 5, 4, -30, false}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " delta " + std::to_string(c.delta));
        const std::vector<BYTE> src = Noise(size_t(c.w) * c.bpp * c.h, c.w);
        const std::vector<BYTE> mask = Noise(size_t(c.w) * c.h, c.h);
        BOOL ok1 = FALSE, ok2 = FALSE;
        DWORD code1 = 1, code2 = 1;
        const auto one = CarveOnFreshThread(c, src, mask, PX6_SEAM_ONE_THREAD, &ok1, &code1);
        const auto two = CarveOnFreshThread(c, src, mask, 0, &ok2, &code2);
        EXPECT_TRUE(ok1 && ok2);
        EXPECT_EQ(code1, 0u);
        EXPECT_EQ(code2, 0u);
        EXPECT_EQ(one, two);
    }
}

// Every core busy with pooled overlays: the row hand-over waits as long as
// it takes instead of failing on time (no PX_ERR_TIMEOUT).
TEST(SeamCarveExportsThreaded, TwoThreadsUnderPoolLoadNeverTimeOut) {
    px6_Initialize(nullptr);
    px6_SetWorkerThreadCount(8);
    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i)
        load.emplace_back([&, i] {
            const DWORD rows = 400;
            std::vector<BYTE> bottom = Noise(size_t(64) * 4 * rows, i), top = Noise(size_t(64) * 4 * rows, i + 99);
            while (!stop.load()) px6_OverlayImage(bottom.data(), 64, rows, 4, 256, top.data(), 64, rows, 256, 0, 0,
                                                  0.5, 0, 0, 0);
            px6_ThreadExit();
        });
    const Carve c{96, 64, 3, -24, true};
    const std::vector<BYTE> src = Noise(size_t(c.w) * c.bpp * c.h, 5);
    const std::vector<BYTE> mask = Noise(size_t(c.w) * c.h, 6);
    BOOL ok1 = FALSE, ok2 = FALSE;
    DWORD code1 = 1, code2 = 1;
    const auto two = CarveOnFreshThread(c, src, mask, 0, &ok2, &code2);
    const auto one = CarveOnFreshThread(c, src, mask, PX6_SEAM_ONE_THREAD, &ok1, &code1);
    stop = true;
    for (auto& t : load) t.join();
    EXPECT_TRUE(ok2);
    EXPECT_EQ(code2, 0u);
    EXPECT_TRUE(ok1);
    EXPECT_EQ(one, two);
}

}  // namespace
