/*
 * Checks who owns a block while an allocator obtains, resizes, hands over and releases it. The
 * allocator takes its blocks from callbacks in the thread state or, when none are set, from the
 * global heap, and the fixture fills in or clears that shared state around each test. CallerHeap
 * counts the callback calls, so a test can tell which path was taken. The callbacks have to be set
 * before Alloc, and a block must end up with exactly one owner to be freed once.
 */
#include "core/out_buf_allocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/thread_state.h"

namespace {

// A caller's allocator that counts its calls.
struct CallerHeap {
    int allocs = 0;
    int reallocs = 0;
    int frees = 0;
    // Starts at a value no test asks for, so a recorded size of 0 proves that the callback ran.
    DWORD lastSize = 0xFFFFFFFF;
    bool failRealloc = false;
    BOOL freeResult = 1;
};

void* WINAPI HeapAllocCb(DWORD size, UINT_PTR user) {
    auto* h = reinterpret_cast<CallerHeap*>(user);
    ++h->allocs;
    h->lastSize = size;
    // malloc(0) may return null, which the allocator would take for a failure, so at least one
    // byte is requested.
    return std::malloc(size ? size : 1);
}
void* WINAPI HeapReallocCb(void* block, DWORD size, UINT_PTR user) {
    auto* h = reinterpret_cast<CallerHeap*>(user);
    ++h->reallocs;
    // The old block is left untouched, as realloc does when it fails.
    if (h->failRealloc) return nullptr;
    return std::realloc(block, size);
}
BOOL WINAPI HeapFreeCb(void* block, UINT_PTR user) {
    auto* h = reinterpret_cast<CallerHeap*>(user);
    ++h->frees;
    // The block is released before the result is returned, so a test can report a failure without
    // leaking memory.
    std::free(block);
    return h->freeResult;
}

class OutBufAllocatorTest : public ::testing::Test {
protected:
    void SetCallbacks(bool alloc, bool realloc, bool free) {
        FileReadAllocCallbacks& cb = GetThreadState()->allocCallbacks;
        cb.alloc = alloc ? HeapAllocCb : nullptr;
        cb.realloc = realloc ? HeapReallocCb : nullptr;
        cb.free = free ? HeapFreeCb : nullptr;
        // The address of heap travels as an integer, and each callback casts it back to reach the
        // counters.
        cb.user = reinterpret_cast<UINT_PTR>(&heap);
    }
    // The thread state outlives the fixture. Without this reset the next test would call back into
    // a heap that no longer exists.
    void TearDown() override { GetThreadState()->allocCallbacks = FileReadAllocCallbacks{}; }
    CallerHeap heap;
};

TEST_F(OutBufAllocatorTest, GlobalBlocksAreZeroFilledAndLimited) {
    CPXOutBufAllocator a;
    EXPECT_FALSE(a.Alloc(0));
    EXPECT_FALSE(a.Alloc(0x7FFDEFFF));
    EXPECT_EQ(a.Pointer(), nullptr);
    ASSERT_TRUE(a.Alloc(64));
    EXPECT_EQ(a.Handle(), a.Pointer());
    EXPECT_FALSE(a.UsesCallbacks());
    const auto* p = static_cast<const uint8_t*>(a.Pointer());
    for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0);
    // The non-zero fill separates kept bytes from new ones: after growing, byte 63 must still be
    // 0xAB and byte 64 must be 0.
    std::memset(a.Pointer(), 0xAB, 64);
    ASSERT_TRUE(a.Realloc(4096));
    p = static_cast<const uint8_t*>(a.Pointer());
    EXPECT_EQ(p[63], 0xAB);
    EXPECT_EQ(p[64], 0);  // the grown part is zero too
    EXPECT_EQ(p[4095], 0);
    EXPECT_FALSE(a.Realloc(0));
    EXPECT_FALSE(a.Realloc(0x7FFDEFFF));
    EXPECT_EQ(static_cast<const uint8_t*>(a.Pointer())[63], 0xAB);  // a failed resize keeps the block
    EXPECT_TRUE(a.Free());
    EXPECT_EQ(a.Pointer(), nullptr);
    EXPECT_EQ(a.Handle(), nullptr);
}

TEST_F(OutBufAllocatorTest, CallbackBlockIsExactlyTheCallersPointer) {
    SetCallbacks(true, true, true);
    CPXOutBufAllocator a;
    ASSERT_TRUE(a.Alloc(0));  // the caller is asked even for 0 bytes
    EXPECT_EQ(heap.lastSize, 0u);
    EXPECT_TRUE(a.Free());
    ASSERT_TRUE(a.Alloc(100));
    EXPECT_TRUE(a.UsesCallbacks());
    EXPECT_EQ(a.Handle(), a.Pointer());
    ASSERT_TRUE(a.Realloc(200));
    EXPECT_EQ(heap.reallocs, 1);
    EXPECT_TRUE(a.Free());
    // The two allocations are those of 0 and 100 bytes; resizing is counted apart.
    EXPECT_EQ(heap.allocs, 2);
    EXPECT_EQ(heap.frees, 2);
}

TEST_F(OutBufAllocatorTest, FailedCallbackReallocKeepsTheOldBlock) {
    SetCallbacks(true, true, true);
    CPXOutBufAllocator a;
    ASSERT_TRUE(a.Alloc(16));
    void* before = a.Pointer();
    std::memset(before, 7, 16);
    heap.failRealloc = true;
    EXPECT_FALSE(a.Realloc(1 << 20));
    // Overwriting the pointer with the null result would lose the only reference to the block.
    EXPECT_EQ(a.Pointer(), before);
    EXPECT_EQ(static_cast<uint8_t*>(a.Pointer())[15], 7);
    EXPECT_TRUE(a.Free());  // the block is still there to be freed
    EXPECT_EQ(heap.frees, 1);
}

TEST_F(OutBufAllocatorTest, CallbackFreeResultsAndMissingCallbacks) {
    SetCallbacks(true, false, true);
    CPXOutBufAllocator a;
    ASSERT_TRUE(a.Alloc(8));
    EXPECT_FALSE(a.Realloc(16));  // no realloc callback
    heap.freeResult = 2;
    EXPECT_FALSE(a.Free());  // only exactly 1 is success
    // The pointer is cleared even though Free reports failure, so the block cannot be freed twice.
    EXPECT_EQ(a.Pointer(), nullptr);
    EXPECT_EQ(a.Handle(), nullptr);

    SetCallbacks(true, false, false);
    ASSERT_TRUE(a.Alloc(8));
    void* orphan = a.Pointer();
    EXPECT_FALSE(a.Free());  // forgotten, not freed
    EXPECT_EQ(a.Pointer(), nullptr);
    // With no free callback the allocator only drops its pointer. The block came from malloc, so
    // the test releases it with the matching call.
    std::free(orphan);
}

TEST_F(OutBufAllocatorTest, TakeOverAndDetach) {
    CPXOutBufAllocator a, b;
    ASSERT_TRUE(a.Alloc(32));
    void* block = a.Pointer();
    // Taking over from itself must be recognised, or the allocator would free the block it is
    // about to keep.
    a.TakeOver(a);
    EXPECT_EQ(a.Pointer(), block);
    b.TakeOver(a);
    EXPECT_EQ(b.Pointer(), block);
    EXPECT_EQ(a.Pointer(), nullptr);
    b.TakeOver(b);
    EXPECT_EQ(b.Pointer(), block);

    // Detach forgets the block without freeing it.
    CPXOutBufAllocator c;
    ASSERT_TRUE(c.Alloc(8));
    // The handle is saved first because Detach clears it. No callbacks are set here, so GlobalFree
    // is the matching release.
    HGLOBAL other = c.Handle();
    c.Detach();
    EXPECT_EQ(c.Pointer(), nullptr);
    GlobalFree(other);

    // Taking over frees the block held before.
    CPXOutBufAllocator d;
    ASSERT_TRUE(d.Alloc(8));
    d.TakeOver(b);
    EXPECT_EQ(d.Pointer(), block);
    EXPECT_EQ(b.Pointer(), nullptr);
    EXPECT_TRUE(d.Free());
}

TEST_F(OutBufAllocatorTest, SameBlockTakeOverDoesNothing) {
    CPXOutBufAllocator a;
    ASSERT_TRUE(a.Alloc(8));
    // Deriving gives access to the protected handle and pointer, which lets the test build two
    // allocators that hold the same block.
    struct Peer : CPXOutBufAllocator {
        void Mirror(const CPXOutBufAllocator& o) {
            handle_ = o.Handle();
            pointer_ = o.Pointer();
        }
    } peer;
    peer.Mirror(a);
    a.TakeOver(peer);
    EXPECT_EQ(a.Pointer(), peer.Pointer());  // neither freed nor cleared
    // The peer lets go first, leaving a as the single owner for the Free that follows.
    peer.Detach();
    EXPECT_TRUE(a.Free());
}

TEST_F(OutBufAllocatorTest, InternalAllocatorIgnoresCallbacksAndFreesItsBlock) {
    SetCallbacks(true, true, true);
    {
        CPXInternalAllocator a;
        // Zero bytes are refused here although callbacks are set, whereas the callback path above
        // passes a size of 0 on.
        EXPECT_FALSE(a.Alloc(0));
        ASSERT_TRUE(a.Alloc(128));
        EXPECT_FALSE(a.UsesCallbacks());
        ASSERT_TRUE(a.Realloc(256));
        EXPECT_EQ(static_cast<uint8_t*>(a.Pointer())[255], 0);
        // A resize to 0 is a failure and not a way to free, so the block stays.
        EXPECT_FALSE(a.Realloc(0));
        EXPECT_NE(a.Pointer(), nullptr);
    }  // the destructor frees (the leak checker of the sanitizer build watches)
    EXPECT_EQ(heap.allocs, 0);
    EXPECT_EQ(heap.frees, 0);
}

TEST(RoundUp, RoundsToTheStep) {
    EXPECT_EQ(RoundUp(0, 4), 0u);
    EXPECT_EQ(RoundUp(1, 4), 4u);
    EXPECT_EQ(RoundUp(8, 4), 8u);
    // A step of 3 is not a power of two, so rounding has to divide and cannot just mask bits: 10
    // becomes 12, while 9 stays.
    EXPECT_EQ(RoundUp(9, 3), 9u);
    EXPECT_EQ(RoundUp(10, 3), 12u);
}

}  // namespace
