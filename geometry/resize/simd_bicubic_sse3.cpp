// SSE3 workers of the single-precision bicubic: 1 channel (the four taps of
// a row summed pairwise with haddps), 3 and 4 channels (one pixel per
// vector).
#include <pmmintrin.h>

#include <cstring>

#include "geometry/resize/simd_bicubic.h"

namespace px {

namespace {

// The N (3 or 4) bytes of a pixel as floats, reading only its own bytes.
template <uint32_t N>
inline __m128 LoadPixel(const uint8_t* p) {
    // memcpy reads four bytes at any alignment. The three-byte form assembles single bytes,
    // because a four-byte read at the last pixel of a row could run past the buffer; its fourth
    // lane becomes 0.
    uint32_t v;
    if constexpr (N == 4)
        std::memcpy(&v, p, 4);
    else
        v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(v));
    // Interleaving with zero widens each byte to 16 and then 32 bits without sign extension, using
    // SSE2 instructions. Byte 200 becomes the integer 200 and then 200.0f, not a negative number.
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
}

// Four int32 lanes to bytes with saturation (0..255).
inline uint32_t PackBytes(__m128i v) {
    // The first pack saturates to signed 16 bits, the second to unsigned bytes: 300 ends as 255,
    // -5 as 0, and 70000 passes through 32767 to 255. Both inputs are v, so the low 32 bits hold
    // the four results in lane order.
    const __m128i words = _mm_packs_epi32(v, v);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

template <uint32_t N>
void RowsN(const CPXImgBufBase<unsigned char>* src, CPXImgBufBase<unsigned char>* dst, const SimdBicubicTables& t,
           uint32_t top, uint32_t bottom) {
    const double sy = static_cast<double>(src->height) / dst->height;
    for (uint32_t y = top; y < bottom; ++y) {
        // The false asks for weights computed in double and rounded once, the same choice
        // ModelRows makes for the SSE3 workers.
        const SimdBicubicRow row = SimdBicubicRowAt(src, y, sy, false);
        const __m128 q0 = _mm_set1_ps(row.wy[0]), q1 = _mm_set1_ps(row.wy[1]);
        const __m128 q2 = _mm_set1_ps(row.wy[2]), q3 = _mm_set1_ps(row.wy[3]);
        uint8_t* out = dst->Row(y);
        for (uint32_t x = 0; x < dst->width; ++x) {
            const float* w = &t.weights[4 * x];
            const __m128 w0 = _mm_set1_ps(w[0]), w1 = _mm_set1_ps(w[1]), w2 = _mm_set1_ps(w[2]), w3 = _mm_set1_ps(w[3]);
            const uint32_t o0 = t.o0[x], o1 = t.o1[x], o2 = t.o2[x], o3 = t.o3[x];
            __m128 R[4];
            for (int i = 0; i < 4; ++i) {
                const uint8_t* r = row.rows[i];
                // Taps 1 and 0 are added first, then 2, then 3, and the rows below are combined in
                // the same order. This is the grouping in ModelRows; another one could round
                // differently and change a byte.
                const __m128 a = _mm_add_ps(_mm_mul_ps(LoadPixel<N>(r + o1), w1), _mm_mul_ps(LoadPixel<N>(r + o0), w0));
                const __m128 b = _mm_add_ps(a, _mm_mul_ps(LoadPixel<N>(r + o2), w2));
                R[i] = _mm_add_ps(b, _mm_mul_ps(LoadPixel<N>(r + o3), w3));
            }
            const __m128 v = _mm_add_ps(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(R[1], q1), _mm_mul_ps(R[0], q0)), _mm_mul_ps(R[2], q2)),
                _mm_mul_ps(R[3], q3));
            // The truncating conversion corresponds to TruncateClamp: 99.9 gives 99.
            const uint32_t bytes = PackBytes(_mm_cvttps_epi32(v));
            // Copying N bytes keeps a 3-byte pixel from touching the first byte of the next one
            // or, at the last column, memory behind the row.
            std::memcpy(out + static_cast<size_t>(x) * N, &bytes, N);
        }
    }
}

// Here one vector holds the four taps of a single row rather than one pixel, so four vectors cover
// the 4 x 4 block of one output sample.
void Rows1(const CPXImgBufBase<unsigned char>* src, CPXImgBufBase<unsigned char>* dst, const SimdBicubicTables& t,
           uint32_t top, uint32_t bottom) {
    const double sy = static_cast<double>(src->height) / dst->height;
    for (uint32_t y = top; y < bottom; ++y) {
        const SimdBicubicRow row = SimdBicubicRowAt(src, y, sy, false);
        // Unaligned loads are used because a float array in SimdBicubicRow is not guaranteed to
        // sit on a 16-byte boundary.
        const __m128 q = _mm_loadu_ps(row.wy);
        uint8_t* out = dst->Row(y);
        for (uint32_t x = 0; x < dst->width; ++x) {
            const __m128 w = _mm_loadu_ps(&t.weights[4 * x]);
            const uint32_t o0 = t.o0[x], o1 = t.o1[x], o2 = t.o2[x], o3 = t.o3[x];
            __m128 p[4];
            for (int i = 0; i < 4; ++i) {
                const uint8_t* r = row.rows[i];
                p[i] = _mm_mul_ps(_mm_setr_ps(r[o0], r[o1], r[o2], r[o3]), w);
            }
            // [R0, R1, R2, R3], Ri = (pi0 w0 + pi1 w1) + (pi2 w2 + pi3 w3).
            const __m128 R = _mm_hadd_ps(_mm_hadd_ps(p[0], p[1]), _mm_hadd_ps(p[2], p[3]));
            // The two horizontal adds give (m0 + m1) + (m2 + m3) in the lowest lane, the pairwise
            // grouping that ModelRows uses for kSse1.
            const __m128 m = _mm_mul_ps(R, q);
            const __m128 pairs = _mm_hadd_ps(m, m);
            const __m128 v = _mm_hadd_ps(pairs, pairs);
            // Round to nearest, halves to even (the default rounding mode).
            out[x] = static_cast<uint8_t>(PackBytes(_mm_cvtps_epi32(v)) & 0xFF);
        }
    }
}

}  // namespace

void SimdBicubicRowsSse3(SimdBicubicWorker worker, const CPXImgBufBase<unsigned char>* src,
                         CPXImgBufBase<unsigned char>* dst, const SimdBicubicTables& tables, uint32_t top,
                         uint32_t bottom) {
    // Whatever is not kSse1 or kSse3 runs as four channels, so the AVX2 values must be sent
    // elsewhere, as RunSimdBicubicBand does.
    switch (worker) {
        case SimdBicubicWorker::kSse1: return Rows1(src, dst, tables, top, bottom);
        case SimdBicubicWorker::kSse3: return RowsN<3>(src, dst, tables, top, bottom);
        default: return RowsN<4>(src, dst, tables, top, bottom);
    }
}

}  // namespace px
