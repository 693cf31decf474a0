// Overlays of 8-bit-per-channel colour images that do not go through the
// blend modes: a 24- or 32-bit image placed without the pixels of one
// transparent colour, a 24-bit image on a 32-bit one keeping the bottom's
// fourth byte, and one packed DIB on another (a bit copy, a nearest-palette
// mapping, or an opacity or alpha blend, as their depths allow).
#include <climits>
#include <cstring>
#include <vector>

#include "compose/overlay_engine.h"
#include "compose/overlay_rows.h"
#include "compose/row_blend.h"
#include "core/color_match.h"
#include "core/dib/dib_layout.h"
#include "core/dib/dib_rows.h"
#include "core/errors.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"

namespace {

struct OpacityTables {
    double forward[256];
    double inverse[256];
    uint8_t forwardByte[256];
    uint8_t inverseByte[256];
    explicit OpacityTables(double a) {
        px::BuildOpacityTables<unsigned char>(a, forward, inverse, forwardByte, inverseByte, 256);
    }
    // trunc(T*a + B*(1 - a))
    uint8_t Single(uint8_t t, uint8_t b) const { return static_cast<uint8_t>(forward[t] + inverse[b]); }
    // trunc(T*a) + trunc(B*(1 - a))
    uint8_t Double(uint8_t t, uint8_t b) const { return static_cast<uint8_t>(forwardByte[t] + inverseByte[b]); }
};

// ---- transparent colour ----------------------------------------------------

// CompareColorsWithTolerance(key, colour, tolerance) in the row loop: equal
// words, or with a tolerance a squared distance of bytes 0 to 2 at most it.
inline bool MatchesKey(uint32_t key, uint32_t colour, uint32_t tolerance) {
    if (colour == key) return true;
    if (!tolerance) return false;
    const int32_t d0 = static_cast<int32_t>(key & 0xFF) - static_cast<int32_t>(colour & 0xFF);
    const int32_t d1 = static_cast<int32_t>((key >> 8) & 0xFF) - static_cast<int32_t>((colour >> 8) & 0xFF);
    const int32_t d2 = static_cast<int32_t>((key >> 16) & 0xFF) - static_cast<int32_t>((colour >> 16) & 0xFF);
    return static_cast<uint32_t>(d0 * d0 + d1 * d1 + d2 * d2) <= tolerance;
}

template <bool kTwoTruncations>
void TransRow(uint8_t* d, const uint8_t* s, uint32_t n, uint32_t dStep, uint32_t sStep, uint32_t key,
              uint32_t tolerance, const OpacityTables& t, bool copy) {
    for (uint32_t i = 0; i < n; ++i, d += dStep, s += sStep) {
        const uint32_t colour = s[0] | (static_cast<uint32_t>(s[1]) << 8) | (static_cast<uint32_t>(s[2]) << 16);
        if (MatchesKey(key, colour, tolerance)) continue;
        if (copy) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        } else {
            for (int k = 0; k < 3; ++k) d[k] = kTwoTruncations ? t.Double(s[k], d[k]) : t.Single(s[k], d[k]);
        }
    }
}

// ---- packed DIBs -------------------------------------------------------------

// A caller's packed DIB with every size taken from its header checked: the
// stored rows, the colour table and the offset of the pixels must fit in a
// block the library could hold.
struct DibView {
    BITMAPINFOHEADER h{};
    int64_t width = 0;   // biWidth
    int64_t height = 0;  // biHeight (negative: top-down)
    uint32_t rowBytes = 0;
    const RGBQUAD* table = nullptr;
    uint32_t tableEntries = 0;  // entries stored in the block
    uint32_t pixelOffset = 0;  // from the header to the stored rows
    const uint8_t* bits = nullptr;

    // Stored rows, or 0 when the DIB holds no bottom-up rows to work on.
    uint32_t Rows() const { return height > 0 && width > 0 ? static_cast<uint32_t>(height) : 0u; }
    uint32_t Columns() const { return height > 0 && width > 0 ? static_cast<uint32_t>(width) : 0u; }
    // Entries a pixel index may address in the colour matcher (at most 256).
    uint32_t PaletteCount() const { return tableEntries < 256 ? tableEntries : 256u; }
};

// 0, or PX_ERR_BADARG for another header or sizes no block could hold.
uint32_t LoadDibView(const uint8_t* dib, DibView* v) {
    if (!px::LoadDibHeader(dib, &v->h)) return PX_ERR_BADARG;
    v->width = v->h.biWidth;
    v->height = v->h.biHeight;
    v->tableEntries = px::DibTableEntries(v->h);
    const uint64_t offset = px::kDibHeaderBytes + (v->h.biCompression == BI_BITFIELDS ? px::kDibMaskBytes : 0) +
                            4ull * v->tableEntries;
    if (offset >= px::kGlobalAllocLimit) return PX_ERR_BADARG;
    if (v->width > 0 && v->height != 0) {
        const uint64_t rows = v->height < 0 ? static_cast<uint64_t>(-v->height) : static_cast<uint64_t>(v->height);
        if (!px::DibRowBytes(static_cast<uint64_t>(v->width), v->h.biBitCount, &v->rowBytes) ||
            static_cast<uint64_t>(v->rowBytes) * rows >= px::kGlobalAllocLimit - offset)
            return PX_ERR_BADARG;
    }
    v->table = reinterpret_cast<const RGBQUAD*>(dib + px::kDibHeaderBytes);
    v->pixelOffset = static_cast<uint32_t>(offset);
    v->bits = dib + offset;
    return 0;
}

// Where the top lands in stored (bottom-up) rows: x, bottomHeight -
// topHeight - y, kept in the 32-bit range (a value outside it is an empty
// overlap either way).
int32_t StoredRowOffset(uint32_t bottomRows, uint32_t topRows, int32_t y) {
    const int64_t v = static_cast<int64_t>(bottomRows) - topRows - y;
    return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
}

inline uint32_t IndexAt(const uint8_t* row, uint32_t bitCount, int64_t X) {
    switch (bitCount) {
        case 1: return (row[X >> 3] >> (7 - (X & 7))) & 1u;
        case 4: return (X & 1) ? (row[X >> 1] & 0x0Fu) : (row[X >> 1] >> 4);
        default: return row[X];
    }
}

bool IsDibDepth(uint32_t bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

}  // namespace

BOOL CPXImgOverlay::OverlayRGBTrans(uint8_t* bottom, uint32_t bottomWidth, uint32_t bottomHeight,
                                    uint32_t bottomStride, const uint8_t* top, uint32_t topWidth, uint32_t topHeight,
                                    uint32_t topStride, int32_t x, int32_t y, double opacity,
                                    uint32_t transparentColour, uint32_t tolerance, uint32_t flags) {
    error = 0;
    OperationScope scope;
    if (!bottom || !top || static_cast<const void*>(bottom) == top) {
        error = PX_ERR_BADARG;
        return FALSE;
    }
    const px::OverlayArea area = px::OverlapOf(bottomWidth, bottomHeight, topWidth, topHeight, x, y);
    if (area.Empty()) return TRUE;
    const double a = px::ClampUnit(opacity);
    uint32_t key = transparentColour;
    if (flags & 2u) key = (key & 0xFF00FF00u) | ((key & 0xFFu) << 16) | ((key >> 16) & 0xFFu);
    const uint32_t dStep = (flags & 4u) ? 4 : 3;
    const uint32_t sStep = (flags & 8u) ? 4 : 3;
    const OpacityTables t(a);
    const bool copy = a == 1.0;
    auto row = (flags & 1u) ? &TransRow<true> : &TransRow<false>;
    const size_t dOffset = static_cast<size_t>(area.left) * dStep;
    const size_t sOffset = static_cast<size_t>(static_cast<int64_t>(area.left) - x) * sStep;
    error = px::ForEachAreaRow(area, [&](int32_t Y) {
        row(px::RowAt(bottom, bottomStride, Y) + dOffset,
            px::RowAt(top, topStride, static_cast<int64_t>(Y) - y) + sOffset, area.Columns(), dStep, sStep, key,
            tolerance, t, copy);
    });
    return error == 0;
}

BOOL CPXImgOverlay::OverlayRGBOnRGBA(uint8_t* bottom, uint32_t bottomWidth, uint32_t bottomHeight,
                                     uint32_t bottomStride, const uint8_t* top, uint32_t topWidth,
                                     uint32_t topHeight, uint32_t topStride, int32_t x, int32_t y, double opacity,
                                     uint32_t /*flags*/) {
    error = 0;
    OperationScope scope;
    if (!bottom || !top || static_cast<const void*>(bottom) == top) {
        error = PX_ERR_BADARG;
        return FALSE;
    }
    const px::OverlayArea area = px::OverlapOf(bottomWidth, bottomHeight, topWidth, topHeight, x, y);
    if (area.Empty()) return TRUE;
    // Clamped, so that the weighted bytes stay in 0..255 for any opacity.
    const double a = px::ClampUnit(opacity);
    const bool copy = a == 1.0;
    const OpacityTables t(a);
    const uint32_t n = area.Columns();
    const size_t sOffset = static_cast<size_t>(static_cast<int64_t>(area.left) - x) * 3;
    error = px::ForEachAreaRow(area, [&](int32_t Y) {
        uint8_t* d = px::RowAt(bottom, bottomStride, Y) + static_cast<size_t>(area.left) * 4;
        const uint8_t* s = px::RowAt(top, topStride, static_cast<int64_t>(Y) - y) + sOffset;
        if (copy) {
            for (uint32_t i = 0; i < n; ++i, d += 4, s += 3) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            }
        } else {
            for (uint32_t i = 0; i < n; ++i, d += 4, s += 3)
                for (int k = 0; k < 3; ++k) d[k] = t.Single(s[k], d[k]);
        }
    });
    return error == 0;
}

BOOL CPXImgOverlay::OverlayDIBOnDIB(uint8_t* bottomDib, const uint8_t* topDib, int32_t x, int32_t y,
                                    uint32_t flags, uint32_t /*reserved*/, double opacity) {
    error = 0;
    BITMAPINFOHEADER bh, th;
    if (!bottomDib || !topDib || static_cast<const uint8_t*>(bottomDib) == topDib ||
        !px::LoadDibHeader(bottomDib, &bh) ||
        !px::LoadDibHeader(topDib, &th)) {
        error = PX_ERR_BADARG;
        return FALSE;
    }
    const uint32_t bBits = bh.biBitCount, tBits = th.biBitCount;
    if (bBits == 1 && tBits == 1) return OverlayDIB1Bit(bottomDib, topDib, x, y);
    if (bBits == 8 && (tBits == 1 || tBits == 4 || tBits == 8)) return OverlayDIBPalette(bottomDib, topDib, x, y);
    // The direct path takes 24- and 32-bit bottoms; deeper bit counts are
    // no DIB depth.
    if (bBits != 24 && bBits != 32) {
        error = PX_ERR_BITDEPTH;
        return FALSE;
    }

    OperationScope scope;
    if (bh.biCompression != BI_RGB || (th.biCompression != BI_RGB && th.biCompression != BI_BITFIELDS)) {
        error = PX_ERR_BITDEPTH;
        return FALSE;
    }
    if (bh.biHeight < 0 || th.biHeight < 0 || !IsDibDepth(tBits)) {
        error = PX_ERR_BADARG;
        return FALSE;
    }
    DibView b, t;
    if ((error = LoadDibView(bottomDib, &b)) != 0 || (error = LoadDibView(topDib, &t)) != 0) return FALSE;
    if (b.width < 0 || t.width < 0) {
        error = PX_ERR_BADARG;
        return FALSE;
    }
    const int32_t ys = StoredRowOffset(b.Rows(), t.Rows(), y);
    const px::OverlayArea area = px::OverlapOf(b.Columns(), b.Rows(), t.Columns(), t.Rows(), x, ys);
    if (area.Empty()) return TRUE;

    // 16-bit tops go through their masks: the three that follow the header,
    // or the 5-5-5 fields, each moved so that its top bit lands on bit 7
    // (a 5-bit value v becomes v * 8).
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (tBits == 16 && th.biCompression == BI_BITFIELDS)
        std::memcpy(masks, topDib + px::kDibHeaderBytes, sizeof masks);
    px::DibRowConverter conv;
    if ((error = conv.Init(tBits, t.table, t.PaletteCount(), tBits == 16 ? masks : nullptr, true, 255, false)) != 0)
        return FALSE;

    // The top columns that meet the overlap, from a byte boundary of the
    // stored row (8 pixels is a whole number of bytes at every depth).
    const int64_t firstTop = static_cast<int64_t>(area.left) - x;
    const int64_t startTop = firstTop & ~int64_t{7};
    const uint32_t convWidth = static_cast<uint32_t>(static_cast<int64_t>(area.right) - x - startTop);
    std::vector<uint8_t> rgba(static_cast<size_t>(convWidth) * 4);
    const size_t startByte = static_cast<size_t>(startTop) * tBits / 8;
    const uint32_t bStep = bBits / 8;
    const uint32_t n = area.Columns();
    const OpacityTables tables(px::ClampUnit(opacity));
    const bool alphaBlend = (flags & 1u) != 0;

    error = px::ForEachAreaRow(area, [&](int32_t Y) {
        conv.Convert(px::RowAt(t.bits, t.rowBytes, static_cast<int64_t>(Y) - ys) + startByte, rgba.data(),
                     convWidth);
        uint8_t* d = px::RowAt(bottomDib + b.pixelOffset, b.rowBytes, Y) + static_cast<size_t>(area.left) * bStep;
        const uint8_t* s = rgba.data() + static_cast<size_t>(firstTop - startTop) * 4;
        if (tBits != 32) {
            for (uint32_t i = 0; i < n; ++i, d += bStep, s += 4) {
                d[0] = tables.Single(s[2], d[0]);
                d[1] = tables.Single(s[1], d[1]);
                d[2] = tables.Single(s[0], d[2]);
            }
        } else if (alphaBlend) {
            for (uint32_t i = 0; i < n; ++i, d += bStep, s += 4) {
                const double w = s[3] / 255.0, v = (255 - s[3]) / 255.0;
                d[0] = static_cast<uint8_t>(s[2] * w + d[0] * v);
                d[1] = static_cast<uint8_t>(s[1] * w + d[1] * v);
                d[2] = static_cast<uint8_t>(s[0] * w + d[2] * v);
            }
        } else {
            for (uint32_t i = 0; i < n; ++i, d += bStep, s += 4) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            }
        }
    });
    return error == 0;
}

BOOL CPXImgOverlay::OverlayDIB1Bit(uint8_t* bottomDib, const uint8_t* topDib, int32_t x, int32_t y) {
    error = 0;
    DibView b, t;
    if (!bottomDib || !topDib || static_cast<const uint8_t*>(bottomDib) == topDib) {
        error = PX_ERR_BADARG;
        return FALSE;
    }
    if ((error = LoadDibView(bottomDib, &b)) != 0 || (error = LoadDibView(topDib, &t)) != 0) return FALSE;
    if (b.h.biBitCount != 1 || t.h.biBitCount != 1) {
        error = PX_ERR_BITDEPTH;
        return FALSE;
    }
    // The stored rows are a 1-bit image of their own; the top lands at
    // (x, bottomHeight - topHeight - y) in them. The bit copy raises the
    // operation depth and reports progress.
    return Overlay1Bit(bottomDib + b.pixelOffset, b.Columns(), b.Rows(), b.rowBytes, t.bits, t.Columns(),
                       t.Rows(), t.rowBytes, x, StoredRowOffset(b.Rows(), t.Rows(), y), 0);
}

BOOL CPXImgOverlay::OverlayDIBPalette(uint8_t* bottomDib, const uint8_t* topDib, int32_t x, int32_t y) {
    error = 0;
    OperationScope scope;
    DibView b, t;
    if (!bottomDib || !topDib || static_cast<const uint8_t*>(bottomDib) == topDib) {
        error = PX_ERR_BADARG;
        return FALSE;
    }
    if ((error = LoadDibView(bottomDib, &b)) != 0 || (error = LoadDibView(topDib, &t)) != 0) return FALSE;
    const uint32_t tBits = t.h.biBitCount;
    if (b.h.biBitCount != 8 || (tBits != 1 && tBits != 4 && tBits != 8)) {
        error = PX_ERR_BITDEPTH;
        return FALSE;
    }
    const int32_t ys = StoredRowOffset(b.Rows(), t.Rows(), y);
    const px::OverlayArea area = px::OverlapOf(b.Columns(), b.Rows(), t.Columns(), t.Rows(), x, ys);
    if (area.Empty()) return TRUE;

    // Every top index maps to one bottom index: the nearest bottom entry to
    // its colour (indices past the top's table take entry 0's colour).
    CPXImgColorMatch matcher;
    matcher.SetPalette(b.table, b.PaletteCount());
    uint8_t map[256];
    const uint32_t topCount = t.PaletteCount();
    for (uint32_t i = 0; i < 256; ++i) {
        if (topCount == 0) {
            map[i] = static_cast<uint8_t>(matcher.FindClosestColor(0, 0, 0));
            continue;
        }
        const RGBQUAD& c = t.table[i < topCount ? i : 0];
        map[i] = static_cast<uint8_t>(matcher.FindClosestColor(c.rgbRed, c.rgbGreen, c.rgbBlue));
    }
    error = px::ForEachAreaRow(area, [&](int32_t Y) {
        uint8_t* d = px::RowAt(bottomDib + b.pixelOffset, b.rowBytes, Y);
        const uint8_t* s = px::RowAt(t.bits, t.rowBytes, static_cast<int64_t>(Y) - ys);
        for (int32_t X = area.left; X < area.right; ++X) d[X] = map[IndexAt(s, tBits, static_cast<int64_t>(X) - x)];
    });
    return error == 0;
}
