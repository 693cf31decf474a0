// The bodies of the resize row kernels (resize_rows.h), included by one
// file per instruction set with PX_RESIZE_ROWS_NS naming its namespace.
// The loops are plain: the compiler vectorises them for the instruction set
// of the including file, without changing the arithmetic of any sample.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "geometry/resize/bilinear_store.h"
#include "geometry/resize/resize_rows.h"

#ifdef __AVX2__
#include <immintrin.h>
#include <cstring>
#endif

namespace px {
namespace PX_RESIZE_ROWS_NS {

#ifdef __AVX2__
// The samples of one pixel of N (3 or 4) channels as four doubles, by exact
// conversions like the scalar casts. `inside` says that the sample after
// the pixel may be read (it is not the last of its row); a 3-channel pixel
// then loads four samples at once and its fourth lane holds that sample,
// which the caller overwrites.
template <typename T, uint32_t N>
inline __m256d LoadPixel(const T* p, bool inside) {
    // A 4-channel pixel fills the whole load by itself, so `inside` matters only for three
    // channels. Without it, a 3-channel load at the end of a row would read one sample past the
    // row.
    constexpr uint32_t kWhole = N == 4 ? 4 : 0;
    if constexpr (std::is_same_v<T, unsigned char>) {
        uint32_t v;
        if (kWhole || inside)
            std::memcpy(&v, p, 4);
        else
            v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
        // Bytes are widened without sign to int32 and then to double; both steps are exact, so the
        // lanes equal the scalar casts.
        return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(v))));
    } else if constexpr (std::is_same_v<T, unsigned short>) {
        __m128i v;
        if (kWhole || inside)
            v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        else
            v = _mm_set_epi16(0, 0, 0, 0, 0, static_cast<short>(p[2]), static_cast<short>(p[1]),
                              static_cast<short>(p[0]));
        // The casts to short above keep only the bit pattern: 65535 is held as -1, and the
        // unsigned widening here turns it back into 65535.
        return _mm256_cvtepi32_pd(_mm_cvtepu16_epi32(v));
    } else if constexpr (std::is_same_v<T, float>) {
        if (kWhole || inside) return _mm256_cvtps_pd(_mm_loadu_ps(p));
        // The set intrinsics take the highest lane first, so p[0] ends up in lane 0, as with a
        // load.
        return _mm256_cvtps_pd(_mm_set_ps(0.0f, p[2], p[1], p[0]));
    } else {
        if (kWhole || inside) return _mm256_loadu_pd(p);
        return _mm256_set_pd(0.0, p[2], p[1], p[0]);
    }
}
#endif

// The first row is stored rather than added, so sums needs no clearing, but n must be at least 1.
// The remaining rows are taken in pairs, which halves the passes over sums. With n = 4, row 0 is
// stored, rows 1 and 2 go in together and row 3 is left for the last loop.
template <typename T, typename Acc>
void SumRows(const T* const* rows, uint32_t n, size_t count, Acc* sums) {
    const T* r0 = rows[0];
    for (size_t k = 0; k < count; ++k) sums[k] = r0[k];
    uint32_t r = 1;
    for (; r + 1 < n; r += 2) {
        const T* a = rows[r];
        const T* b = rows[r + 1];
        for (size_t k = 0; k < count; ++k) sums[k] += static_cast<Acc>(a[k]) + static_cast<Acc>(b[k]);
    }
    // Runs at most once, for the row left over when n is even.
    for (; r < n; ++r) {
        const T* a = rows[r];
        for (size_t k = 0; k < count; ++k) sums[k] += a[k];
    }
}

// Acc holds the sum of n x n samples (the caller chose it so).
template <typename T, typename Acc, uint32_t N>
void BoxMeansN(const Acc* sums, const uint32_t* start, uint32_t width, uint32_t n, uint32_t channels,
               const ExactDivider& d, T* out) {
    // N = 0 stands for a channel count known only at run time; any other N gives the compiler
    // inner loops of fixed length.
    const uint32_t ch = N ? N : channels;
    // Locals: the byte stores below may alias anything, so fields read in
    // the loop would be reloaded for every sample.
    const ExactDivider divider = d;
    const int shift = d.shift;
#ifdef __AVX2__
    // Needs 32-bit sums, since four of them fill one vector, and a power-of-two divisor, since the
    // vector code can only shift. Other cases go on to the scalar loop, which gives the same
    // means.
    if constexpr (N == 4 && std::is_same_v<Acc, uint32_t> && std::is_integral_v<T>) {
        if (shift >= 0) {
            // Four 32-bit sums per vector, a shift by the power of two, and
            // a saturating pack that the sums never reach.
            const __m128i count = _mm_cvtsi32_si128(shift);
            for (uint32_t x = 0; x < width; ++x) {
                const Acc* box = sums + start[x];
                __m128i acc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(box));
                for (uint32_t j = 1; j < n; ++j)
                    acc = _mm_add_epi32(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(box + 4 * j)));
                // For a 4x4 box of bytes that are all 200, the sum 3200 shifted by 4 gives 200
                // again. With d = n * n a mean cannot exceed the largest sample, so the narrowing
                // below loses nothing.
                acc = _mm_srl_epi32(acc, count);
                const __m128i words = _mm_packus_epi32(acc, acc);
                T* o = out + static_cast<size_t>(x) * 4;
                if constexpr (sizeof(T) == 1) {
                    const int v = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
                    // A copy of four bytes, because the output pixel need not be aligned for an
                    // int.
                    std::memcpy(o, &v, 4);
                } else {
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), words);
                }
            }
            return;
        }
    }
#endif
    for (uint32_t x = 0; x < width; ++x) {
        const Acc* box = sums + start[x];
        T* o = out + static_cast<size_t>(x) * ch;
        if constexpr (N != 0) {
            Acc acc[N];
            for (uint32_t c = 0; c < N; ++c) acc[c] = box[c];
            // Starts at 1 because acc was seeded with the first column. Neighbouring columns of a
            // channel lie N sums apart.
            for (uint32_t j = 1; j < n; ++j)
                for (uint32_t c = 0; c < N; ++c) acc[c] += box[static_cast<size_t>(j) * N + c];
            // The mean is truncated, not rounded, on both branches: a sum of 1000 over 9 samples
            // gives 111, and a sum of 7 over 4 gives 1.
            if (shift >= 0)
                for (uint32_t c = 0; c < N; ++c) o[c] = static_cast<T>(acc[c] >> shift);
            else
                for (uint32_t c = 0; c < N; ++c) o[c] = static_cast<T>(divider(acc[c]));
        } else {
            // With a run-time channel count each channel is summed on its own in 64 bits, whatever
            // Acc is, and the divider makes the shift test itself.
            for (uint32_t c = 0; c < ch; ++c) {
                uint64_t acc = 0;
                for (uint32_t j = 0; j < n; ++j) acc += box[static_cast<size_t>(j) * ch + c];
                o[c] = static_cast<T>(divider(acc));
            }
        }
    }
}

template <typename T, typename Acc>
void BoxMeans(const Acc* sums, const uint32_t* start, uint32_t width, uint32_t n, uint32_t channels,
              const ExactDivider& d, T* out) {
    // 1, 3 and 4 channels get loops of fixed length; 2 channels, or more than 4, take the run-time
    // version with the same results.
    switch (channels) {
        case 1: return BoxMeansN<T, Acc, 1>(sums, start, width, n, channels, d, out);
        case 3: return BoxMeansN<T, Acc, 3>(sums, start, width, n, channels, d, out);
        case 4: return BoxMeansN<T, Acc, 4>(sums, start, width, n, channels, d, out);
        default: return BoxMeansN<T, Acc, 0>(sums, start, width, n, channels, d, out);
    }
}

// Adds to sums and does not clear them, so the caller must zero them before the first source row
// of a destination row. With first 0, end 3, firstWeight 1, lastWeight 0.5, wr 1 and samples 10,
// 20, 30, the column gains 10 + 20 + 15 = 45. end is one past the last column and must be at least
// 1, or e - 1 wraps around.
template <typename T, uint32_t N>
void AreaAddRowN(const T* row, const uint32_t* first, const uint32_t* end, const double* firstWeight,
                 const double* lastWeight, uint32_t width, uint32_t channels, uint32_t lastColumn, double wr,
                 double* sums) {
#ifdef __AVX2__
    // Three channels stay with the scalar loop: the fourth lane of such a pixel would be added
    // into the running sum of the next pixel, and here nothing overwrites it later.
    if constexpr (N == 4) {
        // One pixel per vector.
        const __m256d w = _mm256_set1_pd(wr);
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t f = first[x], e = end[x];
            double* o = sums + static_cast<size_t>(x) * N;
            __m256d acc = _mm256_loadu_pd(o);
            // The sample is multiplied by the column weight first and by wr second, as in the
            // scalar loop. Multiplying the weights together beforehand, or fusing the product and
            // the addition, would round differently and could make the two builds disagree.
            acc = _mm256_add_pd(acc, _mm256_mul_pd(_mm256_mul_pd(LoadPixel<T, N>(row + static_cast<size_t>(f) * N,
                                                                                 f < lastColumn),
                                                                 _mm256_set1_pd(firstWeight[x])),
                                                   w));
            // Covers the columns strictly between the first and the last. Writing the test as col
            // + 1 < e avoids a subtraction on unsigned values.
            for (uint32_t col = f + 1; col + 1 < e; ++col)
                acc = _mm256_add_pd(acc, _mm256_mul_pd(_mm256_mul_pd(LoadPixel<T, N>(row + static_cast<size_t>(col) * N,
                                                                                     col < lastColumn),
                                                                     _mm256_set1_pd(1.0)),
                                                       w));
            // When the box lies within a single source column, the first weight has already
            // covered it, and a second addition would count that column twice.
            if (e - 1 > f)
                acc = _mm256_add_pd(acc, _mm256_mul_pd(_mm256_mul_pd(LoadPixel<T, N>(row + static_cast<size_t>(e - 1) * N,
                                                                                     e - 1 < lastColumn),
                                                                     _mm256_set1_pd(lastWeight[x])),
                                                       w));
            _mm256_storeu_pd(o, acc);
        }
        return;
    }
#endif
    // lastColumn only guards the wide loads above; this loop reads single samples and has no need
    // of it.
    const uint32_t ch = N ? N : channels;
    (void)lastColumn;
    for (uint32_t x = 0; x < width; ++x) {
        double* out = sums + static_cast<size_t>(x) * ch;
        const uint32_t f = first[x];
        const uint32_t e = end[x];
        // Read once before the stores: sums is also an array of doubles, so the compiler would
        // otherwise have to assume that a store may change the weight.
        const double fw = firstWeight[x];
        const T* p = row + static_cast<size_t>(f) * ch;
        for (uint32_t c = 0; c < ch; ++c) out[c] += static_cast<double>(p[c]) * fw * wr;
        for (uint32_t col = f + 1; col + 1 < e; ++col) {
            p = row + static_cast<size_t>(col) * ch;
            for (uint32_t c = 0; c < ch; ++c) out[c] += static_cast<double>(p[c]) * 1.0 * wr;
        }
        if (e - 1 > f) {
            const double lw = lastWeight[x];
            p = row + static_cast<size_t>(e - 1) * ch;
            for (uint32_t c = 0; c < ch; ++c) out[c] += static_cast<double>(p[c]) * lw * wr;
        }
    }
}

template <typename T>
void AreaAddRow(const T* row, const uint32_t* first, const uint32_t* end, const double* firstWeight,
                const double* lastWeight, uint32_t width, uint32_t channels, uint32_t lastColumn, double wr,
                double* sums) {
    switch (channels) {
        case 1: return AreaAddRowN<T, 1>(row, first, end, firstWeight, lastWeight, width, channels, lastColumn, wr, sums);
        case 3: return AreaAddRowN<T, 3>(row, first, end, firstWeight, lastWeight, width, channels, lastColumn, wr, sums);
        case 4: return AreaAddRowN<T, 4>(row, first, end, firstWeight, lastWeight, width, channels, lastColumn, wr, sums);
        default: return AreaAddRowN<T, 0>(row, first, end, firstWeight, lastWeight, width, channels, lastColumn, wr, sums);
    }
}

// Splits the horizontal blend into its two products and leaves the adding to the combine step,
// which needs them apart to keep its order of additions. With samples 100 and 200, fx 0.25 and gx
// 0.75, a gets 75 and b gets 50. gx must hold 1 - fx.
template <typename T, uint32_t N>
void BilinearTermsN(const T* row, const double* fx, const double* gx, const uint32_t* col0, uint32_t lastColumn,
                    uint32_t width, uint32_t channels, double* a, double* b) {
#ifdef __AVX2__
    if constexpr (N == 3 || N == 4) {
        // One pixel per vector; a 3-channel pixel also writes one lane past
        // its terms, which the next pixel (or the arrays' slack) takes.
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t c0 = col0[x];
            // At the right edge both columns are the last one, so the two terms share out that one
            // sample and nothing past the row is read.
            const uint32_t c1 = std::min(c0 + 1, lastColumn);
            const __m256d s0 = LoadPixel<T, N>(row + static_cast<size_t>(c0) * N, c0 < lastColumn);
            const __m256d s1 = LoadPixel<T, N>(row + static_cast<size_t>(c1) * N, c1 < lastColumn);
            // x has to run upwards: the spare fourth lane of a 3-channel pixel falls on the first
            // term of the next pixel, which is stored afterwards. For 10 such pixels the last
            // store covers terms 27 to 30, one past the 30 in use.
            _mm256_storeu_pd(a + static_cast<size_t>(x) * N, _mm256_mul_pd(s0, _mm256_set1_pd(gx[x])));
            _mm256_storeu_pd(b + static_cast<size_t>(x) * N, _mm256_mul_pd(s1, _mm256_set1_pd(fx[x])));
        }
        return;
    }
#endif
    const uint32_t n = N ? N : channels;
    for (uint32_t x = 0; x < width; ++x) {
        const uint32_t c0 = col0[x];
        const uint32_t c1 = std::min(c0 + 1, lastColumn);
        const T* p0 = row + static_cast<size_t>(c0) * n;
        const T* p1 = row + static_cast<size_t>(c1) * n;
        const double f = fx[x], g = gx[x];
        double* ax = a + static_cast<size_t>(x) * n;
        double* bx = b + static_cast<size_t>(x) * n;
        for (uint32_t c = 0; c < n; ++c) {
            ax[c] = static_cast<double>(p0[c]) * g;
            bx[c] = static_cast<double>(p1[c]) * f;
        }
    }
}

template <typename T>
void BilinearTerms(const T* row, const double* fx, const double* gx, const uint32_t* col0, uint32_t lastColumn,
                   uint32_t width, uint32_t channels, double* a, double* b) {
    // The same split by channel count as for the other kernels. The fixed 3 and 4 are also what
    // selects the vector loop in the AVX2 build.
    switch (channels) {
        case 1: return BilinearTermsN<T, 1>(row, fx, gx, col0, lastColumn, width, channels, a, b);
        case 3: return BilinearTermsN<T, 3>(row, fx, gx, col0, lastColumn, width, channels, a, b);
        case 4: return BilinearTermsN<T, 4>(row, fx, gx, col0, lastColumn, width, channels, a, b);
        default: return BilinearTermsN<T, 0>(row, fx, gx, col0, lastColumn, width, channels, a, b);
    }
}

// Row terms 75 and 50 above, 30 and 35 below and fy 0.5 give ((37.5 + 25) + 17.5) + 15 = 95,
// halfway between 125 and 65. The second row adds b1 before a1; another order could change the
// last bit of the sum and with it the stored sample.
template <typename T>
void BilinearCombine(const double* a0, const double* b0, const double* a1, const double* b1, double fy, size_t count,
                     T* out) {
    const double gy = 1.0 - fy;
    for (size_t k = 0; k < count; ++k) {
        const double v = ((a0[k] * gy + b0[k] * gy) + b1[k] * fy) + a1[k] * fy;
        out[k] = BilinearStore<T>(v);
    }
}

// Leaves the second row of terms unread, so it need not have been computed. That holds only for
// finite terms: in the full blend an infinite term times an fy of 0 would be NaN, not 0.
template <typename T>
void BilinearCombineTop(const double* a0, const double* b0, size_t count, T* out) {
    for (size_t k = 0; k < count; ++k) out[k] = BilinearStore<T>(a0[k] + b0[k]);
}

// Drops the fraction, then clamps: 254.9 gives 254, -3.2 gives 0 and 300 gives 255. The limits are
// tested before the cast because converting a double outside the range of the byte type is
// undefined.
inline uint8_t FilterByte(double sum) {
    const double t = std::trunc(sum);
    return t <= 0 ? 0 : (t >= 255 ? 255 : static_cast<uint8_t>(t));
}

#ifdef __AVX2__
// The N (3 or 4) bytes of a pixel as four int32 lanes, reading only its own
// bytes.
template <uint32_t N>
inline __m128i PixelLanes(const uint8_t* p) {
    // Unlike LoadPixel this takes no `inside` flag: three channels are put together byte by byte,
    // at the end of a row or not, and lane 3 is then 0.
    uint32_t v;
    if constexpr (N == 4)
        std::memcpy(&v, p, 4);
    else
        v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
    return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(v)));
}
#endif

// Each column needs at least one tap, because t[0] is read before the loop. Tap offsets count
// samples, so they already include the channel count. The flat test keeps even areas exact:
// weights that add up to 0.9999999 would turn a constant 200 into 199.99998 and truncate it to
// 199, while the flat result stays 200.
template <uint32_t N>
void FilterHorizontalN(const uint8_t* row, const FilterTap* taps, const uint32_t* starts, uint32_t columns,
                       uint32_t channels, uint8_t* out) {
#ifdef __AVX2__
    if constexpr (N == 3 || N == 4) {
        // The channels of a pixel in one vector: the same products and sums
        // per sample, the flat test as a lane mask.
        for (uint32_t x = 0; x < columns; ++x) {
            const FilterTap* t = taps + starts[x];
            const uint32_t count = starts[x + 1] - starts[x];
            const __m128i first = PixelLanes<N>(row + t[0].offset);
            __m256d sum = _mm256_mul_pd(_mm256_cvtepi32_pd(first), _mm256_set1_pd(t[0].weight));
            // All bits set means still flat. With a single tap the loop below does not run, so the
            // sample itself comes out whatever its weight.
            __m128i flat = _mm_set1_epi32(-1);
            for (uint32_t k = 1; k < count; ++k) {
                const __m128i v = PixelLanes<N>(row + t[k].offset);
                // A lane that has differed once stays 0, even if later samples match the first
                // again.
                flat = _mm_and_si128(flat, _mm_cmpeq_epi32(v, first));
                sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_cvtepi32_pd(v), _mm256_set1_pd(t[k].weight)));
            }
            // The conversion cuts towards zero as FilterByte does, and the blend takes the first
            // sample in the lanes whose mask is still set.
            const __m128i r = _mm_blendv_epi8(_mm256_cvttpd_epi32(sum), first, flat);
            // The two saturating packs do the clamping: 300 becomes 255 and -7 becomes 0.
            const __m128i words = _mm_packs_epi32(r, r);
            const uint32_t bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
            // Copies N bytes, not four, so a 3-channel pixel does not write past the end of the
            // output row.
            std::memcpy(out + static_cast<size_t>(x) * N, &bytes, N);
        }
        return;
    }
#endif
    const uint32_t ch = N ? N : channels;
    for (uint32_t x = 0; x < columns; ++x) {
        const FilterTap* t = taps + starts[x];
        const uint32_t count = starts[x + 1] - starts[x];
        uint8_t* o = out + static_cast<size_t>(x) * ch;
        if constexpr (N != 0) {
            const uint8_t* p0 = row + t[0].offset;
            double sum[N];
            // Flatness is kept per channel: one channel of a pixel may be copied while another
            // takes its filtered sum.
            bool flat[N];
            for (uint32_t c = 0; c < N; ++c) {
                sum[c] = p0[c] * t[0].weight;
                flat[c] = true;
            }
            for (uint32_t k = 1; k < count; ++k) {
                const uint8_t* p = row + t[k].offset;
                const double w = t[k].weight;
                for (uint32_t c = 0; c < N; ++c) {
                    flat[c] = flat[c] && p[c] == p0[c];
                    sum[c] += p[c] * w;
                }
            }
            for (uint32_t c = 0; c < N; ++c) o[c] = flat[c] ? p0[c] : FilterByte(sum[c]);
        } else {
            // Without a fixed N there are no per-channel arrays; the taps are walked again for
            // each channel, with the same products in the same order.
            for (uint32_t c = 0; c < ch; ++c) {
                const uint8_t first = row[t[0].offset + c];
                double sum = first * t[0].weight;
                bool flat = true;
                for (uint32_t k = 1; k < count; ++k) {
                    const uint8_t v = row[t[k].offset + c];
                    flat = flat && v == first;
                    sum += v * t[k].weight;
                }
                o[c] = flat ? first : FilterByte(sum);
            }
        }
    }
}

inline void FilterHorizontal(const uint8_t* row, const FilterTap* taps, const uint32_t* starts, uint32_t columns,
                             uint32_t channels, uint8_t* out) {
    switch (channels) {
        case 1: return FilterHorizontalN<1>(row, taps, starts, columns, channels, out);
        case 3: return FilterHorizontalN<3>(row, taps, starts, columns, channels, out);
        case 4: return FilterHorizontalN<4>(row, taps, starts, columns, channels, out);
        default: return FilterHorizontalN<0>(row, taps, starts, columns, channels, out);
    }
}

// Works across whole rows, tap by tap, so that memory is read in sequence and the inner loops
// vectorise. Lanes are single samples, so the channel count plays no part. count must be at least
// 1, and the first half of scratch holds the sums, the second half the flat marks; neither has to
// be cleared by the caller.
inline void FilterVertical(const uint8_t* tile, size_t tileRow, const FilterTap* taps, uint32_t count, size_t lanes,
                           double* scratch, uint8_t* out) {
    double* sum = scratch;
    double* flat = scratch + lanes;  // 1.0 while every sample equals the first
    const uint8_t* first = tile + static_cast<size_t>(taps[0].offset) * tileRow;
    const double w0 = taps[0].weight;
    for (size_t j = 0; j < lanes; ++j) {
        sum[j] = first[j] * w0;
        flat[j] = 1.0;
    }
    for (uint32_t k = 1; k < count; ++k) {
        const uint8_t* r = tile + static_cast<size_t>(taps[k].offset) * tileRow;
        const double w = taps[k].weight;
        for (size_t j = 0; j < lanes; ++j) {
            // A mark can only go from 1.0 to 0.0. It is a double so that it has the width of the
            // sum beside it, and the choice is written without a branch for the vectoriser.
            flat[j] = r[j] == first[j] ? flat[j] : 0.0;
            sum[j] += r[j] * w;
        }
    }
    // The first row is read again here, so it must still be unchanged when the results are
    // written.
    for (size_t j = 0; j < lanes; ++j) out[j] = flat[j] != 0.0 ? first[j] : FilterByte(sum[j]);
}

inline FilterRowKernels MakeFilterKernels() { return {FilterHorizontal, FilterVertical}; }

// Fills the table for one sample type. The value initialisation leaves the four box-mean entries
// null for float and double, so code for those types must not call them; the area and bilinear
// entries are set for each type.
template <typename T>
ResizeRowKernels<T> MakeKernels() {
    ResizeRowKernels<T> k{};
    if constexpr (std::is_integral_v<T>) {
        k.sumRows32 = SumRows<T, uint32_t>;
        k.sumRows64 = SumRows<T, uint64_t>;
        k.boxMeans32 = BoxMeans<T, uint32_t>;
        k.boxMeans64 = BoxMeans<T, uint64_t>;
    }
    k.areaAddRow = AreaAddRow<T>;
    k.bilinearTerms = BilinearTerms<T>;
    k.bilinearCombine = BilinearCombine<T>;
    k.bilinearCombineTop = BilinearCombineTop<T>;
    return k;
}

}  // namespace PX_RESIZE_ROWS_NS
}  // namespace px
