/*
 * Rescales packed 1-bit images by counting each set bit as 255 and averaging or blending the
 * counts. Each public routine opens an OperationScope, checks its arguments and hands a per-row
 * lambda to a row loop, together with the status object. Box decimation runs through a coverage
 * plan and a store callback, so packed and gray output share one averaging loop. Gray decimation
 * tries integer loops for whole ratios first; these count set bits and apply the black or white
 * polarity last, while the bilinear routine puts the polarity into its samples before blending.
 */
#include "geometry/resize/one_bit_resize.h"

#include <algorithm>
#include <cstring>

#include "core/checked_size.h"
#include "core/row_loop.h"
#include "core/thread_state.h"
#include "geometry/resize/bilinear_rows.h"
#include "geometry/resize/box_rows.h"
#include "px6.h"

namespace px {

namespace {

// Widened to 64 bits before 7 is added, so a width near the 32-bit limit cannot wrap to a tiny row
// size. A width of 9 gives 16 / 8 = 2 bytes.
inline uint32_t PackedRowBytes(uint32_t width) { return static_cast<uint32_t>((static_cast<uint64_t>(width) + 7) / 8); }

// The leftmost pixel is the high bit: x = 10 reads byte 1 and shifts it by 7 - 2 = 5.
inline bool BitAt(const uint8_t* row, uint32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// The box checks of both 1-bit decimations: data on both sides, a
// destination of at least one pixel and no larger than the source, strides
// that hold their rows.
bool BoxArgumentsUsable(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t srcStride,
                        const uint8_t* dst, uint32_t dstWidth, uint32_t dstHeight, uint64_t dstRowBytes,
                        uint32_t dstStride) {
    if (!src || !dst || !dstWidth || !dstHeight) return false;
    // Also refuses an empty source, because both destination sizes are at least 1 by this point.
    if (srcWidth < dstWidth || srcHeight < dstHeight) return false;
    // The caller supplies dstRowBytes, since the destination row may be packed bits or one byte a
    // pixel.
    return srcStride >= PackedRowBytes(srcWidth) && dstStride >= dstRowBytes;
}

// Sum of 255 * weight over the set bits of the span of destination column
// x in one source row; whole zero bytes are skipped.
inline double SpanSum(const BoxCoveragePlan& plan, const uint8_t* row, uint32_t x) {
    double sum = 0.0;
    // end is exclusive.
    const uint32_t e = plan.end[x];
    for (uint32_t c = plan.first[x]; c < e;) {
        if (row[c >> 3] == 0) {
            // Jumps to the first column of the next byte, so c = 10 goes to 16. This may overshoot
            // e, which the loop condition absorbs.
            c = (c | 7) + 1;
            continue;
        }
        if (BitAt(row, c)) sum += 255.0 * plan.ColumnWeight(x, c);
        ++c;
    }
    return sum;
}

// Runs the general box frame: store(x, y, mean) for every destination pixel.
template <typename Store>
bool OneBitBoxFrame(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t srcStride, uint32_t dstWidth,
                    uint32_t dstHeight, OperationStatus& st, Store&& store) {
    // One plan serves all rows and is captured by reference; it has to outlive the row loop, which
    // finishes before this function returns.
    BoxCoveragePlan plan;
    if (!plan.Build(srcWidth, srcHeight, dstWidth, dstHeight)) return SetError(st, PX_ERR_OUTOFMEMORY);
    return ForEachRow(dstHeight, st, [&](uint32_t y) {
        uint32_t r0, n;
        double rowSum;
        // Must come before the weights are used: rowWeight is indexed from r0, not by absolute
        // source row, so its entries belong to this y.
        plan.Rows(y, &r0, &n, &rowSum);
        for (uint32_t x = 0; x < dstWidth; ++x) {
            double sum = 0.0;
            for (uint32_t j = 0; j < n; ++j) sum += SpanSum(plan, RowAt(src, srcStride, r0 + j), x) * plan.rowWeight[j];
            // Dividing by the product of the column and row weight sums turns the weighted sum
            // into a mean from 0 to 255. One set bit among four equally covered cells gives 63.75;
            // truncation is left to store.
            store(x, y, sum / (plan.total[x] * rowSum));
        }
    });
}

// 255 * popcount(b): the value sum of the set bits of a byte.
struct BitValueTable {
    // v &= v - 1 clears the lowest set bit, so the inner loop runs once per set bit. For b = 0xB0
    // it runs three times, giving count 3 and value 765; a full byte reaches 2040, which is why
    // value is wider than count.
    BitValueTable() {
        for (uint32_t b = 0; b < 256; ++b) {
            uint32_t n = 0;
            for (uint32_t v = b; v; v &= v - 1) ++n;
            count[b] = static_cast<uint8_t>(n);
            value[b] = 255 * n;
        }
    }
    uint8_t count[256];
    uint32_t value[256];
};

// Built on the first call; C++ makes the initialisation of a local static thread-safe, and the
// table is only read afterwards.
const BitValueTable& BitValues() {
    static const BitValueTable table;
    return table;
}

// Source 2x2 cells: byte j of two rows gives four destination pixels.
bool GrayTwoByTwo(const uint8_t* src, uint32_t srcStride, uint8_t* dst, uint32_t dstWidth, uint32_t dstHeight,
                  uint32_t dstStride, bool setIsWhite, OperationStatus& st) {
    // Indexed by the number of set bits among the four cells, 0 to 4. Two set bits give 128 under
    // either polarity.
    static const uint8_t kBlack[5] = {255, 192, 128, 64, 0};
    static const uint8_t kWhite[5] = {0, 64, 128, 192, 255};
    const uint8_t* levels = setIsWhite ? kWhite : kBlack;
    const BitValueTable& bits = BitValues();
    return ForEachRow(dstHeight, st, [&](uint32_t y) {
        const uint8_t* a = RowAt(src, srcStride, 2 * static_cast<size_t>(y));
        const uint8_t* b = a + srcStride;
        uint8_t* d = RowAt(dst, dstStride, y);
        // Each source byte yields four pixels, so a width that is not a multiple of 4 would leave
        // its last pixels unwritten; the caller admits only multiples.
        for (uint32_t j = 0; j < dstWidth / 4; ++j) {
            const uint32_t ab = a[j], bb = b[j];
            for (uint32_t k = 0; k < 4; ++k) {
                // Takes bit pairs from the high end, as the leftmost pixels sit there. With a[j] =
                // 0xC0 and b[j] = 0x80, k = 0 sees pairs 3 and 2, counts 2 + 1 = 3, and writes 64
                // for black set bits.
                const uint32_t shift = 6 - 2 * k;
                d[4 * j + k] = levels[bits.count[(ab >> shift) & 3] + bits.count[(bb >> shift) & 3]];
            }
        }
    });
}

// Source 4x4 cells: byte j of four rows gives pixels 2j (high nibble) and
// 2j + 1 (low nibble).
bool GrayFourByFour(const uint8_t* src, uint32_t srcStride, uint8_t* dst, uint32_t dstWidth, uint32_t dstHeight,
                    uint32_t dstStride, bool setIsWhite, OperationStatus& st) {
    uint8_t levels[17];
    // The full cell needs its own case: 16 * 16 = 256 would become 0 in a byte, and 255 - 256
    // would become 255, turning solid areas into their opposite. Three set bits give 48 or 207.
    for (uint32_t n = 0; n <= 16; ++n)
        levels[n] = static_cast<uint8_t>(setIsWhite ? (n == 16 ? 255 : 16 * n) : (n == 16 ? 0 : 255 - 16 * n));
    const BitValueTable& bits = BitValues();
    return ForEachRow(dstHeight, st, [&](uint32_t y) {
        const uint8_t* r = RowAt(src, srcStride, 4 * static_cast<size_t>(y));
        uint8_t* d = RowAt(dst, dstStride, y);
        // Relies on the caller's even dstWidth; an odd last pixel would not be written.
        for (uint32_t j = 0; j < dstWidth / 2; ++j) {
            uint32_t high = 0, low = 0;
            for (uint32_t k = 0; k < 4; ++k) {
                const uint32_t v = r[static_cast<size_t>(k) * srcStride + j];
                // A nibble holds at most 4 set bits, so four rows reach at most 16, the last index
                // of levels.
                high += bits.count[v >> 4];
                low += bits.count[v & 15];
            }
            d[2 * j] = levels[high];
            d[2 * j + 1] = levels[low];
        }
    });
}

// Source cells of `bytes` bytes (8, 16 or 32 columns) by `rows` rows: the
// integer mean of their bit values.
bool GrayWideCells(const uint8_t* src, uint32_t srcStride, uint8_t* dst, uint32_t dstWidth, uint32_t dstHeight,
                   uint32_t dstStride, uint32_t bytes, uint32_t rows, bool setIsWhite, OperationStatus& st) {
    const BitValueTable& bits = BitValues();
    const uint64_t cells = 8ull * bytes * rows;
    return ForEachRow(dstHeight, st, [&](uint32_t y) {
        const uint8_t* r = RowAt(src, srcStride, static_cast<size_t>(rows) * y);
        uint8_t* d = RowAt(dst, dstStride, y);
        for (uint32_t x = 0; x < dstWidth; ++x) {
            uint64_t sum = 0;
            for (uint32_t k = 0; k < rows; ++k) {
                const uint8_t* s = r + static_cast<size_t>(k) * srcStride + static_cast<size_t>(x) * bytes;
                for (uint32_t i = 0; i < bytes; ++i) sum += bits.value[s[i]];
            }
            // The sum is at most 255 * cells, so the quotient fits a byte. With 1 byte by 2 rows
            // and 5 set bits, 1275 / 16 gives 79, and black set bits give 176. Inverting after the
            // truncation is what makes this one step higher than the general path's 175.
            const auto value = static_cast<uint32_t>(sum / cells);
            d[x] = static_cast<uint8_t>(setIsWhite ? value : 255 - value);
        }
    });
}

}  // namespace

bool AreaResize1Bit(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t srcStride, uint8_t* dst,
                    uint32_t dstWidth, uint32_t dstHeight, uint32_t dstStride, uint32_t threshold,
                    OperationStatus& st) {
    OperationScope scope;
    if (!BoxArgumentsUsable(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, PackedRowBytes(dstWidth),
                            dstStride))
        return SetError(st, PX_ERR_BADARG);
    return OneBitBoxFrame(src, srcWidth, srcHeight, srcStride, dstWidth, dstHeight, st,
                          [&](uint32_t x, uint32_t y, double mean) {
                              // Eight pixels share this byte, so each store changes just its own
                              // bit, and the destination need not be cleared beforehand.
                              uint8_t& b = RowAt(dst, dstStride, y)[x >> 3];
                              const auto bit = static_cast<uint8_t>(0x80u >> (x & 7));
                              // The mean is truncated before a strict comparison: 127.5 with
                              // threshold 127 leaves the bit clear.
                              if (static_cast<uint32_t>(mean) > threshold)
                                  b = static_cast<uint8_t>(b | bit);
                              else
                                  b = static_cast<uint8_t>(b & ~bit);
                          });
}

bool AreaResize1BitTo8Gray(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t srcStride,
                           uint8_t* dst, uint32_t dstWidth, uint32_t dstHeight, uint32_t dstStride, uint32_t flags,
                           OperationStatus& st) {
    OperationScope scope;
    if (!BoxArgumentsUsable(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstWidth, dstStride))
        return SetError(st, PX_ERR_BADARG);
    const bool white = flags & 1;
    // 64-bit copies keep products such as 32 * dw from wrapping and matching a false ratio.
    const uint64_t sw = srcWidth, sh = srcHeight, dw = dstWidth, dh = dstHeight;
    // A 2 x 2 ratio with another width falls through to the general path, as does a 4 x 4 ratio
    // with an odd width.
    if (sw == 2 * dw && sh == 2 * dh && dw % 4 == 0)
        return GrayTwoByTwo(src, srcStride, dst, dstWidth, dstHeight, dstStride, white, st);
    if (sw == 4 * dw && sh == 4 * dh && dw % 2 == 0)
        return GrayFourByFour(src, srcStride, dst, dstWidth, dstHeight, dstStride, white, st);
    // Only the column ratio is fixed here; the row ratio can be any whole number, 1 included. k /
    // 8 is the cell width in bytes.
    for (uint32_t k : {8u, 16u, 32u})
        if (sw == k * dw && sh % dh == 0)
            return GrayWideCells(src, srcStride, dst, dstWidth, dstHeight, dstStride, k / 8, srcHeight / dstHeight,
                                 white, st);
    return OneBitBoxFrame(src, srcWidth, srcHeight, srcStride, dstWidth, dstHeight, st,
                          [&](uint32_t x, uint32_t y, double mean) {
                              // Polarity is applied before truncation here: a mean of 63.75
                              // becomes 63 for white set bits and 191 for black ones.
                              RowAt(dst, dstStride, y)[x] =
                                  static_cast<uint8_t>(white ? mean : 255.0 - mean);
                          });
}

bool BilinearResize1BitTo8Gray(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t srcStride,
                               uint8_t* dst, uint32_t dstWidth, uint32_t dstHeight, uint32_t dstStride,
                               uint32_t flags, OperationStatus& st) {
    OperationScope scope;
    // Source and destination must differ, since gray rows written in place would overwrite bits
    // still to be read. Unlike the box forms, enlarging is allowed.
    if (!src || !dst || !srcWidth || !srcHeight || !dstWidth || !dstHeight || src == dst)
        return SetError(st, PX_ERR_BADARG);
    if (srcStride < PackedRowBytes(srcWidth) || dstStride < dstWidth) return SetError(st, PX_ERR_BADARG);
    // The two sample values are complements, so flipping flags bit 0 inverts the image before
    // blending.
    const double clear = (flags & 1) ? 0.0 : 255.0, set = 255.0 - clear;
    return ForEachBilinearRow(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride, st,
                              [&](const BilinearRowPair& rows, const BilinearColumns& columns) {
        const double fy = rows.fy;
        for (uint32_t x = 0; x < dstWidth; ++x) {
            const uint32_t x0 = columns.ix[x], x1 = columns.X1(x0);
            const double f = columns.fx[x];
            const double a = BitAt(rows.r0, x0) ? set : clear, b = BitAt(rows.r0, x1) ? set : clear;
            const double c = BitAt(rows.r1, x0) ? set : clear, e = BitAt(rows.r1, x1) ? set : clear;
            // The four weights sum to 1. With f = 0.25 and fy = 0.5, a = 0 and the others 255, a
            // weighs 0.375 and the result is 159.375, stored as 159.
            rows.dst[x] = static_cast<uint8_t>((1 - f) * (1 - fy) * a + f * (1 - fy) * b + (1 - f) * fy * c + f * fy * e);
        }
    });
}

}  // namespace px
