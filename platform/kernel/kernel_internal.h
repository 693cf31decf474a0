// Internal pieces shared by the kernel-layer files (not installed).
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "kobject.h"

namespace w32 {

// Takes a lock, spinning briefly first: the kernel's locks are held for a
// few instructions at a time, and blocking on one costs a scheduler wake-up.
// `held`, when given, is a hint kept by the lock's users (true while held):
// spinners read it instead of hammering the lock with try_lock.
constexpr std::chrono::microseconds kLockSpin{5};

template <typename Lockable>
void LockSpinning(Lockable& lock, std::atomic<bool>* held = nullptr) {
    if (!lock.try_lock()) {
        bool got = false;
        const auto until = std::chrono::steady_clock::now() + kLockSpin;
        do {
            for (int i = 0; i < 32 && !got; ++i) {
                __builtin_ia32_pause();
                if (held && held->load(std::memory_order_relaxed)) continue;
                got = lock.try_lock();
            }
        } while (!got && std::chrono::steady_clock::now() < until);
        if (!got) lock.lock();
    }
    if (held) held->store(true, std::memory_order_relaxed);
}

// The held hint of WaitLock(), kept by WaitGuard.
extern std::atomic<bool> gWaitLockHeld;

// Scoped hold of WaitLock().
class WaitGuard {
public:
    WaitGuard() : lock_(WaitLock(), std::defer_lock) { Lock(); }
    ~WaitGuard() {
        if (lock_.owns_lock()) Unlock();
    }
    WaitGuard(const WaitGuard&) = delete;
    WaitGuard& operator=(const WaitGuard&) = delete;

    void Lock() { LockSpinning(lock_, &gWaitLockHeld); }
    void Unlock() {
        gWaitLockHeld.store(false, std::memory_order_relaxed);
        lock_.unlock();
    }
    template <typename Predicate>
    void Wait(std::condition_variable& cv, Predicate ready) {
        gWaitLockHeld.store(false, std::memory_order_relaxed);
        cv.wait(lock_, ready);
        gWaitLockHeld.store(true, std::memory_order_relaxed);
    }
    template <typename Predicate>
    bool WaitUntil(std::condition_variable& cv, std::chrono::steady_clock::time_point until, Predicate ready) {
        gWaitLockHeld.store(false, std::memory_order_relaxed);
        const bool ok = cv.wait_until(lock_, until, ready);
        gWaitLockHeld.store(true, std::memory_order_relaxed);
        return ok;
    }

private:
    std::unique_lock<std::mutex> lock_;
};

// A thread blocked in a wait. It registers itself (under WaitLock()) with
// the objects it waits on; a state change of one of them sets `woken` and
// wakes its own condition variable, so only the threads concerned run.
struct Waiter {
    std::condition_variable cv;
    const KRef* objects = nullptr;
    DWORD count = 0;
    bool woken = false;
};
void AddWaiter(Waiter* waiter);     // with WaitLock() held
void RemoveWaiter(Waiter* waiter);  // with WaitLock() held
// Counts the NotifyWaiters() calls; a waiter spinning briefly before it
// blocks watches it (and its objects' ChangeCount()) without WaitLock().
uint64_t NotifyEpoch();

// A thread started with _beginthreadex. Its state changes under WaitLock();
// the handle is signalled once the thread has finished (after the module
// thread-detach notifications).
class KThread : public KObject {
public:
    KThread() : KObject(KKind::Thread) {}
    bool Waitable() const override { return true; }
    bool IsSignalled() const override { return ended; }

    DWORD id = 0;
    DWORD suspendCount = 0;
    DWORD exitCode = STILL_ACTIVE;
    bool ended = false;
    std::condition_variable resumed;  // the suspended thread waits here
};

// The mutexes the calling thread owns (each once, however often entered),
// kept so that those it still owns when it ends are released as abandoned.
// Only the owning thread changes its list, with WaitLock() held.
std::vector<KRef>& OwnedMutexes();
// Releases every mutex of `owned` that thread `id` still owns, marking it
// abandoned (with WaitLock() held; called as the thread ends).
void AbandonMutexes(const std::vector<KRef>& owned, DWORD id);

// Binds the calling thread to its thread object: when the thread ends, the
// object receives exitCode (see SetCurrentThreadExitCode) and is signalled.
void BindCurrentThread(std::shared_ptr<KThread> thread);
// Records the exit code the calling thread will report when it ends.
void SetCurrentThreadExitCode(DWORD code);
// Gives the calling thread the identifier GetCurrentThreadId reports.
void SetCurrentThreadIdValue(DWORD id);
DWORD NewThreadId();

}  // namespace w32
