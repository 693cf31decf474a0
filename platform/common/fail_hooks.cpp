// Failure injection of the stand-in: pending failures by function name.
#include "common/fail_hooks.h"

#include <windows.h>

#include <map>
#include <mutex>
#include <string>

namespace {

struct FailureTable {
    std::mutex lock;
    std::map<std::string, int> countdown;  // name -> calls until the failing one (1 = next)
    bool any = false;
};

FailureTable& Table() {
    static FailureTable* table = new FailureTable;  // outlives static destructors
    return *table;
}

}  // namespace

namespace w32 {

bool ConsumeFailure(const char* name) {
    FailureTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    if (!t.any) return false;
    auto it = t.countdown.find(name);
    if (it == t.countdown.end()) return false;
    if (--it->second > 0) return false;
    t.countdown.erase(it);
    t.any = !t.countdown.empty();
    return true;
}

}  // namespace w32

extern "C" {

W32API void Win32CompatFailCall(const char* name, int nth) {
    if (!name || nth < 1) return;
    FailureTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.countdown[name] = nth;
    t.any = true;
}

W32API void Win32CompatFailNext(const char* name) { Win32CompatFailCall(name, 1); }

W32API void Win32CompatClearFailures(void) {
    FailureTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.countdown.clear();
    t.any = false;
}

}  // extern "C"
