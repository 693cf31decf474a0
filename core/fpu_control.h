// The x87 control word under which the library computes.
//
// Scalar float and double code uses SSE, but `long double` (the weights of
// the real-valued blends, for instance) is x87 arithmetic, whose precision
// and rounding follow the x87 control word of the running thread. That word
// is the caller's: on Windows a program's main thread may run with 64-bit
// precision and every other thread (the pool's workers too) starts with
// 53-bit precision. The library sets the x86-64 Linux default (0x037F: all
// exceptions masked, 64-bit precision, round to nearest) for the time of an
// export and for its own worker threads, so results are the same on every
// thread and platform, and gives the caller's word back afterwards.
#pragma once

#include <cstdint>

namespace px {

class X87ControlScope {
public:
#if defined(__i386__) || defined(__x86_64__)
    X87ControlScope() {
        __asm__ volatile("fnstcw %0" : "=m"(saved_));
        if (saved_ != kLibraryWord) __asm__ volatile("fldcw %0" : : "m"(kLibraryWord));
    }
    ~X87ControlScope() {
        if (saved_ != kLibraryWord) __asm__ volatile("fldcw %0" : : "m"(saved_));
    }
#endif
    X87ControlScope(const X87ControlScope&) = delete;
    X87ControlScope& operator=(const X87ControlScope&) = delete;

    static constexpr uint16_t kLibraryWord = 0x037F;

private:
    uint16_t saved_ = kLibraryWord;
};

}  // namespace px
