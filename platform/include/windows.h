/*
 * windows.h of the Win32 stand-in (libwin32compat).
 *
 * On Linux the library and its callers build against this header instead of
 * the real one. It declares only what px6 and its callers use, with the
 * Windows names, types and constants. Each area lives in its own header
 * below win32/ so that it can grow without touching the others.
 */
#ifndef PX6_WIN32COMPAT_WINDOWS_H
#define PX6_WIN32COMPAT_WINDOWS_H

/* Set only by the stand-in: code that uses its own extras (module
   registration, test hooks) tests this, and builds against the real
   windows.h without them. */
#define PX6_WIN32_STANDIN 1

#include "win32/types.h"
#include "win32/kernel.h"
#include "win32/fileio.h"
#include "win32/dib.h"
#include "win32/gdi.h"
#include "win32/metafile.h"
#include "win32/resource.h"
#include "win32/oleaut.h"

#endif
