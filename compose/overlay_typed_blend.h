// The typed blend operation object of the overlay engine: places a top image
// onto a bottom image of the same channel count with one of the blend modes
// of compose/blend_modes.h, on the calling thread or in bands of rows on the
// worker pool.
#pragma once

#include <windows.h>

#include <cstdint>
#include <type_traits>

#include "core/img_buf.h"
#include "core/img_util.h"
#include "core/worker_pool.h"

// T = unsigned char, unsigned short, float or double.
template <typename T>
class CPXImgOverlayT {
public:
    // Opacity and parameter of OverlayRows: float for float samples, double
    // otherwise.
    using Real = std::conditional_t<std::is_same_v<T, float>, float, double>;

    // Job record of one band on the worker pool.
    class overlayCoreThreadData : public CPXThreadData {
    public:
        CPXImgBufExtern<T>* bottom = nullptr;
        const CPXImgBufExternConst<T>* top = nullptr;
        int32_t x = 0;
        int32_t y = 0;
        double opacity = 0.0;
        double parameter = 0.0;
        uint32_t mode = 0;
        uint32_t flags = 0;
        const RECT* band = nullptr;
    };

    CPXImgOverlayT() : error(0), max(SampleMax<T>::value) {}

    // The driver: clips to the overlap (an empty one succeeds at once,
    // whatever the other arguments), then runs the rows on the worker pool
    // in bands when the pool may be used and the overlap has more than five
    // rows per job, otherwise on the calling thread. Returns TRUE on
    // success; on failure the error word holds the code.
    BOOL Overlay(CPXImgBufExtern<T>& bottom, const CPXImgBufExternConst<T>& top, int32_t x, int32_t y, double opacity,
                 double parameter, uint32_t mode, uint32_t flags);

    // The row blender over the overlap, or over `band` (rows and columns in
    // bottom-image coordinates; NULL on the calling thread). Flags bit 2: the
    // top image's rows are stored bottom-up (read so by the copying path).
    BOOL OverlayRows(CPXImgBufExtern<T>& bottom, const CPXImgBufExternConst<T>& top, int32_t x, int32_t y, Real opacity,
                     Real parameter, uint32_t mode, uint32_t flags, const RECT* band);

    uint32_t error;
    T max;

private:
    BOOL OverlayOnPool(CPXImgBufExtern<T>& bottom, const CPXImgBufExternConst<T>& top, int32_t x, int32_t y,
                       double opacity, double parameter, uint32_t mode, uint32_t flags, const RECT& overlap);
};

// Job procedure of the banded overlay: runs OverlayRows on the record's band.
template <typename T>
void WINAPI RunOverlayCoreJob(CPXThreadData* data);

namespace px {
// Flags of the typed overlay.
constexpr uint32_t kOverlayTopBottomUp = 0x4u;  // the top image's rows are stored bottom-up
}  // namespace px

extern template class CPXImgOverlayT<unsigned char>;
extern template class CPXImgOverlayT<unsigned short>;
extern template class CPXImgOverlayT<float>;
extern template class CPXImgOverlayT<double>;
