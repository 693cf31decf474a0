// Span and line painting of the software GDI.
#include "gdi/gdi_paint.h"

#include <algorithm>
#include <utility>

namespace w32gdi {

uint32_t SurfaceColor(const Bitmap* b, COLORREF color) {
    const uint32_t c = ColorrefToBgrx(color);
    const bool mono = b->section ? b->format.bitCount == 1 : b->bitsPixel == 1;
    if (!mono || b->section) return c;  // sections take the nearer entry of their own table
    // Nearer of black and white by squared distance: white when the sum of
    // the components is past the middle.
    const uint32_t sum = (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF);
    return sum * 2 > 765 ? kWhite : 0;
}

SpanPainter::SpanPainter(Bitmap* surface, uint32_t bgrx) : b_(surface), color_(bgrx), writer_(surface) {}

void SpanPainter::Span(int64_t y, int64_t x0, int64_t x1) {
    if (y < 0 || y >= b_->height) return;
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, b_->width);
    if (x0 >= x1) return;
    const int32_t n = static_cast<int32_t>(x1 - x0);
    // The writer reduces the colour in place, so the row is refilled each time.
    row_.assign(static_cast<size_t>(n), color_);
    writer_.Write(static_cast<int32_t>(y), static_cast<int32_t>(x0), n, row_.data());
}

namespace {

// floor(a / b) for b > 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The steps i in [0, length) whose position start + i * step (step +1 or -1)
// lies in [low, high).
void ClipSteps(int64_t start, int step, int64_t low, int64_t high, int64_t* first, int64_t* last) {
    if (step > 0) {
        *first = std::max<int64_t>(*first, low - start);
        *last = std::min<int64_t>(*last, high - start);
    } else {
        *first = std::max<int64_t>(*first, start - high + 1);
        *last = std::min<int64_t>(*last, start - low + 1);
    }
}

}  // namespace

PenNib::PenNib(int width) : width_(width < 1 ? 1 : width) {
    if (width_ == 1) return;
    const double c = (width_ - 1) / 2.0, limit = c * c + 0.5;
    for (int r = 0; r < width_; ++r) {
        const double v = r - c;
        int first = width_, last = -1;
        for (int q = 0; q < width_; ++q) {
            const double u = q - c;
            if (u * u + v * v <= limit) first = std::min(first, q), last = std::max(last, q);
        }
        rows_.emplace_back(first, last + 1);
    }
}

void PenNib::Stamp(SpanPainter& p, int64_t x, int64_t y) const {
    if (width_ == 1) {
        p.Pixel(x, y);
        return;
    }
    const int64_t half = width_ / 2;
    for (int r = 0; r < width_; ++r) {
        const auto& row = rows_[static_cast<size_t>(r)];
        if (row.first < row.second) p.Span(y - half + r, x - half + row.first, x - half + row.second);
    }
}

void PaintLine(SpanPainter& p, int64_t x0, int64_t y0, int64_t x1, int64_t y1, const PenNib& nib) {
    const int64_t dx = x1 - x0, dy = y1 - y0;
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const int width = nib.Width();
    const Bitmap* b = p.Surface();
    auto stamp = [&](int64_t x, int64_t y) { nib.Stamp(p, x, y); };
    if (adx == 0 && ady == 0) {
        if (width > 1) stamp(x0, y0);
        return;
    }
    // Steps along the major axis; the minor coordinate is the nearest one
    // to the exact line, halves going towards minus infinity (as gdi32).
    const bool xMajor = adx >= ady;
    const int64_t length = xMajor ? adx : ady;
    const int step = (xMajor ? dx : dy) > 0 ? 1 : -1;
    int64_t first = 0, last = length + (width > 1 ? 1 : 0);
    if (xMajor)
        ClipSteps(x0, step, -width, static_cast<int64_t>(b->width) + width, &first, &last);
    else
        ClipSteps(y0, step, -width, static_cast<int64_t>(b->height) + width, &first, &last);
    for (int64_t i = first; i < last; ++i) {
        if (xMajor)
            stamp(x0 + i * step, y0 + FloorDiv(2 * i * dy + length - 1, 2 * length));
        else
            stamp(x0 + FloorDiv(2 * i * dx + length - 1, 2 * length), y0 + i * step);
    }
}

}  // namespace w32gdi
