// The resize operation objects: one class per resampling method over the
// sample type T, each used for one call. The base holds one level of the
// calling thread's operation depth while the object lives, so a resize
// nested inside another library operation reports no progress, and keeps
// the error code of its call.
//
// Views: the source is read through ConstData(), the destination written
// through Data(); strides count samples of T.
#pragma once

#include <cstring>
#include <new>

#include <cstdint>

#include "core/banding.h"
#include "core/img_buf.h"
#include "core/sample_type.h"
#include "core/thread_state.h"

namespace px {

template <typename T>
class CPXResizeBaseT {
public:
    CPXResizeBaseT() : scope(new (std::nothrow) OperationScope()), callbackSet(HasProgressCallback() ? 1 : 0) {}
    virtual ~CPXResizeBaseT() {
        delete scope;
        scope = nullptr;
    }
    CPXResizeBaseT(const CPXResizeBaseT&) = delete;
    CPXResizeBaseT& operator=(const CPXResizeBaseT&) = delete;

    virtual bool Resize(const CPXImgBufBase<T>* src, CPXImgBufBase<T>* dst, uint32_t flags) = 0;

    OperationScope* scope;
    uint32_t error = 0;
    uint8_t callbackSet;
    T sampleMax = SampleMax<T>::value;

protected:
    // Keeps code as the object's error; true when it is 0.
    bool Done(uint32_t code) {
        error = code;
        return code == 0;
    }

    // Runs band(const RECT&) -> error code over the destination rows: in
    // row bands on the worker pool when the flags allow it and the
    // destination has more than five rows per job, else once on the calling
    // thread for the whole destination.
    template <typename Band>
    bool RunRowBands(uint32_t flags, const CPXImgBufBase<T>* dst, Band&& band) {
        return Done(RunBanded(flags, dst->width, dst->height, band));
    }
};

// The checks every resize makes of its two views: non-zero sizes, the same
// non-zero channel count, data on both sides and strides that hold a row.
template <typename T>
bool ViewsAreUsable(const CPXImgBufBase<T>* src, CPXImgBufBase<T>* dst) {
    if (!src || !dst || !src->ConstData() || !dst->Data()) return false;
    if (!src->width || !src->height || !dst->width || !dst->height) return false;
    if (!src->channels || src->channels != dst->channels) return false;
    return static_cast<uint64_t>(src->channels) * src->width <= src->stride &&
           static_cast<uint64_t>(dst->channels) * dst->width <= dst->stride;
}

// True when both images have the same geometry, so the resize is one block
// copy of stride x height samples.
template <typename T>
bool SameGeometry(const CPXImgBufBase<T>* src, const CPXImgBufBase<T>* dst) {
    return src->width == dst->width && src->height == dst->height && src->stride == dst->stride;
}

template <typename T>
void CopyWholeImage(const CPXImgBufBase<T>* src, CPXImgBufBase<T>* dst) {
    std::memcpy(dst->Data(), src->ConstData(), static_cast<size_t>(src->stride) * src->height * sizeof(T));
}

// Rows of a band and the progress of a band worker: after each destination
// row, (rows of the band finished before it, rows in the band) under the
// depth-1 rule.
inline uint32_t BandTop(const RECT& band) { return static_cast<uint32_t>(band.top); }
inline uint32_t BandRows(const RECT& band) { return static_cast<uint32_t>(band.bottom - band.top); }

}  // namespace px
