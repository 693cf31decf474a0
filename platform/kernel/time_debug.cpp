// Clocks and the debug-output sink.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <string>

namespace {

// Supplies the process's clocks and collects its debug text. Tick count and performance counter
// come from the monotonic clock, calendar times from the realtime clock, broken down by the C
// library and repacked by ToSystemTime. GetTickCount and GetLocalTime first consult a process-wide
// override that a setter switches on with a value and off with null. Debug text gathers in one
// mutex-guarded log, which is handed out through a separate snapshot copy.
struct LocalTimeOverride {
    std::mutex mutex;
    bool active = false;
    SYSTEMTIME time{};
};

LocalTimeOverride& Override() {
    // Allocated once and not deleted, so the object stays usable by code that runs during static
    // destruction.
    static LocalTimeOverride* o = new LocalTimeOverride;
    return *o;
}

// The fixed tick count of the test hook: `active` is read before `tick`.
struct TickCountOverride {
    std::atomic<bool> active{false};
    std::atomic<DWORD> tick{0};
};

TickCountOverride& TickOverride() {
    static TickCountOverride* o = new TickCountOverride;
    return *o;
}

struct DebugSink {
    std::mutex mutex;
    std::string log;
    std::string snapshot;  // what Win32CompatGetDebugOutput last returned
};

DebugSink& Sink() {
    static DebugSink* s = new DebugSink;
    return *s;
}

// The log keeps the most recent output only, so a long-running process that
// prints diagnostics does not grow without bound.
constexpr size_t kMaxDebugLog = size_t(4) << 20;

void ToSystemTime(const std::tm& tm, long nanoseconds, LPSYSTEMTIME out) {
    out->wYear = static_cast<WORD>(tm.tm_year + 1900);
    // tm_mon counts from 0 and wMonth from 1, so January goes from 0 to 1. tm_wday needs no shift,
    // as both sides count Sunday as 0.
    out->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    out->wDay = static_cast<WORD>(tm.tm_mday);
    out->wHour = static_cast<WORD>(tm.tm_hour);
    out->wMinute = static_cast<WORD>(tm.tm_min);
    // A leap second can arrive as 60, which SYSTEMTIME has no room for, so it is held at 59.
    out->wSecond = static_cast<WORD>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
    // Truncates: 987654321 ns gives 987 ms, so the result stays within 0 to 999.
    out->wMilliseconds = static_cast<WORD>(nanoseconds / 1000000);
}

}  // namespace

extern "C" {

W32API DWORD WINAPI GetTickCount(void) {
    const TickCountOverride& o = TickOverride();
    // The acquire load pairs with the release store in the setter: a caller that sees active as
    // true also sees the tick stored before it.
    if (o.active.load(std::memory_order_acquire)) return o.tick.load(std::memory_order_relaxed);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // Keeps the low 32 bits, so the count wraps to 0 after 2^32 ms, about 49.7 days. Unsigned
    // subtraction of two readings still gives the right interval across one wrap.
    return static_cast<DWORD>(ms.count());
}

W32API void WINAPI GetLocalTime(LPSYSTEMTIME time) {
    if (!time) return;
    {
        LocalTimeOverride& o = Override();
        std::lock_guard<std::mutex> lock(o.mutex);
        if (o.active) {
            *time = o.time;
            return;
        }
    }
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm tm;
    localtime_r(&now.tv_sec, &tm);
    ToSystemTime(tm, now.tv_nsec, time);
}

// UTC counterpart of GetLocalTime; it reads the real clock even while a local-time override is
// active.
W32API void WINAPI GetSystemTime(LPSYSTEMTIME time) {
    if (!time) return;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm tm;
    gmtime_r(&now.tv_sec, &tm);
    ToSystemTime(tm, now.tv_nsec, time);
}

// Counts nanoseconds, which must stay in step with the 1000000000 per second that
// QueryPerformanceFrequency reports: a difference of 2500000 is 2.5 ms.
W32API BOOL WINAPI QueryPerformanceCounter(LONGLONG* counter) {
    if (!counter) return FALSE;
    *counter = std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count();
    return TRUE;
}

W32API BOOL WINAPI QueryPerformanceFrequency(LONGLONG* frequency) {
    if (!frequency) return FALSE;
    *frequency = 1000000000;
    return TRUE;
}

W32API void Win32CompatSetLocalTimeOverride(const SYSTEMTIME* time) {
    LocalTimeOverride& o = Override();
    std::lock_guard<std::mutex> lock(o.mutex);
    o.active = time != nullptr;
    if (time) o.time = *time;
}

W32API void Win32CompatSetTickCountOverride(const DWORD* tick) {
    TickCountOverride& o = TickOverride();
    // The value goes in before the flag is raised. In the other order a reader could find the
    // override active and still return the old tick.
    if (tick) o.tick.store(*tick, std::memory_order_relaxed);
    o.active.store(tick != nullptr, std::memory_order_release);
}

W32API void WINAPI OutputDebugStringA(LPCSTR text) {
    if (!text) return;
    DebugSink& s = Sink();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.log.append(text);
    // Cuts down to the newest 2 MiB rather than to the limit, so the costly move of the text
    // happens once per 2 MiB or so of output, not on each call after the log fills.
    if (s.log.size() > kMaxDebugLog) s.log.erase(0, s.log.size() - kMaxDebugLog / 2);
}

W32API const char* Win32CompatGetDebugOutput(void) {
    DebugSink& s = Sink();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The caller gets a pointer into this copy, so later OutputDebugStringA calls don't disturb
    // it. It holds until the next call here or to Win32CompatClearDebugOutput, from whichever
    // thread.
    s.snapshot = s.log;
    return s.snapshot.c_str();
}

W32API void Win32CompatClearDebugOutput(void) {
    DebugSink& s = Sink();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.log.clear();
    s.snapshot.clear();
}

}  // extern "C"
