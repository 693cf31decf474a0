// Painting onto a DC's surface (internal): spans and single pixels of one
// colour, clipped to the surface, written through the surface's own format.
#pragma once

#include <cstdint>
#include <vector>

#include "gdi/gdi_internal.h"

namespace w32gdi {

// The colour a surface shows for `color`: on monochrome surfaces (1-bit
// bitmaps and sections) the nearer of black and white, otherwise the colour
// as a B, G, R, X word (reduced to the surface's format when written).
uint32_t SurfaceColor(const Bitmap* b, COLORREF color);

class SpanPainter {
public:
    SpanPainter(Bitmap* surface, uint32_t bgrx);
    // Pixels [x0, x1) of row y; anything outside the surface is dropped.
    void Span(int64_t y, int64_t x0, int64_t x1);
    void Pixel(int64_t x, int64_t y) { Span(y, x, x + 1); }
    Bitmap* Surface() const { return b_; }

private:
    Bitmap* b_;
    uint32_t color_;
    PixelWriter writer_;
    std::vector<uint32_t> row_;
};

// Draws the line from (x0, y0) to (x1, y1), device units, without its end
// point, with a square pen of `width` pixels (1 for thin lines).
void PaintLine(SpanPainter& p, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int width);

}  // namespace w32gdi
