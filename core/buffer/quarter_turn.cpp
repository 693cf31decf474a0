// Quarter and half turns of typed images.
//
// The turns work on whole pixels of `channels * sizeof(T)` bytes, with the
// common pixel sizes compiled as fixed-size copies. A quarter turn is a
// transpose, and a naive one reads (or writes) a column at a time: with row
// strides of a power of two every pixel of a column falls into the same
// cache set, so each line is fetched again for every pixel. Instead the
// image is turned in square blocks of about one cache line per row: the
// block's source rows are read whole, transposed inside a small buffer that
// stays in the first-level cache (4 x 4, 8 x 8 or 16 x 16 register
// transposes with SSE2, pixel copies otherwise), and written out as whole
// destination row segments, with streaming stores for destinations far
// larger than the caches.
#include "core/buffer/quarter_turn.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "core/buffer/row_kernels.h"
#include "core/buffer/row_ops.h"
#include "core/buffer/sse2_transpose.h"
#include "core/checked_size.h"
#include "core/img_util.h"
#include "core/settings.h"
#include "core/sample_type.h"
#include "core/simd.h"
#include "px6/px6_errors.h"

namespace {

struct TurnGeometry {
    const uint8_t* src;
    size_t srcStride;  // bytes
    uint8_t* dst;
    size_t dstStride;  // bytes
    uint32_t width;
    uint32_t height;
    size_t pixelBytes;
    bool clockwise;
};

// ---- half turn: each row reversed into its mirrored row ----

template <size_t P>
void TurnHalf(const TurnGeometry& g) {
    const size_t p = P ? P : g.pixelBytes;
    for (uint32_t y = 0; y < g.height; ++y) {
        const uint8_t* s = g.src + static_cast<size_t>(y) * g.srcStride;
        uint8_t* d = g.dst + static_cast<size_t>(g.height - 1 - y) * g.dstStride + static_cast<size_t>(g.width - 1) * p;
        for (uint32_t x = 0; x < g.width; ++x) {
            std::memcpy(d, s, P ? P : p);
            s += p;
            d -= p;
        }
    }
}

// ---- quarter turns of any pixel size: tiles walked pixel by pixel ----

void TurnQuarterAnySize(const TurnGeometry& g) {
    constexpr uint32_t kTile = 16;
    const size_t p = g.pixelBytes;
    for (uint32_t y0 = 0; y0 < g.height; y0 += kTile) {
        const uint32_t rows = std::min<uint32_t>(kTile, g.height - y0);
        for (uint32_t x0 = 0; x0 < g.width; x0 += kTile) {
            const uint32_t x1 = x0 + std::min<uint32_t>(kTile, g.width - x0);
            for (uint32_t x = x0; x < x1; ++x) {
                const uint8_t* s = g.src + static_cast<size_t>(y0) * g.srcStride + static_cast<size_t>(x) * p;
                const size_t row = g.clockwise ? x : g.width - 1 - x;
                const size_t column = g.clockwise ? g.height - 1 - y0 : y0;
                uint8_t* d = g.dst + row * g.dstStride + column * p;
                for (uint32_t i = 0; i < rows; ++i) {
                    std::memcpy(d, s, p);
                    s += g.srcStride;
                    d = g.clockwise ? d - p : d + p;
                }
            }
        }
    }
}

// ---- quarter turns in blocks ----
//
// In destination terms: destination row k is source column x (x = k
// clockwise, w - 1 - k counter-clockwise) and destination column j is
// source row y (y = h - 1 - j clockwise, j counter-clockwise). A block
// covers destination columns [j0, j0 + K) and source columns [x0, x0 + K);
// `rows[jj]` points at pixel x0 of the source row of column j0 + jj, so the
// transpose into the block buffer, tmp[k][jj] = rows[jj][k], is the same
// for both directions.

// Block edge in pixels: about one cache line of pixels per row.
template <size_t P>
constexpr uint32_t BlockEdge() {
    return P == 1 ? 64 : P == 2 ? 32 : P <= 4 ? 16 : 8;
}

template <size_t P>
struct alignas(16) BlockBuffer {
    static constexpr uint32_t kEdge = BlockEdge<P>();
    static constexpr size_t kRowBytes = kEdge * P;
    uint8_t bytes[kEdge * kRowBytes];
    uint8_t* Row(uint32_t k) { return bytes + k * kRowBytes; }
};

template <size_t P>
void TransposeScalar(const uint8_t* const* rows, uint32_t nJ, uint32_t nK, BlockBuffer<P>& tmp) {
    for (uint32_t jj = 0; jj < nJ; ++jj) {
        const uint8_t* s = rows[jj];
        for (uint32_t k = 0; k < nK; ++k) std::memcpy(tmp.Row(k) + jj * P, s + k * P, P);
    }
}

// Full blocks with SSE2 register transposes (P = 1, 2, 4, 8).
template <size_t P>
void TransposeSse2(const uint8_t* const* rows, BlockBuffer<P>& tmp) {
    constexpr uint32_t K = BlockEdge<P>();
    if constexpr (P == 4) {
        for (uint32_t jj = 0; jj < K; jj += 4) {
            for (uint32_t k = 0; k < K; k += 4) {
                const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[jj] + k * 4));
                const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[jj + 1] + k * 4));
                const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[jj + 2] + k * 4));
                const __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[jj + 3] + k * 4));
                const __m128i t0 = _mm_unpacklo_epi32(r0, r1);
                const __m128i t1 = _mm_unpacklo_epi32(r2, r3);
                const __m128i t2 = _mm_unpackhi_epi32(r0, r1);
                const __m128i t3 = _mm_unpackhi_epi32(r2, r3);
                _mm_store_si128(reinterpret_cast<__m128i*>(tmp.Row(k) + jj * 4), _mm_unpacklo_epi64(t0, t1));
                _mm_store_si128(reinterpret_cast<__m128i*>(tmp.Row(k + 1) + jj * 4), _mm_unpackhi_epi64(t0, t1));
                _mm_store_si128(reinterpret_cast<__m128i*>(tmp.Row(k + 2) + jj * 4), _mm_unpacklo_epi64(t2, t3));
                _mm_store_si128(reinterpret_cast<__m128i*>(tmp.Row(k + 3) + jj * 4), _mm_unpackhi_epi64(t2, t3));
            }
        }
    } else if constexpr (P == 8) {
        for (uint32_t jj = 0; jj < K; jj += 2) {
            for (uint32_t k = 0; k < K; k += 2) {
                const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[jj] + k * 8));
                const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[jj + 1] + k * 8));
                _mm_store_si128(reinterpret_cast<__m128i*>(tmp.Row(k) + jj * 8), _mm_unpacklo_epi64(r0, r1));
                _mm_store_si128(reinterpret_cast<__m128i*>(tmp.Row(k + 1) + jj * 8), _mm_unpackhi_epi64(r0, r1));
            }
        }
    } else {
        // 16 x 16 bytes or 8 x 8 words per register transpose.
        constexpr uint32_t n = 16 / P;
        for (uint32_t jj = 0; jj < K; jj += n) {
            for (uint32_t k = 0; k < K; k += n) {
                __m128i v[n];
#pragma GCC unroll 16
                for (uint32_t q = 0; q < n; ++q)
                    v[q] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[jj + q] + k * P));
                if constexpr (P == 1)
                    px::Transpose16x16Bytes(v);
                else
                    px::Transpose8x8Words(v);
#pragma GCC unroll 16
                for (uint32_t c = 0; c < n; ++c)
                    _mm_store_si128(reinterpret_cast<__m128i*>(tmp.Row(k + c) + jj * P), v[c]);
            }
        }
    }
}

constexpr bool HasSse2Transpose(size_t p) { return p == 1 || p == 2 || p == 4 || p == 8; }

// Writes `bytes` bytes of a block row to the destination.
inline void StoreRun(uint8_t* d, const uint8_t* s, size_t bytes, bool stream) {
    if (stream && (reinterpret_cast<uintptr_t>(d) & 15) == 0 && (bytes & 15) == 0) {
        for (size_t q = 0; q < bytes; q += 16)
            _mm_stream_si128(reinterpret_cast<__m128i*>(d + q),
                             _mm_load_si128(reinterpret_cast<const __m128i*>(s + q)));
    } else {
        std::memcpy(d, s, bytes);
    }
}

template <size_t P>
void TurnQuarterBlocks(const TurnGeometry& g, bool simd, bool stream) {
    constexpr uint32_t K = BlockEdge<P>();
    const uint32_t w = g.width;
    const uint32_t h = g.height;
    BlockBuffer<P> tmp;
    const uint8_t* rows[K];
    for (uint32_t j0 = 0; j0 < h; j0 += K) {
        const uint32_t nJ = std::min<uint32_t>(K, h - j0);
        for (uint32_t jj = 0; jj < nJ; ++jj) {
            const uint32_t j = j0 + jj;
            const size_t y = g.clockwise ? h - 1 - j : j;
            rows[jj] = g.src + y * g.srcStride;
        }
        // Source rows are read forwards (counter-clockwise, that writes the
        // destination rows from the bottom up, which costs less than
        // reading backwards).
        for (uint32_t x0 = 0; x0 < w; x0 += K) {
            const uint32_t nK = std::min<uint32_t>(K, w - x0);
            // Ask for the source lines of the block after next; the
            // hardware follows one stream per row less well than this.
            if (x0 + 2 * K < w)
                for (uint32_t jj = 0; jj < nJ; ++jj)
                    for (size_t q = 0; q < K * P; q += 64)
                        _mm_prefetch(reinterpret_cast<const char*>(rows[jj] + (x0 + 2 * K) * P + q), _MM_HINT_T0);
            const uint8_t* blockRows[K];
            for (uint32_t jj = 0; jj < nJ; ++jj) blockRows[jj] = rows[jj] + static_cast<size_t>(x0) * P;
            if constexpr (HasSse2Transpose(P)) {
                if (simd && nJ == K && nK == K)
                    TransposeSse2<P>(blockRows, tmp);
                else
                    TransposeScalar<P>(blockRows, nJ, nK, tmp);
            } else {
                TransposeScalar<P>(blockRows, nJ, nK, tmp);
            }
            for (uint32_t i = 0; i < nK; ++i) {
                // The block's rows in address order.
                const uint32_t k = g.clockwise ? i : nK - 1 - i;
                const size_t row = g.clockwise ? x0 + k : w - 1 - (x0 + k);
                StoreRun(g.dst + row * g.dstStride + static_cast<size_t>(j0) * P, tmp.Row(k),
                         static_cast<size_t>(nJ) * P, stream);
            }
        }
    }
    if (stream) _mm_sfence();
}

template <size_t P>
void Turn(const TurnGeometry& g, uint32_t mode, bool simd, bool stream) {
    if (mode == px::kTurnHalf)
        TurnHalf<P>(g);
    else
        TurnQuarterBlocks<P>(g, simd, stream);
}

void TurnAnySize(const TurnGeometry& g, uint32_t mode) {
    if (mode == px::kTurnHalf)
        TurnHalf<0>(g);
    else
        TurnQuarterAnySize(g);
}

}  // namespace

namespace px {

TurnKernel PickTurnKernel() {
    if (SimdAvailable(SimdKind::kAvx2)) return TurnKernel::kAvx2;
    return SimdAvailable(SimdKind::kSse2) ? TurnKernel::kSse2 : TurnKernel::kScalar;
}

void TurnPixels(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, uint32_t width, uint32_t height,
                size_t pixelBytes, uint32_t mode, bool streamStores) {
    if (width == 0 || height == 0) return;
    TurnGeometry g{src, srcStride, dst, dstStride, width, height, pixelBytes, mode == kTurnClockwise};
    const bool simd = SimdAvailable(SimdKind::kSse2);
    // Streaming stores are SSE2 instructions too.
    const bool stream = simd && streamStores;
    switch (pixelBytes) {
        case 1: return Turn<1>(g, mode, simd, stream);
        case 2: return Turn<2>(g, mode, simd, stream);
        case 3: return Turn<3>(g, mode, simd, stream);
        case 4: return Turn<4>(g, mode, simd, stream);
        case 6: return Turn<6>(g, mode, simd, stream);
        case 8: return Turn<8>(g, mode, simd, stream);
        case 12: return Turn<12>(g, mode, simd, stream);
        case 16: return Turn<16>(g, mode, simd, stream);
        case 24: return Turn<24>(g, mode, simd, stream);
        case 32: return Turn<32>(g, mode, simd, stream);
        default: return TurnAnySize(g, mode);
    }
}

}  // namespace px

template <typename T>
bool QuickRotate(const T* src, uint32_t width, uint32_t height, uint32_t srcStride, T* dst, uint32_t dstStride,
                 uint32_t mode, uint32_t channels, OperationStatus& st) {
    uint32_t srcRow = 0;
    uint32_t dstRow = 0;
    const uint32_t dstWidth = (mode == px::kTurnHalf) ? width : height;
    if (!src || !dst || mode > px::kTurnCounterClockwise || channels == 0 ||
        !px::CheckedMul(width, channels, &srcRow) || !px::CheckedMul(dstWidth, channels, &dstRow) ||
        srcStride < srcRow || dstStride < dstRow) {
        return px::SetError(st, PX_ERR_BADARG);
    }
    if (width == 0 || height == 0) return true;
    const size_t dstBytes = static_cast<size_t>(dstStride) * sizeof(T) * (mode == px::kTurnHalf ? height : width);
    px::TurnPixels(reinterpret_cast<const uint8_t*>(src), static_cast<size_t>(srcStride) * sizeof(T),
                   reinterpret_cast<uint8_t*>(dst), static_cast<size_t>(dstStride) * sizeof(T), width, height,
                   static_cast<size_t>(channels) * sizeof(T), mode, dstBytes >= px::kStreamingStoreBytes);
    return true;
}

template <typename T>
bool QuickRotateInPlace(T* buf, uint32_t width, uint32_t height, uint32_t mode, uint32_t channels,
                        OperationStatus& st) {
    if (!buf || mode > px::kTurnCounterClockwise || channels == 0) {
        return px::SetError(st, PX_ERR_BADARG);
    }
    if (width == 0 || height == 0) return true;
    // Every size below is checked: one that does not fit cannot be had.
    uint32_t rowSamples = 0;
    if (!px::CheckedMul(width, channels, &rowSamples)) {
        return px::SetError(st, PX_ERR_OUTOFMEMORY);
    }
    if (mode == px::kTurnHalf) {
        uint32_t rowBytes = 0;
        if (!px::CheckedMul<uint32_t>(rowSamples, static_cast<uint32_t>(sizeof(T)), &rowBytes)) {
            return px::SetError(st, PX_ERR_OUTOFMEMORY);
        }
        if (!VerticalFlipImage(reinterpret_cast<uint8_t*>(buf), rowBytes, height, st)) return false;
        CPXImgUtilT<T> util;
        if (!util.HorizontalFlipImage(buf, width, height, channels, rowSamples)) {
            return px::SetError(st, util.error);
        }
        return true;
    }
    size_t samples = 0;
    size_t bytes = 0;
    uint32_t turnedRow = 0;
    if (!px::CheckedProduct(width, height, channels, &samples) || !px::CheckedMul(samples, sizeof(T), &bytes) ||
        !px::CheckedMul(height, channels, &turnedRow)) {
        return px::SetError(st, PX_ERR_OUTOFMEMORY);
    }
    std::unique_ptr<T[]> scratch(new (std::nothrow) T[samples]);
    if (!scratch) {
        return px::SetError(st, PX_ERR_OUTOFMEMORY);
    }
    if (!QuickRotate<T>(buf, width, height, rowSamples, scratch.get(), turnedRow, mode, channels, st)) return false;
    std::memcpy(buf, scratch.get(), bytes);
    return true;
}

bool CPXImgRotate::QuickRotate1Bit(uint32_t mode, const uint8_t* src, uint32_t width, uint32_t height,
                                   uint32_t srcRowBytes, uint8_t* dst, uint32_t dstRowBytes) {
    OperationScope scope;
    OperationStatus st;
    const bool ok = QuickRotate1BitImage(mode, src, width, height, srcRowBytes, dst, dstRowBytes, st);
    error = st.error;
    return ok;
}

#define PX_INSTANTIATE_QUICK_ROTATE(T)                                                                     \
    template bool QuickRotate<T>(const T*, uint32_t, uint32_t, uint32_t, T*, uint32_t, uint32_t, uint32_t, \
                                 OperationStatus&);                                                        \
    template bool QuickRotateInPlace<T>(T*, uint32_t, uint32_t, uint32_t, uint32_t, OperationStatus&);
PX_FOR_EACH_SAMPLE_TYPE(PX_INSTANTIATE_QUICK_ROTATE)
#undef PX_INSTANTIATE_QUICK_ROTATE
