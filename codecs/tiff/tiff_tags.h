// TIFF tag access: typed values of the common tags as VARIANTs, byte-block
// tags of a page, and the thread's byte blocks written into later pages.
#pragma once

#include <windows.h>

#include <cstdint>

#include "codecs/tiff/tiff_reader.h"
#include "core/containers.h"
#include "core/thread_state.h"

class CPXIO;

// Fills value with the tag of the reader's current page. Errors: 54 absent
// or not one of the common tags, 1 no memory for a text (a failure).
BOOL GetTiffTagVariant(PXTiffReader* reader, uint32_t tag, VARIANT* value, OperationStatus& st);

// The bytes of a counted tag of a page. Errors: those of opening a reader,
// 54 absent (or not a counted tag), 17 present without data, 1 no memory.
BOOL ReadTiffBinaryTag(CPXIO* source, uint32_t page, uint32_t tag, PXArray<unsigned char>& out, OperationStatus& st);
// The same on an open reader's current page.
BOOL ReadTiffBinaryTagOnReader(PXTiffReader* reader, uint32_t tag, PXArray<unsigned char>& out, OperationStatus& st);

namespace px {
// Index of a tag in TiffWriteSettings::binaryTags, or -1 when the thread
// keeps no block for it.
int TiffBinaryTagSlot(uint32_t tag);
}  // namespace px
