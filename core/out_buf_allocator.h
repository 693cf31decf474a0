// Where the blocks that the library hands back to its caller come from.
//
// CPXOutBufAllocator uses the calling thread's file-read allocation
// callbacks when they are set and zero-filled fixed global memory otherwise;
// its destructor leaves the block alone, because readers return it to the
// caller. CPXInternalAllocator always uses global memory and frees its block
// when destroyed (scratch blocks that never reach the caller).
#pragma once

#include <windows.h>

#include <cstdint>

namespace px {
// GlobalReAlloc(block, size, GMEM_MOVEABLE) under the library's block limit
// (requests of kGlobalAllocLimit bytes or more fail without asking the
// system). Bytes beyond the old size are zero-filled. NULL on failure, the
// old block then being untouched.
HGLOBAL ReallocGlobalBlock(HGLOBAL block, uint64_t size);
}  // namespace px

// ((value + step - 1) / step) * step.
inline uint32_t RoundUp(uint32_t value, uint32_t step) { return ((value + step - 1) / step) * step; }

class CPXOutBufAllocator {
public:
    CPXOutBufAllocator() = default;
    CPXOutBufAllocator(const CPXOutBufAllocator&) = delete;
    CPXOutBufAllocator& operator=(const CPXOutBufAllocator&) = delete;
    // Frees nothing: the block outlives the allocator.
    virtual ~CPXOutBufAllocator() = default;

    // A new block of `size` bytes (any block held before is forgotten, not
    // freed). With the thread's alloc callback set the callback is asked,
    // also for 0 bytes; otherwise 0 bytes fail.
    virtual BOOL Alloc(uint32_t size);
    // Resizes the block. On failure the old block stays in place.
    virtual BOOL Realloc(uint32_t size);
    // Releases the block (a callback block through the free callback, TRUE
    // only when that returns 1); the allocator is empty afterwards.
    virtual BOOL Free();
    // Frees the own block and takes over the other's; the other is left
    // empty. Nothing happens when both hold the same block.
    virtual void TakeOver(CPXOutBufAllocator& other);

    // What a reader returns: the pointer for a callback block, else the HGLOBAL.
    HGLOBAL Handle() const { return usesCallbacks_ ? static_cast<HGLOBAL>(pointer_) : handle_; }
    // Forgets the block without freeing it.
    void Detach() { Clear(); }
    void* Pointer() const { return pointer_; }
    bool UsesCallbacks() const { return usesCallbacks_ != 0; }

protected:
    void Clear() {
        usesCallbacks_ = 0;
        handle_ = nullptr;
        pointer_ = nullptr;
    }

    uint8_t usesCallbacks_ = 0;
    HGLOBAL handle_ = nullptr;
    void* pointer_ = nullptr;
};

class CPXInternalAllocator : public CPXOutBufAllocator {
public:
    CPXInternalAllocator() = default;
    ~CPXInternalAllocator() override { CPXInternalAllocator::Free(); }

    BOOL Alloc(uint32_t size) override;
    BOOL Realloc(uint32_t size) override;
    BOOL Free() override;
};
