// The bodies of the gray morphology row kernels (gray_rows.h), included by
// one file per instruction set with PX_GRAY_ROWS_NS naming its namespace.
// The loops are plain; the compiler vectorises them for the instruction set
// of the including file.
#include <cstddef>
#include <cstdint>

#include "filters/morphology/gray_rows.h"

namespace px {
namespace PX_GRAY_ROWS_NS {

// Computes maxima, minima and clamped offsets sample by sample over 8-bit rows, and gathers the
// functions into the table that MakeKernels returns. The offset kernels narrow e to 16 bits once,
// then pass each sample through AddClamped. __restrict promises that the rows do not overlap,
// which spares the vectorised loops an overlap test; overlapping rows would make the behaviour
// undefined.
inline void MaxRows(const uint8_t* __restrict a, const uint8_t* __restrict b, uint8_t* __restrict out, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = a[i] > b[i] ? a[i] : b[i];
}

inline void MinRows(const uint8_t* __restrict a, const uint8_t* __restrict b, uint8_t* __restrict out, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = a[i] < b[i] ? a[i] : b[i];
}

inline void Max3Rows(const uint8_t* __restrict a, const uint8_t* __restrict b, const uint8_t* __restrict c,
                     uint8_t* __restrict out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const uint8_t m = a[i] > b[i] ? a[i] : b[i];
        out[i] = m > c[i] ? m : c[i];
    }
}

inline void Min3Rows(const uint8_t* __restrict a, const uint8_t* __restrict b, const uint8_t* __restrict c,
                     uint8_t* __restrict out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const uint8_t m = a[i] < b[i] ? a[i] : b[i];
        out[i] = m < c[i] ? m : c[i];
    }
}

// For e in -255 .. 255 the sum lies in -255 .. 510 and fits 16 bits, which keeps the vector lanes
// narrow. 200 + 100 gives 255, 20 - 50 gives 0.
inline uint8_t AddClamped(uint8_t v, int16_t e) {
    int16_t s = static_cast<int16_t>(v + e);
    s = s < 0 ? int16_t{0} : s;
    s = s > 255 ? int16_t{255} : s;
    return static_cast<uint8_t>(s);
}

// acc is read as well as written, so it must hold valid samples before the first call; 0 is the
// neutral start here, 255 in MinOffset.
inline void MaxOffset(uint8_t* __restrict acc, const uint8_t* __restrict in, size_t n, int32_t e) {
    const auto e16 = static_cast<int16_t>(e);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = AddClamped(in[i], e16);
        acc[i] = acc[i] > c ? acc[i] : c;
    }
}

inline void MinOffset(uint8_t* __restrict acc, const uint8_t* __restrict in, size_t n, int32_t e) {
    const auto e16 = static_cast<int16_t>(e);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = AddClamped(in[i], e16);
        acc[i] = acc[i] < c ? acc[i] : c;
    }
}

inline void AddClampedRow(const uint8_t* __restrict in, uint8_t* __restrict out, size_t n, int32_t e) {
    const auto e16 = static_cast<int16_t>(e);
    for (size_t i = 0; i < n; ++i) out[i] = AddClamped(in[i], e16);
}

// The order must follow the fields of GrayRowKernels: the max and min functions share their types,
// so a swapped pair would still compile.
inline GrayRowKernels MakeKernels() { return GrayRowKernels{MaxRows, MinRows, Max3Rows, Min3Rows, MaxOffset, MinOffset, AddClampedRow}; }

}  // namespace PX_GRAY_ROWS_NS
}  // namespace px
