// Blur exports: the Gaussian blur, the unsharp mask, the motion, radial and
// zoom blurs and the bilateral filter. 16-bit samples with flags 0x200;
// every other sample type runs the 8-bit body over the buffer's bytes.
#include "api/export_path.h"
#include "core/sample_type.h"
#include "filters/gaussian_blur.h"
#include "filters/unsharp_mask.h"
#include "px6.h"

namespace {

// Runs each blur on 8-bit or 16-bit samples chosen from flags. px::RunExport wraps the call,
// DispatchByteOrWord fixes the type, and the typed body then writes to the caller's dst. The
// Gaussian and bilateral filters work through an object from px::RunMember, the unsharp mask is a
// free function that takes the error word directly, and the three motion-type blurs share
// RunMotionBlur, which also wraps the buffers in views. The radial and zoom exports test their
// centre before entering that shared path.
template <typename F>
BOOL DispatchByteOrWord(uint32_t flags, F&& f) {
    if ((flags & px::kSampleTypeMask) == px::kSampleU16) return f(px::SampleTag<unsigned short>{});
    return f(px::SampleTag<unsigned char>{});
}

}  // namespace

// The blur raises no depth: a direct call reports no progress.
PX6_EXPORT BOOL PX6_CALL px6_GaussianBlurImage(const void* src, DWORD width, DWORD height, DWORD channels,
                                               DWORD srcStride, void* dst, DWORD dstStride, double sigmaX,
                                               double sigmaY, DWORD flags) {
    // The name is taken here, as an argument of the export itself. Inside one of the lambdas
    // __func__ would name the lambda's call operator, and errors would be recorded under that.
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return DispatchByteOrWord(flags, [&](auto tag) -> BOOL {
            using T = typename decltype(tag)::type;
            return px::RunMember<CPXGaussianBlur>(st, [&](CPXGaussianBlur& blur) {
                // Sigma is given separately for x and y, and both pass through untouched, zero and
                // negative values included.
                return blur.Blur(static_cast<const T*>(src), width, height, channels, srcStride, static_cast<T*>(dst),
                                 dstStride, sigmaX, sigmaY, flags);
            });
        });
    });
}

// The body raises the depth itself.
PX6_EXPORT BOOL PX6_CALL px6_UnsharpMaskImage(const void* src, DWORD width, DWORD height, DWORD channels,
                                              DWORD srcStride, void* dst, DWORD dstStride, DWORD threshold,
                                              double amount, double sigma, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return DispatchByteOrWord(flags, [&](auto tag) -> BOOL {
            using T = typename decltype(tag)::type;
            // No filter object exists here, so the body gets st.error itself, which is the code
            // RunExport records afterwards. Dst is the second pointer, ahead of the sizes, unlike
            // in the other blurs. The bool result is turned into TRUE or FALSE explicitly.
            return px::ApplyUnsharpMask(st.error, static_cast<const T*>(src), static_cast<T*>(dst), width, height,
                                        channels, srcStride, dstStride, threshold, amount, sigma, flags)
                       ? TRUE
                       : FALSE;
        });
    });
}

// ---- Motion, radial and zoom blur. The object raises the depth for its
// lifetime; the centre must be given.
#include "filters/img_filter.h"

namespace {

// Shared frame for the three blurs below: it does everything up to the typed object and the two
// views, then lets run choose the member. The caller passes name because __func__ in here would be
// RunMotionBlur for all three.
template <typename Run>
BOOL RunMotionBlur(const char* name, const void* src, DWORD width, DWORD height, DWORD channels, DWORD srcStride,
                   void* dst, DWORD dstStride, DWORD flags, Run&& run) {
    return px::RunExport<BOOL>(name, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return DispatchByteOrWord(flags, [&](auto tag) -> BOOL {
            using T = typename decltype(tag)::type;
            return px::RunMember<CPXImgMotionBlurT<T>>(st, [&](CPXImgMotionBlurT<T>& blur) {
                // Both views get the same width, height and channels and differ only in stride, so
                // the output always has the size of the input. The source view is read-only.
                const auto in = px::MakeConstView(static_cast<const T*>(src), width, height, channels, srcStride);
                auto out = px::MakeView(static_cast<T*>(dst), width, height, channels, dstStride);
                return run(blur, in, out);
            });
        });
    });
}

}  // namespace

// The lambda's parameters are auto because it is compiled once for each sample type, with a
// different blur and view type each time.
PX6_EXPORT BOOL PX6_CALL px6_MotionBlur(const void* src, DWORD width, DWORD height, DWORD channels, DWORD srcStride,
                                        void* dst, DWORD dstStride, double angle, double sigma, DWORD flags) {
    return RunMotionBlur(__func__, src, width, height, channels, srcStride, dst, dstStride, flags,
                         [&](auto& blur, const auto& in, auto& out) { return blur.MotionBlur(in, out, angle, sigma, flags); });
}

PX6_EXPORT BOOL PX6_CALL px6_RadialBlur(const void* src, DWORD width, DWORD height, DWORD channels, DWORD srcStride,
                                        void* dst, DWORD dstStride, double angle, double quality, const POINT* centre,
                                        DWORD flags) {
    // Centre is dereferenced later inside the lambda, so null has to be caught first. The failure
    // still goes through RunExport, so PX_ERR_BADARG is recorded under this export's name. A null
    // centre wins over other bad arguments, since nothing else has been looked at yet.
    if (!centre)
        return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL { return px::SetError(st, PX_ERR_BADARG); });
    return RunMotionBlur(__func__, src, width, height, channels, srcStride, dst, dstStride, flags,
                         [&](auto& blur, const auto& in, auto& out) {
                             return blur.RadialBlur(in, out, angle, quality, centre->x, centre->y, flags);
                         });
}

PX6_EXPORT BOOL PX6_CALL px6_ZoomBlur(const void* src, DWORD width, DWORD height, DWORD channels, DWORD srcStride,
                                      void* dst, DWORD dstStride, double amount, const POINT* centre, DWORD flags) {
    // The same early exit as in px6_RadialBlur, needed because this lambda also reads centre->x
    // and centre->y.
    if (!centre)
        return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL { return px::SetError(st, PX_ERR_BADARG); });
    return RunMotionBlur(__func__, src, width, height, channels, srcStride, dst, dstStride, flags,
                         [&](auto& blur, const auto& in, auto& out) {
                             return blur.ZoomBlur(in, out, amount, centre->x, centre->y, flags);
                         });
}

// ---- Bilateral filter. Neither the export nor the object raises the
// depth: a direct call reports no progress.
PX6_EXPORT BOOL PX6_CALL px6_BilateralFilterImage(const void* src, DWORD width, DWORD height, DWORD channels,
                                                  DWORD srcStride, void* dst, DWORD dstStride, INT windowSize,
                                                  INT kind, double s, DWORD flags) {
    // WindowSize and kind are signed and are not range-checked on the way, so the filter sees
    // exactly the caller's values.
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return DispatchByteOrWord(flags, [&](auto tag) -> BOOL {
            using T = typename decltype(tag)::type;
            return px::RunMember<CPXImgFilterT<T>>(st, [&](CPXImgFilterT<T>& filter) {
                return filter.BilateralFilter(static_cast<const T*>(src), width, height, channels, srcStride,
                                              static_cast<T*>(dst), dstStride, windowSize, kind, s, flags);
            });
        });
    });
}
