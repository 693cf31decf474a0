/* Other file formats over data sources and destinations (HPXIO): BMP, GIF, PSD, ICO and CUR.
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

/* ---- ZEV (the library's own password-protected format) ----
   ZEV files hold 8-bit palette, 16-bit 5-5-5 or 24-bit RGB images, each row
   compressed on its own. Everything after the 128-byte identifier is
   enciphered (Blowfish and Sapphire II) with a 7-byte key made from the
   password by an unsalted hash: this keeps the image from casual view, it is
   not protection against a determined reader. A NULL password uses the
   library's fixed NULL-password key. Cipher modes 1..6: 1 Blowfish ECB,
   2 Blowfish CBC, 3 Sapphire II, 4 ECB then Sapphire II, 5 Sapphire II then
   ECB, 6 CBC then Sapphire II. */

typedef struct PXZevLineReader* HPXZEVREADLINES;
typedef struct PXZevLineWriter* HPXZEVWRITELINES;

/* Output settings of the calling thread, used by every later write. */
PX6_API BOOL PX6_CALL px6_AddZEVOutputTag(const char* tagId, const BYTE* data, DWORD size);
PX6_API void PX6_CALL px6_ClearZEVOutputTags(void);
/* texts (each stored up to 32 characters) and the 128-byte identifier. */
PX6_API BOOL PX6_CALL px6_SetZEVOutputInfo(const char* text1, const char* text2, const BYTE* info);
/* A 128-byte identifier from the two texts and the time. */
PX6_API BOOL PX6_CALL px6_MakeZEVID(const char* text1, const char* text2, BYTE* id);

/* What the last file opened for reading on this thread carried. */
PX6_API BOOL PX6_CALL px6_GetZEVID(HPXIO source, BYTE* id);
/* text1 and text2 receive 32 bytes each (unterminated at 32 characters). */
PX6_API BOOL PX6_CALL px6_GetZEVInputInfo(char* text1, char* text2, BYTE* info);
PX6_API DWORD PX6_CALL px6_GetZEVInputTagCount(void);
/* tagId: 5 bytes; data: a global block (GlobalFree) of size bytes, the tag's
   length padded to a multiple of 8. */
PX6_API BOOL PX6_CALL px6_GetZEVInputTag(DWORD index, char* tagId, HGLOBAL* data, DWORD* size);

/* bitsPerPixel out: 8, 16 or 24. */
PX6_API BOOL PX6_CALL px6_GetZEVDims(HPXIO source, DWORD* width, DWORD* height, DWORD* bitsPerPixel,
                                     const char* password, DWORD reserved);
/* 256 entries for a palette file (colourCount 256); 0 with 28 otherwise. */
PX6_API BOOL PX6_CALL px6_GetZEVPalette(HPXIO source, const char* password, DWORD* colourCount, RGBQUAD* palette,
                                        DWORD reserved);
/* bitsPerPixel 8 (palette files; palette required) or 24 (R, G, B). flags:
   PX6_FORMAT_DIB or PX6_FORMAT_DIB_ROWS (B, G, R, rows padded to 4). */
PX6_API HGLOBAL PX6_CALL px6_ReadZEV(HPXIO source, DWORD* width, DWORD* height, DWORD bitsPerPixel,
                                     RGBQUAD* palette, const char* password, DWORD flags);
/* Rows come out as 3 x width bytes R, G, B for every pixel type. */
PX6_API HPXZEVREADLINES PX6_CALL px6_InitReadZEVLines(HPXIO source, DWORD* width, DWORD* height,
                                                      DWORD bitsPerPixel, RGBQUAD* palette, const char* password);
PX6_API BOOL PX6_CALL px6_ReadNextZEVLine(HPXZEVREADLINES handle, BYTE* row, DWORD reserved);
PX6_API BOOL PX6_CALL px6_DestroyReadZEVLines(HPXZEVREADLINES handle);

/* bitsPerPixel 8 (palette of 256 entries) or 24; width and height up to
   65535. flags: PX6_FORMAT_BOTTOM_UP, PX6_FORMAT_DIB_ROWS (B, G, R input).
   The destination's size, or 0. */
PX6_API DWORD PX6_CALL px6_WriteZEV(HPXIO dest, const BYTE* pixels, DWORD width, DWORD height, DWORD rowBytes,
                                    const char* password, DWORD cipherMode, DWORD bitsPerPixel,
                                    const RGBQUAD* palette, DWORD flags);
/* bitsPerPixel 8, 16 (5-5-5 as given) or 24. Destroy returns FALSE with 24
   when fewer rows than the height were written. */
PX6_API HPXZEVWRITELINES PX6_CALL px6_InitWriteZEVLines(HPXIO dest, DWORD width, DWORD height,
                                                        const RGBQUAD* palette, DWORD bitsPerPixel,
                                                        const char* password, DWORD cipherMode, DWORD flags);
PX6_API BOOL PX6_CALL px6_WriteNextZEVLine(HPXZEVWRITELINES handle, const BYTE* row);
PX6_API BOOL PX6_CALL px6_DestroyWriteZEVLines(HPXZEVWRITELINES handle);

/* ---- QOR (the library's own tagged format) ----
   QOR files hold 8-bit palette, 16-bit 1-5-5-5, 24-bit and 32-bit images in
   filtered, deflated strips, and a list of byte strings (texts). With a
   password every record is enciphered with Sapphire II under a key hashed
   from it without salt: this keeps the image from casual view, it is not
   protection. An empty or NULL password writes an unprotected file. Filter
   flags: 1 Sub, 2 Up, 4 Paeth. */

typedef struct PXQorLineReader* HPXQORREADLINES;
typedef struct PXQorLineWriter* HPXQORWRITELINES;

/* bitsPerPixel out: stored bytes per pixel x 8. */
PX6_API BOOL PX6_CALL px6_GetQORDims(HPXIO source, DWORD* width, DWORD* height, DWORD* bitsPerPixel,
                                     const char* password, DWORD reserved);
/* The 256 entries (B, G, R, alpha; those past the count zero). */
PX6_API BOOL PX6_CALL px6_GetQORPalette(HPXIO source, const char* password, DWORD* paletteCount, RGBQUAD* palette,
                                        DWORD reserved);
/* The texts of the last file opened on this thread. data: a global block
   (GlobalFree). */
PX6_API DWORD PX6_CALL px6_GetQORInputTagCount(void);
PX6_API BOOL PX6_CALL px6_GetQORInputTag(DWORD index, HGLOBAL* data, DWORD* size);
/* outputBytesPerPixel 1 (palette files only) to 4: R, G, B(, A); 2 is
   1-5-5-5. flags: PX6_FORMAT_DIB (the file's depth, 16 bits as 32),
   PX6_FORMAT_DIB_ROWS (rows padded to 4, no swap). */
PX6_API HGLOBAL PX6_CALL px6_ReadQOR(HPXIO source, DWORD* width, DWORD* height, const char* password,
                                     DWORD outputBytesPerPixel, RGBQUAD* palette, DWORD flags);
PX6_API HPXQORREADLINES PX6_CALL px6_InitReadQORLines(HPXIO source, DWORD* width, DWORD* height,
                                                      DWORD outputBytesPerPixel, RGBQUAD* palette,
                                                      const char* password);
PX6_API BOOL PX6_CALL px6_ReadNextQORLine(HPXQORREADLINES handle, BYTE* row, DWORD* rowIndex);
PX6_API BOOL PX6_CALL px6_DestroyReadQORLines(HPXQORREADLINES handle);
/* bitsPerPixel 8..32 (bytes per pixel = bits / 8); width and height up to
   65535; rowsPerStrip 0 is 1; filters 0..7; at most 256 palette entries.
   flags: PX6_FORMAT_BOTTOM_UP, PX6_FORMAT_DIB_ROWS (24-bit input B, G, R).
   The destination's size, or 0. */
PX6_API DWORD PX6_CALL px6_WriteQOR(HPXIO dest, const BYTE* pixels, DWORD width, DWORD height, DWORD bitsPerPixel,
                                    DWORD rowBytes, DWORD rowsPerStrip, DWORD filters, DWORD paletteCount,
                                    const RGBQUAD* palette, const char* password, const BYTE* const* texts,
                                    const DWORD* textLengths, DWORD textCount, DWORD flags);
/* Destroy returns FALSE with 24 when the rows written differ from the
   height (a row past the height is refused with 24 as it is given). */
PX6_API HPXQORWRITELINES PX6_CALL px6_InitWriteQORLines(HPXIO dest, DWORD width, DWORD height, const char* password,
                                                        DWORD bytesPerPixel, DWORD rowsPerStrip, DWORD filters,
                                                        DWORD paletteCount, const RGBQUAD* palette,
                                                        const BYTE* const* texts, const DWORD* textLengths,
                                                        DWORD textCount, DWORD flags);
PX6_API BOOL PX6_CALL px6_WriteNextQORLine(HPXQORWRITELINES handle, const BYTE* row);
PX6_API BOOL PX6_CALL px6_DestroyWriteQORLines(HPXQORWRITELINES handle);

/* ---- zlib buffers ---- */

/* One-call compression of a buffer into the caller's output, in the zlib
   format. level below 0: zlib's default, above 9: 9. (flags >> 8) & 3 is the
   strategy: 0 default, 1 filtered, 2 Huffman only, 3 run-length. The number
   of compressed bytes, or 0 (70: the output did not hold the whole stream). */
PX6_API DWORD PX6_CALL px6_ZDeflateBuffer(const BYTE* input, DWORD inputLength, BYTE* output, DWORD outputCapacity,
                                          LONG level, DWORD flags);
/* The number of bytes produced, or 0 (70: output too small, or the data is
   damaged or incomplete). */
PX6_API DWORD PX6_CALL px6_ZInflateBuffer(const BYTE* input, DWORD inputLength, BYTE* output, DWORD outputCapacity,
                                          DWORD reserved);

/* ==== WBMP (type 0, monochrome) ==== */

/* Width and height of a type 0 WBMP file. reserved: unused. */
PX6_API BOOL PX6_CALL px6_GetWBMPDims(HPXIO source, DWORD* width, DWORD* height, DWORD reserved);
/* bitsPerPixel 1: packed rows ((width + 7) / 8 bytes, the leftmost pixel in
   the top bit); any other value: one byte (0 black, 1 white) per pixel.
   palette (required without PX6_FORMAT_DIB) receives entries 0 black and
   1 white. flags: PX6_FORMAT_DIB (a 1-bit packed DIB), PX6_FORMAT_DIB_ROWS. */
PX6_API HGLOBAL PX6_CALL px6_ReadWBMP(HPXIO source, DWORD* width, DWORD* height, RGBQUAD* palette,
                                      DWORD bitsPerPixel, DWORD flags);
/* 8-bit pixels, every non-zero byte white. The destination's position after
   writing, or 0. flags: PX6_FORMAT_BOTTOM_UP. */
PX6_API DWORD PX6_CALL px6_WriteWBMP(HPXIO dest, const BYTE* pixels, DWORD width, DWORD height, DWORD rowBytes,
                                     DWORD flags);

/* ==== TGA ==== */

typedef struct PXTgaLineWriter* HPXTGAWRITELINES;

/* Width, height and pixel depth of a TGA file (types 1, 2, 3, 9, 10, 11).
   reserved: unused. */
PX6_API BOOL PX6_CALL px6_GetTGADims(HPXIO source, DWORD* width, DWORD* height, DWORD* bitsPerPixel,
                                     DWORD reserved);
/* The colour map of an image of at most 8 bits: entries past the map are
   copies of entry 0; colourCount receives the number of entries the map
   filled (at most 256). */
PX6_API BOOL PX6_CALL px6_GetTGAPalette(HPXIO source, DWORD* colourCount, RGBQUAD* palette, DWORD reserved);
/* bitsPerPixel 8 (indices or gray levels; palette required), 24 (R, G, B)
   or 32 (R, G, B, A); top-down rows. flags: PX6_FORMAT_DIB (8 bits for
   images of at most 8 bits, 32 for 32-bit images, else 24),
   PX6_FORMAT_DIB_ROWS (rows padded to 4 bytes, B, G, R(, A)). */
PX6_API HGLOBAL PX6_CALL px6_ReadTGA(HPXIO source, DWORD* width, DWORD* height, DWORD bitsPerPixel,
                                     RGBQUAD* palette, DWORD flags);
/* Uncompressed top-down file with extension area and footer; the
   destination's size after writing, or 0. bitsPerPixel 8 (palette of 256
   entries required), 24 or 32; width and height 1 to 65535. flags:
   PX6_FORMAT_BOTTOM_UP, PX6_FORMAT_DIB_ROWS (pixels already B, G, R(, A)). */
PX6_API DWORD PX6_CALL px6_WriteTGA(HPXIO dest, const BYTE* pixels, DWORD width, DWORD height, DWORD bitsPerPixel,
                                    DWORD rowBytes, const RGBQUAD* palette, DWORD reserved, DWORD flags);
/* Rows are given top to bottom. WriteNext answers a NULL handle or row with
   error 1; Destroy writes the extension area and the footer. */
PX6_API HPXTGAWRITELINES PX6_CALL px6_InitWriteTGALines(HPXIO dest, DWORD width, DWORD height, DWORD bitsPerPixel,
                                                        const RGBQUAD* palette, DWORD flags);
PX6_API BOOL PX6_CALL px6_WriteNextTGALine(HPXTGAWRITELINES handle, const BYTE* row);
PX6_API BOOL PX6_CALL px6_DestroyWriteTGALines(HPXTGAWRITELINES handle);

/* ==== PCX ==== */

typedef struct PXPcxLineReader* HPXPCXREADLINES;
typedef struct PXPcxLineWriter* HPXPCXWRITELINES;
/* Writer flag: mark 1- and 8-bit images as gray in the header. */
#define PX6_PCX_GRAY 0x01u

/* Width, height and bits per pixel (planes x bits per plane); resolution
   (NULL allowed): the header's dpi, unit 0. flags: unused. */
PX6_API BOOL PX6_CALL px6_GetPCXDims(HPXIO source, DWORD* width, DWORD* height, DWORD* bitsPerPixel,
                                     ResolutionInfo* resolution, DWORD flags);
/* The 256-entry palette (the file's 256-colour trailer, the header's
   16-colour map or the gray ramp); colourCount is 256. Images of at most 8
   bits. */
PX6_API BOOL PX6_CALL px6_GetPCXPalette(HPXIO source, DWORD* colourCount, RGBQUAD* palette, DWORD flags);
/* bitsPerPixel 1 or 8 (palette required) or 24 (R, G, B); top-down rows.
   flags: PX6_FORMAT_DIB (a DIB of 1, 8 (for 4- and 8-bit files) or 24
   bits), PX6_FORMAT_DIB_ROWS (rows padded to 4 bytes; 24-bit B, G, R). */
PX6_API HGLOBAL PX6_CALL px6_ReadPCX(HPXIO source, DWORD* width, DWORD* height, DWORD bitsPerPixel,
                                     RGBQUAD* palette, DWORD flags);
/* palette given: 8-bit lines of indices (and the palette); NULL: 24-bit
   R, G, B lines. lineIndex receives the index of the line read. */
PX6_API HPXPCXREADLINES PX6_CALL px6_InitReadPCXLines(HPXIO source, DWORD* width, DWORD* height, RGBQUAD* palette);
PX6_API BOOL PX6_CALL px6_ReadNextPCXLine(HPXPCXREADLINES handle, BYTE* row, DWORD* lineIndex);
PX6_API BOOL PX6_CALL px6_DestroyReadPCXLines(HPXPCXREADLINES handle);
/* The destination's size after writing, or 0. bitsPerPixel 24 (R, G, B),
   or 1 or 8 with a palette of 256 entries; width and height 1 to 65535.
   Resolution: dpi, truncated (NULL: 0). flags: PX6_PCX_GRAY,
   PX6_FORMAT_BOTTOM_UP, PX6_FORMAT_DIB_ROWS (24-bit pixels are B, G, R). */
PX6_API DWORD PX6_CALL px6_WritePCX(HPXIO dest, const BYTE* pixels, DWORD width, DWORD height, DWORD bitsPerPixel,
                                    DWORD rowBytes, const RGBQUAD* palette, const ResolutionInfo* resolution,
                                    DWORD flags);
/* Rows top to bottom; Destroy writes the palette trailer of 8-bit images
   (FALSE with error 4 when that write fails) and frees the handle. */
PX6_API HPXPCXWRITELINES PX6_CALL px6_InitWritePCXLines(HPXIO dest, DWORD width, DWORD height, DWORD bitsPerPixel,
                                                        const RGBQUAD* palette, DWORD flags);
PX6_API BOOL PX6_CALL px6_WriteNextPCXLine(HPXPCXWRITELINES handle, const BYTE* row);
PX6_API BOOL PX6_CALL px6_DestroyWritePCXLines(HPXPCXWRITELINES handle);

/* ==== PNM (PBM, PGM, PPM through netpbm; not in the Windows build) ==== */

/* Format codes: the magic as a 16-bit number, 'P' in the high byte. */
#define PX6_PNM_P1 0x5031u /* plain PBM */
#define PX6_PNM_P2 0x5032u /* plain PGM */
#define PX6_PNM_P3 0x5033u /* plain PPM */
#define PX6_PNM_P4 0x5034u /* raw PBM */
#define PX6_PNM_P5 0x5035u /* raw PGM */
#define PX6_PNM_P6 0x5036u /* raw PPM */
/* Reader flags (with PX6_FORMAT_DIB: a DIB of 1, 8 or 24 bits by the file's
   type, B, G, R and bottom-up, whatever bitsPerPixel asks). */
#define PX6_PNM_KEEP_VALUES 0x08u       /* samples as stored, not rescaled to 255 or 65535 */
#define PX6_PNM_BGR         0x10u       /* colour pixels B, G, R */
#define PX6_PNM_BOTTOM_UP   0x20u       /* rows stored bottom-up */
#define PX6_PNM_PAD_ROWS    0x80000000u /* rows padded to a multiple of 4 bytes */

/* Width, height, maximum value (1 for PBM) and format code as read. Errors
   of netpbm are 78, with netpbm's message in the error list. */
PX6_API BOOL PX6_CALL px6_GetPNMDims(HPXIO source, DWORD* width, DWORD* height, DWORD* maxValue, DWORD* format,
                                     DWORD reserved);
/* bitsPerPixel 1 (PBM: packed, a set bit is black), 8 or 16 (PGM; 16-bit
   samples in machine order), 24 or 48 (PPM: R, G, B). Samples are rescaled
   to 255 or 65535 unless PX6_PNM_KEEP_VALUES. */
PX6_API HGLOBAL PX6_CALL px6_ReadPNM(HPXIO source, DWORD* width, DWORD* height, DWORD bitsPerPixel, DWORD flags);
/* Raw PBM (bitsPerPixel 1, packed rows), PGM (8 or 16) or PPM (24 or 48);
   samples written as given. A maxValue above 255 makes the caller's samples
   16 bits each (whatever bitsPerPixel says), so the buffer must hold 16-bit
   samples and rowStride counts them; otherwise rowStride counts bytes.
   maxValue 0 is error 5 for PGM and PPM. The destination's size after
   writing, or 0. flags: PX6_FORMAT_BOTTOM_UP, PX6_FORMAT_DIB_ROWS (colour
   pixels are B, G, R). */
PX6_API DWORD PX6_CALL px6_WritePNM(HPXIO dest, const BYTE* pixels, DWORD width, DWORD height, DWORD bitsPerPixel,
                                    DWORD rowStride, DWORD maxValue, DWORD flags);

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

/* ---- WMF, placeable WMF and EMF metafiles ---- */
/* Read flags: PX6_METAFILE_SIZE (the size is the two size arguments),
   PX6_METAFILE_DIB (return a packed DIB instead of 24-bit R, G, B rows),
   PX6_METAFILE_PERCENT (multiply the size by the two percentages, each
   truncated to a whole multiple of 100 %). */
#define PX6_METAFILE_SIZE 0x1u
#define PX6_METAFILE_DIB 0x2u
#define PX6_METAFILE_PERCENT 0x4u
/* Kinds of px6_WriteRGBToMetafile. */
#define PX6_METAFILE_WMF 0u
#define PX6_METAFILE_EMF 1u
#define PX6_METAFILE_PLACEABLE_WMF 2u
/* Plays the EMF, WMF or placeable WMF at the ANSI path onto a bitmap filled
   with the background colour (0x00BBGGRR). Progress (0, 4) to (3, 4). */
PX6_API HGLOBAL PX6_CALL px6_ReadMetafile(const char* path, DWORD* width, DWORD* height, DWORD widthOrPercent,
                                          DWORD heightOrPercent, COLORREF background, DWORD flags);
/* The same for an enhanced metafile handle, which stays the caller's. */
PX6_API HGLOBAL PX6_CALL px6_ReadMetafileHandle(HENHMETAFILE metafile, DWORD* width, DWORD* height,
                                                DWORD widthOrPercent, DWORD heightOrPercent, COLORREF background,
                                                DWORD flags);
/* Writes R, G, B rows (flags: PX6_FORMAT_BOTTOM_UP 4, 8 for B, G, R) as a
   metafile of the given kind; returns the destination's size, 0 on failure. */
PX6_API DWORD PX6_CALL px6_WriteRGBToMetafile(HPXIO dest, const BYTE* pixels, DWORD width, DWORD height,
                                              DWORD rowBytes, DWORD kind, DWORD flags);
/* ==== CALS (type 1, Group 4 raster) ==== */

/* Width and height from the 16 header records; resolution (NULL allowed):
   x = y = the density in lines per inch (0 in the file counts as 300),
   unit code 2. 85: a record cannot be read or a keyword is missing; 86: a
   raster type other than 1. flags: unused. */
PX6_API BOOL PX6_CALL px6_GetCALSDims(HPXIO source, DWORD* width, DWORD* height, ResolutionInfo* resolution,
                                      DWORD flags);
/* The 1-bit image: (width + 7) / 8 bytes a row, rows top-down, unpadded,
   bit 1 white, bit 0 black. Damaged raster data (a code in no table, a run
   past the width, data ending before the end-of-block code) records 85 and
   returns the rows decoded until then (the rest white); a raster whose rows
   are all decoded needs no end-of-block code. flags: unused. */
PX6_API HGLOBAL PX6_CALL px6_ReadCALS(HPXIO source, DWORD* width, DWORD* height, DWORD flags);

/* ==== Photo CD (image packs and overview files) ==== */

/* The number of thumbnails of an overview file. 63: fewer than 12 bytes;
   64: not an overview file. reserved: unused. */
PX6_API DWORD PX6_CALL px6_GetPCDIndexImageCount(HPXIO source, DWORD reserved);
/* An image pack at resolution 1 (192 x 128) to 6 (6144 x 4096; values
   outside are clamped), turned upright by its rotation attribute: width *
   height R, G, B pixels, rows top-down; flags PX6_FORMAT_DIB: a packed
   24-bit DIB. 63: not an image pack or damaged residual data; 64: an
   overview file. */
PX6_API HGLOBAL PX6_CALL px6_ReadPCD(HPXIO source, DWORD* width, DWORD* height, DWORD resolution, DWORD flags);
/* Thumbnail `index` (192 x 128, turned upright) of an overview file, as
   px6_ReadPCD gives its pixels. 5: index not below the count; 64: not an
   overview file. */
PX6_API HGLOBAL PX6_CALL px6_ReadPCDIndex(HPXIO source, DWORD* width, DWORD* height, DWORD index, DWORD flags);

PX6_END_DECLS

#endif
