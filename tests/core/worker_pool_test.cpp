/*
 * Exercises the worker pool from start to shutdown and the banding helpers built on it. A caller
 * fills a list of job records, RunJobs hands them to the workers and blocks until they have ended,
 * and each record carries its cancel flag in and its result back. The progress callback runs while
 * the jobs are busy and can cancel them. The records live in the caller's scope, so a return
 * before the last job has ended would leave workers with dangling pointers; the counts of finished
 * jobs guard that, even after a cancel or a timeout.
 */
#include "core/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/banding.h"
#include "core/progress.h"
#include "core/settings.h"
#include "core/thread_state.h"
#include "px6.h"
#include "support/test_support.h"
#include "support/test_platform.h"

namespace {

// A job that sleeps, counts itself and ends with a chosen result. The counter belongs to the
// JobSet and is shared by its jobs, hence atomic.
struct CountJob : CPXThreadData {
    std::atomic<int>* runs = nullptr;
    uint32_t fail = 0;
    DWORD sleepMs = 0;
    bool honourCancel = false;
};

void WINAPI CountJobProc(CPXThreadData* data) {
    if (!data) return;
    auto* job = static_cast<CountJob*>(data);
    if (job->sleepMs) {
        // Sleep in slices so that a cancelled job ends early.
        for (DWORD t = 0; t < job->sleepMs; t += 5) {
            // The flag is polled between slices, so a cancelled job ends about 5 ms later instead
            // of sleeping out its full time.
            if (job->honourCancel && job->cancel) break;
            Sleep(5);
        }
    }
    // Counted after the sleep, so runs holds the number of jobs that have finished, not of those
    // started.
    job->runs->fetch_add(1);
    job->result = job->fail;
}

// n counting jobs, each sleeping sleepMs, and the list RunJobs takes.
struct JobSet {
    // The vector gets its final size here, because the list and the jobs keep raw pointers into
    // this object.
    explicit JobSet(uint32_t n, DWORD sleepMs = 0, bool honourCancel = false) : jobs(n) {
        list.Resize(n);
        for (uint32_t i = 0; i < n; ++i) {
            jobs[i].runs = &runs;
            jobs[i].sleepMs = sleepMs;
            jobs[i].honourCancel = honourCancel;
            list[i] = &jobs[i];
        }
    }
    uint32_t Run() { return GetWorkerPool().RunJobs(CountJobProc, &list); }

    std::vector<CountJob> jobs;
    std::atomic<int> runs{0};
    PXArray<CPXThreadData*> list;
};

// Starts the pool before each test and shuts it down after. px6_Exit may be called again, so a
// test can shut the pool down itself.
class PoolTest : public ::testing::Test {
protected:
    void SetUp() override { px6_Initialize(nullptr); }
    void TearDown() override { px6_Exit(); }
};

}  // namespace

TEST(BandSplit, RowsAndColumns) {
    PXArray<RECT> bands;
    // 10 rows over 4 bands are 2 each by integer division, and the last band takes the 2 left
    // over: 6 to 10.
    SplitRowsIntoBands(&bands, 7, 10, 4);
    ASSERT_EQ(bands.Count(), 4u);
    const LONG tops[] = {0, 2, 4, 6}, bottoms[] = {2, 4, 6, 10};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bands[i].top, tops[i]);
        EXPECT_EQ(bands[i].bottom, bottoms[i]);
        EXPECT_EQ(bands[i].left, 0);
        EXPECT_EQ(bands[i].right, 7);
    }
    SplitColumnsIntoBands(&bands, 10, 3, 3);
    ASSERT_EQ(bands.Count(), 3u);
    EXPECT_EQ(bands[0].right, 3);
    EXPECT_EQ(bands[1].left, 3);
    EXPECT_EQ(bands[1].right, 6);
    EXPECT_EQ(bands[2].right, 10);
    EXPECT_EQ(bands[2].bottom, 3);
    // A band count of zero empties the array instead of dividing by it.
    SplitRowsIntoBands(&bands, 5, 5, 0);
    EXPECT_EQ(bands.Count(), 0u);
}

TEST(WorkerPoolNotStarted, RunJobsGives89AndOperationsRunInline) {
    JobSet set(4);
    // RunJobs has no inline fallback: without a pool no job runs, so callers have to ask
    // UseWorkerThreads first.
    EXPECT_EQ(set.Run(), PX_ERR_NOPOOL);
    EXPECT_EQ(set.runs.load(), 0);
    EXPECT_FALSE(UseWorkerThreads(0));
    px6_Exit();  // without a started pool: nothing happens
    px6_Exit();
}

TEST(WorkerPoolNotStarted, InitializeExCanSkipThePool) {
    px6_InitializeEx(nullptr, 1);
    EXPECT_FALSE(GetWorkerPool().IsReady());
    px6_InitializeEx(nullptr, 0);
    EXPECT_TRUE(GetWorkerPool().IsReady());
    px6_Exit();
}

TEST_F(PoolTest, UseWorkerThreadsRules) {
    px6_SetWorkerThreadCount(4);
    EXPECT_TRUE(UseWorkerThreads(0));
    EXPECT_FALSE(UseWorkerThreads(kFlagNoWorkerThreads));
    px6_SetWorkerThreadCount(1);
    EXPECT_FALSE(UseWorkerThreads(0));
    px6_SetWorkerThreadCount(4);
    // With four jobs, 20 rows are exactly 5 each, and 21 is the first height that is split.
    EXPECT_FALSE(px::WouldUseBands(0, 20));  // at most 5 rows per job stays inline
    EXPECT_TRUE(px::WouldUseBands(0, 21));
}

TEST_F(PoolTest, RunsEveryJob) {
    EXPECT_EQ(GetWorkerPool().WorkerCount(), 8u);
    for (uint32_t n : {1u, 4u, 100u, 255u}) {
        JobSet set(n);
        EXPECT_EQ(set.Run(), 0u) << n;
        EXPECT_EQ(set.runs.load(), static_cast<int>(n));
        for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(set.jobs[i].jobIndex, i);
    }
}

TEST_F(PoolTest, FirstFailingJobInListOrderWins) {
    JobSet set(100);
    // Job 70 fails first in time, job 30 first in the list; the lower index decides, and a failure
    // does not stop the other jobs.
    set.jobs[70].fail = PX_ERR_WRITE;
    set.jobs[30].fail = PX_ERR_READ;
    set.jobs[30].sleepMs = 30;  // ends after the later failure
    EXPECT_EQ(set.Run(), PX_ERR_READ);
    EXPECT_EQ(set.runs.load(), 100);
}

TEST_F(PoolTest, EmptyListGives5WithDebugText) {
    PXTEST_NEEDS_STANDIN("reads back the debugger output");
    Win32CompatClearDebugOutput();
    PXArray<CPXThreadData*> list;
    EXPECT_EQ(GetWorkerPool().RunJobs(CountJobProc, &list), PX_ERR_BADARG);
    EXPECT_EQ(GetWorkerPool().RunJobs(CountJobProc, nullptr), PX_ERR_BADARG);
    EXPECT_STREQ(Win32CompatGetDebugOutput(), "No jobs in thread pool.\nNo jobs in thread pool.\n");
}

TEST(WorkerPoolProgress, CancellingCallbackGives14AfterAllJobsEnded) {
    px6_SetWorkerThreadCallbackFrequency(10);
    px6_Initialize(nullptr);
    pxtest::ProgressLog log;
    log.cancelAfter = 0;
    px6_SetCallback(pxtest::LogProgress, reinterpret_cast<UINT_PTR>(&log));
    pxtest::ScopedNesting outermost;
    // Jobs of 300 ms outlast the callback period of 10 many times over, so the cancel comes while
    // they are running.
    JobSet set(6, 300, true);
    EXPECT_EQ(set.Run(), PX_ERR_CANCELLED);
    EXPECT_EQ(set.runs.load(), 6);  // every job had ended
    for (const CountJob& j : set.jobs) EXPECT_EQ(j.cancel.load(), 1);
    // After a cancel the callback is not called again, though RunJobs still waits for the jobs.
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].second, 100u);
    px6_SetCallback(nullptr, 0);
    px6_Exit();
}

TEST(WorkerPoolProgress, NoCallbackBelowTheOutermostOperation) {
    px6_SetWorkerThreadCallbackFrequency(5);
    px6_Initialize(nullptr);
    pxtest::ProgressLog log;
    px6_SetCallback(pxtest::LogProgress, reinterpret_cast<UINT_PTR>(&log));
    {
        pxtest::ScopedNesting inner(2);
        JobSet set(2, 60);
        EXPECT_EQ(set.Run(), 0u);
    }
    EXPECT_TRUE(log.calls.empty());
    px6_SetCallback(nullptr, 0);
    px6_Exit();
}

TEST(WorkerPoolTimeout, TimeoutGives84) {
    px6_SetWorkerThreadTimeout(20);
    px6_Initialize(nullptr);
    // The timeout of 20 passes while the 400 ms jobs sleep, yet all three have been counted by the
    // time RunJobs returns.
    JobSet set(3, 400, true);
    EXPECT_EQ(set.Run(), PX_ERR_TIMEOUT);
    EXPECT_EQ(set.runs.load(), 3);
    px6_Exit();
}

TEST_F(PoolTest, ShutDownPoolDoesNotStartAgain) {
    px6_Exit();
    EXPECT_FALSE(GetWorkerPool().IsReady());
    px6_Initialize(nullptr);
    EXPECT_FALSE(GetWorkerPool().IsReady());
    JobSet set(4);
    EXPECT_EQ(set.Run(), PX_ERR_NOPOOL);
    px6_Exit();
}

TEST_F(PoolTest, SeveralCallersShareThePool) {
    std::atomic<int> failures{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            for (int k = 0; k < 20; ++k) {
                // Each caller waits on a set of its own, so a count other than 16 would mean that
                // RunJobs mixed up the callers.
                JobSet set(16);
                if (set.Run() != 0 || set.runs.load() != 16) failures.fetch_add(1);
            }
        });
    for (auto& c : callers) c.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(WorkerPoolSize, SizeSetBeforeStartIsUsed) {
    px6_SetWorkerThreadPoolSize(3);
    px6_Initialize(nullptr);
    EXPECT_EQ(GetWorkerPool().WorkerCount(), 3u);
    px6_SetWorkerThreadPoolSize(12);  // too late for a running pool
    EXPECT_EQ(GetWorkerPool().WorkerCount(), 3u);
    px6_Exit();
}

TEST(WorkerPoolShutdown, WorkerStillRunningIsNotFreedUnderIt) {
    px6_SetWorkerThreadPoolSize(2);
    px6_Initialize(nullptr);
    JobSet set(1, 2600);  // outlives the 2000 ms shutdown wait
    std::thread caller([&] { EXPECT_EQ(set.Run(), 0u); });
    // Gives the worker time to take the job. About 550 ms of it are then left when the shutdown
    // wait runs out: 2600 - 50 - 2000.
    Sleep(50);
    px6_Exit();  // returns after waiting 2000 ms for the busy worker
    EXPECT_FALSE(GetWorkerPool().IsReady());
    // The join keeps the job record alive until the worker has finished with it.
    caller.join();  // the job finishes and the worker ends on its own
    EXPECT_EQ(set.runs.load(), 1);
    Sleep(200);  // the worker has left its loop before the next test rebuilds the pool
}

TEST(JobProgressRelay, StoresPercentAndReportsCancel) {
    CountJob job;
    EXPECT_EQ(ReportJobProgress(25, 50, reinterpret_cast<UINT_PTR>(&job)), 1);
    EXPECT_DOUBLE_EQ(job.percentDone.load(), 50.0);
    EXPECT_EQ(ReportJobProgress(5, 0, reinterpret_cast<UINT_PTR>(&job)), 1);  // total 0: no division
    EXPECT_DOUBLE_EQ(job.percentDone.load(), 50.0);
    job.cancel = 1;
    EXPECT_EQ(ReportJobProgress(30, 50, reinterpret_cast<UINT_PTR>(&job)), 0);
    EXPECT_EQ(ReportJobProgress(1, 2, 0), 1);

    CountJob a, b;
    a.percentDone = 10.0;
    b.percentDone = 25.0;
    PXArray<CPXThreadData*> list;
    list.Resize(2);
    list[0] = &a;
    list[1] = &b;
    // The mean of 10 and 25 is 17.5, and the fraction is dropped.
    EXPECT_EQ(MeanJobProgress(list), 17u);
}

namespace {

// A banded fill: every pixel of the band gets a value derived from its
// position, and progress is reported per row.
struct FillContext {
    // Shared by the bands of one run: they write to disjoint rows of the same vector, so no lock
    // is needed. failAtRow starts at a row that no image here reaches.
    std::vector<uint32_t>* pixels;
    uint32_t width;
    uint32_t failAtRow = 0xFFFFFFFF;
};

uint32_t FillBand(const FillContext& c, const RECT& band) {
    for (LONG y = band.top; y < band.bottom; ++y) {
        if (static_cast<uint32_t>(y) == c.failAtRow) return PX_ERR_WRITE;
        for (uint32_t x = 0; x < c.width; ++x) (*c.pixels)[y * c.width + x] = y * 1000 + x;
        // Progress counts from the top of the band, not of the image, so its last row reports the
        // full height. A nonzero answer ends the band and becomes its result.
        if (uint32_t e = px::ReportProgress(static_cast<uint32_t>(y - band.top + 1),
                                            static_cast<uint32_t>(band.bottom - band.top)))
            return e;
    }
    return 0;
}

}  // namespace

TEST_F(PoolTest, BandedRunMatchesTheCallingThread) {
    // 20 rows run inline, 21 is just enough to be split over four jobs, and 203 does not divide
    // evenly by four.
    for (uint32_t height : {20u, 21u, 203u}) {
        std::vector<uint32_t> pooled(height * 9, 0), inline_(height * 9, 0);
        FillContext a{&pooled, 9}, b{&inline_, 9};
        EXPECT_EQ(px::RunBanded(0, 9, height, [&](const RECT& r) { return FillBand(a, r); }), 0u);
        EXPECT_EQ(px::RunBanded(kFlagNoWorkerThreads, 9, height, [&](const RECT& r) { return FillBand(b, r); }), 0u);
        EXPECT_EQ(pooled, inline_) << height;
    }
    std::vector<uint32_t> px(100 * 3, 0);
    FillContext f{&px, 3, 77};
    EXPECT_EQ(px::RunBanded(0, 3, 100, [&](const RECT& r) { return FillBand(f, r); }), PX_ERR_WRITE);
}

namespace {

// A job record of its own, as an operation with more than a band body has.
struct MarkJob : CPXThreadData {
    std::vector<uint32_t>* cells = nullptr;
    uint32_t width = 0;
    RECT band{};
};

void WINAPI RunMarkJob(CPXThreadData* data) {
    px::RunJobBody<MarkJob>(data, [](MarkJob& job) -> uint32_t {
        // Adding 1 instead of storing it makes an overlap of two bands show as 2 and a gap as 0.
        for (LONG y = job.band.top; y < job.band.bottom; ++y)
            for (LONG x = job.band.left; x < job.band.right; ++x) (*job.cells)[y * job.width + x] += 1;
        return 0;
    });
}

}  // namespace

TEST_F(PoolTest, JobsOnBandsCoverTheAreaOnceInItsCoordinates) {
    // Columns 2..10 and rows 1..4 of a 12 x 6 image, split by columns.
    const RECT area{2, 1, 11, 5};
    for (bool splitColumns : {true, false}) {
        std::vector<uint32_t> cells(12 * 6, 0);
        const uint32_t r =
            px::RunJobsOnBands<MarkJob>(area, splitColumns, RunMarkJob, [&](MarkJob& job, const RECT& b) {
                // The record gets the whole image and a band in image coordinates, so the body
                // needs no offset for the area.
                job.cells = &cells;
                job.width = 12;
                job.band = b;
            });
        ASSERT_EQ(r, 0u);
        for (LONG y = 0; y < 6; ++y)
            for (LONG x = 0; x < 12; ++x) {
                const bool inside = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
                EXPECT_EQ(cells[y * 12 + x], inside ? 1u : 0u) << x << "," << y << " columns " << splitColumns;
            }
    }
    // The bands, the records and the list: each one that cannot be had ends
    // the run with out-of-memory before any job runs.
    for (int nth : {1, 2, 3}) {
        std::vector<uint32_t> cells(12 * 6, 0);
        // Makes the nth scratch allocation fail. The countdown is global, so it is set back to 0
        // right after the run.
        px::gScratchAllocFailCountdown = nth;
        const uint32_t r = px::RunJobsOnBands<MarkJob>(area, false, RunMarkJob, [&](MarkJob& job, const RECT& b) {
            job.cells = &cells;
            job.width = 12;
            job.band = b;
        });
        px::gScratchAllocFailCountdown = 0;
        EXPECT_EQ(r, PX_ERR_OUTOFMEMORY) << "allocation " << nth;
        EXPECT_EQ(cells, std::vector<uint32_t>(12 * 6, 0));
    }
}

TEST(WorkerPoolProgress, BandedRunRelaysCancel) {
    px6_SetWorkerThreadCallbackFrequency(1);
    px6_Initialize(nullptr);
    pxtest::ProgressLog log;
    log.cancelAfter = 0;
    px6_SetCallback(pxtest::LogProgress, reinterpret_cast<UINT_PTR>(&log));
    pxtest::ScopedNesting outermost;
    std::vector<uint32_t> px(4000 * 2, 0);
    FillContext f{&px, 2};
    uint32_t r = px::RunBanded(0, 2, 4000, [&](const RECT& band) {
        Sleep(100);  // the caller's callback runs while the bands wait
        return FillBand(f, band);
    });
    EXPECT_EQ(r, PX_ERR_CANCELLED);
    // FillBand reports per row, yet the log has one entry: the reports of the bands do not reach
    // the application's callback.
    ASSERT_EQ(log.calls.size(), 1u);
    px6_SetCallback(nullptr, 0);
    px6_Exit();
}
