// The buffer-utility operation object: the sample maximum of T and an error
// word. Its constructor raises and lowers the thread's operation depth at
// once (net 0).
#pragma once

#include <cfloat>
#include <cstdint>

#include "core/thread_state.h"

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

template <typename T>
class CPXImgUtilT {
public:
    CPXImgUtilT() : maximum(SampleMax<T>::value), error(0) {
        OperationStatus st;
        BeginOperation(st);
        LeaveOperation();
    }
    T maximum;
    uint32_t error;
};
