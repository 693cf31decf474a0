#include "geometry/resize/bilinear_resize.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "core/buffer/row_ops.h"
#include "core/row_loop.h"
#include "core/scratch_alloc.h"
#include "geometry/resize/bilinear_row_kernels.h"
#include "geometry/resize/resize_rows.h"

namespace px {

double BilinearScale(uint32_t srcLength, uint32_t dstLength) {
    const double s = srcLength, d = dstLength;
    return srcLength >= dstLength ? s / d : (s - s / d) / d;
}

void BuildBilinearMaps(uint32_t dstLength, uint32_t srcLength, PXArray<double>* fractions, PXArray<uint32_t>* indices) {
    const bool haveFractions = ScratchResize(*fractions, dstLength);
    const bool haveIndices = ScratchResize(*indices, dstLength);
    if (!haveFractions || !haveIndices || dstLength == 0) return;
    const double scale = BilinearScale(srcLength, dstLength);
    for (uint32_t i = 0; i < dstLength; ++i) {
        const double p = i * scale;
        const auto k = static_cast<uint32_t>(p);
        (*fractions)[i] = p - k;
        (*indices)[i] = std::min(k, srcLength - 1);
    }
}

void BuildBilinearMapsFixed(uint32_t dstLength, uint32_t srcLength, PXArray<uint32_t>* fractions,
                            PXArray<uint32_t>* indices) {
    const bool haveFractions = ScratchResize(*fractions, dstLength);
    const bool haveIndices = ScratchResize(*indices, dstLength);
    if (!haveFractions || !haveIndices || dstLength == 0) return;
    const double scale = BilinearScale(srcLength, dstLength);
    for (uint32_t i = 0; i < dstLength; ++i) {
        const double p = i * scale;
        const auto k = static_cast<uint32_t>(p);
        (*fractions)[i] = static_cast<uint32_t>(256.0 * (p - k));
        (*indices)[i] = k;
    }
}

namespace {

template <typename T>
struct BilinearPlan {
    const CPXImgBufBase<T>* src;
    CPXImgBufBase<T>* dst;
    const double* fx;
    const double* gx;     // 1 - fx
    const uint32_t* col0;
    bool wholeColumns;    // every fx is 0
    const uint32_t* pixelStart;  // col0 * channels, when wholeColumns
    MapPixelsFn<T> copyPixels;
    const ResizeRowKernels<T>* kernels;      // the kept terms
    BilinearColumnPlan columns;              // 8- and 16-bit rows blended straight
    BilinearRowKernels<T> rowKernels;
};

// The horizontal terms of the source rows a band needs, two rows at a
// time: a destination row reuses the rows of the one before it when they
// map to the same source rows.
class BilinearTermRows {
public:
    bool Allocate(size_t samples) {
        try {
            storage_.resize(4 * (samples + kTermSlack));
        } catch (...) {
            return false;
        }
        samples_ = samples + kTermSlack;
        return true;
    }
    // The a and b terms of source row r (slot 0 or 1 of the last two rows).
    template <typename T>
    const double* Terms(const BilinearPlan<T>& plan, uint32_t r, const double** b) {
        for (int i = 0; i < 2; ++i) {
            if (row_[i] == static_cast<int64_t>(r)) {
                *b = Slot(i) + samples_;
                return Slot(i);
            }
        }
        const int i = next_;
        next_ ^= 1;
        row_[i] = r;
        double* a = Slot(i);
        if constexpr (std::is_integral_v<T>)
            plan.rowKernels.terms(plan.src->ConstRow(r), plan.columns, a, a + samples_);
        else
            plan.kernels->bilinearTerms(plan.src->ConstRow(r), plan.fx, plan.gx, plan.col0, plan.src->width - 1,
                                        plan.dst->width, plan.src->channels, a, a + samples_);
        *b = a + samples_;
        return a;
    }
    // Keeps row r in the slot it is in while the other slot is refilled.
    void Keep(uint32_t r) {
        for (int i = 0; i < 2; ++i)
            if (row_[i] == static_cast<int64_t>(r)) next_ = i ^ 1;
    }

private:
    double* Slot(int i) { return storage_.data() + static_cast<size_t>(i) * 2 * samples_; }
    std::vector<double> storage_;
    size_t samples_ = 0;
    int64_t row_[2] = {-1, -1};
    int next_ = 0;
};

// One band of 8- or 16-bit destination rows: each row blended straight
// from its two source rows by the row kernels. A row whose fraction is 0
// takes only its upper row; with whole column positions too it is a plain
// copy of mapped pixels (the lifted store of a whole sample is the sample).
template <typename T>
uint32_t IntegerBilinearBand(const BilinearPlan<T>& plan, const RECT& band) {
    const CPXImgBufBase<T>* src = plan.src;
    CPXImgBufBase<T>* dst = plan.dst;
    const double sy = BilinearScale(src->height, dst->height);
    const uint32_t top = BandTop(band);
    const int64_t lastRow = src->height - 1;
    const BilinearRowKernels<T> kernels = plan.rowKernels;
    OperationStatus st;
    ForEachRow(BandRows(band), st, [&](uint32_t i) {
        const uint32_t y = top + i;
        const double p = y * sy;
        const auto k = static_cast<int64_t>(p);
        const double fy = p - static_cast<double>(k);
        const T* r0 = src->ConstRow(static_cast<uint32_t>(std::clamp<int64_t>(k, 0, lastRow)));
        T* out = dst->Row(y);
        if (fy == 0.0) {
            if (plan.wholeColumns)
                plan.copyPixels(r0, out, plan.pixelStart, dst->width, src->channels);
            else
                kernels.top(r0, plan.columns, out);
            return;
        }
        const T* r1 = src->ConstRow(static_cast<uint32_t>(std::clamp<int64_t>(k + 1, 0, lastRow)));
        kernels.blend(r0, r1, plan.columns, fy, 1.0 - fy, out);
    });
    return st.error;
}

// One band through the horizontal terms of the source rows it needs (a =
// s(col0) * gx, b = s(col1) * fx, kept for two source rows), then their
// vertical blend: ((a0 * gy + b0 * gy) + b1 * fy) + a1 * fy, the row
// kernels' arithmetic in the same order. Float and double images take it
// always; 8- and 16-bit images take it when the rows are enlarged, where
// each source row serves several destination rows and its terms are worth
// keeping. A row of an integer image whose fraction is 0 takes only its
// upper row (exact there); with whole column positions too it is a plain
// copy of mapped pixels.
template <typename T>
uint32_t CachedTermsBand(const BilinearPlan<T>& plan, const RECT& band) {
    const CPXImgBufBase<T>* src = plan.src;
    CPXImgBufBase<T>* dst = plan.dst;
    const uint32_t ch = src->channels;
    const size_t samples = static_cast<size_t>(dst->width) * ch;
    BilinearTermRows terms;
    if (!terms.Allocate(samples)) return PX_ERR_OUTOFMEMORY;
    const double sy = BilinearScale(src->height, dst->height);
    const uint32_t top = BandTop(band);
    const int64_t lastRow = src->height - 1;
    constexpr bool exactTopRow = std::is_integral_v<T>;
    OperationStatus st;
    ForEachRow(BandRows(band), st, [&](uint32_t i) {
        const uint32_t y = top + i;
        const double p = y * sy;
        const auto k = static_cast<int64_t>(p);
        const double fy = p - static_cast<double>(k);
        const auto r0 = static_cast<uint32_t>(std::clamp<int64_t>(k, 0, lastRow));
        const auto r1 = static_cast<uint32_t>(std::clamp<int64_t>(k + 1, 0, lastRow));
        T* out = dst->Row(y);
        if (exactTopRow && fy == 0.0) {
            if (plan.wholeColumns) {
                plan.copyPixels(src->ConstRow(r0), out, plan.pixelStart, dst->width, ch);
                return;
            }
            const double* b0;
            const double* a0 = terms.Terms(plan, r0, &b0);
            plan.kernels->bilinearCombineTop(a0, b0, samples, out);
            return;
        }
        const double *b0, *b1;
        const double* a0 = terms.Terms(plan, r0, &b0);
        terms.Keep(r0);
        const double* a1 = terms.Terms(plan, r1, &b1);
        plan.kernels->bilinearCombine(a0, b0, a1, b1, fy, samples, out);
    });
    return st.error;
}

template <typename T>
uint32_t BilinearBand(const BilinearPlan<T>& plan, const RECT& band) {
    if constexpr (std::is_integral_v<T>) {
        if (plan.dst->height <= plan.src->height) return IntegerBilinearBand(plan, band);
    }
    return CachedTermsBand(plan, band);
}

}  // namespace

template <typename T>
bool CPXImgResizeBilinearT<T>::Resize(const CPXImgBufBase<T>* src, CPXImgBufBase<T>* dst, uint32_t flags) {
    if (!ViewsAreUsable(src, dst)) return this->Done(PX_ERR_BADARG);
    if (SameGeometry(src, dst)) {
        CopyWholeImage(src, dst);
        return this->Done(0);
    }
    PXArray<double> fractions;
    PXArray<uint32_t> indices;
    BuildBilinearMaps(dst->width, src->width, &fractions, &indices);
    if (!fractions.Data() || !indices.Data()) return this->Done(PX_ERR_OUTOFMEMORY);
    PXArray<double> complements;
    if (!ScratchResize(complements, dst->width)) return this->Done(PX_ERR_OUTOFMEMORY);
    bool wholeColumns = true;
    for (uint32_t x = 0; x < dst->width; ++x) {
        complements[x] = 1.0 - fractions[x];
        wholeColumns = wholeColumns && fractions[x] == 0.0;
    }
    PXArray<uint32_t> pixelStart;
    if (wholeColumns) {
        if (!ScratchResize(pixelStart, dst->width)) return this->Done(PX_ERR_OUTOFMEMORY);
        for (uint32_t x = 0; x < dst->width; ++x) pixelStart[x] = indices[x] * src->channels;
    }
    BilinearPlan<T> plan{src,
                         dst,
                         fractions.Data(),
                         complements.Data(),
                         indices.Data(),
                         wholeColumns,
                         pixelStart.Data(),
                         PickMapPixels<T>(src->channels),
                         &PickResizeRowKernels<T>(),
                         {},
                         {}};
    PXArray<uint32_t> start0, start1;
    if constexpr (std::is_integral_v<T>) {
        // The first samples of each column's two source pixels, and the
        // columns where the kernels' wide loads stay inside the row.
        const uint32_t ch = src->channels;
        if (!ScratchResize(start0, dst->width) || !ScratchResize(start1, dst->width))
            return this->Done(PX_ERR_OUTOFMEMORY);
        uint32_t wide = 0;
        for (uint32_t x = 0; x < dst->width; ++x) {
            start0[x] = indices[x] * ch;
            start1[x] = std::min(indices[x] + 1, src->width - 1) * ch;
            if (uint64_t{indices[x]} + 4 <= src->width) wide = x + 1;
        }
        plan.columns = {fractions.Data(), complements.Data(), start0.Data(), start1.Data(), dst->width, ch, wide};
        plan.rowKernels = PickBilinearRowKernels<T>(ch);
    }
    return this->RunRowBands(flags, dst, [&plan](const RECT& band) { return BilinearBand(plan, band); });
}

namespace {

struct OneBitPlan {
    const CPXImgBufBase<unsigned char>* src;
    CPXImgBufBase<unsigned char>* dst;
    const uint32_t* fx;
    const uint32_t* col;
};

uint32_t OneBitBand(const OneBitPlan& plan, const RECT& band) {
    const CPXImgBufBase<unsigned char>* src = plan.src;
    CPXImgBufBase<unsigned char>* dst = plan.dst;
    std::vector<uint8_t> scratch;
    try {
        scratch.resize(2 * static_cast<size_t>(src->width) + dst->width);
    } catch (...) {
        return PX_ERR_OUTOFMEMORY;
    }
    uint8_t* up0 = scratch.data();
    uint8_t* up1 = up0 + src->width;
    uint8_t* out = up1 + src->width;
    const double sy = BilinearScale(src->height, dst->height);
    const int64_t lastRow = src->height - 1;
    const uint32_t lastColumn = src->width - 1;
    const uint8_t* s = src->ConstData();
    uint8_t* d = dst->Data();
    const uint32_t top = BandTop(band);
    OperationStatus st;
    ForEachRow(BandRows(band), st, [&](uint32_t i) {
        const uint32_t y = top + i;
        const double p = y * sy;
        const auto k = static_cast<int64_t>(p);
        const double fy = p - static_cast<double>(k);
        const auto fy256 = static_cast<uint32_t>(256.0 * fy);
        const auto gy256 = static_cast<uint32_t>(256.0 * (1.0 - fy));
        const auto r0 = static_cast<uint32_t>(std::clamp<int64_t>(k, 0, lastRow));
        const auto r1 = static_cast<uint32_t>(std::clamp<int64_t>(k + 1, 0, lastRow));
        UnpackRowTo8Bit(RowAt(s, src->stride, r0), src->width, 1, up0);
        UnpackRowTo8Bit(RowAt(s, src->stride, r1), src->width, 1, up1);
        for (uint32_t x = 0; x < dst->width; ++x) {
            const uint32_t fx = plan.fx[x];
            const uint32_t c0 = std::min(plan.col[x], lastColumn);
            const uint32_t c1 = std::min(plan.col[x] + 1, lastColumn);
            const uint32_t a = up0[c0], b = up0[c1], c = up1[c0], e = up1[c1];
            const uint32_t set = a + b + c + e;
            if (set == 0 || set == 4) {
                out[x] = set ? 1 : 0;
                continue;
            }
            const uint32_t vote = a * (256 - fx) * gy256 + b * fx * gy256 + c * (256 - fx) * fy256 + e * fx * fy256;
            out[x] = vote > 32768 ? 1 : 0;
        }
        PackSamplesToBits(out, dst->width, 1, dst->width, RowAt(d, dst->stride, y), 1, st);
    });
    return st.error;
}

}  // namespace

template <>
bool CPXImgResizeBilinearT<unsigned char>::ResizeOneBit(const CPXImgBufBase<unsigned char>* src,
                                                         CPXImgBufBase<unsigned char>* dst, uint32_t flags) {
    if (!src || !dst || !src->ConstData() || !dst->Data() || !src->width || !src->height || !dst->width ||
        !dst->height || src->ConstData() == dst->Data())
        return Done(PX_ERR_BADARG);
    // Both strides must hold a packed row.
    if (src->stride < (src->width + 7u) / 8u || dst->stride < (dst->width + 7u) / 8u) return Done(PX_ERR_BADARG);
    PXArray<uint32_t> fractions, indices;
    BuildBilinearMapsFixed(dst->width, src->width, &fractions, &indices);
    if (!fractions.Data() || !indices.Data()) return Done(PX_ERR_OUTOFMEMORY);
    const OneBitPlan plan{src, dst, fractions.Data(), indices.Data()};
    return RunRowBands(flags, dst, [&plan](const RECT& band) { return OneBitBand(plan, band); });
}

#define PX_INSTANTIATE_BILINEAR(T) template class CPXImgResizeBilinearT<T>;
PX_FOR_EACH_SAMPLE_TYPE(PX_INSTANTIATE_BILINEAR)
#undef PX_INSTANTIATE_BILINEAR

}  // namespace px
