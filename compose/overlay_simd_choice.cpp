// No SIMD blend object exists yet: every 8-bit and float overlay takes the
// generic driver.
#include "compose/overlay_simd_choice.h"

namespace px {

bool TrySimdOverlay(CPXImgOverlay&, CPXImgBufExtern<unsigned char>&, const CPXImgBufExternConst<unsigned char>&,
                    int32_t, int32_t, double, double, uint32_t, uint32_t, BOOL*) {
    return false;
}

bool TrySimdOverlay(CPXImgOverlay&, CPXImgBufExtern<float>&, const CPXImgBufExternConst<float>&, int32_t, int32_t,
                    double, double, uint32_t, uint32_t, BOOL*) {
    return false;
}

}  // namespace px
