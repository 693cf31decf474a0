/* px6 - drawing images onto device contexts (windows, printers, memory
   DCs) through GDI: bitmap handles and 1-bit, 8-bit palette, RGB and RGBA
   rows at their own size, stretched DIBs and rows, bitmaps and RGB rows
   with one transparent colour, and RGBA rows alpha-blended onto what the DC
   shows. Rows are top row first, strides in bytes; RGB rows are R, G, B and
   RGBA rows R, G, B, A (255 opaque). A NULL HPALETTE means the stock
   default palette. Every GDI object made during a call is released before
   it returns; the caller's DCs, bitmaps and palettes are only selected and
   restored. The drawing exports return TRUE on success; the error code goes
   to the calling thread's last error. */
#ifndef PX6_DISPLAY_H
#define PX6_DISPLAY_H

#include <windows.h>

#include "px6/px6_base.h"

PX6_BEGIN_DECLS

/* ---- unscaled ---- */
/* The bitmap's area (0, 0, width, height), or (sourceX, sourceY, width,
   height), to (x, y). A NULL bitmap is 5; a DC without RC_BITBLT (a NULL dc
   too) 26. */
PX6_API BOOL PX6_CALL px6_DrawHBITMAP(HDC dc, HBITMAP bitmap, LONG x, LONG y, LONG width, LONG height,
                                      HPALETTE palette);
PX6_API BOOL PX6_CALL px6_DrawHBITMAPCropped(HDC dc, HBITMAP bitmap, LONG x, LONG y, LONG sourceX, LONG sourceY,
                                             LONG width, LONG height, HPALETTE palette);
/* 1-bit rows (most significant bit leftmost) with a two-entry palette,
   8-bit indices with a 256-entry palette, RGB rows. */
PX6_API BOOL PX6_CALL px6_Draw1Bit(HDC dc, const BYTE* pixels, DWORD width, DWORD height, DWORD stride,
                                   const RGBQUAD* palette2, LONG x, LONG y, HPALETTE palette);
PX6_API BOOL PX6_CALL px6_Draw8Bit(HDC dc, const BYTE* pixels, DWORD width, DWORD height, DWORD stride,
                                   const RGBQUAD* palette256, LONG x, LONG y, HPALETTE palette);
PX6_API BOOL PX6_CALL px6_DrawRGB(HDC dc, const BYTE* pixels, DWORD width, DWORD height, DWORD stride, LONG x,
                                  LONG y, HPALETTE palette);

/* ---- alpha-blended onto the DC's content ---- */
/* Flags: 0x100000 keeps the blend on the calling thread; bit 0 and bit 1 go
   to the bitmap made of the composed rows (which hold the DC's content as
   R, G, B, top row first): bit 0 exchanges red and blue, bit 1 takes the
   rows bottom-up. Pass both clear to show the content unchanged. An empty
   image returns FALSE with no error. */
PX6_API BOOL PX6_CALL px6_DrawRGBA(HDC dc, const BYTE* pixels, DWORD width, DWORD height, DWORD stride, LONG x,
                                   LONG y, HPALETTE palette, DWORD flags);
/* The image resized bilinearly to (width x scale, height x scale), each
   truncated; a scale that makes a size 0 returns FALSE with no error. */
PX6_API BOOL PX6_CALL px6_DrawRGBAScaled(HDC dc, const BYTE* pixels, DWORD width, DWORD height, DWORD stride,
                                         LONG x, LONG y, double scale, HPALETTE palette, DWORD flags);

/* ---- one transparent colour ---- */
/* The DC needs RC_BITBLT and RC_BITMAP64 (else 26). The caller's bitmap is
   used while drawing and holds what it held before when the call returns. */
PX6_API BOOL PX6_CALL px6_DrawTransparentBitmap(HDC dc, HBITMAP bitmap, LONG x, LONG y, COLORREF transparent);
PX6_API BOOL PX6_CALL px6_DrawTransparentRGB(HDC dc, const BYTE* pixels, DWORD width, DWORD height, DWORD stride,
                                             LONG x, LONG y, COLORREF transparent);

/* ---- stretched (the DC's own stretch mode and palette apply) ---- */
/* The DC needs RC_STRETCHDIB (else 26). */
PX6_API BOOL PX6_CALL px6_StretchDraw1Bit(HDC dc, const BYTE* pixels, DWORD width, DWORD height, DWORD stride,
                                          const RGBQUAD* palette2, LONG destX, LONG destY, LONG destWidth,
                                          LONG destHeight);
PX6_API BOOL PX6_CALL px6_StretchDraw8Bit(HDC dc, const BYTE* pixels, DWORD width, DWORD height, DWORD stride,
                                          const RGBQUAD* palette256, LONG destX, LONG destY, LONG destWidth,
                                          LONG destHeight);
PX6_API BOOL PX6_CALL px6_StretchDrawRGB(HDC dc, const BYTE* pixels, DWORD width, DWORD height, DWORD stride,
                                         LONG destX, LONG destY, LONG destWidth, LONG destHeight);
/* A packed DIB (BITMAPINFOHEADER, colour table or BI_BITFIELDS masks,
   bits) whole onto (x, y, width, height), or its area `source` (measured
   from the DIB's lower-left corner, as StretchDIBits measures it) onto
   `destination`. */
PX6_API BOOL PX6_CALL px6_StretchDrawDIB(HDC dc, const BITMAPINFOHEADER* dib, LONG x, LONG y, LONG width,
                                         LONG height);
PX6_API BOOL PX6_CALL px6_StretchDrawDIBCropped(HDC dc, const BITMAPINFOHEADER* dib, const RECT* source,
                                                const RECT* destination);

/* ---- size ---- */
/* Writes the bitmap's width and height and returns 1; records nothing on
   success. A NULL argument is 5, a handle that is not a bitmap 17 (the
   outputs untouched); both return 0. */
PX6_API BOOL PX6_CALL px6_GetHBITMAPDimensions(HBITMAP bitmap, DWORD* width, DWORD* height);

PX6_END_DECLS

#endif
