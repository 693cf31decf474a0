// SSE2 row kernels of the integer / floating-point conversions. SSE2 is
// part of baseline x86-64, so this file needs no extra compiler flags; the
// checked entries still refuse to run when the SSE2 bit of the feature
// flags has been switched off.
#include <emmintrin.h>

#include "core/buffer/numeric_conversion.h"
#include "core/simd.h"
#include "px6/px6_errors.h"

namespace px {

void ConvertBytesToFloatRowSse2(const uint8_t* src, uint32_t count, float* dst, float scale) {
    const __m128i zero = _mm_setzero_si128();
    const __m128 factor = _mm_set1_ps(scale);
    const bool multiply = scale != 1.0f;
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i lo16 = _mm_unpacklo_epi8(bytes, zero);
        const __m128i hi16 = _mm_unpackhi_epi8(bytes, zero);
        __m128 f[4] = {_mm_cvtepi32_ps(_mm_unpacklo_epi16(lo16, zero)), _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo16, zero)),
                       _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi16, zero)), _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi16, zero))};
        for (int k = 0; k < 4; ++k) {
            // A byte times a float is exact in double precision, so the
            // float product rounds exactly as the scalar double product.
            if (multiply) f[k] = _mm_mul_ps(f[k], factor);
            _mm_storeu_ps(dst + i + 4 * k, f[k]);
        }
    }
    ConvertBytesToFloatRow(src + i, count - i, dst + i, scale);
}

void ConvertFloatsToBytesRowSse2(const float* src, uint32_t count, uint8_t* dst, float scale) {
    const __m128 factor = _mm_set1_ps(scale);
    const __m128 zero = _mm_setzero_ps();
    const __m128 top = _mm_set1_ps(255.0f);
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        __m128i n[4];
        for (int k = 0; k < 4; ++k) {
            __m128 v = _mm_mul_ps(_mm_loadu_ps(src + i + 4 * k), factor);
            // Clamped before the conversion: max takes its second operand
            // when the first is not a number, so NaN becomes 0 as in the
            // scalar clamp, and values beyond the 32-bit range (which the
            // conversion would turn into 0x80000000) become 255.
            v = _mm_min_ps(_mm_max_ps(v, zero), top);
            n[k] = _mm_cvttps_epi32(v);
        }
        const __m128i words = _mm_packs_epi32(n[0], n[1]);
        const __m128i words2 = _mm_packs_epi32(n[2], n[3]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(words, words2));
    }
    ConvertFloatsToBytesRow(src + i, count - i, dst + i, scale);
}

}  // namespace px

bool ConvertBytesToFloatSSE(const uint8_t* src, uint32_t count, float* dst, float scale, OperationStatus& st) {
    if (!px::SimdAvailable(px::SimdKind::kSse2Rows)) return px::SetError(st, PX_ERR_NOSIMD);
    px::ConvertBytesToFloatRowSse2(src, count, dst, scale);
    return true;
}

bool ConvertFloatsToBytesSSE(const float* src, uint32_t count, uint8_t* dst, float scale, OperationStatus& st) {
    if (!px::SimdAvailable(px::SimdKind::kSse2Rows)) return px::SetError(st, PX_ERR_NOSIMD);
    px::ConvertFloatsToBytesRowSse2(src, count, dst, scale);
    return true;
}
