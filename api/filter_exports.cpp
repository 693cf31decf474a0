// Filter exports. Each picks the sample type from its flags, makes the
// matching CPXImgFilterT, calls one body and records the object's error
// word under its own name. The exports do not raise the operation depth:
// the window filters, blur and sharpen report progress only inside an
// operation that holds the depth at 1, while the convolution raises it for
// its own run.
#include "api/export_path.h"
#include "core/img_buf.h"
#include "core/sample_type.h"
#include "filters/img_filter.h"
#include "px6.h"

namespace {

// Blur and sharpen have 8-bit and 16-bit bodies: flags 0x200 choose 16-bit,
// every other sample type runs the 8-bit body over the buffer's bytes.
template <typename F>
BOOL DispatchIntegerSamples(uint32_t flags, F&& f) {
    // Only the sample-type bits are compared, so option bits elsewhere in flags do not change the
    // choice. The tag passed to f carries nothing but a type, and f must compile for both types.
    if ((flags & px::kSampleTypeMask) == px::kSampleU16) return f(px::SampleTag<unsigned short>{});
    return f(px::SampleTag<unsigned char>{});
}

}  // namespace

PX6_EXPORT BOOL PX6_CALL px6_Filter(const void* src, DWORD width, DWORD height, DWORD channels, DWORD srcStride,
                                    void* dst, DWORD dstStride, INT windowSize, DWORD kind, INT order, DWORD flags) {
    // Depth::Body makes RunExport leave the operation depth alone. The default would raise it by
    // one for the whole call and change whether the filter reports progress.
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The kind is unsigned, so this single comparison also catches a negative value from the
        // caller: -1 arrives as 0xFFFFFFFF. It runs before the dispatch, so no filter object is
        // made for a bad kind.
        if (kind >= kFilterKindCount) return px::SetError(st, PX_ERR_BADARG);
        // The generic lambda is compiled once per sample type and the flags pick which copy runs.
        // The tag's type gives T, which fixes both the filter class and the pointer casts.
        return px::DispatchSampleType(flags, [&](auto tag) -> BOOL {
            using T = typename decltype(tag)::type;
            // RunMember makes a new filter for this call and copies its error word into st, so no
            // state carries over between calls.
            return px::RunMember<CPXImgFilterT<T>>(st, [&](CPXImgFilterT<T>& filter) {
                // Both views share width, height and channels and differ only in stride, so source
                // and destination rows may be padded differently.
                const auto in = px::MakeConstView(static_cast<const T*>(src), width, height, channels, srcStride);
                auto out = px::MakeView(static_cast<T*>(dst), width, height, channels, dstStride);
                // Filter takes order before kind, while the export lists kind before order.
                // Integer conversion would hide a mix-up.
                return filter.Filter(in, out, windowSize, order, kind, flags);
            });
        });
    });
}

PX6_EXPORT BOOL PX6_CALL px6_Convolve(const void* src, DWORD width, DWORD height, DWORD channels, DWORD srcStride,
                                      void* dst, DWORD dstStride, DWORD mode, double factor, const double* kernel,
                                      INT kernelWidth, INT kernelHeight, DWORD flags) {
    // The convolution raises the depth for its own run, so raising it here as well would count the
    // same operation twice.
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return px::DispatchSampleType(flags, [&](auto tag) -> BOOL {
            using T = typename decltype(tag)::type;
            return px::RunMember<CPXImgFilterT<T>>(st, [&](CPXImgFilterT<T>& filter) {
                // The arguments are reordered: kernel sizes come before the kernel pointer, and
                // factor before mode. A double and an integer convert into each other implicitly,
                // so swapping the last two would not stop the build. The kernel stays double for
                // every sample type.
                return filter.Convolve(static_cast<const T*>(src), static_cast<T*>(dst), width, height, channels,
                                       srcStride, dstStride, kernelWidth, kernelHeight, kernel, factor, mode, flags);
            });
        });
    });
}

PX6_EXPORT BOOL PX6_CALL px6_BlurImage(const void* src, DWORD width, DWORD height, DWORD channels, DWORD srcStride,
                                       void* dst, DWORD dstStride, INT windowSize, double strength, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The two-way choice means Blur is needed only for unsigned char and unsigned short, so it
        // need not compile for floating-point samples.
        return DispatchIntegerSamples(flags, [&](auto tag) -> BOOL {
            using T = typename decltype(tag)::type;
            return px::RunMember<CPXImgFilterT<T>>(st, [&](CPXImgFilterT<T>& filter) {
                // The destination pointer sits between height and channels here, not after the
                // source stride as in the export's own list.
                return filter.Blur(static_cast<const T*>(src), width, height, static_cast<T*>(dst), channels,
                                   srcStride, dstStride, windowSize, strength, flags);
            });
        });
    });
}

PX6_EXPORT BOOL PX6_CALL px6_SharpenImage(const void* src, DWORD width, DWORD height, DWORD channels,
                                          DWORD srcStride, void* dst, DWORD dstStride, INT windowSize,
                                          double strength, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return DispatchIntegerSamples(flags, [&](auto tag) -> BOOL {
            using T = typename decltype(tag)::type;
            return px::RunMember<CPXImgFilterT<T>>(st, [&](CPXImgFilterT<T>& filter) {
                // Sharpen takes its arguments in the same order as Blur, so a change to one call
                // usually has to be matched in the other.
                return filter.Sharpen(static_cast<const T*>(src), width, height, static_cast<T*>(dst), channels,
                                      srcStride, dstStride, windowSize, strength, flags);
            });
        });
    });
}

// ---- Threshold filter, image mean and standard deviation.
#include "filters/image_stats.h"
#include "filters/threshold_filter.h"

PX6_EXPORT BOOL PX6_CALL px6_ThresholdFilter(void* data, DWORD width, DWORD height, DWORD channels, DWORD stride,
                                             DWORD low, DWORD high, DWORD flags) {
    // This is the one export in the file that uses the default depth, so RunExport raises the
    // operation depth around the whole filter and lowers it afterwards.
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        bool ok;
        // Two bits select the case and the rest are ignored: 0x201 & 0x600 gives 0x200, the 16-bit
        // body. Both 0 and 0x600 fall to the default.
        switch (flags & 0x600u) {
            case 0x400u:
                // low and high arrive as DWORD, so even for double samples the limits can only be
                // whole numbers from 0 up.
                ok = px::ThresholdFilterDouble(static_cast<double*>(data), width, height, channels, stride, low, high,
                                               flags, st);
                break;
            case 0x200u:
                ok = px::ThresholdFilter(static_cast<unsigned short*>(data), width, height, channels, stride, low,
                                         high, flags, st);
                break;
            default:  // 8-bit, and float images run over their bytes
                ok = px::ThresholdFilter(static_cast<unsigned char*>(data), width, height, channels, stride, low,
                                         high, flags, st);
        }
        // The filter functions write their code straight into st, so there is no object error word
        // to copy as in the exports above.
        return ok ? TRUE : FALSE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_FindImageMean(const void* data, DWORD width, DWORD height, DWORD channels,
                                           DWORD stride, double* means, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The full dispatch is used here, so floating-point images are averaged over their real
        // samples and not over their bytes. The lambda returns FindMean's own result, which the
        // conditional below turns into TRUE or FALSE.
        return px::DispatchSampleType(flags, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return px::FindMean(static_cast<const T*>(data), width, height, channels, stride, means, flags, st);
        })
                   ? TRUE
                   : FALSE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_FindImageStandardDeviation(const void* data, DWORD width, DWORD height, DWORD channels,
                                                        DWORD stride, double* deviations, double* means,
                                                        DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return px::DispatchSampleType(flags, [&](auto tag) {
            using T = typename decltype(tag)::type;
            // Deviations come before means, and both are double pointers, so the compiler would
            // not notice if they were exchanged.
            return px::ComputeChannelStdDev(static_cast<const T*>(data), width, height, channels, stride,
                                            deviations, means, flags, st);
        })
                   ? TRUE
                   : FALSE;
    });
}
