// The stand-in's tick-count hook: a fixed value on every thread while set,
// the clock again once cleared.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

TEST(TickCountOverride, FixesTheValueOnEveryThreadUntilCleared) {
    const DWORD fixed = 0xFFFFFFF0u;
    Win32CompatSetTickCountOverride(&fixed);
    EXPECT_EQ(GetTickCount(), fixed);
    Sleep(5);
    EXPECT_EQ(GetTickCount(), fixed);
    DWORD seen = 0;
    std::thread other([&] { seen = GetTickCount(); });
    other.join();
    EXPECT_EQ(seen, fixed);

    Win32CompatSetTickCountOverride(nullptr);
    const DWORD before = GetTickCount();
    Sleep(20);
    EXPECT_GE(GetTickCount() - before, 19u);
}
