/* px6 - the generic image reader: any supported file into one layout. */
#ifndef PX6_READ_IMAGE_H
#define PX6_READ_IMAGE_H

#include <windows.h>

#include "px6/px6_base.h"
#include "px6/px6_io.h"

PX6_BEGIN_DECLS

/* Modes of px6_ReadImage. Any other mode gives 24-bit R, G, B rows. */
#define PX6_READIMAGE_RGB    0u /* 24-bit R, G, B rows */
#define PX6_READIMAGE_RGBA   1u /* 32-bit R, G, B, A rows */
#define PX6_READIMAGE_DIB    2u /* a packed DIB at the file's depth; width and height from its header */
#define PX6_READIMAGE_1BIT   3u /* 1-bit rows of (width + 7) / 8 bytes, leftmost pixel in the top bit */
/* Flags of px6_ReadImage. */
#define PX6_READIMAGE_NO_ORIENT 0x1u /* JPEG images as stored, not turned by their EXIF orientation */

/* Reads a file of any supported format: the format is found from the data,
   then from the name's extension (file sources). Rows are top-down and
   packed. The block is always a global block (GlobalFree), whatever
   allocation callbacks are set. Errors: 5 NULL arguments, 38 invalid
   source, 2 format not recognised, 52 password-protected QOR file, 47 PSD
   depth, else the code of the format's reader. Metafiles are read only
   from file sources (5 otherwise). */
PX6_API HGLOBAL PX6_CALL px6_ReadImage(HPXIO source, DWORD* width, DWORD* height, DWORD mode, DWORD flags);
/* The file as a device-dependent bitmap of the screen (no palette). The
   other arguments are not used. Errors are recorded as px6_ReadImage's. */
PX6_API HBITMAP PX6_CALL px6_ReadImageToHBITMAP(HPXIO source, DWORD reserved1, DWORD reserved2, DWORD reserved3);
/* The background colour and the sizes the generic reader passes to the
   metafile reader (defaults 0, 100, 100), for the calling thread. */
PX6_API void PX6_CALL px6_SetDefaultMetafileInfo(DWORD backgroundColour, DWORD width, DWORD height);

PX6_END_DECLS

#endif
