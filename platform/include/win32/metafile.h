/*
 * Metafile part of the Win32 stand-in: enhanced metafiles (EMF) and Windows
 * metafiles (WMF) in memory, built on the software GDI (gdi.h).
 *
 * One record model serves both kinds: the parsers decode a file into a list
 * of the records below, the writers give exact MS-EMF / MS-WMF bytes back.
 * A metafile handle holds the file's bytes and its decoded records; it lives
 * in the GDI's handle table (and counts in Win32CompatGdiObjectCount) until
 * DeleteEnhMetaFile / DeleteMetaFile.
 *
 * Recording: CreateEnhMetaFileA makes a recording DC (memory only: a file
 *   name fails) whose calls become EMR records: map mode, window and
 *   viewport extents and origins, SaveDC / RestoreDC, background colour and
 *   mode, text colour, fill and stretch modes, pens and brushes (created on
 *   first selection, stock objects by index), Rectangle, Ellipse, Polygon,
 *   PolyPolygon, Polyline, MoveToEx / LineTo, FillRect (as a PATCOPY blit),
 *   StretchDIBits, SetDIBitsToDevice, BitBlt and StretchBlt. The header gets
 *   the given frame (0.01 mm; NULL: the bounds of the drawing), the
 *   reference DC's pixels and millimetres and the bounds of the drawing.
 *
 * Records read and played (EMF; WMF through its conversion): header and EOF,
 *   SETMAPMODE, SETWINDOWEXTEX / ORGEX, SETVIEWPORTEXTEX / ORGEX, SAVEDC,
 *   RESTOREDC, SETBKCOLOR, SETBKMODE, SETTEXTCOLOR, SETPOLYFILLMODE,
 *   SETSTRETCHBLTMODE, CREATEPEN, CREATEBRUSHINDIRECT, SELECTOBJECT (stock
 *   objects included), DELETEOBJECT, RECTANGLE, ELLIPSE, POLYGON(16),
 *   POLYPOLYGON(16), POLYLINE(16), MOVETOEX, LINETO, BITBLT, STRETCHBLT,
 *   STRETCHDIBITS, SETDIBITSTODEVICE (SRCCOPY and PATCOPY, DIB_RGB_COLORS).
 *   WMF: the META_ forms of the same, with META_DIBBITBLT, META_DIBSTRETCHBLT,
 *   META_STRETCHDIB and META_SETDIBTODEV for the bitmaps.
 * Skipped (playback goes on): text and fonts, paths, regions and clipping,
 *   curves and arcs, world transforms, palettes, hatched and pattern brushes
 *   (a selection of one keeps the brush before), raster operations other
 *   than SRCCOPY and PATCOPY, DIB_PAL_COLORS. Dashed pens draw solid.
 *
 * Checks: every record size, offset and count and every embedded DIB's
 *   header, colour table and rows are checked against the file; a file that
 *   fails them is refused (NULL / 0). Object indices outside the object table
 *   or naming no object are ignored.
 *
 * EMF to WMF (GetWinMetaFileBits): header, SETMAPMODE (MM_ANISOTROPIC or
 *   MM_ISOTROPIC), SETWINDOWORG / SETWINDOWEXT (the frame in the reference
 *   DC's pixels), the records in those pixels (bitmaps as STRETCHDIB, or
 *   SETDIBTODEV when unscaled), EOF. WMF to EMF (SetWinMetaFileBits): the
 *   frame from the METAFILEPICT extents (MM_ISOTROPIC / MM_ANISOTROPIC, both
 *   positive) or else from the WMF's window extent in the reference DC's
 *   pixels, in 0.01 mm.
 */
#ifndef PX6_WIN32COMPAT_METAFILE_H
#define PX6_WIN32COMPAT_METAFILE_H

#include "types.h"
#include "gdi.h"

W32_BEGIN_DECLS

typedef struct _RECTL {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECTL, *PRECTL, *LPRECTL;

typedef struct tagSIZEL {
    LONG cx;
    LONG cy;
} SIZEL, *PSIZEL, *LPSIZEL;

typedef struct tagENHMETAHEADER {
    DWORD iType; /* EMR_HEADER */
    DWORD nSize;
    RECTL rclBounds; /* device units, inclusive */
    RECTL rclFrame;  /* 0.01 mm, inclusive */
    DWORD dSignature;
    DWORD nVersion;
    DWORD nBytes;
    DWORD nRecords;
    WORD nHandles;
    WORD sReserved;
    DWORD nDescription;
    DWORD offDescription;
    DWORD nPalEntries;
    SIZEL szlDevice;      /* reference device, pixels */
    SIZEL szlMillimeters; /* reference device, millimetres */
    DWORD cbPixelFormat;
    DWORD offPixelFormat;
    DWORD bOpenGL;
    SIZEL szlMicrometers;
} ENHMETAHEADER, *PENHMETAHEADER, *LPENHMETAHEADER;

typedef struct tagMETAFILEPICT {
    LONG mm;
    LONG xExt;
    LONG yExt;
    HMETAFILE hMF;
} METAFILEPICT, *LPMETAFILEPICT;

#define EMR_HEADER 1
#define EMR_EOF 14
#define ENHMETA_SIGNATURE 0x464D4520

W32API HDC WINAPI CreateEnhMetaFileA(HDC reference, LPCSTR file, const RECT* frame, LPCSTR description);
W32API HENHMETAFILE WINAPI CloseEnhMetaFile(HDC dc);
W32API BOOL WINAPI DeleteEnhMetaFile(HENHMETAFILE metafile);
/* NULL buffer: the size needed. Otherwise the bytes copied, 0 when the
   buffer is too small. */
W32API UINT WINAPI GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, LPBYTE buffer);
W32API UINT WINAPI GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, LPENHMETAHEADER header);
W32API UINT WINAPI GetWinMetaFileBits(HENHMETAFILE metafile, UINT size, LPBYTE buffer, INT mapMode, HDC reference);
W32API HENHMETAFILE WINAPI SetWinMetaFileBits(UINT size, const BYTE* bits, HDC reference, const METAFILEPICT* picture);
W32API HENHMETAFILE WINAPI GetEnhMetaFileA(LPCSTR path);
W32API HMETAFILE WINAPI GetMetaFileA(LPCSTR path);
W32API UINT WINAPI GetMetaFileBitsEx(HMETAFILE metafile, UINT size, LPVOID buffer);
W32API BOOL WINAPI DeleteMetaFile(HMETAFILE metafile);
/* The frame is mapped onto the rectangle (logical units of the DC). */
W32API BOOL WINAPI PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect);

W32_END_DECLS

#endif
