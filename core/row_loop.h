// Row addressing and the row loop with progress.
//
// RowAt is the one way to find row y of an image: the stride counts
// elements of the pointer's type (bytes for byte rows, samples for typed
// rows). ForEachRow runs a row body over every row and reports progress
// after each one; a cancel from the caller's callback leaves
// PX_ERR_CANCELLED in the status and ends the loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/operation_status.h"
#include "core/progress.h"

namespace px {

template <typename T>
inline T* RowAt(T* base, size_t stride, size_t y) {
    return base + stride * y;
}

// rowBody(y) for y = 0 .. rows - 1, then progress (y, rows) under the
// depth-1 rule. False (st.error = PX_ERR_CANCELLED) when the callback asked
// to stop; the rows done so far stay written.
template <typename RowBody>
bool ForEachRow(uint32_t rows, OperationStatus& st, RowBody&& rowBody) {
    RowProgress progress(rows);
    for (uint32_t y = 0; y < rows; ++y) {
        rowBody(y);
        if (!progress.Continue(y, st)) return false;
    }
    return true;
}

}  // namespace px
