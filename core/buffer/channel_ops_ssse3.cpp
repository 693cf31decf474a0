// SSSE3 row kernel of the RGBA split (compiled with -mssse3; called only
// after the caller has tested the feature flags).
#include <tmmintrin.h>

#include "core/buffer/row_kernels.h"

namespace px {

// 16 pixels (64 bytes) per step: one byte shuffle per 16 bytes gathers the
// colour bytes of four pixels into bytes 0-11 and their alpha bytes into
// bytes 12-15; the colour parts are then joined into 48 contiguous bytes and
// the alpha parts into 16.
void SplitRGBARowSsse3(const uint8_t* src, uint8_t* rgb, uint8_t* alpha, uint32_t pixelCount) {
    const __m128i gather = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 3, 7, 11, 15);
    const __m128i low12 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0);
    const __m128i low4 = _mm_setr_epi32(-1, 0, 0, 0);
    uint32_t x = 0;
    for (; x + 16 <= pixelCount; x += 16) {
        const uint8_t* s = src + 4 * static_cast<size_t>(x);
        const __m128i s0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), gather);
        const __m128i s1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16)), gather);
        const __m128i s2 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32)), gather);
        const __m128i s3 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48)), gather);
        if (rgb) {
            // colour bytes c0 (12) c1 (12) c2 (12) c3 (12)
            const __m128i out0 = _mm_or_si128(_mm_and_si128(s0, low12), _mm_slli_si128(s1, 12));
            const __m128i out1 = _mm_unpacklo_epi64(_mm_srli_si128(s1, 4), s2);
            const __m128i out2 = _mm_or_si128(_mm_and_si128(_mm_srli_si128(s2, 8), low4), _mm_slli_si128(s3, 4));
            uint8_t* d = rgb + 3 * static_cast<size_t>(x);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out0);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), out1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), out2);
        }
        if (alpha) {
            const __m128i a01 = _mm_unpackhi_epi32(s0, s1);  // lane 3 of s0, s1 in lanes 2, 3
            const __m128i a23 = _mm_unpackhi_epi32(s2, s3);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(alpha + x), _mm_unpackhi_epi64(a01, a23));
        }
    }
    for (; x < pixelCount; ++x) {
        const uint8_t* s = src + 4 * static_cast<size_t>(x);
        if (rgb) {
            uint8_t* d = rgb + 3 * static_cast<size_t>(x);
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
        if (alpha) alpha[x] = s[3];
    }
}

}  // namespace px

namespace px {

namespace {

// 16 pixels per step: each 16-byte vector is shuffled into its four pixels'
// red, green, blue and alpha bytes (four of each), then the four vectors are
// transposed as 4 x 4 words so that each holds 16 bytes of one channel.
template <bool Streaming>
uint32_t SplitPlanesSteps(const uint8_t* src, uint8_t* const* planes, uint32_t pixelCount) {
    const __m128i gather = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    uint8_t* const p0 = planes[0];
    uint8_t* const p1 = planes[1];
    uint8_t* const p2 = planes[2];
    uint8_t* const p3 = planes[3];
    auto store = [](uint8_t* p, __m128i v) {
        if (Streaming)
            _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    };
    uint32_t x = 0;
    for (; x + 16 <= pixelCount; x += 16) {
        const uint8_t* s = src + 4 * static_cast<size_t>(x);
        const __m128i v0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), gather);
        const __m128i v1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16)), gather);
        const __m128i v2 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32)), gather);
        const __m128i v3 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48)), gather);
        const __m128i t0 = _mm_unpacklo_epi32(v0, v1);  // c0 of pixels 0-3, 4-7; c1 of the same
        const __m128i t1 = _mm_unpacklo_epi32(v2, v3);
        const __m128i t2 = _mm_unpackhi_epi32(v0, v1);  // c2, c3
        const __m128i t3 = _mm_unpackhi_epi32(v2, v3);
        if (p0) store(p0 + x, _mm_unpacklo_epi64(t0, t1));
        if (p1) store(p1 + x, _mm_unpackhi_epi64(t0, t1));
        if (p2) store(p2 + x, _mm_unpacklo_epi64(t2, t3));
        if (p3) store(p3 + x, _mm_unpackhi_epi64(t2, t3));
    }
    return x;
}

void SplitPlanesPixels(const uint8_t* src, uint8_t* const* planes, uint32_t from, uint32_t to) {
    for (uint32_t c = 0; c < 4; ++c) {
        uint8_t* p = planes[c];
        if (!p) continue;
        for (uint32_t x = from; x < to; ++x) p[x] = src[4 * static_cast<size_t>(x) + c];
    }
}

}  // namespace

void SplitRGBAToPlanesRowSsse3(const uint8_t* src, uint8_t* const* planes, uint32_t pixelCount) {
    const uint32_t x = SplitPlanesSteps<false>(src, planes, pixelCount);
    SplitPlanesPixels(src, planes, x, pixelCount);
}

void SplitRGBAToPlanesRowSsse3Streaming(const uint8_t* src, uint8_t* const* planes, uint32_t pixelCount) {
    // Plain stores up to the planes' first 16-byte boundary.
    const uint8_t* any = planes[0] ? planes[0] : planes[1] ? planes[1] : planes[2] ? planes[2] : planes[3];
    if (!any) return;
    uint32_t head = static_cast<uint32_t>((16 - (reinterpret_cast<uintptr_t>(any) & 15)) & 15);
    if (head > pixelCount) head = pixelCount;
    SplitPlanesPixels(src, planes, 0, head);
    uint8_t* rest[4];
    for (uint32_t c = 0; c < 4; ++c) rest[c] = planes[c] ? planes[c] + head : nullptr;
    const uint8_t* s = src + 4 * static_cast<size_t>(head);
    const uint32_t x = SplitPlanesSteps<true>(s, rest, pixelCount - head);
    SplitPlanesPixels(s, rest, x, pixelCount - head);
}

}  // namespace px
