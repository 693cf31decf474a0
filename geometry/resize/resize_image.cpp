/*
 * Wraps the raw sample pointers in two views, picks a resize class from the method number and the
 * sample type, and runs one object of it for the call. st.error is written on each way out: from
 * the object when one ran, otherwise as PX_ERR_BADARG. The choice by type is made at compile time,
 * the choice by size ratio at run time.
 */
#include "geometry/resize/resize_image.h"

#include <type_traits>

#include "geometry/resize/bilinear_resize.h"
#include "geometry/resize/decimate.h"
#include "geometry/resize/simple_resize.h"

namespace px {

namespace {

template <typename Resizer, typename T>
bool RunResizer(const CPXImgBufBase<T>& src, CPXImgBufBase<T>& dst, uint32_t flags, OperationStatus& st) {
    Resizer resizer;
    const bool ok = resizer.Resize(&src, &dst, flags);
    // The code lives in the object, so it is copied out before the object goes at the return.
    st.error = resizer.error;
    return ok;
}

}  // namespace

template <typename T>
bool ResizeImageTyped(const T* srcData, uint32_t srcWidth, uint32_t srcHeight, T* dstData, uint32_t channels,
                      uint32_t dstWidth, uint32_t dstHeight, uint32_t srcStride, uint32_t dstStride, uint32_t method,
                      uint32_t flags, OperationStatus& st) {
    CPXImgBufExternConst<T> src;
    src.data = srcData;
    src.width = srcWidth;
    src.height = srcHeight;
    src.channels = channels;
    src.stride = srcStride;
    CPXImgBufExtern<T> dst = MakeView(dstData, dstWidth, dstHeight, channels, dstStride);
    switch (method) {
        case kResizeBox:
            // Compiled out for float and double, which then leave the switch and end as
            // PX_ERR_BADARG.
            if constexpr (std::is_integral_v<T>) return RunResizer<CPXImgDecimateT<T>>(src, dst, flags, st);
            break;
        case kResizeArea:
            if constexpr (!std::is_same_v<T, unsigned short>) {
                // The remainders below would divide by zero.
                if (dstWidth == 0 || dstHeight == 0) break;
                // 1200x800 to 400x200 has ratios 3 and 4 and takes the box mean; 1200 to 500
                // leaves 200 and goes on to the weighted mean, as does an enlargement.
                if (srcWidth % dstWidth == 0 && srcHeight % dstHeight == 0)
                    return RunResizer<CPXImgDecimateT<T>>(src, dst, flags, st);
            }
            return RunResizer<CPXImgDecimateExT<T>>(src, dst, flags, st);
        case kResizeBilinear: return RunResizer<CPXImgResizeBilinearT<T>>(src, dst, flags, st);
        case kResizeNearest: return RunResizer<CPXSimpleResize<T>>(src, dst, flags, st);
        default: break;
    }
    st.error = PX_ERR_BADARG;
    return false;
}

#define PX_INSTANTIATE_RESIZE_IMAGE(T)                                                                     \
    template bool ResizeImageTyped<T>(const T*, uint32_t, uint32_t, T*, uint32_t, uint32_t, uint32_t, uint32_t, \
                                      uint32_t, uint32_t, uint32_t, OperationStatus&);
PX_FOR_EACH_SAMPLE_TYPE(PX_INSTANTIATE_RESIZE_IMAGE)
#undef PX_INSTANTIATE_RESIZE_IMAGE

}  // namespace px
