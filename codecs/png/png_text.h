// The thread's PNG text lists and the two PNG metadata readers that decode
// no pixels: the text reader and the embedded ICC profile reader.
#pragma once

#include <png.h>

#include <vector>

#include "codecs/png/png_glue.h"
#include "core/containers.h"

namespace px {

// The bodies of the two clear exports, also run when the thread ends.
void ClearPngInputTexts(PngThreadSettings& settings);
void ClearPngOutputTexts(PngThreadSettings& settings);

// Removes every record of the list that matches (mode 0 key and text, 1 key,
// 2 text). False for another mode, the list then unchanged.
bool DeletePngTexts(std::vector<PngTextRecord>& list, const char* text, const char* key, uint32_t mode);

// Empties the list and appends one record per text libpng holds, in file
// order; compressed is 1 only for zTXt. Runs under the caller's guard and
// may throw std::bad_alloc (no libpng frame is active then).
void CollectPngTexts(png_structp png, png_infop info, std::vector<PngTextRecord>& list);

}  // namespace px

// Reads the text chunks that stand before the image data into list.
BOOL ReadPngTextChunks(CPXIO* source, std::vector<PngTextRecord>& list, OperationStatus& st);

// The embedded ICC profile, decompressed; 66 when the file has none.
BOOL ReadPngIccProfile(CPXIO* source, PXArray<unsigned char>& profile, OperationStatus& st);
