// Mutexes whose owner thread ends: released as abandoned, the next wait
// that takes one returns WAIT_ABANDONED (+ i) and owns it.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

struct OwnJob {
    std::vector<HANDLE> mutexes;
    int entries = 1;     // waits on each mutex (recursion)
    bool releaseAll = false;
};

// Takes every mutex `entries` times and ends, releasing them only when asked.
unsigned WINAPI TakeAndEnd(void* argument) {
    auto* job = static_cast<OwnJob*>(argument);
    for (HANDLE m : job->mutexes)
        for (int k = 0; k < job->entries; ++k) WaitForSingleObject(m, INFINITE);
    if (job->releaseAll)
        for (HANDLE m : job->mutexes)
            for (int k = 0; k < job->entries; ++k) ReleaseMutex(m);
    return 0;
}

// Runs TakeAndEnd on a thread of _beginthreadex and waits for its end.
void RunOwner(OwnJob& job) {
    HANDLE t = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, TakeAndEnd, &job, 0, nullptr));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
    CloseHandle(t);
}

DWORD WaitOnOtherThread(HANDLE m, DWORD ms) {
    DWORD r = 0;
    std::thread([&] {
        r = WaitForSingleObject(m, ms);
        if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) ReleaseMutex(m);
    }).join();
    return r;
}

TEST(Mutex, EndingOwnerAbandonsOnceAndOwnershipPasses) {
    // Recursion counts of the ended owner do not carry over: the new owner
    // holds the mutex once, whichever way the old one entered it.
    for (int entries : {1, 3}) {
        SCOPED_TRACE(entries);
        HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
        ASSERT_NE(m, nullptr);
        OwnJob job;
        job.mutexes = {m};
        job.entries = entries;
        RunOwner(job);

        EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED);
        EXPECT_EQ(WaitOnOtherThread(m, 0), WAIT_TIMEOUT);  // owned by this thread now
        EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // re-entry is plain
        EXPECT_TRUE(ReleaseMutex(m));
        EXPECT_TRUE(ReleaseMutex(m));
        EXPECT_FALSE(ReleaseMutex(m));
        // Reported to one wait only.
        EXPECT_EQ(WaitOnOtherThread(m, 0), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
        EXPECT_TRUE(ReleaseMutex(m));
        CloseHandle(m);
    }
}

TEST(Mutex, ReleasedBeforeTheEndIsNotAbandoned) {
    HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
    OwnJob job;
    job.mutexes = {m};
    job.entries = 2;
    job.releaseAll = true;
    RunOwner(job);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
}

TEST(Mutex, InitialOwnerOnAPlainThreadAbandonsToo) {
    HANDLE m = nullptr;
    std::thread([&] { m = CreateMutexA(nullptr, TRUE, nullptr); }).join();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED);
    // The ended owner is no owner: only the new one releases.
    BOOL otherRelease = TRUE;
    std::thread([&] { otherRelease = ReleaseMutex(m); }).join();
    EXPECT_FALSE(otherRelease);
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
}

TEST(Mutex, MultipleWaitsReportTheAbandonedIndex) {
    struct Case {
        const char* name;
        BOOL waitAll;
        bool eventSet;
        DWORD expected;
    };
    // Handles: [event, plain mutex, abandoned mutex, abandoned mutex].
    const Case cases[] = {
        {"any, event clear, free plain mutex first", FALSE, false, WAIT_OBJECT_0 + 1},
        {"any, event set first", FALSE, true, WAIT_OBJECT_0},
        {"all, the lowest abandoned index", TRUE, true, WAIT_ABANDONED + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE event = CreateEventA(nullptr, TRUE, c.eventSet, nullptr);
        HANDLE plain = CreateMutexA(nullptr, FALSE, nullptr);
        OwnJob job;
        job.mutexes = {CreateMutexA(nullptr, FALSE, nullptr), CreateMutexA(nullptr, FALSE, nullptr)};
        RunOwner(job);
        HANDLE handles[4] = {event, plain, job.mutexes[0], job.mutexes[1]};
        EXPECT_EQ(WaitForMultipleObjects(4, handles, c.waitAll, 0), c.expected);
        if (c.waitAll) {
            // Every mutex is owned now; the other abandoned one reported too.
            EXPECT_TRUE(ReleaseMutex(plain));
            EXPECT_TRUE(ReleaseMutex(job.mutexes[0]));
            EXPECT_TRUE(ReleaseMutex(job.mutexes[1]));
            EXPECT_EQ(WaitForSingleObject(job.mutexes[1], 0), WAIT_OBJECT_0);
            ReleaseMutex(job.mutexes[1]);
        } else {
            // The abandoned ones are still waiting to be reported.
            EXPECT_EQ(WaitForMultipleObjects(2, &handles[2], FALSE, 0), WAIT_ABANDONED + 0);
            EXPECT_EQ(WaitOnOtherThread(job.mutexes[1], 0), WAIT_ABANDONED);
            ReleaseMutex(job.mutexes[0]);
            if (!c.eventSet) ReleaseMutex(plain);
        }
        for (HANDLE h : handles) CloseHandle(h);
    }
}

// A thread blocked on a mutex is woken by its owner's end with
// WAIT_ABANDONED, and the owner's thread handle is signalled only after the
// mutex is released: a wait on the handle, then on the mutex, sees it free.
TEST(Mutex, BlockedWaiterWakesAbandonedAndHandleFollowsRelease) {
    HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> holding{false};
    struct Holder {
        HANDLE m, go;
        std::atomic<bool>* holding;
    } holder{m, go, &holding};
    struct Trampoline {
        static unsigned WINAPI Run(void* a) {
            auto* h = static_cast<Holder*>(a);
            WaitForSingleObject(h->m, INFINITE);
            *h->holding = true;
            WaitForSingleObject(h->go, INFINITE);
            return 7;
        }
    };
    HANDLE t = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &Trampoline::Run, &holder, 0, nullptr));
    ASSERT_NE(t, nullptr);
    while (!holding) std::this_thread::yield();

    DWORD blocked = 0;
    std::thread waiter([&] {
        blocked = WaitForSingleObject(m, 10000);
        if (blocked == WAIT_ABANDONED) ReleaseMutex(m);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SetEvent(go);
    waiter.join();
    EXPECT_EQ(blocked, WAIT_ABANDONED);
    EXPECT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    ReleaseMutex(m);

    // The order of the two events at the end: handle, then a free mutex.
    HANDLE m2 = CreateMutexA(nullptr, FALSE, nullptr);
    OwnJob job;
    job.mutexes = {m2};
    HANDLE t2 = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, TakeAndEnd, &job, 0, nullptr));
    ASSERT_EQ(WaitForSingleObject(t2, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(m2, 0), WAIT_ABANDONED);
    ReleaseMutex(m2);
    for (HANDLE h : {m, go, t, m2, t2}) CloseHandle(h);
}

}  // namespace
