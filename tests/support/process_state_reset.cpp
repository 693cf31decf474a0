// Every unit test starts from process-wide state it could also have had as
// the only test of a fresh process (which is how ctest runs it):
//  - each test suite starts with a worker pool that has not been started,
//    before its SetUpTestSuite;
//  - each test starts with the settings at their load-time values and a
//    pool that can still be started: px6_Exit stops the pool for good, so a
//    stopped pool is rebuilt unstarted. A pool that the suite started
//    (SetUpTestSuite) is left running;
//  - the test's thread has no library state yet (last error, error list,
//    callbacks and per-thread settings start anew).
#include <gtest/gtest.h>

#include <new>

#include "core/settings.h"
#include "core/worker_pool.h"
#include "px6.h"

namespace {

// The pool object rebuilt in place, the way a new process would have it
// (its destructor stops it first if it still runs).
void RebuildPool() {
    LibrarySettings& s = GetLibrarySettings();
    s.pool.~CPXWorkerPool();
    new (&s.pool) CPXWorkerPool();
}

class ProcessStateReset : public ::testing::EmptyTestEventListener {
    void OnTestSuiteStart(const ::testing::TestSuite&) override { RebuildPool(); }
    void OnTestStart(const ::testing::TestInfo&) override {
        LibrarySettings& s = GetLibrarySettings();
        // A fresh object gives the load-time values; its own pool is never started.
        const LibrarySettings fresh;
        s.poolSize = fresh.poolSize;
        s.jobsPerOperation = fresh.jobsPerOperation;
        s.workerTimeout = fresh.workerTimeout;
        s.progressPeriod = fresh.progressPeriod;
        s.debugLevel = fresh.debugLevel;
        if (!GetWorkerPool().IsReady()) RebuildPool();  // never started, or stopped
        px6_ThreadExit();
    }
};

const bool g_installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateReset);
    return true;
}();

}  // namespace
