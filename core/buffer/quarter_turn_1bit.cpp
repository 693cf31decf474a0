// Turns of 1-bit images (rows most significant bit first).
//
// A quarter turn is a bit-matrix transpose. Destination byte j of a turned
// row holds eight consecutive destination columns, which come from eight
// source rows (clockwise: source rows h - 1 - 8j - m, counter-clockwise:
// 8j + m, for m = 0..7; rows outside the image count as 0, which makes the
// padding bits after the last pixel 0). Source byte i of those eight rows
// gives, once transposed, byte j of destination rows 8i..8i+7 (clockwise)
// or w - 1 - 8i - k (counter-clockwise). Nothing has to be shifted
// afterwards because every destination byte is built from whole rows.
//
// Three kernels do the transposes: 8 x 8 blocks in a 64-bit word; with
// SSE2, tiles of 16 source rows by 16 source bytes, byte-transposed with
// unpacks and then read out one bit plane at a time with movemask; with
// AVX2 the same for 32 source rows (quarter_turn_1bit_avx2.cpp).
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "core/buffer/quarter_turn.h"
#include "core/buffer/quarter_turn_kernels.h"
#include "core/buffer/sse2_transpose.h"
#include "core/settings.h"
#include "core/simd.h"
#include "px6/px6_errors.h"

namespace {

inline uint32_t BytesForBits(uint32_t bits) { return bits / 8 + ((bits % 8) ? 1u : 0u); }

// Transposes an 8 x 8 bit matrix held row-major in a word (either bit
// order: the mapping is symmetric under reversing all 64 bits).
inline uint64_t Transpose8x8(uint64_t x) {
    uint64_t t;
    t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x = x ^ t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x = x ^ t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x = x ^ t ^ (t << 28);
    return x;
}

struct BitTurn {
    const uint8_t* src;
    size_t srcRowBytes;
    uint8_t* dst;
    size_t dstRowBytes;
    uint32_t width;
    uint32_t height;
    uint32_t srcBytes;  // used bytes of a source row
    uint32_t dstBytes;  // used bytes of a destination row
    bool clockwise;

    // Source row that feeds destination column `column`, or NULL when the
    // column is padding.
    const uint8_t* SourceRowForColumn(uint64_t column) const {
        if (column >= height) return nullptr;
        uint64_t y = clockwise ? height - 1 - column : column;
        return src + static_cast<size_t>(y) * srcRowBytes;
    }
    uint8_t* DestRow(uint32_t x) const {
        uint32_t row = clockwise ? x : width - 1 - x;
        return dst + static_cast<size_t>(row) * dstRowBytes;
    }
};

// The turn goes in runs of destination byte columns. Within a run, each
// group of 16 source bytes (128 destination rows) is transposed into a
// small buffer that stays in the first-level cache, and the buffer's rows
// are then copied to the destination as whole runs of bytes. Writing the
// transposed bytes straight to 128 destination rows would touch a new
// cache line per byte, and with power-of-two row sizes those lines share a
// handful of cache sets.
constexpr uint32_t kRunBytes = 32;         // destination bytes per row and run
constexpr uint32_t kGroupSourceBytes = 16;  // source bytes per group

struct alignas(16) BitTile {
    uint8_t rows[kGroupSourceBytes * 8][kRunBytes];
};

// Destination byte j (a column of the buffer) for source bytes [i, i + nb).
void TransposeBytesScalar(const BitTurn& t, const uint8_t* const rows[8], uint32_t i, uint32_t nb, BitTile& tile,
                          uint32_t column) {
    const bool full = rows[7] != nullptr;  // rows run out only at the end
    for (uint32_t ii = 0; ii < nb; ++ii) {
        uint64_t x = 0;
        if (full) {
            for (uint32_t m = 0; m < 8; ++m) x = (x << 8) | rows[m][i + ii];
        } else {
            for (uint32_t m = 0; m < 8; ++m) x = (x << 8) | (rows[m] ? rows[m][i + ii] : 0u);
        }
        x = Transpose8x8(x);
        const uint32_t count = std::min<uint32_t>(8, t.width - (i + ii) * 8);
        for (uint32_t k = 0; k < count; ++k) tile.rows[ii * 8 + k][column] = static_cast<uint8_t>(x >> (56 - 8 * k));
    }
}

alignas(16) const uint8_t kZeroRow[16] = {};

// 16 source rows (lanes) by 16 source bytes from byte i: buffer columns
// `column` and `column + 1` of 128 rows.
inline void TransposeTileSse2(const uint8_t* const lanes[16], uint32_t i, BitTile& tile, uint32_t column) {
    __m128i v[16];
#pragma GCC unroll 16
    for (int p = 0; p < 16; ++p)
        v[p] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes[p] ? lanes[p] + i : kZeroRow));
    px::Transpose16x16Bytes(v);
    // Bit 7 of every lane, then the next bit up: one destination row per
    // movemask. Rows past the image's width are written to the buffer but
    // never copied out.
#pragma GCC unroll 16
    for (uint32_t c = 0; c < 16; ++c) {
        __m128i bits = v[c];
#pragma GCC unroll 8
        for (uint32_t k = 0; k < 8; ++k) {
            const uint16_t mask = static_cast<uint16_t>(_mm_movemask_epi8(bits));
            bits = _mm_add_epi8(bits, bits);
            std::memcpy(&tile.rows[c * 8 + k][column], &mask, 2);
        }
    }
}

void TurnQuarter1Bit(const BitTurn& t, px::TurnKernel kernel) {
    BitTile tile;
    const uint8_t* rows[kRunBytes][8];  // per destination byte: its 8 source rows
    // Per tile of 16 (SSE2) or 32 (AVX2) destination columns: the source
    // row behind each movemask bit. Bit p of a run goes to destination
    // byte p / 8, where the first column of a byte is its bit 7: so bit p
    // carries column 8 * (first byte + p / 8) + 7 - p % 8.
    const uint32_t tileBytes = kernel == px::TurnKernel::kAvx2 ? 4 : 2;
    const uint8_t* lanes[kRunBytes / 2][32];
    for (uint32_t j0 = 0; j0 < t.dstBytes; j0 += kRunBytes) {
        const uint32_t nJ = std::min(kRunBytes, t.dstBytes - j0);
        for (uint32_t jj = 0; jj < nJ; ++jj)
            for (uint32_t m = 0; m < 8; ++m)
                rows[jj][m] = t.SourceRowForColumn(static_cast<uint64_t>(j0 + jj) * 8 + m);
        const uint32_t tiles = (nJ + tileBytes - 1) / tileBytes;
        for (uint32_t g = 0; g < tiles; ++g)
            for (uint32_t p = 0; p < tileBytes * 8; ++p)
                lanes[g][p] = t.SourceRowForColumn(static_cast<uint64_t>(j0 + g * tileBytes + p / 8) * 8 + 7 - p % 8);
        for (uint32_t i = 0; i < t.srcBytes; i += kGroupSourceBytes) {
            const uint32_t nb = std::min(kGroupSourceBytes, t.srcBytes - i);
            if (kernel == px::TurnKernel::kAvx2 && nb == kGroupSourceBytes) {
                for (uint32_t g = 0; g < tiles; ++g)
                    px::TransposeBitTileAvx2(lanes[g], i, &tile.rows[0][0], kRunBytes, g * tileBytes);
            } else if (kernel == px::TurnKernel::kSse2 && nb == kGroupSourceBytes) {
                for (uint32_t g = 0; g < tiles; ++g) TransposeTileSse2(lanes[g], i, tile, g * tileBytes);
            } else {
                for (uint32_t jj = 0; jj < nJ; ++jj) TransposeBytesScalar(t, rows[jj], i, nb, tile, jj);
            }
            const uint32_t count = std::min(nb * 8, t.width - i * 8);
            if (nJ == kRunBytes) {
                for (uint32_t r = 0; r < count; ++r) std::memcpy(t.DestRow(i * 8 + r) + j0, tile.rows[r], kRunBytes);
            } else {
                for (uint32_t r = 0; r < count; ++r) std::memcpy(t.DestRow(i * 8 + r) + j0, tile.rows[r], nJ);
            }
        }
    }
}

// Half turn: destination byte j of a row is the bit-reversed byte that
// starts at source pixel w - 8 - 8j (bits before pixel 0 are 0).
void TurnHalf1Bit(const uint8_t* src, uint32_t width, uint32_t height, size_t srcRowBytes, uint8_t* dst,
                  size_t dstRowBytes) {
    const uint32_t nb = BytesForBits(width);
    const uint32_t r = width % 8;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<size_t>(y) * srcRowBytes;
        uint8_t* d = dst + static_cast<size_t>(height - 1 - y) * dstRowBytes;
        if (r == 0) {
            for (uint32_t j = 0; j < nb; ++j) d[j] = ReversedBitsTable[s[nb - 1 - j]];
        } else {
            // The source byte pair (q, q + 1) with q = nb - 2 - j; q = -1
            // for the last destination byte.
            for (uint32_t j = 0; j + 1 < nb; ++j) {
                const uint32_t q = nb - 2 - j;
                d[j] = ReversedBitsTable[static_cast<uint8_t>((s[q] << r) | (s[q + 1] >> (8 - r)))];
            }
            d[nb - 1] = ReversedBitsTable[static_cast<uint8_t>(s[0] >> (8 - r))];
        }
    }
}

}  // namespace

namespace px {

void QuarterTurn1Bit(bool clockwise, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcRowBytes,
                     uint8_t* dst, uint32_t dstRowBytes) {
    if (width == 0 || height == 0) return;
    BitTurn t;
    t.src = src;
    t.srcRowBytes = srcRowBytes;
    t.dst = dst;
    t.dstRowBytes = dstRowBytes;
    t.width = width;
    t.height = height;
    t.srcBytes = BytesForBits(width);
    t.dstBytes = BytesForBits(height);
    t.clockwise = clockwise;
    TurnQuarter1Bit(t, PickTurnKernel());
}

}  // namespace px

bool QuickRotate1BitImage(uint32_t mode, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcRowBytes,
                          uint8_t* dst, uint32_t dstRowBytes, OperationStatus& st) {
    const uint32_t dstNeeded = BytesForBits(mode == px::kTurnHalf ? width : height);
    if (!src || !dst || src == dst || mode > px::kTurnCounterClockwise || srcRowBytes < BytesForBits(width) ||
        dstRowBytes < dstNeeded) {
        return px::SetError(st, PX_ERR_BADARG);
    }
    if (width == 0 || height == 0) return true;
    if (mode == px::kTurnHalf) {
        TurnHalf1Bit(src, width, height, srcRowBytes, dst, dstRowBytes);
        return true;
    }
    px::QuarterTurn1Bit(mode == px::kTurnClockwise, src, width, height, srcRowBytes, dst, dstRowBytes);
    return true;
}
