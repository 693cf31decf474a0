// Per-thread state of the stand-in: last error, thread-local storage slots,
// module registration and the thread-end notifications.
//
// Each thread that needs slots (or was started by _beginthreadex) gets a
// ThreadRecord, reachable through a trivially destructible thread_local
// pointer and registered under a pthread key. The key's destructor runs when
// the thread ends: it calls every registered module with DLL_THREAD_DETACH
// (only if the thread stored a non-NULL TLS value) while the slots still
// work, releases the mutexes the thread still owns as abandoned, frees the
// record and finally signals the thread's object. The main
// thread's key destructor never runs at process exit, so it gets no
// thread-detach.
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "kernel_internal.h"

namespace w32 {
namespace {

constexpr DWORD kTlsSlots = 1088;

// Generation of each index: odd while allocated. A thread's slot value only
// counts when it was stored under the index's current generation, so a freed
// and reallocated index reads NULL on every thread.
std::atomic<uint32_t> gIndexGeneration[kTlsSlots];
std::mutex gIndexMutex;

struct Slot {
    void* value;
    uint32_t generation;
};

struct ThreadRecord {
    Slot slots[kTlsSlots] = {};
    bool storedValue = false;
    std::shared_ptr<KThread> thread;
    DWORD exitCode = 0;
    std::vector<KRef> ownedMutexes;  // each once, however often it was entered
};

thread_local ThreadRecord* tRecord = nullptr;  // trivially destructible on purpose
thread_local DWORD tLastError = 0;
thread_local DWORD tThreadId = 0;

std::atomic<DWORD> gNextThreadId{1};

struct ModuleEntry {
    HINSTANCE module;
    W32DllEntryProc entry;
};

std::mutex& ModuleMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}
std::vector<ModuleEntry>& Modules() {
    static std::vector<ModuleEntry>* v = new std::vector<ModuleEntry>;
    return *v;
}

void ThreadEnded(void* value);

pthread_key_t RecordKey() {
    static pthread_key_t key = [] {
        pthread_key_t k;
        pthread_key_create(&k, &ThreadEnded);
        return k;
    }();
    return key;
}

ThreadRecord* CurrentRecord() {
    if (!tRecord) {
        tRecord = new ThreadRecord;
        pthread_setspecific(RecordKey(), tRecord);
    }
    return tRecord;
}

void ThreadEnded(void* value) {
    ThreadRecord* record = static_cast<ThreadRecord*>(value);
    tRecord = record;  // keeps TlsGetValue/TlsSetValue working for the handlers
    if (record->storedValue) {
        std::vector<ModuleEntry> modules;
        {
            std::lock_guard<std::mutex> lock(ModuleMutex());
            modules = Modules();
        }
        for (const ModuleEntry& m : modules) m.entry(m.module, DLL_THREAD_DETACH, nullptr);
    }
    std::shared_ptr<KThread> thread = std::move(record->thread);
    const DWORD exitCode = record->exitCode;
    // Dropped after the lock is released (an object's destructor may need it).
    std::vector<KRef> owned = std::move(record->ownedMutexes);
    tRecord = nullptr;
    delete record;
    WaitGuard guard;
    // Abandoned before the thread's handle is signalled, as Windows does: a
    // thread that waits for the handle and then for the mutex sees it abandoned.
    AbandonMutexes(owned, tThreadId);
    if (thread) {
        thread->exitCode = exitCode;
        thread->ended = true;
        NotifyObject(thread.get());
    }
    guard.Unlock();
}

bool IndexLive(DWORD index, uint32_t& generation) {
    if (index >= kTlsSlots) return false;
    generation = gIndexGeneration[index].load(std::memory_order_acquire);
    return (generation & 1u) != 0;
}

}  // namespace

std::vector<KRef>& OwnedMutexes() { return CurrentRecord()->ownedMutexes; }

void BindCurrentThread(std::shared_ptr<KThread> thread) { CurrentRecord()->thread = std::move(thread); }

void SetCurrentThreadExitCode(DWORD code) {
    if (tRecord) tRecord->exitCode = code;
}

void SetCurrentThreadIdValue(DWORD id) { tThreadId = id; }

DWORD NewThreadId() {
    DWORD id = gNextThreadId.fetch_add(1, std::memory_order_relaxed);
    if (id == 0) id = gNextThreadId.fetch_add(1, std::memory_order_relaxed);
    return id;
}

}  // namespace w32

using namespace w32;

extern "C" {

W32API DWORD WINAPI GetLastError(void) { return tLastError; }
W32API void WINAPI SetLastError(DWORD code) { tLastError = code; }

W32API DWORD WINAPI GetCurrentThreadId(void) {
    if (!tThreadId) tThreadId = NewThreadId();
    return tThreadId;
}

W32API DWORD WINAPI TlsAlloc(void) {
    std::lock_guard<std::mutex> lock(gIndexMutex);
    for (DWORD i = 0; i < kTlsSlots; ++i) {
        uint32_t g = gIndexGeneration[i].load(std::memory_order_relaxed);
        if ((g & 1u) == 0) {
            gIndexGeneration[i].store(g + 1, std::memory_order_release);
            return i;
        }
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return TLS_OUT_OF_INDEXES;
}

W32API BOOL WINAPI TlsFree(DWORD index) {
    std::lock_guard<std::mutex> lock(gIndexMutex);
    uint32_t g;
    if (!IndexLive(index, g)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    gIndexGeneration[index].store(g + 1, std::memory_order_release);
    return TRUE;
}

W32API LPVOID WINAPI TlsGetValue(DWORD index) {
    uint32_t g;
    if (!IndexLive(index, g)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    if (!tRecord) return nullptr;
    const Slot& s = tRecord->slots[index];
    return s.generation == g ? s.value : nullptr;
}

W32API BOOL WINAPI TlsSetValue(DWORD index, LPVOID value) {
    uint32_t g;
    if (!IndexLive(index, g)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!tRecord && !value) return TRUE;  // nothing stored yet; NULL is the default
    ThreadRecord* r = CurrentRecord();
    r->slots[index] = Slot{value, g};
    if (value) r->storedValue = true;
    return TRUE;
}

W32API void Win32CompatRegisterModule(HINSTANCE module, W32DllEntryProc entry) {
    if (!entry) return;
    std::lock_guard<std::mutex> lock(ModuleMutex());
    for (ModuleEntry& m : Modules()) {
        if (m.module == module) {
            m.entry = entry;
            return;
        }
    }
    Modules().push_back(ModuleEntry{module, entry});
}

W32API void Win32CompatUnregisterModule(HINSTANCE module) {
    std::lock_guard<std::mutex> lock(ModuleMutex());
    std::vector<ModuleEntry>& v = Modules();
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (it->module == module) {
            v.erase(it);
            return;
        }
    }
}

}  // extern "C"
