// Blur exports: the Gaussian blur, the unsharp mask, the motion, radial and
// zoom blurs and the bilateral filter. 16-bit samples with flags 0x200;
// every other sample type runs the 8-bit body over the buffer's bytes.
#include "api/export_path.h"
#include "core/sample_type.h"
#include "filters/gaussian_blur.h"
#include "filters/unsharp_mask.h"
#include "px6.h"

namespace {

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
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return DispatchByteOrWord(flags, [&](auto tag) -> BOOL {
            using T = typename decltype(tag)::type;
            return px::RunMember<CPXGaussianBlur>(st, [&](CPXGaussianBlur& blur) {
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
            return px::ApplyUnsharpMask(st.error, static_cast<const T*>(src), static_cast<T*>(dst), width, height,
                                        channels, srcStride, dstStride, threshold, amount, sigma, flags)
                       ? TRUE
                       : FALSE;
        });
    });
}
