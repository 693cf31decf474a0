// Shrinking resizes: the box mean (method 14, and method 15 at whole ratios
// of 8-bit, float and double images) and the area mean (method 15).
//
// Box mean: n = min(trunc(xs), trunc(ys)) with xs = srcWidth / dstWidth and
// ys = srcHeight / dstHeight; each destination sample is the mean of the
// n x n source box that starts at the truncated mapped position (rows and
// columns between boxes are skipped). Integer samples give sum / (n * n)
// truncated; real samples the double mean.
//
// Area mean: each destination sample is the mean of the source cells its
// cell covers, partly covered cells at the edges weighted by their
// coverage (BuildBoxCoverage); 8- and 16-bit results truncated.
//
// Neither enlarges: a destination wider or taller than the source is 5.
#pragma once

#include "core/containers.h"
#include "geometry/resize/resize_base.h"

namespace px {

// The weight of the last cell of the span [a, b) whose end (one past its last
// cell, trunc(b + 0.99999999999)) is rawEnd before clipping to `limit` cells:
// the fraction of b, 1 when b is whole. A b that lands a rounding hair above
// a whole k (a + scale summed in doubles: 40.00000000000001 for 40) has the
// end k like the whole value, so its last cell k - 1 counts whole too instead
// of by the residue 1e-14; an end clipped to the limit also keeps its last
// cell whole.
inline double LastCellWeight(double b, uint64_t rawEnd, uint64_t limit) {
    if (rawEnd > limit || rawEnd == 0) return 1.0;
    const double w = b - static_cast<double>(rawEnd - 1);
    return w > 1.0 ? 1.0 : w;
}

// Coverage of count destination cells of `scale` source cells each, into
// arrays the caller has sized to count: for cell i with a = i * scale and
// b = a + scale, first = trunc(a), end = trunc(b + 0.99999999999) (one past
// the last cell touched), firstWeight = 1 - (a - first), lastWeight =
// LastCellWeight(b, end, no limit), total = firstWeight + (end - first - 2) +
// lastWeight.
void BuildBoxCoverage(uint32_t count, double scale, PXArray<uint32_t>* first, PXArray<uint32_t>* end,
                      PXArray<double>* firstWeight, PXArray<double>* lastWeight, PXArray<double>* total);

template <typename T>
class CPXImgDecimateT : public CPXResizeBaseT<T> {
public:
    bool Resize(const CPXImgBufBase<T>* src, CPXImgBufBase<T>* dst, uint32_t flags) override;
};

template <typename T>
class CPXImgDecimateExT : public CPXResizeBaseT<T> {
public:
    bool Resize(const CPXImgBufBase<T>* src, CPXImgBufBase<T>* dst, uint32_t flags) override;
};

}  // namespace px
