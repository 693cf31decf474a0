// The process-wide table of kernel objects and the wait lock.
#include "kobject.h"

#include <cstdint>
#include <unordered_map>

#include "kernel_internal.h"

namespace w32 {
namespace {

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
    std::lock_guard<std::mutex> lock(t.mutex);
    uintptr_t value = t.next;
    t.next += 4;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

KRef FindObject(HANDLE handle) {
    if (!handle) return nullptr;
    HandleTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

bool RemoveObject(HANDLE handle) {
    KRef dropped;  // released after the table lock: a destructor may use the table
    HandleTable& t = Table();
    {
        std::lock_guard<std::mutex> lock(t.mutex);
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

std::condition_variable& WaitCondition() {
    static std::condition_variable* cv = new std::condition_variable;
    return *cv;
}

void NotifyWaiters() { WaitCondition().notify_all(); }

}  // namespace w32

extern "C" W32API BOOL WINAPI CloseHandle(HANDLE handle) {
    if (w32::RemoveObject(handle)) return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}
