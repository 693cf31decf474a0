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

PX6_END_DECLS

#endif
