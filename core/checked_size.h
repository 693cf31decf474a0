// Overflow-checked size arithmetic. Every size, stride and offset computed
// from caller or file data goes through these helpers, so that a product
// that does not fit is refused instead of wrapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace px {

// a * b into *out; false (and *out untouched) when it does not fit in T.
template <typename T>
inline bool CheckedMul(T a, T b, T* out) {
    T r;
    if (__builtin_mul_overflow(a, b, &r)) return false;
    *out = r;
    return true;
}

template <typename T>
inline bool CheckedAdd(T a, T b, T* out) {
    T r;
    if (__builtin_add_overflow(a, b, &r)) return false;
    *out = r;
    return true;
}

// a * b + c.
template <typename T>
inline bool CheckedMulAdd(T a, T b, T c, T* out) {
    T m;
    return CheckedMul(a, b, &m) && CheckedAdd(m, c, out);
}

// The product of three counts as size_t (width * height * bytes per pixel).
inline bool CheckedProduct(size_t a, size_t b, size_t c, size_t* out) {
    size_t ab;
    return CheckedMul(a, b, &ab) && CheckedMul(ab, c, out);
}

// Product that must also fit in 32 bits (sizes the Win32 interfaces carry
// in a DWORD).
inline bool CheckedProduct32(uint64_t a, uint64_t b, uint64_t c, uint32_t* out) {
    uint64_t r;
    if (!CheckedMul(a, b, &r) || !CheckedMul(r, c, &r) || r > std::numeric_limits<uint32_t>::max()) return false;
    *out = static_cast<uint32_t>(r);
    return true;
}

// Bytes of a row of `width` pixels of `bitsPerPixel` bits, rounded up to
// whole bytes; false when it does not fit.
inline bool RowBytes(uint64_t width, uint64_t bitsPerPixel, size_t* out) {
    uint64_t bits;
    if (!CheckedMul(width, bitsPerPixel, &bits)) return false;
    uint64_t bytes = bits / 8 + ((bits % 8) ? 1 : 0);
    if (bytes > std::numeric_limits<size_t>::max()) return false;
    *out = static_cast<size_t>(bytes);
    return true;
}

// Bytes of a row padded to a multiple of four bytes (DIB rows).
inline bool RowBytesAligned4(uint64_t width, uint64_t bitsPerPixel, size_t* out) {
    uint64_t bits;
    if (!CheckedMul(width, bitsPerPixel, &bits) || bits > std::numeric_limits<uint64_t>::max() - 31) return false;
    uint64_t bytes = ((bits + 31) / 32) * 4;
    if (bytes > std::numeric_limits<size_t>::max()) return false;
    *out = static_cast<size_t>(bytes);
    return true;
}

}  // namespace px
