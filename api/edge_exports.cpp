// Edge exports: the Sobel gradient magnitude and the Canny detector.
#include "api/export_path.h"
#include "core/sample_type.h"
#include "filters/edges/canny_edges.h"
#include "filters/edges/sobel_filter.h"
#include "filters/filter_frame.h"
#include "px6.h"

namespace {

// The Sobel instance of each input sample type.
template <typename In>
struct SobelOf;
template <>
struct SobelOf<unsigned char> {
    using type = CPXSobelFilter<unsigned char, unsigned short, int>;
};
template <>
struct SobelOf<unsigned short> {
    using type = CPXSobelFilter<unsigned short, unsigned int, int>;
};
template <>
struct SobelOf<float> {
    using type = CPXSobelFilter<float, float, double>;
};
template <>
struct SobelOf<double> {
    using type = CPXSobelFilter<double, double, double>;
};

}  // namespace

// The export raises no depth: the plain form raises it for its own run, the
// colour form reports only inside an operation at depth 1.
PX6_EXPORT BOOL PX6_CALL px6_SobelFilter(const void* src, DWORD width, DWORD height, DWORD channels, DWORD srcStride,
                                         void* dst, DWORD dstStride, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        if (!px::FilterArgsValid(src, dst, width, height, channels)) return px::SetError(st, PX_ERR_BADARG);
        return px::DispatchSampleType(flags, [&](auto tag) -> BOOL {
            using In = typename decltype(tag)::type;
            using Filter = typename SobelOf<In>::type;
            using Out = decltype(Filter::outputMax);
            return px::RunMember<Filter>(st, [&](Filter& filter) {
                return filter.Apply(static_cast<const In*>(src), width, height, channels, srcStride,
                                    static_cast<Out*>(dst), dstStride, flags);
            });
        });
    });
}

// DetectCannyEdges raises the depth itself.
PX6_EXPORT BOOL PX6_CALL px6_CannyEdgeDetector(const BYTE* src, DWORD width, DWORD height, DWORD srcStride,
                                               BYTE* dst, DWORD dstStride, double sigma, double low, double high,
                                               DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        uint32_t error = 0;
        const bool ok = DetectCannyEdges(&error, src, width, height, srcStride, dst, dstStride, sigma, low, high,
                                         static_cast<uint8_t>(flags & 1u));
        st.error = error;
        return ok ? TRUE : FALSE;
    });
}
