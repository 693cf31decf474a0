// Exports of the edge-aware filters.
#include "api/export_path.h"
#include "colour/edge_aware/cross_bilateral.h"
#include "colour/edge_aware/guided_filter.h"
#include "colour/edge_aware/retinex.h"
#include "colour/edge_aware/tone_mapping.h"
#include "core/img_buf.h"
#include "px6.h"

namespace {

// Selects bits 9 and 10 of flags (0x200 + 0x400), which hold the sample type. The exports below
// compare the masked value as a whole, so other option bits in flags cannot disturb the match. Two
// bits give four values: 0, 0x200, 0x400 and 0x600.
constexpr uint32_t kTypeMask = 0x600;

// Gives the untyped buffers their sample type T and wraps them as one-channel views. The casts are
// unchecked, so T must match what the caller's flags say about the memory.
template <typename T>
BOOL CrossBilateralTyped(const void* source, DWORD width, DWORD height, DWORD stride, const void* edge,
                         void* destination, DWORD destinationStride, double sigmaS, double sigmaR, double scale,
                         bool clamp, OperationStatus& st) {
    const auto src = px::MakeConstView(static_cast<const T*>(source), width, height, 1, stride);
    // The edge image is read with the stride of the source, as the export has no separate one. It
    // must therefore share the source's size, sample type and row layout.
    const auto edg = px::MakeConstView(static_cast<const T*>(edge), width, height, 1, stride);
    auto dst = px::MakeView(static_cast<T*>(destination), width, height, 1, destinationStride);
    // The filter returns its error code, and zero means success: the code is stored in st first
    // and the BOOL is derived from it. scale fills two arguments, so both get 1.0 for double
    // samples or 255.0 for bytes.
    st.error = px::CrossBilateralFilter<T>(src, edg, dst, sigmaS, sigmaR, scale, scale, false, clamp);
    return st.error ? FALSE : TRUE;
}

// Source, guide and destination share T, size and channel count, and only the strides differ. A
// one-channel guide for a three-channel source cannot be expressed here.
template <typename T>
BOOL GuidedTyped(const void* source, DWORD width, DWORD height, DWORD channels, DWORD sourceStride,
                 const void* guide, DWORD guideStride, void* destination, DWORD destinationStride, INT radius,
                 double epsilon, OperationStatus& st) {
    const auto src = px::MakeConstView(static_cast<const T*>(source), width, height, channels, sourceStride);
    const auto gd = px::MakeConstView(static_cast<const T*>(guide), width, height, channels, guideStride);
    auto dst = px::MakeView(static_cast<T*>(destination), width, height, channels, destinationStride);
    // Unlike the cross bilateral filter, this one is handed st.error as an argument and tells
    // success through its return value, so the code is not assigned here.
    return px::GuidedFilterChannels<T>(src, gd, dst, radius, epsilon, st.error) ? TRUE : FALSE;
}

// S is the sample type of the source, and F is float or double as the export selects.
template <typename S, typename F>
BOOL ToneMapTyped(const void* source, DWORD width, DWORD height, DWORD channels, DWORD sourceStride,
                  void* destination, DWORD destinationStride, double contrast, INT radius, double epsilon,
                  OperationStatus& st) {
    const auto src = px::MakeConstView(static_cast<const S*>(source), width, height, channels, sourceStride);
    // The output is bytes whatever S is, so a 16-bit source still yields an 8-bit result, and
    // destinationStride has to describe that byte image.
    auto dst = px::MakeView(static_cast<unsigned char*>(destination), width, height, channels, destinationStride);
    return px::ToneMapRGB<S, F>(src, dst, contrast, radius, epsilon, st.error) ? TRUE : FALSE;
}

// Runs one of three algorithms on a one-channel image. p holds the export's param1 to param5 at
// indexes 0 to 4, and each algorithm reads its own selection of them.
template <typename T>
BOOL RetinexTyped(const void* src, DWORD width, DWORD height, DWORD srcStride, void* dst, DWORD dstStride,
                  DWORD method, const double* p, OperationStatus& st) {
    const auto in = px::MakeConstView(static_cast<const T*>(src), width, height, 1, srcStride);
    auto out = px::MakeView(static_cast<T*>(dst), width, height, 1, dstStride);
    // Method 0 reads p[0] to p[3] and ignores p[4]. It is a free function that returns its error
    // code, so it leaves before the filter object is made.
    if (method == 0) {
        st.error = px::MultiScaleRetinex<T>(&in, &out, p[0], p[1], p[2], p[3], 0);
        return st.error ? FALSE : TRUE;
    }
    px::CPXRetinexFilter filter;
    // Only method 1 is guided; any other nonzero value, such as 7, runs the bilateral form. The
    // guided form reads p[0], p[1] and p[4], the bilateral form all five. The cast drops the
    // fraction, so 7.9 becomes 7. It relies on the range test in px6_RetinexImage, which admits
    // only values that truncate to an int32_t and also turns away NaN, since comparisons with NaN
    // are false.
    const bool ok = method == 1
                        ? filter.GuidedRetinex<T>(&in, &out, static_cast<int32_t>(p[0]), p[1], p[4])
                        : filter.BilateralRetinex<T>(&in, &out, p[0], p[1], p[2], p[3], p[4]);
    // The error lives in the local filter object, so it must be copied out before the function
    // returns.
    st.error = filter.error;
    // Success needs both signs: a true result with a nonzero error still gives FALSE.
    return ok && !st.error ? TRUE : FALSE;
}

}  // namespace

// Accepts bytes, float or double. The two extra arguments are unnamed and have no effect.
PX6_EXPORT BOOL PX6_CALL px6_RetinexImage(const void* src, DWORD width, DWORD height, DWORD srcStride, void* dst,
                                          DWORD dstStride, DWORD method, double param1, double param2,
                                          double param3, double param4, double param5, DWORD /*extra1*/,
                                          DWORD /*extra2*/, DWORD flags) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!src || !dst) return px::SetError(st, PX_ERR_BADARG);
        // A radius beyond the 32-bit range would not truncate to an integer.
        if (method == 1 && !(param1 > -2147483649.0 && param1 < 2147483648.0)) return px::SetError(st, PX_ERR_BADARG);
        // The position in this array is the contract with RetinexTyped, which picks values by
        // index. Reordering it would change the meaning of all three methods without a compile
        // error.
        const double p[5] = {param1, param2, param3, param4, param5};
        switch (flags & kTypeMask) {
            // Type bits of 0 mean bytes here, so a caller that sets no type flag gets the 8-bit
            // path.
            case 0: return RetinexTyped<unsigned char>(src, width, height, srcStride, dst, dstStride, method, p, st);
            case PX6_EDGE_AWARE_FLOAT:
                return RetinexTyped<float>(src, width, height, srcStride, dst, dstStride, method, p, st);
            case PX6_EDGE_AWARE_DOUBLE:
                return RetinexTyped<double>(src, width, height, srcStride, dst, dstStride, method, p, st);
            default: return px::SetError(st, PX_ERR_BADARG);
        }
    });
}

// Takes a single stride for source and edge, and a separate one for the destination.
PX6_EXPORT BOOL PX6_CALL px6_CrossBilateralFilterImage(const void* source, DWORD width, DWORD height, DWORD stride,
                                                       const void* edge, void* destination, DWORD destinationStride,
                                                       double sigmaSpatial, double sigmaRange, DWORD flags) {
    // The body raises the operation depth itself, so that its stages report.
    return px::RunExport(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        if (!source || !edge || !destination) return px::SetError(st, PX_ERR_BADARG);
        // Only the double type is singled out. Any other type value takes the byte path below,
        // which works with a scale of 255.0 and clamp set, where doubles use 1.0 and no clamp.
        if ((flags & kTypeMask) == PX6_EDGE_AWARE_DOUBLE)
            return CrossBilateralTyped<double>(source, width, height, stride, edge, destination, destinationStride,
                                               sigmaSpatial, sigmaRange, 1.0, false, st);
        return CrossBilateralTyped<unsigned char>(source, width, height, stride, edge, destination,
                                                  destinationStride, sigmaSpatial, sigmaRange, 255.0, true, st);
    });
}

// Filters float or double images only. It runs one level inside the export, since RunExport gets
// no Depth::Body here.
PX6_EXPORT BOOL PX6_CALL px6_GuidedFilter(const void* source, DWORD width, DWORD height, DWORD channels,
                                          DWORD sourceStride, const void* guide, DWORD guideStride, void* destination,
                                          DWORD destinationStride, INT radius, double epsilon, DWORD flags) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!source || !guide || !destination) return px::SetError(st, PX_ERR_BADARG);
        switch (flags & kTypeMask) {
            case PX6_EDGE_AWARE_FLOAT:
                return GuidedTyped<float>(source, width, height, channels, sourceStride, guide, guideStride,
                                          destination, destinationStride, radius, epsilon, st);
            case PX6_EDGE_AWARE_DOUBLE:
                return GuidedTyped<double>(source, width, height, channels, sourceStride, guide, guideStride,
                                           destination, destinationStride, radius, epsilon, st);
            // Type bits of 0 end here as well, so the type flag is compulsory, whereas
            // px6_RetinexImage reads the same 0 as bytes.
            default: return px::SetError(st, PX_ERR_BADARG);
        }
    });
}

// Two independent choices in flags give four instances: source samples of 8 or 16 bits, and float
// or double as the second type argument.
PX6_EXPORT BOOL PX6_CALL px6_ToneMapping(const void* source, DWORD width, DWORD height, DWORD channels,
                                         DWORD sourceStride, void* destination, DWORD destinationStride,
                                         double contrast, INT radius, double epsilon, DWORD flags) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!source || !destination) return px::SetError(st, PX_ERR_BADARG);
        // The conversion to bool makes any nonzero result true, whichever bit the flag occupies.
        const bool single = flags & PX6_TONEMAP_SINGLE;
        // Only the 16-bit type is recognised. Every other type value, 0 included, falls through to
        // the byte source below.
        if ((flags & kTypeMask) == PX6_EDGE_AWARE_U16)
            return single ? ToneMapTyped<unsigned short, float>(source, width, height, channels, sourceStride,
                                                                destination, destinationStride, contrast, radius,
                                                                epsilon, st)
                          : ToneMapTyped<unsigned short, double>(source, width, height, channels, sourceStride,
                                                                 destination, destinationStride, contrast, radius,
                                                                 epsilon, st);
        return single ? ToneMapTyped<unsigned char, float>(source, width, height, channels, sourceStride, destination,
                                                           destinationStride, contrast, radius, epsilon, st)
                      : ToneMapTyped<unsigned char, double>(source, width, height, channels, sourceStride,
                                                            destination, destinationStride, contrast, radius, epsilon,
                                                            st);
    });
}
