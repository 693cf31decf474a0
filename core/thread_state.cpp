/*
 * Keeps one lazily created state per thread in a TLS slot, and lists the states under a lock so
 * that the manager's destructor can free those still held by threads. The free functions reach the
 * state through GetThreadState, which yields NULL while the manager is not alive; they then skip
 * their work. Operation depth is counted per thread, so a raise needs its matching leave on the
 * same thread. Thread detach releases the state through DllMain.
 */
#include "core/thread_state.h"

#include "codecs/png/png_text.h"
#include "formats/frame_records.h"
#include "geometry/transform_base.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "codecs/jpeg/jpeg_markers.h"

namespace {

// False before the manager is built and after it is destroyed, so that a
// thread ending during process shutdown does not touch a dead manager.
std::atomic<bool> g_managerAlive{false};

}  // namespace

// A failed allocation leaves gif null instead of throwing; Get checks for that and discards the
// state.
ThreadState::ThreadState() : gif(new (std::nothrow) GifFrameList()) {}

ThreadState::~ThreadState() {
    DeleteTransforms(transforms);
    errorList.clear();
    outputIccProfile.Release();
    if (gif) gif->Clear();
    ClearIconFrames(iconFramesToWrite);
    ClearIconFrames(iconFramesRead);
    psdOutputResources.Release();
    qorInputTags.Clear();
    zev.inputTags.Clear();
    zev.outputTags.Clear();
    zev.inputText1.clear();
    zev.inputText2.clear();
    zev.outputText1.clear();
    zev.outputText2.clear();
    for (PXArray<unsigned char>& tag : tiffWrite.binaryTags) tag.Release();
    tiffWrite.software.clear();
    jpeg.outputMarkers.Clear();
    jpeg.inputMarkers.Clear();
    jpeg.outputComments.Clear();
    jpeg.inputComments.Clear();
    px::ClearPngOutputTexts(png);
    px::ClearPngInputTexts(png);
}

CPXThreadStateManager::CPXThreadStateManager() : tlsIndex_(TlsAlloc()) {
    InitializeCriticalSection(&lock_);
    g_managerAlive.store(true);
}

CPXThreadStateManager::~CPXThreadStateManager() {
    // Cleared first, so that GetThreadState calls made while the states are being deleted return
    // NULL instead of using the freed slot.
    g_managerAlive.store(false);
    if (tlsIndex_ != TLS_OUT_OF_INDEXES) TlsFree(tlsIndex_);
    EnterCriticalSection(&lock_);
    for (ThreadState* s : states_) delete s;
    states_.clear();
    LeaveCriticalSection(&lock_);
    DeleteCriticalSection(&lock_);
}

ThreadState* CPXThreadStateManager::Get() {
    if (tlsIndex_ == TLS_OUT_OF_INDEXES) return nullptr;
    // The slot's value belongs to the calling thread, so an existing state is returned without
    // taking the lock.
    if (void* v = TlsGetValue(tlsIndex_)) return static_cast<ThreadState*>(v);
    ThreadState* s = new (std::nothrow) ThreadState();
    if (!s || !s->gif) {
        delete s;
        return nullptr;
    }
    if (!TlsSetValue(tlsIndex_, s)) {
        delete s;
        return nullptr;
    }
    EnterCriticalSection(&lock_);
    try {
        states_.push_back(s);
    } catch (...) {
        // The state still works for this thread; it is freed when the thread
        // releases it.
    }
    LeaveCriticalSection(&lock_);
    return s;
}

bool CPXThreadStateManager::HasState() const {
    return tlsIndex_ != TLS_OUT_OF_INDEXES && TlsGetValue(tlsIndex_) != nullptr;
}

void CPXThreadStateManager::ReleaseCurrent() {
    if (tlsIndex_ == TLS_OUT_OF_INDEXES) return;
    ThreadState* s = static_cast<ThreadState*>(TlsGetValue(tlsIndex_));
    if (!s) return;
    // The slot is emptied before the delete so that it never points at a freed state; if that
    // fails, the state is kept.
    if (!TlsSetValue(tlsIndex_, nullptr)) return;
    // Thread end (DllMain's thread detach and px6_ThreadExit): the JPEG lists
    // are emptied by the same code as their clear exports.
    px::ClearJpegLists(s->jpeg);
    EnterCriticalSection(&lock_);
    // Does nothing for a state that Get could not list; the delete below still frees it.
    states_.remove(s);
    delete s;
    LeaveCriticalSection(&lock_);
}

size_t CPXThreadStateManager::LiveCount() {
    EnterCriticalSection(&lock_);
    size_t n = states_.size();
    LeaveCriticalSection(&lock_);
    return n;
}

ThreadState* GetThreadState() {
    if (!g_managerAlive.load(std::memory_order_acquire)) return nullptr;
    return CPXThreadStateManager::Instance().Get();
}

bool HasProgressCallback() {
    ThreadState* ts = GetThreadState();
    return ts && ts->progressCallback != nullptr;
}

void SetProgressCallback(ProgressCallback callback, UINT_PTR user) {
    ThreadState* ts = GetThreadState();
    if (!ts) return;
    ts->progressCallback = callback;
    ts->progressUser = user;
}

void BeginOperation(OperationStatus& status) {
    status.error = 0;
    if (ThreadState* ts = GetThreadState()) ++ts->operationDepth;
}

void LeaveOperation() {
    // The test for 0 keeps an unmatched leave from wrapping the unsigned depth to 0xFFFFFFFF.
    if (ThreadState* ts = GetThreadState())
        if (ts->operationDepth > 0) --ts->operationDepth;
}

OperationScope::OperationScope() : active_(true) {
    if (ThreadState* ts = GetThreadState()) ++ts->operationDepth;
}

OperationScope::~OperationScope() { Leave(); }

// Lowers the depth at most once per scope: in an inner scope at depth 2, an early Leave gives 1
// and the destructor then changes nothing, so the outer operation stays counted.
void OperationScope::Leave() {
    if (!active_) return;
    active_ = false;
    LeaveOperation();
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason != DLL_THREAD_DETACH) return TRUE;
    if (!g_managerAlive.load(std::memory_order_acquire)) return TRUE;
    CPXThreadStateManager& m = CPXThreadStateManager::Instance();
    // Get would create a state, so a thread without one leaves here before anything is allocated.
    if (!m.HasState()) return TRUE;
    if (ThreadState* ts = m.Get()) {
        // The same clearing as px6_ClearPNGInputText and px6_ClearPNGOutputText.
        px::ClearPngInputTexts(ts->png);
        px::ClearPngOutputTexts(ts->png);
    }
    m.ReleaseCurrent();
    return TRUE;
}
