// Threads: _beginthreadex / _endthreadex, suspension, exit codes, Sleep.
//
// Threads are detached pthreads. The start block and then the thread's
// record hold a reference to the thread object, so it lives until the thread
// has signalled it, whether or not its handle was closed meanwhile.
#include <pthread.h>
#include <sched.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <thread>

#include "common/fail_hooks.h"
#include "kernel_internal.h"

namespace w32 {
namespace {

// Starts detached threads that wait until their suspend count is zero before running the caller's
// function. The creator puts the object in the handle table and passes a heap block to the new
// thread, which empties and frees it, waits to be resumed, and hands its reference to its thread
// record. Once the thread is shared, its suspend count and exit state are accessed here under the
// wait lock. A returning function and _endthreadex both record the exit code before the thread
// ends.
struct StartBlock {
    std::shared_ptr<KThread> thread;
    _beginthreadex_proc_type start;
    void* argument;
};

void* ThreadMain(void* param) {
    StartBlock* block = static_cast<StartBlock*>(param);
    std::shared_ptr<KThread> thread = std::move(block->thread);
    _beginthreadex_proc_type start = block->start;
    void* argument = block->argument;
    delete block;

    SetCurrentThreadIdValue(thread->id);
    {
        WaitGuard guard;
        // The count is tested before blocking, so a ResumeThread that ran earlier is not lost, and
        // a spurious wake-up goes back to waiting.
        guard.Wait(thread->resumed, [&] { return thread->suspendCount == 0; });
    }
    // From here the record owns the reference; its end-of-thread handler
    // stores the exit code and signals the object.
    BindCurrentThread(std::move(thread));
    SetCurrentThreadExitCode(start(argument));
    return nullptr;
}

}  // namespace
}  // namespace w32

using namespace w32;

extern "C" {

W32API uintptr_t _beginthreadex(void*, unsigned stackSize, _beginthreadex_proc_type start, void* argument,
                                unsigned initFlags, unsigned* threadId) {
    if (!start) {
        errno = EINVAL;
        return 0;
    }
    if (ConsumeFailure("_beginthreadex")) {
        errno = EAGAIN;
        return 0;
    }
    auto thread = std::make_shared<KThread>();
    thread->id = NewThreadId();
    // Needs no lock, as no other thread can reach the object yet.
    thread->suspendCount = (initFlags & CREATE_SUSPENDED) ? 1 : 0;
    HANDLE handle = AddObject(thread);
    if (!handle) return 0;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (stackSize) {
        // A stackSize of 0 keeps the default; smaller requests are raised because
        // pthread_attr_setstacksize rejects sizes below the minimum.
        size_t size = stackSize < PTHREAD_STACK_MIN ? PTHREAD_STACK_MIN : stackSize;
        pthread_attr_setstacksize(&attr, size);
    }
    // The new thread owns the block once pthread_create succeeds, so it is deleted here only on
    // failure.
    auto* block = new StartBlock{thread, start, argument};
    pthread_t tid;
    const int rc = pthread_create(&tid, &attr, &ThreadMain, block);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete block;
        RemoveObject(handle);
        // pthread_create returns its error code instead of setting errno.
        errno = rc;
        return 0;
    }
    // The new thread may already have finished; the local reference keeps the object valid for
    // this read.
    if (threadId) *threadId = thread->id;
    return reinterpret_cast<uintptr_t>(handle);
}

W32API void _endthreadex(unsigned exitCode) {
    SetCurrentThreadExitCode(exitCode);
    pthread_exit(nullptr);
}

W32API DWORD WINAPI ResumeThread(HANDLE handle) {
    auto thread = FindAs<KThread>(handle, KKind::Thread);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0xFFFFFFFFu;
    }
    WaitGuard guard;
    // Returns the count before the decrement: a thread created suspended gives 1 and starts, and a
    // further call gives 0 and changes nothing.
    const DWORD previous = thread->suspendCount;
    if (previous > 0 && --thread->suspendCount == 0) thread->resumed.notify_one();
    return previous;
}

W32API BOOL WINAPI GetExitCodeThread(HANDLE handle, LPDWORD exitCode) {
    auto thread = FindAs<KThread>(handle, KKind::Thread);
    if (!thread || !exitCode) {
        SetLastError(thread ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The lock keeps ended and exitCode consistent with each other.
    WaitGuard guard;
    *exitCode = thread->ended ? thread->exitCode : STILL_ACTIVE;
    return TRUE;
}

W32API void WINAPI Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    if (milliseconds == INFINITE) {
        // Taken as a plain number, INFINITE would end after about 49.7 days, hence the endless
        // loop.
        for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // extern "C"
