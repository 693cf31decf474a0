// One-channel gray of 8-bit RGB(A) rows with SSSE3, sixteen pixels a step:
// each group of four pixels is spread by byte shuffles into 16-bit (first,
// second) sample pairs and (third, 0) pairs, multiplied by the weights and
// summed into 32-bit lanes with pmaddwd (exact: at most 1024 * 255), shifted
// by 10 and packed down to bytes. The tail goes to the scalar twin.
#include <tmmintrin.h>

#include "colour/gray_rows.h"

namespace px {

namespace {

constexpr uint32_t kWeightR = 306, kWeightG = 601, kWeightB = 117;

inline char At(int byte) { return static_cast<char>(byte); }

// Pixel k of a group of four starts at byte k * step (step 3 or 4); -1
// gives a zero byte.
inline __m128i PairMask(int step) {
    return _mm_setr_epi8(0, -1, 1, -1, At(step), -1, At(step + 1), -1, At(2 * step), -1, At(2 * step + 1), -1,
                         At(3 * step), -1, At(3 * step + 1), -1);
}

inline __m128i ThirdMask(int step) {
    return _mm_setr_epi8(2, -1, -1, -1, At(step + 2), -1, -1, -1, At(2 * step + 2), -1, -1, -1, At(3 * step + 2), -1,
                         -1, -1);
}

inline __m128i GroupGray(__m128i v, __m128i pairMask, __m128i thirdMask, __m128i pairWeights,
                         __m128i thirdWeight) {
    const __m128i pairs = _mm_madd_epi16(_mm_shuffle_epi8(v, pairMask), pairWeights);
    const __m128i third = _mm_madd_epi16(_mm_shuffle_epi8(v, thirdMask), thirdWeight);
    return _mm_srli_epi32(_mm_add_epi32(pairs, third), 10);
}

}  // namespace

void GrayRow8Ssse3(const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t channels, bool bgr) {
    const int step = static_cast<int>(channels);
    const __m128i pairMask = PairMask(step), thirdMask = ThirdMask(step);
    const short w0 = static_cast<short>(bgr ? kWeightB : kWeightR), w2 = static_cast<short>(bgr ? kWeightR : kWeightB);
    const __m128i pairWeights = _mm_setr_epi16(w0, static_cast<short>(kWeightG), w0, static_cast<short>(kWeightG), w0,
                                               static_cast<short>(kWeightG), w0, static_cast<short>(kWeightG));
    const __m128i thirdWeight = _mm_setr_epi16(w2, 0, w2, 0, w2, 0, w2, 0);
    // A group load reads 16 bytes from the group's first pixel; with 3-byte
    // pixels the last group of a step reads 4 bytes past the step's 48, so
    // two more pixels must follow it.
    const uint32_t need = channels == 3 ? 18 : 16;
    uint32_t x = 0;
    for (; x + need <= width; x += 16) {
        const uint8_t* s = src + static_cast<size_t>(x) * channels;
        const __m128i g0 = GroupGray(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), pairMask, thirdMask,
                                     pairWeights, thirdWeight);
        const __m128i g1 = GroupGray(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * step)), pairMask,
                                     thirdMask, pairWeights, thirdWeight);
        const __m128i g2 = GroupGray(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8 * step)), pairMask,
                                     thirdMask, pairWeights, thirdWeight);
        const __m128i g3 = GroupGray(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 12 * step)), pairMask,
                                     thirdMask, pairWeights, thirdWeight);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(g0, g1), _mm_packs_epi32(g2, g3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), bytes);
    }
    GrayRow8Scalar(src + static_cast<size_t>(x) * channels, dst + x, width - x, channels, bgr);
}

}  // namespace px
