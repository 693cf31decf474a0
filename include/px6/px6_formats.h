/* Other file formats over data sources and destinations (HPXIO): BMP, GIF.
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

/* ---- GIF ---- */

/* Handles of the animation writer and the animation renderer. */
typedef struct PXGifAnimationWriter* HPXGIFWRITER;
typedef struct PXGifRenderState* HPXGIFRENDER;

/* GIF flag bits beyond the common ones. */
#define PX6_GIF_DIMS_SCREEN     0x01u /* px6_GetGIFDims: the logical screen's size, not the first image's */
#define PX6_GIF_INTERLACED      0x10u /* writers: rows written in the four interlace passes */
#define PX6_GIF_USER_INPUT      0x20u /* px6_AddGIFFrame: set the user input flag */
#define PX6_GIF_LOCAL_TABLE     0x40u /* px6_AddGIFFrame: the palette is written as the frame's own table */
#define PX6_GIF_RENDER_ONCE     0x01u /* px6_AnimatedGIFRenderNextFrame: stop after one pass */

/* Reads up to the first image. width, height: the first image's (with
   PX6_GIF_DIMS_SCREEN the logical screen's); bitsPerPixel from the screen's
   colour resolution; transparentIndex -1 without one; palette (may be NULL):
   256 entries of the first image's table (local, else global, else zero),
   fourth byte 255 and 0 at the transparent index. */
PX6_API BOOL PX6_CALL px6_GetGIFDims(HPXIO source, DWORD* width, DWORD* height, DWORD* bitsPerPixel,
                                     DWORD* backgroundIndex, LONG* transparentIndex, RGBQUAD* palette,
                                     DWORD* interlaced, DWORD flags);
/* The first image: width * height bytes of indices (rows padded to 4 with
   PX6_FORMAT_DIB_ROWS) and its palette (required; 256 entries as in
   px6_GetGIFDims, a gray ramp when the file has no colour table), or with
   PX6_FORMAT_DIB an 8-bit packed DIB (palette not used). Damaged data ends
   the image: the block comes back with the rows decoded and the error set
   (12, or 14 when cancelled). transparentIndex may be NULL. */
PX6_API HGLOBAL PX6_CALL px6_ReadGIF(HPXIO source, DWORD* width, DWORD* height, LONG* transparentIndex,
                                     RGBQUAD* palette, DWORD flags);
/* Clears the thread's frame list and reads every image of the file into it.
   Outputs: frame count, screen size, loop count (NETSCAPE2.0 block, 0
   without one), background index, transparentIndex always -1, the global
   palette (256 entries). */
PX6_API BOOL PX6_CALL px6_ReadMultiFrameGIF(HPXIO source, DWORD* frameCount, DWORD* width, DWORD* height,
                                            DWORD* loopCount, DWORD* backgroundIndex, LONG* transparentIndex,
                                            RGBQUAD* palette, DWORD flags);
/* The number of frames in the thread's frame list. */
PX6_API DWORD PX6_CALL px6_GetGIFFrameCount(void);
/* One frame of the thread's list. The pixel block (width * height indices,
   top-down, unpadded) stays owned by the list: do not free it; it is freed
   by px6_ClearGIFFrames, the next px6_ReadMultiFrameGIF or the end of the
   thread. palette: the frame's 256 entries (local table, else global),
   fourth byte 255 and 0 at the transparent index. reserved: not used. */
PX6_API BOOL PX6_CALL px6_GetGIFFrame(DWORD index, HGLOBAL* pixels, DWORD* width, DWORD* height, DWORD* left,
                                      DWORD* top, DWORD* delay, DWORD* disposal, DWORD* userInput,
                                      DWORD* hasLocalPalette, LONG* transparentIndex, DWORD* interlaced,
                                      RGBQUAD* palette, DWORD reserved);
PX6_API BOOL PX6_CALL px6_ClearGIFFrames(void);

/* A single 8-bit-or-less palette image; the destination's size after
   writing, or 0. bitsPerPixel 0 to 8 (0 counts as 1); pixel values are
   masked to those bits; width and height 1 to 65535. transparentIndex -1:
   none (the file is then GIF87a). flags: PX6_FORMAT_BOTTOM_UP,
   PX6_GIF_INTERLACED. A cancelled write still completes the file and
   returns 0 with error 14. */
PX6_API DWORD PX6_CALL px6_WriteGIF(HPXIO dest, const BYTE* pixels, DWORD width, DWORD height, DWORD rowBytes,
                                    DWORD backgroundIndex, LONG transparentIndex, DWORD bitsPerPixel,
                                    const RGBQUAD* palette, DWORD flags);
/* Starts an animation: the header, the global table (1 << bitsPerPixel
   entries of palette), a global graphic control block when
   transparentIndex >= 0 and a NETSCAPE2.0 loop block when loopSwitch >= 0
   (loopCount 0: endless). The destination stays borrowed until
   px6_DestroyMultiGIF. */
PX6_API HPXGIFWRITER PX6_CALL px6_InitWriteMultiframedGIF(HPXIO dest, DWORD width, DWORD height, DWORD bitsPerPixel,
                                                          const RGBQUAD* palette, DWORD backgroundIndex,
                                                          LONG transparentIndex, DWORD loopCount, LONG loopSwitch);
/* One frame at (left, top); delay in hundredths of a second; disposal 0 to
   7; bitsPerPixel below 2 counts as 1, above 8 as 8. flags:
   PX6_FORMAT_BOTTOM_UP, PX6_GIF_INTERLACED, PX6_GIF_USER_INPUT,
   PX6_GIF_LOCAL_TABLE (palette then required). */
PX6_API BOOL PX6_CALL px6_AddGIFFrame(HPXGIFWRITER handle, const BYTE* pixels, DWORD width, DWORD height,
                                      DWORD rowBytes, DWORD left, DWORD top, DWORD delay, LONG transparentIndex,
                                      DWORD bitsPerPixel, const RGBQUAD* palette, DWORD disposal, DWORD flags);
/* Writes the trailer and frees the handle. */
PX6_API BOOL PX6_CALL px6_DestroyMultiGIF(HPXGIFWRITER handle);

/* Animation renderer: reads every frame once; width, height receive the
   logical screen's size. Fails with 12 for a file without an image.
   Errors are recorded under "px6_InitRenderAnimatedGIF". */
PX6_API HPXGIFRENDER PX6_CALL px6_AnimatedGIFRenderInit(HPXIO source, DWORD* width, DWORD* height, DWORD flags);
/* Composes the next frame into rgbaBuffer (width * height * 4 bytes: R, G,
   B, A, top-down) and gives its delay. FALSE with error 79 (the buffer
   still holds the frame) after the last frame with PX6_GIF_RENDER_ONCE or
   when the loop count is used up. Errors of this and of
   px6_DestroyAnimatedGIFRender are recorded under
   "px6_AnimatedGIFGetNextFrame". */
PX6_API BOOL PX6_CALL px6_AnimatedGIFRenderNextFrame(HPXGIFRENDER handle, BYTE* rgbaBuffer, DWORD* delay,
                                                     DWORD flags);
PX6_API BOOL PX6_CALL px6_DestroyAnimatedGIFRender(HPXGIFRENDER handle);

PX6_END_DECLS

#endif
