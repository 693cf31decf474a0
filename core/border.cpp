#include "core/border.h"

#include <cstring>

#include "core/color_match.h"
#include "core/checked_size.h"
#include "core/errors.h"
#include "core/progress.h"

namespace {

uint32_t PaletteColour(const RGBQUAD& p) {
    return static_cast<uint32_t>(p.rgbRed) | (static_cast<uint32_t>(p.rgbGreen) << 8) |
           (static_cast<uint32_t>(p.rgbBlue) << 16);
}

uint32_t PixelColour(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
}

struct Image {
    const uint8_t* buf;
    uint32_t width;
    uint32_t height;
    uint32_t rowBytes;
    const uint8_t* Row(uint32_t y) const { return buf + static_cast<size_t>(y) * rowBytes; }
};

// Border pixel tests: IsBorder(row, x).
struct OneBitTest {
    uint32_t bit;
    bool operator()(const uint8_t* row, uint32_t x) const { return ((row[x >> 3] >> (7 - (x & 7))) & 1u) == bit; }
};

// Palette images: an index's answer is worked out the first time the index
// occurs, so only the palette entries the image uses are read (the caller's
// palette may be shorter than 256 entries).
struct IndexTest {
    const RGBQUAD* palette;
    uint32_t colour;
    uint32_t tolerance;
    mutable int8_t known[256];  // -1 not yet asked, else 0 or 1

    IndexTest(const RGBQUAD* p, uint32_t c, uint32_t t) : palette(p), colour(c), tolerance(t) {
        std::memset(known, -1, sizeof known);
    }
    bool operator()(const uint8_t* row, uint32_t x) const {
        const uint8_t i = row[x];
        if (known[i] < 0) known[i] = CompareColorsWithTolerance(PaletteColour(palette[i]), colour, tolerance) ? 1 : 0;
        return known[i] != 0;
    }
};

template <uint32_t Bytes>
struct ColourTest {
    uint32_t colour;
    uint32_t tolerance;
    bool operator()(const uint8_t* row, uint32_t x) const {
        return CompareColorsWithTolerance(PixelColour(row + Bytes * static_cast<size_t>(x)), colour, tolerance);
    }
};

// The four searches, each side written as soon as it is known.
template <typename Test>
BOOL Search(OperationStatus& st, const Image& img, const Test& isBorder, RECT* rect) {
    const uint32_t w = img.width;
    const uint32_t h = img.height;
    auto rowHasContent = [&](uint32_t y) {
        const uint8_t* row = img.Row(y);
        for (uint32_t x = 0; x < w; ++x)
            if (!isBorder(row, x)) return true;
        return false;
    };

    uint32_t top = h - 1;
    for (uint32_t y = 0; y < h; ++y) {
        if (rowHasContent(y)) {
            top = y;
            break;
        }
    }
    rect->top = static_cast<LONG>(top);
    if (!px::ReportProgress(0, 4, st)) return FALSE;

    uint32_t bottom = top;
    for (uint32_t y = h - 1; y > top; --y) {
        if (rowHasContent(y)) {
            bottom = y;
            break;
        }
    }
    rect->bottom = static_cast<LONG>(bottom);
    if (!px::ReportProgress(1, 4, st)) return FALSE;

    // Left: the first column with a content pixel in rows top..bottom, found
    // row by row (each row only up to the best column so far).
    uint32_t limit = w;
    for (uint32_t y = top; y <= bottom && limit > 0; ++y) {
        const uint8_t* row = img.Row(y);
        for (uint32_t x = 0; x < limit; ++x) {
            if (!isBorder(row, x)) {
                limit = x;
                break;
            }
        }
    }
    const uint32_t left = limit < w ? limit : w - 1;
    rect->left = static_cast<LONG>(left);
    if (!px::ReportProgress(2, 4, st)) return FALSE;

    // Right: the last such column right of left (left itself otherwise).
    uint32_t right = left;
    for (uint32_t y = top; y <= bottom && right < w - 1; ++y) {
        const uint8_t* row = img.Row(y);
        for (uint32_t x = w - 1; x > right; --x) {
            if (!isBorder(row, x)) {
                right = x;
                break;
            }
        }
    }
    rect->right = static_cast<LONG>(right);
    if (!px::ReportProgress(3, 4, st)) return FALSE;
    return TRUE;
}

void WholeImage(RECT* rect, uint32_t width, uint32_t height) {
    rect->left = 0;
    rect->top = 0;
    rect->right = static_cast<LONG>(width - 1);
    rect->bottom = static_cast<LONG>(height - 1);
}

// The border colour the corners agree on; false when they do not.
bool CornerColour(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t tolerance, uint32_t* colour) {
    auto match = [&](uint32_t a, uint32_t b) { return CompareColorsWithTolerance(a, b, tolerance); };
    const int agree = match(c00, c10) + match(c00, c01) + match(c00, c11);
    if (agree >= 2) {
        *colour = c00;
        return true;
    }
    if (match(c10, c01) && match(c10, c11)) {
        *colour = c10;
        return true;
    }
    return false;
}

}  // namespace

BOOL GetImageBorder(OperationStatus& st, const uint8_t* buf, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                    uint32_t rowBytes, const RGBQUAD* palette, uint32_t tolerance, uint32_t colour, RECT* rect,
                    uint32_t flags) {
    auto fail = [&](uint32_t code) {
        st.error = code;
        return FALSE;
    };
    if (!buf || !rect) return fail(PX_ERR_BADARG);
    if (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) return fail(PX_ERR_BADARG);
    if (bitsPerPixel == 8 && !palette) return fail(PX_ERR_BADARG);
    size_t used;
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX ||
        !px::RowBytes(width, bitsPerPixel, &used) || used > rowBytes)
        return fail(PX_ERR_BADARG);
    const Image img{buf, width, height, rowBytes};

    if (bitsPerPixel == 1) return Search(st, img, OneBitTest{colour == 1 ? 1u : 0u}, rect);

    const uint32_t bytes = bitsPerPixel / 8;
    auto valueAt = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = img.Row(y) + static_cast<size_t>(bytes) * x;
        return bytes == 1 ? PaletteColour(palette[*p]) : PixelColour(p);
    };
    uint32_t border;
    if (flags & kBorderColourGiven) {
        if (bytes == 1) {
            border = PaletteColour(palette[colour < 255 ? colour : 255]);
        } else {
            // Compared as given: a colour with a fourth byte matches only
            // within the tolerance, since pixel colours carry three bytes.
            border = colour;
            if (flags & kBorderColourSwap)
                border = (border & 0xFF00FF00u) | ((border >> 16) & 0xFFu) | ((border & 0xFFu) << 16);
        }
    } else if (!CornerColour(valueAt(0, 0), valueAt(width - 1, 0), valueAt(0, height - 1),
                             valueAt(width - 1, height - 1), tolerance, &border)) {
        WholeImage(rect, width, height);
        return fail(PX_ERR_NOBORDER);
    }

    switch (bytes) {
        case 1: {
            return Search(st, img, IndexTest(palette, border, tolerance), rect);
        }
        case 3: return Search(st, img, ColourTest<3>{border, tolerance}, rect);
        default: return Search(st, img, ColourTest<4>{border, tolerance}, rect);
    }
}
