// The process-wide table of kernel objects and the wait lock.
#include "kobject.h"

#include <cstdint>
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "kernel_internal.h"

namespace w32 {
namespace {

// Maps handle values to shared objects and keeps the list of threads blocked in a wait. Adding,
// finding and removing objects each take the table's own mutex, while the waiter list has no lock
// of its own and relies on callers holding WaitLock(). A state change bumps a counter, which
// spinning threads watch, and then marks and wakes the listed waiters it concerns. Woken threads
// re-check their objects themselves, so a wake-up is a hint and not a grant.
struct HandleTable {
    std::mutex mutex;
    std::unordered_map<uintptr_t, KRef> objects;
    uintptr_t next = 0x100;  // never NULL and never INVALID_HANDLE_VALUE
};

// Deliberately never destroyed: detached threads may still close or wait on
// handles while the process runs its static destructors.
HandleTable& Table() {
    static HandleTable* table = new HandleTable;
    return *table;
}

}  // namespace

HANDLE AddObject(KRef object) {
    if (!object) return nullptr;
    HandleTable& t = Table();
    LockSpinning(t.mutex);
    std::lock_guard<std::mutex> lock(t.mutex, std::adopt_lock);
    // Values grow by 4 and removed ones are not reissued, so handles run 0x100, 0x104, 0x108 and a
    // closed handle does not come to name a newer object.
    uintptr_t value = t.next;
    t.next += 4;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

KRef FindObject(HANDLE handle) {
    if (!handle) return nullptr;
    HandleTable& t = Table();
    LockSpinning(t.mutex);
    std::lock_guard<std::mutex> lock(t.mutex, std::adopt_lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    // The reference is copied while the lock is held, so the object outlives a RemoveObject on
    // another thread.
    return it == t.objects.end() ? nullptr : it->second;
}

bool RemoveObject(HANDLE handle) {
    KRef dropped;  // released after the table lock: a destructor may use the table
    HandleTable& t = Table();
    {
        LockSpinning(t.mutex);
        std::lock_guard<std::mutex> lock(t.mutex, std::adopt_lock);
        auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
        if (it == t.objects.end()) return false;
        dropped = std::move(it->second);
        t.objects.erase(it);
    }
    return true;
}

std::mutex& WaitLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

namespace {
std::vector<Waiter*>& Waiters() {
    static std::vector<Waiter*>* waiters = new std::vector<Waiter*>;
    return *waiters;
}

std::atomic<uint64_t> gEpoch{0};

void Wake(Waiter* w) {
    // The flag is the waiter's wake condition, so it is set before the notify; a second change
    // before the waiter runs needs no further notify.
    if (w->woken) return;
    w->woken = true;
    w->cv.notify_one();
}
}  // namespace

void AddWaiter(Waiter* waiter) { Waiters().push_back(waiter); }

void RemoveWaiter(Waiter* waiter) {
    std::vector<Waiter*>& v = Waiters();
    auto it = std::find(v.begin(), v.end(), waiter);
    if (it != v.end()) {
        *it = v.back();
        v.pop_back();
    }
}

uint64_t NotifyEpoch() { return gEpoch.load(std::memory_order_acquire); }

void NotifyWaiters() {
    // Counted even when the list is empty, because a spinning thread is not registered and sees
    // only this counter.
    gEpoch.fetch_add(1, std::memory_order_release);
    for (Waiter* w : Waiters()) Wake(w);
}

void NotifyObject(KObject* object) {
    object->CountChange();
    for (Waiter* w : Waiters()) {
        for (DWORD i = 0; i < w->count; ++i) {
            if (w->objects[i].get() == object) {
                Wake(w);
                // One wait may list the same object twice; the first match is enough.
                break;
            }
        }
    }
}

}  // namespace w32

extern "C" W32API BOOL WINAPI CloseHandle(HANDLE handle) {
    if (w32::RemoveObject(handle)) return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}
