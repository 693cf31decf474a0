// Header queries and the read set-up shared by the line reader and the
// whole-image readers: row format and palette, background compositing, the
// capture of the file's own background colour and gamma.
//
// The set-up functions call libpng and run under the caller's guard.
#pragma once

#include <png.h>

#include "codecs/png/png_glue.h"

// Values of the header queries. The transparent values are -1 without tRNS.
struct PngHeaderInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitDepth = 0;
    uint32_t colorType = 0;
    uint32_t interlaceType = 0;
    ResolutionInfo resolution = {0.0, 0.0, 0};
    int32_t transparentIndex = -1;
    int32_t transparentRed = -1;
    int32_t transparentGreen = -1;
    int32_t transparentBlue = -1;
    int32_t transparentGray = -1;
};

// Body of the two queries. palette (256 entries) and paletteCount may be
// NULL; the count is written only when the file says how many colours it
// has (PLTE, or a gray file). header holds what was found also after a failure.
BOOL ReadPngHeader(CPXIO* source, PngHeaderInfo& header, uint32_t* paletteCount, RGBQUAD* palette,
                   OperationStatus& st);

namespace px {

// Chooses libpng's transformations for targetBits and fills palette where
// the target uses one. False when the file cannot give that layout.
bool SetupPngRowFormat(png_structp png, png_infop info, RGBQUAD* palette, uint32_t targetBits, uint32_t bitDepth,
                       uint32_t colorType);

// Blends transparency onto the file's bKGD colour, or the thread's
// background colour when the file has none.
void SetupPngBackground(png_structp png, png_infop info);

// Stores the file's bKGD colour (or zeros) as the thread's last background.
void CapturePngBackground(png_structp png, png_infop info);

// sRGB files keep their values; otherwise flags bit 0x1 applies the
// thread's screen gamma against the file's gAMA (or the default).
void SetupPngGamma(png_structp png, png_infop info, uint32_t flags);

// Fills palette (256 entries, zeroed first) from PLTE for palette files or
// libpng's gray ramp for gray files below 16 bits, the unused entries
// copies of entry 0; withAlpha puts tRNS alpha into the reserved bytes.
// Returns the count the file gives, or -1 when it gives none.
int64_t FillPngPalette(png_structp png, png_infop info, RGBQUAD* palette, uint32_t bitDepth, uint32_t colorType,
                       bool withAlpha);

}  // namespace px
