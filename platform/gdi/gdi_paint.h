// Painting onto a DC's surface (internal): spans and single pixels of one
// colour, clipped to the surface, written through the surface's own format.
#pragma once

#include <cstdint>
#include <utility>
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

// The pixels a pen of `width` pixels covers around a point. A wide pen is a
// round nib: row r of the nib's box covers the pixels whose centres lie
// within the pen's radius of the centre (plus a little, so that a 2-pixel
// pen is a square and a 3-pixel pen a cross).
class PenNib {
public:
    explicit PenNib(int width);
    int Width() const { return width_; }
    void Stamp(SpanPainter& p, int64_t x, int64_t y) const;

private:
    int width_;
    std::vector<std::pair<int, int>> rows_;  // per row of the box: first offset, end offset
};

// Draws the line from (x0, y0) to (x1, y1), device units, with the nib at
// each of its pixels. Thin lines leave out their end point; wide ones end in
// the nib at both ends (a line of no length is one nib).
void PaintLine(SpanPainter& p, int64_t x0, int64_t y0, int64_t x1, int64_t y1, const PenNib& nib);

}  // namespace w32gdi
