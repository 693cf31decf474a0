// Critical sections, events, mutexes and the waits on kernel objects.
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "common/fail_hooks.h"
#include "kernel_internal.h"

namespace w32 {
namespace {

// The state is atomic so that SetEvent and ResetEvent need the wait lock only
// to wake waiters after a set that changed the state. A waiter checks the
// state under the lock and registers before releasing it, so a set either is
// seen by the check or finds the waiter registered. Setting releases and
// checking acquires, so what the setter wrote is visible to the waiter.
class KEvent : public KObject {
public:
    KEvent(bool manualReset, bool signalled) : KObject(KKind::Event), manual(manualReset), state(signalled) {}
    bool Waitable() const override { return true; }
    bool IsSignalled() const override { return state.load(std::memory_order_acquire); }
    bool Acquire() override {
        if (!manual) state.store(false, std::memory_order_relaxed);
        return false;
    }
    const bool manual;
    std::atomic<bool> state;
};

// Owned by one thread at a time, recursively. IsSignalled and Acquire run on
// the waiting thread, so "the caller" is the thread asking. A thread that
// ends while it owns the mutex leaves it free and abandoned: the next wait
// that takes it reports WAIT_ABANDONED and owns it as usual.
class KMutex : public KObject, public std::enable_shared_from_this<KMutex> {
public:
    KMutex() : KObject(KKind::Mutex) {}
    bool Waitable() const override { return true; }
    bool IsSignalled() const override { return count == 0 || owner == GetCurrentThreadId(); }
    bool Acquire() override {
        const bool wasAbandoned = abandoned;
        abandoned = false;
        if (count == 0) {
            owner = GetCurrentThreadId();
            NoteOwned();
        }
        ++count;
        return wasAbandoned;
    }
    // The owner's list of owned mutexes holds this one at ownedIndex while
    // it is owned, so that releasing takes it out in constant time.
    void NoteOwned() {
        std::vector<KRef>& owned = OwnedMutexes();
        try {
            owned.push_back(shared_from_this());
            ownedIndex = owned.size() - 1;
        } catch (...) {
            ownedIndex = kNotListed;  // out of memory: not released should the owner end with it
        }
    }
    void NoteReleased() {
        if (ownedIndex == kNotListed) return;
        std::vector<KRef>& owned = OwnedMutexes();
        if (ownedIndex < owned.size() && owned[ownedIndex].get() == this) {
            if (ownedIndex + 1 < owned.size()) {
                owned[ownedIndex] = std::move(owned.back());
                static_cast<KMutex*>(owned[ownedIndex].get())->ownedIndex = ownedIndex;
            }
            owned.pop_back();
        }
        ownedIndex = kNotListed;
    }
    static constexpr size_t kNotListed = ~size_t{0};
    DWORD owner = 0;
    DWORD count = 0;
    bool abandoned = false;
    size_t ownedIndex = kNotListed;
};

constexpr DWORD kErrorNotOwner = 288;

// Before blocking, a waiter spins for a short while watching for any
// notification: handing work to a pool thread and back is then a matter of
// microseconds instead of two scheduler wake-ups (tens of microseconds each
// on a virtual machine). The spin is bounded and skipped on a single CPU.
constexpr auto kSpinBudget = std::chrono::microseconds(50);

// Spins until NotifyWaiters() runs or one of the objects changes; false when
// the time is up. The caller takes the counts under WaitLock() right after
// finding the objects unsignalled, so a later change is never missed (and
// the caller re-checks under the lock in any case).
struct ChangeSnapshot {
    uint32_t counts[MAXIMUM_WAIT_OBJECTS];
    uint64_t epoch;
};

void TakeSnapshot(const KRef* objects, DWORD count, ChangeSnapshot& snap) {
    for (DWORD i = 0; i < count; ++i) snap.counts[i] = objects[i]->ChangeCount();
    snap.epoch = NotifyEpoch();
}

bool SpinForChange(const KRef* objects, DWORD count, const ChangeSnapshot& snap,
                   std::chrono::steady_clock::time_point until) {
    const uint32_t* seen = snap.counts;
    const uint64_t epoch = snap.epoch;
    for (;;) {
        for (int round = 0; round < 16; ++round) {
            if (NotifyEpoch() != epoch) return true;
            for (DWORD i = 0; i < count; ++i)
                if (objects[i]->ChangeCount() != seen[i]) return true;
            for (int p = 0; p < 4; ++p) __builtin_ia32_pause();
        }
        if (std::chrono::steady_clock::now() >= until) return false;
    }
}

bool SpinningHelps() {
    static const bool helps = std::thread::hardware_concurrency() > 1;
    return helps;
}

struct CsLock {
    std::recursive_mutex mutex;
    std::atomic<bool> held{false};  // spinning hint, see LockSpinning
    unsigned depth = 0;             // the owner's entries
};

CsLock* CsImpl(LPCRITICAL_SECTION cs) { return static_cast<CsLock*>(cs->impl); }

}  // namespace

void AbandonMutexes(const std::vector<KRef>& owned, DWORD id) {
    for (const KRef& object : owned) {
        auto* m = static_cast<KMutex*>(object.get());
        if (m->count == 0 || m->owner != id) continue;
        m->count = 0;
        m->owner = 0;
        m->abandoned = true;
        m->ownedIndex = KMutex::kNotListed;
        NotifyObject(m);
    }
}

}  // namespace w32

using namespace w32;

extern "C" {

W32API void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    if (cs) cs->impl = new CsLock;
}

W32API void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    if (!cs) return;
    delete CsImpl(cs);
    cs->impl = nullptr;
}

// Spins briefly before blocking, as Windows critical sections do: the
// sections guard short work and a blocked thread costs a scheduler wake-up.
W32API void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) {
    CsLock* c = CsImpl(cs);
    LockSpinning(c->mutex, &c->held);
    ++c->depth;
}

W32API BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    CsLock* c = CsImpl(cs);
    if (!c->mutex.try_lock()) return FALSE;
    c->held.store(true, std::memory_order_relaxed);
    ++c->depth;
    return TRUE;
}

W32API void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    CsLock* c = CsImpl(cs);
    if (--c->depth == 0) c->held.store(false, std::memory_order_relaxed);
    c->mutex.unlock();
}

W32API HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR) {
    if (ConsumeFailure("CreateEventA")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return AddObject(std::make_shared<KEvent>(manualReset != FALSE, initialState != FALSE));
}

W32API BOOL WINAPI SetEvent(HANDLE event) {
    auto e = FindAs<KEvent>(event, KKind::Event);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (e->state.exchange(true, std::memory_order_acq_rel)) return TRUE;  // was set: nothing to wake
    WaitGuard guard;
    NotifyObject(e.get());
    return TRUE;
}

W32API BOOL WINAPI ResetEvent(HANDLE event) {
    auto e = FindAs<KEvent>(event, KKind::Event);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    e->state.store(false, std::memory_order_release);
    return TRUE;
}

W32API HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR) {
    if (ConsumeFailure("CreateMutexA")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto m = std::make_shared<KMutex>();
    if (initialOwner) {
        WaitGuard guard;  // ownership is noted under the lock, as for a wait
        m->Acquire();
    }
    HANDLE handle = AddObject(m);
    if (!handle && initialOwner) {
        WaitGuard guard;
        m->NoteReleased();
    }
    return handle;
}

W32API BOOL WINAPI ReleaseMutex(HANDLE mutex) {
    auto m = FindAs<KMutex>(mutex, KKind::Mutex);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    WaitGuard guard;
    if (m->count == 0 || m->owner != GetCurrentThreadId()) {
        SetLastError(kErrorNotOwner);
        return FALSE;
    }
    if (--m->count == 0) {
        m->owner = 0;
        m->NoteReleased();
        NotifyObject(m.get());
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
    const auto now = std::chrono::steady_clock::now();
    const auto deadline = now + std::chrono::milliseconds(milliseconds);
    const auto spinUntil =
        std::min(now + kSpinBudget, milliseconds == INFINITE ? now + kSpinBudget : deadline);
    bool spinning = milliseconds != 0 && SpinningHelps();
    WaitGuard guard;
    Waiter waiter;
    waiter.objects = objects.data();
    waiter.count = count;
    bool registered = false;
    bool timedOut = false;
    DWORD result = WAIT_TIMEOUT;
    for (;;) {
        if (waitAll) {
            DWORD i = 0;
            while (i < count && objects[i]->IsSignalled()) ++i;
            if (i == count) {
                // All at once; an abandoned mutex among them gives
                // WAIT_ABANDONED + the lowest such index.
                result = WAIT_OBJECT_0;
                for (DWORD j = 0; j < count; ++j)
                    if (objects[j]->Acquire() && result == WAIT_OBJECT_0) result = WAIT_ABANDONED + j;
                break;
            }
        } else {
            DWORD i = 0;
            while (i < count && !objects[i]->IsSignalled()) ++i;
            if (i < count) {
                result = (objects[i]->Acquire() ? WAIT_ABANDONED : WAIT_OBJECT_0) + i;
                break;
            }
        }
        if (milliseconds == 0 || timedOut) break;
        if (spinning) {
            ChangeSnapshot snap;
            TakeSnapshot(objects.data(), count, snap);
            guard.Unlock();
            spinning = SpinForChange(objects.data(), count, snap, spinUntil);
            guard.Lock();
            continue;
        }
        if (!registered) {
            AddWaiter(&waiter);
            registered = true;
        }
        waiter.woken = false;
        if (milliseconds == INFINITE) {
            guard.Wait(waiter.cv, [&] { return waiter.woken; });
        } else {
            timedOut = !guard.WaitUntil(waiter.cv, deadline, [&] { return waiter.woken; });
        }
    }
    if (registered) RemoveWaiter(&waiter);
    return result;
}

W32API DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

}  // extern "C"
