// Exports of the adaptive filters: the adaptive unsharp mask, the DWMTM
// filter, the multiscale decomposition, recomposition and denoise, and the
// local statistics enhancement. The unsharp mask, DWMTM and local
// statistics have 8-bit and 16-bit bodies (flags 0x200 choose 16-bit, every
// other sample type runs the 8-bit body over the buffer's bytes); the
// multiscale exports have 8-bit and float bodies (flags 0x600 choose float,
// every other value the 8-bit body). No export raises the operation depth:
// a direct call reports no progress.
#include "api/export_path.h"
#include "core/sample_type.h"
#include "filters/adaptive_unsharp.h"
#include "filters/dwmtm.h"
#include "filters/local_statistics.h"
#include "filters/multiscale.h"
#include "px6.h"

namespace {

// Turns untyped image buffers into typed filter calls. Control runs from px::RunExport through one
// of the two dispatch helpers, which choose a sample type from flags, to px::RunMember, which
// supplies the filter object, and the BOOL result comes back along the same path. One
// OperationStatus per call links the outer and the inner wrapper. The casts only reinterpret the
// caller's pointers and convert no samples, so the type bits in flags must match how the buffers
// were really filled.
template <typename F>
BOOL DispatchByteOrWord(uint32_t flags, F&& f) {
    if ((flags & px::kSampleTypeMask) == px::kSampleU16) return f(px::SampleTag<unsigned short>{});
    return f(px::SampleTag<unsigned char>{});
}

// The multiscale counterpart of DispatchByteOrWord. Only the masked type bits are compared, so
// flags 0x601 still picks float, while 0x200 falls through to unsigned char: a caller with 16-bit
// samples gets no 16-bit body from the multiscale exports.
template <typename F>
BOOL DispatchByteOrFloat(uint32_t flags, F&& f) {
    if ((flags & px::kSampleTypeMask) == px::kSampleF32) return f(px::SampleTag<float>{});
    return f(px::SampleTag<unsigned char>{});
}

}  // namespace

// Mode follows amount and stands apart from flags, and both reach the body unchanged. Threshold
// stays an integer for either sample type; nothing here rescales it when flags switch from 8-bit
// to 16-bit samples.
PX6_EXPORT BOOL PX6_CALL px6_AdaptiveUnsharpMask(const void* src, DWORD width, DWORD height, DWORD channels,
                                                 DWORD srcStride, void* dst, DWORD dstStride, DWORD threshold,
                                                 double amount, DWORD mode, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The tag object carries no data, only a type. Both branches of the helper are compiled,
        // so whatever is called inside this lambda has to exist for unsigned char and for unsigned
        // short, even if callers use just one of them.
        return DispatchByteOrWord(flags, [&](auto tag) -> BOOL {
            using T = typename decltype(tag)::type;
            return px::RunMember<CPXImgFilterT<T>>(st, [&](CPXImgFilterT<T>& filter) {
                return px::AdaptiveUnsharpMask(filter, static_cast<const T*>(src), width, height, channels, srcStride,
                                               static_cast<T*>(dst), dstStride, threshold, amount, mode, flags);
            });
        });
    });
}

// The body takes its arguments in another order than the export: dst comes before channels and
// srcStride. Channels and the two strides are all DWORD, so mixing them up compiles without a
// complaint and shows only as wrong pixels.
PX6_EXPORT BOOL PX6_CALL px6_AdaptiveDWMTMFilter(const void* src, DWORD width, DWORD height, DWORD channels,
                                                 DWORD srcStride, void* dst, DWORD dstStride, double a, double b,
                                                 DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return DispatchByteOrWord(flags, [&](auto tag) -> BOOL {
            using T = typename decltype(tag)::type;
            return px::RunMember<CPXImgFilterT<T>>(st, [&](CPXImgFilterT<T>& filter) {
                return px::AdaptiveDWMTMFilter(filter, static_cast<const T*>(src), width, height,
                                               static_cast<T*>(dst), channels, srcStride, dstStride, a, b, flags);
            });
        });
    });
}

// Planes is an array of caller-owned plane pointers, and the cast changes how its entries are read
// without copying the array. One planeStride serves all the planes, so they must share a row
// layout. No channel count is passed, unlike in px6_MultiscaleDenoise.
PX6_EXPORT BOOL PX6_CALL px6_MultiscaleDecompose(const void* src, DWORD width, DWORD height, DWORD srcStride,
                                                 DWORD levels, void** planes, DWORD planeStride, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return DispatchByteOrFloat(flags, [&](auto tag) -> BOOL {
            using T = typename decltype(tag)::type;
            return px::RunMember<CPXImgMultiscaleT<T>>(st, [&](CPXImgMultiscaleT<T>& multiscale) {
                return multiscale.Decompose(static_cast<const T*>(src), width, height, srcStride, levels,
                                            reinterpret_cast<T* const*>(planes), planeStride, flags);
            });
        });
    });
}

// Takes the planes back in as read-only samples and writes one image. The type bits in flags
// should be those used for px6_MultiscaleDecompose, because planes written as float and read as
// bytes would be misread. Count is the number of planes, given separately since the array carries
// no length.
PX6_EXPORT BOOL PX6_CALL px6_MultiscaleRecompose(void* const* planes, DWORD width, DWORD height, DWORD planeStride,
                                                 DWORD count, void* dst, DWORD dstStride, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return DispatchByteOrFloat(flags, [&](auto tag) -> BOOL {
            using T = typename decltype(tag)::type;
            return px::RunMember<CPXImgMultiscaleT<T>>(st, [&](CPXImgMultiscaleT<T>& multiscale) {
                return multiscale.Recompose(reinterpret_cast<const T* const*>(planes), width, height, planeStride,
                                            count, static_cast<T*>(dst), dstStride, flags);
            });
        });
    });
}

// Works from image to image in one call, so the caller supplies no plane buffers. Noise and decay
// arrive as double but are narrowed to float for both sample types, which keeps about seven
// significant digits: 16777217.0 would arrive as 16777216.0.
PX6_EXPORT BOOL PX6_CALL px6_MultiscaleDenoise(const void* src, DWORD width, DWORD height, DWORD channels,
                                               DWORD srcStride, void* dst, DWORD dstStride, double noise,
                                               double decay, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return DispatchByteOrFloat(flags, [&](auto tag) -> BOOL {
            using T = typename decltype(tag)::type;
            return px::RunMember<CPXImgMultiscaleT<T>>(st, [&](CPXImgMultiscaleT<T>& multiscale) {
                return multiscale.Denoise(static_cast<const T*>(src), width, height, channels, srcStride,
                                          static_cast<T*>(dst), dstStride, static_cast<float>(noise),
                                          static_cast<float>(decay), flags);
            });
        });
    });
}

// The two global arrays stay double whatever the sample type, and they come without a length, so
// the body can relate them only to the other arguments. The four factors after them are all double
// and keep the same order in the call below; swapping two would still compile.
PX6_EXPORT BOOL PX6_CALL px6_LocalHistogramEnhancement(const void* src, DWORD width, DWORD height, DWORD channels,
                                                       DWORD srcStride, void* dst, DWORD dstStride, DWORD k,
                                                       const double* globalMeans, const double* globalDeviations,
                                                       double meanFactor, double lowDeviationFactor,
                                                       double highDeviationFactor, double gain, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return DispatchByteOrWord(flags, [&](auto tag) -> BOOL {
            using T = typename decltype(tag)::type;
            return px::RunMember<CPXImgFilterT<T>>(st, [&](CPXImgFilterT<T>& filter) {
                return px::LocalHistogramEnhancement(filter, static_cast<const T*>(src), width, height, channels,
                                                     srcStride, static_cast<T*>(dst), dstStride, k, globalMeans,
                                                     globalDeviations, meanFactor, lowDeviationFactor,
                                                     highDeviationFactor, gain, flags);
            });
        });
    });
}
