// The sample types of typed buffers: the list that drives every explicit
// instantiation, the sample maximum of each type, and the dispatch by flags
// bits 0x600 (0 unsigned 8-bit, 0x200 unsigned 16-bit, 0x400 double, 0x600
// float).
#pragma once

#include <cfloat>
#include <cstdint>

// X(T) for every sample type of typed buffers, and for the integer and the
// real-valued ones alone. A file instantiates its templates with
//   #define PX_INSTANTIATE_FOO(T) template class Foo<T>;
//   PX_FOR_EACH_SAMPLE_TYPE(PX_INSTANTIATE_FOO)
//   #undef PX_INSTANTIATE_FOO
#define PX_FOR_EACH_INTEGER_SAMPLE_TYPE(X) X(unsigned char) X(unsigned short)
#define PX_FOR_EACH_REAL_SAMPLE_TYPE(X) X(float) X(double)
#define PX_FOR_EACH_SAMPLE_TYPE(X) PX_FOR_EACH_INTEGER_SAMPLE_TYPE(X) PX_FOR_EACH_REAL_SAMPLE_TYPE(X)

// The sample maximum: 255, 65535, the largest finite float and double (and
// the largest int for the accumulators that need one).
template <typename T>
struct SampleMax;
template <>
struct SampleMax<unsigned char> {
    static constexpr unsigned char value = 255;
};
template <>
struct SampleMax<unsigned short> {
    static constexpr unsigned short value = 65535;
};
template <>
struct SampleMax<float> {
    static constexpr float value = FLT_MAX;
};
template <>
struct SampleMax<double> {
    static constexpr double value = DBL_MAX;
};
template <>
struct SampleMax<int> {
    static constexpr int value = 0x7FFFFFFF;
};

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
