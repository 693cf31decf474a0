// Sample-type dispatch: flags bits 0x600 choose the sample type of typed
// buffers (0 unsigned 8-bit, 0x200 unsigned 16-bit, 0x400 double, 0x600 float).
#pragma once

#include <cstdint>

namespace px {

constexpr uint32_t kSampleTypeMask = 0x600u;
constexpr uint32_t kSampleU8 = 0x000u;
constexpr uint32_t kSampleU16 = 0x200u;
constexpr uint32_t kSampleF64 = 0x400u;
constexpr uint32_t kSampleF32 = 0x600u;

template <typename T>
struct SampleTag {
    using type = T;
};

// Calls f(SampleTag<T>{}) with T chosen by the flags and returns its result:
//   px::DispatchSampleType(flags, [&](auto tag) { using T = typename decltype(tag)::type; ... });
template <typename F>
auto DispatchSampleType(uint32_t flags, F&& f) {
    switch (flags & kSampleTypeMask) {
        case kSampleU16: return f(SampleTag<unsigned short>{});
        case kSampleF64: return f(SampleTag<double>{});
        case kSampleF32: return f(SampleTag<float>{});
        default: return f(SampleTag<unsigned char>{});
    }
}

}  // namespace px
