/* overlay exports. */
#ifndef PX6_OVERLAY_H
#define PX6_OVERLAY_H

#include "px6_base.h"

PX6_BEGIN_DECLS

/* Blend modes of px6_OverlayImage (all for 8-bit and 16-bit samples; float
   and double samples take 0, 1, 5 to 13, 15, 16, 39 to 42). */
#define PX6_OVERLAY_NORMAL              0u
#define PX6_OVERLAY_NORMAL_SINGLE_ROUND 1u
#define PX6_OVERLAY_AND                 2u
#define PX6_OVERLAY_OR                  3u
#define PX6_OVERLAY_XOR                 4u
#define PX6_OVERLAY_LIGHTEN             5u
#define PX6_OVERLAY_DARKEN              6u
#define PX6_OVERLAY_ADD                 7u
#define PX6_OVERLAY_SUBTRACT            8u
#define PX6_OVERLAY_REPLACE_ABOVE       9u
#define PX6_OVERLAY_REPLACE_BELOW      10u
#define PX6_OVERLAY_DIFFERENCE         11u
#define PX6_OVERLAY_MULTIPLY           12u
#define PX6_OVERLAY_SCALED_MULTIPLY    13u
#define PX6_OVERLAY_SCREEN             14u
#define PX6_OVERLAY_ADD_OFFSET         15u
#define PX6_OVERLAY_SUBTRACT_OFFSET    16u
#define PX6_OVERLAY_NAND               17u
#define PX6_OVERLAY_NOR                18u
#define PX6_OVERLAY_XNOR               19u
#define PX6_OVERLAY_COLOR_DODGE        20u
#define PX6_OVERLAY_COLOR_BURN         21u
#define PX6_OVERLAY_SOFT_DODGE         22u
#define PX6_OVERLAY_SOFT_BURN          23u
#define PX6_OVERLAY_OVERLAY            24u
#define PX6_OVERLAY_SOFT_LIGHT         25u
#define PX6_OVERLAY_HARD_LIGHT         26u
#define PX6_OVERLAY_REFLECT            27u
#define PX6_OVERLAY_GLOW               28u
#define PX6_OVERLAY_FREEZE             29u
#define PX6_OVERLAY_HEAT               30u
#define PX6_OVERLAY_VIVID_LIGHT        31u
#define PX6_OVERLAY_LINEAR_LIGHT       32u
#define PX6_OVERLAY_PIN_LIGHT          33u
#define PX6_OVERLAY_INVERSE_DIFFERENCE 34u
#define PX6_OVERLAY_GRAIN_EXTRACT      35u
#define PX6_OVERLAY_GRAIN_MERGE        36u
#define PX6_OVERLAY_EXCLUSION          37u
#define PX6_OVERLAY_LINEAR_BURN        38u
#define PX6_OVERLAY_REVERSE_SUBTRACT   39u
#define PX6_OVERLAY_COPY               40u
#define PX6_OVERLAY_DIVIDE             41u
#define PX6_OVERLAY_REVERSE_DIVIDE     42u

/* Flags of px6_OverlayImage: bits 0x600 the sample type (0 unsigned 8-bit,
   0x200 unsigned 16-bit, 0x400 double, 0x600 float; strides count samples of
   that type); 0x4 the top image's rows are stored bottom-up (read so when
   the top image is copied: mode 40, or modes 0 and 1 at opacity 1);
   0x100000 keeps the work on the calling thread. */
#define PX6_OVERLAY_TOP_BOTTOM_UP 0x4u

/* Places top (topWidth x topHeight) onto bottom with its top-left pixel at
   (x, y) of bottom (negative or beyond the bottom image allowed; only the
   overlap changes, an empty overlap succeeds). Both images have `channels`
   samples per pixel. opacity is clamped to 0..1; parameter is the threshold
   of modes 9 and 10, the offset of modes 15 and 16 and the factor of
   mode 13. */
PX6_API BOOL PX6_CALL px6_OverlayImage(void* bottom, DWORD bottomWidth, DWORD bottomHeight, DWORD channels,
                                       DWORD bottomStride, const void* top, DWORD topWidth, DWORD topHeight,
                                       DWORD topStride, INT x, INT y, double opacity, double parameter, DWORD mode,
                                       DWORD flags);

/* 1-bit rows are most significant bit first; strides in bytes.
   rop (bit 3 set: the top rows are stored bottom-up; the rest):
     0 copy or paint by flags; 1 AND, 2 OR, 3 XOR, 4 NOR, 5 NAND, 6 XNOR;
     any other value changes nothing.
   flags (used when rop is 0): bit 0 clear copies the top bits; bit 0 set
   paints only top pixels equal to bit 1 (bit 1 set: top 1 sets the bottom
   bit; bit 1 clear: top 0 clears it); bit 3: top rows stored bottom-up. */
#define PX6_1BIT_ROP_AND   1u
#define PX6_1BIT_ROP_OR    2u
#define PX6_1BIT_ROP_XOR   3u
#define PX6_1BIT_ROP_NOR   4u
#define PX6_1BIT_ROP_NAND  5u
#define PX6_1BIT_ROP_XNOR  6u
#define PX6_1BIT_FLIP      0x8u
#define PX6_1BIT_PAINT     0x1u
#define PX6_1BIT_PAINT_ONES 0x2u

PX6_API BOOL PX6_CALL px6_Overlay1Bit(BYTE* bottom, DWORD bottomWidth, DWORD bottomHeight, DWORD bottomStride,
                                      const BYTE* top, DWORD topWidth, DWORD topHeight, DWORD topStride, INT x, INT y,
                                      DWORD rop, DWORD flags);

/* Paints the top bits (by the paint flags of px6_Overlay1Bit, without the
   flip bit) only where the 1-bit mask, of the top image's size with rows of
   maskStride bytes, holds a 1. */
PX6_API BOOL PX6_CALL px6_Overlay1BitMasked(BYTE* bottom, DWORD bottomWidth, DWORD bottomHeight, DWORD bottomStride,
                                            const BYTE* top, DWORD topWidth, DWORD topHeight, DWORD topStride,
                                            const BYTE* mask, DWORD maskStride, INT x, INT y, DWORD flags);

/* ---- colour, palette, transparent-colour, DIB and mask overlays ----
   Images are byte rows with strides in bytes; (x, y) is where the top
   image's top-left pixel lands in the bottom image (negative or beyond it
   allowed; only the overlap changes, an empty overlap succeeds). Opacities
   are clamped to 0..1 unless said otherwise. */

/* Colour modes of px6_OverlayImageColor: the bottom takes the top's hue,
   saturation, both, or lightness. Pixels are 3 or 4 bytes (both images);
   the first three are red, green, blue; a fourth byte is kept. opacity and
   flags are not used. */
#define PX6_COLOR_OVERLAY_HUE        0u
#define PX6_COLOR_OVERLAY_SATURATION 1u
#define PX6_COLOR_OVERLAY_COLOR      2u
#define PX6_COLOR_OVERLAY_LUMINOSITY 3u

PX6_API BOOL PX6_CALL px6_OverlayImageColor(BYTE* bottom, DWORD bottomWidth, DWORD bottomHeight,
                                            DWORD bytesPerPixel, DWORD bottomStride, const BYTE* top,
                                            DWORD topWidth, DWORD topHeight, DWORD topStride, INT x, INT y,
                                            double opacity, DWORD mode, DWORD flags);

/* Palette images: one byte per pixel, an index into an RGBQUAD palette
   (the reserved byte is the per-entry alpha where one is used).

   px6_Overlay8Bit: 8-bit top on an 8-bit bottom with paletteCount entries
   (at most 256 are used); the top's colours come from topPalette (256
   entries) or, when it is NULL, from the bottom palette; each channel is
   trunc(T*a) + trunc(B*(1 - a)) and the bottom index becomes the nearest
   bottom palette entry. flags bit 0: leave out top pixels equal to
   transparentIndex. */
#define PX6_OVERLAY8_TRANSPARENT 0x1u
PX6_API BOOL PX6_CALL px6_Overlay8Bit(BYTE* bottom, DWORD bottomWidth, DWORD bottomHeight, DWORD bottomStride,
                                      DWORD paletteCount, const RGBQUAD* palette, const BYTE* top, DWORD topWidth,
                                      DWORD topHeight, DWORD topStride, const RGBQUAD* topPalette, INT x, INT y,
                                      double opacity, DWORD transparentIndex, DWORD flags);

/* Both images share the palette; each top entry's reserved byte A weights
   it: (T*A + B*(255 - A)) / 255, then the nearest entry. */
PX6_API BOOL PX6_CALL px6_OverlayImage8BitAlpha(BYTE* bottom, DWORD bottomWidth, DWORD bottomHeight,
                                                DWORD bottomStride, const BYTE* top, DWORD topWidth, DWORD topHeight,
                                                DWORD topStride, INT x, INT y, DWORD paletteCount,
                                                const RGBQUAD* palette);

/* The same weighting onto 3-byte pixels (red, green, blue; flags bit 0:
   blue, green, red); palette of 256 entries. */
PX6_API BOOL PX6_CALL px6_OverlayImage8BitAlphaOnRGB(BYTE* bottom, DWORD bottomWidth, DWORD bottomHeight,
                                                     DWORD bottomStride, const BYTE* top, DWORD topWidth,
                                                     DWORD topHeight, DWORD topStride, const RGBQUAD* palette, INT x,
                                                     INT y, DWORD flags);

/* 8-bit top (palette of 256 entries) onto 3- or 4-byte pixels; a fourth
   byte is kept. flags: bit 0 trunc(T*a) + trunc(B*(1 - a)) instead of
   trunc(T*a + B*(1 - a)); bit 1 bottom is blue, green, red; bit 2 leave out
   top pixels equal to transparentIndex. */
#define PX6_OVERLAY8_TWO_TRUNCATIONS 0x1u
#define PX6_OVERLAY8_BGR             0x2u
#define PX6_OVERLAY8_SKIP_INDEX      0x4u
PX6_API BOOL PX6_CALL px6_Overlay8BitOnImage(BYTE* bottom, DWORD bottomWidth, DWORD bottomHeight,
                                             DWORD bytesPerPixel, DWORD bottomStride, const BYTE* top,
                                             DWORD topWidth, DWORD topHeight, DWORD topStride,
                                             const RGBQUAD* palette, INT x, INT y, double opacity,
                                             DWORD transparentIndex, DWORD flags);

/* 8-bit top onto 4-byte pixels without blending: a pixel that is not
   transparent writes its colour and alpha 255. flags: bit 1 bottom is blue,
   green, red, alpha; bit 2 transparentIndex is transparent; bit 3 keep the
   alpha of transparent pixels (else it becomes 0); bit 4 write the colour
   of transparent pixels too. */
#define PX6_TRANSIDX_BGRA        0x2u
#define PX6_TRANSIDX_TRANSPARENT 0x4u
#define PX6_TRANSIDX_KEEP_ALPHA  0x8u
#define PX6_TRANSIDX_WRITE_COLOR 0x10u
PX6_API BOOL PX6_CALL px6_Overlay8BitTransIdxOnRGBA(BYTE* bottom, DWORD bottomWidth, DWORD bottomHeight,
                                                    DWORD bottomStride, const BYTE* top, DWORD topWidth,
                                                    DWORD topHeight, DWORD topStride, const RGBQUAD* palette, INT x,
                                                    INT y, DWORD transparentIndex, DWORD flags);

/* Top pixels whose first three bytes (byte 0 the low byte) equal the
   COLORREF transparentColour, or lie within a squared distance of
   tolerance of it, are left out; the others are blended by opacity, byte by
   byte. flags: bit 0 two-truncation weighting; bit 1 exchange the red and
   blue bytes of transparentColour; bit 2 bottom has 4 bytes per pixel;
   bit 3 top has 4 bytes per pixel (else 3). */
#define PX6_RGBTRANS_TWO_TRUNCATIONS 0x1u
#define PX6_RGBTRANS_SWAP_KEY        0x2u
#define PX6_RGBTRANS_BOTTOM_4        0x4u
#define PX6_RGBTRANS_TOP_4           0x8u
PX6_API BOOL PX6_CALL px6_OverlayRGBTrans(BYTE* bottom, DWORD bottomWidth, DWORD bottomHeight, DWORD bottomStride,
                                          const BYTE* top, DWORD topWidth, DWORD topHeight, DWORD topStride, INT x,
                                          INT y, double opacity, DWORD transparentColour, DWORD tolerance,
                                          DWORD flags);

/* 3-byte top onto 4-byte bottom; the bottom's fourth byte is kept. flags
   are not used. */
PX6_API BOOL PX6_CALL px6_OverlayRGBOnRGBA(BYTE* bottom, DWORD bottomWidth, DWORD bottomHeight, DWORD bottomStride,
                                           const BYTE* top, DWORD topWidth, DWORD topHeight, DWORD topStride, INT x,
                                           INT y, double opacity, DWORD flags);

/* One packed DIB onto another ((x, y) from the top of the displayed
   images): 1-bit on 1-bit copies bits; 1-, 4- or 8-bit on 8-bit maps to the
   nearest bottom palette entry; any depth on an uncompressed bottom-up 24-
   or 32-bit DIB blends by opacity, or a 32-bit top by its fourth byte with
   flags bit 0 (copied without). Other depth pairs fail with
   PX_ERR_BITDEPTH. reserved is not used. */
#define PX6_DIBONDIB_ALPHA 0x1u
PX6_API BOOL PX6_CALL px6_OverlayDIBOnDIB(BYTE* bottomDib, const BYTE* topDib, INT x, INT y, DWORD flags,
                                          DWORD reserved, double opacity);

/* Blends colour (bytes c0 to c3, c0 the low byte; flags bit 0 exchanges c0
   and c2) into the rectangle (clamped to the image) of 3- or 4-byte pixels:
   each of bytes 0 to 2 becomes trunc(p*(1 - opacity) + c*opacity). The
   fourth byte becomes c3; with flags bit 1 it is kept, with bit 2 blended.
   opacity must be in 0..1 (else PX_ERR_BADARG). */
#define PX6_FILLRECT_SWAP        0x1u
#define PX6_FILLRECT_KEEP_ALPHA  0x2u
#define PX6_FILLRECT_BLEND_ALPHA 0x4u
PX6_API BOOL PX6_CALL px6_FillTransparentRectOnImage(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel,
                                                     DWORD stride, const RECT* rectangle, DWORD colour,
                                                     double opacity, DWORD flags);

/* Fills width*height bytes with 255, then ramps the border of
   n = trunc(fraction * height) pixels: a pixel at distance d < n from the
   nearest edge gets trunc(d * 255 / n). 0 < fraction < 0.5. */
PX6_API BOOL PX6_CALL px6_MakeRectFadeMask(BYTE* mask, DWORD width, DWORD height, double fraction);

/* Alpha blending. px6_AlphaBlendRGBA blends an RGBA source (4 bytes per
   pixel, the alpha last) by its alpha times the opacity onto a 3- or
   4-channel destination placed at (x, y). Alpha modes for 4 channels: 0 the
   destination alpha is kept, 1 it becomes the weight w, 2 max(alpha, w), 3
   min(alpha + w, 255), 4 source-over compositing, 5 screen of the two.
   Flags: 0x100000 no worker threads. */
PX6_API BOOL PX6_CALL px6_AlphaBlendRGBA(BYTE* destination, DWORD width, DWORD height, DWORD channels, DWORD stride,
                                         const BYTE* source, DWORD sourceWidth, DWORD sourceHeight,
                                         DWORD sourceStride, INT x, INT y, double opacity, DWORD alphaMode,
                                         DWORD flags);

/* A colour (0x00BBGGRR; flags bit 0 exchanges the first and third bytes)
   blended through an 8-bit mask placed at (x, y) onto 1-, 3- or 4-byte
   pixels. For 4-byte pixels the highest of flags bits 1 to 5 chooses what
   the alpha byte becomes: 0x02 blended toward the colour's fourth byte,
   0x04 that byte where the mask is not 0, 0x08 the mask value where it is
   not 0, 0x10 colour and mask value written outright, 0x20 weighted by the
   pixel's alpha (alpha kept). */
PX6_API BOOL PX6_CALL px6_AlphaBlendColor(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel, DWORD stride,
                                          const BYTE* mask, DWORD maskWidth, DWORD maskHeight, DWORD maskStride,
                                          DWORD colour, INT x, INT y, DWORD flags);

/* A gray+alpha overlay (2 bytes per pixel) onto 8-bit gray; flags bit 0:
   the destination has 2 bytes per pixel, of which the first is blended. */
PX6_API BOOL PX6_CALL px6_AlphaBlend8BitGray(BYTE* image, DWORD width, DWORD height, DWORD stride,
                                             const BYTE* overlay, DWORD overlayWidth, DWORD overlayHeight,
                                             DWORD overlayStride, INT x, INT y, DWORD flags);

/* An RGB source through an 8-bit mask of one byte per source pixel (rows
   sourceWidth bytes apart), scaled by the opacity; the last argument is not
   used. */
PX6_API BOOL PX6_CALL px6_AlphaBlendRGB(BYTE* image, DWORD width, DWORD height, DWORD stride, const BYTE* source,
                                        DWORD sourceWidth, DWORD sourceHeight, DWORD sourceStride, const BYTE* mask,
                                        INT x, INT y, double opacity, DWORD reserved);

/* Each 4-byte pixel's colour blended toward a colour by the pixel's own
   alpha byte (kept); flags bit 0 exchanges the colour's first and third
   bytes. */
PX6_API BOOL PX6_CALL px6_AlphaBlendSolidColor(BYTE* image, DWORD width, DWORD height, DWORD stride, DWORD colour,
                                               DWORD flags);

PX6_END_DECLS

#endif
