// The extension hook table: entry points through which code outside the
// library uses its data sources and destinations, the calling thread's
// progress and allocation callbacks, its error recording and its JPEG
// output settings and lists.
#pragma once

#include <windows.h>

#include "core/thread_state.h"
#include "px6/px6_io.h"

// A new table in a zero-filled global block holding `value`; NULL with
// error 1 when the block cannot be had.
HGLOBAL BuildExtHookTable(UINT_PTR value, OperationStatus& status);

// The query entry of the table, on a given JPEG group and output ICC
// profile (the table's entry passes the calling thread's).
DWORD QueryJpegOutput(const JpegThreadSettings& jpeg, const PXArray<unsigned char>& iccProfile, LONG selector,
                      DWORD index, void* out);
