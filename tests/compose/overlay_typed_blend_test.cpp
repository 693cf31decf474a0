// The typed overlay driver: clipping to the overlap, the copying path, the
// row progress and cancellation, the bands on the worker pool, and the
// failures of every scratch allocation.
#include "compose/overlay_typed_blend.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "compose/overlay_engine.h"
#include "core/scratch_alloc.h"
#include "core/settings.h"
#include "core/thread_state.h"
#include "core/worker_pool.h"
#include "px6.h"
#include "support/test_support.h"

namespace {

// An image with padding after every row; the padding must never change.
template <typename T>
struct Image {
    // The stride counts samples, not bytes: 12 pixels of 3 channels with a pad of 5 give 41. The
    // fill covers the padding too, and the remainder of 251 keeps values between 0 and 250, which
    // an unsigned char holds. Two images built with the same sizes and seed are identical, which
    // the pool tests rely on when they run one overlay twice.
    Image(uint32_t w, uint32_t h, uint32_t c, uint32_t pad, uint32_t seed) : width(w), height(h), channels(c) {
        stride = w * c + pad;
        samples.resize(static_cast<size_t>(stride) * h);
        std::mt19937 rng(seed);
        for (T& v : samples) v = static_cast<T>(rng() % 251);
    }
    // The view points into samples, so the image has to outlive it, and what an overlay writes is
    // read back from samples directly.
    CPXImgBufExtern<T> View() { return px::MakeView(samples.data(), width, height, channels, stride); }
    CPXImgBufExternConst<T> ConstView() const {
        return px::MakeConstView<T>(samples.data(), width, height, channels, stride);
    }
    uint32_t width, height, channels, stride;
    std::vector<T> samples;
};

// Per-pixel reference of an overlay with a per-sample function.
template <typename T, typename F>
std::vector<T> Reference(const Image<T>& bottom, const Image<T>& top, int x, int y, F f) {
    // Starting from a full copy, padding included, lets the tests compare whole vectors, so a
    // write into the padding shows up as a difference as well.
    std::vector<T> out = bottom.samples;
    // The coordinates are signed 64-bit, because X - x and Y - y go negative left of and above the
    // top image.
    for (int64_t Y = 0; Y < bottom.height; ++Y)
        for (int64_t X = 0; X < bottom.width; ++X) {
            // Bottom pixel (X, Y) meets top pixel (X - x, Y - y). With x = -3, bottom column 0
            // takes top column 3 and the first three top columns are cut off.
            const int64_t tx = X - x, ty = Y - y;
            if (tx < 0 || ty < 0 || tx >= top.width || ty >= top.height) continue;
            for (uint32_t c = 0; c < bottom.channels; ++c) {
                T& d = out[Y * bottom.stride + X * bottom.channels + c];
                d = f(d, top.samples[ty * top.stride + tx * top.channels + c]);
            }
        }
    return out;
}

TEST(OverlayClipping, OverlapOnEverySideMatchesPerPixelReference) {
    // The bottom is 12 by 9 and the top 7 by 6, so x = -3 leaves four columns and x = 9 leaves
    // three. (-5, -5) and (10, 8) leave corners of two pixels, (-6, 0) a single column and (0, -5)
    // a single row. At (0, 0) and (3, 2) the top lies wholly inside.
    const int positions[][2] = {{-3, 2}, {9, 1},  {1, -4}, {2, 7}, {-5, -5}, {10, 8},
                                {-2, 6}, {8, -3}, {0, 0},  {3, 2}, {-6, 0},  {0, -5}};
    for (const auto& p : positions) {
        for (uint32_t mode : {40u, 4u}) {  // the copying and the blending path
            Image<unsigned char> bottom(12, 9, 3, 5, 1);
            Image<unsigned char> top(7, 6, 3, 2, 2);
            // Mode 4 is checked as exclusive or at opacity 1, where each result depends on both
            // samples, so a shifted row or column in either image changes it.
            auto expected = Reference(bottom, top, p[0], p[1], [&](unsigned char d, unsigned char s) {
                return static_cast<unsigned char>(mode == 40 ? s : (d ^ s));
            });
            auto b = bottom.View();
            auto t = top.ConstView();
            CPXImgOverlayT<unsigned char> overlay;
            ASSERT_TRUE(overlay.Overlay(b, t, p[0], p[1], 1.0, 0, mode, kFlagNoWorkerThreads));
            EXPECT_EQ(bottom.samples, expected) << "x " << p[0] << " y " << p[1] << " mode " << mode;
        }
    }
}

TEST(OverlayClipping, TopWhollyOutsideSucceedsAndChangesNothingEvenWithNullData) {
    // The first four positions just touch an edge: x = 12 is the first column past the bottom, and
    // x = -7 puts the last top column at -1. The extremes of int catch overlap arithmetic done in
    // 32 bits, where INT_MAX + 7 does not fit.
    const int64_t positions[][2] = {{12, 0},      {-7, 0},      {0, 9},       {0, -6},
                                    {INT_MAX, 0}, {INT_MIN, 0}, {0, INT_MIN}, {INT_MIN, INT_MAX}};
    for (const auto& p : positions) {
        const int x = static_cast<int>(p[0]), y = static_cast<int>(p[1]);
        Image<unsigned short> bottom(12, 9, 2, 0, 3);
        Image<unsigned short> top(7, 6, 2, 0, 4);
        const auto before = bottom.samples;
        auto b = bottom.View();
        auto t = top.ConstView();
        CPXImgOverlayT<unsigned short> overlay;
        EXPECT_TRUE(overlay.Overlay(b, t, x, y, 0.5, 0, 7, 0));
        EXPECT_EQ(overlay.error, 0u);
        EXPECT_EQ(bottom.samples, before);

        // Nothing is tested before the overlap is known to be empty.
        CPXImgBufExtern<double> nb = px::MakeView<double>(nullptr, 12, 9, 2, 24);
        CPXImgBufExternConst<double> nt = px::MakeConstView<double>(nullptr, 7, 6, 2, 14);
        CPXImgOverlayT<double> real;
        // Mode 99 is above the modes 0 to 42 that the opacity test loops over. Success here,
        // together with null data, means an empty overlap returns before the mode or the pointers
        // matter.
        EXPECT_TRUE(real.Overlay(nb, nt, x, y, 0.5, 0, 99, 0));
        EXPECT_EQ(real.error, 0u);
    }
}

TEST(OverlayArguments, NullOrIdenticalDataFailsWithBadArgument) {
    Image<unsigned char> img(4, 4, 1, 0, 5);
    auto b = img.View();
    auto same = img.ConstView();
    CPXImgOverlayT<unsigned char> overlay;
    // Both views hold the same data pointer, and an overlay of a buffer onto itself is refused.
    EXPECT_FALSE(overlay.Overlay(b, same, 0, 0, 1.0, 0, 0, 0));
    EXPECT_EQ(overlay.error, PX_ERR_BADARG);
    CPXImgBufExternConst<unsigned char> none = px::MakeConstView<unsigned char>(nullptr, 4, 4, 1, 4);
    // A new object is used so that the error checked below cannot be left over from the first
    // call.
    CPXImgOverlayT<unsigned char> second;
    EXPECT_FALSE(second.Overlay(b, none, 0, 0, 1.0, 0, 0, 0));
    EXPECT_EQ(second.error, PX_ERR_BADARG);
}

TEST(OverlayRows, ABandThatMissesTheOverlapFailsWithBadArgument) {
    Image<unsigned char> bottom(8, 8, 1, 0, 1), top(4, 4, 1, 0, 2);
    auto b = bottom.View();
    auto t = top.ConstView();
    // The band is in bottom-image rows with an exclusive end, so it asks for rows 6 and 7. Unlike
    // a whole overlay with an empty overlap, which succeeds, a band that shares no row with the
    // overlap is an error.
    const RECT band{0, 6, 8, 8};  // the overlap is rows 0 to 3
    CPXImgOverlayT<unsigned char> overlay;
    EXPECT_FALSE(overlay.OverlayRows(b, t, 0, 0, 1.0, 0, 40, 0, &band));
    EXPECT_EQ(overlay.error, PX_ERR_BADARG);
}

TEST(OverlayCopy, BottomUpTopIsReadUpsideDownByTheCopyingPathOnly) {
    Image<unsigned char> top(6, 4, 1, 0, 9);
    // Mode 40 at (-3, 0): bottom row 0 takes the last top row from column 3.
    Image<unsigned char> bottom(5, 4, 1, 0, 8);
    auto b = bottom.View();
    auto t = top.ConstView();
    CPXImgOverlayT<unsigned char> overlay;
    // Opacity 0.0 is passed on purpose of the check: mode 40 has to copy whatever the opacity is.
    ASSERT_TRUE(overlay.Overlay(b, t, -3, 0, 0.0, 0, 40, px::kOverlayTopBottomUp | kFlagNoWorkerThreads));
    // Only columns 0 to 2 are covered, because the top spans columns -3 to 2. Sample (0, 0) comes
    // from top row 3, column 3, which is index 3 * 6 + 3 = 21.
    for (uint32_t Y = 0; Y < 4; ++Y)
        for (uint32_t X = 0; X < 3; ++X)
            EXPECT_EQ(bottom.samples[Y * 5 + X], top.samples[(3 - Y) * 6 + X + 3]) << X << "," << Y;

    // The blending path addresses top row (Y - y) whatever the flag.
    Image<unsigned char> blended(6, 4, 1, 0, 8);
    // Mode 5 keeps the larger sample. The reference reads the top rows in their stored order, so
    // an overlay that honoured the bottom-up flag here would fail.
    auto expected = Reference(
        blended, top, 0, 0, [](unsigned char d, unsigned char s) { return static_cast<unsigned char>(d > s ? d : s); });
    auto bb = blended.View();
    CPXImgOverlayT<unsigned char> lighten;
    ASSERT_TRUE(lighten.Overlay(bb, t, 0, 0, 1.0, 0, 5, px::kOverlayTopBottomUp | kFlagNoWorkerThreads));
    EXPECT_EQ(blended.samples, expected);
}

TEST(OverlayCopy, NegativeOpacityLeavesEverySampleAndAboveOneCopies) {
    for (uint32_t mode = 0; mode < 43; ++mode) {
        // Mode 40 is left out because it copies whatever the opacity, so a negative one would not
        // preserve the bottom.
        if (mode == 40) continue;
        Image<unsigned short> bottom(5, 3, 2, 1, 1), top(5, 3, 2, 1, 2);
        const auto before = bottom.samples;
        auto b = bottom.View();
        auto t = top.ConstView();
        CPXImgOverlayT<unsigned short> overlay;
        ASSERT_TRUE(overlay.Overlay(b, t, 0, 0, -0.25, 1000, mode, 0)) << mode;
        EXPECT_EQ(bottom.samples, before) << mode;
    }
    Image<unsigned short> bottom(5, 3, 2, 1, 1), top(5, 3, 2, 1, 2);
    auto expected = Reference(bottom, top, 1, 0, [](unsigned short, unsigned short s) { return s; });
    auto b = bottom.View();
    auto t = top.ConstView();
    CPXImgOverlayT<unsigned short> overlay;
    // An opacity of 7.5 acts as 1 and mode 0 then copies. At x = 1 the last top column falls
    // outside and bottom column 0 keeps its samples.
    ASSERT_TRUE(overlay.Overlay(b, t, 1, 0, 7.5, 0, 0, 0));
    EXPECT_EQ(bottom.samples, expected);
}

// ---- progress on the calling thread ----------------------------------------

class OverlayProgress : public ::testing::Test {
protected:
    // The address of the log travels as the callback's user value, so the callback has to be
    // removed before the log is destroyed. TearDown does that while the fixture still exists.
    void SetUp() override { SetProgressCallback(&pxtest::LogProgress, reinterpret_cast<UINT_PTR>(&log)); }
    void TearDown() override { SetProgressCallback(nullptr, 0); }
    pxtest::ProgressLog log;
};

TEST_F(OverlayProgress, ReportsEachFinishedRowOnlyWhenOutermost) {
    Image<unsigned char> bottom(10, 10, 1, 0, 1), top(4, 6, 1, 0, 2);
    auto b = bottom.View();
    auto t = top.ConstView();
    CPXImgOverlayT<unsigned char> overlay;
    // The top has six rows but only three overlap, so the total reported must be 3 and not 6.
    ASSERT_TRUE(overlay.Overlay(b, t, 2, 7, 0.5, 0, 0, kFlagNoWorkerThreads));  // rows 7 to 9
    ASSERT_EQ(log.calls.size(), 3u);
    // The first number is the zero-based index of the finished row, so the last report is (2, 3)
    // and never (3, 3).
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(log.calls[i], std::make_pair(i, 3u));

    // Called from inside another operation it reports nothing.
    log.calls.clear();
    {
        // The scope makes this thread count as already inside an operation until the block ends,
        // so the overlay below is not the outermost one.
        OperationScope outer;
        CPXImgOverlayT<unsigned char> nested;
        ASSERT_TRUE(nested.Overlay(b, t, 2, 7, 0.5, 0, 0, kFlagNoWorkerThreads));
    }
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(OverlayProgress, CancelAtTheFirstRowLeavesExactlyOneRowChanged) {
    for (uint32_t mode : {40u, 12u}) {
        log.calls.clear();
        // With cancelAfter at 0 the very first report cancels. That report follows the writing of
        // row 0, so one row is done and rows 1 to 4 have to stay as they were.
        log.cancelAfter = 0;
        Image<unsigned char> bottom(6, 5, 2, 0, 1), top(6, 5, 2, 0, 2);
        const auto before = bottom.samples;
        auto expected = Reference(bottom, top, 0, 0, [&](unsigned char d, unsigned char s) {
            // Mode 12 multiplies and truncates: 100 and 200 give 20000 / 255 = 78.
            return static_cast<unsigned char>(mode == 40 ? s : d * s / 255);
        });
        auto b = bottom.View();
        auto t = top.ConstView();
        CPXImgOverlayT<unsigned char> overlay;
        EXPECT_FALSE(overlay.Overlay(b, t, 0, 0, 1.0, 0, mode, kFlagNoWorkerThreads));
        EXPECT_EQ(overlay.error, PX_ERR_CANCELLED);
        // A row is 6 pixels of 2 channels without padding, so samples 0 to 11 are the finished
        // row.
        for (size_t i = 0; i < bottom.samples.size(); ++i)
            EXPECT_EQ(bottom.samples[i], i < 12 ? expected[i] : before[i]) << "mode " << mode << " sample " << i;
    }
}

// ---- scratch allocations ------------------------------------------------------

struct AllocFailure {
    // The nth scratch allocation made from here on fails, and 0 switches the fault off. The
    // destructor resets it on each way out of the block, so a failed check cannot leave it armed
    // for a later test.
    explicit AllocFailure(int n) { px::gScratchAllocFailCountdown = n; }
    ~AllocFailure() { px::gScratchAllocFailCountdown = 0; }
};

TEST(OverlayAllocation, OpacityTablesThatCannotBeHadGiveOutOfMemory) {
    for (uint32_t mode : {0u, 1u, 25u}) {
        // Each of these modes takes two tables at opacity 0.5, so failing the first and then the
        // second covers both, including the case where one table has already been obtained.
        for (int nth : {1, 2}) {
            Image<unsigned short> bottom(5, 4, 1, 0, 1), top(5, 4, 1, 0, 2);
            const auto before = bottom.samples;
            auto b = bottom.View();
            auto t = top.ConstView();
            CPXImgOverlayT<unsigned short> overlay;
            {
                AllocFailure fail(nth);
                EXPECT_FALSE(overlay.Overlay(b, t, 0, 0, 0.5, 0, mode, kFlagNoWorkerThreads));
            }
            EXPECT_EQ(overlay.error, PX_ERR_OUTOFMEMORY) << "mode " << mode << " allocation " << nth;
            // The tables are needed before the first row is blended, so a failure must leave the
            // bottom untouched.
            EXPECT_EQ(bottom.samples, before);

            Image<unsigned char> b8(5, 4, 1, 0, 1), t8(5, 4, 1, 0, 2);
            auto bv = b8.View();
            auto tv = t8.ConstView();
            CPXImgOverlayT<unsigned char> overlay8;
            {
                AllocFailure fail(nth);
                EXPECT_FALSE(overlay8.Overlay(bv, tv, 0, 0, 0.5, 0, mode, kFlagNoWorkerThreads));
            }
            EXPECT_EQ(overlay8.error, PX_ERR_OUTOFMEMORY);
        }
    }
}

// ---- the worker pool --------------------------------------------------------------

class OverlayPool : public ::testing::Test {
protected:
    void SetUp() override {
        // A short progress period, so that the pool reports (and can be
        // cancelled) while the bands run. It is copied when the pool starts.
        periodControlled = !GetWorkerPool().IsReady();
        // This has to be set before px6_Initialize, because a running pool keeps the period it
        // started with.
        GetLibrarySettings().progressPeriod = 1;
        px6_Initialize(nullptr);
        ASSERT_TRUE(GetWorkerPool().IsReady());
        px6_SetWorkerThreadCount(4);
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion, so no later test can report into a log that
        // is gone.
        SetProgressCallback(nullptr, 0);
        px6_SetWorkerThreadCount(4);
    }
    static bool periodControlled;
};
// SetUp works this out afresh before each test: it is true only if the pool was not yet running,
// so that the short period really took effect.
bool OverlayPool::periodControlled = false;

// The same overlay on the pool and on the calling thread.
template <typename T>
void ExpectPoolMatchesCallingThread(uint32_t mode, double opacity, double parameter, int x, int y) {
    // Both bottoms share seed 11 and start out equal. The callers' offsets leave at least 68
    // overlapping rows, well above the 20 that stay on the calling thread, so flags of 0 do lead
    // to the pool.
    Image<T> pooled(50, 80, 4, 3, 11), top(45, 70, 4, 1, 12);
    Image<T> inline_(50, 80, 4, 3, 11);
    auto pb = pooled.View();
    auto ib = inline_.View();
    auto t = top.ConstView();
    CPXImgOverlayT<T> onPool, onCaller;
    ASSERT_TRUE(onPool.Overlay(pb, t, x, y, opacity, parameter, mode, 0)) << onPool.error;
    ASSERT_TRUE(onCaller.Overlay(ib, t, x, y, opacity, parameter, mode, kFlagNoWorkerThreads));
    EXPECT_EQ(pooled.samples, inline_.samples) << "mode " << mode << " opacity " << opacity;
}

TEST_F(OverlayPool, BandsGiveTheSameSamplesAsTheCallingThread) {
    // The overlap starts at row 5 and column 0 of the bottom image (x < 0):
    // the bands are moved into bottom-image coordinates.
    for (uint32_t jobs : {4u, 7u, 2u}) {
        // At y = 5 the overlap has 70 rows, which 7 and 2 divide evenly and 4 does not, so splits
        // with and without a remainder are both tried.
        px6_SetWorkerThreadCount(jobs);
        ExpectPoolMatchesCallingThread<unsigned char>(0, 0.5, 0, -7, 5);
        ExpectPoolMatchesCallingThread<unsigned char>(14, 1.0, 0, 3, -2);
        ExpectPoolMatchesCallingThread<unsigned char>(40, 1.0, 0, 9, 9);
        ExpectPoolMatchesCallingThread<unsigned short>(25, 0.7, 0, -7, 5);
        ExpectPoolMatchesCallingThread<unsigned short>(9, 1.0, 100, 2, 3);
        ExpectPoolMatchesCallingThread<float>(13, 0.3, 0.5, -7, 5);
        ExpectPoolMatchesCallingThread<double>(8, 0.6, 0, 1, -1);
    }
}

TEST_F(OverlayPool, TwentyRowsRunOnTheCallingThreadAndTwentyOneOnThePool) {
    pxtest::ProgressLog log;
    SetProgressCallback(&pxtest::LogProgress, reinterpret_cast<UINT_PTR>(&log));
    for (uint32_t rows : {20u, 21u}) {
        log.calls.clear();
        Image<unsigned char> pooled(16, rows, 3, 0, 1), inline_(16, rows, 3, 0, 1), top(16, rows, 3, 0, 2);
        auto pb = pooled.View();
        auto ib = inline_.View();
        auto t = top.ConstView();
        CPXImgOverlayT<unsigned char> onPool, onCaller;
        ASSERT_TRUE(onPool.Overlay(pb, t, 0, 0, 0.5, 0, 0, 0));
        // The calling thread reports every row out of `rows`; the pool
        // reports only mean percentages out of 100.
        size_t rowReports = 0;
        // The comparison yields 0 or 1, so this counts the reports whose total is the row count.
        // The totals 20 or 21 and 100 cannot be confused.
        for (const auto& c : log.calls) rowReports += c.second == rows;
        EXPECT_EQ(rowReports, rows == 20 ? 20u : 0u) << rows << " rows";
        // No report is demanded from the pool, since it may finish before its first progress
        // period ends. Those that do arrive must be percentages.
        if (rows == 21) {
            for (const auto& c : log.calls) EXPECT_EQ(c.second, 100u);
        }
        // The callback is taken away for the reference run, which would otherwise add its own row
        // reports to the log.
        SetProgressCallback(nullptr, 0);
        ASSERT_TRUE(onCaller.Overlay(ib, t, 0, 0, 0.5, 0, 0, kFlagNoWorkerThreads));
        SetProgressCallback(&pxtest::LogProgress, reinterpret_cast<UINT_PTR>(&log));
        EXPECT_EQ(pooled.samples, inline_.samples);
    }
}

TEST_F(OverlayPool, AFailingBandFailsTheOperationWithItsCode) {
    Image<double> bottom(8, 40, 1, 0, 1), top(8, 40, 1, 0, 2);
    auto b = bottom.View();
    auto t = top.ConstView();
    CPXImgOverlayT<double> overlay;
    // Mode 14 works on unsigned char samples in the comparison above but is refused for double.
    // Forty rows go to the pool, so the code has to travel from a band back to the caller's
    // object.
    EXPECT_FALSE(overlay.Overlay(b, t, 0, 0, 1.0, 0, 14, 0));
    EXPECT_EQ(overlay.error, PX_ERR_BADARG);
}

TEST_F(OverlayPool, CancelledPoolRunFailsWith14) {
    // If the pool was already running, its period is unknown and a report during the run cannot be
    // counted on.
    if (!periodControlled) GTEST_SKIP() << "the pool was started elsewhere in this process";
    // The first report comes one progress period into the run; the bands can
    // all finish before it on a loaded machine, so the run is repeated until
    // a report was made. A run that reported must end cancelled.
    Image<unsigned short> bottom(3000, 3000, 1, 0, 1), top(3000, 3000, 1, 0, 2);
    auto b = bottom.View();
    auto t = top.ConstView();
    for (int attempt = 0; attempt < 8; ++attempt) {
        pxtest::ProgressLog log;
        log.cancelAfter = 0;
        SetProgressCallback(&pxtest::LogProgress, reinterpret_cast<UINT_PTR>(&log));
        CPXImgOverlayT<unsigned short> overlay;
        const bool ok = overlay.Overlay(b, t, 0, 0, 0.5, 0, 25, 0);
        // The log lives only for this pass, so the callback is removed before the log is read and
        // destroyed.
        SetProgressCallback(nullptr, 0);
        // Without a report nothing could cancel the run, so it must have succeeded. The bottom has
        // then been blended, which does no harm to the next attempt because no samples are
        // compared.
        if (log.calls.empty()) {
            EXPECT_TRUE(ok);
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(overlay.error, PX_ERR_CANCELLED);
        EXPECT_EQ(log.calls[0].second, 100u);
        return;
    }
    FAIL() << "no progress report in eight pooled runs";
}

TEST_F(OverlayPool, EveryScratchAllocationThatFailsGivesOutOfMemory) {
    // In order: the bands, the job records, the job list, then the two
    // opacity tables of each of the four bands (made on the workers).
    for (int nth = 1; nth <= 3 + 2 * 4; ++nth) {
        Image<unsigned char> bottom(10, 40, 2, 0, 1), top(10, 40, 2, 0, 2);
        const auto before = bottom.samples;
        auto b = bottom.View();
        auto t = top.ConstView();
        CPXImgOverlayT<unsigned char> overlay;
        {
            AllocFailure fail(nth);
            EXPECT_FALSE(overlay.Overlay(b, t, 0, 0, 0.5, 0, 0, 0)) << "allocation " << nth;
        }
        EXPECT_EQ(overlay.error, PX_ERR_OUTOFMEMORY) << "allocation " << nth;
        // The first three allocations precede the start of the bands, so the bottom must be
        // intact. From the fourth on, one band fails while others may already have written their
        // rows, so only the error code is checked.
        if (nth <= 3) {
            EXPECT_EQ(bottom.samples, before) << "allocation " << nth;
        }
    }
}

}  // namespace
