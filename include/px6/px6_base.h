/* Export macros and the callback types shared by every export family. */
#ifndef PX6_BASE_H
#define PX6_BASE_H

#include <windows.h>

#if defined(_WIN32)
#if defined(PX6_BUILDING) || defined(PX6_STATIC)
/* The DLL's export table comes from its generated module-definition file,
   which gives every export its name; nothing is exported by attribute.
   PX6_STATIC: the caller links the library's objects statically. */
#define PX6_API
#else
#define PX6_API __declspec(dllimport)
#endif
#if defined(_M_IX86) || defined(__i386__)
#define PX6_CALL __stdcall
#else
#define PX6_CALL
#endif
#else
#define PX6_API __attribute__((visibility("default")))
#define PX6_CALL
#endif

#ifdef __cplusplus
#define PX6_BEGIN_DECLS extern "C" {
#define PX6_END_DECLS }
#else
#define PX6_BEGIN_DECLS
#define PX6_END_DECLS
#endif

PX6_BEGIN_DECLS

/* Progress: called with (done, total, user); returning 0 cancels the
   operation, which then fails with PX_ERR_CANCELLED. */
typedef INT(PX6_CALL* ProgressCallback)(DWORD done, DWORD total, UINT_PTR user);

/* Error: called on the recording thread with (code, export name, user). */
typedef void(PX6_CALL* ErrorCallback)(DWORD code, const char* functionName, UINT_PTR user);

/* File-read allocation callbacks: where codecs get the blocks they return. */
typedef void*(PX6_CALL* FileReadAllocProc)(DWORD size, UINT_PTR user);
typedef void*(PX6_CALL* FileReadReallocProc)(void* block, DWORD size, UINT_PTR user);
typedef BOOL(PX6_CALL* FileReadFreeProc)(void* block, UINT_PTR user);

PX6_END_DECLS

#endif
