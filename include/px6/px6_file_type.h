/* File-type guessing from a data source's signature bytes. */
#ifndef PX6_FILE_TYPE_H
#define PX6_FILE_TYPE_H

#include "px6_base.h"
#include "px6_io.h"

PX6_BEGIN_DECLS

/* Results of px6_GuessFileType. */
#define PX6_FILETYPE_UNKNOWN         0u
#define PX6_FILETYPE_BMP             1u
#define PX6_FILETYPE_GIF             2u
#define PX6_FILETYPE_JPEG            3u
#define PX6_FILETYPE_PNG             4u
#define PX6_FILETYPE_PCX             5u
#define PX6_FILETYPE_TIFF            6u
#define PX6_FILETYPE_WMF             7u
#define PX6_FILETYPE_EMF             8u
#define PX6_FILETYPE_ZEV             9u
#define PX6_FILETYPE_PSD            10u
#define PX6_FILETYPE_QOR            11u /* first signature form ("QOR" 0x01) */
#define PX6_FILETYPE_QORU           12u /* second signature form ("QORU") */
#define PX6_FILETYPE_WBMP           13u
#define PX6_FILETYPE_TGA            14u
#define PX6_FILETYPE_PCD_OVERVIEW   15u
#define PX6_FILETYPE_PCD_IMAGE      16u
#define PX6_FILETYPE_JP2            17u /* JPEG 2000 file or codestream */
#define PX6_FILETYPE_J2K_AT4        18u /* JPEG 2000 codestream starting at offset 4 */
#define PX6_FILETYPE_OLE            19u
#define PX6_FILETYPE_PBM            20u
#define PX6_FILETYPE_PGM            21u
#define PX6_FILETYPE_PPM            22u
#define PX6_FILETYPE_CALS           23u
#define PX6_FILETYPE_ICO            24u

/* The type of the data in source, from its first bytes, then the file
   name's extension, the TGA footer and the Photo CD marker at byte 2048.
   The source is left wherever the last read left it. 0 with error 3 when
   the source could not be read where the guess had to read. */
PX6_API DWORD PX6_CALL px6_GuessFileType(HPXIO source);

PX6_END_DECLS

#endif
