/* Packed DIBs: sizes, builders from plain rows, information queries and
   conversion back to plain rows; the nearest-palette-colour matcher and
   colour comparison; border detection.

   A packed DIB is one zero-filled global memory block holding a
   BITMAPINFOHEADER, the colour table and the pixel rows (bottom-up, each
   padded to a multiple of four bytes). Blocks returned here are freed with
   GlobalFree. */
#ifndef PX6_DIB_H
#define PX6_DIB_H

#include "px6_base.h"

PX6_BEGIN_DECLS

/* ---- sizes and builders ----
   A NULL destination asks for a new block; otherwise the DIB is written into
   the destination (sized with px6_GetPXDIBSize) and that is returned. The
   source rows are top-down, srcRowBytes apart. The last argument of the
   builders is reserved and not read. */
PX6_API DWORD PX6_CALL px6_GetPXDIBSize(DWORD width, DWORD height, DWORD bitCount, DWORD colours);
PX6_API HGLOBAL PX6_CALL px6_1BitToDIB(const BYTE* rows, DWORD width, DWORD height, DWORD srcRowBytes,
                                       const RGBQUAD* palette, HGLOBAL destination, DWORD reserved);
/* rows of one-byte palette indices to a DIB of bitCount (1, 4 or 8) bits */
PX6_API HGLOBAL PX6_CALL px6_8BitToDIB(const BYTE* indices, DWORD width, DWORD height, DWORD srcRowBytes,
                                       DWORD colours, DWORD bitCount, const RGBQUAD* palette, HGLOBAL destination,
                                       DWORD reserved);
PX6_API HGLOBAL PX6_CALL px6_RGB16ToDIB(const WORD* rows, DWORD width, DWORD height, DWORD srcRowBytes,
                                        HGLOBAL destination, DWORD reserved);
/* red, green, blue, alpha pixels */
PX6_API HGLOBAL PX6_CALL px6_RGBAToDIB(const BYTE* rows, DWORD width, DWORD height, DWORD srcRowBytes,
                                       HGLOBAL destination, DWORD reserved);
/* red, green, blue pixels */
PX6_API HGLOBAL PX6_CALL px6_RGBToDIB(const BYTE* rows, DWORD width, DWORD height, DWORD srcRowBytes,
                                      HGLOBAL destination, DWORD reserved);

/* ---- reading ----
   Output rows are top-down and unpadded: width * 3 bytes (red, green, blue),
   width * 4 (red, green, blue, alpha), or index rows. */
PX6_API BOOL PX6_CALL px6_DIBWidth(const void* dib, INT* width);
PX6_API BOOL PX6_CALL px6_DIBHeight(const void* dib, INT* height); /* negative for top-down DIBs */
PX6_API BOOL PX6_CALL px6_DIBBitCount(const void* dib, DWORD* bitCount);
PX6_API void* PX6_CALL px6_DIBPixelStart(const void* dib);
/* the colour table of a 1- to 8-bit DIB and its entry count */
PX6_API RGBQUAD* PX6_CALL px6_GetDIBPalette(const void* dib, DWORD* count);
PX6_API DWORD PX6_CALL px6_GetDIBRowStride(DWORD width, DWORD bitCount);
PX6_API BOOL PX6_CALL px6_DIBToRGB(const void* dib, BYTE* out);
PX6_API BOOL PX6_CALL px6_DIBPartsToRGB(const void* bits, const BITMAPINFOHEADER* header, const RGBQUAD* palette,
                                        BYTE* out);
/* the fourth byte is alpha, except for 32-bit DIBs, whose pixels keep their own */
PX6_API BOOL PX6_CALL px6_DIBToRGBA(const void* dib, DWORD alpha, BYTE* out);
/* a 1-, 4- or 8-bit DIB to index rows of outBits (1 or 8) bits; palette has
   room for 256 entries */
PX6_API BOOL PX6_CALL px6_DIBToColormapped(const void* dib, DWORD outBits, DWORD* count, RGBQUAD* palette,
                                           BYTE* out);

/* ---- nearest palette colour ----
   The matcher handle is freed with px6_DestroyColorMatcher. */
PX6_API HGLOBAL PX6_CALL px6_CreateColorMatcher(const RGBQUAD* palette, DWORD count);
PX6_API BOOL PX6_CALL px6_DestroyColorMatcher(HGLOBAL matcher);
/* the nearest index, 0xFFFFFFFF for a NULL handle */
PX6_API DWORD PX6_CALL px6_FindClosestColor(HGLOBAL matcher, DWORD red, DWORD green, DWORD blue);
/* TRUE when the colours are equal, or (tolerance > 0) when the squared
   distance of their bytes 0 to 2 is at most tolerance */
PX6_API BOOL PX6_CALL px6_ColorCompare(DWORD colour1, DWORD colour2, DWORD tolerance);

/* ---- border detection ----
   The rectangle inside a uniform border; right and bottom are inclusive (the
   last content column and row). flags: PX6_BORDER_COLOUR_GIVEN takes
   `colour` as the border colour (for 8 bits a palette index), else the
   corners decide; PX6_BORDER_COLOUR_BGR with it exchanges bytes 0 and 2 of
   the colour for 24- and 32-bit images. */
#define PX6_BORDER_COLOUR_GIVEN 0x1u
#define PX6_BORDER_COLOUR_BGR 0x2u
PX6_API BOOL PX6_CALL px6_GetBorder(const BYTE* buf, INT width, INT height, DWORD bitsPerPixel, DWORD rowBytes,
                                    const RGBQUAD* palette, DWORD tolerance, DWORD colour, RECT* rect, DWORD flags);

PX6_END_DECLS

#endif
