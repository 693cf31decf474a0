/*
 * Resizes 8-bit images by four-tap cubic interpolation in single precision. ResizeBicubicSimd
 * picks a worker from the channel count and processor features, builds the column offsets and
 * weights once, then runs bands of destination rows that share those tables read-only. Row taps
 * and weights are computed per row by SimdBicubicRowAt, which the vector workers and the scalar
 * model both call, so they start from identical numbers. RunSimdBicubicBand is the common entry to
 * either kind of worker and repeats the checks a direct caller needs.
 */
#include "geometry/resize/simd_bicubic.h"

#include <algorithm>
#include <cmath>

#include "core/banding.h"
#include "core/scratch_alloc.h"
#include "core/settings.h"
#include "core/thread_state.h"
#include "geometry/resize/resize_base.h"

namespace px {

uint32_t BuildSimdBicubicTables(uint32_t srcWidth, uint32_t dstWidth, uint32_t channels, SimdBicubicTables* t) {
    if (!ScratchResize(t->o0, dstWidth) || !ScratchResize(t->o1, dstWidth) || !ScratchResize(t->o2, dstWidth) ||
        !ScratchResize(t->o3, dstWidth) || !ScratchResize(t->weights, 4 * dstWidth))
        return PX_ERR_OUTOFMEMORY;
    const double s = static_cast<double>(srcWidth) / dstWidth;
    const double n = srcWidth;
    for (uint32_t i = 0; i < dstWidth; ++i) {
        // When enlarging, i * s can pass the last column: from 4 to 8 columns, i = 7 gives 3.5,
        // which is clamped to 3. The fraction is then 0 and the weights reduce to 0, 1, 0, 0.
        const double p = std::min(std::max(i * s, 0.0), n - 1);
        const auto k = static_cast<uint32_t>(p);
        const double f = p - k;
        float* w = &t->weights[4 * i];
        // The four weights add up to 1 apart from rounding, so flat areas keep their value. For f
        // = 0.5 they are -0.125, 0.625, 0.625 and -0.125; the negative outer ones are why results
        // can leave 0..255 and need clamping.
        w[0] = static_cast<float>(-(((1 - f) * f) * (1 - f)));
        w[1] = static_cast<float>((1 - (f * f + f * f)) + (f * f) * f);
        w[2] = static_cast<float>(f * ((f + 1) - f * f));
        w[3] = static_cast<float>(-((f * f) * (1 - f)));
        // Taps near an end repeat a neighbour instead of leaving the row. The fourth repeats the
        // third from p = n - 3 on: with 4 source columns and p = 1.5 the taps are columns 0, 1, 2
        // and 2. A one-column source gives 0 four times.
        const uint32_t o0 = p >= 1 ? k - 1 : 0;
        const uint32_t o1 = p >= n - 1 ? srcWidth - 1 : k;
        const uint32_t o2 = p >= n - 2 ? o1 : k + 1;
        const uint32_t o3 = p >= n - 3 ? o2 : k + 2;
        t->o0[i] = o0 * channels;
        t->o1[i] = o1 * channels;
        t->o2[i] = o2 * channels;
        t->o3[i] = o3 * channels;
    }
    return 0;
}

// AVX2 is preferred where a worker for it exists. One channel depends on sse3 alone, whatever avx2
// says. On false, *worker is left untouched, so the caller must not read it.
bool PickSimdBicubicWorker(uint32_t channels, bool sse3, bool avx2, SimdBicubicWorker* worker) {
    switch (channels) {
        case 4:
            if (avx2) return *worker = SimdBicubicWorker::kAvx2_4, true;
            if (sse3) return *worker = SimdBicubicWorker::kSse4, true;
            return false;
        case 3:
            if (avx2) return *worker = SimdBicubicWorker::kAvx2_3, true;
            if (sse3) return *worker = SimdBicubicWorker::kSse3, true;
            return false;
        case 1:
            if (sse3) return *worker = SimdBicubicWorker::kSse1, true;
            return false;
        default: return false;
    }
}

SimdBicubicRow SimdBicubicRowAt(const CPXImgBufBase<unsigned char>* src, uint32_t y, double sy, bool avx2) {
    // Unlike the columns, the position is not clamped. From 4 to 8 rows, y = 7 gives pos = 3.5, so
    // the rows are 2, 3, 3, 3 and the fraction stays 0.5.
    const double pos = y * sy;
    const auto iy = static_cast<uint32_t>(pos);
    const float t = static_cast<float>(pos - iy);
    const double n = src->height;
    const uint32_t r0 = pos >= 1 ? iy - 1 : 0;
    const uint32_t r1 = pos >= n - 1 ? src->height - 1 : iy;
    const uint32_t r2 = pos >= n - 2 ? r1 : iy + 1;
    const uint32_t r3 = pos >= n - 3 ? r2 : iy + 2;
    SimdBicubicRow r;
    r.rows[0] = src->ConstRow(r0);
    r.rows[1] = src->ConstRow(r1);
    r.rows[2] = src->ConstRow(r2);
    r.rows[3] = src->ConstRow(r3);
    // Both branches evaluate the same cubic, but the order and precision of the operations differ
    // and can change the last bits of a weight. Rearranging a formula may therefore change output
    // bytes.
    if (avx2) {
        const float one = 1.0f, two = 2.0f;
        r.wy[0] = -(((one - t) * t) * (one - t));
        r.wy[1] = (one - (t * two) * t) + (t * t) * t;
        r.wy[2] = ((t + one) - t * t) * t;
        r.wy[3] = (t - one) * (t * t);
    } else {
        const double d = t;
        r.wy[0] = static_cast<float>((1 - d) * (-d * (1 - d)));
        r.wy[1] = static_cast<float>((1 - (2 * d) * d) + d * (d * d));
        r.wy[2] = static_cast<float>(d * ((d + 1) - d * d));
        r.wy[3] = static_cast<float>((d * d) * (d - 1));
    }
    return r;
}

namespace {

// Clamping comes before the cast because converting an out-of-range float to uint8_t is undefined.
// 254.9 gives 254, -3.2 gives 0 and 300 gives 255, the same as the vector path of truncating
// conversion and saturating packs.
inline uint8_t TruncateClamp(float v) {
    const float t = std::trunc(v);
    return t <= 0 ? 0 : (t >= 255 ? 255 : static_cast<uint8_t>(t));
}

inline uint8_t RoundClamp(float v) {
    const float r = std::nearbyint(v);  // halves to even in the default mode
    return r <= 0 ? 0 : (r >= 255 ? 255 : static_cast<uint8_t>(r));
}

// The scalar models: every product and sum a single-precision operation,
// in the order of the worker they model.
void ModelRows(SimdBicubicWorker worker, const CPXImgBufBase<unsigned char>* src, CPXImgBufBase<unsigned char>* dst,
               const SimdBicubicTables& t, uint32_t top, uint32_t bottom) {
    const uint32_t ch = src->channels;
    const double sy = static_cast<double>(src->height) / dst->height;
    const bool avx2 = worker == SimdBicubicWorker::kAvx2_3 || worker == SimdBicubicWorker::kAvx2_4;
    for (uint32_t y = top; y < bottom; ++y) {
        const SimdBicubicRow row = SimdBicubicRowAt(src, y, sy, avx2);
        uint8_t* out = dst->Row(y);
        for (uint32_t x = 0; x < dst->width; ++x) {
            const float* w = &t.weights[4 * x];
            const uint32_t o[4] = {t.o0[x], t.o1[x], t.o2[x], t.o3[x]};
            for (uint32_t c = 0; c < ch; ++c) {
                float R[4];
                for (int i = 0; i < 4; ++i) {
                    const uint8_t* r = row.rows[i];
                    const float p0 = r[o[0] + c], p1 = r[o[1] + c], p2 = r[o[2] + c], p3 = r[o[3] + c];
                    // Float addition is not associative, so the grouping is part of the result.
                    // The one-channel worker adds neighbouring pairs, as haddps does; the others
                    // accumulate from left to right.
                    if (worker == SimdBicubicWorker::kSse1)
                        R[i] = (p0 * w[0] + p1 * w[1]) + (p2 * w[2] + p3 * w[3]);
                    else
                        R[i] = ((p1 * w[1] + p0 * w[0]) + p2 * w[2]) + p3 * w[3];
                }
                const float* q = row.wy;
                float v;
                uint8_t byte;
                if (worker == SimdBicubicWorker::kSse1) {
                    v = (R[0] * q[0] + R[1] * q[1]) + (R[2] * q[2] + R[3] * q[3]);
                    byte = RoundClamp(v);
                } else if (avx2) {
                    // The AVX2 worker holds rows 0 and 1 in one register and rows 2 and 3 in
                    // another, so adding the registers pairs row 3 with 1 and row 2 with 0.
                    v = (R[3] * q[3] + R[1] * q[1]) + (R[2] * q[2] + R[0] * q[0]);
                    byte = TruncateClamp(v);
                } else {
                    v = ((R[1] * q[1] + R[0] * q[0]) + R[2] * q[2]) + R[3] * q[3];
                    byte = TruncateClamp(v);
                }
                out[static_cast<size_t>(x) * ch + c] = byte;
            }
        }
    }
}

// The default covers both four-channel workers; a worker added for another count needs its own
// case here, or the channel check in RunSimdBicubicBand will compare with 4.
uint32_t ChannelsOf(SimdBicubicWorker worker) {
    switch (worker) {
        case SimdBicubicWorker::kSse1: return 1;
        case SimdBicubicWorker::kSse3:
        case SimdBicubicWorker::kAvx2_3: return 3;
        default: return 4;
    }
}

}  // namespace

uint32_t RunSimdBicubicBand(SimdBicubicWorker worker, bool model, const CPXImgBufBase<unsigned char>* src,
                            CPXImgBufBase<unsigned char>* dst, const SimdBicubicTables& tables, uint32_t top,
                            uint32_t bottom) {
    const uint32_t ch = ChannelsOf(worker);
    // The tables must have been built for these same widths and this channel count; here it is
    // only tested that o0 exists. Source and destination may not start at the same address, since
    // later rows still read source rows that earlier ones would have overwritten.
    if (!src->ConstData() || !dst->Data() || !tables.o0.Data() || !src->width || !src->height || !dst->width ||
        !dst->height || src->channels != ch || dst->channels != ch || src->ConstData() == dst->Data())
        return PX_ERR_BADARG;
    // Processor support is not tested here: a caller that asks for a vector worker must know that
    // the instructions exist. The model needs none of them.
    if (model)
        ModelRows(worker, src, dst, tables, top, bottom);
    else if (worker == SimdBicubicWorker::kAvx2_3 || worker == SimdBicubicWorker::kAvx2_4)
        SimdBicubicRowsAvx2(worker, src, dst, tables, top, bottom);
    else
        SimdBicubicRowsSse3(worker, src, dst, tables, top, bottom);
    return 0;
}

bool ResizeBicubicSimd(const CPXImgBufBase<unsigned char>* src, CPXImgBufBase<unsigned char>* dst, uint32_t flags,
                       OperationStatus& st) {
    OperationScope scope;
    if (src->channels != dst->channels || !src->ConstData() || !dst->Data()) return SetError(st, PX_ERR_BADARG);
    // The features are read once: a switch export called meanwhile cannot
    // make a running resize fail.
    SimdBicubicWorker worker;
    if (!PickSimdBicubicWorker(src->channels, HasCpuFeature(kCpuSse3), HasCpuFeature(kCpuAvx2), &worker))
        return SetError(st, src->channels == 1 || src->channels == 3 || src->channels == 4 ? PX_ERR_NOSIMD
                                                                                          : PX_ERR_BADARG);
    if (!ViewsAreUsable(src, dst) || src->ConstData() == dst->Data()) return SetError(st, PX_ERR_BADARG);
    // The worker is picked before this shortcut, so even a same-size copy fails when the processor
    // lacks the features.
    if (SameGeometry(src, dst)) {
        CopyWholeImage(src, dst);
        return true;
    }
    SimdBicubicTables tables;
    if (const uint32_t e = BuildSimdBicubicTables(src->width, dst->width, src->channels, &tables))
        return SetError(st, e);
    // The lambda refers to tables on this stack frame, so the bands must have finished before the
    // function returns. Each band writes just its own destination rows.
    return SetError(st, RunBandedIf(WouldUseBands(flags, dst->width), dst->width, dst->height,
                                    [&](const RECT& band) {
                                        return RunSimdBicubicBand(worker, false, src, dst, tables,
                                                                  static_cast<uint32_t>(band.top),
                                                                  static_cast<uint32_t>(band.bottom));
                                    }));
}

}  // namespace px
