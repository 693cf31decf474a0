/* TIFF reading: reader objects over data sources, pages, dimensions, whole
   images at a chosen depth, single tiles or strips. */
#ifndef PX6_TIFF_H
#define PX6_TIFF_H

#include <windows.h>

#include "px6/px6_base.h"
#include "px6/px6_io.h"
#include "px6/px6_resolution.h"

PX6_BEGIN_DECLS


/* An open TIFF reader (px6_CreateTIFFReader_TR). */
typedef struct PXTiffReader* HPXTIFFREADER;

/* Flags of the read functions. */
#define PX6_TIFF_IGNORE_ORIENTATION 0x01u /* rows in stored order */
#define PX6_TIFF_DIB                0x02u /* a packed DIB whose depth follows the file */
#define PX6_TIFF_KEEP_CMYK          0x04u /* 32 bits: 8-bit CMYK returned as C, M, Y, K */
#define PX6_TIFF_REVERSE_1BIT       0x08u /* 1 bit: rows in reverse order */
#define PX6_TIFF_STRIP              0x08u /* tile or strip reading: a strip (the same bit) */
#define PX6_TIFF_REVERSE_DEEP       0x10u /* 16, 48, 64, 96 bits: rows reversed, orientation ignored */
#define PX6_TIFF_PAD_ROWS           0x20u /* rows padded to 4 bytes */
#define PX6_TIFF_BGR                0x40u /* 24/32 bits B, G, R(, A); 48/64 bits first and third samples exchanged */

PX6_API HPXTIFFREADER PX6_CALL px6_CreateTIFFReader_TR(HPXIO source, DWORD page, DWORD flags);
PX6_API BOOL PX6_CALL px6_DestroyTIFFReader_TR(HPXTIFFREADER reader, DWORD reserved);
PX6_API BOOL PX6_CALL px6_SetTIFFPage_TR(HPXTIFFREADER reader, DWORD page);
PX6_API DWORD PX6_CALL px6_GetTIFFPageCount(HPXIO source);
PX6_API DWORD PX6_CALL px6_GetTIFFPageCount_TR(HPXTIFFREADER reader);
PX6_API BOOL PX6_CALL px6_GetTIFFDims(HPXIO source, DWORD page, DWORD* width, DWORD* height, DWORD* bitsPerPixel,
                                      ResolutionInfo* resolution, DWORD reserved);
PX6_API HGLOBAL PX6_CALL px6_ReadTIFF(HPXIO source, DWORD* width, DWORD* height, DWORD bitsPerPixel,
                                      RGBQUAD* palette, DWORD page, DWORD flags);
PX6_API HGLOBAL PX6_CALL px6_ReadTIFF_TR(HPXTIFFREADER reader, DWORD* width, DWORD* height, DWORD bitsPerPixel,
                                         DWORD reserved, RGBQUAD* palette, DWORD flags);
PX6_API HGLOBAL PX6_CALL px6_ReadTIFFTileOrStrip_TR(HPXTIFFREADER reader, DWORD* width, DWORD* height,
                                                    DWORD bitsPerPixel, RGBQUAD* palette, DWORD xOrStrip, DWORD y,
                                                    DWORD flags);

PX6_END_DECLS

#endif
