// CPXImgOverlayT<T>: the row blender over an overlap or band, and the
// driver that runs it on the calling thread or in bands on the worker pool.
#include "compose/overlay_typed_blend.h"

#include <cfloat>
#include <cstring>

#include "compose/overlay_clip.h"
#include "compose/row_blend.h"
#include "core/banding.h"
#include "core/progress.h"
#include "core/row_loop.h"
#include "core/sample_type.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"

namespace {

// The rectangle of bottom pixels worked on: the overlap, or a band of it.
// False when a band does not meet the overlap. An empty result (no band,
// empty overlap) leaves nothing to do.
bool WorkRect(uint32_t bottomWidth, uint32_t bottomHeight, uint32_t topWidth, uint32_t topHeight, int32_t x, int32_t y,
              const RECT* band, RECT* rect) {
    const RECT overlap = ClipOverlayRect(bottomWidth, bottomHeight, topWidth, topHeight, x, y);
    if (!band) {
        *rect = overlap;
        return true;
    }
    return IntersectRect(rect, band, &overlap) != FALSE;
}

inline bool IsEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// Clamp of the opacity to [0, 1]; a value that is not a number gives 0.
template <typename R>
inline R ClampOpacity(R opacity) {
    if (!(opacity > R(0))) return R(0);
    return opacity >= R(1) ? R(1) : opacity;
}

// Runs rowFn(dst, src) over every row of the rectangle, with progress
// (index of the row within the rectangle, rows of the rectangle); top row
// (Y - y), or (topHeight - 1 - (Y - y)) when bottomUp.
template <typename T, typename RowFn>
bool ForEachRowPair(CPXImgBufExtern<T>& bottom, const CPXImgBufExternConst<T>& top, int32_t x, int32_t y, bool bottomUp,
                    const RECT& rect, OperationStatus& st, RowFn&& rowFn) {
    const size_t channels = bottom.channels;
    const size_t topColumn = static_cast<size_t>(static_cast<int64_t>(rect.left) - x);
    return px::ForEachRow(static_cast<uint32_t>(rect.bottom - rect.top), st, [&](uint32_t i) {
        const int64_t Y = rect.top + static_cast<int64_t>(i);
        int64_t topRow = Y - y;
        if (bottomUp) topRow = static_cast<int64_t>(top.height) - 1 - topRow;
        rowFn(px::RowAt(bottom.data, bottom.stride, static_cast<size_t>(Y)) + channels * rect.left,
              px::RowAt(top.data, top.stride, static_cast<size_t>(topRow)) + channels * topColumn);
    });
}

// The copying path: top rows moved whole onto the bottom rows.
template <typename T>
bool CopyRows(CPXImgBufExtern<T>& bottom, const CPXImgBufExternConst<T>& top, int32_t x, int32_t y, uint32_t flags,
              const RECT& rect, OperationStatus& st) {
    const size_t bytes = static_cast<size_t>(rect.right - rect.left) * bottom.channels * sizeof(T);
    return ForEachRowPair(bottom, top, x, y, (flags & px::kOverlayTopBottomUp) != 0, rect, st,
                          [&](T* dst, const T* src) { std::memmove(dst, src, bytes); });
}

// Runs a row function over every row of the rectangle.
template <typename T, typename RowFn, typename Context>
bool BlendRows(CPXImgBufExtern<T>& bottom, const CPXImgBufExternConst<T>& top, int32_t x, int32_t y, const RECT& rect,
               RowFn fn, const Context& ctx, OperationStatus& st) {
    const size_t count = static_cast<size_t>(rect.right - rect.left) * bottom.channels;
    return ForEachRowPair(bottom, top, x, y, false, rect, st, [&](T* dst, const T* src) { fn(dst, src, count, ctx); });
}

// The blending path of the integer instances.
template <typename T>
bool BlendInteger(CPXImgBufExtern<T>& bottom, const CPXImgBufExternConst<T>& top, int32_t x, int32_t y, double a,
                  double parameter, uint32_t mode, const RECT& rect, OperationStatus& st) {
    const bool weighted = a < 1.0;
    const px::IntRowFn<T> fn = px::SelectIntRowBlend<T>(mode, weighted);
    if (!fn) return px::SetError(st, PX_ERR_BADARG);

    px::IntRowContext<T> ctx;
    ctx.param.P = parameter;
    ctx.param.p = px::TruncateParameter(parameter);

    // The opacity tables, only below full opacity: the real ones for mode 1,
    // the sample ones for every other mode.
    constexpr uint32_t n = static_cast<uint32_t>(px::IntSample<T>::M) + 1;
    PXArray<double> forwardReal, inverseReal;
    PXArray<T> forwardSample, inverseSample;
    if (weighted && mode == 1) {
        if (!px::ScratchResize(forwardReal, n) || !px::ScratchResize(inverseReal, n))
            return px::SetError(st, PX_ERR_OUTOFMEMORY);
        px::BuildOpacityTables<T>(a, forwardReal.Data(), inverseReal.Data(), nullptr, nullptr, n);
        ctx.forwardReal = forwardReal.Data();
        ctx.inverseReal = inverseReal.Data();
    } else if (weighted) {
        if (!px::ScratchResize(forwardSample, n) || !px::ScratchResize(inverseSample, n))
            return px::SetError(st, PX_ERR_OUTOFMEMORY);
        px::BuildOpacitySampleTables<T>(a, forwardSample.Data(), inverseSample.Data(), n);
        ctx.forwardSample = forwardSample.Data();
        ctx.inverseSample = inverseSample.Data();
    }
    return BlendRows(bottom, top, x, y, rect, fn, ctx, st);
}

// The blending path of the real-valued instances: no tables, nothing clamped.
template <typename T, typename Real>
bool BlendReal(CPXImgBufExtern<T>& bottom, const CPXImgBufExternConst<T>& top, int32_t x, int32_t y, Real a,
               Real parameter, uint32_t mode, const RECT& rect, OperationStatus& st) {
    const px::RealRowFn<T> fn = px::SelectRealRowBlend<T>(mode, a < Real(1));
    if (!fn) return px::SetError(st, PX_ERR_BADARG);
    px::RealRowContext<T> ctx;
    ctx.parameter = static_cast<T>(parameter);
    ctx.a = a;
    return BlendRows(bottom, top, x, y, rect, fn, ctx, st);
}

}  // namespace

template <typename T>
BOOL CPXImgOverlayT<T>::OverlayRows(CPXImgBufExtern<T>& bottom, const CPXImgBufExternConst<T>& top, int32_t x,
                                    int32_t y, Real opacity, Real parameter, uint32_t mode, uint32_t flags,
                                    const RECT* band) {
    OperationScope scope;
    error = 0;

    // The real-valued rows need a real-valued sample maximum.
    if (!std::is_integral_v<T> && static_cast<double>(max) < static_cast<double>(FLT_MAX)) {
        error = PX_ERR_UNSUPPORTED;
        return FALSE;
    }
    if (!bottom.data || !top.data || static_cast<const void*>(bottom.data) == static_cast<const void*>(top.data)) {
        error = PX_ERR_BADARG;
        return FALSE;
    }
    if (opacity == 0 && mode <= 1) return TRUE;

    RECT rect;
    if (!WorkRect(bottom.width, bottom.height, top.width, top.height, x, y, band, &rect)) {
        error = PX_ERR_BADARG;
        return FALSE;
    }
    if (IsEmpty(rect)) return TRUE;

    const Real a = ClampOpacity<Real>(opacity);
    OperationStatus st;
    if (mode == px::kOverlayModeCopy || (a == Real(1) && mode <= 1)) {
        CopyRows(bottom, top, x, y, flags, rect, st);
    } else if constexpr (std::is_integral_v<T>) {
        BlendInteger(bottom, top, x, y, a, parameter, mode, rect, st);
    } else {
        BlendReal(bottom, top, x, y, a, parameter, mode, rect, st);
    }
    error = st.error;
    return error == 0;
}

template <typename T>
BOOL CPXImgOverlayT<T>::Overlay(CPXImgBufExtern<T>& bottom, const CPXImgBufExternConst<T>& top, int32_t x, int32_t y,
                                double opacity, double parameter, uint32_t mode, uint32_t flags) {
    const RECT overlap = ClipOverlayRect(bottom.width, bottom.height, top.width, top.height, x, y);
    if (IsEmpty(overlap)) return TRUE;
    if (px::WouldUseBands(flags, static_cast<uint32_t>(overlap.bottom - overlap.top)))
        return OverlayOnPool(bottom, top, x, y, opacity, parameter, mode, flags, overlap);
    return OverlayRows(bottom, top, x, y, static_cast<Real>(opacity), static_cast<Real>(parameter), mode, flags,
                       nullptr);
}

template <typename T>
BOOL CPXImgOverlayT<T>::OverlayOnPool(CPXImgBufExtern<T>& bottom, const CPXImgBufExternConst<T>& top, int32_t x,
                                      int32_t y, double opacity, double parameter, uint32_t mode, uint32_t flags,
                                      const RECT& overlap) {
    // A top-level call reports the pool's progress: the operation is
    // outermost while it waits.
    OperationScope scope;
    error = px::RunJobsOnBands<overlayCoreThreadData>(overlap, false, &RunOverlayCoreJob<T>,
                                                      [&](overlayCoreThreadData& job, const RECT& band) {
                                                          job.bottom = &bottom;
                                                          job.top = &top;
                                                          job.x = x;
                                                          job.y = y;
                                                          job.opacity = opacity;
                                                          job.parameter = parameter;
                                                          job.mode = mode;
                                                          job.flags = flags;
                                                          job.band = &band;
                                                      });
    return error == 0;
}

template <typename T>
void WINAPI RunOverlayCoreJob(CPXThreadData* data) {
    using Record = typename CPXImgOverlayT<T>::overlayCoreThreadData;
    using Real = typename CPXImgOverlayT<T>::Real;
    px::RunJobBody<Record>(data, [](Record& job) {
        CPXImgOverlayT<T> body;
        body.OverlayRows(*job.bottom, *job.top, job.x, job.y, static_cast<Real>(job.opacity),
                         static_cast<Real>(job.parameter), job.mode, job.flags, job.band);
        return body.error;
    });
}

#define PX_INSTANTIATE_OVERLAY(T)     \
    template class CPXImgOverlayT<T>; \
    template void WINAPI RunOverlayCoreJob<T>(CPXThreadData*);
PX_FOR_EACH_SAMPLE_TYPE(PX_INSTANTIATE_OVERLAY)
#undef PX_INSTANTIATE_OVERLAY
