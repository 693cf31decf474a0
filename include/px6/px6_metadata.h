/* Metadata: Photoshop image resources (resource managers, the thread's PSD
   output block), IPTC datasets (readers and writers) and the ICC profile
   embedded in JPEG, PNG, TIFF and PSD files. */
#ifndef PX6_METADATA_H
#define PX6_METADATA_H

#include "px6/px6_base.h"
#include "px6/px6_io.h"

PX6_BEGIN_DECLS

#ifdef __cplusplus
class CPXPSDResourceManager;
class CPXIPTCMain;
#else
typedef struct CPXPSDResourceManager CPXPSDResourceManager;
typedef struct CPXIPTCMain CPXIPTCMain;
#endif
typedef CPXPSDResourceManager* HPXPSDRESOURCES;
typedef CPXIPTCMain* HPXIPTC;

/* ---- Photoshop image resources ---- */

/* Flags of px6_ExportPSDResourceBlock. */
#define PX_PSDRES_EXPORT_LENGTH 0x1u /* a big-endian u32 block size (counting itself) in front */
#define PX_PSDRES_EXPORT_PREFIX 0x2u /* "Photoshop 3.0" and a zero byte in front of the resources */
/* Flag of the fill functions: count the resources, keep none. */
#define PX_PSDRES_EXAMINE_ONLY  0x1u
/* Modes of px6_ExaminePhotoshopResources. */
#define PX_PSDRES_ANY           0u   /* TRUE when at least one resource was read */
#define PX_PSDRES_HAS_IPTC      1u   /* TRUE when resource 1028 (IPTC) is present */

PX6_API HPXPSDRESOURCES PX6_CALL px6_InitializePSDResourceManager(DWORD reserved);
PX6_API BOOL PX6_CALL px6_DestroyPSDResourceManager(HPXPSDRESOURCES manager);
PX6_API BOOL PX6_CALL px6_AddPSDResource(HPXPSDRESOURCES manager, DWORD id, const BYTE* data, DWORD size,
                                         const char* name, DWORD reserved);
PX6_API BOOL PX6_CALL px6_RemovePSDResource(HPXPSDRESOURCES manager, DWORD id, DWORD reserved);
PX6_API BOOL PX6_CALL px6_CopyPSDResourceManager(HPXPSDRESOURCES source, HPXPSDRESOURCES destination,
                                                 DWORD reserved);
/* The data of the first resource with the id (no block when it is empty) and
   its name (a zero-ended text; nameSize leaves the zero out). */
PX6_API BOOL PX6_CALL px6_GetPSDResource(HPXPSDRESOURCES manager, DWORD id, HGLOBAL* data, DWORD* size,
                                         HGLOBAL* name, DWORD* nameSize, DWORD reserved);
/* The ids in list order, as WORD values. */
PX6_API BOOL PX6_CALL px6_GetPSDResourceList(HPXPSDRESOURCES manager, HGLOBAL* ids, DWORD* count, DWORD reserved);
PX6_API BOOL PX6_CALL px6_ExportPSDResourceBlock(HPXPSDRESOURCES manager, HGLOBAL* block, DWORD* size,
                                                 DWORD flags);
PX6_API BOOL PX6_CALL px6_FillPSDResourceManagerFromByteArray(HPXPSDRESOURCES manager, const BYTE* data,
                                                              DWORD size, DWORD flags);
/* The resource block of a JPEG (APP13), TIFF (tag 34377 of the page) or PSD
   file. */
PX6_API BOOL PX6_CALL px6_FillPSDResourceManagerFromSource(HPXPSDRESOURCES manager, HPXIO source, DWORD page,
                                                           DWORD flags);
PX6_API BOOL PX6_CALL px6_ExaminePhotoshopResources(const BYTE* data, DWORD size, DWORD mode);
/* The image-resource section of the next PSD file written on this thread. */
PX6_API BOOL PX6_CALL px6_SetPSDOutputResourceBlock(const BYTE* data, DWORD size);

/* ---- IPTC ---- */

/* Flag of px6_IPTCGetTagList: "name, value" lines of the known datasets
   instead of "record,dataset,index" lines. */
#define PX_IPTC_LIST_NAMED      0x100u
/* Flags of px6_IPTCExport: leave out a part of the block. */
#define PX_IPTC_NO_PREFIX       0x1u /* "Photoshop 3.0" and its zero byte */
#define PX_IPTC_NO_RESOURCE     0x2u /* the 8BIM header of resource 1028 */
#define PX_IPTC_NO_LENGTH       0x4u /* the u32 size of the datasets */

PX6_API HPXIPTC PX6_CALL px6_IPTCInitialize(HPXIO source, DWORD page, DWORD reserved);
PX6_API HPXIPTC PX6_CALL px6_IPTCInitializeFromByteArray(const BYTE* data, DWORD size, DWORD reserved);
PX6_API BOOL PX6_CALL px6_IPTCRelease(HPXIPTC iptc);
/* A copy of the value of the index-th repetition of (record, dataset); FALSE
   with error 59 when it is not present. */
PX6_API BOOL PX6_CALL px6_IPTCGetTag(HPXIPTC iptc, DWORD record, DWORD dataset, DWORD index, HGLOBAL* value,
                                     DWORD* size);
PX6_API BOOL PX6_CALL px6_IPTCGetTagList(HPXIPTC iptc, HGLOBAL* text, DWORD* size, DWORD flags);
/* Writers are HGLOBAL handles, freed by px6_IPTCWriteDestroy. */
PX6_API HGLOBAL PX6_CALL px6_IPTCWriteInit(void);
PX6_API BOOL PX6_CALL px6_IPTCWriteAddTagData(HGLOBAL writer, DWORD record, DWORD dataset, const BYTE* value,
                                              DWORD size);
PX6_API BOOL PX6_CALL px6_IPTCWriteRemoveTag(HGLOBAL writer, DWORD record, DWORD dataset);
PX6_API BOOL PX6_CALL px6_IPTCWriteDestroy(HGLOBAL writer);
PX6_API BOOL PX6_CALL px6_IPTCCopyTagsFromInputToOutput(HGLOBAL writer, HPXIPTC iptc, DWORD reserved);
PX6_API BOOL PX6_CALL px6_IPTCExport(HGLOBAL writer, HGLOBAL* block, DWORD* size, DWORD flags);

/* ---- embedded ICC profile ---- */

/* The profile of a JPEG, PNG, TIFF (the page given) or PSD file in a new
   block of exactly its size. */
PX6_API BOOL PX6_CALL px6_GetICCProfile(HPXIO source, DWORD page, HGLOBAL* profile, DWORD* size, DWORD reserved);

PX6_END_DECLS

#endif
