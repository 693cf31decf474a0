/*
 * Kernel layer of the Win32 stand-in: global memory, thread-local storage,
 * critical sections, events and waits, threads, time, debug output and
 * rectangle arithmetic.
 *
 * Handles of events and threads are kernel objects of the stand-in; they are
 * waitable with WaitForSingleObject / WaitForMultipleObjects and closed with
 * CloseHandle. GMEM_FIXED blocks are plain pointers (the handle is the
 * pointer).
 */
#ifndef PX6_WIN32COMPAT_KERNEL_H
#define PX6_WIN32COMPAT_KERNEL_H

#include "types.h"

W32_BEGIN_DECLS

/* ---- global memory ---- */
#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

W32API HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
W32API HGLOBAL WINAPI GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);
W32API HGLOBAL WINAPI GlobalFree(HGLOBAL mem);
W32API SIZE_T WINAPI GlobalSize(HGLOBAL mem);
W32API LPVOID WINAPI GlobalLock(HGLOBAL mem);
W32API BOOL WINAPI GlobalUnlock(HGLOBAL mem);

/* The process heap (HeapAlloc and friends) over the same allocator. */
#define HEAP_ZERO_MEMORY 0x00000008u
W32API HANDLE WINAPI GetProcessHeap(void);
W32API LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
W32API BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, LPVOID mem);

/* ---- errors ---- */
#define ERROR_SUCCESS 0u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_INVALID_PARAMETER 87u
W32API DWORD WINAPI GetLastError(void);
W32API void WINAPI SetLastError(DWORD code);

/* ---- thread-local storage ---- */
#define TLS_OUT_OF_INDEXES ((DWORD)0xFFFFFFFF)
W32API DWORD WINAPI TlsAlloc(void);
W32API BOOL WINAPI TlsFree(DWORD index);
W32API LPVOID WINAPI TlsGetValue(DWORD index);
W32API BOOL WINAPI TlsSetValue(DWORD index, LPVOID value);

/* ---- critical sections (recursive) ---- */
typedef struct _CRITICAL_SECTION {
    void* impl; /* owned by the stand-in */
} CRITICAL_SECTION, *LPCRITICAL_SECTION;
W32API void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs);
W32API void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs);
W32API void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs);
W32API BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs);
W32API void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs);

/* ---- events, mutexes and waits ---- */
#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64
typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

/* CreateEventA, CreateMutexA and _beginthreadex honour the failure hooks of
   gdi.h (Win32CompatFailCall with their names): the chosen call returns
   NULL (0) as when the system has no more to give. */
W32API HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
#define CreateEvent CreateEventA
W32API BOOL WINAPI SetEvent(HANDLE event);
W32API BOOL WINAPI ResetEvent(HANDLE event);
/* Mutexes are owned by one thread at a time and recursively: each wait that
   takes the mutex counts once, each ReleaseMutex by the owner uncounts once,
   and only the owner may release it (others fail with error 288). When a
   thread ends while it owns mutexes, each is released as abandoned: it is
   free again, and the next wait that takes it returns WAIT_ABANDONED
   (WAIT_ABANDONED + i from WaitForMultipleObjects, i the mutex's index; with
   waitAll the lowest index of an abandoned one) and makes the waiter its
   owner with a count of 1, like WAIT_OBJECT_0. Only that one wait reports
   the abandonment. The main thread's mutexes are not released at process
   exit. */
W32API HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
#define CreateMutex CreateMutexA
W32API BOOL WINAPI ReleaseMutex(HANDLE mutex);
W32API DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds);
W32API DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
W32API BOOL WINAPI CloseHandle(HANDLE handle);

/* ---- threads ---- */
#define CREATE_SUSPENDED 0x00000004u
#define STILL_ACTIVE 259u
typedef unsigned(WINAPI* _beginthreadex_proc_type)(void* argument);
W32API uintptr_t _beginthreadex(void* security, unsigned stackSize, _beginthreadex_proc_type start, void* argument,
                                unsigned initFlags, unsigned* threadId);
W32API void _endthreadex(unsigned exitCode);
W32API DWORD WINAPI ResumeThread(HANDLE thread);
W32API BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
W32API DWORD WINAPI GetCurrentThreadId(void);
W32API void WINAPI Sleep(DWORD milliseconds);

/* ---- modules: thread and process notifications ---- */
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3
typedef BOOL(WINAPI* W32DllEntryProc)(HINSTANCE module, DWORD reason, LPVOID reserved);
/* Registers a module's entry point. When a thread that has stored a TLS value
   ends, every registered entry point is called on that thread with
   DLL_THREAD_DETACH, as the Windows loader does. */
W32API void Win32CompatRegisterModule(HINSTANCE module, W32DllEntryProc entry);
W32API void Win32CompatUnregisterModule(HINSTANCE module);

/* ---- time ---- */
W32API DWORD WINAPI GetTickCount(void);
W32API void WINAPI GetLocalTime(LPSYSTEMTIME time);
W32API void WINAPI GetSystemTime(LPSYSTEMTIME time);
W32API BOOL WINAPI QueryPerformanceCounter(LONGLONG* counter);
W32API BOOL WINAPI QueryPerformanceFrequency(LONGLONG* frequency);
/* Test hook: when set, GetLocalTime returns this time instead of the clock;
   NULL returns to the clock. */
W32API void Win32CompatSetLocalTimeOverride(const SYSTEMTIME* time);
/* Test hook: when set, GetTickCount returns *tick on every thread instead of
   the clock; NULL returns to the clock. */
W32API void Win32CompatSetTickCountOverride(const DWORD* tick);

/* ---- debug output ---- */
W32API void WINAPI OutputDebugStringA(LPCSTR text);
#define OutputDebugString OutputDebugStringA
/* The debug sink: every text given to OutputDebugStringA is appended to an
   in-memory log (silent otherwise). Tests read and clear it here. The copy
   returned is valid until the next call of either function. */
W32API const char* Win32CompatGetDebugOutput(void);
W32API void Win32CompatClearDebugOutput(void);

/* ---- rectangles ---- */
W32API BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom);
W32API BOOL WINAPI SetRectEmpty(LPRECT rect);
W32API BOOL WINAPI CopyRect(LPRECT dest, const RECT* source);
W32API BOOL WINAPI IsRectEmpty(const RECT* rect);
W32API BOOL WINAPI IntersectRect(LPRECT dest, const RECT* a, const RECT* b);
W32API BOOL WINAPI UnionRect(LPRECT dest, const RECT* a, const RECT* b);
W32API BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy);
W32API BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy);
W32API BOOL WINAPI PtInRect(const RECT* rect, POINT point);
W32API BOOL WINAPI EqualRect(const RECT* a, const RECT* b);

W32_END_DECLS

#endif
