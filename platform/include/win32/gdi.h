/* gdi part of the Win32 stand-in (declarations are added with the code that needs them). */
#ifndef PX6_WIN32COMPAT_GDI_H
#define PX6_WIN32COMPAT_GDI_H

#include "types.h"

W32_BEGIN_DECLS

W32_END_DECLS

#endif
