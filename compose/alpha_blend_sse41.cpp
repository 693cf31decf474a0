// SSE4.1 rows of the alpha blends onto 3-byte pixels: 16 pixels (48 bytes)
// per step, the weights spread to every colour byte with byte shuffles,
// t = d*(255 - m) + v*m in 16-bit lanes divided by 255 as
// (t + 1 + (t >> 8)) >> 8, which equals the truncating division for every
// t up to 65025. The remaining pixels use the scalar rows' rule.
#include <smmintrin.h>

#include "compose/alpha_blend.h"

namespace px {

namespace {

// Shuffle masks that gather, for output vector j (bytes 16j..16j+15 of the
// packed 3-byte stream), the byte `channel` (0-2: colour, 3: alpha) of
// each pixel from RGBA vector v (pixels 4v..4v+3); -128 where another
// vector supplies the byte.
struct GatherMasks {
    alignas(16) int8_t colour[3][2][16];
    alignas(16) int8_t alpha[3][2][16];
    int first[3];  // the first RGBA vector of output vector j; the second is first + 1

    GatherMasks() {
        for (int j = 0; j < 3; ++j) {
            first[j] = (16 * j / 3) / 4;
            for (int half = 0; half < 2; ++half)
                for (int k = 0; k < 16; ++k) {
                    const int byte = 16 * j + k, pixel = byte / 3, channel = byte % 3;
                    const bool here = pixel / 4 == first[j] + half;
                    colour[j][half][k] = here ? static_cast<int8_t>((pixel % 4) * 4 + channel) : int8_t(-128);
                    alpha[j][half][k] = here ? static_cast<int8_t>((pixel % 4) * 4 + 3) : int8_t(-128);
                }
        }
    }
};

const GatherMasks& Masks() {
    static const GatherMasks masks;
    return masks;
}

inline __m128i Load(const int8_t* p) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}

inline __m128i Gather(const __m128i* rgba, int first, const int8_t (*masks)[16]) {
    return _mm_or_si128(_mm_shuffle_epi8(rgba[first], Load(masks[0])),
                        _mm_shuffle_epi8(rgba[first + 1], Load(masks[1])));
}

inline __m128i Div255x16(__m128i t) {
    const __m128i one = _mm_set1_epi16(1);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, one), _mm_srli_epi16(t, 8)), 8);
}

// 16 bytes of d blended toward v with the weights m (all bytes).
inline __m128i Blend16(__m128i d, __m128i v, __m128i m) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i k255 = _mm_set1_epi16(255);
    const __m128i mlo = _mm_unpacklo_epi8(m, zero), mhi = _mm_unpackhi_epi8(m, zero);
    const __m128i tlo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(k255, mlo)),
                                      _mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), mlo));
    const __m128i thi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(k255, mhi)),
                                      _mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), mhi));
    return _mm_packus_epi16(Div255x16(tlo), Div255x16(thi));
}

}  // namespace

void AlphaBlendRgbRowSse41(const uint8_t* source, uint8_t* destination, uint32_t count) {
    const GatherMasks& masks = Masks();
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        __m128i rgba[4];
        for (int v = 0; v < 4; ++v) rgba[v] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * i + 16 * v));
        uint8_t* d = destination + 3 * i;
        for (int j = 0; j < 3; ++j) {
            const __m128i colour = Gather(rgba, masks.first[j], masks.colour[j]);
            const __m128i alpha = Gather(rgba, masks.first[j], masks.alpha[j]);
            const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 16 * j));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * j), Blend16(dv, colour, alpha));
        }
    }
    AlphaBlendRgbRowScalar(source + 4 * i, destination + 3 * i, count - i);
}

void AlphaBlendRgbaRowSse41(const uint8_t* source, uint8_t* destination, uint32_t count, uint32_t mode) {
    if (mode == 4) return AlphaBlendRgbaRowScalar(source, destination, count, mode);
    const __m128i spreadAlpha = _mm_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi8(-1);
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(destination + 4 * i));
        const __m128i w = _mm_shuffle_epi8(s, spreadAlpha);
        const __m128i colour = Blend16(d, s, w);  // alpha byte too; replaced below
        __m128i alpha;
        switch (mode) {
            case 1: alpha = _mm_blendv_epi8(w, d, _mm_cmpeq_epi8(w, zero)); break;
            case 2: alpha = _mm_max_epu8(d, w); break;
            case 3: alpha = _mm_adds_epu8(d, w); break;
            case 5: alpha = _mm_xor_si128(Blend16(_mm_xor_si128(d, ones), zero, w), ones); break;
            default: alpha = d; break;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 4 * i), _mm_blendv_epi8(colour, alpha, alphaBytes));
    }
    AlphaBlendRgbaRowScalar(source + 4 * i, destination + 4 * i, count - i, mode);
}

void ColourMaskRowSse41(uint8_t* pixels, const uint8_t* mask, uint32_t count, uint32_t colour) {
    // The mask spread to 3 bytes per pixel: byte k of output vector j takes
    // mask byte (16j + k) / 3 of the 16 loaded.
    alignas(16) int8_t spread[3][16];
    alignas(16) uint8_t colourBytes[48];
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 16; ++k) {
            spread[j][k] = static_cast<int8_t>((16 * j + k) / 3);
            colourBytes[16 * j + k] = static_cast<uint8_t>(colour >> (8 * ((16 * j + k) % 3)));
        }
    __m128i spreadMasks[3], colours[3];
    for (int j = 0; j < 3; ++j) {
        spreadMasks[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(spread[j]));
        colours[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(colourBytes + 16 * j));
    }
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i));
        uint8_t* p = pixels + 3 * i;
        for (int j = 0; j < 3; ++j) {
            const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * j));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * j),
                             Blend16(dv, colours[j], _mm_shuffle_epi8(m, spreadMasks[j])));
        }
    }
    ColourMaskRowScalar(pixels + 3 * i, mask + i, count - i, colour);
}

}  // namespace px
