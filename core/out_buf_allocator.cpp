/*
 * Allocates, resizes and frees blocks either through the calling thread's callbacks or as global
 * memory. Alloc records which way was taken in usesCallbacks_, and Realloc and Free follow that
 * record. The callbacks are looked up afresh on each call, so the ones that made a block must
 * still be set on the thread that resizes or frees it.
 */
#include "core/out_buf_allocator.h"

#include "core/errors.h"
#include "core/thread_state.h"

namespace px {

HGLOBAL ReallocGlobalBlock(HGLOBAL block, uint64_t size) {
    if (!block || size >= kGlobalAllocLimit) return nullptr;
    // GMEM_MOVEABLE lets a fixed block move when it cannot grow in place, so the old address must
    // not be used after success.
    return GlobalReAlloc(block, static_cast<SIZE_T>(size), GMEM_MOVEABLE | GMEM_ZEROINIT);
}

}  // namespace px

namespace {

const FileReadAllocCallbacks* ThreadCallbacks() {
    ThreadState* ts = GetThreadState();
    return ts ? &ts->allocCallbacks : nullptr;
}

}  // namespace

BOOL CPXOutBufAllocator::Alloc(uint32_t size) {
    Clear();
    const FileReadAllocCallbacks* cb = ThreadCallbacks();
    // Once an alloc callback is set, its NULL is final: global memory is not tried instead.
    if (cb && cb->alloc) {
        // The callback's result is trusted; only NULL counts as a failure.
        void* p = cb->alloc(size, cb->user);
        if (p) {
            pointer_ = p;
            usesCallbacks_ = 1;
        }
        return pointer_ != nullptr;
    }
    if (size == 0) return FALSE;
    handle_ = px::AllocGlobalZeroed(size);
    pointer_ = handle_;
    return pointer_ != nullptr;
}

BOOL CPXOutBufAllocator::Realloc(uint32_t size) {
    if (usesCallbacks_) {
        const FileReadAllocCallbacks* cb = ThreadCallbacks();
        if (!cb || !cb->realloc) return FALSE;
        // A NULL result leaves the old block valid: keep it, so that it can
        // still be freed, and report the failure.
        void* p = cb->realloc(pointer_, size, cb->user);
        if (!p) return FALSE;
        pointer_ = p;
        return TRUE;
    }
    if (size == 0) return FALSE;
    // An empty allocator has a NULL handle and fails here, so Alloc has to come first.
    HGLOBAL h = px::ReallocGlobalBlock(handle_, size);
    if (!h) return FALSE;
    handle_ = h;
    pointer_ = h;
    return TRUE;
}

BOOL CPXOutBufAllocator::Free() {
    BOOL result = TRUE;
    if (usesCallbacks_) {
        const FileReadAllocCallbacks* cb = ThreadCallbacks();
        result = (cb && cb->free) ? (cb->free(pointer_, cb->user) == 1) : FALSE;
    } else if (handle_) {
        GlobalFree(handle_);
    }
    // Runs even when the callback reports failure, so a second Free cannot release the same block
    // again.
    Clear();
    return result;
}

void CPXOutBufAllocator::TakeOver(CPXOutBufAllocator& other) {
    if (&other == this) return;
    // Freeing here would release the block the other still names. Two empty allocators also match.
    if (other.pointer_ == pointer_ && other.handle_ == handle_) return;
    Free();
    usesCallbacks_ = other.usesCallbacks_;
    handle_ = other.handle_;
    pointer_ = other.pointer_;
    other.Clear();
}

BOOL CPXInternalAllocator::Alloc(uint32_t size) {
    Clear();
    if (size == 0) return FALSE;
    handle_ = px::AllocGlobalZeroed(size);
    pointer_ = handle_;
    return handle_ != nullptr;
}

BOOL CPXInternalAllocator::Realloc(uint32_t size) {
    if (size == 0) return FALSE;
    HGLOBAL h = px::ReallocGlobalBlock(handle_, size);
    if (!h) return FALSE;
    handle_ = h;
    pointer_ = h;
    return TRUE;
}

BOOL CPXInternalAllocator::Free() {
    if (handle_) GlobalFree(handle_);
    Clear();
    return TRUE;
}
