// The filter operation object: its sample limits and the kind dispatch of
// the window filters.
#include "filters/img_filter.h"

#include <limits>

#include "px6/px6_errors.h"

// Sets up the object and routes each Filter call to one window-filter body, whose result comes
// back unchanged; src and dst pass through unchecked.
template <typename T>
CPXImgFilterT<T>::CPXImgFilterT()
    : sampleMax(SampleMax<T>::value), sampleMin(std::numeric_limits<T>::min()), error(0) {}

template <typename T>
bool CPXImgFilterT<T>::Filter(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, int32_t k, int32_t order,
                              uint32_t kind, uint32_t flags) {
    switch (kind) {
        case kFilterMean: return MeanFilter(src, dst, k, flags);
        case kFilterGeometricMean: return GeometricMeanFilter(src, dst, k, flags);
        case kFilterHarmonicMean: return HarmonicMeanFilter(src, dst, k, flags);
        // Only this body receives order; for the other kinds its value is dropped without a check.
        case kFilterPowerMean: return PowerMeanFilter(src, dst, k, order, flags);
        case kFilterMidpoint: return MidpointFilter(src, dst, k, flags);
        case kFilterMax: return MaxFilter(src, dst, k, flags);
        case kFilterMin: return MinFilter(src, dst, k, flags);
        // Values from 7 up, kFilterKindCount included, end here before dst is touched.
        default: return Fail(PX_ERR_BADARG);
    }
}

#define PX_INSTANTIATE_IMG_FILTER(T) template class CPXImgFilterT<T>;
// Must follow the definitions above: an explicit class instantiation emits only members already
// defined at this point.
PX_FOR_EACH_SAMPLE_TYPE(PX_INSTANTIATE_IMG_FILTER)
#undef PX_INSTANTIATE_IMG_FILTER
