// Conversions between the library's pixel rows and packed DIBs on one side
// and GDI bitmap handles, device contexts and palettes on the other. Each
// body takes the operation's status word first, leaves its error code there
// and returns NULL / FALSE on failure. Every body releases the DCs,
// palettes, bitmaps and blocks it made on every path and selects the previous
// palette back into a DC it used.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/thread_state.h"

// Bitmap creation methods of the thread (ThreadState::bitmapCreationMethod).
constexpr uint32_t kCreateMethodDDB = 0;         // CreateDIBitmap
constexpr uint32_t kCreateMethodDIBSection = 1;  // CreateDIBSection

// A packed DIB to a bitmap by the thread's creation method. Without a DC the
// screen DC is used (a memory DC for 1-bit DIBs, so that they give
// monochrome bitmaps). A given palette is selected and realized; on a
// palette device a palette of the DIB's colour table is used otherwise.
HBITMAP DIBToHBITMAP(OperationStatus& st, const void* dib, HPALETTE palette, HDC dc);

// A bitmap to a packed DIB of its own depth (global block), read through the
// screen DC with the given palette (the default palette when NULL).
HGLOBAL HBITMAPToDIB(OperationStatus& st, HBITMAP bitmap, uint32_t compression, HPALETTE palette);

// A bitmap to top-down unpadded red, green, blue (alpha) rows. `dc` only
// vouches for the device's capabilities (RC_DI_BITMAP).
BOOL HBITMAPToRGB(OperationStatus& st, HBITMAP bitmap, HDC dc, HPALETTE palette, uint8_t* out);
BOOL HBITMAPToRGBA(OperationStatus& st, HBITMAP bitmap, HDC dc, HPALETTE palette, uint32_t alpha, uint8_t* out);

// The width x height pixels of a DC from (x, y) to red, green, blue rows.
BOOL DCToRGB(OperationStatus& st, HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out);

// Flags of RGBToHBITMAP and RGBToDIBSection (as RGBToDIB's).
constexpr uint32_t kRgbSourceBgr = 0x1;
constexpr uint32_t kRgbSourceBottomUp = 0x2;

// Red, green, blue rows to a bitmap by the thread's creation method.
HBITMAP RGBToHBITMAP(OperationStatus& st, const uint8_t* rgb, uint32_t width, uint32_t height, uint32_t rowBytes,
                     HPALETTE palette, uint32_t flags, HDC dc);
// Red, green, blue rows to a 24-bit bottom-up DIB section.
HBITMAP RGBToDIBSection(OperationStatus& st, const uint8_t* rgb, uint32_t width, uint32_t height,
                        uint32_t rowBytes, HPALETTE palette, HDC dc, uint32_t flags);

// A 1-, 8-, 24- or 32-bit image (or the part of it inside `area`, whose
// right and bottom edges are inclusive) to a bitmap.
HBITMAP ImageToHBITMAP(OperationStatus& st, const uint8_t* pixels, uint32_t width, uint32_t height,
                       uint32_t rowBytes, uint32_t bitsPerPixel, const RGBQUAD* palette, uint32_t colours,
                       const RECT* area, HPALETTE hpal, HDC dc);

// An RT_BITMAP resource of a module to a device-dependent bitmap of the
// screen. The narrow form needs a module; the wide form lets NULL stand for
// the program's own module.
HBITMAP LoadResourceBitmap(OperationStatus& st, HMODULE module, const char* name, HPALETTE palette);
HBITMAP LoadResourceBitmap(OperationStatus& st, HMODULE module, const WCHAR* name, HPALETTE palette);

// A palette of up to 256 RGBQUAD entries.
HPALETTE RGBQUADToHPALETTE(OperationStatus& st, const RGBQUAD* entries, uint32_t count);

// For a 40-byte header of 1 to 8 bits: a palette of its colour table
// (biClrUsed entries, or 2^biBitCount when 0) and its entry count; NULL
// otherwise. Status 1 when the palette cannot be made.
HPALETTE PaletteFromDIBHeader(OperationStatus& st, const BITMAPINFOHEADER* header, uint32_t* count);
