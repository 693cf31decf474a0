// Critical sections, events, mutexes and waits.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Exercises critical sections, events, mutexes and the single and multiple wait calls, using
// short-lived threads wherever ownership or waking has to be seen from outside. Many checks wait
// with a timeout of 0, which polls the object without blocking. Such a poll is not passive: when
// it succeeds it clears an auto-reset event or adds a hold on a mutex, so the order of the waits
// in each case matters.
TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    // The owner's third entry succeeds, and three leaves are then needed before another thread can
    // get in.
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    BOOL otherGot = TRUE;
    std::thread([&] { otherGot = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(otherGot);
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    std::thread([&] {
        otherGot = TryEnterCriticalSection(&cs);
        if (otherGot) LeaveCriticalSection(&cs);
    }).join();
    EXPECT_TRUE(otherGot);

    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                EnterCriticalSection(&cs);
                // The counter is a plain int, so the critical section alone keeps increments from
                // being lost: 4 threads times 10000 must give exactly 40000.
                ++counter;
                LeaveCriticalSection(&cs);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 40000);
    DeleteCriticalSection(&cs);
    EXPECT_EQ(cs.impl, nullptr);
}

TEST(Event, AutoResetIsConsumedByOneWaitManualResetStays) {
    struct Case {
        BOOL manual;
        DWORD secondWait;
    };
    for (Case c : {Case{FALSE, WAIT_TIMEOUT}, Case{TRUE, WAIT_OBJECT_0}}) {
        HANDLE e = CreateEventA(nullptr, c.manual, FALSE, nullptr);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
        EXPECT_TRUE(SetEvent(e));
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(e, 0), c.secondWait) << "manual=" << c.manual;
        // In the auto-reset pass the event is already clear at this point, and resetting it must
        // still succeed.
        EXPECT_TRUE(ResetEvent(e));
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
        EXPECT_TRUE(CloseHandle(e));
        // The handle value is stale from here on, so a second close and a SetEvent both have to
        // recognise that and fail.
        EXPECT_FALSE(CloseHandle(e));
        EXPECT_FALSE(SetEvent(e));
    }
    HANDLE initiallySet = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(initiallySet, 0), WAIT_OBJECT_0);
    CloseHandle(initiallySet);
}

TEST(Event, WakesAWaiterOnAnotherThreadAndTimesOut) {
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(e, 30), WAIT_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        SetEvent(e);
    });
    EXPECT_EQ(WaitForSingleObject(e, INFINITE), WAIT_OBJECT_0);
    // Joining before the close keeps the setter from calling SetEvent on a handle that is already
    // gone.
    setter.join();
    CloseHandle(e);
}

TEST(Wait, AnyReturnsTheFirstSignalledInArrayOrder) {
    HANDLE e[4];
    for (HANDLE& h : e) h = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    SetEvent(e[3]);
    SetEvent(e[1]);
    // Event 3 was set first, yet index 1 is reported, because array order decides. Each wait
    // consumes just the event it reports, so the next one finds 3 and the last one finds nothing.
    EXPECT_EQ(WaitForMultipleObjects(4, e, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(4, e, FALSE, 0), WAIT_OBJECT_0 + 3);
    EXPECT_EQ(WaitForMultipleObjects(4, e, FALSE, 0), WAIT_TIMEOUT);
    for (HANDLE h : e) CloseHandle(h);
}

TEST(Wait, AllOver64EventsConsumesOnlyWhenAllAreSet) {
    std::vector<HANDLE> e(MAXIMUM_WAIT_OBJECTS);
    // Even indexes are manual-reset and odd ones auto-reset, so consumption can be seen on half of
    // the array.
    for (size_t i = 0; i < e.size(); ++i) e[i] = CreateEventA(nullptr, i % 2 == 0, FALSE, nullptr);
    // The loop stops one short, leaving event 63 clear so that the wait for all of them cannot be
    // met.
    for (size_t i = 0; i + 1 < e.size(); ++i) SetEvent(e[i]);
    EXPECT_EQ(WaitForMultipleObjects(64, e.data(), TRUE, 20), WAIT_TIMEOUT);
    for (size_t i = 0; i + 1 < e.size(); ++i)
        EXPECT_EQ(WaitForSingleObject(e[i], 0), WAIT_OBJECT_0) << "event " << i << " was consumed";
    // The polls above used up the odd events, so everything is set again before the successful
    // wait.
    for (HANDLE h : e) SetEvent(h);

    // Reset before the setter starts: were it after, a setter that ran first
    // (a slow start of this thread) would leave the event cleared for good.
    ResetEvent(e[63]);
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        SetEvent(e[63]);
    });
    EXPECT_EQ(WaitForMultipleObjects(64, e.data(), TRUE, 5000), WAIT_OBJECT_0);
    late.join();
    // A completed wait for all clears the odd events, 63 included, and leaves the even ones set.
    for (size_t i = 0; i < e.size(); ++i)
        EXPECT_EQ(WaitForSingleObject(e[i], 0), i % 2 == 0 ? WAIT_OBJECT_0 : WAIT_TIMEOUT) << i;
    for (HANDLE h : e) CloseHandle(h);
}

TEST(Wait, BadArgumentsFail) {
    std::vector<HANDLE> e(65);
    // Every event is set, so a call that accepted these arguments would return at once with a
    // result other than WAIT_FAILED.
    for (HANDLE& h : e) h = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WaitForMultipleObjects(65, e.data(), FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(65, e.data(), TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(0, e.data(), FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(1, nullptr, FALSE, 0), WAIT_FAILED);
    HANDLE closed = e[5];
    CloseHandle(closed);
    // Event 0 is set and would satisfy the wait, but the closed handle at index 5 makes the whole
    // call fail.
    EXPECT_EQ(WaitForMultipleObjects(10, e.data(), FALSE, INFINITE), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    for (HANDLE h : e)
        if (h != closed) CloseHandle(h);
}

TEST(Mutex, RecursiveOwnershipByThread) {
    // TRUE gives this thread the first hold and the wait below adds a second, so two releases
    // succeed and a third is refused.
    HANDLE m = CreateMutexA(nullptr, TRUE, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // owner re-enters
    DWORD otherWait = 0;
    BOOL otherRelease = TRUE;
    std::thread([&] {
        otherWait = WaitForSingleObject(m, 0);
        otherRelease = ReleaseMutex(m);
    }).join();
    EXPECT_EQ(otherWait, WAIT_TIMEOUT);
    EXPECT_FALSE(otherRelease);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));

    // The flag is raised only after the holder owns the mutex. Without it the zero-timeout wait
    // below could get there first and succeed.
    std::atomic<bool> holding{false};
    HANDLE release = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::thread holder([&] {
        WaitForSingleObject(m, INFINITE);
        holding = true;
        WaitForSingleObject(release, INFINITE);
        ReleaseMutex(m);
    });
    while (!holding) std::this_thread::yield();
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT);
    SetEvent(release);
    EXPECT_EQ(WaitForSingleObject(m, 5000), WAIT_OBJECT_0);
    holder.join();
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(release);
    CloseHandle(m);
}

}  // namespace
