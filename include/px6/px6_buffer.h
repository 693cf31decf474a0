/* Buffer exports: channel operations, byte and 1-bit buffers, bit packing, pixel-format conversions. */
#ifndef PX6_BUFFER_H
#define PX6_BUFFER_H

#include "px6_base.h"

PX6_BEGIN_DECLS

/* ---- channel operations on typed buffers ----
   Sample type from flags & 0x600: 0 unsigned 8-bit, 0x200 unsigned 16-bit,
   0x400 double, 0x600 float. The exports marked "8/16" take unsigned 16-bit
   for 0x200 and unsigned 8-bit otherwise. Strides count samples of the
   chosen type and must cover width * channels; pixel (x, y) channel c lies
   at y * stride + x * channels + c, plane sample (x, y) at
   y * planeStride + x. All return TRUE on success. */
/* Interleaves n planes into dst; a NULL plane leaves its channel as it was. */
PX6_API BOOL PX6_CALL px6_CombineImageChannels(void* const* planes, DWORD width, DWORD height, DWORD n,
                                               DWORD planeStride, void* dst, DWORD dstStride, DWORD flags);
/* Splits an n-channel image into planes; NULL planes are skipped. */
PX6_API BOOL PX6_CALL px6_SplitImage(const void* src, DWORD width, DWORD height, DWORD n, DWORD srcStride,
                                     void* const* planes, DWORD planeStride, DWORD flags);
PX6_API BOOL PX6_CALL px6_CopyImageChannel(const void* src, DWORD width, DWORD height, DWORD channels,
                                           DWORD srcStride, void* plane, DWORD planeStride, DWORD channelIndex,
                                           DWORD flags);
PX6_API BOOL PX6_CALL px6_SetImageChannel(const void* plane, DWORD width, DWORD height, DWORD planeStride, void* dst,
                                          DWORD channels, DWORD dstStride, DWORD channelIndex, DWORD flags);
/* dst channel i = src channel map[i]; map[i] = 255 keeps dst channel i. */
PX6_API BOOL PX6_CALL px6_ShuffleImageChannels(const void* src, DWORD width, DWORD height, DWORD channels,
                                               DWORD srcStride, void* dst, DWORD dstStride, const BYTE* map,
                                               DWORD flags);
/* 8/16: channel i = source channel order[i] for i < count; in place when dst is NULL. */
PX6_API BOOL PX6_CALL px6_ReorderChannels(void* src, DWORD width, DWORD height, DWORD channels, DWORD srcStride,
                                          void* dst, DWORD dstStride, const BYTE* order, DWORD count, DWORD flags);
/* 8/16: RGB plus an alpha plane (or alphaValue when alpha is NULL) into RGBA. */
PX6_API BOOL PX6_CALL px6_CombineRGBAndAToRGBA(const void* rgb, DWORD width, DWORD height, DWORD rgbStride,
                                               const void* alpha, DWORD alphaStride, void* dst, DWORD dstStride,
                                               DWORD alphaValue, DWORD flags);
/* 8/16: RGBA into RGB and alpha; either output may be NULL, not both. */
PX6_API BOOL PX6_CALL px6_SplitRGBAToRGBPlusA(const void* src, DWORD width, DWORD height, DWORD srcStride, void* rgb,
                                              DWORD rgbStride, void* alpha, DWORD alphaStride, DWORD flags);
/* Mirrors every row in place; reports progress per row. */
PX6_API BOOL PX6_CALL px6_HorizontalFlipImage(void* buf, DWORD width, DWORD height, DWORD channels, DWORD stride,
                                              DWORD flags);

/* ---- byte buffers and 1-bit buffers ----
   Row sizes in bytes. 1-bit rows are most significant bit first. Crop
   rectangles are right- and bottom-exclusive. */
PX6_API BOOL PX6_CALL px6_CopyBuffer(const BYTE* src, DWORD srcRowBytes, DWORD rows, DWORD dstRowBytes, BYTE* dst);
PX6_API BOOL PX6_CALL px6_CopyInvertedBuffer(const BYTE* src, BYTE* dst, DWORD byteCount);
PX6_API BOOL PX6_CALL px6_IntersectBuffers(const BYTE* a, const BYTE* b, BYTE* dst, DWORD byteCount);
PX6_API BOOL PX6_CALL px6_UnionBuffers(const BYTE* a, const BYTE* b, BYTE* dst, DWORD byteCount);
PX6_API BOOL PX6_CALL px6_XORBuffers(const BYTE* a, const BYTE* b, BYTE* dst, DWORD byteCount);
PX6_API BOOL PX6_CALL px6_InvertBuffer(BYTE* buf, DWORD byteCount);
PX6_API BOOL PX6_CALL px6_Crop1Bit(const BYTE* src, DWORD imageWidth, DWORD imageHeight, DWORD srcRowBytes, BYTE* dst,
                                   DWORD dstRowBytes, const RECT* rect);
PX6_API BOOL PX6_CALL px6_CropImage(const BYTE* src, DWORD imageWidth, DWORD imageHeight, DWORD srcRowBytes,
                                    BYTE* dst, DWORD dstRowBytes, const RECT* rect, DWORD bytesPerPixel);
PX6_API BOOL PX6_CALL px6_VerticalFlipImage(BYTE* buf, DWORD rowBytes, DWORD height);
PX6_API BOOL PX6_CALL px6_FlipHorizontal1Bit(BYTE* buf, DWORD width, DWORD height, DWORD rowBytes);

/* ---- bit packing ---- */
/* Packs the low bitsPerValue (1..8) bits of each byte, most significant
   first: each row on its own (rowAligned) or one stream of all rows. */
PX6_API BOOL PX6_CALL px6_Pack8BitBuffer(const BYTE* src, DWORD width, DWORD height, DWORD srcRowBytes, BYTE* dst,
                                         DWORD bitsPerValue, BOOL rowAligned, DWORD dstRowBytes, DWORD reserved);
PX6_API BOOL PX6_CALL px6_UnpackBufferTo8Bit(const BYTE* src, DWORD width, DWORD height, DWORD srcRowBytes,
                                             DWORD bitsPerValue, BYTE* dst, DWORD dstRowBytes, DWORD reserved);
/* Sets every 8-bit pixel whose mask bit is set to value. */
PX6_API BOOL PX6_CALL px6_SetColorFrom1BitMask(const BYTE* mask, DWORD width, DWORD height, DWORD maskRowBytes,
                                               BYTE* image, DWORD imageRowBytes, BYTE value, DWORD reserved);

/* ---- pixel-format and bit-depth conversions ---- */
#define PX6_PALETTE_BGR 0x1u          /* write blue first */
#define PX6_PALETTE_OPAQUE 0x2u       /* RGBA: alpha 255 instead of the entry's reserved byte */
#define PX6_RGB16_555 0x1u            /* 5-5-5 instead of 5-6-5 */
#define PX6_RGB16_TOPBIT 0x2u         /* 5-5-5: set bit 15 */
#define PX6_SAMPLES_BIG_ENDIAN 0x1u   /* 16-bit samples stored most significant byte first */

PX6_API BOOL PX6_CALL px6_8BitToRGB(const BYTE* src, DWORD width, DWORD height, DWORD srcRowBytes, BYTE* dst,
                                    DWORD dstRowBytes, DWORD reserved, const RGBQUAD* palette, DWORD flags);
PX6_API BOOL PX6_CALL px6_8BitToRGBA(const BYTE* src, DWORD width, DWORD height, DWORD srcRowBytes, BYTE* dst,
                                     DWORD dstRowBytes, DWORD reserved, const RGBQUAD* palette, DWORD flags);
PX6_API BOOL PX6_CALL px6_RGBToRGBA(const BYTE* src, DWORD width, DWORD height, DWORD srcRowBytes, BYTE* dst,
                                    DWORD dstRowBytes, DWORD alpha);
PX6_API BOOL PX6_CALL px6_RGB24ToRGB16(const BYTE* src, DWORD width, DWORD height, DWORD srcRowBytes, WORD* dst,
                                       DWORD dstRowBytes, DWORD flags);
/* srcStride in samples; bitsUsed 16 scales, 9..15 keep the top eight bits. */
PX6_API BOOL PX6_CALL px6_Convert16bpcTo8bpc(const WORD* src, DWORD width, DWORD height, DWORD channels,
                                             DWORD bitsUsed, DWORD srcStride, BYTE* dst, DWORD dstRowBytes,
                                             DWORD flags);
/* dstStride in samples. */
PX6_API BOOL PX6_CALL px6_Convert8bpcTo16bpc(const BYTE* src, DWORD width, DWORD height, DWORD channels,
                                             DWORD srcRowBytes, WORD* dst, DWORD dstStride, DWORD reserved);
PX6_API BOOL PX6_CALL px6_SwapByteOrderIn16bpcImage(WORD* buf, DWORD width, DWORD height, DWORD channels,
                                                    DWORD stride, DWORD reserved);
/* 8/16 by flags & 0x600; stride in samples. */
PX6_API BOOL PX6_CALL px6_RGBAToBGRA(void* buf, DWORD width, DWORD height, DWORD stride, DWORD flags);
PX6_API BOOL PX6_CALL px6_RGBToBGR(void* buf, DWORD width, DWORD height, DWORD stride, DWORD flags);

PX6_END_DECLS

#endif
