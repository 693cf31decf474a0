// The row walk shared by the overlays that run on the calling thread: the
// overlap of a top image (or mask) placed at (x, y) of the bottom image,
// then a body per overlap row with a progress report after each one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compose/overlay_clip.h"
#include "core/progress.h"
#include "core/row_loop.h"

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

// Runs rowBody(Y) for every row Y of the area on px::ForEachRow: a report
// (row index from 0, row count) after each row under the depth-1 rule.
// Returns 0 or PX_ERR_CANCELLED, for the members' error words.
template <typename RowBody>
uint32_t ForEachAreaRow(const OverlayArea& area, RowBody&& rowBody) {
    OperationStatus st;
    ForEachRow(area.Rows(), st, [&](uint32_t i) { rowBody(area.top + static_cast<int32_t>(i)); });
    return st.error;
}

// Opacity clamped to [0, 1]; NaN counts as 0.
inline double ClampUnit(double a) { return a > 1.0 ? 1.0 : (a > 0.0 ? a : 0.0); }

}  // namespace px
