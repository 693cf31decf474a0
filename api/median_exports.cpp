// Median exports: the 1-bit majority median, the window median of 8-bit,
// 16-bit and double samples, dust and scratches, and the Crimmins hulling
// (px6_DespeckleImage). Like the
// other filter exports they leave the operation depth to the bodies: the
// medians report progress only inside an operation that holds the depth
// at 1, CPXDespeckle raises it for its own run.
#include "api/export_path.h"
#include "core/sample_type.h"
#include "filters/crimmins_hull.h"
#include "filters/img_filter.h"
#include "filters/median/median_double.h"
#include "px6.h"

// Uses the byte instance of the filter class. No argument is checked here; the member judges the
// pointers, the sizes and k, and its result becomes the export's.
PX6_EXPORT BOOL PX6_CALL px6_MedianFilter1Bit(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                              DWORD dstStride, DWORD k, DWORD flags) {
    return px::RunMemberExport<CPXImgFilterT<unsigned char>>(
        __func__, px::Depth::Body, [&](CPXImgFilterT<unsigned char>& filter) {
            return filter.MedianFilter1Bit(src, width, height, srcStride, dst, dstStride, k, flags);
        });
}

// The plain median has no integer body of its own: for 8-bit and 16-bit samples it is
// DustAndScratches with the threshold fixed at 0. A change to that member therefore changes both
// exports.
PX6_EXPORT BOOL PX6_CALL px6_MedianFilterImage(const void* src, DWORD width, DWORD height, DWORD channels,
                                               DWORD srcStride, void* dst, DWORD dstStride, DWORD k, double amount,
                                               DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // Only the sample type bits choose the body; the unmasked flags are still passed on to it.
        switch (flags & px::kSampleTypeMask) {
            case px::kSampleF64:
                // Doubles go to a free function instead of a filter member, so st is handed over
                // directly for its errors. The 0.0 is the threshold, matching the 0 in the integer
                // cases.
                return MedianFilterDouble(static_cast<const double*>(src), width, height, channels, srcStride,
                                          static_cast<double*>(dst), dstStride, k, 0.0, amount, flags, st)
                           ? TRUE
                           : FALSE;
            case px::kSampleU16:
                // RunMember supplies the filter object and is given the st of the enclosing
                // RunExport, so a failure in the member can be reported by this export.
                return px::RunMember<CPXImgFilterT<unsigned short>>(st, [&](CPXImgFilterT<unsigned short>& f) {
                    return f.DustAndScratches(static_cast<const unsigned short*>(src), width, height,
                                              static_cast<unsigned short*>(dst), channels, srcStride, dstStride, k, 0,
                                              amount, flags);
                });
            default:  // 8-bit; float buffers run over their bytes
                return px::RunMember<CPXImgFilterT<unsigned char>>(st, [&](CPXImgFilterT<unsigned char>& f) {
                    return f.DustAndScratches(static_cast<const unsigned char*>(src), width, height,
                                              static_cast<unsigned char*>(dst), channels, srcStride, dstStride, k, 0,
                                              amount, flags);
                });
        }
    });
}

PX6_EXPORT BOOL PX6_CALL px6_DustAndScratches(const void* src, DWORD width, DWORD height, DWORD channels,
                                              DWORD srcStride, void* dst, DWORD dstStride, DWORD k, DWORD threshold,
                                              double amount, DWORD flags) {
    // The same dispatch as px6_MedianFilterImage, but with the caller's threshold in place of 0.
    // With a threshold of 0 the two exports make identical calls for integer samples.
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        switch (flags & px::kSampleTypeMask) {
            case px::kSampleF64:  // there is no double body
                // Refused instead of falling to the default, which would treat the doubles as
                // bytes. SetError yields false, so the call returns FALSE with dst untouched.
                return px::SetError(st, PX_ERR_BADARG) ? TRUE : FALSE;
            case px::kSampleU16:
                // The threshold is passed as given to both integer widths. It is not scaled to the
                // sample range, so 10 arrives as 10 for 8-bit and 16-bit data alike.
                return px::RunMember<CPXImgFilterT<unsigned short>>(st, [&](CPXImgFilterT<unsigned short>& f) {
                    return f.DustAndScratches(static_cast<const unsigned short*>(src), width, height,
                                              static_cast<unsigned short*>(dst), channels, srcStride, dstStride, k,
                                              threshold, amount, flags);
                });
            // Every sample type without a case of its own ends up here and is processed as 8-bit.
            default:
                return px::RunMember<CPXImgFilterT<unsigned char>>(st, [&](CPXImgFilterT<unsigned char>& f) {
                    return f.DustAndScratches(static_cast<const unsigned char*>(src), width, height,
                                              static_cast<unsigned char*>(dst), channels, srcStride, dstStride, k,
                                              threshold, amount, flags);
                });
        }
    });
}

// Works in place: there is one buffer and one stride, so a caller who still needs the original
// must copy it first. The channel mask goes to the hulling code unchecked.
PX6_EXPORT BOOL PX6_CALL px6_DespeckleImage(BYTE* image, DWORD width, DWORD height, DWORD channels, DWORD stride,
                                            DWORD channelMask) {
    return px::RunMemberExport<CPXDespeckle>(__func__, px::Depth::Body, [&](CPXDespeckle& hull) {
        // The result is kept in a local because the work buffer still has to be released before
        // returning.
        const bool ok = hull.DespeckleImage(image, width, height, channels, stride, channelMask);
        // Released after success and failure alike, and only now, since the run above may still
        // use it.
        hull.work.Release();
        return ok;
    });
}
