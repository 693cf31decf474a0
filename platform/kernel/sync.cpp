// Critical sections, events, mutexes and the waits on kernel objects.
#include <array>
#include <chrono>
#include <mutex>

#include "kernel_internal.h"

namespace w32 {
namespace {

class KEvent : public KObject {
public:
    KEvent(bool manualReset, bool signalled) : KObject(KKind::Event), manual(manualReset), state(signalled) {}
    bool Waitable() const override { return true; }
    bool IsSignalled() const override { return state; }
    void Acquire() override {
        if (!manual) state = false;
    }
    const bool manual;
    bool state;
};

// Owned by one thread at a time, recursively. IsSignalled and Acquire run on
// the waiting thread, so "the caller" is the thread asking.
class KMutex : public KObject {
public:
    KMutex() : KObject(KKind::Mutex) {}
    bool Waitable() const override { return true; }
    bool IsSignalled() const override { return count == 0 || owner == GetCurrentThreadId(); }
    void Acquire() override {
        owner = GetCurrentThreadId();
        ++count;
    }
    DWORD owner = 0;
    DWORD count = 0;
};

constexpr DWORD kErrorNotOwner = 288;

std::recursive_mutex* CsImpl(LPCRITICAL_SECTION cs) { return static_cast<std::recursive_mutex*>(cs->impl); }

}  // namespace
}  // namespace w32

using namespace w32;

extern "C" {

W32API void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    if (cs) cs->impl = new std::recursive_mutex;
}

W32API void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    if (!cs) return;
    delete CsImpl(cs);
    cs->impl = nullptr;
}

W32API void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) { CsImpl(cs)->lock(); }

W32API BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs) { return CsImpl(cs)->try_lock() ? TRUE : FALSE; }

W32API void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) { CsImpl(cs)->unlock(); }

W32API HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR) {
    return AddObject(std::make_shared<KEvent>(manualReset != FALSE, initialState != FALSE));
}

W32API BOOL WINAPI SetEvent(HANDLE event) {
    auto e = FindAs<KEvent>(event, KKind::Event);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(WaitLock());
    e->state = true;
    NotifyWaiters();
    return TRUE;
}

W32API BOOL WINAPI ResetEvent(HANDLE event) {
    auto e = FindAs<KEvent>(event, KKind::Event);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(WaitLock());
    e->state = false;
    return TRUE;
}

W32API HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR) {
    auto m = std::make_shared<KMutex>();
    if (initialOwner) m->Acquire();  // not yet visible to any other thread
    return AddObject(std::move(m));
}

W32API BOOL WINAPI ReleaseMutex(HANDLE mutex) {
    auto m = FindAs<KMutex>(mutex, KKind::Mutex);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(WaitLock());
    if (m->count == 0 || m->owner != GetCurrentThreadId()) {
        SetLastError(kErrorNotOwner);
        return FALSE;
    }
    if (--m->count == 0) {
        m->owner = 0;
        NotifyWaiters();
    }
    return TRUE;
}

W32API DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // Declared before the lock so the references drop after it is released
    // (an object's destructor may need the lock).
    std::array<KRef, MAXIMUM_WAIT_OBJECTS> objects;
    for (DWORD i = 0; i < count; ++i) {
        objects[i] = FindObject(handles[i]);
        if (!objects[i] || !objects[i]->Waitable()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock<std::mutex> lock(WaitLock());
    bool timedOut = false;
    for (;;) {
        if (waitAll) {
            DWORD i = 0;
            while (i < count && objects[i]->IsSignalled()) ++i;
            if (i == count) {
                for (DWORD j = 0; j < count; ++j) objects[j]->Acquire();
                return WAIT_OBJECT_0;
            }
        } else {
            for (DWORD i = 0; i < count; ++i) {
                if (objects[i]->IsSignalled()) {
                    objects[i]->Acquire();
                    return WAIT_OBJECT_0 + i;
                }
            }
        }
        if (milliseconds == 0 || timedOut) return WAIT_TIMEOUT;
        if (milliseconds == INFINITE)
            WaitCondition().wait(lock);
        else
            timedOut = WaitCondition().wait_until(lock, deadline) == std::cv_status::timeout;
    }
}

W32API DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

}  // extern "C"
