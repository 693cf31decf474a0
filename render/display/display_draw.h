// Drawing images onto device contexts through GDI: unscaled blits of bitmap
// handles and of 1-bit, 8-bit and RGB rows, stretched DIBs and rows, bitmaps
// with one transparent colour, and RGBA rows alpha-blended onto what the DC
// shows. Every body takes the operation's status last, leaves its error code
// there and returns false on failure; every GDI object and block it makes is
// released on every path, and the caller's DCs, bitmaps and palettes are
// only selected and restored.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/operation_status.h"

// ---- unscaled (blit_to_dc.cpp) ----

// The bitmap's area (sourceX, sourceY, width, height) to (x, y) through a
// memory DC; the palette (NULL: the stock default palette) is selected and
// realized in the DC and selected in the memory DC. NULL bitmap 5, no
// RC_BITBLT (a NULL dc included) 26, no memory DC 10, the selection refused
// 37 (26 on a device without RC_BITMAP64), a failed BitBlt 29.
bool BlitHBITMAPToDC(HDC dc, HBITMAP bitmap, int32_t x, int32_t y, int32_t sourceX, int32_t sourceY, int32_t width,
                     int32_t height, HPALETTE palette, OperationStatus& st);

namespace px {

// Rows made into a bitmap and blitted at (x, y): 1-bit rows with a two-entry
// palette, 8-bit indices with a 256-entry palette, R, G, B rows. NULL pixels,
// dc or colour table: 5.
bool Draw1BitRows(HDC dc, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                  const RGBQUAD* palette2, int32_t x, int32_t y, HPALETTE palette, OperationStatus& st);
bool Draw8BitRows(HDC dc, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                  const RGBQUAD* palette256, int32_t x, int32_t y, HPALETTE palette, OperationStatus& st);
bool DrawRGBRows(HDC dc, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride, int32_t x,
                 int32_t y, HPALETTE palette, OperationStatus& st);

// Width and height of a bitmap handle (GetObjectA with a whole BITMAP);
// false when the handle answers anything else.
bool BitmapDimensions(HBITMAP bitmap, uint32_t* width, uint32_t* height);

}  // namespace px

// ---- stretched (stretch_to_dc.cpp) ----

// The DIB's area `source` (measured from its lower-left corner, as
// StretchDIBits measures it) onto the DC's rectangle `destination`, by the
// DC's own stretch mode. NULL arguments 5, no RC_STRETCHDIB 26; a refused
// StretchDIBits is false with no error.
bool StretchDIBToDC(HDC dc, const BITMAPINFOHEADER* dib, const RECT* source, const RECT* destination,
                    OperationStatus& st);

namespace px {
// The whole DIB onto (x, y, width, height).
bool StretchWholeDIBToDC(HDC dc, const BITMAPINFOHEADER* dib, int32_t x, int32_t y, int32_t width, int32_t height,
                         OperationStatus& st);

// Rows made into a packed DIB and stretched onto (destX, destY, destWidth,
// destHeight). NULL pixels, dc or colour table 5, no RC_STRETCHDIB 26.
bool StretchDraw1BitRows(HDC dc, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                         const RGBQUAD* palette2, int32_t destX, int32_t destY, int32_t destWidth, int32_t destHeight,
                         OperationStatus& st);
bool StretchDraw8BitRows(HDC dc, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                         const RGBQUAD* palette256, int32_t destX, int32_t destY, int32_t destWidth,
                         int32_t destHeight, OperationStatus& st);
bool StretchDrawRGBRows(HDC dc, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                        int32_t destX, int32_t destY, int32_t destWidth, int32_t destHeight, OperationStatus& st);

// ---- alpha-blended (alpha_draw.cpp) ----

// R, G, B, A rows blended by their alpha onto the DC's content at (x, y).
// Flags: 0x100000 keeps the blend on the calling thread; bits 0 and 1 go to
// the bitmap made of the composed rows (red/blue exchanged, bottom-up).
// NULL pixels or dc 5; sizes that do not fit 5; no memory 1; an empty image
// false with no error.
bool DrawRGBARows(HDC dc, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride, int32_t x,
                  int32_t y, HPALETTE palette, uint32_t flags, OperationStatus& st);
// The same after a bilinear resize to (width x scale, height x scale), each
// truncated; a size that truncates to 0 is false with no error.
bool DrawRGBAScaledRows(HDC dc, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride, int32_t x,
                        int32_t y, double scale, HPALETTE palette, uint32_t flags, OperationStatus& st);

}  // namespace px

// ---- transparent (transparent_draw.cpp) ----

// The bitmap at (x, y) with the pixels of the colour `transparent` left out,
// through monochrome masks. Needs RC_BITBLT and RC_BITMAP64 (26); a DC not
// made 10, a bitmap not made 23, a selection refused 37, a short GetObjectA
// 10, a failed blit 29; the caller's bitmap holds what it held before.
bool DrawTransparentHBITMAP(HDC dc, HBITMAP bitmap, int32_t x, int32_t y, COLORREF transparent, OperationStatus& st);

namespace px {
// R, G, B rows made into a bitmap and drawn so.
bool DrawTransparentRGBRows(HDC dc, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                            int32_t x, int32_t y, COLORREF transparent, OperationStatus& st);

}  // namespace px
