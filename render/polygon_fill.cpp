// The polygon fills: scan conversion, then one row kernel per span.
#include "render/polygon_fill.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "compose/overlay_engine.h"
#include "compose/row_blend.h"
#include "core/buffer/numeric_conversion.h"
#include "core/buffer/rect_fill.h"
#include "core/checked_size.h"
#include "core/color_match.h"
#include "core/palette_table.h"
#include "core/progress.h"
#include "core/thread_state.h"
#include "geometry/resize/resize_image.h"
#include "px6/px6_errors.h"
#include "render/span_fill.h"

namespace {

// The last image row as the converter's row limit (rows below it give spans
// that every fill drops).
int32_t RowLimit(uint32_t height) {
    // Without this early return, height - 1 would wrap to 4294967295 and the limit would become
    // INT32_MAX for an image that has no rows.
    if (height == 0) return -1;
    return static_cast<int32_t>(std::min<uint32_t>(height - 1, INT32_MAX));
}

// Gathers the whole span list before anything is drawn, for the 1-bit fill, which needs the span
// count up front for its progress. The returned code goes straight to px::SetError. The other
// fills hand the converter a callback instead and keep no list.
uint32_t ScanConvert(const PolygonVertex* vertices, uint32_t count, uint32_t height,
                     std::vector<ScanlineSpan>& spans) {
    PolygonScanConverter converter;
    return converter.ScanConvertPolygon(count, vertices, spans, RowLimit(height));
}

constexpr uint32_t kNoThreads = 0x100000;  // drawing keeps the resize on the calling thread

}  // namespace

void GetPolygonBounds(uint32_t width, uint32_t height, const PolygonVertex* vertices, uint32_t count,
                      PolygonBounds* bounds) {
    // Starting from the image's own size keeps the box usable when the polygon misses the image.
    // With width 100 and all x in 120..150, minX stays 100 and maxX is 150, so both clamp to
    // column 99. With all x in -50..-10, both ends become 0.
    double minX = width, minY = height, maxX = 0, maxY = 0;
    for (uint32_t i = 0; i < count; ++i) {
        minX = std::min(minX, vertices[i].x);
        minY = std::min(minY, vertices[i].y);
        maxX = std::max(maxX, vertices[i].x);
        maxY = std::max(maxY, vertices[i].y);
    }
    // The conversion to double comes before the subtraction, so a width or height of 0 gives -1
    // instead of wrapping.
    const double zero = 0.0, lastColumn = static_cast<double>(width) - 1, lastRow = static_cast<double>(height) - 1;
    bounds->left = Clamp(minX, zero, lastColumn);
    bounds->top = Clamp(minY, zero, lastRow);
    bounds->right = Clamp(maxX, zero, lastColumn);
    bounds->bottom = Clamp(maxY, zero, lastRow);
}

bool FillPolygon1Bit(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, const PolygonVertex* vertices,
                     uint32_t count, uint32_t value, uint32_t /*flags*/, OperationStatus& st) {
    OperationScope scope;
    if (count < 3 || !image || !vertices) return px::SetError(st, PX_ERR_BADARG);
    std::vector<ScanlineSpan> spans;
    if (!px::SetError(st, ScanConvert(vertices, count, height, spans))) return false;
    const auto n = static_cast<uint32_t>(std::min<size_t>(spans.size(), UINT32_MAX));
    px::RowProgress progress(n);
    for (uint32_t i = 0; i < n; ++i) {
        px::ClippedSpan s;
        // ClippedSpan's last column is inclusive, while the bit fill is passed the column after
        // it. A span that clips to nothing still counts as a progress step below, so the steps add
        // up to n.
        if (px::ClipSpan(spans[i], width, height, &s)) FillBitSpan(image, stride, s.row, s.first, s.last + 1, value);
        // A stop here leaves the spans drawn so far in the image; nothing is rolled back.
        if (!progress.Continue(i, st)) return false;
    }
    return true;
}

namespace {

// The pattern's pixels for columns x1..x2 of a span: pattern column
// (q + k) mod patternWidth of pattern row p, q = trunc(x1 - bounds.left).
void DrawPatternSpan(uint8_t* dst, uint32_t x1, uint32_t x2, uint32_t bytesPerPixel, const uint8_t* patternRow,
                     uint32_t patternWidth, double left) {
    const double q = std::trunc(static_cast<double>(x1) - left);
    // fmod keeps the sign of q, so a span starting left of the bound gives a negative column,
    // which the next line folds back: q = -1 with patternWidth 4 gives -1, then 3. patternWidth
    // must not be 0; FillPolygonImage checks that before it draws any span.
    int64_t column = static_cast<int64_t>(std::fmod(q, static_cast<double>(patternWidth)));
    if (column < 0) column += patternWidth;
    size_t remaining = static_cast<size_t>(x2) - x1 + 1;
    while (remaining) {
        // The first run goes from the starting column to the end of the pattern row, and later
        // runs start at column 0. With patternWidth 4, column 3 and 10 pixels to draw, the runs
        // are 1, 4, 4 and 1.
        const size_t run = std::min<size_t>(remaining, patternWidth - static_cast<size_t>(column));
        std::memcpy(dst, patternRow + static_cast<size_t>(column) * bytesPerPixel, run * bytesPerPixel);
        dst += run * bytesPerPixel;
        remaining -= run;
        column = 0;
    }
}

}  // namespace

// Prepares everything that stays the same across spans (colour bytes, blend tables, palette
// matcher, pixel run), then lets the converter call drawSpan for each span, which clips it and
// picks one of four ways to write it. The anti-aliased form branches off before that preparation
// and calls back into this function to fill its mask.
bool FillPolygonImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                      const PolygonVertex* vertices, uint32_t count, const uint8_t* pattern, uint32_t patternWidth,
                      uint32_t patternHeight, uint32_t patternStride, uint32_t colour, double opacity,
                      const RGBQUAD* palette, uint32_t paletteCount, uint32_t flags, OperationStatus& st) {
    OperationScope scope;
    if (count < 3 || !image || !vertices || (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4) ||
        ((flags & 1) && pattern))
        return px::SetError(st, PX_ERR_BADARG);
    // The pattern size matters only when the pattern will be drawn: it is a divisor and the tiling
    // step. The anti-aliased branch takes no pattern, so it skips this check.
    if (!(flags & 4) && pattern && (patternWidth == 0 || patternHeight == 0)) return px::SetError(st, PX_ERR_BADARG);
    PolygonBounds bounds;
    GetPolygonBounds(width, height, vertices, count, &bounds);
    if (flags & 4)
        return FillPolygonAntialiased(image, width, height, bytesPerPixel, stride, vertices, count, colour, opacity,
                                      flags, bounds, st);

    uint8_t c[4] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                    static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 24)};
    // The palette serves 1-byte images only: its colour for the index, and
    // the matcher of the blend.
    const bool usePalette = palette && bytesPerPixel == 1;
    std::unique_ptr<px::Palette256> entries;
    std::unique_ptr<CPXImgColorMatch> matcher;
    if (usePalette) {
        entries = std::make_unique<px::Palette256>(palette, paletteCount);
        // With a palette, the low byte of colour is an index, and c takes that entry's red, green
        // and blue. The exchange for bit 1 follows, so it acts on the looked-up colour too.
        const RGBQUAD& e = (*entries)[static_cast<uint8_t>(colour)];
        c[0] = e.rgbRed, c[1] = e.rgbGreen, c[2] = e.rgbBlue;
    }
    if (flags & 2) std::swap(c[0], c[2]);
    const bool blend = (flags & 1) != 0;
    uint8_t forward[256], inverse[256];
    if (blend) {
        // forward holds the new colour's weighted share and inverse that of the pixel already
        // there; a blended sample is the sum of one entry from each.
        px::BuildOpacitySampleTables<uint8_t>(opacity, forward, inverse, 256);
        if (usePalette) {
            matcher = std::make_unique<CPXImgColorMatch>();
            matcher->SetPalette(palette, paletteCount);
        }
    }
    const uint8_t low = static_cast<uint8_t>(colour);
    // A 1-byte pixel stores the low byte itself. c[0] would not do, because by now it may hold a
    // palette entry's red or, after the exchange, the third byte.
    const uint8_t* solid = bytesPerPixel == 1 ? &low : c;
    px::PixelRunPattern run;
    px::MakePixelRunPattern(solid, bytesPerPixel, &run);

    uint32_t patternRow = 0;
    // -1 means no span has been seen yet, so the first span uses pattern row 0 wherever the
    // polygon starts.
    int64_t previousRow = -1;
    PolygonScanConverter converter;
    const auto drawSpan = [&](const ScanlineSpan& span) {
        if (pattern) {
            const int64_t row = std::clamp<int64_t>(span.row, 0, static_cast<int64_t>(height) - 1);
            // The pattern moves down one row each time the clamped image row changes, so several
            // spans on one row share a pattern row. Rows above the image all clamp to 0 and do not
            // advance it: rows -2, -1, 0, 1 use pattern rows 0, 0, 0, 1. This must run before the
            // clip below, so that a row whose spans lie wholly to the left or right of the image
            // still counts.
            if (previousRow >= 0 && row != previousRow) patternRow = (patternRow + 1) % patternHeight;
            previousRow = row;
        }
        px::ClippedSpan s;
        if (!px::ClipSpan(span, width, height, &s)) return;
        uint8_t* p = image + static_cast<size_t>(s.row) * stride + static_cast<size_t>(s.first) * bytesPerPixel;
        const size_t n = static_cast<size_t>(s.last) - s.first + 1;
        if (pattern) {
            DrawPatternSpan(p, s.first, s.last, bytesPerPixel,
                            pattern + static_cast<size_t>(patternRow) * patternStride, patternWidth, bounds.left);
        } else if (!blend) {
            px::FillPixelRun(p, n, run);
        } else if (usePalette) {
            // The pixels are palette indices, which cannot be mixed directly. Each index is looked
            // up, its colour blended per component, and the closest palette entry's index written
            // back.
            for (size_t i = 0; i < n; ++i) {
                const RGBQUAD& e = (*entries)[p[i]];
                p[i] = static_cast<uint8_t>(matcher->FindClosestColor(
                    inverse[e.rgbRed] + forward[c[0]], inverse[e.rgbGreen] + forward[c[1]],
                    inverse[e.rgbBlue] + forward[c[2]]));
            }
        } else {
            px::BlendByteRun(p, n * bytesPerPixel, solid, bytesPerPixel, forward, inverse);
        }
    };
    // Spans are drawn while the conversion runs, so if the converter returns an error, those
    // already delivered remain in the image.
    return px::SetError(st, converter.ScanConvertPolygonTo(count, vertices, RowLimit(height), drawSpan));
}

// Fills an enlarged one-byte mask with the polygon, averages it down to one coverage byte per
// image pixel, and blends the colour into the image through that coverage. The image itself is
// first written in the last step, so a failure in an earlier one leaves it untouched.
bool FillPolygonAntialiased(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                            const PolygonVertex* vertices, uint32_t count, uint32_t colour, double opacity,
                            uint32_t flags, const PolygonBounds& bounds, OperationStatus& st) {
    if (width == 0 || height == 0) return true;
    const uint32_t f = (flags & 8) ? 16 : 4;
    const double a = px::ClampUnitOpacity(opacity);
    // The output box holds every image column and row the clamped bounds
    // touch; the mask is f times it, so the reduction is an exact box of
    // f x f mask pixels per image pixel and the polygon keeps its place.
    const double originX = std::floor(bounds.left), originY = std::floor(bounds.top);
    // Both edge pixels are included: bounds 2.3 to 5.7 give origin 2 and width 5 - 2 + 1 = 4,
    // which is 16 mask columns at f = 4.
    const auto outWidth = static_cast<uint32_t>(std::floor(bounds.right) - originX + 1);
    const auto outHeight = static_cast<uint32_t>(std::floor(bounds.bottom) - originY + 1);
    uint32_t maskWidth = 0, maskHeight = 0, maskBytes = 0, outBytes = 0;
    // Every size is checked in 32 bits before allocating. A 5000 x 5000 box at f = 16 needs an
    // 80000 x 80000 mask, 6.4 billion bytes, and is refused here; at f = 4 it needs 400 million
    // and passes.
    if (!px::CheckedMul(outWidth, f, &maskWidth) || !px::CheckedMul(outHeight, f, &maskHeight) ||
        !px::CheckedMul(maskWidth, maskHeight, &maskBytes) || !px::CheckedMul(outWidth, outHeight, &outBytes) ||
        maskHeight > static_cast<uint32_t>(INT32_MAX))
        return px::SetError(st, PX_ERR_OUTOFMEMORY);
    // The trailing parentheses zero the mask. That matters because the fill writes just the
    // polygon's spans and blends them with what is there; the rest must read as no coverage.
    std::unique_ptr<uint8_t[]> mask(new (std::nothrow) uint8_t[maskBytes]());
    std::unique_ptr<PolygonVertex[]> scaled(new (std::nothrow) PolygonVertex[count]);
    if (!mask || !scaled) return px::SetError(st, PX_ERR_OUTOFMEMORY);
    const double scale = f;
    for (uint32_t i = 0; i < count; ++i)
        scaled[i] = PolygonVertex{(vertices[i].x - originX) * scale, (vertices[i].y - originY) * scale};

    // Opacity goes into the mask value, about 255 * o inside the polygon, so the reduced mask
    // carries coverage times opacity and the final blend needs no separate opacity.
    const double o = (flags & 1) ? a : 1.0;
    // The inner flags are 1: blend at o, with bit 2 clear so that the call does not come back
    // here. The null palette makes the mask bytes blend as plain values rather than as indices.
    if (!FillPolygonImage(mask.get(), maskWidth, maskHeight, 1, maskWidth, scaled.get(), count, nullptr, 0, 0, 0, 255,
                          o, nullptr, 0, 1, st))
        return false;
    std::unique_ptr<uint8_t[]> reduced(new (std::nothrow) uint8_t[outBytes]);
    if (!reduced) return px::SetError(st, PX_ERR_OUTOFMEMORY);
    if (!px::ResizeImageTyped<uint8_t>(mask.get(), maskWidth, maskHeight, reduced.get(), 1, outWidth, outHeight,
                                       maskWidth, outWidth, px::kResizeArea, kNoThreads, st))
        return false;
    // The large mask holds 16 or 256 bytes for each byte of the reduced one, so it is released
    // before the blend.
    mask.reset();

    uint32_t blendColour = colour;
    // Exchanges the first and third bytes and drops the top one: 0x112233 becomes 0x332211.
    if ((flags & 2) && bytesPerPixel >= 3)
        blendColour = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    CPXImgOverlay overlay;
    if (!overlay.AlphaBlendColor(image, width, height, bytesPerPixel, stride, reduced.get(), outWidth, outHeight,
                                 outWidth, blendColour, static_cast<int32_t>(originX), static_cast<int32_t>(originY),
                                 0))
        return px::SetError(st, overlay.error ? overlay.error : PX_ERR_UNSUPPORTED);
    return true;
}

bool FillPolygonImage16(uint16_t* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                        const PolygonVertex* vertices, uint32_t count, const uint16_t* colour, double opacity,
                        uint32_t flags, OperationStatus& st) {
    OperationScope scope;
    if (count < 3 || !image || !colour || !vertices || (channels != 1 && channels != 3 && channels != 4))
        return px::SetError(st, PX_ERR_BADARG);
    const double a = px::ClampUnitOpacity(opacity), rest = 1.0 - a;
    // Four samples are read whatever the channel count, so colour must point to four even for a
    // one-channel image.
    uint16_t c[4] = {colour[0], colour[1], colour[2], colour[3]};
    if (flags & 2) std::swap(c[0], c[2]);
    // One channel stores colour[0] as given; its blend uses c0 after the
    // exchange.
    uint8_t pixelBytes[8];
    if (channels == 1)
        std::memcpy(pixelBytes, &colour[0], 2);
    else
        std::memcpy(pixelBytes, c, 2 * channels);
    px::PixelRunPattern run;
    // The run filler works in bytes, so the pixel size is 2 * channels, at most the 8 bytes of
    // pixelBytes.
    px::MakePixelRunPattern(pixelBytes, 2 * channels, &run);
    const double cd[4] = {static_cast<double>(c[0]), static_cast<double>(c[1]), static_cast<double>(c[2]),
                          static_cast<double>(c[3])};
    PolygonScanConverter converter;
    const auto drawSpan = [&](const ScanlineSpan& span) {
        px::ClippedSpan s;
        if (!px::ClipSpan(span, width, height, &s)) return;
        uint16_t* p = image + static_cast<size_t>(s.row) * stride + static_cast<size_t>(s.first) * channels;
        const size_t n = static_cast<size_t>(s.last) - s.first + 1;
        if (!(flags & 1)) {
            px::FillPixelRun(reinterpret_cast<uint8_t*>(p), n, run);
            return;
        }
        for (size_t i = 0; i < n; ++i, p += channels)
            for (uint32_t k = 0; k < channels; ++k)
                p[k] = static_cast<uint16_t>(static_cast<double>(p[k]) * rest + cd[k] * a);
    };
    return px::SetError(st, converter.ScanConvertPolygonTo(count, vertices, RowLimit(height), drawSpan));
}
