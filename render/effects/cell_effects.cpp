// ASCII art, halftone and mosaic: the image is shrunk to one sample per
// cell with the typed resize, and that small image is rendered as text,
// dithered or enlarged again.
#include "render/effects/cell_effects.h"

#include <windows.h>

#include <cstring>

#include "colour/palette_map.h"
#include "core/buffer/pixel_format_conversion.h"
#include "core/containers.h"
#include "core/row_loop.h"
#include "core/scratch_alloc.h"
#include "core/thread_state.h"
#include "geometry/resize/resize_image.h"
#include "px6/px6_errors.h"

namespace px {

// The default ramp holds sixteen characters, so each one covers 16 grey levels: 0..15 give W and
// 240..255 give the space.
const char kAsciiDefaultRamp[] = "WM$@#%^x*o=+:~. ";

namespace {

// A scratch block of count * bytes, or false with PX_ERR_OUTOFMEMORY.
bool ScratchBlock(PXArray<uint8_t>& block, uint64_t count, uint64_t bytes, OperationStatus& st) {
    const uint64_t n = count * bytes;
    // The array takes a 32-bit size, so a larger n is refused here before the cast could cut it
    // short.
    if (n > 0xFFFFFFFFu || !ScratchResize(block, static_cast<uint32_t>(n))) return SetError(st, PX_ERR_OUTOFMEMORY);
    return true;
}

}  // namespace

bool AsciiizeGrayscaleImage(const uint8_t* gray, uint32_t width, uint32_t height, uint32_t stride, char* text,
                            uint32_t columns, uint32_t rows, const char* ramp, OperationStatus& st) {
    OperationScope depth;
    // The largest column count is refused because columns + 1 would wrap to a line of 0 bytes.
    if (!gray || !text || columns == 0xFFFFFFFFu) return SetError(st, PX_ERR_BADARG);
    auto* cells = reinterpret_cast<uint8_t*>(text);
    const uint32_t lineBytes = columns + 1;
    // The small grey image goes straight into the caller's text buffer. Its stride of columns + 1
    // leaves the last byte of each line free for the line feed, so no scratch block is needed.
    if (!ResizeImageTyped<uint8_t>(gray, width, height, cells, 1, columns, rows, stride, lineBytes, kResizeBilinear, 0,
                                   st))
        return false;
    if (!ramp) ramp = kAsciiDefaultRamp;
    const size_t n = std::strlen(ramp);
    // An empty ramp makes step infinite, so every index is 0 and every glyph is the ramp's own
    // terminating NUL.
    const double step = 256.0 / static_cast<double>(n);
    // The character of every grey level, index trunc(v / step).
    char glyphs[256];
    for (uint32_t v = 0; v < 256; ++v) {
        auto index = static_cast<size_t>(static_cast<double>(v) / step);
        // Guards the read of the ramp against a quotient that rounds up to n. With n = 0 there is
        // no last character to fall back on, so the index stays 0.
        if (n && index >= n) index = n - 1;
        glyphs[v] = ramp[index];
    }
    for (uint32_t y = 0; y < rows; ++y) {
        uint8_t* line = cells + static_cast<size_t>(y) * lineBytes;
        // Each byte is read as a grey level and replaced by its character in the same step, so a
        // cell must be visited only once.
        for (uint32_t x = 0; x < columns; ++x) line[x] = static_cast<uint8_t>(glyphs[line[x]]);
        line[columns] = '\n';
    }
    cells[static_cast<size_t>(rows) * lineBytes] = 0;
    return true;
}

bool HalftoneImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                   uint32_t cellSize, uint32_t smooth, OperationStatus& st) {
    OperationScope depth;
    if (!image || bytesPerPixel != 3 || cellSize == 0) return SetError(st, PX_ERR_BADARG);
    // The division drops the remainder, and the final resize stretches the cells over the full
    // size. A width of 100 with cellSize 8 gives 12 cells, each about 8.3 pixels wide.
    const uint32_t cw = width / cellSize, ch = height / cellSize;
    PXArray<uint8_t> small, indices;
    if (!ScratchBlock(small, static_cast<uint64_t>(cw) * ch, 3, st) ||
        !ScratchBlock(indices, static_cast<uint64_t>(cw) * ch, 1, st))
        return false;
    const uint32_t smallStride = cw * 3;
    if (!ResizeImageTyped<uint8_t>(image, width, height, small.Data(), 3, cw, ch, stride, smallStride, kResizeBilinear,
                                   0, st))
        return false;
    // Zero initialisation makes entry 0 black, so only entry 1, white, has to be set.
    RGBQUAD palette[2] = {};
    palette[1].rgbRed = palette[1].rgbGreen = palette[1].rgbBlue = 255;
    // Floyd-Steinberg with each channel's error limited to 20.
    if (!MapToPalette(&st.error, small.Data(), indices.Data(), cw, ch, smallStride, cw, 2, palette, 1, 20, 0))
        return false;
    // The indices are expanded back into small, whose grey or coloured samples are no longer
    // needed, because smooth enlargement has to mix real colour values and not palette indices.
    if (!Convert8BitToRGB(indices.Data(), cw, ch, cw, small.Data(), smallStride, palette, 0, st)) return false;
    // This is the only step that writes image, so a failure in an earlier step leaves the picture
    // as it was.
    return ResizeImageTyped<uint8_t>(small.Data(), cw, ch, image, 3, width, height, smallStride, stride,
                                     smooth ? kResizeBilinear : kResizeNearest, 0, st);
}

bool MosaicImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                 uint32_t cellSize, OperationStatus& st) {
    OperationScope depth;
    if (!image || (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4) || cellSize == 0)
        return SetError(st, PX_ERR_BADARG);
    const uint32_t cw = width / cellSize, ch = height / cellSize;
    PXArray<uint8_t> small;
    if (!ScratchBlock(small, static_cast<uint64_t>(cw) * ch, bytesPerPixel, st)) return false;
    const uint32_t smallStride = cw * bytesPerPixel;
    // Area resampling averages the pixels under each cell, which gives the block its mean colour.
    if (!ResizeImageTyped<uint8_t>(image, width, height, small.Data(), bytesPerPixel, cw, ch, stride, smallStride,
                                   kResizeArea, 0, st))
        return false;
    // Nearest-neighbour enlargement repeats each sample unmixed, so the blocks keep hard edges. As
    // in the halftone, leftover pixels widen the cells: 100 pixels at cellSize 30 become 3 blocks
    // of about 33.
    return ResizeImageTyped<uint8_t>(small.Data(), cw, ch, image, bytesPerPixel, width, height, smallStride, stride,
                                     kResizeNearest, 0, st);
}

}  // namespace px
