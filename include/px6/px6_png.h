/* PNG: reading whole images and line by line, writing, text chunks and the
   per-thread PNG settings. */
#ifndef PX6_PNG_H
#define PX6_PNG_H

#include "px6_base.h"
#include "px6_io.h"
#include "px6_resolution.h"

PX6_BEGIN_DECLS

/* PNG's colour types. */
#define PX6_PNG_GRAY 0u
#define PX6_PNG_RGB 2u
#define PX6_PNG_PALETTE 3u
#define PX6_PNG_GRAY_ALPHA 4u
#define PX6_PNG_RGBA 6u

/* Flags of px6_ReadPNG and px6_InitReadPNGLines. */
#define PX6_PNG_READ_GAMMA 0x1u      /* gamma correction (files without sRGB) */
#define PX6_PNG_READ_DIB 0x2u        /* px6_ReadPNG: a packed DIB */
#define PX6_PNG_READ_GRAY16 0x4u     /* px6_ReadPNG, 16 bits: 16-bit gray instead of gray + alpha */
#define PX6_PNG_READ_BGR_ALIGN4 0x8u /* px6_ReadPNG: blue first, rows padded to 4 bytes */

/* Flags of the writers. */
#define PX6_PNG_WRITE_INTERLACE 0x1u     /* Adam7 (whole-image writer only) */
#define PX6_PNG_WRITE_PALETTE_ALPHA 0x2u /* palette entries' reserved bytes as tRNS alpha */
#define PX6_PNG_WRITE_BOTTOM_UP 0x4u     /* the buffer's first row is the image's bottom row */
#define PX6_PNG_WRITE_BGR 0x8u           /* components in blue, green, red (alpha) order */
#define PX6_PNG_WRITE_NO_TIME 0x10u      /* no tIME chunk */

/* Mask bits of px6_PNGSetCompressionOptions. */
#define PX6_PNG_OPT_FILTERS 0x01u
#define PX6_PNG_OPT_LEVEL 0x02u
#define PX6_PNG_OPT_MEMLEVEL 0x04u
#define PX6_PNG_OPT_STRATEGY 0x08u
#define PX6_PNG_OPT_WINDOWBITS 0x10u

/* Match modes of px6_DeletePNGText. */
#define PX6_PNG_MATCH_KEY_AND_TEXT 0u
#define PX6_PNG_MATCH_KEY 1u
#define PX6_PNG_MATCH_TEXT 2u

typedef void* HPNGREADLINES;
typedef void* HPNGWRITELINES;

/* ---- header queries and the line reader ---- */

/* transparentIndex and resolution may be NULL; the transparent values are
   -1 when the file has no tRNS chunk. */
PX6_API BOOL PX6_CALL px6_GetPNGDims(HPXIO source, DWORD* width, DWORD* height, DWORD* bitDepth, DWORD* colorType,
                                     DWORD* interlaceType, INT* transparentIndex, INT* transparentRed,
                                     INT* transparentGreen, INT* transparentBlue, INT* transparentGray,
                                     ResolutionInfo* resolution, DWORD flags);
/* palette: 256 entries */
PX6_API BOOL PX6_CALL px6_GetPNGPalette(HPXIO source, DWORD* count, RGBQUAD* palette, DWORD flags);
/* Non-interlaced files only. palette NULL: rows of width * 3 bytes (RGB);
   otherwise rows of width bytes (indices or gray) and the palette filled. */
PX6_API HPNGREADLINES PX6_CALL px6_InitReadPNGLines(HPXIO source, DWORD* width, DWORD* height, RGBQUAD* palette,
                                                    DWORD flags);
/* Reading past the last row fails with PX_ERR_LINECOUNT. */
PX6_API BOOL PX6_CALL px6_ReadNextPNGLine(HPNGREADLINES handle, BYTE* row, DWORD* rowsRead);
PX6_API BOOL PX6_CALL px6_DestroyReadPNGLines(HPNGREADLINES handle);

/* ---- whole-image reader ---- */

/* bitsPerPixel 1, 8, 16, 24, 32, 48 or 64 (not used with PX6_PNG_READ_DIB).
   After a failure while reading rows the block is returned with the rows
   read so far and the error recorded. */
PX6_API HGLOBAL PX6_CALL px6_ReadPNG(HPXIO source, DWORD* width, DWORD* height, DWORD bitsPerPixel,
                                     RGBQUAD* palette, DWORD flags);

/* ---- writers ---- */

/* Rows in PNG's sample layout, 16-bit samples little-endian. Returns the
   destination's size after writing, 0 on failure. gamma <= 0 writes no
   gAMA chunk; resolution NULL writes 1 x 1 without unit. */
PX6_API DWORD PX6_CALL px6_WritePNG(HPXIO dest, const BYTE* pixels, DWORD width, DWORD height, DWORD rowStride,
                                    DWORD bitDepth, DWORD paletteCount, const RGBQUAD* palette, DWORD colorType,
                                    double gamma, const ResolutionInfo* resolution, DWORD flags);
PX6_API HPNGWRITELINES PX6_CALL px6_InitWritePNGLines(HPXIO dest, DWORD width, DWORD height, DWORD unused,
                                                      DWORD bitDepth, DWORD paletteCount, const RGBQUAD* palette,
                                                      DWORD colorType, double gamma,
                                                      const ResolutionInfo* resolution, DWORD flags);
PX6_API BOOL PX6_CALL px6_WriteNextPNGLine(HPNGWRITELINES handle, const BYTE* row);
PX6_API BOOL PX6_CALL px6_DestroyWritePNGLines(HPNGWRITELINES handle);

/* ---- text chunks and per-thread settings ---- */

PX6_API BOOL PX6_CALL px6_AddPNGOutputText(const char* text, const char* key, DWORD compressed);
PX6_API BOOL PX6_CALL px6_DeletePNGText(const char* text, const char* key, BOOL fromInput, DWORD matchMode);
/* key and text come back as global blocks that the caller frees with GlobalFree. */
PX6_API BOOL PX6_CALL px6_GetPNGInputText(DWORD index, HGLOBAL* key, HGLOBAL* text, DWORD* compressed);
PX6_API DWORD PX6_CALL px6_GetPNGInputTextCount(void);
PX6_API BOOL PX6_CALL px6_ClearPNGInputText(void);
PX6_API BOOL PX6_CALL px6_ClearPNGOutputText(void);
PX6_API void PX6_CALL px6_CopyPNGInputMetadataToOutputMetadata(void);
/* Fills the thread's input text list from the chunks before the image data. */
PX6_API BOOL PX6_CALL px6_PNGReadPNGText(HPXIO source, DWORD unused);
PX6_API void PX6_CALL px6_PNGGetLastBackground(DWORD* index, DWORD* red, DWORD* green, DWORD* blue, DWORD* gray);
PX6_API void PX6_CALL px6_PNGSetDefBackground(BYTE index, WORD red, WORD green, WORD blue, WORD gray);
PX6_API void PX6_CALL px6_PNGSetScreenGamma(double screenGamma);
PX6_API void PX6_CALL px6_PNGSetTransparencyIndex(BOOL enable, BYTE index, WORD red, WORD green, WORD blue, WORD gray);
PX6_API void PX6_CALL px6_PNGSetCompressionOptions(DWORD level, DWORD memLevel, DWORD strategy, DWORD windowBits,
                                                   DWORD filters, DWORD mask, DWORD unused);

PX6_END_DECLS

#endif
