// CPXImgOverlay: the overlay operation object that every overlay entry point
// runs on. Callers make one on the stack, call one member, read its error
// word and discard it. Every member raises the thread's operation depth for
// its own run, so a member called from inside another operation never
// reports progress.
#pragma once

#include <windows.h>

#include <cstdint>
#include <type_traits>

#include "compose/overlay_typed_blend.h"
#include "core/img_buf.h"

class CPXImgOverlay {
public:
    CPXImgOverlay();

    // ---- typed overlays: top placed on bottom at (x, y) with a blend mode ----
    // The top view is taken to have the bottom's channel count. 8-bit and
    // float overlays try the SIMD path first; the others, and whatever the
    // SIMD path does not take, use the generic driver (CPXImgOverlayT).
    BOOL OverlayImage8Bit(CPXImgBufExtern<unsigned char>& bottom, const CPXImgBufExternConst<unsigned char>& top,
                          int32_t x, int32_t y, double opacity, double parameter, uint32_t mode, uint32_t flags);
    BOOL OverlayImage16Bit(CPXImgBufExtern<unsigned short>& bottom, const CPXImgBufExternConst<unsigned short>& top,
                           int32_t x, int32_t y, double opacity, double parameter, uint32_t mode, uint32_t flags);
    BOOL OverlayImageFloat(CPXImgBufExtern<float>& bottom, const CPXImgBufExternConst<float>& top, int32_t x, int32_t y,
                           float opacity, float parameter, uint32_t mode, uint32_t flags);
    BOOL OverlayImageDouble(CPXImgBufExtern<double>& bottom, const CPXImgBufExternConst<double>& top, int32_t x,
                            int32_t y, double opacity, double parameter, uint32_t mode, uint32_t flags);

    // The entry of sample type T (float narrows opacity and parameter).
    template <typename T>
    BOOL OverlayImageTyped(CPXImgBufExtern<T>& bottom, const CPXImgBufExternConst<T>& top, int32_t x, int32_t y,
                           double opacity, double parameter, uint32_t mode, uint32_t flags) {
        if constexpr (std::is_same_v<T, unsigned char>)
            return OverlayImage8Bit(bottom, top, x, y, opacity, parameter, mode, flags);
        else if constexpr (std::is_same_v<T, unsigned short>)
            return OverlayImage16Bit(bottom, top, x, y, opacity, parameter, mode, flags);
        else if constexpr (std::is_same_v<T, float>)
            return OverlayImageFloat(bottom, top, x, y, static_cast<float>(opacity), static_cast<float>(parameter),
                                     mode, flags);
        else
            return OverlayImageDouble(bottom, top, x, y, opacity, parameter, mode, flags);
    }

    // ---- bit-level overlays (1-bit rows most significant bit first, 4-bit
    // rows high nibble first; strides in bytes) ----

    // 1-bit copy or paint. Paint flags: bit 0 clear copies the top bits; bit 0
    // set paints only top pixels equal to bit 1 (bit 1 set: a top 1 sets the
    // bottom bit; bit 1 clear: a top 0 clears it). Bit 3: the top rows are
    // stored bottom-up.
    BOOL Overlay1Bit(uint8_t* bottom, uint32_t bottomWidth, uint32_t bottomHeight, uint32_t bottomStride,
                     const uint8_t* top, uint32_t topWidth, uint32_t topHeight, uint32_t topStride, int32_t x,
                     int32_t y, uint32_t flags);

    // 1-bit raster operation: rop without bit 3 is 1 AND, 2 OR, 3 XOR, 4 NOR,
    // 5 NAND, 6 XNOR (any other value changes nothing and succeeds); bit 3:
    // the top rows are stored bottom-up.
    BOOL Overlay1BitRop(uint8_t* bottom, uint32_t bottomWidth, uint32_t bottomHeight, uint32_t bottomStride,
                        const uint8_t* top, uint32_t topWidth, uint32_t topHeight, uint32_t topStride, int32_t x,
                        int32_t y, uint32_t rop);

    // 1-bit overlay through a 1-bit mask of the top image's size: only pixels
    // whose mask bit is 1 are painted, by the paint flags (no flip bit).
    BOOL Overlay1BitMasked(uint8_t* bottom, uint32_t bottomWidth, uint32_t bottomHeight, uint32_t bottomStride,
                           const uint8_t* top, uint32_t topWidth, uint32_t topHeight, uint32_t topStride,
                           const uint8_t* mask, uint32_t maskStride, int32_t x, int32_t y, uint32_t flags);

    // 4-bit copy.
    BOOL Overlay4Bit(uint8_t* bottom, uint32_t bottomWidth, uint32_t bottomHeight, uint32_t bottomStride,
                     const uint8_t* top, uint32_t topWidth, uint32_t topHeight, uint32_t topStride, int32_t x,
                     int32_t y);

    uint32_t error;
    uint8_t lowMasks[8];          // 0xFF >> i
    uint8_t highMasks[8];         // (0xFF << i) & 0xFF
    uint8_t reversedLowMasks[8];  // 0xFF >> (7 - i)

private:
    template <typename T>
    BOOL RunGenericOverlay(CPXImgBufExtern<T>& bottom, const CPXImgBufExternConst<T>& top, int32_t x, int32_t y,
                           double opacity, double parameter, uint32_t mode, uint32_t flags);
};
