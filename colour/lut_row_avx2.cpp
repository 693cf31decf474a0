// One-table byte lookup with AVX2. For piece k of the table (entries 16k to
// 16k + 15) the bytes v - 16k that fall in 0..15 pick their entry with a byte
// shuffle; every other byte is pushed to 0x80 or above by a saturating add
// of 0x70, which the shuffle turns into 0, so OR-ing the sixteen shuffles
// gives table[v] in every byte. The tail goes to the scalar row.
#include <immintrin.h>

#include "colour/lut_row.h"

namespace px {

void LookUpBytesAvx2(uint8_t* p, size_t count, const uint8_t* table) {
    __m256i pieces[16];
    for (int k = 0; k < 16; ++k)
        pieces[k] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * k)));
    const __m256i sixteen = _mm256_set1_epi8(16), lift = _mm256_set1_epi8(0x70);
    size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        __m256i out = _mm256_shuffle_epi8(pieces[0], _mm256_adds_epu8(v, lift));
        for (int k = 1; k < 16; ++k) {
            v = _mm256_sub_epi8(v, sixteen);
            out = _mm256_or_si256(out, _mm256_shuffle_epi8(pieces[k], _mm256_adds_epu8(v, lift)));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), out);
    }
    LookUpBytesScalar(p + i, count - i, table);
}

}  // namespace px
