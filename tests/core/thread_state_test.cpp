/*
 * Checks the life of the per-thread library state: it is built with its defaults on first use,
 * dropped by px6_ThreadExit or when the thread ends, and separate for each thread.
 * px6_ThreadHasTLS just looks, while GetThreadState and px6_GetLastError create the state when it
 * is absent, so the order of calls matters in these tests. The state also carries the operation
 * depth, which OperationScope raises and lowers and px::ReportProgress consults before it calls
 * the callback.
 */
#include "core/thread_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "core/progress.h"
#include "px6.h"
#include "support/test_support.h"

TEST(ThreadState, NewStateHasItsDefaults) {
    // Drops whatever an earlier test left on this thread, so the next call has to build a new
    // state.
    px6_ThreadExit();
    ThreadState* ts = GetThreadState();
    ASSERT_NE(ts, nullptr);
    EXPECT_EQ(ts->progressCallback, nullptr);
    EXPECT_EQ(ts->operationDepth, 0u);
    EXPECT_EQ(ts->lastError, 0u);
    EXPECT_TRUE(ts->errorList.empty());
    EXPECT_DOUBLE_EQ(ts->png.screenGamma, 2.9);
    EXPECT_EQ(ts->png.compressionMask, 0u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(ts->jpeg.downsampleFirst[i], 1u);
        EXPECT_EQ(ts->jpeg.downsampleSecond[i], 1u);
    }
    EXPECT_EQ(ts->jpeg.factorCount, 10u);
    EXPECT_EQ(ts->jpeg.scaleNumerator, 1u);
    EXPECT_EQ(ts->jpeg.scaleDenominator, 1u);
    EXPECT_EQ(ts->tiffWrite.stripSize, -1);
    EXPECT_EQ(ts->tiffWrite.jpegQuality, 75u);
    EXPECT_EQ(ts->tiffWrite.orientation, 1u);
    EXPECT_EQ(ts->tiffWrite.alphaMode, -1);
    EXPECT_EQ(ts->zev.outputText1, "PX 6.0.1.10");
    EXPECT_TRUE(ts->zev.outputText2.empty());
    EXPECT_EQ(ts->bitmapCreationMethod, 0u);
    EXPECT_DOUBLE_EQ(ts->textTransparency, 1.0);
    EXPECT_EQ(ts->metafileInfo[0], 0u);
    EXPECT_EQ(ts->metafileInfo[1], 100u);
    EXPECT_EQ(ts->metafileInfo[2], 100u);
}

TEST(ThreadState, ThreadExitTwiceThenFreshState) {
    px6_SetLastError(PX_ERR_READ, "px6_Read");
    ASSERT_TRUE(px6_ThreadHasTLS());
    // Gives the list an entry, so that an empty list afterwards proves a new state.
    GetThreadState()->jpeg.inputComments.Add(new CFileDataTag());
    px6_ThreadExit();
    EXPECT_FALSE(px6_ThreadHasTLS());
    px6_ThreadExit();  // nothing to release
    EXPECT_FALSE(px6_ThreadHasTLS());
    EXPECT_EQ(px6_GetLastError(), 0u);  // creates a fresh state
    EXPECT_TRUE(px6_ThreadHasTLS());
    EXPECT_EQ(GetThreadState()->jpeg.inputComments.Size(), 0u);
    EXPECT_TRUE(GetThreadState()->errorList.empty());
}

TEST(ThreadState, StateIsFreedWhenItsThreadEnds) {
    CPXThreadStateManager& m = CPXThreadStateManager::Instance();
    // Makes sure the main thread's own state is already part of the count.
    GetThreadState();
    const size_t before = m.LiveCount();
    // Both start at the opposite of what is expected, so a thread body that did not run would fail
    // the test.
    bool hadTlsBefore = true, hadTlsAfter = false;
    std::thread t([&] {
        hadTlsBefore = px6_ThreadHasTLS() != FALSE;
        px6_SetLastError(PX_ERR_BADARG, "worker");
        GetThreadState()->jpeg.outputMarkers.Add(new CFileDataTag());
        hadTlsAfter = px6_ThreadHasTLS() != FALSE;
    });
    t.join();
    EXPECT_FALSE(hadTlsBefore);
    EXPECT_TRUE(hadTlsAfter);
    EXPECT_EQ(m.LiveCount(), before);

    // A thread that never calls the library leaves no state behind.
    std::thread idle([] {});
    idle.join();
    EXPECT_EQ(m.LiveCount(), before);
}

TEST(ThreadState, ProgressIsReportedOnlyAtDepthOne) {
    pxtest::ProgressLog log;
    SetProgressCallback(pxtest::LogProgress, reinterpret_cast<UINT_PTR>(&log));
    ThreadState* ts = GetThreadState();
    ts->operationDepth = 0;
    EXPECT_EQ(px::ReportProgress(1, 10), 0u);
    {
        OperationScope outer;
        EXPECT_EQ(px::ReportProgress(2, 10), 0u);
        {
            OperationScope nested;
            EXPECT_EQ(px::ReportProgress(3, 10), 0u);
        }
        // One call is logged so far, from progress 2; progress 4 is the second and 5 the third.
        log.cancelAfter = 2;  // the third call cancels
        EXPECT_EQ(px::ReportProgress(4, 10), 0u);
        EXPECT_EQ(px::ReportProgress(5, 10), PX_ERR_CANCELLED);
    }
    EXPECT_EQ(ts->operationDepth, 0u);
    ASSERT_EQ(log.calls.size(), 3u);
    EXPECT_EQ(log.calls[0], std::make_pair(2u, 10u));
    EXPECT_EQ(log.calls[1], std::make_pair(4u, 10u));
    EXPECT_EQ(log.calls[2], std::make_pair(5u, 10u));
    // The log is a local, so its address must not stay registered after the test.
    SetProgressCallback(nullptr, 0);
}

TEST(ThreadState, ManagerIndexIsValidAndStatesArePerThread) {
    ThreadState* mine = GetThreadState();
    ThreadState* theirs = nullptr;
    std::thread t([&] { theirs = GetThreadState(); });
    t.join();
    EXPECT_NE(mine, nullptr);
    EXPECT_NE(theirs, nullptr);
    // The other state has ended with its thread, so its address is compared but not dereferenced.
    EXPECT_NE(mine, theirs);
}
