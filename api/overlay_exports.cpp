// Overlay exports. Each makes a CPXImgOverlay, calls one member and records
// the object's error word under its own name. The export does not raise the
// operation depth itself: the members raise it for their own run (the
// banded driver only around the pool), so an overlay called straight from
// the caller reports progress and one called from another operation does
// not.
#include "api/export_path.h"
#include "compose/overlay_engine.h"
#include "core/sample_type.h"
#include "px6.h"

PX6_EXPORT BOOL PX6_CALL px6_OverlayImage(void* bottom, DWORD bottomWidth, DWORD bottomHeight, DWORD channels,
                                          DWORD bottomStride, const void* top, DWORD topWidth, DWORD topHeight,
                                          DWORD topStride, INT x, INT y, double opacity, double parameter, DWORD mode,
                                          DWORD flags) {
    return px::RunMemberExport<CPXImgOverlay>(__func__, px::Depth::Body, [&](CPXImgOverlay& overlay) {
        return px::DispatchSampleType(flags, [&](auto tag) -> BOOL {
            using T = typename decltype(tag)::type;
            CPXImgBufExtern<T> b = px::MakeView(static_cast<T*>(bottom), bottomWidth, bottomHeight, channels,
                                                bottomStride);
            CPXImgBufExternConst<T> t =
                px::MakeConstView(static_cast<const T*>(top), topWidth, topHeight, channels, topStride);
            return overlay.OverlayImageTyped(b, t, x, y, opacity, parameter, mode, flags);
        });
    });
}

PX6_EXPORT BOOL PX6_CALL px6_Overlay1Bit(BYTE* bottom, DWORD bottomWidth, DWORD bottomHeight, DWORD bottomStride,
                                         const BYTE* top, DWORD topWidth, DWORD topHeight, DWORD topStride, INT x,
                                         INT y, DWORD rop, DWORD flags) {
    return px::RunMemberExport<CPXImgOverlay>(__func__, px::Depth::Body, [&](CPXImgOverlay& overlay) {
        if (rop != 0)
            return overlay.Overlay1BitRop(bottom, bottomWidth, bottomHeight, bottomStride, top, topWidth, topHeight,
                                          topStride, x, y, rop);
        return overlay.Overlay1Bit(bottom, bottomWidth, bottomHeight, bottomStride, top, topWidth, topHeight,
                                   topStride, x, y, flags);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_Overlay1BitMasked(BYTE* bottom, DWORD bottomWidth, DWORD bottomHeight,
                                               DWORD bottomStride, const BYTE* top, DWORD topWidth, DWORD topHeight,
                                               DWORD topStride, const BYTE* mask, DWORD maskStride, INT x, INT y,
                                               DWORD flags) {
    return px::RunMemberExport<CPXImgOverlay>(__func__, px::Depth::Body, [&](CPXImgOverlay& overlay) {
        return overlay.Overlay1BitMasked(bottom, bottomWidth, bottomHeight, bottomStride, top, topWidth, topHeight,
                                         topStride, mask, maskStride, x, y, flags);
    });
}
