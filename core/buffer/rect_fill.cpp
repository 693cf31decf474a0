// Rectangle fills. Runs of one byte value are byte fills (the middle of a
// 1-bit span, 8-bit rows, uniform colours, the whole buffer when the
// rectangle is the whole packed image); a multi-byte colour is written
// pixel by pixel into the first row of the rectangle and copied to the
// others.
#include "core/buffer/rect_fill.h"

#include <algorithm>
#include <cstring>

#include "core/progress.h"
#include "core/row_loop.h"
#include "core/settings.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"

namespace {

// Drops the part of the rectangle outside the image; false when nothing is
// left.
bool ClipToImage(uint32_t width, uint32_t height, uint32_t left, uint32_t top, uint32_t& rectWidth,
                 uint32_t& rectHeight) {
    // An empty rectangle counts as nothing left, whatever its position. The tests below may then
    // take the extent as at least 1.
    if (rectWidth == 0 || rectHeight == 0) return false;
    // The sum is 64-bit because left + rectWidth can pass 32 bits: left 0xFFFFFFFF with rectWidth
    // 2 would wrap to 1 and look as if it fitted. With width 100, left 90 and rectWidth 20, 110
    // exceeds 100 and rectWidth becomes 10.
    if (static_cast<uint64_t>(left) + rectWidth > width) {
        // Tested before the subtraction, which would wrap for a left edge beyond the image. When
        // the sum above does fit, left is already below width because rectWidth is not 0.
        if (width <= left) return false;
        rectWidth = width - left;
    }
    if (static_cast<uint64_t>(top) + rectHeight > height) {
        if (height <= top) return false;
        rectHeight = height - top;
    }
    return true;
}

// True when rows of `rowUnits` units can hold `width` pixels of `unitsPerPixel`.
bool RowHolds(uint32_t rowUnits, uint32_t width, uint32_t unitsPerPixel) {
    // Units are whatever the caller counts rows in: bytes for the 8-bit-per-channel fills, 16-bit
    // samples for FillRect16Bit. The product is 64-bit so that a huge width cannot wrap and pass.
    return static_cast<uint64_t>(width) * unitsPerPixel <= rowUnits;
}

// Changes only the bits in mask, so neighbouring pixels that share the byte with the end of a span
// keep their values.
inline void SetBits(uint8_t* byte, uint8_t mask, bool set) {
    if (set)
        *byte = static_cast<uint8_t>(*byte | mask);
    else
        *byte = static_cast<uint8_t>(*byte & ~mask);
}

// Writes a pixel pattern of `pixelBytes` bytes into the first row's span and
// copies that span to the other rows, reporting progress after each row.
bool FillPattern(uint8_t* firstRow, size_t rowBytes, uint32_t rectWidth, uint32_t rectHeight, const uint8_t* pixel,
                 size_t pixelBytes, OperationStatus& st) {
    px::RowProgress progress(rectHeight);
    // The callers have checked that a row holds width pixels and have clipped the rectangle, so
    // span never exceeds rowBytes and the row copies below cannot overlap their source.
    const size_t span = static_cast<size_t>(rectWidth) * pixelBytes;
    uint8_t* d = firstRow;
    for (uint32_t x = 0; x < rectWidth; ++x, d += pixelBytes) std::memcpy(d, pixel, pixelBytes);
    // Row 0 is the source of every later copy, so it is complete before the first chance to
    // cancel. A cancel at row r leaves rows 0 to r filled.
    if (!progress.Continue(0, st)) return false;
    for (uint32_t r = 1; r < rectHeight; ++r) {
        std::memcpy(px::RowAt(firstRow, rowBytes, r), firstRow, span);
        if (!progress.Continue(r, st)) return false;
    }
    return true;
}

}  // namespace

// Works in up to three parts: a partial first byte, whole bytes, a partial last byte. Bits 3 to 20
// (x1 = 3, x2 = 21) become bits 3-7 of byte 0, all of byte 1 and bits 16-20 in byte 2. No image
// width is known here, so the caller must keep y and x2 inside the buffer.
bool FillBitSpan(uint8_t* buf, uint32_t rowBytes, uint32_t y, uint32_t x1, uint32_t x2, uint32_t value) {
    if (!buf) return false;
    if (x2 <= x1) return true;
    uint8_t* row = buf + static_cast<size_t>(y) * rowBytes;
    const bool set = value != 0;
    uint32_t x = x1;
    // Leading bits up to the next byte boundary (or up to x2).
    if (x & 7) {
        // The smaller bound matters when the span starts and ends within one byte: x1 = 3, x2 = 6
        // stops at 6, and both later parts then find nothing to do.
        const uint32_t end = std::min(x2, (x | 7) + 1);
        uint8_t mask = 0;
        for (; x < end; ++x) mask = static_cast<uint8_t>(mask | BitMaskMsbTable[x & 7]);
        // The byte comes from x1 because x has moved on by now; after bits 3-7 it is 8, which
        // belongs to the next byte.
        SetBits(row + (x1 >> 3), mask, set);
    }
    // Either x is on a byte boundary here or it has reached x2, which gives 0 whole bytes.
    const uint32_t whole = (x2 - x) / 8;
    if (whole) {
        std::memset(row + (x >> 3), set ? 0xFF : 0x00, whole);
        x += whole * 8;
    }
    // Fewer than 8 bits remain, starting at a byte boundary, so one masked write finishes the
    // span.
    if (x < x2) {
        uint8_t mask = 0;
        const uint32_t byteIndex = x >> 3;
        for (; x < x2; ++x) mask = static_cast<uint8_t>(mask | BitMaskMsbTable[x & 7]);
        SetBits(row + byteIndex, mask, set);
    }
    return true;
}

bool FillRect1Bit(uint8_t* buf, uint32_t width, uint32_t height, uint32_t rowBytes, uint32_t left, uint32_t top,
                  uint32_t rectWidth, uint32_t rectHeight, uint32_t value, OperationStatus& st) {
    OperationScope scope;
    const uint32_t usedBytes = width / 8 + ((width % 8) ? 1 : 0);
    if (!buf || rowBytes < usedBytes) return px::SetError(st, PX_ERR_BADARG);
    // A rectangle wholly outside the image is a success that writes nothing and reports no
    // progress.
    if (!ClipToImage(width, height, left, top, rectWidth, rectHeight)) return true;
    px::RowProgress progress(rectHeight);
    for (uint32_t r = 0; r < rectHeight; ++r) {
        // After clipping, left + rectWidth is at most width, so the 32-bit sum cannot wrap. The
        // result can be ignored because buf was checked above.
        FillBitSpan(buf, rowBytes, top + r, left, left + rectWidth, value);
        if (!progress.Continue(r, st)) return false;
    }
    return true;
}

bool FillRect8Bit(uint8_t* buf, uint32_t width, uint32_t height, uint32_t rowBytes, uint32_t left, uint32_t top,
                  uint32_t rectWidth, uint32_t rectHeight, uint8_t value, OperationStatus& st) {
    OperationScope scope;
    if (!buf || rowBytes < width) return px::SetError(st, PX_ERR_BADARG);
    if (!ClipToImage(width, height, left, top, rectWidth, rectHeight)) return true;
    px::RowProgress progress(rectHeight);
    uint8_t* row = buf + static_cast<size_t>(top) * rowBytes + left;
    for (uint32_t r = 0; r < rectHeight; ++r, row += rowBytes) {
        std::memset(row, value, rectWidth);
        if (!progress.Continue(r, st)) return false;
    }
    return true;
}

bool FillRectColor(uint8_t* buf, uint32_t width, uint32_t height, uint32_t rowBytes, uint32_t left, uint32_t top,
                   uint32_t rectWidth, uint32_t rectHeight, uint32_t colour, uint32_t bytesPerPixel, uint32_t flags,
                   OperationStatus& st) {
    OperationScope scope;
    if (!buf || (bytesPerPixel != 3 && bytesPerPixel != 4) || !RowHolds(rowBytes, width, bytesPerPixel))
        return px::SetError(st, PX_ERR_BADARG);
    if (!ClipToImage(width, height, left, top, rectWidth, rectHeight)) return true;
    // Lowest byte first: colour 0x00112233 is stored as 33 22 11, or as 11 22 33 when flags bit 0
    // is set.
    uint8_t s[4] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                    static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 24)};
    if (flags & 1) std::swap(s[0], s[2]);
    uint8_t* first = buf + static_cast<size_t>(top) * rowBytes + static_cast<size_t>(left) * bytesPerPixel;
    // The fourth byte counts only for 4-byte pixels: 0xFF808080 is uniform at 3 bytes per pixel
    // but not at 4.
    const bool uniform = s[0] == s[1] && s[1] == s[2] && (bytesPerPixel == 3 || s[2] == s[3]);
    if (!uniform) return FillPattern(first, rowBytes, rectWidth, rectHeight, s, bytesPerPixel, st);
    // Compares the clipped rectangle, so an oversized request from (0, 0) qualifies too. Rows must
    // be packed: at width 100 and 3 bytes per pixel, rowBytes 300 takes this path, while 304 goes
    // row by row and leaves the 4 padding bytes alone. A single memset has no point at which to
    // report or cancel.
    if (left == 0 && top == 0 && rectWidth == width && rectHeight == height &&
        static_cast<uint64_t>(width) * bytesPerPixel == rowBytes) {
        std::memset(buf, s[0], static_cast<size_t>(height) * rowBytes);
        return true;
    }
    px::RowProgress progress(rectHeight);
    const size_t span = static_cast<size_t>(rectWidth) * bytesPerPixel;
    for (uint32_t r = 0; r < rectHeight; ++r) {
        std::memset(first + static_cast<size_t>(r) * rowBytes, s[0], span);
        if (!progress.Continue(r, st)) return false;
    }
    return true;
}

bool FillRect16Bit(uint16_t* buf, uint32_t width, uint32_t height, uint32_t rowStride, uint32_t left, uint32_t top,
                   uint32_t rectWidth, uint32_t rectHeight, const uint16_t* colour, uint32_t channels, uint32_t flags,
                   OperationStatus& st) {
    OperationScope scope;
    if (!buf || !colour || (channels != 1 && channels != 3 && channels != 4) || !RowHolds(rowStride, width, channels))
        return px::SetError(st, PX_ERR_BADARG);
    if (!ClipToImage(width, height, left, top, rectWidth, rectHeight)) return true;
    // All four samples are read whatever channels is, so colour must point to four even for a
    // one-channel image.
    uint16_t c[4] = {colour[0], colour[1], colour[2], colour[3]};
    if (flags & 1) std::swap(c[0], c[2]);
    uint16_t* first = buf + static_cast<size_t>(top) * rowStride + static_cast<size_t>(left) * channels;
    // The pointer arithmetic above counts samples, whereas FillPattern counts bytes, hence the
    // doubled stride and pixel size (6 bytes for 3 channels).
    if (channels > 1)
        return FillPattern(reinterpret_cast<uint8_t*>(first), static_cast<size_t>(rowStride) * sizeof(uint16_t),
                           rectWidth, rectHeight, reinterpret_cast<const uint8_t*>(c), channels * sizeof(uint16_t), st);
    px::RowProgress progress(rectHeight);
    for (uint32_t r = 0; r < rectHeight; ++r) {
        // The two bytes of a sample may differ, so this fills by sample rather than with memset.
        std::fill_n(first + static_cast<size_t>(r) * rowStride, rectWidth, c[0]);
        if (!progress.Continue(r, st)) return false;
    }
    return true;
}

bool FillRectSingleChannel(uint8_t* buf, uint32_t width, uint32_t height, uint32_t channels, uint32_t rowBytes,
                           uint32_t left, uint32_t top, uint32_t rectWidth, uint32_t rectHeight, uint8_t value,
                           uint32_t channelMask, OperationStatus& st) {
    OperationScope scope;
    if (!buf || channels == 0 || !RowHolds(rowBytes, width, channels)) return px::SetError(st, PX_ERR_BADARG);
    if (!ClipToImage(width, height, left, top, rectWidth, rectHeight)) return true;
    // Progress counts channels because each selected channel is a full pass over the rectangle.
    // Channels left out by the mask report nothing.
    px::RowProgress progress(channels);
    uint8_t* first = buf + static_cast<size_t>(top) * rowBytes + static_cast<size_t>(left) * channels;
    // The limit of 32 keeps the shift of the 32-bit mask defined; channels from 32 up cannot be
    // selected and stay unchanged.
    for (uint32_t c = 0; c < channels && c < 32; ++c) {
        if (!((channelMask >> c) & 1)) continue;
        for (uint32_t r = 0; r < rectHeight; ++r) {
            uint8_t* p = first + static_cast<size_t>(r) * rowBytes + c;
            for (uint32_t x = 0; x < rectWidth; ++x, p += channels) *p = value;
        }
        if (!progress.Continue(c, st)) return false;
    }
    return true;
}

namespace px {

// Signed 64-bit edges let callers pass rectangles that start left of or above the image. Edges -5
// and 10 on a width of 8 clip to 0 and 8, giving left 0 and rectWidth 8.
FillRect ClipFillRect(int64_t left, int64_t top, int64_t rightExclusive, int64_t bottomExclusive, uint32_t width,
                      uint32_t height) {
    const int64_t l = std::max<int64_t>(left, 0);
    const int64_t t = std::max<int64_t>(top, 0);
    const int64_t r = std::min<int64_t>(rightExclusive, width);
    const int64_t b = std::min<int64_t>(bottomExclusive, height);
    FillRect rect;
    // Covers empty, reversed and wholly outside edges alike; the default rectangle has all four
    // fields 0, which the fills above treat as nothing to do.
    if (r <= l || b <= t) return rect;
    // The casts lose nothing: both edges now lie between 0 and the image size, which is itself
    // 32-bit.
    rect.left = static_cast<uint32_t>(l);
    rect.top = static_cast<uint32_t>(t);
    rect.rectWidth = static_cast<uint32_t>(r - l);
    rect.rectHeight = static_cast<uint32_t>(b - t);
    return rect;
}

}  // namespace px
