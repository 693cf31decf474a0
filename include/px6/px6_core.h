/* Library set-up, threads, errors, callbacks, worker settings and SIMD switches. */
#ifndef PX6_CORE_H
#define PX6_CORE_H

#include "px6_base.h"

PX6_BEGIN_DECLS

/* thread state */
PX6_API void PX6_CALL px6_ThreadExit(void);
PX6_API BOOL PX6_CALL px6_ThreadHasTLS(void);

/* errors and callbacks */
PX6_API DWORD PX6_CALL px6_GetLastError(void);
PX6_API void PX6_CALL px6_SetLastError(DWORD code, const char* functionName);
PX6_API void PX6_CALL px6_GetErrorList(HGLOBAL* block, DWORD* size, DWORD reserved);
PX6_API void PX6_CALL px6_SetCallback(ProgressCallback callback, UINT_PTR user);
PX6_API ProgressCallback PX6_CALL px6_GetCallback(UINT_PTR* user);
PX6_API void PX6_CALL px6_SetErrorCallback(ErrorCallback callback, UINT_PTR user);
PX6_API void PX6_CALL px6_SetFileReadAllocCallbacks(FileReadAllocProc allocProc, FileReadReallocProc reallocProc,
                                                    FileReadFreeProc freeProc, UINT_PTR user);

/* set-up and settings */
#define PX6_INIT_NO_WORKER_POOL 0x1u
PX6_API void PX6_CALL px6_Initialize(void* reserved);
PX6_API void PX6_CALL px6_InitializeEx(void* reserved, DWORD flags);
PX6_API void PX6_CALL px6_Exit(void);
PX6_API void PX6_CALL px6_SetWorkerThreadCount(DWORD count);
PX6_API void PX6_CALL px6_SetWorkerThreadPoolSize(DWORD count);
PX6_API void PX6_CALL px6_SetWorkerThreadTimeout(DWORD milliseconds);
PX6_API void PX6_CALL px6_SetWorkerThreadCallbackFrequency(DWORD milliseconds);
PX6_API void PX6_CALL px6_SetDebugMessageLevel(DWORD level);

/* SIMD features: 0 MMX, 1 SSE, 2 SSE2, 3 SSE3, 4 SSSE3, 5 SSE4.1, 6 SSE4.2,
   7 AES, 8 AVX, 9 AVX2; 20 AMD MMX extensions, 21 3DNow!, 22 3DNow!
   extensions, 23 SSE4a, 24 XOP. */
PX6_API DWORD PX6_CALL px6_GetSIMDSupport(DWORD feature);
PX6_API void PX6_CALL px6_DisableSIMDSupport(DWORD feature);
PX6_API void PX6_CALL px6_EnableSIMDFunctions(BOOL enable);

/* version text "PX 6.0.1.10", zero-padded to 20 bytes */
PX6_API void PX6_CALL px6_GetPixmoraVersion(char* buffer);

/* byte order */
PX6_API void PX6_CALL px6_SwapLong(DWORD* value);
PX6_API void PX6_CALL px6_SwapShort(WORD* value);

PX6_END_DECLS

#endif
