/* EXIF: readers of EXIF blocks (from JPEG and TIFF files, raw blocks and
   byte arrays) and writers that build EXIF blocks for JPEG APP1 segments. */
#ifndef PX6_EXIF_H
#define PX6_EXIF_H

#include "px6/px6_base.h"
#include "px6/px6_io.h"

PX6_BEGIN_DECLS

#ifdef __cplusplus
class CPXEXIFReader;
class CPXEXIFWriter;
#else
typedef struct CPXEXIFReader CPXEXIFReader;
typedef struct CPXEXIFWriter CPXEXIFWriter;
#endif
typedef CPXEXIFReader* HPXEXIFREADER;
typedef CPXEXIFWriter* HPXEXIFWRITER;

/* List masks of the reader queries (searched in this order). */
#define PX_EXIF_IFD0       0x0001u
#define PX_EXIF_EXIF       0x0002u
#define PX_EXIF_INTEROP    0x0004u
#define PX_EXIF_IFD1       0x0008u
#define PX_EXIF_GPS        0x0010u
#define PX_EXIF_MAKERNOTE  0x0020u
#define PX_EXIF_ALL        0x003Fu
/* Text forms of px6_EXIFGetTagList and the decimal form of rationals. */
#define PX_EXIF_LIST_SHORT 0x0100u /* "name, value" lines */
#define PX_EXIF_LIST_TYPES 0x0200u /* adds the type code to the long lines */
#define PX_EXIF_DECIMAL    0x0400u /* rationals as decimals */

/* Reader creation flags. */
#define PX_EXIF_READ_THUMBNAIL   0x1u
#define PX_EXIF_READ_MAKERNOTE   0x2u
#define PX_EXIF_READ_USERCOMMENT 0x4u
#define PX_EXIF_READ_RAWBLOCK    0x8u /* the source holds a raw EXIF block */

/* Writer creation flags. */
#define PX_EXIF_WRITE_BIGENDIAN  0x1u

/* Writer directories. */
#define PX_EXIF_DIR_IFD0    0u
#define PX_EXIF_DIR_IFD1    1u
#define PX_EXIF_DIR_EXIF    2u
#define PX_EXIF_DIR_INTEROP 3u
#define PX_EXIF_DIR_GPS     4u

/* Readers. A returned reader may come with PX_ERR_EXIFTHUMBNAIL or
   PX_ERR_EXIFMAKERNOTE as last error when a requested thumbnail or user
   comment could not be extracted. */
PX6_API HPXEXIFREADER PX6_CALL px6_EXIFCreateReader(HPXIO source, DWORD page, DWORD flags);
PX6_API HPXEXIFREADER PX6_CALL px6_EXIFCreateReaderFromByteArray(const BYTE* block, DWORD size, DWORD flags);
PX6_API BOOL PX6_CALL px6_EXIFDestroyReader(HPXEXIFREADER reader);

/* Queries. Text, value and record blocks are the caller's (GlobalFree). */
PX6_API BOOL PX6_CALL px6_EXIFGetString(HPXEXIFREADER reader, DWORD tag, DWORD mask, HGLOBAL* text, DWORD* length);
PX6_API BOOL PX6_CALL px6_EXIFGetTagData(HPXEXIFREADER reader, DWORD tag, DWORD mask, DWORD* type, HGLOBAL* values,
                                         DWORD* size);
PX6_API BOOL PX6_CALL px6_EXIFGetTagList(HPXEXIFREADER reader, HGLOBAL* text, DWORD* length, DWORD mask);
/* 8-byte records {WORD tag; BYTE list mask bit; BYTE type; DWORD count}. */
PX6_API BOOL PX6_CALL px6_EXIFGetTagListData(HPXEXIFREADER reader, HGLOBAL* records, DWORD* count, DWORD mask);
/* flags bit 0: the tag came from a TIFF directory; bit 1: big-endian. */
PX6_API BOOL PX6_CALL px6_EXIFGetTagPos(HPXEXIFREADER reader, DWORD tag, DWORD mask, LONG* entryOffset,
                                        LONG* offsetBase, DWORD* flags);
/* The thumbnail block stays the reader's: do not free it. */
PX6_API BOOL PX6_CALL px6_EXIFGetThumbnail(HPXEXIFREADER reader, HGLOBAL* block, DWORD* size);
/* The user comment (its 8-byte character-code prefix included) in a new
   block of the caller's, freed with GlobalFree. */
PX6_API BOOL PX6_CALL px6_EXIFGetUserComment(HPXEXIFREADER reader, HGLOBAL* block, DWORD* size);

/* Writers. */
PX6_API HPXEXIFWRITER PX6_CALL px6_EXIFCreateWriter(DWORD flags);
PX6_API BOOL PX6_CALL px6_EXIFDestroyWriter(HPXEXIFWRITER writer, DWORD reserved);
/* values NULL removes the tag; ASCII values are a zero-terminated text. */
PX6_API BOOL PX6_CALL px6_EXIFWriterAddTag(HPXEXIFWRITER writer, DWORD tag, DWORD type, DWORD count,
                                           const void* values, DWORD directory, DWORD reserved);
PX6_API BOOL PX6_CALL px6_EXIFCopyTagsToWriter(HPXEXIFWRITER writer, HPXEXIFREADER reader, DWORD reserved);
PX6_API BOOL PX6_CALL px6_EXIFSetThumbnailInWriter(HPXEXIFWRITER writer, const BYTE* jpegData, DWORD size,
                                                   DWORD reserved);
/* The block (four reserved bytes, then the APP1 payload: "Exif", 0, 0 and
   a little-endian TIFF structure) in a new block of the caller's. */
PX6_API BOOL PX6_CALL px6_EXIFWriteTags(HPXEXIFWRITER writer, HGLOBAL* block, DWORD* size, DWORD reserved);

PX6_END_DECLS

#endif
