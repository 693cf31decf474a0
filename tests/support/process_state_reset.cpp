// Every unit test starts from the process-wide state a fresh process has:
// the settings at their load-time values and a worker pool that has not been
// started. Without this, a test that shuts the pool down (px6_Exit, which
// never restarts it) or changes a setting would change the tests after it
// when the whole suite runs in one process; ctest runs each test alone.
#include <gtest/gtest.h>

#include <new>

#include "core/settings.h"
#include "core/worker_pool.h"

namespace {

class ProcessStateReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        LibrarySettings& s = GetLibrarySettings();
        // A fresh object gives the load-time values; its own pool is never started.
        const LibrarySettings fresh;
        s.poolSize = fresh.poolSize;
        s.jobsPerOperation = fresh.jobsPerOperation;
        s.workerTimeout = fresh.workerTimeout;
        s.progressPeriod = fresh.progressPeriod;
        s.debugLevel = fresh.debugLevel;
        // The pool object is rebuilt in place (stopping it first), the way a
        // new process would have it.
        s.pool.~CPXWorkerPool();
        new (&s.pool) CPXWorkerPool();
    }
};

const bool g_installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateReset);
    return true;
}();

}  // namespace
