// Internal pieces shared by the kernel-layer files (not installed).
#pragma once

#include <windows.h>

#include <condition_variable>
#include <memory>

#include "kobject.h"

namespace w32 {

// The condition variable paired with WaitLock(); NotifyWaiters() wakes it.
std::condition_variable& WaitCondition();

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
