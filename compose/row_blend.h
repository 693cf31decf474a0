// The row blender of the overlay engine: one row function per blend mode and
// sample type, chosen once per operation, and the opacity tables of the
// integer instances.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compose/blend_modes.h"

namespace px {

// What the integer row functions read besides the two rows. The tables are
// NULL at full opacity (the row functions for full opacity never read them).
template <typename T>
struct IntRowContext {
    IntModeParam param{};
    const double* forwardReal = nullptr;  // i * a
    const double* inverseReal = nullptr;  // i * (1 - a)
    const T* forwardSample = nullptr;     // trunc(i * a)
    const T* inverseSample = nullptr;     // trunc(i * (1 - a))
};

// Blends `count` samples of a top row `src` into a bottom row `dst`.
template <typename T>
using IntRowFn = void (*)(T* dst, const T* src, size_t count, const IntRowContext<T>& ctx);

// The row function of an integer mode: `weighted` selects the form for an
// opacity below 1 (r weighted through the tables), otherwise r is stored
// as is. NULL for a mode above 42 and for mode 40 (copy), which never
// blends.
template <typename T>
IntRowFn<T> SelectIntRowBlend(uint32_t mode, bool weighted);

// What the real-valued row functions read besides the two rows.
template <typename T>
struct RealRowContext {
    T parameter = 0;      // P
    long double a = 1;    // the clamped opacity
};

template <typename T>
using RealRowFn = void (*)(T* dst, const T* src, size_t count, const RealRowContext<T>& ctx);

// The row function of a real-valued mode (0, 1, 5 to 13, 15, 16, 39, 41,
// 42); `weighted` selects d*(1 - a) + r*a in extended precision. NULL for
// every other mode (including 40, which never blends).
template <typename T>
RealRowFn<T> SelectRealRowBlend(uint32_t mode, bool weighted);

// True when the real-valued instances support the mode (40 included).
bool IsRealOverlayMode(uint32_t mode);

// The opacity the tables are built for: a clamped to [0, 1] (not a number
// gives 0), so that no entry leaves the sample range.
inline double ClampUnitOpacity(double a) {
    if (!(a > 0.0)) return 0.0;
    return a >= 1.0 ? 1.0 : a;
}

// Opacity tables for an opacity a (clamped as above), n entries: forwardReal[i] = i*a and
// inverseReal[i] = i*(1 - a) as doubles, forwardSample and inverseSample the
// same values truncated toward zero to T. Outputs given as NULL are skipped:
// both real tables must be present for anything to be written, and both
// sample tables for the sample copies.
template <typename T>
void BuildOpacityTables(double a, double* forwardReal, double* inverseReal, T* forwardSample, T* inverseSample,
                        uint32_t n);

// Only the sample tables (the same values as BuildOpacityTables gives them),
// for operations that never read the real ones.
template <typename T>
void BuildOpacitySampleTables(double a, T* forwardSample, T* inverseSample, uint32_t n);

}  // namespace px
