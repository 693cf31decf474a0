/* JPEG reading and writing, JPEG settings, marker and comment lists, and the
   output ICC profile that the writers embed. */
#ifndef PX6_JPEG_H
#define PX6_JPEG_H

#include "px6_base.h"
#include "px6_io.h"
#include "px6_resolution.h"

PX6_BEGIN_DECLS

/* Objects of the line reader and the line writer. */
typedef struct JpegReadHandle JpegReadHandle;
typedef struct JpegWriteHandle JpegWriteHandle;

/* Called after every pass of a progressive-display read: (pixels, width,
   height, bits per pixel, scan index, user); 0 stops after this pass. */
typedef INT(PX6_CALL* JpegProgressiveReadCallback)(void* pixels, DWORD width, DWORD height, DWORD bitsPerPixel,
                                                   DWORD scanIndex, UINT_PTR user);

/* DCT methods of px6_SetJPGDCT (anything else keeps the slow integer one). */
#define PX6_JPG_DCT_ISLOW 1u
#define PX6_JPG_DCT_IFAST 2u
#define PX6_JPG_DCT_FLOAT 3u

/* Flags of the readers. */
#define PX6_JPGREAD_CMYK32      0x01u /* CMYK and YCCK files: 32-bit C, M, Y, K instead of 24-bit RGB */
#define PX6_JPGREAD_FILE_DEPTH  0x02u /* whole-image reader only: depth from the file */
#define PX6_JPGREAD_KEEP_YCBCR  0x04u /* deliver Y, Cb, Cr instead of R, G, B */
#define PX6_JPGREAD_SEEK_BACK   0x10u /* leave the source just behind the end-of-image marker */
#define PX6_JPGREAD_BUFFERED    0x20u /* whole-image reader only: progressive display */

/* Flags of the writers. */
#define PX6_JPGWRITE_PROGRESSIVE 0x01u
#define PX6_JPGWRITE_YCCK        0x02u /* 32-bit rows are Y, Cb, Cr, K */
#define PX6_JPGWRITE_BOTTOM_UP   0x04u /* px6_WriteJPG: the last row in memory is the top row */
#define PX6_JPGWRITE_BGR         0x08u /* 24-bit rows are B, G, R (the caller's rows are not changed) */
#define PX6_JPGWRITE_YCBCR       0x10u /* 24-bit rows are Y, Cb, Cr */
#define PX6_JPGWRITE_NO_JFIF     0x20u /* no JFIF APP0 header */

/* ---- per-thread settings (record 0) ---- */
PX6_API void PX6_CALL px6_SetJPGDCT(DWORD method);
/* capped at 100 */
PX6_API void PX6_CALL px6_SetJPGSmoothingFactor(DWORD factor);
/* decoder output scale numerator / denominator (libjpeg picks the nearest supported) */
PX6_API void PX6_CALL px6_SetJPGDCTScaleFactors(DWORD numerator, DWORD denominator);
/* 10 horizontal and 10 vertical sampling factors, each clamped to 1..4, for
   the components of later writes. A NULL array is error 5 and returns the
   writer to libjpeg's default factors. */
PX6_API void PX6_CALL px6_SetJPGDownsampleFactors(const DWORD* horizontal, const DWORD* vertical);
PX6_API void PX6_CALL px6_SetJPGProgressiveReadCallback(JpegProgressiveReadCallback callback, UINT_PTR user);

/* ---- header query and line reader ---- */
/* Size, bits per pixel (8, 24 or 32), libjpeg colour space (0 unknown,
   1 gray, 2 RGB, 3 YCbCr, 4 CMYK, 5 YCCK), coding (bit 0 progressive, bit 1
   arithmetic) and JFIF density (1, 1, unit 0 without JFIF). colorSpace,
   coding and resolution may be NULL. */
PX6_API BOOL PX6_CALL px6_GetJPGDims(HPXIO source, DWORD* width, DWORD* height, DWORD* bitsPerPixel,
                                     DWORD* colorSpace, DWORD* coding, ResolutionInfo* resolution, DWORD reserved);
/* bitsPerPixel 8 (gray files), 24 or 32 (CMYK with PX6_JPGREAD_CMYK32).
   width and height receive the output size after scaling. */
PX6_API JpegReadHandle* PX6_CALL px6_InitReadJPGLines(HPXIO source, DWORD* width, DWORD* height, DWORD bitsPerPixel,
                                                      DWORD flags);
/* The next row, top to bottom, into row (width * bytes per pixel);
   rowIndex receives its index. Error 24 after the last row. */
PX6_API BOOL PX6_CALL px6_ReadNextJPGLine(JpegReadHandle* handle, BYTE* row, DWORD* rowIndex);
/* Finishes and frees the reader (0 with error 3 when rows were left unread). */
PX6_API BOOL PX6_CALL px6_DestroyReadJPGLines(JpegReadHandle* handle);

/* ---- writer ---- */
/* bitsPerPixel 8 (gray), 24 (RGB) or 32 (CMYK); quality 1 to 100;
   resolution may be NULL (1, 1, no unit). The thread's output comments,
   markers and ICC profile go into the header. */
PX6_API JpegWriteHandle* PX6_CALL px6_InitWriteJPGLines(HPXIO dest, DWORD width, DWORD height, DWORD quality,
                                                        DWORD bitsPerPixel, const ResolutionInfo* resolution,
                                                        DWORD flags);
PX6_API BOOL PX6_CALL px6_WriteNextJPGLine(JpegWriteHandle* handle, const BYTE* row);
/* Finishes the file and frees the writer (0 with error 4 when it failed). */
PX6_API BOOL PX6_CALL px6_DestroyWriteJPGLines(JpegWriteHandle* handle);
/* The whole buffer; the destination's size after writing, or 0 on failure
   (also when cancelled by the progress callback). */
PX6_API DWORD PX6_CALL px6_WriteJPG(HPXIO dest, const BYTE* pixels, DWORD width, DWORD height, DWORD bitsPerPixel,
                                    DWORD stride, DWORD quality, const ResolutionInfo* resolution, DWORD flags);

/* ---- marker and comment lists of the thread ----
   Input lists hold what the last px6_ReadJPGMarkers found: comments, and the
   APP1 to APP14 segments whole (0xFF, code, two length bytes, payload).
   Output lists are written by every later JPEG write until cleared; output
   markers hold their payload only. Blocks are freed with GlobalFree. */
PX6_API BOOL PX6_CALL px6_ReadJPGMarkers(HPXIO source, DWORD reserved);
PX6_API DWORD PX6_CALL px6_GetJPGInputMarkerCount(void);
PX6_API BOOL PX6_CALL px6_GetJPGInputMarkerInfo(DWORD index, DWORD* length, DWORD* markerCode);
PX6_API BOOL PX6_CALL px6_GetJPGInputMarker(DWORD index, HGLOBAL* block, DWORD* length, DWORD* markerCode);
PX6_API DWORD PX6_CALL px6_GetJPGInputTextCount(void);
/* the comment and a terminating zero byte, or NULL */
PX6_API HGLOBAL PX6_CALL px6_GetJPGInputText(DWORD index);
PX6_API DWORD PX6_CALL px6_GetJPGOutputMarkerCount(void);
PX6_API BOOL PX6_CALL px6_GetJPGOutputMarker(DWORD index, HGLOBAL* block, DWORD* length, DWORD* markerCode);
/* length 0 or NULL data stores nothing and is error 5 */
PX6_API BOOL PX6_CALL px6_AddJPGOutputMarker(const BYTE* data, DWORD length, DWORD markerCode);
/* replaces the data of the first output marker with that code, or adds one */
PX6_API BOOL PX6_CALL px6_ReplaceJPGOutputMarker(DWORD markerCode, const BYTE* data, DWORD length, DWORD reserved);
PX6_API BOOL PX6_CALL px6_SetJPGOutputMarker(DWORD index, const BYTE* data, DWORD length, DWORD markerCode);
PX6_API BOOL PX6_CALL px6_AddJPGOutputText(const char* text);
/* output lists := copies of the input lists (markers without their four header bytes) */
PX6_API BOOL PX6_CALL px6_CopyJPGInputMetadataToOutputMetadata(void);
PX6_API BOOL PX6_CALL px6_ClearJPGInputMarkers(void);
PX6_API BOOL PX6_CALL px6_ClearJPGInputText(void);
PX6_API BOOL PX6_CALL px6_ClearJPGOutputMarkers(void);
PX6_API BOOL PX6_CALL px6_ClearJPGOutputText(void);

/* ---- output ICC profile ----
   The profile that every later JPEG, PNG and TIFF write of the thread
   embeds (in a JPEG as APP2 chunks of at most 65519 profile bytes, at most
   255 chunks). NULL or length 0 clears it. */
PX6_API BOOL PX6_CALL px6_SetOutputICCProfile(const BYTE* data, DWORD length, DWORD reserved);

/* ---- whole-image reading ---- */
/* Flags of px6_ReadJPG beyond the reader flags above. */
#define PX6_JPGREAD_DIB         0x02u /* a packed DIB (8-bit gray or 24-bit); depth from the file */
#define PX6_JPGREAD_ALIGNED_BGR 0x08u /* rows padded to 4 bytes, 24-bit RGB as B G R; not with PX6_JPGREAD_DIB */
#define PX6_JPGREAD_ORIENT      0x40u /* turn upright from the EXIF orientation (not with 0x08 or 0x20) */
/* The whole image in one block (GlobalFree it, or the caller's allocation
   callbacks' block); width and height receive the delivered size. After a
   cancellation (14) or a row failure (3) the rows read so far are returned
   with that error recorded. */
PX6_API HGLOBAL PX6_CALL px6_ReadJPG(HPXIO source, DWORD* width, DWORD* height, DWORD bitsPerPixel, DWORD flags);

/* ---- marker-stream copier ---- */
#define PX6_JPGCOPY_KEEP_COM    0x001u
#define PX6_JPGCOPY_KEEP_APPN   0x002u /* APP1 to APP15 */
#define PX6_JPGCOPY_PAST_SOF    0x004u /* insert just before the first SOS */
#define PX6_JPGCOPY_DROP_APP1   0x008u
#define PX6_JPGCOPY_DROP_APP13  0x010u
#define PX6_JPGCOPY_DROP_APP2   0x020u
#define PX6_JPGCOPY_REPLACE     0x040u /* replace APP1..APP15 one for one by the output markers */
#define PX6_JPGCOPY_KEEP_APP0   0x080u
#define PX6_JPGCOPY_ICC         0x400u /* insert the output ICC profile */
/* Copies the stream, filtering the header's segments and inserting the
   thread's output comments, ICC chunks and output markers. Errors: 3 the
   source ends inside the header, 4 a write failed, 5 an output payload over
   65533 bytes, 9 a header that cannot be followed, 17 an empty marker slot,
   76 a replace-mode marker that is not APP1 to APP15. */
PX6_API BOOL PX6_CALL px6_CopyJPGWithNewMarkers(HPXIO source, HPXIO dest, DWORD flags);

/* ---- lossless transforms ----
   Codes (low byte of the flags): 1 flip horizontal, 2 flip vertical,
   3 transverse, 4 transpose, 5 rotate 90 clockwise, 6 rotate 180,
   7 rotate 270 clockwise, 8 crop (px6_JPGTransformCrop); others copy. */
#define PX6_JPGXFORM_FLIP_H      1u
#define PX6_JPGXFORM_FLIP_V      2u
#define PX6_JPGXFORM_TRANSVERSE  3u
#define PX6_JPGXFORM_TRANSPOSE   4u
#define PX6_JPGXFORM_ROT90       5u
#define PX6_JPGXFORM_ROT180      6u
#define PX6_JPGXFORM_ROT270      7u
#define PX6_JPGXFORM_CROP        8u
#define PX6_JPGXFORM_GRAY        0x100u /* keep only the luminance */
#define PX6_JPGXFORM_NO_TRIM     0x200u /* keep partial edge blocks (left unmirrored) */
#define PX6_JPGXFORM_PROGRESSIVE 0x400u
/* MCU size in pixels of a source. */
PX6_API BOOL PX6_CALL px6_GetJPGMCUSize(HPXIO source, DWORD* mcuWidth, DWORD* mcuHeight);
/* 1 when the transform of that code loses no edge pixels. */
PX6_API BOOL PX6_CALL px6_JPGCanDoLosslessTransform(HPXIO source, BYTE code);
/* 1 when the destination holds the transformed file; 0 on failure (9) and
   after a cancellation (14, the destination then still a complete file). */
PX6_API BOOL PX6_CALL px6_JPGTransform(HPXIO source, HPXIO dest, DWORD flags);
/* Crop to the rectangle (the flag bits above the code byte apply); a
   negative left or top is measured from the right or bottom edge. */
PX6_API BOOL PX6_CALL px6_JPGTransformCrop(HPXIO source, HPXIO dest, const RECT* rect, DWORD flags);

PX6_END_DECLS

#endif
