// AVX2 byte rows of the blend objects: 128 bytes (four vectors) per step for
// the plain byte operations, 32 bytes widened to 16-bit lanes for screen and
// the weighted blend. The remainder uses the scalar formulas of
// simd_blend.h.
#include <immintrin.h>

#include "compose/simd_blend.h"

namespace px {

namespace {

// Op is a template argument, so each instantiation keeps a single operation. It must agree with
// ByteBlendSample for every pair of bytes, because ByteRow switches to that function for the tail
// of the same row.
template <ByteBlendOp Op>
inline __m256i ByteVec(__m256i d, __m256i s) {
    // All bits set: XOR with it inverts a vector, which turns AND, OR and XOR into NAND, NOR and
    // XNOR.
    const __m256i ones = _mm256_set1_epi8(-1);
    if constexpr (Op == ByteBlendOp::kAnd) return _mm256_and_si256(d, s);
    if constexpr (Op == ByteBlendOp::kOr) return _mm256_or_si256(d, s);
    if constexpr (Op == ByteBlendOp::kXor) return _mm256_xor_si256(d, s);
    if constexpr (Op == ByteBlendOp::kNand) return _mm256_xor_si256(_mm256_and_si256(d, s), ones);
    if constexpr (Op == ByteBlendOp::kNor) return _mm256_xor_si256(_mm256_or_si256(d, s), ones);
    if constexpr (Op == ByteBlendOp::kXnor) return _mm256_xor_si256(_mm256_xor_si256(d, s), ones);
    if constexpr (Op == ByteBlendOp::kLighten) return _mm256_max_epu8(d, s);
    if constexpr (Op == ByteBlendOp::kDarken) return _mm256_min_epu8(d, s);
    // Saturating unsigned arithmetic does the clamping of the scalar rule: 200 + 100 gives 255,
    // and 10 - 30 gives 0. The wrapping forms would give 44 and 236.
    if constexpr (Op == ByteBlendOp::kAdd) return _mm256_adds_epu8(d, s);
    if constexpr (Op == ByteBlendOp::kSubtract) return _mm256_subs_epu8(d, s);
    if constexpr (Op == ByteBlendOp::kReverseSubtract) return _mm256_subs_epu8(s, d);
    // At least one of the two saturated differences is zero, so OR yields |d - s|. For d = 10, s =
    // 30 it is 0 | 20 = 20.
    if constexpr (Op == ByteBlendOp::kDifference) return _mm256_or_si256(_mm256_subs_epu8(d, s), _mm256_subs_epu8(s, d));
    return d;
}

// Loads and stores are unaligned, so neither row needs any alignment. d and s may be the same row,
// but a partial overlap would give results that depend on the step size, as a whole step is read
// before it is written.
template <ByteBlendOp Op>
void ByteRow(uint8_t* d, const uint8_t* s, uint32_t count) {
    uint32_t i = 0;
    for (; i + 128 <= count; i += 128) {
        __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i + 32));
        __m256i d2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i + 64));
        __m256i d3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i + 96));
        const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 32));
        const __m256i s2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 64));
        const __m256i s3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 96));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), ByteVec<Op>(d0, s0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 32), ByteVec<Op>(d1, s1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 64), ByteVec<Op>(d2, s2));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 96), ByteVec<Op>(d3, s3));
    }
    // Takes whatever is left below 128 bytes, and the whole row when count is smaller than that.
    // For count = 300, two steps cover 256 bytes and this loop does the last 44.
    for (; i < count; ++i) d[i] = ByteBlendSample(Op, d[i], s[i]);
}

// 255 - ((255 - s) * (255 - d) >> 8) on sixteen 16-bit lanes.
inline __m256i Screen16(__m256i d, __m256i s, __m256i k255) {
    // The product is at most 255 * 255 = 65025, so the low 16 bits hold all of it as an unsigned
    // value. For d = 100, s = 200: 155 * 55 = 8525, 8525 >> 8 = 33, and the result is 222.
    const __m256i p = _mm256_mullo_epi16(_mm256_sub_epi16(k255, s), _mm256_sub_epi16(k255, d));
    // The shift must be the logical one: products above 32767 have the top bit set, and an
    // arithmetic shift would treat them as negative.
    return _mm256_sub_epi16(k255, _mm256_srli_epi16(p, 8));
}

void ScreenRow(uint8_t* d, const uint8_t* s, uint32_t count) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i k255 = _mm256_set1_epi16(255);
    uint32_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        // Interleaving with zero widens bytes to 16 bits within each 128-bit half, so lo holds
        // bytes 0-7 and 16-23 and hi holds 8-15 and 24-31.
        const __m256i lo = Screen16(_mm256_unpacklo_epi8(dv, zero), _mm256_unpacklo_epi8(sv, zero), k255);
        const __m256i hi = Screen16(_mm256_unpackhi_epi8(dv, zero), _mm256_unpackhi_epi8(sv, zero), k255);
        // packus also works per 128-bit half, which undoes the split of the unpacks and restores
        // the byte order without a permute. The lanes are already within 0 to 255, so it narrows
        // without clamping.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(lo, hi));
    }
    for (; i < count; ++i) d[i] = ByteBlendSample(ByteBlendOp::kScreen, d[i], s[i]);
}

}  // namespace

void ByteBlendRowAvx2(ByteBlendOp op, uint8_t* d, const uint8_t* s, uint32_t count) {
    switch (op) {
        case ByteBlendOp::kAnd: return ByteRow<ByteBlendOp::kAnd>(d, s, count);
        case ByteBlendOp::kOr: return ByteRow<ByteBlendOp::kOr>(d, s, count);
        case ByteBlendOp::kXor: return ByteRow<ByteBlendOp::kXor>(d, s, count);
        case ByteBlendOp::kNand: return ByteRow<ByteBlendOp::kNand>(d, s, count);
        case ByteBlendOp::kNor: return ByteRow<ByteBlendOp::kNor>(d, s, count);
        case ByteBlendOp::kXnor: return ByteRow<ByteBlendOp::kXnor>(d, s, count);
        case ByteBlendOp::kLighten: return ByteRow<ByteBlendOp::kLighten>(d, s, count);
        case ByteBlendOp::kDarken: return ByteRow<ByteBlendOp::kDarken>(d, s, count);
        case ByteBlendOp::kAdd: return ByteRow<ByteBlendOp::kAdd>(d, s, count);
        case ByteBlendOp::kSubtract: return ByteRow<ByteBlendOp::kSubtract>(d, s, count);
        case ByteBlendOp::kReverseSubtract: return ByteRow<ByteBlendOp::kReverseSubtract>(d, s, count);
        case ByteBlendOp::kDifference: return ByteRow<ByteBlendOp::kDifference>(d, s, count);
        // Screen has its own row because it needs 16-bit products; ByteVec has no case for it and
        // would return d unchanged.
        case ByteBlendOp::kScreen: return ScreenRow(d, s, count);
        default: return;
    }
}

void BlendBytesRowAvx2(uint8_t* d, const uint8_t* s, uint32_t count, uint32_t w) {
    const __m256i zero = _mm256_setzero_si256();
    // With w from 1 to 255, both w and 256 - w fit a positive short, and they add up to 256, the
    // divisor of the final shift.
    const __m256i ws = _mm256_set1_epi16(static_cast<short>(w));
    const __m256i wd = _mm256_set1_epi16(static_cast<short>(256 - w));
    uint32_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        // The sum is at most 255 * 256 = 65280, so it cannot overflow an unsigned 16-bit lane. For
        // s = 200, d = 100, w = 128: 25600 + 12800 = 38400, and 38400 >> 8 = 150. The logical
        // shift is needed here too, since 38400 is above 32767.
        const __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(sv, zero), ws),
                                                        _mm256_mullo_epi16(_mm256_unpacklo_epi8(dv, zero), wd)),
                                          8);
        const __m256i hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(sv, zero), ws),
                                                        _mm256_mullo_epi16(_mm256_unpackhi_epi8(dv, zero), wd)),
                                          8);
        // lo and hi must be packed in this order; swapping them would exchange the 8-byte groups
        // inside each half.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(lo, hi));
    }
    for (; i < count; ++i) d[i] = BlendBytesSample(d[i], s[i], w);
}

}  // namespace px
