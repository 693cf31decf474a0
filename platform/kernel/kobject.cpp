// The process-wide table of kernel objects and the wait lock.
#include "kobject.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <vector>

#include "kernel_internal.h"

namespace w32 {
namespace {

// Handles index a table of slots that only grows (chunks are never freed), so
// FindObject needs no lock: it reads the slot's handle, the object, and the
// handle again. Handle value: (generation << 24) | ((index + 1) << 2); the
// generation (8 bits) makes a closed handle fail even when its slot has been
// reused, until the slot has been reused 256 times. Values stay below 2^32,
// are never NULL and never INVALID_HANDLE_VALUE.
constexpr uint32_t kChunkBits = 12;
constexpr uint32_t kChunkSlots = 1u << kChunkBits;
constexpr uint32_t kIndexBits = 22;
constexpr uint32_t kMaxSlots = (1u << kIndexBits) - 1;
constexpr uint32_t kChunks = (kMaxSlots + kChunkSlots) / kChunkSlots;

struct Slot {
    std::atomic<uintptr_t> handle{0};
    KRef object;  // only through std::atomic_load / atomic_store / atomic_exchange
    uint32_t generation = 0;  // under the table mutex
};

struct HandleTable {
    std::mutex mutex;  // for adding and removing
    std::atomic<Slot*> chunks[kChunks] = {};
    uint32_t used = 0;
    std::vector<uint32_t> freeSlots;
};

// Deliberately never destroyed: detached threads may still close or wait on
// handles while the process runs its static destructors.
HandleTable& Table() {
    static HandleTable* table = new HandleTable;
    return *table;
}

Slot* SlotOf(HandleTable& t, uint32_t index) {
    Slot* chunk = t.chunks[index >> kChunkBits].load(std::memory_order_acquire);
    return chunk ? chunk + (index & (kChunkSlots - 1)) : nullptr;
}

// The slot a handle value names, or NULL when the value cannot be a handle.
Slot* SlotOfHandle(HandleTable& t, uintptr_t value) {
    if (value == 0 || (value & 3u) != 0 || value > 0xFFFFFFFFu) return nullptr;
    const uint32_t index = static_cast<uint32_t>((value >> 2) & kMaxSlots);
    if (index == 0) return nullptr;
    return SlotOf(t, index - 1);
}

}  // namespace

HANDLE AddObject(KRef object) {
    if (!object) return nullptr;
    HandleTable& t = Table();
    LockSpinning(t.mutex);
    std::lock_guard<std::mutex> lock(t.mutex, std::adopt_lock);
    uint32_t index;
    if (!t.freeSlots.empty()) {
        index = t.freeSlots.back();
        t.freeSlots.pop_back();
    } else {
        if (t.used == kMaxSlots) return nullptr;
        index = t.used;
        std::atomic<Slot*>& chunk = t.chunks[index >> kChunkBits];
        if (!chunk.load(std::memory_order_relaxed)) {
            Slot* fresh = new (std::nothrow) Slot[kChunkSlots];
            if (!fresh) return nullptr;
            chunk.store(fresh, std::memory_order_release);
        }
        if (t.freeSlots.capacity() < t.used + 1) {
            try {
                t.freeSlots.reserve(t.used + kChunkSlots);  // removal never allocates
            } catch (...) {
                return nullptr;
            }
        }
        ++t.used;
    }
    Slot* slot = SlotOf(t, index);
    slot->generation = (slot->generation + 1) & 0xFFu;
    const uintptr_t value = (uintptr_t(slot->generation) << 24) | (uintptr_t(index + 1) << 2);
    std::atomic_store(&slot->object, std::move(object));
    slot->handle.store(value, std::memory_order_release);
    return reinterpret_cast<HANDLE>(value);
}

KRef FindObject(HANDLE handle) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    Slot* slot = SlotOfHandle(Table(), value);
    if (!slot || slot->handle.load(std::memory_order_acquire) != value) return nullptr;
    KRef object = std::atomic_load(&slot->object);
    // Closed (and maybe reused) meanwhile: the handle no longer names it.
    if (slot->handle.load(std::memory_order_acquire) != value) return nullptr;
    return object;
}

bool RemoveObject(HANDLE handle) {
    KRef dropped;  // released after the table lock: a destructor may use the table
    const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    HandleTable& t = Table();
    {
        LockSpinning(t.mutex);
        std::lock_guard<std::mutex> lock(t.mutex, std::adopt_lock);
        Slot* slot = SlotOfHandle(t, value);
        if (!slot || slot->handle.load(std::memory_order_relaxed) != value) return false;
        slot->handle.store(0, std::memory_order_release);
        dropped = std::atomic_exchange(&slot->object, KRef());
        t.freeSlots.push_back(static_cast<uint32_t>(((value >> 2) & kMaxSlots) - 1));
    }
    return true;
}

std::atomic<bool> gWaitLockHeld{false};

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
    gEpoch.fetch_add(1, std::memory_order_release);
    for (Waiter* w : Waiters()) Wake(w);
}

void NotifyObject(KObject* object) {
    object->CountChange();
    for (Waiter* w : Waiters()) {
        for (DWORD i = 0; i < w->count; ++i) {
            if (w->objects[i].get() == object) {
                Wake(w);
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
