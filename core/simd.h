// SIMD selection in one place.
//
// A SIMD kernel sits in its own .cpp file compiled for its instruction set
// and has a scalar twin giving the same bytes. An operation picks its row
// function once, before its row loop, with PickRowFn: the kernel when its
// kind is available on this processor and not switched off
// (px6_DisableSIMDSupport), else the scalar twin. Kernels never test
// features themselves. Tests force the scalar path for a scope with
// ScopedCpuFeaturesOff (tests/core/buffer/buffer_test_util.h) and compare
// both paths' bytes.
#pragma once

#include <cstdint>

// The library's test for its SIMD row kernels by kind number (kinds 0-3:
// SSE4.1, kind 4: SSE2), read from the live feature flags.
bool IsSimdPathAvailable(uint32_t kind);
