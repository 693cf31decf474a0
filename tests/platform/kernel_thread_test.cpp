// Threads started with _beginthreadex.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Exercises the life of threads started with _beginthreadex: suspended start, resume, exit code,
// early end and closing of the handle. That function returns an integer, which AsHandle converts
// so that the wait, exit-code and close calls accept it. Thread bodies are lambdas without
// captures, as a plain function pointer is required, so they share data with the test through
// static variables or the argument pointer.
HANDLE AsHandle(uintptr_t h) { return reinterpret_cast<HANDLE>(h); }

TEST(Thread, SuspendedUntilResumedThenSignalledWithExitCode) {
    static std::atomic<int> ran{0};
    static std::atomic<DWORD> seenId{0};
    static int one = 1;
    // The static keeps its value between runs in one process, so a repeated test needs it set back
    // to 0.
    ran = 0;
    unsigned id = 0;
    uintptr_t h = _beginthreadex(
        nullptr, 0,
        [](void* arg) -> unsigned {
            seenId = GetCurrentThreadId();
            ran += *static_cast<int*>(arg);
            return 42;
        },
        &one, CREATE_SUSPENDED, &id);
    ASSERT_NE(h, 0u);
    EXPECT_NE(id, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ran.load(), 0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(AsHandle(h), &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(AsHandle(h), 0), WAIT_TIMEOUT);

    // ResumeThread returns the suspend count from before the call: 1 here, 0 once the thread is no
    // longer suspended, and 0xFFFFFFFF for a closed handle.
    EXPECT_EQ(ResumeThread(AsHandle(h)), 1u);
    EXPECT_EQ(WaitForSingleObject(AsHandle(h), 5000), WAIT_OBJECT_0);
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(seenId.load(), id);
    EXPECT_TRUE(GetExitCodeThread(AsHandle(h), &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(WaitForSingleObject(AsHandle(h), 0), WAIT_OBJECT_0);  // stays signalled
    EXPECT_EQ(ResumeThread(AsHandle(h)), 0u);
    EXPECT_TRUE(CloseHandle(AsHandle(h)));
    EXPECT_EQ(ResumeThread(AsHandle(h)), 0xFFFFFFFFu);
    EXPECT_FALSE(GetExitCodeThread(AsHandle(h), &code));
}

TEST(Thread, EndThreadExSetsTheCodeAndUnwinds) {
    static std::atomic<bool> destroyed{false};
    struct Guard {
        ~Guard() { destroyed = true; }
    };
    uintptr_t h = _beginthreadex(
        nullptr, 64 * 1024,
        [](void*) -> unsigned {
            Guard g;
            // Control does not come back from this call, so the exit code is 9 and not 1. The
            // stack still has to unwind, or the destructor of g would not set the flag.
            _endthreadex(9);
            return 1;
        },
        nullptr, 0, nullptr);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(WaitForSingleObject(AsHandle(h), 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(AsHandle(h), &code);
    EXPECT_EQ(code, 9u);
    EXPECT_TRUE(destroyed.load());
    CloseHandle(AsHandle(h));
}

TEST(Thread, ClosingTheHandleEarlyDoesNotDisturbTheThread) {
    static HANDLE go;
    static HANDLE done;
    go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    uintptr_t h = _beginthreadex(
        nullptr, 0,
        [](void*) -> unsigned {
            WaitForSingleObject(go, INFINITE);
            SetEvent(done);
            return 0;
        },
        nullptr, 0, nullptr);
    ASSERT_NE(h, 0u);
    // The thread is still held back by the go event, so its handle is closed before it can finish.
    // Afterwards only the done event can show that it ran on.
    EXPECT_TRUE(CloseHandle(AsHandle(h)));
    SetEvent(go);
    EXPECT_EQ(WaitForSingleObject(done, 5000), WAIT_OBJECT_0);
    CloseHandle(go);
    CloseHandle(done);
}

TEST(Thread, WaitAllOnThreadsAndNullStartFails) {
    uintptr_t h[3];
    for (uintptr_t& t : h) {
        t = _beginthreadex(
            nullptr, 0,
            [](void*) -> unsigned {
                Sleep(5);
                return 0;
            },
            nullptr, 0, nullptr);
        ASSERT_NE(t, 0u);
    }
    HANDLE handles[3] = {AsHandle(h[0]), AsHandle(h[1]), AsHandle(h[2])};
    EXPECT_EQ(WaitForMultipleObjects(3, handles, TRUE, 5000), WAIT_OBJECT_0);
    for (HANDLE x : handles) CloseHandle(x);
    // A null start routine creates no thread and gives 0, the failure value of _beginthreadex.
    EXPECT_EQ(_beginthreadex(nullptr, 0, nullptr, nullptr, 0, nullptr), 0u);
}

TEST(Thread, IdsAreDistinctAndStable) {
    DWORD mine = GetCurrentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(GetCurrentThreadId(), mine);
    DWORD other = 0;
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);
}

}  // namespace
