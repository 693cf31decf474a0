/*
 * Keeps each thread's error record and turns it into text. RecordError formats a dated line, runs
 * the thread's callback, appends the line through AddErrorMessage and stores the code;
 * GetErrorListText later joins the held lines into one global block. These three work on the state
 * from GetThreadState and record or return nothing when it is NULL. DebugPrint stands apart and
 * touches no thread state.
 */
#include "core/errors.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/thread_state.h"

namespace {

constexpr size_t kMaxHeldBeforeAppend = 50;  // so at most 51 remain after an append
constexpr const char* kUnspecifiedFunction = "(unspecified function)";

void AppendTwoDigits(std::string& out, int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, value < 10 ? "0%d" : "%d", value);
    out += buf;
}

}  // namespace

std::string FormatTimeStamp() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    std::string s;
    AppendTwoDigits(s, t.wHour);
    s += ':';
    AppendTwoDigits(s, t.wMinute);
    s += ':';
    AppendTwoDigits(s, t.wSecond);
    return s;
}

void AddErrorMessage(const char* text, uint32_t code, uint32_t level) {
    ThreadState* ts = GetThreadState();
    if (!ts) return;
    while (ts->errorList.size() > kMaxHeldBeforeAppend) ts->errorList.pop_front();
    ErrorMessage m;
    m.text = text ? text : "";
    m.code = code;
    m.level = level;
    ts->errorList.push_back(std::move(m));
}

void RecordError(uint32_t code, const char* functionName, const char* extraText) {
    ThreadState* ts = GetThreadState();
    if (!ts) return;
    if (code != 0) {
        const std::string stamp = FormatTimeStamp();
        const char* name = functionName ? functionName : kUnspecifiedFunction;
        char line[1000];
        if (extraText)
            std::snprintf(line, sizeof line, "Error %d in %s (%s) [%s]", static_cast<int>(code), name, stamp.c_str(),
                          extraText);
        else
            std::snprintf(line, sizeof line, "Error %d in %s (%s)", static_cast<int>(code), name, stamp.c_str());
        // Runs before the append, so a callback that reads the list does not find this error there
        // yet.
        if (ts->errorCallback) {
            ts->errorCallback(code, name, ts->errorUser);
            // The callback may have ended the thread's state (px6_ThreadExit).
            ts = GetThreadState();
            if (!ts) return;
        }
        AddErrorMessage(line, code, 3);
    }
    // Reached for code 0 as well, so a successful operation clears the thread's previous error.
    ts->lastError = code;
}

void GetErrorListText(HGLOBAL* block, uint32_t* size) {
    *block = nullptr;
    *size = 0;
    ThreadState* ts = GetThreadState();
    if (!ts || ts->errorList.empty()) return;
    // Starts at 1 for the closing NUL; each message then adds its length and a newline, so "ab"
    // and "c" give 1 + 3 + 2 = 6.
    uint64_t total = 1;
    for (const ErrorMessage& m : ts->errorList) total += m.text.size() + 1;
    HGLOBAL mem = px::AllocGlobalZeroed(total);
    if (!mem) return;
    char* p = static_cast<char*>(mem);
    for (const ErrorMessage& m : ts->errorList) {
        std::memcpy(p, m.text.data(), m.text.size());
        p += m.text.size();
        *p++ = '\n';
    }
    *p = '\0';
    *block = mem;
    *size = static_cast<uint32_t>(total);
}

void DebugPrint(const char* format, ...) {
    char buf[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    buf[sizeof buf - 1] = '\0';
    OutputDebugStringA(buf);
}

namespace px {

HGLOBAL AllocGlobalZeroed(uint64_t bytes) {
    // Compared in 64 bits before the cast, because a 32-bit SIZE_T would cut a larger total down
    // to a small request.
    if (bytes >= kGlobalAllocLimit) return nullptr;
    return GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, static_cast<SIZE_T>(bytes));
}

}  // namespace px
