#include "geometry/resize/simple_resize.h"

#include <vector>

#include "core/progress.h"
#include "core/row_loop.h"
#include "core/scratch_alloc.h"
#include "geometry/resize/resize_rows.h"

namespace px {

template <typename T>
bool CPXSimpleResize<T>::Resize(const CPXImgBufBase<T>* src, CPXImgBufBase<T>* dst, uint32_t) {
    if (!ViewsAreUsable(src, dst)) return this->Done(PX_ERR_BADARG);
    if (SameGeometry(src, dst)) {
        CopyWholeImage(src, dst);
        return this->Done(0);
    }
    const uint32_t channels = src->channels;
    // The maps are formed in 64 bits: srcLength * i passes 32 bits on large
    // images. A column entry is below channels * width, which the stride
    // holds; a row entry is a sample offset.
    PXArray<uint32_t> columns;
    std::vector<size_t> rows;
    if (!ScratchResize(columns, dst->width)) return this->Done(PX_ERR_OUTOFMEMORY);
    try {
        rows.resize(dst->height);
    } catch (...) {
        return this->Done(PX_ERR_OUTOFMEMORY);
    }
    for (uint32_t i = 0; i < dst->width; ++i)
        columns[i] = static_cast<uint32_t>(static_cast<uint64_t>(src->width) * i / dst->width) * channels;
    for (uint32_t j = 0; j < dst->height; ++j)
        rows[j] = static_cast<size_t>(static_cast<uint64_t>(src->height) * j / dst->height) * src->stride;

    const T* s = src->ConstData();
    T* d = dst->Data();
    RowProgress progress(channels);
    if (progress.Active()) {
        // With a progress callback the channels are written one after
        // another, each followed by its report, so a cancel leaves the later
        // channels unwritten.
        OperationStatus st;
        for (uint32_t c = 0; c < channels; ++c) {
            for (uint32_t j = 0; j < dst->height; ++j) {
                const T* srcRow = s + rows[j] + c;
                T* dstRow = RowAt(d, dst->stride, j) + c;
                for (uint32_t i = 0; i < dst->width; ++i) dstRow[static_cast<size_t>(i) * channels] = srcRow[columns[i]];
            }
            if (!progress.Continue(c, st)) return this->Done(st.error);
        }
        return this->Done(0);
    }
    // Without one, every pixel is copied whole; a destination row that maps
    // to the same source row as the one before it is a copy of that row.
    const MapPixelsFn<T> mapRow = PickMapPixels<T>(channels);
    const size_t rowSamples = static_cast<size_t>(dst->width) * channels;
    for (uint32_t j = 0; j < dst->height; ++j) {
        T* dstRow = RowAt(d, dst->stride, j);
        if (j > 0 && rows[j] == rows[j - 1])
            std::memcpy(dstRow, RowAt(d, dst->stride, j - 1), rowSamples * sizeof(T));
        else
            mapRow(s + rows[j], dstRow, columns.Data(), dst->width, channels);
    }
    return this->Done(0);
}

#define PX_INSTANTIATE_SIMPLE_RESIZE(T) template class CPXSimpleResize<T>;
PX_FOR_EACH_SAMPLE_TYPE(PX_INSTANTIATE_SIMPLE_RESIZE)
#undef PX_INSTANTIATE_SIMPLE_RESIZE

}  // namespace px
