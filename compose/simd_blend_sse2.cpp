// SSE2 rows of the blend objects: 64 bytes (four vectors) per step for the
// plain byte operations, 16 bytes widened to 16-bit lanes for screen and
// the weighted blend, 4 floats per step for the float operations. The
// remainder uses the scalar formulas of simd_blend.h.
#include <emmintrin.h>

#include "compose/simd_blend.h"

namespace px {

namespace {

// Computes one operation on 16 byte pairs. The if constexpr chain is resolved at compile time, so
// there is no branch per vector, and each result has to equal ByteBlendSample, which finishes the
// row.
template <ByteBlendOp Op>
inline __m128i ByteVec(__m128i d, __m128i s) {
    // There is no vector NOT in SSE2, so the inverted operations XOR their result with all ones.
    // For NAND of 0xF0 and 0x3C: the AND is 0x30, and its inverse is 0xCF.
    const __m128i ones = _mm_set1_epi8(-1);
    if constexpr (Op == ByteBlendOp::kAnd) return _mm_and_si128(d, s);
    if constexpr (Op == ByteBlendOp::kOr) return _mm_or_si128(d, s);
    if constexpr (Op == ByteBlendOp::kXor) return _mm_xor_si128(d, s);
    if constexpr (Op == ByteBlendOp::kNand) return _mm_xor_si128(_mm_and_si128(d, s), ones);
    if constexpr (Op == ByteBlendOp::kNor) return _mm_xor_si128(_mm_or_si128(d, s), ones);
    if constexpr (Op == ByteBlendOp::kXnor) return _mm_xor_si128(_mm_xor_si128(d, s), ones);
    // The unsigned forms are required. A signed compare would take 200 as -56 and rank it below
    // 100.
    if constexpr (Op == ByteBlendOp::kLighten) return _mm_max_epu8(d, s);
    if constexpr (Op == ByteBlendOp::kDarken) return _mm_min_epu8(d, s);
    if constexpr (Op == ByteBlendOp::kAdd) return _mm_adds_epu8(d, s);
    if constexpr (Op == ByteBlendOp::kSubtract) return _mm_subs_epu8(d, s);
    // Subtraction saturates at zero, so the operand order decides which side survives: for d = 50,
    // s = 80 this gives 30, while kSubtract gives 0.
    if constexpr (Op == ByteBlendOp::kReverseSubtract) return _mm_subs_epu8(s, d);
    // Unsigned bytes have no direct absolute difference here. One of the two saturated differences
    // is zero unless both are, so OR joins them without mixing bits.
    if constexpr (Op == ByteBlendOp::kDifference) return _mm_or_si128(_mm_subs_epu8(d, s), _mm_subs_epu8(s, d));
    return d;
}

// Blends in place with no alignment demand on either row. A count of 0 touches nothing, and a
// count below 64 runs entirely in the scalar loop.
template <ByteBlendOp Op>
void ByteRow(uint8_t* d, const uint8_t* s, uint32_t count) {
    uint32_t i = 0;
    for (; i + 64 <= count; i += 64) {
        __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + 16));
        __m128i d2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + 32));
        __m128i d3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + 48));
        const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
        const __m128i s2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 32));
        const __m128i s3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 48));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), ByteVec<Op>(d0, s0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 16), ByteVec<Op>(d1, s1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 32), ByteVec<Op>(d2, s2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 48), ByteVec<Op>(d3, s3));
    }
    // Continues from the i that the vector loop left. For count = 100, one step covers bytes 0 to
    // 63 and this loop does 64 to 99.
    for (; i < count; ++i) d[i] = ByteBlendSample(Op, d[i], s[i]);
}

// 255 - ((255 - s) * (255 - d) >> 8) on eight 16-bit lanes.
inline __m128i Screen16(__m128i d, __m128i s, __m128i k255) {
    // Both factors lie in 0 to 255, so the product fits 16 unsigned bits and mullo loses nothing.
    // For d = 0, s = 128: 127 * 255 = 32385, 32385 >> 8 = 126, and the result is 129.
    const __m128i p = _mm_mullo_epi16(_mm_sub_epi16(k255, s), _mm_sub_epi16(k255, d));
    // The division is by 256, as in the scalar rule, and has to stay so: dividing by 255 here
    // would make vector bytes differ from those of the tail. The shift is logical because products
    // may exceed 32767.
    return _mm_sub_epi16(k255, _mm_srli_epi16(p, 8));
}

// Each step widens 16 bytes into two sets of eight 16-bit lanes, screens both and narrows them
// back into the destination.
void ScreenRow(uint8_t* d, const uint8_t* s, uint32_t count) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i k255 = _mm_set1_epi16(255);
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        // Placing zero as the second operand puts it in the high byte of each lane, so the lane
        // value is the byte itself. lo takes bytes 0 to 7, hi takes 8 to 15.
        const __m128i lo = Screen16(_mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi8(sv, zero), k255);
        const __m128i hi = Screen16(_mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi8(sv, zero), k255);
        // Packs lo first to put the bytes back in their original order. Lane values are at most
        // 255, so the saturation of packus never alters one.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
    }
    for (; i < count; ++i) d[i] = ByteBlendSample(ByteBlendOp::kScreen, d[i], s[i]);
}

template <FloatBlendOp Op>
inline __m128 FloatVec(__m128 d, __m128 s) {
    // max_ps(s, d) is s > d ? s : d, so a NaN on either side, or a tie, gives d as in the scalar
    // rule. The same holds for min_ps below; with d first, those cases would give s instead.
    if constexpr (Op == FloatBlendOp::kLighten) return _mm_max_ps(s, d);
    if constexpr (Op == FloatBlendOp::kDarken) return _mm_min_ps(s, d);
    if constexpr (Op == FloatBlendOp::kAdd) return _mm_add_ps(d, s);
    if constexpr (Op == FloatBlendOp::kSubtract) return _mm_sub_ps(d, s);
    if constexpr (Op == FloatBlendOp::kReverseSubtract) return _mm_sub_ps(s, d);
    if constexpr (Op == FloatBlendOp::kDifference) {
        const __m128 r = _mm_sub_ps(d, s);
        // |r| as the scalar rule writes it: r < 0 ? -r : r.
        const __m128 neg = _mm_cmplt_ps(r, _mm_setzero_ps());
        // The mask picks 0 - r in lanes where r is negative and r elsewhere. NaN compares false
        // and is kept as it is. For d = 2, s = 5: r = -3, the mask is set, and the result is 3.
        return _mm_or_ps(_mm_and_ps(neg, _mm_sub_ps(_mm_setzero_ps(), r)), _mm_andnot_ps(neg, r));
    }
    // Only kBlend gets this far in the instantiations made below; the weighting in FloatRow turns
    // the plain s into s * a + d * b.
    return s;
}

// The vector loops and the tail apply the same weights in the same single precision, so a sample's
// result does not depend on its position in the row.
template <FloatBlendOp Op>
void FloatRow(float* d, const float* s, uint32_t count, const FloatBlendWeights& w) {
    uint32_t i = 0;
    const __m128 a = _mm_set1_ps(w.a);
    const __m128 b = _mm_set1_ps(w.b);
    // w.mixed is tested once per row, not per step, as it is the same for every sample.
    if (w.mixed) {
        for (; i + 4 <= count; i += 4) {
            const __m128 dv = _mm_loadu_ps(d + i);
            const __m128 r = FloatVec<Op>(dv, _mm_loadu_ps(s + i));
            // Two products and then a sum, in the order FloatBlendSample uses. For kSubtract with
            // d = 8, s = 2, a = 0.5: r = 6, and 6 * 0.5 + 8 * 0.5 = 7.
            _mm_storeu_ps(d + i, _mm_add_ps(_mm_mul_ps(r, a), _mm_mul_ps(dv, b)));
        }
    } else {
        // At a == 1 the result is stored as it is. Adding d * 0 would not be neutral: an infinite
        // or NaN d would make the sum NaN.
        for (; i + 4 <= count; i += 4) _mm_storeu_ps(d + i, FloatVec<Op>(_mm_loadu_ps(d + i), _mm_loadu_ps(s + i)));
    }
    for (; i < count; ++i) d[i] = FloatBlendSample(Op, d[i], s[i], w);
}

}  // namespace

// Turns the run-time op into a template argument once per row. A new operation needs a case here
// and in ByteVec as well as in ByteBlendSample; without a case here the row stays unchanged.
void ByteBlendRowSse2(ByteBlendOp op, uint8_t* d, const uint8_t* s, uint32_t count) {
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
        case ByteBlendOp::kScreen: return ScreenRow(d, s, count);
        default: return;
    }
}

// w is the source share out of 256 and is expected in 1 to 255, so neither weight is zero and both
// fit a positive short.
void BlendBytesRowSse2(uint8_t* d, const uint8_t* s, uint32_t count, uint32_t w) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ws = _mm_set1_epi16(static_cast<short>(w));
    const __m128i wd = _mm_set1_epi16(static_cast<short>(256 - w));
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        // The two products add up to at most 255 * 256 = 65280, so the sum stays within 16
        // unsigned bits. For s = 40, d = 240, w = 64: 2560 + 46080 = 48640, and 48640 >> 8 = 190.
        // Fractions are cut off, not rounded, as in BlendBytesSample.
        const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), ws),
                                                        _mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), wd)),
                                          8);
        const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), ws),
                                                        _mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), wd)),
                                          8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
    }
    for (; i < count; ++i) d[i] = BlendBytesSample(d[i], s[i], w);
}

// Chooses the row loop for op; w passes through unchanged to both the vector steps and the scalar
// tail.
void FloatBlendRowSse2(FloatBlendOp op, float* d, const float* s, uint32_t count, const FloatBlendWeights& w) {
    switch (op) {
        case FloatBlendOp::kLighten: return FloatRow<FloatBlendOp::kLighten>(d, s, count, w);
        case FloatBlendOp::kDarken: return FloatRow<FloatBlendOp::kDarken>(d, s, count, w);
        case FloatBlendOp::kAdd: return FloatRow<FloatBlendOp::kAdd>(d, s, count, w);
        case FloatBlendOp::kSubtract: return FloatRow<FloatBlendOp::kSubtract>(d, s, count, w);
        case FloatBlendOp::kReverseSubtract: return FloatRow<FloatBlendOp::kReverseSubtract>(d, s, count, w);
        case FloatBlendOp::kDifference: return FloatRow<FloatBlendOp::kDifference>(d, s, count, w);
        case FloatBlendOp::kBlend: return FloatRow<FloatBlendOp::kBlend>(d, s, count, w);
        default: return;
    }
}

}  // namespace px
