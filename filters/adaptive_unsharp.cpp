// The adaptive unsharp mask: direction responses by ConvolveCentred, summed
// by the overlay engine, then the thresholded push of the final step.
#include "filters/adaptive_unsharp.h"

#include <cstdlib>

#include "compose/overlay_engine.h"
#include "core/checked_size.h"
#include "core/row_loop.h"
#include "core/scratch_alloc.h"
#include "filters/filter_frame.h"

namespace px {

namespace {

// The eight direction kernels, 3 x 3 row by row.
using Kernel3 = double[9];
// Each kernel sums to 0, so a flat area answers exactly half. With 8-bit samples, a centre of 100
// and a left neighbour of 90 give s = -180 + 200 = 20, stored as 127 + 10 = 137.
constexpr Kernel3 kLeft = {0, 0, 0, -2, 2, 0, 0, 0, 0};
constexpr Kernel3 kRight = {0, 0, 0, 0, 2, -2, 0, 0, 0};
constexpr Kernel3 kTop = {0, -2, 0, 0, 2, 0, 0, 0, 0};
constexpr Kernel3 kBottom = {0, 0, 0, 0, 2, 0, 0, -2, 0};
constexpr Kernel3 kTopLeft = {-1, 0, 0, 0, 1, 0, 0, 0, 0};
constexpr Kernel3 kTopRight = {0, 0, -1, 0, 1, 0, 0, 0, 0};
constexpr Kernel3 kBottomLeft = {0, 0, 0, 0, 1, 0, -1, 0, 0};
constexpr Kernel3 kBottomRight = {0, 0, 0, 0, 1, 0, 0, 0, -1};

// The responses after the first (left) one, in the order they are added.
const double* const kFourDirections[] = {kTop, kRight, kBottom};
// Entry k - 1 belongs to step k, since the left response goes straight into P. The order matters:
// P is limited after each addition, so once a partial sum hits 0 or the maximum, another order can
// give another result.
const double* const kEightDirections[] = {kTopLeft, kTop, kTopRight, kRight, kBottomRight, kBottom, kBottomLeft};

// Stores the code in the operation object and returns false, so a caller can record an error and
// leave in one statement.
template <typename T>
bool Fail(CPXImgFilterT<T>& filter, uint32_t code) {
    filter.error = code;
    return false;
}

// acc[x * channels + c] += weight * row(clamp(x + dx), c) over the row.
template <typename T>
void AccumulateShifted(double* acc, const T* row, uint32_t width, uint32_t channels, int64_t dx, double weight) {
    // The arithmetic is signed so that x + dx may fall below 0 and be clamped instead of wrapping.
    // With dx = -1, pixel 0 reads itself.
    const int64_t last = static_cast<int64_t>(width) - 1;
    for (int64_t x = 0; x <= last; ++x) {
        const T* s = row + static_cast<size_t>(ClampIndex(x + dx, last)) * channels;
        double* a = acc + static_cast<size_t>(x) * channels;
        for (uint32_t c = 0; c < channels; ++c) a[c] += weight * static_cast<double>(s[c]);
    }
}

}  // namespace

// Works one output line at a time: every non-zero tap adds a shifted, weighted source row to the
// line of sums, and only then is the line converted and stored. Later lines still read source rows
// above them, so out must not share memory with src when the kernel reaches upwards.
template <typename T>
bool ConvolveCentred(CPXImgFilterT<T>& filter, const T* src, uint32_t width, uint32_t height, uint32_t channels,
                     T* out, uint32_t srcStride, uint32_t outStride, uint32_t kernelWidth, uint32_t kernelHeight,
                     const double* kernel, double scale, bool centred) {
    uint32_t lineLength = 0;
    PXArray<double> sums;
    if (!CheckedMul(width, channels, &lineLength) || !ScratchResize(sums, lineLength))
        return Fail(filter, PX_ERR_OUTOFMEMORY);
    const double maximum = static_cast<double>(filter.sampleMax);
    const double half = static_cast<double>(filter.sampleMax / 2);
    const int64_t lastRow = static_cast<int64_t>(height) - 1;
    double* acc = sums.Data();
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t i = 0; i < lineLength; ++i) acc[i] = 0.0;
        // Zero taps add nothing to the sum, so they are skipped.
        for (uint32_t j = 0; j < kernelHeight; ++j) {
            // The cast makes the whole expression signed. For y = 0, j = 0 and a kernel height of
            // 3 it gives -1, which is clamped to row 0.
            const int64_t sy = ClampIndex(static_cast<int64_t>(y) + j - kernelHeight / 2, lastRow);
            const T* row = RowAt(src, srcStride, static_cast<size_t>(sy));
            for (uint32_t i = 0; i < kernelWidth; ++i) {
                const double weight = kernel[static_cast<size_t>(j) * kernelWidth + i];
                if (weight == 0.0) continue;
                AccumulateShifted(acc, row, width, channels, static_cast<int64_t>(i) - kernelWidth / 2, weight);
            }
        }
        T* o = RowAt(out, outStride, y);
        for (uint32_t i = 0; i < lineLength; ++i) {
            double s = acc[i];
            double v;
            if (centred) {
                // Limiting s to the sample range and halving it makes both signs fit around half:
                // for 8-bit samples the result runs from 127 - 127.5, stored as 0, to 127 + 127.5,
                // stored as 254.
                s = s < -maximum ? -maximum : (s > maximum ? maximum : s);
                v = half + s * 0.5;
            } else {
                v = scale * s;
            }
            // The cast cuts the fraction off. An odd s, which diagonal kernels can produce,
            // therefore leans down: s = 1 gives 127.5 and is stored as 127, while s = -1 gives
            // 126.5 and is stored as 126.
            o[i] = v <= 0.0 ? T(0) : (v >= maximum ? filter.sampleMax : static_cast<T>(v));
        }
    }
    return true;
}

// Builds the summed response plane P first and touches the source samples again only in the final
// loop. In modes 1 and 2 dst is not written before that loop.
template <typename T>
bool AdaptiveUnsharpMask(CPXImgFilterT<T>& filter, const T* src, uint32_t width, uint32_t height, uint32_t channels,
                         uint32_t srcStride, T* dst, uint32_t dstStride, uint32_t threshold, double amount,
                         uint32_t mode, uint32_t flags) {
    if (!src || !dst || !channels || !width || !height || mode > kAdaptiveEightDirections)
        return Fail(filter, PX_ERR_BADARG);
    // Mode 0 writes the right response into dst before the final step reads
    // src.
    if (mode == kAdaptiveTwoDirections && static_cast<const void*>(src) == static_cast<const void*>(dst))
        return Fail(filter, PX_ERR_BADARG);
    filter.error = 0;
    const FilterProgress progress;
    const int64_t maximum = filter.sampleMax;
    const T half = static_cast<T>(filter.sampleMax / 2);
    // Limits the threshold before it becomes signed. For 8-bit samples e - half lies between -127
    // and 128, so a threshold of 128 or more turns the final step into a plain copy.
    const int64_t t = threshold > static_cast<uint32_t>(maximum) ? maximum : threshold;

    uint32_t planeStride = 0, planeSamples = 0;
    PXArray<T> planeP, planeQ;
    if (!CheckedMul(width, channels, &planeStride) || !CheckedMul(planeStride, height, &planeSamples) ||
        !ScratchResize(planeP, planeSamples))
        return Fail(filter, PX_ERR_OUTOFMEMORY);
    if (mode != kAdaptiveTwoDirections && !ScratchResize(planeQ, planeSamples))
        return Fail(filter, PX_ERR_OUTOFMEMORY);
    // Every progress step goes through here. A non-zero answer becomes the error word, and the
    // false result makes the body stop at that point.
    auto report = [&](uint32_t done, uint32_t total) {
        filter.error = progress.Report(done, total);
        return filter.error == 0;
    };
    if (!report(0, 4)) return false;

    auto p = MakeView(planeP.Data(), width, height, channels, planeStride);
    // Q += into P through the overlay (P + Q - half, limited). The overlay
    // raises the depth for its own run and would report its rows when this
    // body runs at depth 0 (a direct call of the export); one more level
    // keeps it silent, so only this body's own steps are reported.
    auto addInto = [&](const T* q, uint32_t qStride) {
        const OperationScope quiet;
        CPXImgOverlay overlay;
        const auto top = MakeConstView(q, width, height, channels, qStride);
        // P = 137 and Q = 120 with half = 127 become 130, so the offset is counted once however
        // many responses are added. An overlay that fails without a code of its own still leaves a
        // non-zero error.
        if (!overlay.OverlayImageTyped<T>(p, top, 0, 0, 1.0, static_cast<double>(half), 15, 0))
            return Fail(filter, overlay.error ? overlay.error : PX_ERR_UNSUPPORTED);
        return true;
    };
    auto respond = [&](const double* kernel, T* out, uint32_t outStride) {
        return ConvolveCentred(filter, src, width, height, channels, out, srcStride, outStride, 3, 3, kernel, 1.0,
                               true);
    };

    uint32_t steps = 2;
    // The first response overwrites the whole of P, so the plane needs no clearing before the
    // additions start.
    if (!respond(kLeft, planeP.Data(), planeStride)) return false;
    if (mode == kAdaptiveTwoDirections) {
        if (!respond(kRight, dst, dstStride)) return false;
        if (!report(1, 2) || !addInto(dst, dstStride)) return false;
    } else {
        const double* const* kernels = mode == kAdaptiveFourDirections ? kFourDirections : kEightDirections;
        steps = mode == kAdaptiveFourDirections ? 4 : 8;
        // Q is reused for every direction, so each response has to be added into P before the next
        // one is computed.
        for (uint32_t k = 1; k < steps; ++k) {
            if (!respond(kernels[k - 1], planeQ.Data(), planeStride) || !addInto(planeQ.Data(), planeStride))
                return false;
            if (!report(k, steps)) return false;
        }
    }

    const bool skipChannel3 = (flags & kAdaptiveSkipChannel3) != 0;
    // Each source sample is read before the output sample at the same position is written, which
    // lets modes 1 and 2 work in place when both strides are equal.
    for (uint32_t y = 0; y < height; ++y) {
        const T* s = RowAt(src, srcStride, y);
        const T* e = RowAt(static_cast<const T*>(planeP.Data()), planeStride, y);
        T* d = RowAt(dst, dstStride, y);
        for (uint32_t x = 0; x < width; ++x, s += channels, e += channels, d += channels)
            for (uint32_t c = 0; c < channels; ++c) {
                if (skipChannel3 && c == 3) continue;
                const int64_t diff = static_cast<int64_t>(e[c]) - half;
                if (std::llabs(diff) > t) {
                    // With s = 100, e = 137, half = 127 and an amount of 1.5, diff is 10 and the
                    // result is 115. A threshold of 10 would copy the 100, because the comparison
                    // is strict. The saturated push and the 64-bit sum keep a huge amount from
                    // overflowing before the limit.
                    const int64_t v = static_cast<int64_t>(s[c]) +
                                      TruncSaturate<int32_t>(static_cast<double>(diff) * amount);
                    d[c] = static_cast<T>(v < 0 ? 0 : (v > maximum ? maximum : v));
                } else {
                    d[c] = s[c];
                }
            }
    }
    // The output is complete here, but a non-zero answer to this last report still makes the call
    // return false.
    return report(steps, steps);
}

// The template bodies are in this source file, so other units can link only to the sample types
// instantiated here.
#define PX_INSTANTIATE_ADAPTIVE_UNSHARP(T)                                                                          \
    template bool AdaptiveUnsharpMask(CPXImgFilterT<T>&, const T*, uint32_t, uint32_t, uint32_t, uint32_t, T*,      \
                                      uint32_t, uint32_t, double, uint32_t, uint32_t);                              \
    template bool ConvolveCentred(CPXImgFilterT<T>&, const T*, uint32_t, uint32_t, uint32_t, T*, uint32_t,          \
                                  uint32_t, uint32_t, uint32_t, const double*, double, bool);
PX_FOR_EACH_INTEGER_SAMPLE_TYPE(PX_INSTANTIATE_ADAPTIVE_UNSHARP)
#undef PX_INSTANTIATE_ADAPTIVE_UNSHARP

}  // namespace px
