/*
 * GDI part of the Win32 stand-in: a software GDI over plain memory.
 *
 * There is no graphics system on the build machines, so libwin32compat
 * carries its own GDI, written from what px6 and its callers expect of it and
 * exact enough that tests check results pixel by pixel. This comment is the
 * design that the drawing, text and metafile work builds on.
 *
 * Objects and handles
 *   Every GDI object (bitmap, palette, brush, pen, font, device context) lives
 *   in one process-wide handle table; a handle names one entry and carries no
 *   reference count: DeleteObject (DeleteDC, ReleaseDC for DCs) frees the
 *   object and its handle at once, and a deleted handle is never given out
 *   again, so a stale handle fails instead of naming a new object. Stock
 *   objects (GetStockObject) are never freed; DeleteObject of one succeeds and
 *   does nothing. An object selected into a DC cannot be deleted: DeleteObject
 *   returns FALSE and leaves it (Windows does the same for bitmaps; the stand-in
 *   applies it to every kind so that a leak or use-after-free in a caller shows
 *   up in tests). All calls are serialised by one lock; the pixel memory of a
 *   DIB section is the caller's to touch at any time (GdiFlush is a no-op).
 *
 * Bitmaps
 *   Pixel memory is top-down in the stand-in's own storage.
 *   - Device-dependent bitmaps (CreateBitmap, CreateCompatibleBitmap,
 *     CreateDIBitmap) store every pixel as a 32-bit word B, G, R, X (X is the
 *     fourth byte of a 32-bit source, 0 otherwise) whatever their nominal depth
 *     (bmBitsPixel 1, 4, 8, 16, 24 or 32). A value written into a bitmap of
 *     fewer bits is reduced to what that depth can hold: 1 bit to black or
 *     white (monochrome), 4 bits to the 16 VGA colours, 8 bits to the nearest
 *     entry of the system palette, 16 bits to 5-5-5. Reading gives back what
 *     was stored, so GetDIBits of a bitmap at its own depth returns exactly
 *     what was put in.
 *   - DIB sections (CreateDIBSection) keep the format they were made with
 *     (1, 4, 8, 16, 24 or 32 bits, BI_RGB; 16 and 32 bits also BI_BITFIELDS),
 *     their colour table and their row order (bottom-up for a positive
 *     biHeight), and expose their bits: the pointer that CreateDIBSection
 *     returns (and GetObject's bmBits) is the bitmap's memory, so what the
 *     caller writes there is what BitBlt and GetDIBits read, and the reverse.
 *   Conversions between formats go through B, G, R, X words; a format of
 *   1 to 8 bits takes the nearest colour of its table (ties to the lower
 *   index).
 *
 * Device contexts
 *   A DC is an entry of the same table with a selected bitmap (its drawing
 *   surface), palette, brush, pen and font slot and the attributes below. GetDC(NULL) gives a DC on the virtual screen,
 *   a framebuffer of 32-bit words of the configured size, depth and palette
 *   capability (Win32CompatSetScreen; default 1920 x 1080, 32 bits, no
 *   palette, 96 dpi); every GetDC call makes a new DC that ReleaseDC frees.
 *   CreateCompatibleDC makes a memory DC with the stock 1 x 1 monochrome bitmap
 *   selected; selecting a bitmap makes it the DC's surface. A bitmap is
 *   selected into at most one DC. GetDeviceCaps reports the screen's values
 *   for both kinds of DC (a memory DC is compatible with the screen); the
 *   raster capabilities are RC_BITBLT, RC_BITMAP64, RC_DI_BITMAP,
 *   RC_DIBTODEV, RC_STRETCHBLT and RC_STRETCHDIB, with RC_PALETTE on a
 *   palette device.
 *   CreateCompatibleBitmap and CreateDIBitmap make monochrome bitmaps for a
 *   memory DC that holds a monochrome bitmap, bitmaps of the screen's depth
 *   otherwise.
 *
 * Palettes
 *   The screen has a system palette of 256 entries: the 20 static colours in
 *   entries 0 to 9 and 246 to 255, the rest free. On a palette device
 *   (palettized screen of 8 bits) RealizePalette puts the entries of the DC's
 *   logical palette that are not static colours into entries 10 to 245, in
 *   order and as many as fit, and returns how many it put there; the stock
 *   default palette and other devices map nothing and return 0, and
 *   GetSystemPaletteEntries fails. GetDIBits into 8 bits uses the DC's
 *   selected logical palette as the colour table (entries beyond the palette
 *   are black); into 4 bits the VGA colours; into 1 bit black and white.
 *   A DIB section read at its own depth of 1 to 8 bits gives its own table and
 *   indices unchanged.
 *
 * DC attributes
 *   Besides its objects, a DC holds a background colour (white), text
 *   colour (black), background mode (OPAQUE), polygon fill mode
 *   (ALTERNATE), stretch mode (BLACKONWHITE), mapping mode (MM_TEXT) with
 *   window and viewport extents and origins, and a current position.
 *   Colours are kept as given (the top byte too). SaveDC pushes all of it
 *   with the selected pen, brush, font and palette (which stay counted as
 *   selected while saved) and returns the new level; RestoreDC(n) returns to
 *   level n (n < 0: n levels back from the last) and drops it and those
 *   above. CreateDCA("DISPLAY", ...) makes a screen DC that DeleteDC frees.
 *
 * Mapping
 *   Logical to device: (l - window origin) * viewport extent / window
 *   extent + viewport origin, held (as gdi32 holds it) as single-precision
 *   scale and offset, applied in double precision and rounded to the nearest
 *   integer. MM_TEXT is the identity; MM_LOMETRIC, MM_HIMETRIC, MM_LOENGLISH,
 *   MM_HIENGLISH and MM_TWIPS set the window extent to the screen's size in
 *   their units (HORZSIZE and VERTSIZE, rounded) and the viewport extent to
 *   its size in pixels with y pointing up; MM_ISOTROPIC starts as
 *   MM_LOMETRIC and, after each new extent, shrinks the viewport extent of
 *   the axis whose unit is larger so that units are square on the screen;
 *   MM_ANISOTROPIC keeps the extents. Setting the mode a DC has changes
 *   nothing; extents of 0 and new extents in the fixed modes are refused
 *   (the latter reporting success). LPtoDP and DPtoLP convert with it.
 *
 * Drawing
 *   Shapes go through the mapping, are clipped to the surface (coordinates
 *   beyond 2^27 device units are held there) and are written as spans row by
 *   row, the pen's and brush's colours reduced to the surface's format; on a
 *   monochrome surface a colour becomes the nearer of black and white.
 *   CreatePen makes PS_SOLID and PS_NULL pens (width in logical units, 0 and
 *   1 are one pixel; a wider pen is a round nib stamped along the line);
 *   CreateSolidBrush solid brushes; the stock pens and brushes are there.
 *   The edge rules are gdi32's (scripts/gdi-diff.sh compares them with
 *   Wine's): Rectangle fills [left, right) x [top, bottom) and outlines the
 *   last column and row inside it (without a pen it loses its right column
 *   and bottom row); Ellipse passes through the centres of the box's outer
 *   pixels; Polygon and PolyPolygon sample each row at its own y and fill
 *   the pixels in [entry, exit) by ALTERNATE or WINDING, then outline each
 *   closed path; lines (LineTo, Polyline, outlines) leave out their end
 *   point, the minor coordinate rounding halves towards minus infinity;
 *   FillRect fills [left, right) x [top, bottom), a side given backwards
 *   covering [end + 1, start + 1). The background mode and colour are kept
 *   for callers; no call here draws with them.
 *
 * Blits and DIB transfers
 *   BitBlt copies with SRCCOPY; the source and destination rectangles are
 *   clipped to their surfaces, and destination pixels whose source lies
 *   outside the source surface are left as they were. Colour into monochrome:
 *   pixels equal to the source DC's background colour become white, the rest
 *   black (a 32-bit pixel whose fourth byte is not 0 equals no colour, as in
 *   gdi32); monochrome into colour: black becomes the destination DC's text
 *   colour and white its background colour. PATCOPY paints the DC's brush.
 *   NOTSRCCOPY, SRCAND and SRCPAINT (BitBlt and StretchBlt) take the source
 *   through the same conversions, reduce it to the destination's own pixel
 *   values (a palette index for 1 to 8 bits, the 16-bit word, the 24 bits,
 *   the 32-bit word with its fourth byte) and write NOT source, source AND
 *   destination or source OR destination of those values; so on a palette
 *   surface they combine indices, as gdi32 does (the transparent-blit masks
 *   work when black is index 0 and white the last). Recording DCs take
 *   SRCCOPY and PATCOPY only.
 *   Under a mapping other than the identity BitBlt works as StretchBlt.
 *   StretchDIBits (DIB_RGB_COLORS, SRCCOPY; 1, 4, 8, 16, 24 and 32 bits
 *   BI_RGB, 16 and 32 bits BI_BITFIELDS; RLE and other compressions give 0)
 *   and StretchBlt (SRCCOPY, PATCOPY) map destination corners through the
 *   mapping; the source rectangle of a DIB is measured from its lower-left
 *   corner (top-down DIBs too, as gdi32 does); a negative width or height
 *   covers [start + size + 1, start + 1) and mirrors; source pixels outside
 *   the DIB and destination pixels outside the surface are cut off. Growing
 *   takes the source pixel under each destination pixel's centre; shrinking
 *   combines the source pixels that fall on one destination pixel by the
 *   stretch mode: BLACKONWHITE ANDs them, WHITEONBLACK ORs them, COLORONCOLOR
 *   keeps the last, HALFTONE averages them. StretchDIBits returns the DIB's
 *   height (0 for a source of no width or height). SetDIBitsToDevice places
 *   a DIB unscaled at the mapped origin; its bits hold lines [start, start +
 *   lines) counted from the bottom, in the header's row order; it returns the
 *   lines given that the DIB holds, less those below a negative source y.
 *
 * Recording DCs
 *   The metafile DCs are recording DCs (platform/gdi/gdi_recorder.h, internal:
 *   CreateRecordingDC, RecorderOf, CloseRecordingDC). Such a DC has no
 *   surface; its state calls keep the DC's state (so Get*, LPtoDP and DPtoLP
 *   answer) and are handed to its recorder, and its drawing calls are only
 *   handed to the recorder, in logical units as given. BitBlt and StretchBlt
 *   onto it hand over the source rectangle as a 32-bit DIB (SRCCOPY) or the
 *   brush (PATCOPY). DeleteObject of a pen or brush is told to every
 *   recording DC. CloseRecordingDC frees the DC and gives the recorder back.
 *
 * Not supported (yet): DIB_PAL_COLORS, RLE and JPEG/PNG compressed DIBs,
 * file-mapped sections, raster operations other than SRCCOPY, NOTSRCCOPY,
 * SRCAND, SRCPAINT and PATCOPY,
 * pen styles other than PS_SOLID and PS_NULL, hatched and pattern brushes,
 * world transforms, clipping regions, paths, arcs, text, windows.
 *
 * Test hooks (Win32Compat*): configure the screen, make the next call of a
 * named function fail, and count live objects.
 */
#ifndef PX6_WIN32COMPAT_GDI_H
#define PX6_WIN32COMPAT_GDI_H

#include "types.h"
#include "dib.h"

W32_BEGIN_DECLS

/* ---- structures ---- */
typedef struct tagBITMAP {
    LONG bmType; /* 0 */
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes; /* DDBs: rows padded to 2 bytes; DIB sections: to 4 bytes */
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits; /* DIB sections: their pixel memory; DDBs: NULL */
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct tagDIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
} DIBSECTION, *LPDIBSECTION, *PDIBSECTION;

typedef struct tagPALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;

typedef struct tagLOGPALETTE {
    WORD palVersion; /* 0x300 */
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *PLOGPALETTE, *LPLOGPALETTE;

typedef struct tagLOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;

typedef struct tagLOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;
    COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;

/* ---- constants ---- */
#define GDI_ERROR 0xFFFFFFFFL
#define HGDI_ERROR ((HANDLE)(LONG_PTR)-1)
#define CLR_INVALID 0xFFFFFFFFu

/* stock objects */
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define DEFAULT_PALETTE 15

/* brush and pen styles */
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define PS_SOLID 0
#define PS_NULL 5

/* GetDeviceCaps indices */
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define RASTERCAPS 38
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104

/* RASTERCAPS bits */
#define RC_BITBLT 0x0001
#define RC_BANDING 0x0002
#define RC_SCALING 0x0004
#define RC_BITMAP64 0x0008
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_STRETCHDIB 0x2000

/* CreateDIBitmap */
#define CBM_INIT 0x04L

/* raster operations */
#define SRCCOPY 0x00CC0020u
#define NOTSRCCOPY 0x00330008u
#define SRCAND 0x008800C6u
#define SRCPAINT 0x00EE0086u
#define PATCOPY 0x00F00021u

/* polygon fill modes */
#define ALTERNATE 1
#define WINDING 2

/* mapping modes */
#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

/* background modes */
#define TRANSPARENT 1
#define OPAQUE 2

/* stretch modes */
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

/* CreateDCA: the device mode is never read (only "DISPLAY" exists) */
typedef struct _devicemodeA DEVMODEA;

/* ---- objects ---- */
W32API BOOL WINAPI DeleteObject(HGDIOBJ object);
/* Fills `buffer` with the object's description (BITMAP, or DIBSECTION when
   `size` is at least sizeof(DIBSECTION) and the bitmap is a DIB section; a
   WORD entry count for palettes; LOGBRUSH; LOGPEN) and returns the bytes
   written; a NULL buffer returns the size needed. 0 on failure. */
W32API int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID buffer);
W32API int WINAPI GetObjectW(HGDIOBJ object, int size, LPVOID buffer);
#define GetObject GetObjectA
W32API HGDIOBJ WINAPI GetStockObject(int index);

/* ---- device contexts ---- */
/* Only the screen exists: a non-NULL window gives NULL. */
W32API HDC WINAPI GetDC(HWND window);
W32API int WINAPI ReleaseDC(HWND window, HDC dc);
W32API HDC WINAPI CreateCompatibleDC(HDC dc);
W32API BOOL WINAPI DeleteDC(HDC dc);
/* Bitmaps (memory DCs only), brushes, pens and fonts; returns the object
   that the slot held before, NULL on failure. Palettes go through
   SelectPalette. */
W32API HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
W32API int WINAPI GetDeviceCaps(HDC dc, int index);
W32API BOOL WINAPI GdiFlush(void);

/* ---- bitmaps ---- */
W32API HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height);
/* `bits` (or NULL for a black bitmap) holds rows padded to 2 bytes, top row
   first: 1 bit = white, 0 black; 4 and 8 bits index the VGA colours and the
   system palette; 16 bits 5-5-5; 24 and 32 bits B, G, R(, X). */
W32API HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
W32API HBITMAP WINAPI CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                                     const BITMAPINFO* info, UINT usage);
W32API HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                       DWORD offset);
/* Lines [start, start + lines) in the order of the header (counted from the
   bottom for a positive biHeight). With NULL bits: a header whose biBitCount
   is 0 is filled with the bitmap's own format; otherwise biSizeImage and the
   colour table are filled. Returns the lines copied (non-zero for a query),
   0 on failure. */
W32API int WINAPI GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info,
                            UINT usage);
W32API int WINAPI SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
                            const BITMAPINFO* info, UINT usage);
/* SRCCOPY, NOTSRCCOPY, SRCAND, SRCPAINT (see "Blits" above) or PATCOPY
   (source unused); FALSE for any other operation. */
W32API BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                          DWORD rop);

/* ---- pens and brushes ---- */
/* PS_SOLID or PS_NULL; a width of 0 or 1 draws one pixel wide. */
W32API HPEN WINAPI CreatePen(int style, int width, COLORREF color);
W32API HBRUSH WINAPI CreateSolidBrush(COLORREF color);

/* ---- DC attributes ---- */
/* A DC made by CreateDCA("DISPLAY", ...) draws on the screen; DeleteDC frees it. */
W32API HDC WINAPI CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODEA* mode);
W32API COLORREF WINAPI SetBkColor(HDC dc, COLORREF color);
W32API COLORREF WINAPI GetBkColor(HDC dc);
W32API COLORREF WINAPI SetTextColor(HDC dc, COLORREF color);
W32API COLORREF WINAPI GetTextColor(HDC dc);
W32API int WINAPI SetBkMode(HDC dc, int mode);
W32API int WINAPI GetBkMode(HDC dc);
W32API int WINAPI SetPolyFillMode(HDC dc, int mode);
W32API int WINAPI GetPolyFillMode(HDC dc);
W32API int WINAPI SetStretchBltMode(HDC dc, int mode);
W32API int WINAPI GetStretchBltMode(HDC dc);
/* Returns the level of the saved state (1 for the first), 0 on failure. */
W32API int WINAPI SaveDC(HDC dc);
/* A positive level restores that state, a negative one counts back from the
   last saved state (-1 = the last); the states above it are dropped. */
W32API BOOL WINAPI RestoreDC(HDC dc, int saved);

/* ---- mapping ---- */
W32API int WINAPI SetMapMode(HDC dc, int mode);
W32API int WINAPI GetMapMode(HDC dc);
W32API BOOL WINAPI SetWindowExtEx(HDC dc, int x, int y, LPSIZE old);
W32API BOOL WINAPI GetWindowExtEx(HDC dc, LPSIZE size);
W32API BOOL WINAPI SetWindowOrgEx(HDC dc, int x, int y, LPPOINT old);
W32API BOOL WINAPI GetWindowOrgEx(HDC dc, LPPOINT point);
W32API BOOL WINAPI SetViewportExtEx(HDC dc, int x, int y, LPSIZE old);
W32API BOOL WINAPI GetViewportExtEx(HDC dc, LPSIZE size);
W32API BOOL WINAPI SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old);
W32API BOOL WINAPI GetViewportOrgEx(HDC dc, LPPOINT point);
W32API BOOL WINAPI LPtoDP(HDC dc, LPPOINT points, int count);
W32API BOOL WINAPI DPtoLP(HDC dc, LPPOINT points, int count);

/* ---- drawing ---- */
W32API BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom);
W32API BOOL WINAPI Ellipse(HDC dc, int left, int top, int right, int bottom);
W32API BOOL WINAPI Polygon(HDC dc, const POINT* points, int count);
W32API BOOL WINAPI PolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons);
W32API BOOL WINAPI Polyline(HDC dc, const POINT* points, int count);
W32API BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT old);
W32API BOOL WINAPI LineTo(HDC dc, int x, int y);
W32API BOOL WINAPI GetCurrentPositionEx(HDC dc, LPPOINT point);
/* A USER call in Windows; here with the GDI. Returns non-zero on success. */
W32API int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);
/* DIB_RGB_COLORS with SRCCOPY; returns the lines of the source rectangle,
   0 on failure. */
W32API int WINAPI StretchDIBits(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY,
                                int sourceWidth, int sourceHeight, const void* bits, const BITMAPINFO* info,
                                UINT usage, DWORD rop);
/* Lines [start, start + lines) of the DIB; returns the lines given, 0 on failure. */
W32API int WINAPI SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int sourceX, int sourceY,
                                    UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
W32API BOOL WINAPI StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                              int sourceWidth, int sourceHeight, DWORD rop);

/* ---- palettes ---- */
W32API HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette);
W32API HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
W32API UINT WINAPI RealizePalette(HDC dc);
W32API UINT WINAPI GetSystemPaletteEntries(HDC dc, UINT start, UINT count, LPPALETTEENTRY entries);
/* NULL entries: returns the palette's entry count. */
W32API UINT WINAPI GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries);

/* ---- test hooks of the stand-in ---- */
/* The virtual screen: size, bits per pixel (8, 16, 24 or 32) and whether it
   is a palette device (honoured for 8 bits only). Clears the screen and
   resets the system palette. Existing bitmaps keep their formats. */
W32API void Win32CompatSetScreen(int width, int height, int bitsPerPixel, BOOL palettized);
W32API void Win32CompatSetScreenDpi(int dpiX, int dpiY);
/* Replaces the RASTERCAPS reported for every DC; (DWORD)-1 returns to the
   screen's own capabilities. */
W32API void Win32CompatSetRasterCaps(DWORD caps);
/* The next call of the GDI or resource function `name` (for example
   "CreateDIBitmap") fails as that function fails. Win32CompatFailCall fails
   the nth call from now instead (1 = the next). "CreateDIBSection:bits" makes
   the next CreateDIBSection give a section but a NULL bits pointer. */
W32API void Win32CompatFailNext(const char* name);
W32API void Win32CompatFailCall(const char* name, int nth);
/* Forgets pending failures. */
W32API void Win32CompatClearFailures(void);
/* Live GDI objects other than stock objects, DCs included. */
W32API int Win32CompatGdiObjectCount(void);
/* Screen, dpi, raster capabilities, system palette and failures back to
   their defaults; objects are left alone. */
W32API void Win32CompatResetGdi(void);

/* ---- fonts and text ----
 * Fonts are FreeType faces found through fontconfig. A face name of "Arial",
 * "Times New Roman" or "Courier New" takes the metric-compatible Liberation
 * Sans, Serif or Mono; any other name takes the family fontconfig finds under
 * it when that family has the name, and DejaVu Sans when nothing has it.
 * lfWeight 600 and above asks for the bold face, lfItalic for the italic
 * (oblique) one; lfUnderline and lfStrikeOut draw their lines. Escapement,
 * orientation, width, char set, precision and pitch are kept in the LOGFONTA
 * but not used: text is always horizontal.
 * Size: lfHeight < 0 makes the em |lfHeight| pixels; lfHeight > 0 makes the
 * cell (ascent + descent, from the OS/2 winAscent and winDescent) that many
 * pixels; 0 a cell of 12 pixels. Metrics and advances are whole pixels, from
 * glyphs loaded with FreeType's default hinting (FT_LOAD_DEFAULT); the same
 * load serves measuring and drawing, so laid-out widths are the sums of the
 * drawn advances. Faces and glyphs are cached for the process.
 * Quality rule: text into a monochrome surface (1 bit a pixel) sets the
 * pixels of FreeType's mono glyph bitmaps to the text colour, never
 * anti-aliased. Into any other surface the grey glyph coverage c (0..255)
 * blends the text colour in, (text * c + old * (255 - c) + 127) / 255 per
 * channel, for every lfQuality except NONANTIALIASED_QUALITY, which draws
 * the mono bitmaps there too.
 * DrawTextExA and DrawTextExW (DRAWTEXTPARAMS must be NULL): A text is
 * decoded through CP_ACP (UTF-8), W text is UTF-16 and its count is in 16-bit
 * units (-1: up to the first 0 unit). The text is in device pixels; the
 * mapping mode is not applied. Lines end at CR, LF or CR LF unless
 * DT_SINGLELINE; DT_WORDBREAK breaks a line at spaces before it passes the
 * rectangle's width (a longer word stays whole, overflows and widens the
 * DT_CALCRECT rectangle); DT_EXPANDTABS puts tab stops every 8 average
 * character widths; '&' underlines the next character and "&&" gives one '&'
 * unless DT_NOPREFIX; each line is tmHeight high (plus the external leading
 * with DT_EXTERNALLEADING) and aligned left, centred (DT_CENTER) or right
 * (DT_RIGHT); DT_VCENTER and DT_BOTTOM move a DT_SINGLELINE line within the
 * rectangle. DT_CALCRECT draws nothing and sets right = left + the widest
 * line and bottom = top + the text height. Drawing is clipped to the
 * rectangle unless DT_NOCLIP, and to the surface; in OPAQUE mode each line's
 * box is first filled with the background colour. The result is the text
 * height, 0 on failure. The ellipsis flags, DT_MODIFYSTRING and tab-stop
 * settings are ignored; the caller's text is never written.
 */
typedef struct tagLOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[32];
} LOGFONTA, *PLOGFONTA, *LPLOGFONTA;
typedef LOGFONTA LOGFONT;

typedef struct tagDRAWTEXTPARAMS {
    UINT cbSize;
    int iTabLength;
    int iLeftMargin;
    int iRightMargin;
    UINT uiLengthDrawn;
} DRAWTEXTPARAMS, *LPDRAWTEXTPARAMS;

/* The stock font every DC starts with: lfHeight 0, no face name. */
#define SYSTEM_FONT 13
#define LF_FACESIZE 32
#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define DEFAULT_PITCH 0
#define FF_DONTCARE 0x00
#define FF_SWISS 0x20
#define FF_MODERN 0x30

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_MODIFYSTRING 0x00010000
#define DT_RTLREADING 0x00020000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_NOFULLWIDTHCHARBREAK 0x00080000
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000

/* A NULL or empty face name takes DejaVu Sans; a name longer than 31
   characters is cut. */
W32API HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                                DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                                DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);
W32API HFONT WINAPI CreateFontIndirectA(const LOGFONTA* font);
/* GetObjectA of a font writes up to sizeof(LOGFONTA) (60) bytes of it. */
W32API int WINAPI DrawTextExA(HDC dc, LPSTR text, int count, LPRECT rect, UINT format, LPDRAWTEXTPARAMS params);
W32API int WINAPI DrawTextExW(HDC dc, LPWSTR text, int count, LPRECT rect, UINT format, LPDRAWTEXTPARAMS params);

W32_END_DECLS

#endif
