// The row walk shared by the overlays that run on the calling thread: the
// overlap of a top image (or mask) placed at (x, y) of the bottom image,
// then a body per overlap row with a progress report after each one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compose/overlay_clip.h"
#include "core/progress.h"

namespace px {

struct OverlayArea {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
    uint32_t Rows() const { return static_cast<uint32_t>(bottom - top); }
    uint32_t Columns() const { return static_cast<uint32_t>(right - left); }
};

inline OverlayArea OverlapOf(uint32_t bottomWidth, uint32_t bottomHeight, uint32_t topWidth, uint32_t topHeight,
                             int32_t x, int32_t y) {
    OverlayArea a;
    ClipOverlayBounds(bottomWidth, bottomHeight, topWidth, topHeight, x, y, &a.left, &a.top, &a.right, &a.bottom);
    return a;
}

// Runs rowBody(Y) for Y from first to last - 1; after each row, when the
// thread had a progress callback at the start (hadCallback), reports (row
// index from 0, row count). Returns 0 or PX_ERR_CANCELLED.
template <typename RowBody>
uint32_t ForEachRowWithProgress(int32_t first, int32_t last, bool hadCallback, RowBody&& rowBody) {
    const uint32_t rows = static_cast<uint32_t>(last - first);
    for (int32_t Y = first; Y < last; ++Y) {
        rowBody(Y);
        if (hadCallback)
            if (uint32_t e = ReportProgress(static_cast<uint32_t>(Y - first), rows)) return e;
    }
    return 0;
}

// Start of row `row` of an image with `stride` bytes per row.
template <typename B>
inline B* RowPtr(B* base, uint32_t stride, int64_t row) {
    return base + static_cast<size_t>(stride) * static_cast<size_t>(row);
}

// Opacity clamped to [0, 1]; NaN counts as 0.
inline double ClampUnit(double a) { return a > 1.0 ? 1.0 : (a > 0.0 ? a : 0.0); }

}  // namespace px
