// Thread-local storage and the module thread-detach notification.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Exercises thread-local slots and the callback that a registered module receives when a thread
// ends. The slot cases store and read values from different threads, then free or exhaust the
// indexes. The module cases register an entry function, let threads end with or without a value in
// the slot, and check what the function saw. Each registration is keyed by the address of a static
// char and must be undone before the slot it reads is freed.
TEST(Tls, ValuesArePerThreadAndFreedIndexesReadNull) {
    DWORD index = TlsAlloc();
    ASSERT_NE(index, TLS_OUT_OF_INDEXES);
    int mine = 1, theirs = 2;
    EXPECT_TRUE(TlsSetValue(index, &mine));
    // It starts out non-null, so the null found later must have come from the new thread's own
    // read.
    void* seenBefore = &mine;
    void* seenAfter = nullptr;
    std::thread([&] {
        seenBefore = TlsGetValue(index);
        TlsSetValue(index, &theirs);
        seenAfter = TlsGetValue(index);
    }).join();
    EXPECT_EQ(seenBefore, nullptr);
    EXPECT_EQ(seenAfter, &theirs);
    EXPECT_EQ(TlsGetValue(index), &mine);

    EXPECT_TRUE(TlsFree(index));
    EXPECT_FALSE(TlsFree(index));
    EXPECT_FALSE(TlsSetValue(index, &mine));
    DWORD again = TlsAlloc();
    ASSERT_NE(again, TLS_OUT_OF_INDEXES);
    EXPECT_EQ(TlsGetValue(again), nullptr);  // a reused index starts empty
    TlsFree(again);
}

TEST(Tls, ExhaustionAfterAtLeast1088Indexes) {
    std::vector<DWORD> taken;
    for (;;) {
        DWORD i = TlsAlloc();
        if (i == TLS_OUT_OF_INDEXES) break;
        taken.push_back(i);
        // The cap ends the test if TlsAlloc never reports that it has run out.
        ASSERT_LT(taken.size(), 100000u);
    }
    EXPECT_GE(taken.size() + 2, 1088u);  // other tests of this process may hold a couple
    ASSERT_FALSE(taken.empty());
    EXPECT_TRUE(TlsSetValue(taken.back(), &taken));
    EXPECT_EQ(TlsGetValue(taken.back()), &taken);
    // The slot holds the address of a local vector, so it is emptied before the index goes back
    // for reuse.
    TlsSetValue(taken.back(), nullptr);
    for (DWORD i : taken) TlsFree(i);
}

// A module whose detach handler behaves like the library's: reads its slot,
// records what it saw on which thread, then clears the slot.
struct DetachProbe {
    static DWORD index;
    static std::mutex mutex;
    struct Seen {
        DWORD threadId;
        void* value;
        void* valueAfterClear;
    };
    static std::vector<Seen> seen;

    static BOOL WINAPI Entry(HINSTANCE, DWORD reason, LPVOID) {
        if (reason != DLL_THREAD_DETACH) return TRUE;
        void* v = TlsGetValue(index);
        // Clearing comes before the record is built, so the second read there shows whether a
        // handler can still change its slot while the thread is ending.
        TlsSetValue(index, nullptr);
        // The handler runs on whichever thread is ending, so the shared list needs the lock.
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(Seen{GetCurrentThreadId(), v, TlsGetValue(index)});
        return TRUE;
    }
};
DWORD DetachProbe::index;
std::mutex DetachProbe::mutex;
std::vector<DetachProbe::Seen> DetachProbe::seen;

TEST(ModuleNotification, ThreadDetachRunsOnTheEndingThreadWithTlsReadable) {
    DetachProbe::seen.clear();
    DetachProbe::index = TlsAlloc();
    ASSERT_NE(DetachProbe::index, TLS_OUT_OF_INDEXES);
    static char moduleTag;
    // From here until the unregister call, a detach goes to Entry, which reads the slot index. The
    // index therefore has to be allocated first.
    Win32CompatRegisterModule(&moduleTag, &DetachProbe::Entry);

    int state = 7;
    DWORD storingThread = 0;
    std::thread([&] {
        storingThread = GetCurrentThreadId();
        TlsSetValue(DetachProbe::index, &state);
    }).join();
    std::thread([] { (void)TlsGetValue(DetachProbe::index); }).join();  // stores nothing
    std::thread([] { TlsSetValue(DetachProbe::index, nullptr); }).join();

    Win32CompatUnregisterModule(&moduleTag);
    std::thread([&] { TlsSetValue(DetachProbe::index, &state); }).join();  // no longer registered
    TlsFree(DetachProbe::index);

    std::lock_guard<std::mutex> lock(DetachProbe::mutex);
    // Four threads end, but only the first one counts: the second and third leave null in the
    // slot, and the fourth ends after the module was unregistered.
    ASSERT_EQ(DetachProbe::seen.size(), 1u);
    EXPECT_EQ(DetachProbe::seen[0].threadId, storingThread);
    EXPECT_NE(storingThread, GetCurrentThreadId());
    EXPECT_EQ(DetachProbe::seen[0].value, &state);
    EXPECT_EQ(DetachProbe::seen[0].valueAfterClear, nullptr);
}

TEST(ModuleNotification, BeginThreadExThreadsAreNotifiedBeforeTheirHandleIsSignalled) {
    // The thread body and the module entry are lambdas without captures, so they can reach these
    // variables only because they are static.
    static DWORD index;
    static std::atomic<int> detaches;
    static std::atomic<bool> sawValue;
    index = TlsAlloc();
    detaches = 0;
    sawValue = false;
    static char moduleTag;
    Win32CompatRegisterModule(&moduleTag, [](HINSTANCE, DWORD reason, LPVOID) -> BOOL {
        if (reason == DLL_THREAD_DETACH && TlsGetValue(index)) {
            sawValue = true;
            TlsSetValue(index, nullptr);
        }
        // The increment stands outside the check of the reason, so a total of 1 also shows that no
        // other notification reached this handler.
        ++detaches;
        return TRUE;
    });
    uintptr_t h = _beginthreadex(
        nullptr, 0,
        [](void*) -> unsigned {
            TlsSetValue(index, &index);
            _endthreadex(5);
            return 1;
        },
        nullptr, 0, nullptr);
    ASSERT_NE(h, 0u);
    // The counters are read straight after this wait, which works only if the handler has finished
    // by the time the thread handle is signalled.
    ASSERT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(h), 5000), WAIT_OBJECT_0);
    EXPECT_EQ(detaches.load(), 1);
    EXPECT_TRUE(sawValue.load());
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(reinterpret_cast<HANDLE>(h), &code));
    EXPECT_EQ(code, 5u);
    CloseHandle(reinterpret_cast<HANDLE>(h));
    // The entry function reads the slot, so it is unregistered before the index is freed.
    Win32CompatUnregisterModule(&moduleTag);
    TlsFree(index);
}

}  // namespace
