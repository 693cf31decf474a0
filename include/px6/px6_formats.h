/* Other file formats over data sources and destinations (HPXIO): BMP, PSD, ICO and CUR.
   Whole-image readers return a block (the HGLOBAL of zero-filled fixed
   memory, or the pointer of the caller's file-read allocation callbacks when
   they are set); line readers and writers return a handle that their
   Destroy function frees. Errors: px6_GetLastError. */
#ifndef PX6_FORMATS_H
#define PX6_FORMATS_H

#include <windows.h>

#include "px6/px6_base.h"
#include "px6/px6_io.h"
#include "px6/px6_resolution.h"

PX6_BEGIN_DECLS

/* Flag bits shared by the format readers and writers. */
#define PX6_FORMAT_DIB        0x02u /* reader: the file's own packed DIB; writer: pixels is a packed DIB */
#define PX6_FORMAT_BOTTOM_UP  0x04u /* writer: the caller's first row is the bottom row */
#define PX6_FORMAT_DIB_ROWS   0x08u /* reader: rows padded to 4 bytes, 24/32-bit files kept B, G, R;
                                       writer: the caller's 24/32-bit pixels are B, G, R(, A) */
/* BMP writer only. */
#define PX6_BMP_RLE8          0x01u        /* 8-bit indices written run-length encoded (wins over PX6_FORMAT_DIB) */
#define PX6_BMP_ROUND_ROWS    0x80000000u  /* rowBytes rounded up to a multiple of 4 */

/* Line handles of the BMP reader and writer. */
typedef struct PXBmpLineReader* HPXBMPREADLINES;
typedef struct PXBmpLineWriter* HPXBMPWRITELINES;

/* ---- BMP reading ---- */

/* width, height (negative for a top-down file) and bit count of the file.
   Resolution (40-byte headers only; NULL allowed): x and y in pixels per
   metre as stored, unit code 2. flags: unused. */
PX6_API BOOL PX6_CALL px6_GetBMPDims(HPXIO source, LONG* width, LONG* height, DWORD* bitsPerPixel,
                                     ResolutionInfo* resolution, DWORD flags);
/* The colour table (at most 256 entries) of a 1-, 4- or 8-bit file. */
PX6_API BOOL PX6_CALL px6_GetBMPPalette(HPXIO source, DWORD* colourCount, RGBQUAD* palette, DWORD flags);
/* bitsPerPixel 1 or 8 (palette required: receives the colour table; entries
   the file lacks become copies of entry 0), 24 (R, G, B) or 32 (R, G, B, A);
   top-down rows. flags: PX6_FORMAT_DIB, PX6_FORMAT_DIB_ROWS. */
PX6_API HGLOBAL PX6_CALL px6_ReadBMP(HPXIO source, DWORD* width, DWORD* height, DWORD bitsPerPixel, RGBQUAD* palette,
                                     DWORD flags);
/* Rows in file order: 8-bit indices when palette is given (1-, 4- and 8-bit
   files only), else R, G, B bytes. */
PX6_API HPXBMPREADLINES PX6_CALL px6_InitReadBMPLines(HPXIO source, DWORD* width, DWORD* height, RGBQUAD* palette);
PX6_API BOOL PX6_CALL px6_ReadNextBMPLine(HPXBMPREADLINES handle, BYTE* row, DWORD* linesLeft);
PX6_API BOOL PX6_CALL px6_DestroyReadBMPLines(HPXBMPREADLINES handle);

/* ---- BMP writing ---- */

/* The destination's size after writing, or 0. bitsPerPixel 1, 4, 8, 16, 24,
   32 (palette of paletteCount <= 256 entries required up to 8 bits).
   Resolution: pixels per metre, written truncated (NULL: 0). flags:
   PX6_BMP_RLE8, PX6_FORMAT_DIB, PX6_FORMAT_BOTTOM_UP, PX6_FORMAT_DIB_ROWS,
   PX6_BMP_ROUND_ROWS. */
PX6_API DWORD PX6_CALL px6_WriteBMP(HPXIO dest, const BYTE* pixels, DWORD width, DWORD height, DWORD bitsPerPixel,
                                    DWORD rowBytes, DWORD paletteCount, const RGBQUAD* palette,
                                    const ResolutionInfo* resolution, DWORD flags);
/* The first row given is the bottom row of the picture. Rows are packed:
   (width * bits + 7) / 8 bytes. */
PX6_API HPXBMPWRITELINES PX6_CALL px6_InitWriteBMPLines(HPXIO dest, DWORD width, DWORD height, DWORD bitsPerPixel,
                                                        DWORD paletteCount, const RGBQUAD* palette,
                                                        const ResolutionInfo* resolution, DWORD flags);
PX6_API BOOL PX6_CALL px6_WriteNextBMPLine(HPXBMPWRITELINES handle, const BYTE* row);
PX6_API BOOL PX6_CALL px6_DestroyWriteBMPLines(HPXBMPWRITELINES handle);

/* ---- PSD (Photoshop) ---- */

/* Colour modes reported by px6_GetPSDDims. */
#define PX6_PSD_BITMAP     0u
#define PX6_PSD_GRAY       1u
#define PX6_PSD_INDEXED    2u
#define PX6_PSD_RGB        3u
#define PX6_PSD_CMYK       4u
#define PX6_PSD_DUOTONE    8u
/* Reader flag: keep the four CMYK channels instead of converting to RGB. */
#define PX6_PSD_KEEP_CMYK  0x04u

/* The thumbnail header of px6_GetPSDThumbnail, numbers in native order. */
typedef struct PXPsdThumbnail {
    DWORD sourceResource; /* 0: resource 1033, 1: resource 1036 */
    DWORD format;
    DWORD width;
    DWORD height;
    DWORD widthBytes;
    DWORD totalSize;
    DWORD compressedSize; /* bytes of the JPEG block returned */
    WORD bitsPerPixel;
    WORD planes;
} PXPsdThumbnail;

/* Width, height, bits per channel and colour mode; resolution (NULL
   allowed) from resource 1005: unit 1 per inch, 2 per centimetre, 0 none.
   TRUE with the resource parser's code recorded when only the resource
   section is damaged. */
PX6_API BOOL PX6_CALL px6_GetPSDDims(HPXIO source, DWORD* width, DWORD* height, DWORD* bitsPerChannel,
                                     DWORD* colourMode, ResolutionInfo* resolution, DWORD reserved);
/* The 256-entry palette of a bitmap, gray, indexed or duotone file of 1 or
   8 bits per channel; count becomes 256. */
PX6_API BOOL PX6_CALL px6_GetPSDPalette(HPXIO source, DWORD* count, RGBQUAD* palette, DWORD reserved);
/* The composite image, rows top-down and unpadded. bitsPerPixel 8: one
   index per pixel (palette required; bitmap files give 0 white, 1 black).
   24 or 32: 8-bit samples in the file's layout: R, G, B for RGB, CMYK
   (converted R = C x K / 255 of the stored values) and the palette modes;
   C, M, Y, K as stored with PX6_PSD_KEEP_CMYK. 48 or 64: 16-bit samples in
   native order: gray 1 sample, RGB 3, CMYK 3 converted or 4 with
   PX6_PSD_KEEP_CMYK. PX6_FORMAT_DIB: a packed DIB (8-bit with the palette,
   24-bit, or 32-bit for CMYK with PX6_PSD_KEEP_CMYK), whatever the bits. */
PX6_API HGLOBAL PX6_CALL px6_ReadPSD(HPXIO source, DWORD* width, DWORD* height, DWORD bitsPerPixel,
                                     RGBQUAD* palette, DWORD flags);
/* The JPEG data of the thumbnail resource (1033, else 1036). */
PX6_API HGLOBAL PX6_CALL px6_GetPSDThumbnail(HPXIO source, PXPsdThumbnail* thumbnail, DWORD reserved);
/* Copies the PSD with the thread's output resource block
   (px6_SetPSDOutputResourceBlock) as its image-resource section. */
PX6_API BOOL PX6_CALL px6_CopyPSDWithNewResources(HPXIO source, HPXIO dest, DWORD reserved);
/* A flat PSD of raw planes; the destination's size after writing, or 0.
   bitsPerPixel 8 (indexed with a palette of 256 entries, gray without), 24
   or 48 (RGB), 32 or 64 (CMYK, the samples as the four planes). 16-bit
   samples in native order. The image-resource section is the thread's
   output resource block. flags: PX6_FORMAT_BOTTOM_UP, PX6_FORMAT_DIB_ROWS
   (24/48-bit pixels are B, G, R). */
PX6_API DWORD PX6_CALL px6_WritePSD(HPXIO dest, const BYTE* pixels, DWORD width, DWORD height, DWORD bitsPerPixel,
                                    DWORD rowStride, const RGBQUAD* palette, DWORD flags);

/* ---- ICO and CUR ---- */

/* One frame of an icon or cursor file. image: a packed DIB (the colour
   image, or the decoded PNG stream); mask: a packed 1-bit DIB, NULL for
   PNG frames. */
typedef struct PXIconFrame {
    DWORD index;
    HGLOBAL image;
    HGLOBAL mask;
    DWORD width;
    DWORD height;
    DWORD bitsPerPixel;
} PXIconFrame;

/* px6_AddIcon: the frame is stored as a PNG stream (only its image block is used). */
#define PX6_ICON_PNG  0x01u

/* Reads every frame of the file into the thread's list of frames read
   (replacing it); frameCount (NULL allowed) receives the number kept. A
   frame that fails is left out; the result is FALSE when any did. */
PX6_API BOOL PX6_CALL px6_ReadIconFrames(HPXIO source, DWORD* frameCount);
/* Frame index of the list read; the blocks stay owned by the list. FALSE
   without an error for an index past the end. */
PX6_API BOOL PX6_CALL px6_GetIconFrame(DWORD index, PXIconFrame* frame);
/* Clears the list of frames to write (whichList non-zero) or read (0). */
PX6_API BOOL PX6_CALL px6_ClearIcons(DWORD whichList);
/* Appends copies of the frame's blocks to the list of frames to write;
   each block must hold the whole DIB its header describes. */
PX6_API BOOL PX6_CALL px6_AddIcon(const PXIconFrame* frame, DWORD flags);
/* Writes the list of frames to write as an icon file (type 1; frames of at
   most 256 x 256); the list stays as it is. flags: unused. */
PX6_API BOOL PX6_CALL px6_FinishIconWrite(HPXIO dest, DWORD flags);

PX6_END_DECLS

#endif
