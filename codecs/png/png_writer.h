// Writing PNG streams: a whole image in one call, or row by row through a
// handle. Both write the thread's palette transparency, background,
// transparent colour, output texts and output ICC profile, the resolution
// of the operation, the gamma and the time of writing.
#pragma once

#include <png.h>

#include <vector>

#include "codecs/png/png_glue.h"

// What a write is asked for; shared by the whole-image and line writers.
struct PngWriteRequest {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitDepth = 0;
    uint32_t colorType = 0;
    uint32_t paletteCount = 0;
    const RGBQUAD* palette = nullptr;
    double gamma = 0.0;
    uint32_t flags = 0;
    bool interlace = false;
};

// What px6_InitWritePNGLines returns.
struct PngWriteLinesHandle {
    png_structp png = nullptr;
    png_infop info = nullptr;
    CPXIO* destination = nullptr;  // not owned
    uint32_t height = 0;
    uint32_t rowsWritten = 0;
};

namespace px {

// Applies the thread's compression options under their mask bits.
void ApplyPngCompressionOptions(png_structp png, const PngThreadSettings& settings);

// libpng's text records for the list; the records point into the list,
// which must outlive their use.
std::vector<png_text> MakePngTextRecords(const std::vector<PngTextRecord>& list);

}  // namespace px

// Returns the destination's size after writing; 0 after any failure.
uint32_t WritePngImage(CPXIO* destination, const uint8_t* pixels, uint32_t width, uint32_t height,
                       uint32_t rowStride, uint32_t bitDepth, uint32_t paletteCount, const RGBQUAD* palette,
                       uint32_t colorType, double gamma, uint32_t flags, PngOperation& op);

PngWriteLinesHandle* InitWritePngLines(CPXIO* destination, uint32_t width, uint32_t height, uint32_t bitDepth,
                                       uint32_t paletteCount, const RGBQUAD* palette, uint32_t colorType,
                                       double gamma, uint32_t flags, PngOperation& op);
// 24 once height rows were written.
BOOL WriteNextPngLine(PngWriteLinesHandle* handle, const uint8_t* row, OperationStatus& st);
// Writes the end of the stream and frees the handle.
BOOL DestroyWritePngLines(PngWriteLinesHandle* handle, OperationStatus& st);
