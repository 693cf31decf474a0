/* Data sources and destinations, and the extension hook table. */
#ifndef PX6_IO_H
#define PX6_IO_H

#include "px6_base.h"

PX6_BEGIN_DECLS

/* A data source or destination, as the px6_Open* exports return it. Every
   reader takes a source and every writer a destination; close it with
   px6_CloseSource or px6_CloseDest. */
#ifdef __cplusplus
class CPXIO;
#else
typedef struct CPXIO CPXIO;
#endif
typedef CPXIO* HPXIO;

/* Seek origins. */
#define PX6_SEEK_START 0u
#define PX6_SEEK_CURRENT 1u
#define PX6_SEEK_END 2u

/* Option of px6_OpenNullDest: reads succeed and deliver zero bytes. */
#define PX6_NULLDEST_READ_ZEROS 0x1u

/* Callbacks of a user source or destination (px6_OpenUserSource,
   px6_OpenUserDest). Non-zero means success unless said otherwise. */
typedef BOOL(PX6_CALL* UserIOOpenProc)(UINT_PTR user);        /* called once when opened */
typedef DWORD(PX6_CALL* UserIOReadProc)(void* buffer, DWORD count, UINT_PTR user); /* bytes read */
typedef BOOL(PX6_CALL* UserIOWriteProc)(const void* buffer, DWORD count, UINT_PTR user);
/* origin 0 from the start, 1 from the position, 2 from the end */
typedef BOOL(PX6_CALL* UserIOSeekProc)(LONG offset, DWORD origin, UINT_PTR user);
typedef BOOL(PX6_CALL* UserIOGetPosProc)(UINT_PTR user, DWORD* position);
typedef BOOL(PX6_CALL* UserIOGetSizeProc)(UINT_PTR user, DWORD* size);
typedef BOOL(PX6_CALL* UserIOEofProc)(UINT_PTR user); /* TRUE at the end */
typedef BOOL(PX6_CALL* UserIOCloseProc)(UINT_PTR user);

/* opening: the handle, or NULL (see px6_GetLastError) */
PX6_API HPXIO PX6_CALL px6_OpenFileSource(const char* path);
PX6_API HPXIO PX6_CALL px6_OpenFileSourceW(LPCWSTR path);
/* append: an existing file keeps its content (position at the start); a
   missing file is created. Without append the file is truncated. */
PX6_API HPXIO PX6_CALL px6_OpenFileDest(const char* path, BOOL append);
PX6_API HPXIO PX6_CALL px6_OpenFileDestW(LPCWSTR path, BOOL append);
PX6_API HPXIO PX6_CALL px6_OpenMemorySource(const void* buffer, DWORD size);
PX6_API HPXIO PX6_CALL px6_OpenMemoryDest(void* buffer, DWORD size, BOOL append);
PX6_API HPXIO PX6_CALL px6_OpenDynamicMemoryDest(BOOL append);
PX6_API HPXIO PX6_CALL px6_OpenNullDest(DWORD options);
/* The caller's handle stays open and belongs to the caller. */
PX6_API HPXIO PX6_CALL px6_OpenHandleSource(HANDLE handle);
PX6_API HPXIO PX6_CALL px6_OpenHandleDest(HANDLE handle, BOOL append);
PX6_API HPXIO PX6_CALL px6_OpenUserSource(UserIOOpenProc openProc, UserIOReadProc readProc, UserIOSeekProc seekProc,
                                          UserIOGetPosProc getPosProc, UserIOGetSizeProc getSizeProc,
                                          UserIOEofProc eofProc, UserIOCloseProc closeProc, UINT_PTR user);
PX6_API HPXIO PX6_CALL px6_OpenUserDest(UserIOOpenProc openProc, UserIOWriteProc writeProc, UserIOReadProc readProc,
                                        UserIOSeekProc seekProc, UserIOGetPosProc getPosProc,
                                        UserIOGetSizeProc getSizeProc, UserIOEofProc eofProc,
                                        UserIOCloseProc closeProc, BOOL append, UINT_PTR user);

/* closing: the position (source) or size (destination) before closing */
PX6_API DWORD PX6_CALL px6_CloseSource(HPXIO source);
PX6_API DWORD PX6_CALL px6_CloseDest(HPXIO dest);

/* access */
PX6_API DWORD PX6_CALL px6_Read(HPXIO io, void* buffer, DWORD count);
PX6_API BOOL PX6_CALL px6_Write(HPXIO io, const void* buffer, DWORD count);
PX6_API BOOL PX6_CALL px6_Seek(HPXIO io, LONG offset, DWORD origin);
PX6_API BOOL PX6_CALL px6_GetPos(HPXIO io, DWORD* position);
PX6_API BOOL PX6_CALL px6_GetSize(HPXIO io, DWORD* size);
PX6_API BOOL PX6_CALL px6_EOF(HPXIO io);

/* TRUE when the handle is an open source or destination of this library.
   The NoErr form records nothing and needs no thread state. */
PX6_API BOOL PX6_CALL px6_IsValidManager(HPXIO io);
PX6_API BOOL PX6_CALL px6_IsValidManagerNoErr(HPXIO io);

/* ---- extension hook table ---- */

typedef DWORD(PX6_CALL* ExtHookReadProc)(HPXIO io, void* buffer, DWORD count);
typedef BOOL(PX6_CALL* ExtHookWriteProc)(HPXIO io, const void* buffer, DWORD count);
typedef BOOL(PX6_CALL* ExtHookSeekProc)(HPXIO io, LONG offset, DWORD origin);
typedef BOOL(PX6_CALL* ExtHookTellProc)(HPXIO io, DWORD* position);
typedef BOOL(PX6_CALL* ExtHookSizeProc)(HPXIO io, DWORD* size);
typedef BOOL(PX6_CALL* ExtHookEofProc)(HPXIO io);
typedef ProgressCallback(PX6_CALL* ExtHookGetProgressProc)(UINT_PTR* user);
typedef void(PX6_CALL* ExtHookGetAllocProc)(FileReadAllocProc* allocProc, FileReadReallocProc* reallocProc,
                                            FileReadFreeProc* freeProc, UINT_PTR* user);
typedef void(PX6_CALL* ExtHookSetLastErrorProc)(DWORD code);
/* The calling thread's JPEG output settings and lists; 1 when the answer
   was written to out, 0 otherwise. */
typedef DWORD(PX6_CALL* ExtHookQueryProc)(LONG selector, DWORD index, void* out);

/* Query selectors. */
#define PX6_EXTQ_MARKER_COUNT 0      /* DWORD */
#define PX6_EXTQ_MARKER_LENGTH 1     /* index: DWORD */
#define PX6_EXTQ_MARKER_ID 2         /* index: DWORD marker code */
#define PX6_EXTQ_MARKER_DATA 3       /* index: the data bytes */
#define PX6_EXTQ_COMMENT_COUNT 4     /* DWORD */
#define PX6_EXTQ_COMMENT_LENGTH 5    /* index: DWORD text length + 1 */
#define PX6_EXTQ_COMMENT_TEXT 6      /* index: the text and its zero */
#define PX6_EXTQ_ICC_LENGTH 7        /* DWORD */
#define PX6_EXTQ_ICC_DATA 8          /* the profile bytes */
#define PX6_EXTQ_DCT_SCALE 9         /* DWORD[2]: numerator, denominator */
#define PX6_EXTQ_SMOOTHING 10        /* DWORD */
#define PX6_EXTQ_DOWNSAMPLE 11       /* DWORD[20], only once factors were set */
#define PX6_EXTQ_DCT_METHOD 12       /* DWORD */

/* The table that px6_GetExtHook returns, in a zero-filled fixed global
   block that the caller frees with GlobalFree. Every cell is pointer-sized
   (48 bytes on the 32-bit target). The entries act on the calling thread's
   state when they are called. */
typedef struct ExtHookTable {
    UINT_PTR size;  /* sizeof(ExtHookTable) */
    UINT_PTR value; /* the value given to px6_GetExtHook */
    ExtHookReadProc read;
    ExtHookWriteProc write;
    ExtHookSeekProc seek;
    ExtHookTellProc tell;
    ExtHookSizeProc getSize;
    ExtHookEofProc eof;
    ExtHookGetProgressProc getProgressCallback;
    ExtHookGetAllocProc getAllocCallbacks;
    ExtHookSetLastErrorProc setLastError;
    ExtHookQueryProc query;
} ExtHookTable;

PX6_API HGLOBAL PX6_CALL px6_GetExtHook(UINT_PTR value);

PX6_END_DECLS

#endif
