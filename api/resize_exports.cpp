// Exports of the resizes: argument plumbing into geometry/resize/.
#include "api/export_path.h"
#include "core/sample_type.h"
#include "geometry/resize/resize_image.h"
#include "px6.h"

// The resize object, not the export, holds the operation depth.
PX6_EXPORT BOOL PX6_CALL px6_ResizeImage(const void* srcData, DWORD srcWidth, DWORD srcHeight, DWORD srcStride,
                                         void* dstData, DWORD dstWidth, DWORD dstHeight, DWORD dstStride,
                                         DWORD channels, DWORD method, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return px::DispatchSampleType(flags, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return px::ResizeImageTyped<T>(static_cast<const T*>(srcData), srcWidth, srcHeight,
                                           static_cast<T*>(dstData), channels, dstWidth, dstHeight, srcStride,
                                           dstStride, method, flags, st)
                       ? TRUE
                       : FALSE;
        });
    });
}
