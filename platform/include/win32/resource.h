/*
 * Resources of the Win32 stand-in.
 *
 * Linux modules carry no resource section, so the stand-in keeps a table of
 * resources registered at run time under a module handle
 * (Win32CompatAddResource, Win32CompatAddBitmapResource). The functions below
 * find them as the Windows functions find a module's resources: by type and
 * by name (a string, compared without regard to ASCII case; "#123" means the
 * id 123) or by integer id (MAKEINTRESOURCE). A NULL module is the program's
 * own module, a key like any other. LoadResource gives the registered bytes
 * (valid until the resource is removed); LockResource their address;
 * FreeResource does nothing.
 */
#ifndef PX6_WIN32COMPAT_RESOURCE_H
#define PX6_WIN32COMPAT_RESOURCE_H

#include "types.h"

W32_BEGIN_DECLS

#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA

#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_BITMAPW MAKEINTRESOURCEW(2)

W32API HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
W32API HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
#define FindResource FindResourceA
W32API HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
W32API LPVOID WINAPI LockResource(HGLOBAL data);
W32API BOOL WINAPI FreeResource(HGLOBAL data);
W32API DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);

/* ---- registration (stand-in only) ---- */
/* Copies `size` bytes as the resource (type, name) of `module`; name and type
   may be MAKEINTRESOURCE ids. A resource of the same module, type and name is
   replaced. FALSE for a NULL name or type, or NULL data with a size. */
W32API BOOL Win32CompatAddResource(HMODULE module, LPCSTR type, LPCSTR name, const void* data, DWORD size);
/* An RT_BITMAP resource: a packed DIB (BITMAPINFOHEADER, colour table, rows). */
W32API BOOL Win32CompatAddBitmapResource(HMODULE module, LPCSTR name, const void* packedDib, DWORD size);
/* Removes every resource of a module. */
W32API void Win32CompatRemoveResources(HMODULE module);

W32_END_DECLS

#endif
