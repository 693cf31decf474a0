// Helpers of the TIFF writing tests: writing through the exports into a
// file, and libtiff's own reading of what was written (tags and the stored
// rows, from strips or tiles), which is the oracle.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "px6.h"

namespace pxtest {

// Writes one page with px6_WriteTIFF into a new file; returns its result.
DWORD WriteTiffFile(const std::string& path, const void* pixels, DWORD width, DWORD height, DWORD bitsPerPixel,
                    DWORD stride, RGBQUAD* palette, DWORD compression, ResolutionInfo* resolution, DWORD flags);

// The stored rows of a page as libtiff decodes them (each row
// TIFFScanlineSize bytes), from strips or tiles; empty on failure.
std::vector<uint8_t> StoredRows(const std::string& path, uint16_t page = 0);

// A value of the page's tag as libtiff reads it (0 when absent), for the
// SHORT and LONG tags of a directory.
uint32_t TagU16(TIFF* tif, uint32_t tag, bool* present = nullptr);
uint32_t TagU32(TIFF* tif, uint32_t tag, bool* present = nullptr);

// Standard output of a shell command, and its exit status.
std::string CommandOutput(const std::string& command, int* status = nullptr);

}  // namespace pxtest
