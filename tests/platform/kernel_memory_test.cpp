// Global memory, the process heap and the per-thread last error.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <thread>

namespace {

// Exercises global memory blocks, one process-heap allocation and the thread's last error by
// calling the Win32 functions directly and checking what they return. The global-memory cases take
// blocks through allocating, locking, resizing and freeing, and also cover refused requests. The
// cases share no blocks, but a check of GetLastError has to come straight after the call that
// failed, before another call can change the code.
TEST(GlobalMemory, ZeroInitSizeAndFree) {
    for (UINT flags : {GMEM_FIXED | GMEM_ZEROINIT, GMEM_MOVEABLE | GMEM_ZEROINIT}) {
        HGLOBAL h = GlobalAlloc(flags, 1000);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(GlobalSize(h), 1000u);
        auto* p = static_cast<unsigned char*>(GlobalLock(h));
        // Both passes, the movable one included, expect the lock to return the handle value
        // itself, so handle and address are interchangeable here.
        ASSERT_EQ(static_cast<void*>(p), h);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(p[i], 0) << i;
        GlobalUnlock(h);
        EXPECT_EQ(GlobalFree(h), nullptr);
    }
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
    HGLOBAL empty = GlobalAlloc(GPTR, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GlobalSize(empty), 0u);
    GlobalFree(empty);
}

TEST(GlobalMemory, ForeignPointerIsRefused) {
    alignas(16) unsigned char buffer[64] = {};
    // This address is 16-byte aligned like a real block but was never allocated, so alignment
    // alone cannot be the reason for the refusal. GlobalFree reports failure by returning its
    // argument.
    void* inside = buffer + 16;
    EXPECT_EQ(GlobalFree(inside), inside);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalSize(inside), 0u);
    EXPECT_EQ(GlobalReAlloc(inside, 10, 0), nullptr);
}

TEST(GlobalMemory, ReAllocKeepsContentAndZeroFillsGrowth) {
    auto* p = static_cast<unsigned char*>(GlobalAlloc(GMEM_FIXED, 100));
    ASSERT_NE(p, nullptr);
    // The bytes run from 1 to 100, so none is zero and kept content cannot be confused with
    // zero-filled growth.
    for (int i = 0; i < 100; ++i) p[i] = static_cast<unsigned char>(i + 1);
    auto* q = static_cast<unsigned char*>(GlobalReAlloc(p, 100000, GMEM_MOVEABLE | GMEM_ZEROINIT));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(GlobalSize(q), 100000u);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(q[i], i + 1);
    for (int i = 100; i < 100000; ++i) ASSERT_EQ(q[i], 0) << i;
    auto* r = static_cast<unsigned char*>(GlobalReAlloc(q, 50, GMEM_MOVEABLE));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(GlobalSize(r), 50u);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(r[i], i + 1);
    GlobalFree(r);
}

TEST(GlobalMemory, ImpossibleRequestsGiveNullAndKeepTheOldBlock) {
    // The first two sizes would wrap if a header were added unchecked: SIZE_MAX - 8 plus 16 gives
    // 7.
    for (SIZE_T huge : {SIZE_MAX, SIZE_MAX - 8, SIZE_T(1) << 62, SIZE_T(0x80000000u)}) {
        EXPECT_EQ(GlobalAlloc(GPTR, huge), nullptr) << huge;
        EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    }
    auto* p = static_cast<unsigned char*>(GlobalAlloc(GMEM_FIXED, 8));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "abcdefg", 8);
    // The result is not stored in p, because p still owns the block when the resize fails.
    EXPECT_EQ(GlobalReAlloc(p, SIZE_MAX, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalSize(p), 8u);
    EXPECT_STREQ(reinterpret_cast<char*>(p), "abcdefg");
    GlobalFree(p);
}

TEST(ProcessHeap, ZeroMemoryFlag) {
    HANDLE heap = GetProcessHeap();
    ASSERT_NE(heap, nullptr);
    auto* p = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 333));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 333; ++i) ASSERT_EQ(p[i], 0);
    EXPECT_TRUE(HeapFree(heap, 0, p));
    EXPECT_EQ(HeapAlloc(heap, 0, SIZE_MAX), nullptr);
}

TEST(LastError, IsPerThread) {
    SetLastError(1234);
    DWORD other = 0;
    std::thread([&] {
        other = GetLastError();
        SetLastError(99);
    }).join();
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(GetLastError(), 1234u);
}

}  // namespace
