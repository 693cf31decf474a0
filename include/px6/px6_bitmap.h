/* Bitmap handles, palettes and device contexts: packed DIBs and pixel rows
   to and from HBITMAP, the contents of a DC, bitmap resources, RGBQUAD
   tables to HPALETTE. Handles returned are freed by the caller with
   DeleteObject, DIB blocks with GlobalFree. RGB and RGBA output is unpadded
   top-down rows of 3 or 4 bytes per pixel, red first. */
#ifndef PX6_BITMAP_H
#define PX6_BITMAP_H

#include "px6_base.h"

PX6_BEGIN_DECLS

/* The thread's way of making bitmaps from DIBs: 0 device-dependent bitmaps
   (CreateDIBitmap, the default), 1 DIB sections. Any value other than 1
   selects 0. */
#define PX6_HBITMAP_CREATE_DDB 0u
#define PX6_HBITMAP_CREATE_DIBSECTION 1u
PX6_API void PX6_CALL px6_SetHBITMAPCreateMethod(DWORD method);

/* A packed DIB to a bitmap; palette and dc may be NULL. */
PX6_API HBITMAP PX6_CALL px6_DIBToHBITMAP(const void* dib, HPALETTE palette, HDC dc);
/* A bitmap to a packed DIB (BI_RGB) of its own depth. */
PX6_API HGLOBAL PX6_CALL px6_HBITMAPToDIB(HBITMAP bitmap, HPALETTE palette);
/* A bitmap to RGB (RGBA with the given alpha for pixels without one) rows;
   dc must be a DC of a device with RC_DI_BITMAP. */
PX6_API BOOL PX6_CALL px6_HBITMAPToRGB(HBITMAP bitmap, HDC dc, HPALETTE palette, BYTE* out);
PX6_API BOOL PX6_CALL px6_HBITMAPToRGBA(HBITMAP bitmap, HDC dc, HPALETTE palette, DWORD alpha, BYTE* out);
/* width x height pixels of a DC from (x, y) to RGB rows. */
PX6_API BOOL PX6_CALL px6_DCToRGB(HDC dc, LONG x, LONG y, LONG width, LONG height, BYTE* out);
/* Top-down RGB rows (rowBytes apart) to a bitmap. */
PX6_API HBITMAP PX6_CALL px6_RGBToHBITMAP(const BYTE* rgb, DWORD width, DWORD height, DWORD rowBytes,
                                          HPALETTE palette, HDC dc);
/* A 1-bit or 8-bit (with palette and colours), 24-bit RGB or 32-bit RGBA
   image to a bitmap; with an area only its part inside the area, whose right
   and bottom edges are inclusive ({0, 0, 8, 7} is 9 x 8 pixels; for 1-bit
   images left and right must be multiples of 8). The last argument is not
   read. */
PX6_API HBITMAP PX6_CALL px6_ImageToHBITMAP(const BYTE* pixels, DWORD width, DWORD height, DWORD rowBytes,
                                            DWORD bitsPerPixel, const RGBQUAD* palette, DWORD colours,
                                            const RECT* area, HPALETTE hpal, HDC dc, DWORD reserved);
/* An RT_BITMAP resource (a name or MAKEINTRESOURCE id) of a module. The wide
   form takes NULL for the program's own module. */
PX6_API HBITMAP PX6_CALL px6_LoadResourceBitmap(HMODULE module, const char* name, HPALETTE palette);
PX6_API HBITMAP PX6_CALL px6_LoadResourceBitmapW(HMODULE module, const WCHAR* name, HPALETTE palette);
/* 1 to 256 RGBQUAD entries to a palette. */
PX6_API HPALETTE PX6_CALL px6_RGBQUADToHPALETTE(const RGBQUAD* entries, DWORD count);

PX6_END_DECLS

#endif
