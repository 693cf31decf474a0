// Channel sums of 8-bit rows with SSE2. The row is walked in blocks of
// lcm(16, channels) bytes, so byte j of a block always belongs to channel
// j % channels: each vector position of the block keeps its own lanes, the
// samples widened to 16 bits (sums) and their squares to 32 bits, and the
// lanes are folded into the channels at the end. The lanes are emptied into
// 64-bit totals before they can overflow. The bytes after the last whole
// block go to the scalar twin.
#include <emmintrin.h>

#include "filters/channel_sums.h"

namespace px {

namespace {

constexpr uint32_t kMaxVectors = 7;       // lcm(16, 7) / 16
constexpr uint32_t kSumFlushBlocks = 256;  // 16-bit lanes: 256 * 255 fits

uint32_t Gcd(uint32_t a, uint32_t b) {
    while (b) {
        const uint32_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

struct Lanes {
    __m128i sum16[kMaxVectors][2];  // bytes 0-7 and 8-15 of each vector
    __m128i sq32[kMaxVectors][4];   // bytes 0-3, 4-7, 8-11, 12-15
};

void Clear(Lanes& l, uint32_t vectors) {
    for (uint32_t v = 0; v < vectors; ++v) {
        l.sum16[v][0] = l.sum16[v][1] = _mm_setzero_si128();
        for (auto& q : l.sq32[v]) q = _mm_setzero_si128();
    }
}

// Adds the lanes into the per-byte totals of the block.
void Flush(Lanes& l, uint32_t vectors, uint64_t* byteSums, uint64_t* byteSquares) {
    for (uint32_t v = 0; v < vectors; ++v) {
        alignas(16) uint16_t s[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(s), l.sum16[v][0]);
        _mm_store_si128(reinterpret_cast<__m128i*>(s + 8), l.sum16[v][1]);
        alignas(16) uint32_t q[16];
        for (int k = 0; k < 4; ++k) _mm_store_si128(reinterpret_cast<__m128i*>(q + 4 * k), l.sq32[v][k]);
        for (int j = 0; j < 16; ++j) {
            byteSums[16 * v + j] += s[j];
            byteSquares[16 * v + j] += q[j];
        }
    }
    Clear(l, vectors);
}

}  // namespace

void ChannelSums8Sse2(const uint8_t* row, uint32_t width, uint32_t channels, uint64_t* sums, uint64_t* squares) {
    const uint32_t block = 16 * channels / Gcd(16, channels), vectors = block / 16;
    const uint64_t bytes = static_cast<uint64_t>(width) * channels;
    const uint64_t blocks = bytes / block;
    uint64_t byteSums[16 * kMaxVectors] = {}, byteSquares[16 * kMaxVectors] = {};
    Lanes lanes;
    Clear(lanes, vectors);
    const __m128i zero = _mm_setzero_si128();
    // 32-bit square lanes take 65025 per block: flushed with the sums, long
    // before they could overflow.
    uint32_t sinceFlush = 0;
    for (uint64_t b = 0; b < blocks; ++b) {
        const uint8_t* p = row + b * block;
        for (uint32_t v = 0; v < vectors; ++v) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * v));
            const __m128i lo = _mm_unpacklo_epi8(x, zero), hi = _mm_unpackhi_epi8(x, zero);
            lanes.sum16[v][0] = _mm_add_epi16(lanes.sum16[v][0], lo);
            lanes.sum16[v][1] = _mm_add_epi16(lanes.sum16[v][1], hi);
            // Squares of bytes fit 16 unsigned bits: the low half of the
            // product is the whole square.
            const __m128i sqLo = _mm_mullo_epi16(lo, lo), sqHi = _mm_mullo_epi16(hi, hi);
            lanes.sq32[v][0] = _mm_add_epi32(lanes.sq32[v][0], _mm_unpacklo_epi16(sqLo, zero));
            lanes.sq32[v][1] = _mm_add_epi32(lanes.sq32[v][1], _mm_unpackhi_epi16(sqLo, zero));
            lanes.sq32[v][2] = _mm_add_epi32(lanes.sq32[v][2], _mm_unpacklo_epi16(sqHi, zero));
            lanes.sq32[v][3] = _mm_add_epi32(lanes.sq32[v][3], _mm_unpackhi_epi16(sqHi, zero));
        }
        if (++sinceFlush == kSumFlushBlocks) {
            Flush(lanes, vectors, byteSums, byteSquares);
            sinceFlush = 0;
        }
    }
    Flush(lanes, vectors, byteSums, byteSquares);
    for (uint32_t j = 0; j < block; ++j) {
        sums[j % channels] += byteSums[j];
        squares[j % channels] += byteSquares[j];
    }
    const uint64_t done = blocks * block;
    ChannelSums8Scalar(row + done, static_cast<uint32_t>((bytes - done) / channels), channels, sums, squares);
}

}  // namespace px
