// Helpers of the buffer-utility tests: deterministic test patterns, a switch
// that turns the SIMD paths off for a scope, and a progress recorder that is
// installed for a scope.
#pragma once

#include <cstdint>
#include <vector>

#include "core/settings.h"
#include "core/simd.h"
#include "core/thread_state.h"
#include "support/test_support.h"

namespace pxtest {

// Bytes that differ from position to position (and from seed to seed).
inline std::vector<uint8_t> Pattern(size_t n, uint32_t seed = 1) {
    std::vector<uint8_t> v(n);
    uint32_t s = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < n; ++i) {
        s = s * 1103515245u + 12345u;
        v[i] = static_cast<uint8_t>(s >> 16);
    }
    return v;
}

template <typename T>
std::vector<T> TypedPattern(size_t n, uint32_t seed = 1) {
    std::vector<uint8_t> b = Pattern(n * 2, seed);
    std::vector<T> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<T>(b[2 * i] * 256 + b[2 * i + 1]);
    return v;
}

// The scalar-path switch (core/simd.h); by default it clears SSE4.1, which
// gates the buffer utilities' kernels.
using px::ScopedCpuFeaturesOff;

inline bool MachineHasSse41() { return px::HasCpuFeature(kCpuSse41); }

// Installs LogProgress with its own log for the scope.
using ScopedProgress = ScopedProgressLogWith<SetProgressCallback>;

}  // namespace pxtest
