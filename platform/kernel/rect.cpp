// Rectangle arithmetic with the Windows semantics: right and bottom are
// exclusive, a rectangle is empty when right <= left or bottom <= top.
#include <windows.h>

#include <algorithm>
#include <cstdint>

namespace {
// Coordinates wrap around like 32-bit arithmetic instead of overflowing.
LONG Add(LONG a, LONG b) { return static_cast<LONG>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
// The example at the edge: Sub(-2147483648, 1) gives 2147483647, where signed subtraction would be
// undefined behaviour.
LONG Sub(LONG a, LONG b) { return static_cast<LONG>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
}  // namespace

extern "C" {

W32API BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (!rect) return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

W32API BOOL WINAPI SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

W32API BOOL WINAPI CopyRect(LPRECT dest, const RECT* source) {
    if (!dest || !source) return FALSE;
    *dest = *source;
    return TRUE;
}

W32API BOOL WINAPI IsRectEmpty(const RECT* rect) {
    // A null pointer counts as empty, so callers that must tell the two apart test for null first.
    return !rect || rect->right <= rect->left || rect->bottom <= rect->top;
}

W32API BOOL WINAPI IntersectRect(LPRECT dest, const RECT* a, const RECT* b) {
    if (!dest || !a || !b) return FALSE;
    // Rectangles that only touch do not intersect: with a->right = 10 and b->left = 10, the test
    // b->left >= a->right holds and dest becomes empty.
    if (IsRectEmpty(a) || IsRectEmpty(b) || a->left >= b->right || b->left >= a->right || a->top >= b->bottom ||
        b->top >= a->bottom) {
        SetRectEmpty(dest);
        return FALSE;
    }
    *dest = RECT{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                 std::min(a->bottom, b->bottom)};
    return TRUE;
}

W32API BOOL WINAPI UnionRect(LPRECT dest, const RECT* a, const RECT* b) {
    if (!dest || !a || !b) return FALSE;
    // An empty rectangle adds nothing to the union, wherever it lies: {0,0,0,0} with {10,10,20,20}
    // gives {10,10,20,20}, not a rectangle stretched to the origin. Both tests run before dest is
    // written, so dest may be one of the sources.
    const bool emptyA = IsRectEmpty(a), emptyB = IsRectEmpty(b);
    if (emptyA && emptyB) {
        SetRectEmpty(dest);
        return FALSE;
    }
    if (emptyA) {
        *dest = *b;
    } else if (emptyB) {
        *dest = *a;
    } else {
        *dest = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                     std::max(a->bottom, b->bottom)};
    }
    return TRUE;
}

W32API BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy) {
    if (!rect) return FALSE;
    rect->left = Add(rect->left, dx);
    rect->right = Add(rect->right, dx);
    rect->top = Add(rect->top, dy);
    rect->bottom = Add(rect->bottom, dy);
    return TRUE;
}

W32API BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy) {
    if (!rect) return FALSE;
    // Each side moves by the full amount, so the width changes by twice dx. Negative values shrink
    // without clamping: {10,10,20,20} with dx = -6 gets left 16 and right 14, which IsRectEmpty
    // reports as empty.
    rect->left = Sub(rect->left, dx);
    rect->right = Add(rect->right, dx);
    rect->top = Sub(rect->top, dy);
    rect->bottom = Add(rect->bottom, dy);
    return TRUE;
}

W32API BOOL WINAPI PtInRect(const RECT* rect, POINT point) {
    // {0,0,10,10} contains (9,9) but not (10,9), so adjacent rectangles never both claim a point
    // on their shared edge.
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}

W32API BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
    // Compares coordinates only: two empty rectangles at different places are unequal, and a null
    // argument gives FALSE even if both are null.
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

}  // extern "C"
