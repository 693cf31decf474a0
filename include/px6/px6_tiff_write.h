/* TIFF writing: writer objects over data destinations, the thread's TIFF
   writing settings, whole pages, line by line and multi-page writing, and
   tag access on readers, writers and the thread's blocks to write. */
#ifndef PX6_TIFF_WRITE_H
#define PX6_TIFF_WRITE_H

#include <stdarg.h>
#include <windows.h>

#include "px6/px6_base.h"
#include "px6/px6_io.h"
#include "px6/px6_resolution.h"
#include "px6/px6_tiff.h"

PX6_BEGIN_DECLS

/* An open TIFF writer (px6_CreateTIFFWriter_TW, px6_InitWriteTIFFLines). */
typedef struct PXTiffWriter* HPXTIFFWRITER;

/* Flags of the writing functions. */
#define PX6_TIFFW_APPEND      0x01u /* add a page to an existing file */
#define PX6_TIFFW_GRAY        0x02u /* 4 and 8 bits: gray, no colour map */
#define PX6_TIFFW_BOTTOM_UP   0x04u /* the caller's rows are bottom-up */
#define PX6_TIFFW_BGR         0x08u /* exchange the first and third samples of every pixel */
#define PX6_TIFFW_CMYK        0x10u /* 32 and 64 bits: CMYK instead of RGB with alpha */
#define PX6_TIFFW_MINISBLACK  0x20u /* 1 bit: 0 is black */
#define PX6_TIFFW_PREDICTOR   0x40u /* horizontal differencing for LZW and Deflate */
#define PX6_TIFFW_TILES       0x80u /* tiles instead of strips */

/* Supplies the next page of px6_WriteTiffMultiViaCB: non-zero when every
   output was filled, 0 when there are no more pages. Rows are packed. */
typedef BOOL(PX6_CALL* TiffPageCallback)(void** pixels, DWORD* width, DWORD* height, RGBQUAD** palette,
                                         DWORD* bitsPerPixel, DWORD* compression, ResolutionInfo* resolution,
                                         UINT_PTR user);

/* Writer objects. */
PX6_API HPXTIFFWRITER PX6_CALL px6_CreateTIFFWriter_TW(HPXIO destination, DWORD flags);
PX6_API BOOL PX6_CALL px6_InitializeTIFFWriter_TW(HPXTIFFWRITER writer, DWORD width, DWORD height,
                                                  DWORD bitsPerPixel, RGBQUAD* palette, DWORD compression,
                                                  ResolutionInfo* resolution, DWORD flags);
PX6_API BOOL PX6_CALL px6_WriteDirectory_TW(HPXTIFFWRITER writer, DWORD reserved);
PX6_API BOOL PX6_CALL px6_DestroyTIFFWriter_TW(HPXTIFFWRITER writer, DWORD reserved);

/* Settings of the calling thread, read by every page it writes. */
PX6_API void PX6_CALL px6_SetTIFFSoftwareString(const char* text);
PX6_API void PX6_CALL px6_SetTIFFOutputStripSize(INT rowsPerStrip);
PX6_API void PX6_CALL px6_SetTIFFJPGQuality(DWORD quality);
PX6_API void PX6_CALL px6_SetTIFFOrientation(DWORD orientation);
PX6_API void PX6_CALL px6_SetTIFF4thChannelAlphaHandlingMode(INT mode);
PX6_API void PX6_CALL px6_SetTIFFOutputTileSize(DWORD width, DWORD height);

/* Pixel writing. */
PX6_API DWORD PX6_CALL px6_WriteTIFF(HPXIO destination, const void* pixels, DWORD width, DWORD height,
                                     DWORD bitsPerPixel, DWORD stride, RGBQUAD* palette, DWORD compression,
                                     ResolutionInfo* resolution, DWORD flags);
PX6_API DWORD PX6_CALL px6_WriteTIFF_TW(HPXTIFFWRITER writer, const void* pixels, DWORD stride, DWORD flags);
PX6_API HPXTIFFWRITER PX6_CALL px6_InitWriteTIFFLines(HPXIO destination, DWORD width, DWORD height,
                                                      DWORD bitsPerPixel, RGBQUAD* palette, DWORD compression,
                                                      ResolutionInfo* resolution, DWORD flags);
PX6_API BOOL PX6_CALL px6_WriteNextTIFFLine(HPXTIFFWRITER writer, const void* row);
PX6_API BOOL PX6_CALL px6_DestroyWriteTIFFLines(HPXTIFFWRITER writer);
PX6_API DWORD PX6_CALL px6_WriteTiffMultiViaCB(HPXIO destination, TiffPageCallback callback, UINT_PTR user,
                                               DWORD flags);

/* Tag access. The variadic forms use the C calling convention and pass
   their arguments after the third to libtiff unchanged. */
PX6_API BOOL PX6_CALL px6_GetTIFFTag(HPXIO source, DWORD page, DWORD tag, VARIANT* value);
PX6_API BOOL px6_GetTIFFTag_TR(HPXTIFFREADER reader, DWORD tag, DWORD reserved, ...);
PX6_API BOOL PX6_CALL px6_GetTIFFTagV_TR(HPXTIFFREADER reader, DWORD tag, DWORD reserved, va_list args);
PX6_API BOOL px6_SetTIFFTag_TW(HPXTIFFWRITER writer, DWORD tag, DWORD reserved, ...);
PX6_API BOOL PX6_CALL px6_SetTIFFTagV_TW(HPXTIFFWRITER writer, DWORD tag, DWORD reserved, va_list args);
PX6_API BOOL PX6_CALL px6_GetTIFFBinaryTag(HPXIO source, DWORD page, DWORD tag, HGLOBAL* data, DWORD* size,
                                           DWORD reserved);
PX6_API BOOL PX6_CALL px6_SetTIFFBinaryTag(DWORD tag, const void* data, DWORD size, DWORD reserved);

PX6_END_DECLS

#endif
