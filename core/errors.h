// Error recording: the thread's last error, the error callback and the
// dated error list; the library's internal exception.
#pragma once

#include <windows.h>

#include <cstdint>
#include <exception>
#include <string>

#include "px6/px6_errors.h"

struct ErrorMessage {
    std::string text;
    uint32_t code = 0;
    uint32_t level = 0;  // 3 error, 2 warning
};

// The library's internal exception: an error code and a message. Thrown by
// the library error handlers and caught inside the bodies.
class PXException : public std::exception {
public:
    explicit PXException(const char* message) : code_(0), message_(message ? message : "") {}
    PXException(const char* message, uint32_t code) : code_(code), message_(message ? message : "") {}
    PXException(const PXException&) = default;
    ~PXException() override = default;
    const char* what() const noexcept override { return message_.c_str(); }
    uint32_t Code() const { return code_; }

private:
    uint32_t code_;
    std::string message_;
};

// Records an operation's result on the calling thread: a non-zero code goes
// to the error callback and the error list; the code becomes the last error.
void RecordError(uint32_t code, const char* functionName, const char* extraText);

// Appends one line to the calling thread's error list (keeps the newest 51).
void AddErrorMessage(const char* text, uint32_t code, uint32_t level);

// Local time as h:m:s, each below 10 with a leading 0 ("09:05:41").
std::string FormatTimeStamp();

// Body of px6_GetErrorList.
void GetErrorListText(HGLOBAL* block, uint32_t* size);

// Formats at most 1023 characters and passes them to OutputDebugStringA.
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace px {
// Largest block the library hands out (requests of this size or more are refused).
constexpr uint64_t kGlobalAllocLimit = 0x7FFDEFFFu;
// A zero-filled fixed global block of `bytes`, or NULL when refused.
HGLOBAL AllocGlobalZeroed(uint64_t bytes);
}  // namespace px
