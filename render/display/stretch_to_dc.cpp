// Stretched drawing onto a DC through StretchDIBits: packed DIBs (whole or an
// area of them) and 1-bit, 8-bit and RGB rows made into a packed DIB first.
// No stretch mode is set and no palette selected: the DC's own apply.
#include <cstdlib>
#include <limits>

#include "core/bitmap/gdi_scope.h"
#include "core/dib/dib_builders.h"
#include "render/display/display_draw.h"

namespace {

bool HasStretchCaps(HDC dc) { return (GetDeviceCaps(dc, RASTERCAPS) & RC_STRETCHDIB) != 0; }

// Where the bits of a packed DIB start: after the 40-byte header and its
// colour table (biClrUsed entries, or 2^biBitCount when 0, below 16 bits) or
// the three masks of BI_BITFIELDS.
const uint8_t* DibBits(const BITMAPINFOHEADER* h) {
    size_t table = 0;
    if (h->biBitCount < 16)
        table = (h->biClrUsed ? static_cast<size_t>(h->biClrUsed) : (size_t{1} << h->biBitCount)) * sizeof(RGBQUAD);
    else if (h->biCompression == BI_BITFIELDS)
        table = 3 * sizeof(DWORD);
    return reinterpret_cast<const uint8_t*>(h) + sizeof(BITMAPINFOHEADER) + table;
}

// b - a as an int, false when it does not fit.
bool Extent(LONG a, LONG b, int* out) {
    const int64_t d = static_cast<int64_t>(b) - a;
    if (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()) return false;
    *out = static_cast<int>(d);
    return true;
}

// Stretches a packed DIB that the call made (and frees it); true when
// StretchDIBits drew all `height` lines.
bool StretchOwnedDib(HDC dc, HGLOBAL dib, uint32_t width, uint32_t height, int32_t destX, int32_t destY,
                     int32_t destWidth, int32_t destHeight) {
    px::GlobalBlock block(dib);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(block.Get());
    const int lines = StretchDIBits(dc, destX, destY, destWidth, destHeight, 0, 0, static_cast<int>(width),
                                    static_cast<int>(height), DibBits(header),
                                    reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY);
    return lines > 0 && static_cast<uint32_t>(lines) == height;
}

}  // namespace

bool StretchDIBToDC(HDC dc, const BITMAPINFOHEADER* dib, const RECT* source, const RECT* destination,
                    OperationStatus& st) {
    if (!dib || !source || !destination || !dc) return px::SetError(st, PX_ERR_BADARG);
    if (!HasStretchCaps(dc)) return px::SetError(st, PX_ERR_DEVICECAPS);
    int destWidth, destHeight, sourceWidth, sourceHeight;
    if (!Extent(destination->left, destination->right, &destWidth) ||
        !Extent(destination->top, destination->bottom, &destHeight) ||
        !Extent(source->left, source->right, &sourceWidth) || !Extent(source->top, source->bottom, &sourceHeight))
        return px::SetError(st, PX_ERR_BADARG);
    const int lines = StretchDIBits(dc, destination->left, destination->top, destWidth, destHeight, source->left,
                                    source->top, sourceWidth, sourceHeight, DibBits(dib),
                                    reinterpret_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS, SRCCOPY);
    // gdi32 answers the DIB's height or the lines of the source rectangle
    // (Windows versions differ): either is success, so that an area of a
    // DIB is not reported as a failure.
    if (lines <= 0) return false;
    const int64_t dibLines = std::llabs(static_cast<int64_t>(dib->biHeight));
    const int64_t areaLines = std::llabs(static_cast<int64_t>(sourceHeight));
    return lines == dibLines || lines == areaLines;
}

namespace px {

bool StretchWholeDIBToDC(HDC dc, const BITMAPINFOHEADER* dib, int32_t x, int32_t y, int32_t width, int32_t height,
                         OperationStatus& st) {
    if (!dib) return SetError(st, PX_ERR_BADARG);
    // A top-down DIB (negative biHeight) is measured by its line count too,
    // so that it is not drawn upside down.
    const int64_t lines = std::llabs(static_cast<int64_t>(dib->biHeight));
    if (lines > std::numeric_limits<LONG>::max()) return SetError(st, PX_ERR_BADARG);
    const RECT source = {0, 0, dib->biWidth, static_cast<LONG>(lines)};
    // x + width wraps as the 32-bit sum does on the target.
    const RECT destination = {x, y, static_cast<LONG>(static_cast<uint32_t>(x) + static_cast<uint32_t>(width)),
                              static_cast<LONG>(static_cast<uint32_t>(y) + static_cast<uint32_t>(height))};
    return StretchDIBToDC(dc, dib, &source, &destination, st);
}

bool StretchDraw1BitRows(HDC dc, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                         const RGBQUAD* palette2, int32_t destX, int32_t destY, int32_t destWidth, int32_t destHeight,
                         OperationStatus& st) {
    if (!pixels || !dc || !palette2) return SetError(st, PX_ERR_BADARG);
    if (!HasStretchCaps(dc)) return SetError(st, PX_ERR_DEVICECAPS);
    HGLOBAL dib = OneBitToDIB(st, pixels, width, height, stride, palette2, nullptr);
    if (!dib) return false;
    return StretchOwnedDib(dc, dib, width, height, destX, destY, destWidth, destHeight);
}

bool StretchDraw8BitRows(HDC dc, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                         const RGBQUAD* palette256, int32_t destX, int32_t destY, int32_t destWidth,
                         int32_t destHeight, OperationStatus& st) {
    if (!pixels || !dc || !palette256) return SetError(st, PX_ERR_BADARG);
    if (!HasStretchCaps(dc)) return SetError(st, PX_ERR_DEVICECAPS);
    HGLOBAL dib = IndexedToDIB(st, pixels, width, height, stride, 256, 8, palette256, nullptr);
    if (!dib) return false;
    return StretchOwnedDib(dc, dib, width, height, destX, destY, destWidth, destHeight);
}

bool StretchDrawRGBRows(HDC dc, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                        int32_t destX, int32_t destY, int32_t destWidth, int32_t destHeight, OperationStatus& st) {
    if (!pixels || !dc) return SetError(st, PX_ERR_BADARG);
    if (!HasStretchCaps(dc)) return SetError(st, PX_ERR_DEVICECAPS);
    HGLOBAL dib = RGBToDIB(st, pixels, width, height, stride, nullptr, 0);
    if (!dib) return false;
    return StretchOwnedDib(dc, dib, width, height, destX, destY, destWidth, destHeight);
}

}  // namespace px
