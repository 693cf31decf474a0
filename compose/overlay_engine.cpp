// CPXImgOverlay: construction and the typed sample-type entries.
#include "compose/overlay_engine.h"

#include "compose/overlay_simd_choice.h"

// Builds the three bit-mask tables anew for every object, so even a stack object made for one call
// has them ready. For i = 3 the entries are 0x1F, 0xF8 and 0x0F.
CPXImgOverlay::CPXImgOverlay() : error(0) {
    for (int i = 0; i < 8; ++i) {
        lowMasks[i] = static_cast<uint8_t>(0xFFu >> i);
        // The shift is done in unsigned int, and the cast drops what passes bit 7: 0xFF << 3 is
        // 0x7F8, stored as 0xF8.
        highMasks[i] = static_cast<uint8_t>(0xFFu << i);
        reversedLowMasks[i] = static_cast<uint8_t>(0xFFu >> (7 - i));
    }
}

template <typename T>
BOOL CPXImgOverlay::RunGenericOverlay(CPXImgBufExtern<T>& bottom, const CPXImgBufExternConst<T>& top, int32_t x,
                                      int32_t y, double opacity, double parameter, uint32_t mode, uint32_t flags) {
    // The generic driver is a separate object with its own error word, so that word must be copied
    // back for callers, who read only this object's. The copy also happens on success and replaces
    // any earlier value.
    CPXImgOverlayT<T> blend;
    const BOOL result = blend.Overlay(bottom, top, x, y, opacity, parameter, mode, flags);
    error = blend.error;
    return result;
}

BOOL CPXImgOverlay::OverlayImage8Bit(CPXImgBufExtern<unsigned char>& bottom,
                                     const CPXImgBufExternConst<unsigned char>& top, int32_t x, int32_t y,
                                     double opacity, double parameter, uint32_t mode, uint32_t flags) {
    BOOL result = FALSE;
    // A true return means the SIMD path took the overlay, not that it succeeded. Its result is
    // then final, even FALSE, and the generic driver does not run a second time over the same
    // bottom pixels.
    if (px::TrySimdOverlay(*this, bottom, top, x, y, opacity, parameter, mode, flags, &result)) return result;
    return RunGenericOverlay(bottom, top, x, y, opacity, parameter, mode, flags);
}

BOOL CPXImgOverlay::OverlayImage16Bit(CPXImgBufExtern<unsigned short>& bottom,
                                      const CPXImgBufExternConst<unsigned short>& top, int32_t x, int32_t y,
                                      double opacity, double parameter, uint32_t mode, uint32_t flags) {
    return RunGenericOverlay(bottom, top, x, y, opacity, parameter, mode, flags);
}

BOOL CPXImgOverlay::OverlayImageFloat(CPXImgBufExtern<float>& bottom, const CPXImgBufExternConst<float>& top, int32_t x,
                                      int32_t y, float opacity, float parameter, uint32_t mode, uint32_t flags) {
    // Widened to doubles for the steps below; the rows narrow them again.
    const double wideOpacity = opacity;
    // Widening keeps the float's exact value, so 0.1f arrives as about 0.1000000015 rather than as
    // the double 0.1.
    const double wideParameter = parameter;
    BOOL result = FALSE;
    if (px::TrySimdOverlay(*this, bottom, top, x, y, wideOpacity, wideParameter, mode, flags, &result)) return result;
    return RunGenericOverlay(bottom, top, x, y, wideOpacity, wideParameter, mode, flags);
}

BOOL CPXImgOverlay::OverlayImageDouble(CPXImgBufExtern<double>& bottom, const CPXImgBufExternConst<double>& top,
                                       int32_t x, int32_t y, double opacity, double parameter, uint32_t mode,
                                       uint32_t flags) {
    return RunGenericOverlay(bottom, top, x, y, opacity, parameter, mode, flags);
}
