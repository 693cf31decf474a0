// AVX2 tile of the 1-bit quarter turn: 32 source rows at a time, so that
// one movemask reads a 32-bit run of a destination row instead of 16 bits.
// The 256-bit unpacks work within each 128-bit half, so one in-register
// transpose turns rows 0-15 (low halves) and rows 16-31 (high halves) at
// once; byte p of the result vector then comes from source row lanes[p].
#include <immintrin.h>

#include <cstring>

#include "core/buffer/quarter_turn_kernels.h"

namespace px {

void TransposeBitTileAvx2(const uint8_t* const lanes[32], uint32_t i, uint8_t* tile, size_t tileStride,
                          uint32_t column) {
    alignas(32) static const uint8_t kZeroRow[16] = {};
    __m256i v[16];
#pragma GCC unroll 16
    for (int q = 0; q < 16; ++q) {
        const uint8_t* lo = lanes[q] ? lanes[q] + i : kZeroRow;
        const uint8_t* hi = lanes[q + 16] ? lanes[q + 16] + i : kZeroRow;
        v[q] = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi)), 1);
    }
#pragma GCC unroll 4
    for (int b = 8; b >= 1; b >>= 1) {
#pragma GCC unroll 16
        for (int p = 0; p < 16; ++p) {
            if (p & b) continue;
            const __m256i lo = _mm256_unpacklo_epi8(v[p], v[p | b]);
            v[p | b] = _mm256_unpackhi_epi8(v[p], v[p | b]);
            v[p] = lo;
        }
    }
#pragma GCC unroll 16
    for (uint32_t c = 0; c < 16; ++c) {
        __m256i bits = v[c];
#pragma GCC unroll 8
        for (uint32_t k = 0; k < 8; ++k) {
            const uint32_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(bits));
            bits = _mm256_add_epi8(bits, bits);
            std::memcpy(tile + (c * 8 + k) * tileStride + column, &mask, 4);
        }
    }
}

}  // namespace px
