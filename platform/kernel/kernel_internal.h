// Internal pieces shared by the kernel-layer files (not installed).
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "kobject.h"

namespace w32 {

// Takes a lock, spinning briefly on try_lock first: the wait lock is held
// only for a few instructions at a time, and blocking on it costs a
// scheduler wake-up.
template <typename Lockable>
void LockSpinning(Lockable& lock) {
    for (int i = 0; i < 1000; ++i) {
        if (lock.try_lock()) return;
        __builtin_ia32_pause();
    }
    lock.lock();
}

// Scoped hold of WaitLock().
class WaitGuard {
public:
    WaitGuard() : lock_(WaitLock(), std::defer_lock) { LockSpinning(lock_); }
    std::unique_lock<std::mutex>& Lock() { return lock_; }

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

// Binds the calling thread to its thread object: when the thread ends, the
// object receives exitCode (see SetCurrentThreadExitCode) and is signalled.
void BindCurrentThread(std::shared_ptr<KThread> thread);
// Records the exit code the calling thread will report when it ends.
void SetCurrentThreadExitCode(DWORD code);
// Gives the calling thread the identifier GetCurrentThreadId reports.
void SetCurrentThreadIdValue(DWORD id);
DWORD NewThreadId();

}  // namespace w32
