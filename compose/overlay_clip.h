// Overlay geometry: the part of the bottom image that a top image covers
// when its top-left pixel is placed at (x, y) of the bottom image. x and y
// may be negative or beyond the bottom image; bottom pixel (X, Y) of the
// overlap meets top pixel (X - x, Y - y).
#pragma once

#include <windows.h>

#include <cstdint>

namespace px {
inline LONG ClampOverlayCoordinate(int64_t v, uint32_t limit) {
    const int64_t hi = limit > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int64_t>(limit);
    return static_cast<LONG>(v < 0 ? 0 : (v > hi ? hi : v));
}
}  // namespace px

// {clamp(x, 0, bottomWidth), clamp(y, 0, bottomHeight),
//  clamp(x + topWidth, 0, bottomWidth), clamp(y + topHeight, 0, bottomHeight)}
inline RECT ClipOverlayRect(uint32_t bottomWidth, uint32_t bottomHeight, uint32_t topWidth, uint32_t topHeight,
                            int32_t x, int32_t y) {
    RECT r;
    r.left = px::ClampOverlayCoordinate(x, bottomWidth);
    r.top = px::ClampOverlayCoordinate(y, bottomHeight);
    r.right = px::ClampOverlayCoordinate(static_cast<int64_t>(x) + topWidth, bottomWidth);
    r.bottom = px::ClampOverlayCoordinate(static_cast<int64_t>(y) + topHeight, bottomHeight);
    return r;
}

// The same computation into four separate outputs.
inline void ClipOverlayBounds(uint32_t bottomWidth, uint32_t bottomHeight, uint32_t topWidth, uint32_t topHeight,
                              int32_t x, int32_t y, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    const RECT r = ClipOverlayRect(bottomWidth, bottomHeight, topWidth, topHeight, x, y);
    *left = r.left;
    *top = r.top;
    *right = r.right;
    *bottom = r.bottom;
}
