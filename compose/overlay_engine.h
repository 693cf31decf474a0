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
#include "compose/simd_blend.h"
#include "compose/text_mask_entry.h"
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

    // ---- colour overlays (colour_overlay.cpp) ----
    // 3- or 4-byte pixels (the same for both images); the first three bytes
    // are red, green, blue; a fourth byte is neither read nor changed. Mode
    // 0 takes the top's hue, 1 its saturation, 2 both, 3 its lightness.
    // opacity and flags are not used.
    BOOL OverlayImageColor(uint8_t* bottom, uint32_t bottomWidth, uint32_t bottomHeight, const uint8_t* top,
                           uint32_t topWidth, uint32_t topHeight, int32_t x, int32_t y, double opacity,
                           uint32_t bytesPerPixel, uint32_t bottomStride, uint32_t topStride, uint32_t mode,
                           uint32_t flags);

    // ---- palette-image overlays (palette_overlay.cpp) ----
    // The top image is 8-bit indices into a 256-entry palette.
    BOOL Overlay8Bit(uint8_t* bottom, uint32_t bottomWidth, uint32_t bottomHeight, uint32_t bottomStride,
                     uint32_t paletteCount, const RGBQUAD* palette, const uint8_t* top, uint32_t topWidth,
                     uint32_t topHeight, uint32_t topStride, const RGBQUAD* topPalette, int32_t x, int32_t y,
                     double opacity, uint32_t transparentIndex, uint32_t flags);
    BOOL OverlayImage8BitAlpha(uint8_t* bottom, uint32_t bottomWidth, uint32_t bottomHeight, uint32_t bottomStride,
                               const uint8_t* top, uint32_t topWidth, uint32_t topHeight, uint32_t topStride,
                               int32_t x, int32_t y, uint32_t paletteCount, const RGBQUAD* palette);
    BOOL OverlayImage8BitAlphaOnRGB(uint8_t* bottom, uint32_t bottomWidth, uint32_t bottomHeight,
                                    uint32_t bottomStride, const uint8_t* top, uint32_t topWidth,
                                    uint32_t topHeight, uint32_t topStride, const RGBQUAD* palette, int32_t x,
                                    int32_t y, uint32_t flags);
    BOOL Overlay8BitOnImage(uint8_t* bottom, uint32_t bottomWidth, uint32_t bottomHeight, uint32_t bottomStride,
                            uint32_t bytesPerPixel, const uint8_t* top, uint32_t topWidth, uint32_t topHeight,
                            uint32_t topStride, const RGBQUAD* palette, int32_t x, int32_t y, double opacity,
                            uint32_t transparentIndex, uint32_t flags);
    BOOL Overlay8BitTransIdxOnRGBA(uint8_t* bottom, uint32_t bottomWidth, uint32_t bottomHeight,
                                   uint32_t bottomStride, const uint8_t* top, uint32_t topWidth, uint32_t topHeight,
                                   uint32_t topStride, const RGBQUAD* palette, int32_t x, int32_t y,
                                   uint32_t transparentIndex, uint32_t flags);

    // ---- transparent-colour, RGB-on-RGBA and DIB-on-DIB overlays
    // (transparent_overlay.cpp) ----
    BOOL OverlayRGBTrans(uint8_t* bottom, uint32_t bottomWidth, uint32_t bottomHeight, uint32_t bottomStride,
                         const uint8_t* top, uint32_t topWidth, uint32_t topHeight, uint32_t topStride, int32_t x,
                         int32_t y, double opacity, uint32_t transparentColour, uint32_t tolerance, uint32_t flags);
    BOOL OverlayRGBOnRGBA(uint8_t* bottom, uint32_t bottomWidth, uint32_t bottomHeight, uint32_t bottomStride,
                          const uint8_t* top, uint32_t topWidth, uint32_t topHeight, uint32_t topStride, int32_t x,
                          int32_t y, double opacity, uint32_t flags);
    // Packed DIBs (pointing at their BITMAPINFOHEADER); (x, y) counts rows
    // from the top of the displayed images.
    BOOL OverlayDIBOnDIB(uint8_t* bottomDib, const uint8_t* topDib, int32_t x, int32_t y, uint32_t flags,
                         uint32_t reserved, double opacity);
    BOOL OverlayDIB1Bit(uint8_t* bottomDib, const uint8_t* topDib, int32_t x, int32_t y);
    BOOL OverlayDIBPalette(uint8_t* bottomDib, const uint8_t* topDib, int32_t x, int32_t y);

    // ---- rectangle fills, fade masks and text-mask overlays
    // (mask_overlay.cpp) ----
    BOOL FillTransparentRectOnImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                    uint32_t stride, LONG left, LONG top, LONG right, LONG bottom, uint32_t colour,
                                    double opacity, uint32_t flags);
    BOOL MakeRectFadeMask(uint8_t* mask, uint32_t width, uint32_t height, double fraction);
    // Mask: 1-bit rows, most significant bit first.
    BOOL OverlayTextMask8Bit(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, const uint8_t* mask,
                             uint32_t maskWidth, uint32_t maskHeight, uint32_t maskStride, int32_t x, int32_t y,
                             uint32_t paletteCount, const RGBQUAD* palette, const TextMaskColorEntry* entries);
    // image: 3 or 4 channels, stride in bytes; mask: 1-bit, width in
    // pixels, stride in bytes.
    BOOL OverlayTextMaskRGB(CPXImgBufExtern<unsigned char>* image, const CPXImgBufExternConst<unsigned char>* mask,
                            int32_t x, int32_t y, const TextMaskColorEntry* entries, uint32_t flags);
    BOOL OverlayTextMaskRGBRows(CPXImgBufExtern<unsigned char>* image,
                                const CPXImgBufExternConst<unsigned char>* mask, int32_t x, int32_t y,
                                const TextMaskColorEntry* entries, uint32_t flags, const RECT* band);
    // Mask: 8-bit coverage.
    BOOL OverlayTextMaskAlpha(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, const uint8_t* mask,
                              uint32_t maskWidth, uint32_t maskHeight, uint32_t maskStride, uint32_t colour,
                              int32_t x, int32_t y, uint32_t flags);

    // ---- the SIMD overlay path (overlay_simd_path.cpp) ----
    // Drivers: the overlap on the calling thread or in bands on the pool,
    // each row through the blend object's operation for the mode. Flags:
    // 0x100000 (no worker threads) and bit 2 (top rows stored bottom-up).
    BOOL OverlaySimd8Bit(CPXImgBufExtern<unsigned char>* destination,
                         const CPXImgBufExternConst<unsigned char>* source, int32_t x, int32_t y,
                         CPXSIMDLogicalBufBlend* object, double opacity, uint32_t mode, uint32_t flags);
    BOOL OverlaySimdFloat(CPXImgBufExtern<float>* destination, const CPXImgBufExternConst<float>* source, int32_t x,
                          int32_t y, CPXSIMDLogicalBufBlend* object, double opacity, double parameter, uint32_t mode,
                          uint32_t flags);
    // The row loops over the overlap (band NULL) or one band of it.
    BOOL OverlaySimdRows8Bit(CPXImgBufExtern<unsigned char>* destination,
                             const CPXImgBufExternConst<unsigned char>* source, int32_t x, int32_t y,
                             CPXSIMDLogicalBufBlend* object, double opacity, uint32_t mode, uint32_t flags,
                             const RECT* band);
    BOOL OverlaySimdRowsFloat(CPXImgBufExtern<float>* destination, const CPXImgBufExternConst<float>* source,
                              int32_t x, int32_t y, CPXSIMDLogicalBufBlend* object, double opacity, double parameter,
                              uint32_t mode, uint32_t flags, const RECT* band);

    // ---- RGBA alpha blending (alpha_blend_rgba.cpp) ----
    // An RGBA source blended by its own alpha (times the opacity) onto a 3-
    // or 4-channel destination; alphaMode says what a 4-channel
    // destination's alpha becomes. Flags: only 0x100000 is read.
    BOOL AlphaBlendRGBA(CPXImgBufExtern<unsigned char>* destination, const CPXImgBufExternConst<unsigned char>* source,
                        int32_t x, int32_t y, double opacity, uint32_t alphaMode, uint32_t flags);
    BOOL AlphaBlendRGBARows(CPXImgBufExtern<unsigned char>* destination,
                            const CPXImgBufExternConst<unsigned char>* source, int32_t x, int32_t y, double opacity,
                            uint32_t alphaMode, uint32_t flags, const RECT* band);

    // ---- blends through masks and alpha bytes (alpha_blend_mask.cpp) ----
    // Strides in bytes; the mask, overlay or source is placed at (x, y).
    BOOL AlphaBlendColor(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                         const uint8_t* mask, uint32_t maskWidth, uint32_t maskHeight, uint32_t maskStride,
                         uint32_t colour, int32_t x, int32_t y, uint32_t flags);
    BOOL AlphaBlend8BitGray(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, const uint8_t* overlay,
                            uint32_t overlayWidth, uint32_t overlayHeight, uint32_t overlayStride, int32_t x,
                            int32_t y, uint32_t flags);
    // The mask holds one byte per source pixel, rows sourceWidth bytes apart.
    BOOL AlphaBlendRGB(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, const uint8_t* source,
                       uint32_t sourceWidth, uint32_t sourceHeight, uint32_t sourceStride, const uint8_t* mask,
                       int32_t x, int32_t y, double opacity);
    BOOL AlphaBlendSolidColor(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t colour,
                              uint32_t flags);

    uint32_t error;
    uint8_t lowMasks[8];          // 0xFF >> i
    uint8_t highMasks[8];         // (0xFF << i) & 0xFF
    uint8_t reversedLowMasks[8];  // 0xFF >> (7 - i)

private:
    template <typename T>
    BOOL RunGenericOverlay(CPXImgBufExtern<T>& bottom, const CPXImgBufExternConst<T>& top, int32_t x, int32_t y,
                           double opacity, double parameter, uint32_t mode, uint32_t flags);
};
