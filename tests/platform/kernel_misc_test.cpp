// Rectangles, clocks and the debug sink.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

// Checks rectangle arithmetic, the local and system clocks, the tick and performance counters, and
// the collected debug text. The rectangle cases build their values with R and compare them through
// Same, which turns the BOOL of EqualRect into a bool. The time and debug cases change state that
// outlasts a single call, an overridden local time and a log, so each of them undoes its change
// once it has been checked.
RECT R(LONG l, LONG t, LONG r, LONG b) { return RECT{l, t, r, b}; }
bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

TEST(Rect, IntersectAndUnion) {
    struct Case {
        RECT a, b;
        BOOL intersects;
        RECT intersection;
        BOOL unionNonEmpty;
        RECT unionRect;
    };
    // In the first row the intersection takes the larger left and top (5, 5) and the smaller right
    // and bottom (10, 10), while the union takes the opposite extremes. An empty or inverted
    // operand adds nothing to a union, so the other rectangle comes back unchanged, and two empty
    // ones give all zeros.
    const Case cases[] = {
        {R(0, 0, 10, 10), R(5, 5, 15, 15), TRUE, R(5, 5, 10, 10), TRUE, R(0, 0, 15, 15)},
        {R(0, 0, 10, 10), R(10, 0, 20, 10), FALSE, R(0, 0, 0, 0), TRUE, R(0, 0, 20, 10)},  // touching edges
        {R(0, 0, 10, 10), R(2, 2, 4, 4), TRUE, R(2, 2, 4, 4), TRUE, R(0, 0, 10, 10)},
        {R(0, 0, 10, 10), R(3, 3, 3, 8), FALSE, R(0, 0, 0, 0), TRUE, R(0, 0, 10, 10)},  // empty b
        {R(5, 5, 1, 1), R(0, 0, 2, 2), FALSE, R(0, 0, 0, 0), TRUE, R(0, 0, 2, 2)},      // inverted a
        {R(1, 1, 1, 5), R(2, 2, 9, 2), FALSE, R(0, 0, 0, 0), FALSE, R(0, 0, 0, 0)},
        {R(-10, -10, -1, -1), R(-5, -20, 30, -2), TRUE, R(-5, -10, -1, -2), TRUE, R(-10, -20, 30, -1)},
    };
    for (const Case& c : cases) {
        // No row expects the 7s, so a call that returns FALSE without writing its output fails the
        // comparison. They are put back before the union for the same reason.
        RECT out = R(7, 7, 7, 7);
        EXPECT_EQ(IntersectRect(&out, &c.a, &c.b), c.intersects);
        EXPECT_TRUE(Same(out, c.intersection));
        EXPECT_EQ(IntersectRect(&out, &c.b, &c.a), c.intersects);
        out = R(7, 7, 7, 7);
        EXPECT_EQ(UnionRect(&out, &c.a, &c.b), c.unionNonEmpty);
        EXPECT_TRUE(Same(out, c.unionRect)) << out.left << "," << out.top << "," << out.right << "," << out.bottom;
    }
    RECT r = R(0, 0, 1, 1);
    EXPECT_FALSE(IntersectRect(nullptr, &r, &r));
    EXPECT_FALSE(UnionRect(&r, nullptr, &r));
}

TEST(Rect, SmallOperations) {
    RECT r;
    EXPECT_TRUE(SetRect(&r, 1, 2, 5, 7));
    EXPECT_TRUE(Same(r, R(1, 2, 5, 7)));
    EXPECT_FALSE(IsRectEmpty(&r));
    EXPECT_TRUE(OffsetRect(&r, -1, 3));
    EXPECT_TRUE(Same(r, R(0, 5, 4, 10)));
    // Each edge moves separately: left 0 - 2, right 4 + 2, top 5 + 1 and bottom 10 - 1. A negative
    // amount shrinks that axis.
    EXPECT_TRUE(InflateRect(&r, 2, -1));
    EXPECT_TRUE(Same(r, R(-2, 6, 6, 9)));
    RECT c;
    EXPECT_TRUE(CopyRect(&c, &r));
    EXPECT_TRUE(Same(c, r));
    EXPECT_TRUE(SetRectEmpty(&c));
    EXPECT_TRUE(IsRectEmpty(&c));
    RECT flat = R(0, 0, 5, 0), inverted = R(3, 0, 2, 4);
    EXPECT_TRUE(IsRectEmpty(&flat));
    EXPECT_TRUE(IsRectEmpty(&inverted));

    const RECT box = R(0, 0, 3, 2);
    struct Pt {
        LONG x, y;
        BOOL in;
    };
    // Left and top edges count as inside, right and bottom edges do not, so (2, 1) is the last
    // whole point in this 3 by 2 box.
    for (Pt p : {Pt{0, 0, TRUE}, Pt{2, 1, TRUE}, Pt{3, 1, FALSE}, Pt{2, 2, FALSE}, Pt{-1, 0, FALSE}})
        EXPECT_EQ(PtInRect(&box, POINT{p.x, p.y}), p.in) << p.x << "," << p.y;

    RECT far = R(INT32_MAX - 1, 0, INT32_MAX, 1);
    EXPECT_TRUE(OffsetRect(&far, 2, 0));  // wraps, no overflow trap
    // INT32_MAX - 1 plus 2 is one past the largest LONG, which comes round to the smallest.
    EXPECT_EQ(far.left, INT32_MIN);

    EXPECT_FALSE(SetRect(nullptr, 0, 0, 1, 1));
    EXPECT_FALSE(CopyRect(nullptr, &box));
    EXPECT_FALSE(OffsetRect(nullptr, 1, 1));
    EXPECT_FALSE(InflateRect(nullptr, 1, 1));
    EXPECT_FALSE(PtInRect(nullptr, POINT{0, 0}));
    EXPECT_FALSE(EqualRect(nullptr, &box));
}

TEST(Time, LocalTimeOverrideAndClocks) {
    // The third field of SYSTEMTIME is the day of the week, so 2 is the weekday and 9 is the day
    // of the month.
    SYSTEMTIME fixed{2021, 3, 2, 9, 14, 5, 6, 789};
    Win32CompatSetLocalTimeOverride(&fixed);
    SYSTEMTIME t{};
    GetLocalTime(&t);
    EXPECT_EQ(t.wYear, 2021);
    EXPECT_EQ(t.wMonth, 3);
    EXPECT_EQ(t.wDay, 9);
    EXPECT_EQ(t.wHour, 14);
    EXPECT_EQ(t.wMilliseconds, 789);
    // Null ends the override. The year checks that follow depend on the machine's own clock being
    // set to 2024 or later.
    Win32CompatSetLocalTimeOverride(nullptr);
    GetLocalTime(&t);
    EXPECT_GE(t.wYear, 2024);
    EXPECT_GE(t.wMonth, 1);
    EXPECT_LE(t.wMonth, 12);
    EXPECT_LE(t.wMilliseconds, 999);
    GetSystemTime(&t);
    EXPECT_GE(t.wYear, 2024);

    LONGLONG f = 0, c1 = 0, c2 = 0;
    EXPECT_TRUE(QueryPerformanceFrequency(&f));
    EXPECT_GT(f, 0);
    EXPECT_TRUE(QueryPerformanceCounter(&c1));
    DWORD tick = GetTickCount();
    Sleep(20);
    EXPECT_TRUE(QueryPerformanceCounter(&c2));
    // Counts times 1000 divided by the frequency gives milliseconds. The division truncates, so
    // the bound sits one below the 20 that were slept.
    EXPECT_GE((c2 - c1) * 1000 / f, 19);
    // Unsigned subtraction gives the right elapsed time even if the tick count wraps during the
    // sleep.
    EXPECT_GE(GetTickCount() - tick, 19u);
}

TEST(DebugOutput, CollectsFromAllThreadsAndClears) {
    Win32CompatClearDebugOutput();
    EXPECT_STREQ(Win32CompatGetDebugOutput(), "");
    OutputDebugStringA("first\n");
    OutputDebugStringA(nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 100; ++i) OutputDebugStringA("x");
        });
    for (auto& t : threads) t.join();
    std::string log = Win32CompatGetDebugOutput();
    // Four threads write 100 letters each. As the letters are all the same, their interleaving
    // does not matter, but a lost write would shorten the text. The null string adds nothing.
    EXPECT_EQ(log, "first\n" + std::string(400, 'x'));
    Win32CompatClearDebugOutput();
    EXPECT_STREQ(Win32CompatGetDebugOutput(), "");
}

}  // namespace
