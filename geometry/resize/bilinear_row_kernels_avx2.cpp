// The AVX2 bilinear row kernels (bilinear_row_kernels.h). Each lane does
// the scalar twin's operations in its order: the samples are converted to
// double exactly, multiplied by the same weights, summed in the same order,
// lifted and truncated (_mm256_cvttpd_epi32 truncates as the scalar cast
// does), so every sample equals the twin's. Three- and four-channel rows
// hold one pixel in a vector (a three-channel pixel's fourth lane is the
// next pixel's first sample, computed and dropped); one-channel rows hold
// four destination columns. Columns past plan.wide take the per-sample form.
#include <immintrin.h>

#include <cstring>

#define PX_BILINEAR_ROWS_NS bilinear_rows_avx2
#include "geometry/resize/bilinear_row_scalar.h"

namespace px {

namespace {

// Samples of an integer vector as int32 lanes (the low four).
template <typename T>
inline __m128i Widen(__m128i v) {
    if constexpr (sizeof(T) == 1)
        return _mm_cvtepu8_epi32(v);
    else
        return _mm_cvtepu16_epi32(v);
}

// The pixel at p and the one after it, and a little more: 8 bytes of 8-bit
// samples, 16 bytes of 16-bit ones (plan.wide keeps this inside the row).
template <typename T>
inline __m128i LoadPair(const T* p) {
    if constexpr (sizeof(T) == 1)
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    else
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

template <typename T, uint32_t N>
inline __m256d FirstPixel(__m128i pair) {
    return _mm256_cvtepi32_pd(Widen<T>(pair));
}

template <typename T, uint32_t N>
inline __m256d SecondPixel(__m128i pair) {
    return _mm256_cvtepi32_pd(Widen<T>(_mm_srli_si128(pair, N * sizeof(T))));
}

// The blend of s00, s10 (upper row) and s01, s11 (lower row), lifted and
// truncated to int32 lanes.
template <bool kTop>
inline __m128i Blend(__m256d s00, __m256d s10, __m256d s01, __m256d s11, __m256d g, __m256d f, __m256d gy,
                     __m256d fy, __m256d lift) {
    __m256d v;
    if constexpr (kTop) {
        v = _mm256_add_pd(_mm256_mul_pd(s00, g), _mm256_mul_pd(s10, f));
    } else {
        const __m256d t00 = _mm256_mul_pd(_mm256_mul_pd(s00, g), gy);
        const __m256d t10 = _mm256_mul_pd(_mm256_mul_pd(s10, f), gy);
        const __m256d t11 = _mm256_mul_pd(_mm256_mul_pd(s11, f), fy);
        const __m256d t01 = _mm256_mul_pd(_mm256_mul_pd(s01, g), fy);
        v = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(t00, t10), t11), t01);
    }
    return _mm256_cvttpd_epi32(_mm256_mul_pd(v, lift));
}

// The columns as locals: the kernels' byte stores may alias anything, so
// fields read through the plan would be loaded again after each store.
struct Columns {
    explicit Columns(const BilinearColumnPlan& plan)
        : fx(plan.fx), gx(plan.gx), start0(plan.start0), wide(plan.wide) {}
    const double* fx;
    const double* gx;
    const uint32_t* start0;
    uint32_t wide;
};

// One pixel of N = 3 or 4 channels at destination column x.
template <typename T, uint32_t N, bool kTop>
inline __m128i BlendPixel(const T* r0, const T* r1, const Columns& cols, uint32_t x, __m256d gy, __m256d fy,
                          __m256d lift) {
    const uint32_t s = cols.start0[x];
    const __m256d g = _mm256_broadcast_sd(cols.gx + x);
    const __m256d f = _mm256_broadcast_sd(cols.fx + x);
    const __m128i up = LoadPair<T>(r0 + s);
    const __m256d s00 = FirstPixel<T, N>(up), s10 = SecondPixel<T, N>(up);
    if constexpr (kTop) {
        return Blend<true>(s00, s10, s00, s10, g, f, gy, fy, lift);
    } else {
        const __m128i down = LoadPair<T>(r1 + s);
        return Blend<false>(s00, s10, FirstPixel<T, N>(down), SecondPixel<T, N>(down), g, f, gy, fy, lift);
    }
}

// Four pixels of int32 lanes (values within T) stored as 4 * N samples.
template <typename T, uint32_t N>
inline void StorePixels(T* o, __m128i q0, __m128i q1, __m128i q2, __m128i q3) {
    if constexpr (sizeof(T) == 1) {
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(q0, q1), _mm_packs_epi32(q2, q3));
        if constexpr (N == 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), bytes);
        } else {
            const __m128i packed =
                _mm_shuffle_epi8(bytes, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o), packed);
            const int last = _mm_extract_epi32(packed, 2);
            std::memcpy(o + 8, &last, 4);
        }
    } else {
        const __m128i w01 = _mm_packus_epi32(q0, q1), w23 = _mm_packus_epi32(q2, q3);
        if constexpr (N == 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), w01);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), w23);
        } else {
            const __m128i drop = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1);
            const __m128i a = _mm_shuffle_epi8(w01, drop), b = _mm_shuffle_epi8(w23, drop);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o), a);
            const int a2 = _mm_extract_epi32(a, 2);
            std::memcpy(o + 4, &a2, 4);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 6), b);
            const int b2 = _mm_extract_epi32(b, 2);
            std::memcpy(o + 10, &b2, 4);
        }
    }
}

template <typename T, uint32_t N, bool kTop>
void PixelRow(const T* r0, const T* r1, const BilinearColumnPlan& plan, double fy, double gy, T* out) {
    const __m256d vgy = _mm256_set1_pd(gy), vfy = _mm256_set1_pd(fy), lift = _mm256_set1_pd(kBilinearLift);
    const Columns cols(plan);
    uint32_t x = 0;
    for (; x + 4 <= cols.wide; x += 4) {
        const __m128i q0 = BlendPixel<T, N, kTop>(r0, r1, cols, x, vgy, vfy, lift);
        const __m128i q1 = BlendPixel<T, N, kTop>(r0, r1, cols, x + 1, vgy, vfy, lift);
        const __m128i q2 = BlendPixel<T, N, kTop>(r0, r1, cols, x + 2, vgy, vfy, lift);
        const __m128i q3 = BlendPixel<T, N, kTop>(r0, r1, cols, x + 3, vgy, vfy, lift);
        StorePixels<T, N>(out + static_cast<size_t>(x) * N, q0, q1, q2, q3);
    }
    bilinear_rows_avx2::BlendColumns<T, N, kTop>(r0, r1, plan, fy, gy, out, x, plan.width);
}

// Two neighbouring samples of each of four columns: the lower one in the
// low half of a lane, the upper one above it.
template <typename T>
inline uint32_t LoadNeighbours(const T* p) {
    if constexpr (sizeof(T) == 1) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    } else {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
}

template <typename T>
inline __m128i Neighbours(const T* row, const uint32_t* start) {
    return _mm_setr_epi32(static_cast<int>(LoadNeighbours(row + start[0])), static_cast<int>(LoadNeighbours(row + start[1])),
                          static_cast<int>(LoadNeighbours(row + start[2])), static_cast<int>(LoadNeighbours(row + start[3])));
}

// Lanes of col0 and col1 samples from lanes of neighbour pairs.
template <typename T>
inline void SplitNeighbours(__m128i pairs, __m256d* first, __m256d* second) {
    constexpr int kBits = 8 * sizeof(T);
    const __m128i mask = _mm_set1_epi32((1 << kBits) - 1);
    *first = _mm256_cvtepi32_pd(_mm_and_si128(pairs, mask));
    *second = _mm256_cvtepi32_pd(_mm_srli_epi32(pairs, kBits));
}

template <typename T, bool kTop>
void ColumnRow(const T* r0, const T* r1, const BilinearColumnPlan& plan, double fy, double gy, T* out) {
    const __m256d vgy = _mm256_set1_pd(gy), vfy = _mm256_set1_pd(fy), lift = _mm256_set1_pd(kBilinearLift);
    const Columns cols(plan);
    uint32_t x = 0;
    for (; x + 4 <= cols.wide; x += 4) {
        const uint32_t* start = cols.start0 + x;
        const __m256d g = _mm256_loadu_pd(cols.gx + x), f = _mm256_loadu_pd(cols.fx + x);
        __m256d s00, s10, s01, s11;
        SplitNeighbours<T>(Neighbours(r0, start), &s00, &s10);
        if constexpr (kTop) {
            s01 = s00;
            s11 = s10;
        } else {
            SplitNeighbours<T>(Neighbours(r1, start), &s01, &s11);
        }
        const __m128i q = Blend<kTop>(s00, s10, s01, s11, g, f, vgy, vfy, lift);
        if constexpr (sizeof(T) == 1) {
            const __m128i w = _mm_packs_epi32(q, q);
            const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(w, w));
            std::memcpy(out + x, &bytes, 4);
        } else {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi32(q, q));
        }
    }
    bilinear_rows_avx2::BlendColumns<T, 1, kTop>(r0, r1, plan, fy, gy, out, x, plan.width);
}

// The terms of one source row: pixels (N = 3, 4) or four columns (N = 1)
// a vector at a time. A three-channel pixel's fourth lane lands on the
// next pixel's first term (written again by it) or in the slack.
template <typename T, uint32_t N>
void Terms(const T* row, const BilinearColumnPlan& plan, double* a, double* b) {
    const Columns cols(plan);
    uint32_t x = 0;
    if constexpr (N == 1) {
        for (; x + 4 <= cols.wide; x += 4) {
            __m256d s0, s1;
            SplitNeighbours<T>(Neighbours(row, cols.start0 + x), &s0, &s1);
            _mm256_storeu_pd(a + x, _mm256_mul_pd(s0, _mm256_loadu_pd(cols.gx + x)));
            _mm256_storeu_pd(b + x, _mm256_mul_pd(s1, _mm256_loadu_pd(cols.fx + x)));
        }
    } else {
        for (; x < cols.wide; ++x) {
            const __m128i pair = LoadPair<T>(row + cols.start0[x]);
            const size_t k = static_cast<size_t>(x) * N;
            _mm256_storeu_pd(a + k, _mm256_mul_pd(FirstPixel<T, N>(pair), _mm256_broadcast_sd(cols.gx + x)));
            _mm256_storeu_pd(b + k, _mm256_mul_pd(SecondPixel<T, N>(pair), _mm256_broadcast_sd(cols.fx + x)));
        }
    }
    bilinear_rows_avx2::TermColumns<T, N>(row, plan, a, b, x, plan.width);
}

template <typename T, uint32_t N, bool kTop>
void Row(const T* r0, const T* r1, const BilinearColumnPlan& plan, double fy, double gy, T* out) {
    if constexpr (N == 1)
        ColumnRow<T, kTop>(r0, r1, plan, fy, gy, out);
    else
        PixelRow<T, N, kTop>(r0, r1, plan, fy, gy, out);
}

}  // namespace

template <typename T, uint32_t N>
void BilinearBlendRowAvx2(const T* r0, const T* r1, const BilinearColumnPlan& plan, double fy, double gy, T* out) {
    Row<T, N, false>(r0, r1, plan, fy, gy, out);
}

template <typename T, uint32_t N>
void BilinearTopRowAvx2(const T* r0, const BilinearColumnPlan& plan, T* out) {
    Row<T, N, true>(r0, r0, plan, 0.0, 1.0, out);
}

template <typename T, uint32_t N>
void BilinearTermsRowAvx2(const T* row, const BilinearColumnPlan& plan, double* a, double* b) {
    Terms<T, N>(row, plan, a, b);
}

#define PX_INSTANTIATE_BILINEAR_AVX2(T, N)                                                                     \
    template void BilinearBlendRowAvx2<T, N>(const T*, const T*, const BilinearColumnPlan&, double, double, T*); \
    template void BilinearTopRowAvx2<T, N>(const T*, const BilinearColumnPlan&, T*);                           \
    template void BilinearTermsRowAvx2<T, N>(const T*, const BilinearColumnPlan&, double*, double*);
PX_INSTANTIATE_BILINEAR_AVX2(unsigned char, 1)
PX_INSTANTIATE_BILINEAR_AVX2(unsigned char, 3)
PX_INSTANTIATE_BILINEAR_AVX2(unsigned char, 4)
PX_INSTANTIATE_BILINEAR_AVX2(unsigned short, 1)
PX_INSTANTIATE_BILINEAR_AVX2(unsigned short, 3)
PX_INSTANTIATE_BILINEAR_AVX2(unsigned short, 4)
#undef PX_INSTANTIATE_BILINEAR_AVX2

}  // namespace px
