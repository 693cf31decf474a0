// Bit-level overlays: 1-bit copy, paint, raster operations and masked
// painting, and the 4-bit copy. They work on packed rows without unpacking
// pixels: every bottom byte of the overlap is touched once, with a mask for
// the bits of the overlap at the row's two ends; whole bytes move at once
// when the top bits line up with the bottom bytes.
#include <cstring>

#include "compose/overlay_engine.h"
#include "compose/overlay_clip.h"
#include "core/progress.h"
#include "core/row_loop.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"

namespace {

// ---- 1-bit combinations of a bottom byte d with the top bits s ----------
struct OpCopy {
    static uint8_t Apply(uint8_t, uint8_t s) { return s; }
};
struct OpPaintOnes {  // a top 1 sets the bottom bit, a top 0 leaves it
    static uint8_t Apply(uint8_t d, uint8_t s) { return d | s; }
};
struct OpPaintZeros {  // a top 0 clears the bottom bit, a top 1 leaves it
    static uint8_t Apply(uint8_t d, uint8_t s) { return d & s; }
};
struct OpAnd {  // rop 1
    static uint8_t Apply(uint8_t d, uint8_t s) { return d & s; }
};
struct OpOr {  // rop 2
    static uint8_t Apply(uint8_t d, uint8_t s) { return d | s; }
};
struct OpXor {  // rop 3
    static uint8_t Apply(uint8_t d, uint8_t s) { return d ^ s; }
};
struct OpNor {  // rop 4
    static uint8_t Apply(uint8_t d, uint8_t s) { return static_cast<uint8_t>(~(d | s)); }
};
struct OpNand {  // rop 5
    static uint8_t Apply(uint8_t d, uint8_t s) { return static_cast<uint8_t>(~(d & s)); }
};
struct OpXnor {  // rop 6
    static uint8_t Apply(uint8_t d, uint8_t s) { return static_cast<uint8_t>(~(d ^ s)); }
};

template <class Op>
inline uint8_t Merge(uint8_t d, uint8_t s, uint8_t m) {
    return static_cast<uint8_t>((d & ~m) | (Op::Apply(d, s) & m));
}

// The 8 bits of a 1-bit row that start at bit position b (most significant
// first); bytes outside [0, rowBytes) read as 0. Used at the two ends of an
// overlap row, where the bits may start before the row or end past it.
inline uint8_t FetchBitsGuarded(const uint8_t* row, int64_t b, int64_t rowBytes) {
    const int64_t k = b >> 3;  // floor, also for negative positions
    const int shift = static_cast<int>(b & 7);
    const uint32_t hi = (k >= 0 && k < rowBytes) ? row[k] : 0u;
    if (shift == 0) return static_cast<uint8_t>(hi);
    const uint32_t lo = (k + 1 >= 0 && k + 1 < rowBytes) ? row[k + 1] : 0u;
    return static_cast<uint8_t>((hi << shift) | (lo >> (8 - shift)));
}

// One 1-bit overlap row: bottom bits [left, right) of dst combined with top
// bits [left - x, right - x) of src (and, when masked, only where the mask
// row has a 1 at the same top position). lowMasks[i] = 0xFF >> i and
// highMasks[i] = 0xFF << i select the overlap's bits of the end bytes.
template <class Op, bool kMasked>
void Row1Bit(uint8_t* dst, const uint8_t* src, const uint8_t* maskRow, int64_t srcRowBytes, int64_t left,
             int64_t right, int64_t x, const uint8_t* lowMasks, const uint8_t* highMasks) {
    const int64_t first = left >> 3;
    const int64_t last = (right - 1) >> 3;
    const uint8_t firstMask = lowMasks[left & 7];
    const uint8_t lastMask = highMasks[7 - ((right - 1) & 7)];

    auto edge = [&](int64_t j, uint8_t m) {
        const int64_t b = j * 8 - x;
        const uint8_t s = FetchBitsGuarded(src, b, srcRowBytes);
        if (kMasked) m &= FetchBitsGuarded(maskRow, b, srcRowBytes);
        dst[j] = Merge<Op>(dst[j], s, m);
    };

    if (first == last) {
        edge(first, static_cast<uint8_t>(firstMask & lastMask));
        return;
    }
    edge(first, firstMask);

    // Whole bottom bytes: every one of their bits lies inside the overlap,
    // so their top bits lie inside the top row and need no guard.
    const int64_t count = last - first - 1;
    if (count > 0) {
        uint8_t* d = dst + first + 1;
        const int64_t b0 = (first + 1) * 8 - x;
        const uint8_t* s = src + (b0 >> 3);
        const uint8_t* mk = kMasked ? maskRow + (b0 >> 3) : nullptr;
        const int shift = static_cast<int>(b0 & 7);
        if (shift == 0) {
            if constexpr (std::is_same_v<Op, OpCopy> && !kMasked) {
                std::memcpy(d, s, static_cast<size_t>(count));
            } else {
                for (int64_t i = 0; i < count; ++i) {
                    if constexpr (kMasked)
                        d[i] = Merge<Op>(d[i], s[i], mk[i]);
                    else
                        d[i] = Op::Apply(d[i], s[i]);
                }
            }
        } else {
            const int back = 8 - shift;
            for (int64_t i = 0; i < count; ++i) {
                const uint8_t bits = static_cast<uint8_t>((s[i] << shift) | (s[i + 1] >> back));
                if constexpr (kMasked) {
                    const uint8_t m = static_cast<uint8_t>((mk[i] << shift) | (mk[i + 1] >> back));
                    d[i] = Merge<Op>(d[i], bits, m);
                } else {
                    d[i] = Op::Apply(d[i], bits);
                }
            }
        }
    }
    edge(last, lastMask);
}

using Row1BitFn = void (*)(uint8_t*, const uint8_t*, const uint8_t*, int64_t, int64_t, int64_t, int64_t,
                           const uint8_t*, const uint8_t*);

// The row function of the paint flags: copy, or paint ones or zeros.
template <bool kMasked>
Row1BitFn PaintRow(uint32_t flags) {
    if (!(flags & 1u)) return &Row1Bit<OpCopy, kMasked>;
    return (flags & 2u) ? &Row1Bit<OpPaintOnes, kMasked> : &Row1Bit<OpPaintZeros, kMasked>;
}

Row1BitFn RopRow(uint32_t operation) {
    switch (operation) {
        case 1: return &Row1Bit<OpAnd, false>;
        case 2: return &Row1Bit<OpOr, false>;
        case 3: return &Row1Bit<OpXor, false>;
        case 4: return &Row1Bit<OpNor, false>;
        case 5: return &Row1Bit<OpNand, false>;
        case 6: return &Row1Bit<OpXnor, false>;
        default: return nullptr;
    }
}

constexpr uint32_t kFlipBit = 0x8u;

// ---- 4-bit rows ------------------------------------------------------------

inline uint8_t Nibble(const uint8_t* row, int64_t X) {
    return (X & 1) ? static_cast<uint8_t>(row[X >> 1] & 0x0F) : static_cast<uint8_t>(row[X >> 1] >> 4);
}

inline void PutNibble(uint8_t* row, int64_t X, uint8_t v) {
    uint8_t& b = row[X >> 1];
    b = (X & 1) ? static_cast<uint8_t>((b & 0xF0) | v) : static_cast<uint8_t>((b & 0x0F) | (v << 4));
}

// Bottom pixels [left, right) of dst take top pixels [left - x, right - x).
void Row4Bit(uint8_t* dst, const uint8_t* src, int64_t left, int64_t right, int64_t x) {
    int64_t X = left;
    if (X & 1) {  // a leading low nibble
        PutNibble(dst, X, Nibble(src, X - x));
        ++X;
    }
    const int64_t pairs = (right - X) / 2;
    const int64_t sx = X - x;
    if (pairs > 0) {
        uint8_t* d = dst + (X >> 1);
        if ((sx & 1) == 0) {  // the nibbles line up: whole bytes
            std::memcpy(d, src + (sx >> 1), static_cast<size_t>(pairs));
        } else {
            const uint8_t* s = src + (sx >> 1);
            for (int64_t i = 0; i < pairs; ++i) d[i] = static_cast<uint8_t>((s[i] << 4) | (s[i + 1] >> 4));
        }
        X += 2 * pairs;
    }
    if (X < right) PutNibble(dst, X, Nibble(src, X - x));  // a trailing high nibble
}

// The frame shared by the bit-level members: pointer checks, the overlap,
// the rows from top to bottom with progress after each one.
struct BitFrame {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The common run of the bit-level overlays: the argument check (error 5),
// the overlap of the two images in bottom coordinates (an empty one
// succeeds), then rowBody(frame, Y) for each overlap row with progress.
template <typename RowBody>
bool RunBitOverlay(bool argumentsOk, uint32_t bottomWidth, uint32_t bottomHeight, uint32_t topWidth, uint32_t topHeight,
                   int32_t x, int32_t y, OperationStatus& st, RowBody&& rowBody) {
    if (!argumentsOk) return px::SetError(st, PX_ERR_BADARG);
    BitFrame f;
    ClipOverlayBounds(bottomWidth, bottomHeight, topWidth, topHeight, x, y, &f.left, &f.top, &f.right, &f.bottom);
    if (f.bottom <= f.top || f.right <= f.left) return true;
    return px::ForEachRow(static_cast<uint32_t>(f.bottom - f.top), st,
                          [&](uint32_t i) { rowBody(f, f.top + static_cast<int32_t>(i)); });
}

// The top row that bottom row Y meets.
inline int64_t TopRowOf(int32_t Y, int32_t y, uint32_t topHeight, bool flip) {
    const int64_t r = static_cast<int64_t>(Y) - y;
    return flip ? static_cast<int64_t>(topHeight) - 1 - r : r;
}

using px::RowAt;

// Shared by the 1-bit copy, paint and raster-operation members: the top row
// that meets each bottom row goes through one row function.
bool Overlay1BitRows(Row1BitFn row, bool flip, const uint8_t* lowMasks, const uint8_t* highMasks, uint8_t* bottom,
                     uint32_t bottomWidth, uint32_t bottomHeight, uint32_t bottomStride, const uint8_t* top,
                     uint32_t topWidth, uint32_t topHeight, uint32_t topStride, int32_t x, int32_t y,
                     OperationStatus& st) {
    const int64_t topRowBytes = (static_cast<int64_t>(topWidth) + 7) / 8;
    return RunBitOverlay(bottom && top && bottom != top, bottomWidth, bottomHeight, topWidth, topHeight, x, y, st,
                         [&](const BitFrame& f, int32_t Y) {
                             row(RowAt(bottom, bottomStride, Y), RowAt(top, topStride, TopRowOf(Y, y, topHeight, flip)),
                                 nullptr, topRowBytes, f.left, f.right, x, lowMasks, highMasks);
                         });
}

}  // namespace

BOOL CPXImgOverlay::Overlay1Bit(uint8_t* bottom, uint32_t bottomWidth, uint32_t bottomHeight, uint32_t bottomStride,
                                const uint8_t* top, uint32_t topWidth, uint32_t topHeight, uint32_t topStride,
                                int32_t x, int32_t y, uint32_t flags) {
    OperationScope scope;
    OperationStatus st;
    Overlay1BitRows(PaintRow<false>(flags), (flags & kFlipBit) != 0, lowMasks, highMasks, bottom, bottomWidth,
                    bottomHeight, bottomStride, top, topWidth, topHeight, topStride, x, y, st);
    error = st.error;
    return error == 0;
}

BOOL CPXImgOverlay::Overlay1BitRop(uint8_t* bottom, uint32_t bottomWidth, uint32_t bottomHeight,
                                   uint32_t bottomStride, const uint8_t* top, uint32_t topWidth, uint32_t topHeight,
                                   uint32_t topStride, int32_t x, int32_t y, uint32_t rop) {
    error = 0;
    OperationScope scope;
    const Row1BitFn row = RopRow(rop & ~kFlipBit);
    if (!row) {
        // Not an operation: nothing changes, once the arguments are sound.
        if (!bottom || !top || bottom == top) error = PX_ERR_BADARG;
        return error == 0;
    }
    OperationStatus st;
    Overlay1BitRows(row, (rop & kFlipBit) != 0, lowMasks, highMasks, bottom, bottomWidth, bottomHeight, bottomStride,
                    top, topWidth, topHeight, topStride, x, y, st);
    error = st.error;
    return error == 0;
}

BOOL CPXImgOverlay::Overlay1BitMasked(uint8_t* bottom, uint32_t bottomWidth, uint32_t bottomHeight,
                                      uint32_t bottomStride, const uint8_t* top, uint32_t topWidth,
                                      uint32_t topHeight, uint32_t topStride, const uint8_t* mask,
                                      uint32_t maskStride, int32_t x, int32_t y, uint32_t flags) {
    error = 0;
    OperationScope scope;
    const Row1BitFn row = PaintRow<true>(flags);
    const int64_t topRowBytes = (static_cast<int64_t>(topWidth) + 7) / 8;
    OperationStatus st;
    RunBitOverlay(bottom && top && bottom != top && mask, bottomWidth, bottomHeight, topWidth, topHeight, x, y, st,
                  [&](const BitFrame& f, int32_t Y) {
                      const int64_t r = static_cast<int64_t>(Y) - y;
                      row(RowAt(bottom, bottomStride, Y), RowAt(top, topStride, r), RowAt(mask, maskStride, r),
                          topRowBytes, f.left, f.right, x, lowMasks, highMasks);
                  });
    error = st.error;
    return error == 0;
}

BOOL CPXImgOverlay::Overlay4Bit(uint8_t* bottom, uint32_t bottomWidth, uint32_t bottomHeight, uint32_t bottomStride,
                                const uint8_t* top, uint32_t topWidth, uint32_t topHeight, uint32_t topStride,
                                int32_t x, int32_t y) {
    error = 0;
    OperationScope scope;
    OperationStatus st;
    RunBitOverlay(bottom && top && bottom != top, bottomWidth, bottomHeight, topWidth, topHeight, x, y, st,
                  [&](const BitFrame& f, int32_t Y) {
                      Row4Bit(RowAt(bottom, bottomStride, Y), RowAt(top, topStride, static_cast<int64_t>(Y) - y),
                              f.left, f.right, x);
                  });
    error = st.error;
    return error == 0;
}
