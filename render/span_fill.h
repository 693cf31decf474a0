// Row kernels of the span fills: a span of a scan-converted polygon clipped
// to an image, a run of pixels set to one pixel value, and a run of bytes
// blended toward a value through the 8-bit opacity tables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geometry/scan_convert.h"

namespace px {

// A span cut to a width x height image: row, and columns first to last
// (both included).
struct ClippedSpan {
    uint32_t row;
    uint32_t first;
    uint32_t last;
};

// False when the span's row lies outside the image or the span lies wholly
// left of column 0 or right of column width - 1; otherwise its ends are
// clamped to the image.
inline bool ClipSpan(const ScanlineSpan& span, uint32_t width, uint32_t height, ClippedSpan* out) {
    if (span.row < 0 || static_cast<uint32_t>(span.row) >= height) return false;
    if (span.xLast < 0 || (span.xFirst >= 0 && static_cast<uint32_t>(span.xFirst) >= width)) return false;
    out->row = static_cast<uint32_t>(span.row);
    out->first = span.xFirst < 0 ? 0u : static_cast<uint32_t>(span.xFirst);
    out->last = static_cast<uint32_t>(span.xLast) >= width ? width - 1 : static_cast<uint32_t>(span.xLast);
    return true;
}

// One pixel value repeated over a block of 64 bytes or a little less (a
// whole number of pixels), made once per fill and copied onto each span in
// blocks of a fixed size.
struct PixelRunPattern {
    uint8_t bytes[64];
    uint32_t bytesPerPixel;
};
// bytesPerPixel 1 to 8.
void MakePixelRunPattern(const uint8_t* pixel, uint32_t bytesPerPixel, PixelRunPattern* pattern);

// count pixels from p, each a copy of the pattern's pixel.
void FillPixelRun(uint8_t* p, size_t count, const PixelRunPattern& pattern);

// One run of count pixels set to pixel (1 to 8 bytes), the pattern made
// for it; fills that paint many runs make the pattern once.
inline void FillPixelSpan(uint8_t* p, size_t count, const uint8_t* pixel, uint32_t bytesPerPixel) {
    PixelRunPattern pattern;
    MakePixelRunPattern(pixel, bytesPerPixel, &pattern);
    FillPixelRun(p, count, pattern);
}

// n bytes from p, where byte i pairs with value[i % period] (period 1, 3 or
// 4): s = inverse[s] + forward[value].
void BlendByteRun(uint8_t* p, size_t n, const uint8_t* value, uint32_t period, const uint8_t* forward,
                  const uint8_t* inverse);

}  // namespace px
