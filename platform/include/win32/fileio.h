/*
 * File handles, anonymous pipes and text conversion of the Win32 stand-in.
 *
 * File and pipe handles are kernel objects of the stand-in (closed with
 * CloseHandle). A file handle owns one descriptor with its own file pointer;
 * sharing modes are enforced between the handles of this process. Pipe ends
 * are the two halves of a local stream socket, so a write to a pipe whose
 * reading end is gone fails with ERROR_NO_DATA instead of raising SIGPIPE.
 *
 * Text: WCHAR is UTF-16 (with surrogate pairs); CP_ACP and CP_UTF8 are both
 * UTF-8 here.
 */
#ifndef PX6_WIN32COMPAT_FILEIO_H
#define PX6_WIN32COMPAT_FILEIO_H

#include "types.h"
#include "kernel.h" /* SECURITY_ATTRIBUTES, GetLastError */

W32_BEGIN_DECLS

#ifndef INVALID_HANDLE_VALUE
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
#endif

/* ---- error codes set by the functions below ---- */
#ifndef ERROR_INVALID_FUNCTION
#define ERROR_INVALID_FUNCTION 1u
#endif
#ifndef ERROR_FILE_NOT_FOUND
#define ERROR_FILE_NOT_FOUND 2u
#endif
#ifndef ERROR_PATH_NOT_FOUND
#define ERROR_PATH_NOT_FOUND 3u
#endif
#ifndef ERROR_TOO_MANY_OPEN_FILES
#define ERROR_TOO_MANY_OPEN_FILES 4u
#endif
#ifndef ERROR_ACCESS_DENIED
#define ERROR_ACCESS_DENIED 5u
#endif
#ifndef ERROR_GEN_FAILURE
#define ERROR_GEN_FAILURE 31u
#endif
#ifndef ERROR_SHARING_VIOLATION
#define ERROR_SHARING_VIOLATION 32u
#endif
#ifndef ERROR_FILE_EXISTS
#define ERROR_FILE_EXISTS 80u
#endif
#ifndef ERROR_BROKEN_PIPE
#define ERROR_BROKEN_PIPE 109u
#endif
#ifndef ERROR_DISK_FULL
#define ERROR_DISK_FULL 112u
#endif
#ifndef ERROR_INSUFFICIENT_BUFFER
#define ERROR_INSUFFICIENT_BUFFER 122u
#endif
#ifndef ERROR_INVALID_NAME
#define ERROR_INVALID_NAME 123u
#endif
#ifndef ERROR_NEGATIVE_SEEK
#define ERROR_NEGATIVE_SEEK 131u
#endif
#ifndef ERROR_ALREADY_EXISTS
#define ERROR_ALREADY_EXISTS 183u
#endif
#ifndef ERROR_FILENAME_EXCED_RANGE
#define ERROR_FILENAME_EXCED_RANGE 206u
#endif
#ifndef ERROR_NO_DATA
#define ERROR_NO_DATA 232u
#endif
#ifndef ERROR_INVALID_FLAGS
#define ERROR_INVALID_FLAGS 1004u
#endif
#ifndef ERROR_NO_UNICODE_TRANSLATION
#define ERROR_NO_UNICODE_TRANSLATION 1113u
#endif

/* ---- CreateFile ---- */
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u

#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define FILE_ATTRIBUTE_NORMAL 0x00000080u

/* Only Offset and OffsetHigh are read: with an OVERLAPPED record a read or
   write takes place at that offset (and leaves the file pointer behind the
   bytes moved), as for a handle opened without FILE_FLAG_OVERLAPPED. */
typedef struct _OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;

/* Returns INVALID_HANDLE_VALUE on failure. CREATE_ALWAYS and OPEN_ALWAYS on
   an existing file succeed with GetLastError() = ERROR_ALREADY_EXISTS. */
W32API HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                                 LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                                 DWORD flagsAndAttributes, HANDLE templateFile);
W32API HANDLE WINAPI CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                                 LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                                 DWORD flagsAndAttributes, HANDLE templateFile);
#define CreateFile CreateFileA

W32API BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead,
                            LPOVERLAPPED overlapped);
W32API BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
                             LPOVERLAPPED overlapped);

#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define INVALID_SET_FILE_POINTER ((DWORD)0xFFFFFFFF)
/* With distanceHigh NULL the distance is a signed 32-bit value and the new
   position must fit in 32 bits; otherwise the distance is the signed 64-bit
   (*distanceHigh, distanceLow) and *distanceHigh receives the new high word.
   A result of INVALID_SET_FILE_POINTER is a failure only when GetLastError()
   is not 0. */
W32API DWORD WINAPI SetFilePointer(HANDLE file, LONG distanceLow, PLONG distanceHigh, DWORD moveMethod);

#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
/* The low word of the size; *sizeHigh (when given) the high word. A result
   of INVALID_FILE_SIZE is a failure only when GetLastError() is not 0. */
W32API DWORD WINAPI GetFileSize(HANDLE file, LPDWORD sizeHigh);

#define FILE_TYPE_UNKNOWN 0x0000u
#define FILE_TYPE_DISK 0x0001u
#define FILE_TYPE_CHAR 0x0002u
#define FILE_TYPE_PIPE 0x0003u
/* FILE_TYPE_PIPE for pipe ends, FIFOs and sockets, FILE_TYPE_CHAR for
   character devices; FILE_TYPE_UNKNOWN (ERROR_INVALID_HANDLE) for a handle
   that is not a file or pipe. */
W32API DWORD WINAPI GetFileType(HANDLE file);

/* Needs write access (ERROR_ACCESS_DENIED otherwise). */
W32API BOOL WINAPI FlushFileBuffers(HANDLE file);

/* An anonymous pipe: reads from the first handle, writes to the second. A
   read returns what is there (waiting for at least one byte) and fails with
   ERROR_BROKEN_PIPE once every writer is closed and the pipe is empty. The
   size hint is not used. */
W32API BOOL WINAPI CreatePipe(LPHANDLE readPipe, LPHANDLE writePipe, LPSECURITY_ATTRIBUTES pipeAttributes,
                              DWORD size);

/* ---- text conversion ---- */
#define CP_ACP 0u
#define CP_UTF8 65001u

#define MB_PRECOMPOSED 0x00000001u
#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_ERR_INVALID_CHARS 0x00000080u

/* UTF-16 to UTF-8. A count of -1 converts up to and including the
   terminating zero; a destination size of 0 asks for the size needed.
   Unpaired surrogates become U+FFFD, or fail with
   ERROR_NO_UNICODE_TRANSLATION under WC_ERR_INVALID_CHARS. With CP_UTF8 the
   default-character arguments must be NULL; with CP_ACP a default character
   (its first byte) replaces unpaired surrogates and *usedDefaultChar tells
   whether one was replaced. */
W32API int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideText, int wideCount, LPSTR text,
                                      int textSize, LPCSTR defaultChar, LPBOOL usedDefaultChar);
/* UTF-8 to UTF-16, counts as above. Ill-formed sequences become U+FFFD (one
   for each maximal ill-formed part), or fail with
   ERROR_NO_UNICODE_TRANSLATION under MB_ERR_INVALID_CHARS. */
W32API int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int textCount, LPWSTR wideText,
                                      int wideSize);

W32_END_DECLS

#endif
