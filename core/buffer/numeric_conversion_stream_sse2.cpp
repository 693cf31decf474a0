// Bytes to floats with streaming stores: large conversions write four bytes
// for every byte they read, and stores that bypass the caches save the
// reads of the destination lines. The head up to dst's first 16-byte
// boundary and the tail use the scalar twin; the products round as there
// (a byte times a float is exact in double precision).
#include <emmintrin.h>

#include <cstdint>

#include "core/buffer/numeric_conversion.h"

namespace px {

void ConvertBytesToFloatRowSse2Streaming(const uint8_t* src, uint32_t count, float* dst, float scale) {
    uint32_t head = static_cast<uint32_t>(((16 - (reinterpret_cast<uintptr_t>(dst) & 15)) & 15) / 4);
    if (head > count) head = count;
    ConvertBytesToFloatRow(src, head, dst, scale);
    src += head;
    dst += head;
    count -= head;
    const __m128i zero = _mm_setzero_si128();
    const __m128 factor = _mm_set1_ps(scale);
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i lo16 = _mm_unpacklo_epi8(bytes, zero);
        const __m128i hi16 = _mm_unpackhi_epi8(bytes, zero);
        _mm_stream_ps(dst + i, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(lo16, zero)), factor));
        _mm_stream_ps(dst + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(lo16, zero)), factor));
        _mm_stream_ps(dst + i + 8, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(hi16, zero)), factor));
        _mm_stream_ps(dst + i + 12, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(hi16, zero)), factor));
    }
    ConvertBytesToFloatRow(src + i, count - i, dst + i, scale);
}

}  // namespace px
