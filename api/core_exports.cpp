// Exports of library set-up, thread state, errors, callbacks, worker
// settings, SIMD switches, version text and byte swaps.
#include <cstring>

#include "api/export_path.h"
#include "core/settings.h"
#include "core/thread_state.h"
#include "px6.h"

// ---- thread state ----

PX6_EXPORT void PX6_CALL px6_ThreadExit(void) {
    CPXThreadStateManager& m = CPXThreadStateManager::Instance();
    // A thread that has no state skips the release, so the call is harmless on threads that never
    // used the library.
    if (m.HasState()) m.ReleaseCurrent();
}

// Asks the manager directly instead of going through an export wrapper or GetThreadState().
PX6_EXPORT BOOL PX6_CALL px6_ThreadHasTLS(void) { return CPXThreadStateManager::Instance().HasState() ? TRUE : FALSE; }

// ---- errors and callbacks ----

PX6_EXPORT DWORD PX6_CALL px6_GetLastError(void) {
    // Uses WithThreadState because RunExport records an outcome of its own, which would replace
    // the code being read. The result is 0 when there is no state to read.
    return px::WithThreadState<DWORD>(0, [](ThreadState& ts) { return ts.lastError; });
}

PX6_EXPORT void PX6_CALL px6_SetLastError(DWORD code, const char* functionName) {
    // Without a thread state there is nowhere to keep the code, so the call does nothing.
    if (GetThreadState()) RecordError(code, functionName, nullptr);
}

PX6_EXPORT void PX6_CALL px6_GetErrorList(HGLOBAL* block, DWORD* size, DWORD /*reserved*/) {
    // Both outputs are required; if either is null, the other is not touched. They are cleared
    // before the state test, so a thread without state gets a null block and size 0.
    if (!block || !size) return;
    *block = nullptr;
    *size = 0;
    if (!GetThreadState()) return;
    // The length goes through a uint32_t because DWORD may be a different 32-bit type, and a
    // pointer to one does not convert to the other.
    uint32_t n = 0;
    GetErrorListText(block, &n);
    *size = n;
}

PX6_EXPORT void PX6_CALL px6_SetCallback(ProgressCallback callback, UINT_PTR user) {
    px::RunExportVoid(__func__, [&](OperationStatus&) { SetProgressCallback(callback, user); });
}

PX6_EXPORT ProgressCallback PX6_CALL px6_GetCallback(UINT_PTR* user) {
    return px::RunExport<ProgressCallback>(__func__, nullptr, [&](OperationStatus&) {
        ThreadState* ts = GetThreadState();
        // The state is used without a null test, so this relies on RunExport having set one up.
        // The user output is optional.
        if (user) *user = ts->progressUser;
        return ts->progressCallback;
    });
}

PX6_EXPORT void PX6_CALL px6_SetErrorCallback(ErrorCallback callback, UINT_PTR user) {
    px::WithThreadState<int>(0, [&](ThreadState& ts) {
        ts.errorCallback = callback;
        ts.errorUser = user;
        return 0;
    });
}

PX6_EXPORT void PX6_CALL px6_SetFileReadAllocCallbacks(FileReadAllocProc allocProc, FileReadReallocProc reallocProc,
                                                       FileReadFreeProc freeProc, UINT_PTR user) {
    px::RunExportVoid(__func__, [&](OperationStatus&) {
        // All four fields are replaced together, so a new alloc is never left paired with an old
        // free. Null procedures are stored as given.
        FileReadAllocCallbacks& c = GetThreadState()->allocCallbacks;
        c.alloc = allocProc;
        c.realloc = reallocProc;
        c.free = freeProc;
        c.user = user;
    });
}

// ---- set-up and settings ----

PX6_EXPORT void PX6_CALL px6_Initialize(void* /*reserved*/) {
    // The empty body is there for what the wrapper does on entry. The pool starts only if the
    // thread has a state afterwards.
    px::RunExportVoid(__func__, [](OperationStatus&) {});
    if (GetThreadState()) GetWorkerPool().Start();
}

PX6_EXPORT void PX6_CALL px6_InitializeEx(void* /*reserved*/, DWORD flags) {
    px::RunExportVoid(__func__, [](OperationStatus&) {});
    // PX6_INIT_NO_WORKER_POOL holds back only the pool; the wrapper above has already run.
    if (GetThreadState() && !(flags & PX6_INIT_NO_WORKER_POOL)) GetWorkerPool().Start();
}

// Shuts down the pool only; the calling thread's state is released by px6_ThreadExit.
PX6_EXPORT void PX6_CALL px6_Exit(void) { GetWorkerPool().Shutdown(); }

PX6_EXPORT void PX6_CALL px6_SetWorkerThreadCount(DWORD count) {
    px::WithThreadState<int>(0, [&](ThreadState&) {
        // Clamped to 1 to 255: 0 becomes 1 and 300 becomes 255.
        GetLibrarySettings().jobsPerOperation = count == 0 ? 1 : (count > 255 ? 255 : count);
        return 0;
    });
}

PX6_EXPORT void PX6_CALL px6_SetWorkerThreadPoolSize(DWORD count) {
    px::WithThreadState<int>(0, [&](ThreadState&) {
        // The lower limit is 2 here, so 0 and 1 both become 2, and 300 becomes 255. The value is
        // only stored; the pool is not resized by this call.
        GetLibrarySettings().poolSize = count < 2 ? 2 : (count > 255 ? 255 : count);
        return 0;
    });
}

PX6_EXPORT void PX6_CALL px6_SetWorkerThreadTimeout(DWORD milliseconds) {
    px::WithThreadState<int>(0, [&](ThreadState&) {
        GetLibrarySettings().workerTimeout = milliseconds;
        return 0;
    });
}

PX6_EXPORT void PX6_CALL px6_SetWorkerThreadCallbackFrequency(DWORD milliseconds) {
    px::WithThreadState<int>(0, [&](ThreadState&) {
        GetLibrarySettings().progressPeriod = milliseconds;
        return 0;
    });
}

PX6_EXPORT void PX6_CALL px6_SetDebugMessageLevel(DWORD level) {
    px::RunExportVoid(__func__, [&](OperationStatus&) { GetLibrarySettings().debugLevel = level; });
}

// ---- SIMD switches ----

namespace {

// The word and bit that a feature number names, or false for other numbers.
bool FeatureBit(DWORD feature, uint16_t** word, uint16_t* bit) {
    // Numbers 0 to 9 select bits of word1, and 20 to 24 select bits 0 to 4 of word2. Feature 22,
    // for example, gives bit 22 - 20 = 2, the mask 0x0004.
    CpuFeatureFlags& f = GetLibrarySettings().features;
    if (feature <= 9) {
        *word = &f.word1;
        *bit = static_cast<uint16_t>(1u << feature);
        return true;
    }
    if (feature >= 20 && feature <= 24) {
        *word = &f.word2;
        *bit = static_cast<uint16_t>(1u << (feature - 20));
        return true;
    }
    // For 10 to 19 and anything above 24 the outputs stay unset, so callers must test the result
    // before using them.
    return false;
}

}  // namespace

PX6_EXPORT DWORD PX6_CALL px6_GetSIMDSupport(DWORD feature) {
    uint16_t* word;
    uint16_t bit;
    if (!FeatureBit(feature, &word, &bit)) return 0;
    // The masked value can be any single bit, so it is reduced to 1 or 0.
    return (*word & bit) ? 1 : 0;
}

PX6_EXPORT void PX6_CALL px6_DisableSIMDSupport(DWORD feature) {
    uint16_t* word;
    uint16_t bit;
    // The complement is computed as an int, hence the cast back. Clearing feature 1 in 0x0007
    // leaves 0x0005.
    if (FeatureBit(feature, &word, &bit)) *word = static_cast<uint16_t>(*word & ~bit);
}

PX6_EXPORT void PX6_CALL px6_EnableSIMDFunctions(BOOL enable) {
    CpuFeatureFlags& f = GetLibrarySettings().features;
    if (enable) {
        // Switching on runs detection again; the words are not saved when they are cleared below,
        // so there is nothing to restore.
        DetectCpuFeatures(f);
    } else {
        f.word1 = 0;
        f.word2 = 0;
    }
}

// ---- version and byte swaps ----

PX6_EXPORT void PX6_CALL px6_GetPixmoraVersion(char* buffer) {
    px::RunExportVoid(__func__, [&](OperationStatus& st) {
        if (!buffer) {
            st.error = PX_ERR_BADARG;
            return;
        }
        // The buffer must hold at least 20 bytes. The copy below leaves out the terminator, so the
        // text ends at one of these zeros and may be at most 19 characters long.
        std::memset(buffer, 0, 20);
        std::memcpy(buffer, kLibraryVersionText, std::strlen(kLibraryVersionText));
    });
}

PX6_EXPORT void PX6_CALL px6_SwapLong(DWORD* value) {
    if (!value) return;
    // SwapLong works in place on a uint32_t, so the value goes through a local of that type.
    uint32_t v = static_cast<uint32_t>(*value);
    SwapLong(&v);
    *value = v;
}

PX6_EXPORT void PX6_CALL px6_SwapShort(WORD* value) {
    if (value) SwapShort(value);
}
