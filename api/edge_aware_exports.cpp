// Exports of the edge-aware filters.
#include "api/export_path.h"
#include "colour/edge_aware/cross_bilateral.h"
#include "colour/edge_aware/guided_filter.h"
#include "colour/edge_aware/tone_mapping.h"
#include "core/img_buf.h"
#include "px6.h"

namespace {

constexpr uint32_t kTypeMask = 0x600;

template <typename T>
BOOL CrossBilateralTyped(const void* source, DWORD width, DWORD height, DWORD stride, const void* edge,
                         void* destination, DWORD destinationStride, double sigmaS, double sigmaR, double scale,
                         bool clamp, OperationStatus& st) {
    const auto src = px::MakeConstView(static_cast<const T*>(source), width, height, 1, stride);
    const auto edg = px::MakeConstView(static_cast<const T*>(edge), width, height, 1, stride);
    auto dst = px::MakeView(static_cast<T*>(destination), width, height, 1, destinationStride);
    st.error = px::CrossBilateralFilter<T>(src, edg, dst, sigmaS, sigmaR, scale, scale, false, clamp);
    return st.error ? FALSE : TRUE;
}

template <typename T>
BOOL GuidedTyped(const void* source, DWORD width, DWORD height, DWORD channels, DWORD sourceStride,
                 const void* guide, DWORD guideStride, void* destination, DWORD destinationStride, INT radius,
                 double epsilon, OperationStatus& st) {
    const auto src = px::MakeConstView(static_cast<const T*>(source), width, height, channels, sourceStride);
    const auto gd = px::MakeConstView(static_cast<const T*>(guide), width, height, channels, guideStride);
    auto dst = px::MakeView(static_cast<T*>(destination), width, height, channels, destinationStride);
    return px::GuidedFilterChannels<T>(src, gd, dst, radius, epsilon, st.error) ? TRUE : FALSE;
}

template <typename S, typename F>
BOOL ToneMapTyped(const void* source, DWORD width, DWORD height, DWORD channels, DWORD sourceStride,
                  void* destination, DWORD destinationStride, double contrast, INT radius, double epsilon,
                  OperationStatus& st) {
    const auto src = px::MakeConstView(static_cast<const S*>(source), width, height, channels, sourceStride);
    auto dst = px::MakeView(static_cast<unsigned char*>(destination), width, height, channels, destinationStride);
    return px::ToneMapRGB<S, F>(src, dst, contrast, radius, epsilon, st.error) ? TRUE : FALSE;
}

}  // namespace

PX6_EXPORT BOOL PX6_CALL px6_CrossBilateralFilterImage(const void* source, DWORD width, DWORD height, DWORD stride,
                                                       const void* edge, void* destination, DWORD destinationStride,
                                                       double sigmaSpatial, double sigmaRange, DWORD flags) {
    // The body raises the operation depth itself, so that its stages report.
    return px::RunExport(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        if (!source || !edge || !destination) return px::SetError(st, PX_ERR_BADARG);
        if ((flags & kTypeMask) == PX6_EDGE_AWARE_DOUBLE)
            return CrossBilateralTyped<double>(source, width, height, stride, edge, destination, destinationStride,
                                               sigmaSpatial, sigmaRange, 1.0, false, st);
        return CrossBilateralTyped<unsigned char>(source, width, height, stride, edge, destination,
                                                  destinationStride, sigmaSpatial, sigmaRange, 255.0, true, st);
    });
}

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
            default: return px::SetError(st, PX_ERR_BADARG);
        }
    });
}

PX6_EXPORT BOOL PX6_CALL px6_ToneMapping(const void* source, DWORD width, DWORD height, DWORD channels,
                                         DWORD sourceStride, void* destination, DWORD destinationStride,
                                         double contrast, INT radius, double epsilon, DWORD flags) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!source || !destination) return px::SetError(st, PX_ERR_BADARG);
        const bool single = flags & PX6_TONEMAP_SINGLE;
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
