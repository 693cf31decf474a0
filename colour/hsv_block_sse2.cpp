// The steps of hsv_block.h with SSE2: the integer parts eight pixels a
// step on 16-bit lanes, the hue and the vibrance two pixels a step (an odd
// count ending on one of the block's copies): the same operations as the
// scalar twins, each on its lanes. The clamp of the byte conversion is max
// then min: max(v, 0) is v > 0 ? v : 0 and min(a, 255) is a < 255 ? a : 255,
// not a number giving 0 as it does in the scalar form.
#include <emmintrin.h>

#include "colour/hsv_block.h"

namespace px {
namespace {

inline __m128i Ints(const int32_t* v) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v)); }

inline __m128d Hues(const HsvBlock& b, uint32_t i) {
    const __m128d q = _mm_div_pd(_mm_cvtepi32_pd(Ints(b.numerator + i)), _mm_cvtepi32_pd(Ints(b.divisor + i)));
    const __m128d h = _mm_mul_pd(_mm_add_pd(q, _mm_cvtepi32_pd(Ints(b.offset + i))), _mm_set1_pd(60.0));
    return _mm_add_pd(h, _mm_and_pd(_mm_cmplt_pd(h, _mm_setzero_pd()), _mm_set1_pd(360.0)));
}

inline __m128i BiasedBytes(__m128d v) {
    v = _mm_add_pd(v, _mm_set1_pd(0.05));
    return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(v, _mm_setzero_pd()), _mm_set1_pd(255.0)));
}

// R, G, B of eight pixels as 16-bit lanes.
struct Channels8 {
    __m128i r, g, b;
};

// Eight 3- or 4-byte pixels, each as the 32-bit word of its first four
// bytes (the fourth of a 3-byte pixel's word is the next pixel's, or 0),
// split into their low three bytes. The 3-byte groups are read as the two
// 16-byte loads that end at the group's last byte.
template <uint32_t Step>
inline Channels8 Load8(const uint8_t* p) {
    __m128i lo, hi;
    if (Step == 4) {
        lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    } else {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));      // bytes 0 to 15
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));  // bytes 8 to 23
        lo = _mm_unpacklo_epi64(_mm_unpacklo_epi32(a, _mm_srli_si128(a, 3)),
                                _mm_unpacklo_epi32(_mm_srli_si128(a, 6), _mm_srli_si128(a, 9)));
        hi = _mm_unpacklo_epi64(_mm_unpacklo_epi32(_mm_srli_si128(b, 4), _mm_srli_si128(b, 7)),
                                _mm_unpacklo_epi32(_mm_srli_si128(b, 10), _mm_srli_si128(b, 13)));
    }
    const __m128i byte = _mm_set1_epi32(0xFF);
    return {_mm_packs_epi32(_mm_and_si128(lo, byte), _mm_and_si128(hi, byte)),
            _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, 8), byte), _mm_and_si128(_mm_srli_epi32(hi, 8), byte)),
            _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, 16), byte), _mm_and_si128(_mm_srli_epi32(hi, 16), byte))};
}

// The last, partial group: pixel i + k for k below `count`, the last pixel
// again after it.
inline Channels8 LoadPartial(const uint8_t* p, uint32_t step, uint32_t count) {
    int16_t c[3][8];
    for (uint32_t k = 0; k < 8; ++k) {
        const uint8_t* q = p + static_cast<size_t>(k < count ? k : count - 1) * step;
        c[0][k] = q[0], c[1][k] = q[1], c[2][k] = q[2];
    }
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(c[0])),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(c[1])),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(c[2]))};
}

// Eight 16-bit lanes to 32 bits, stored at v (signed lanes with `sign`).
inline void Store8(int32_t* v, __m128i x, bool sign) {
    const __m128i top = sign ? _mm_srai_epi16(x, 15) : _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v), _mm_unpacklo_epi16(x, top));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + 4), _mm_unpackhi_epi16(x, top));
}

// The scalar terms lane by lane: the maximum found on R, then G, then B;
// masks select the numerator and the offset; the divisor of a grey is 1.
// hi * (hi + 1) stays below 65536, so its low 16 bits are the whole product.
inline void Terms8(const Channels8& c, HsvBlock& block, uint32_t i) {
    const __m128i hi = _mm_max_epi16(_mm_max_epi16(c.r, c.g), c.b);
    const __m128i delta = _mm_sub_epi16(hi, _mm_min_epi16(_mm_min_epi16(c.r, c.g), c.b));
    const __m128i redTop = _mm_cmpeq_epi16(c.r, hi);
    const __m128i greenEq = _mm_cmpeq_epi16(c.g, hi);
    const __m128i greenTop = _mm_andnot_si128(redTop, greenEq);
    const __m128i blueTop = _mm_andnot_si128(_mm_or_si128(redTop, greenEq), _mm_set1_epi16(-1));
    const __m128i numerator = _mm_or_si128(_mm_or_si128(_mm_and_si128(redTop, _mm_sub_epi16(c.g, c.b)),
                                                        _mm_and_si128(greenTop, _mm_sub_epi16(c.b, c.r))),
                                           _mm_and_si128(blueTop, _mm_sub_epi16(c.r, c.g)));
    const __m128i offset =
        _mm_or_si128(_mm_and_si128(greenTop, _mm_set1_epi16(2)), _mm_and_si128(blueTop, _mm_set1_epi16(4)));
    const __m128i divisor = _mm_sub_epi16(delta, _mm_cmpeq_epi16(delta, _mm_setzero_si128()));
    const __m128i pair = _mm_add_epi16(
        _mm_srli_epi16(_mm_mullo_epi16(hi, _mm_add_epi16(hi, _mm_set1_epi16(1))), 1), delta);
    Store8(block.numerator + i, numerator, true);
    Store8(block.divisor + i, divisor, false);
    Store8(block.offset + i, offset, false);
    Store8(block.hi + i, hi, false);
    Store8(block.delta + i, delta, false);
    Store8(block.pair + i, pair, false);
}

template <uint32_t Step>
void TermsRow(const uint8_t* pixels, uint32_t n, HsvBlock& block) {
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8) Terms8(Load8<Step>(pixels + static_cast<size_t>(i) * Step), block, i);
    if (i < n) Terms8(LoadPartial(pixels + static_cast<size_t>(i) * Step, Step, n - i), block, i);
}

}  // namespace

void HsvTermsSse2(const uint8_t* pixels, uint32_t channels, uint32_t n, HsvBlock& block) {
    if (channels == 4)
        TermsRow<4>(pixels, n, block);
    else
        TermsRow<3>(pixels, n, block);
}

void VibranceBlockSse2(const HsvBlock& b, uint32_t n, int32_t* sextant, uint32_t* bytes) {
    const __m128d one = _mm_set1_pd(1.0);
    for (uint32_t i = 0; i < n; i += 2) {
        const __m128d h60 = _mm_div_pd(Hues(b, i), _mm_set1_pd(60.0));
        const __m128i whole = _mm_cvttpd_epi32(h60);
        const __m128d f = _mm_sub_pd(h60, _mm_cvtepi32_pd(whole));
        const __m128d s = _mm_loadu_pd(b.s + i);
        const __m128i hi = Ints(b.hi + i);
        const __m128d v = _mm_cvtepi32_pd(hi);
        const __m128i p = BiasedBytes(_mm_mul_pd(_mm_sub_pd(one, s), v));
        const __m128i q = BiasedBytes(_mm_mul_pd(_mm_sub_pd(one, _mm_mul_pd(s, f)), v));
        const __m128i t = BiasedBytes(_mm_mul_pd(_mm_sub_pd(one, _mm_mul_pd(s, _mm_sub_pd(one, f))), v));
        const __m128i packed = _mm_or_si128(_mm_or_si128(hi, _mm_slli_epi32(p, 8)),
                                            _mm_or_si128(_mm_slli_epi32(q, 16), _mm_slli_epi32(t, 24)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(sextant + i), whole);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + i), packed);
    }
}

// The saturation test in doubles: both products are whole numbers below
// 25501, so the doubles hold them exactly.
void RedEyeBlockSse2(const HsvBlock& b, uint32_t n, const RedEyeWindow& w, uint8_t* mend) {
    const __m128d lowEdge = _mm_set1_pd(w.above), highEdge = _mm_set1_pd(360.0), t = _mm_set1_pd(w.below);
    const __m128d percent = _mm_set1_pd(w.percent), hundred = _mm_set1_pd(100.0);
    for (uint32_t i = 0; i < n; i += 2) {
        const __m128d h = Hues(b, i);
        const __m128d saturated = _mm_cmpgt_pd(_mm_mul_pd(_mm_cvtepi32_pd(Ints(b.delta + i)), hundred),
                                               _mm_mul_pd(_mm_cvtepi32_pd(Ints(b.hi + i)), percent));
        const __m128d upper = _mm_and_pd(_mm_cmplt_pd(lowEdge, h), _mm_cmplt_pd(h, highEdge));
        const __m128d inWindow = _mm_or_pd(upper, _mm_cmplt_pd(h, t));
        const int bits = _mm_movemask_pd(_mm_and_pd(saturated, inWindow));
        mend[i] = static_cast<uint8_t>(bits & 1);
        mend[i + 1] = static_cast<uint8_t>(bits >> 1);
    }
}

}  // namespace px
