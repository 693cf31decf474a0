/*
 * Shears 8-bit images of 1, 3 or 4 bytes a pixel and 1-bit images along rows or columns, into a
 * destination longer by |S| in that direction. Each call checks its arguments, fills the whole
 * destination with the background and then places the lines one by one, so a line writes only
 * where its pixels land. Because the fill comes before the source is read, the two buffers must
 * not overlap. The fast and the 1-bit forms take whole-pixel starts from FastShift, the others
 * blend two neighbours through LineShear. When the progress check stops a call, the lines already
 * placed stay in the destination.
 */
#include "geometry/shear.h"

#include <cmath>
#include <cstring>

#include "compose/overlay_engine.h"
#include "core/buffer/rect_fill.h"
#include "core/buffer/row_ops.h"
#include "core/color_match.h"
#include "core/palette_table.h"
#include "core/progress.h"
#include "core/thread_state.h"
#include "geometry/monotone_span.h"
#include "px6/px6_errors.h"

namespace px {
namespace {

// The value is negated after the conversion to unsigned, since -s would overflow for the least
// int32; that one gives 2147483648.
inline uint32_t AbsShear(int32_t s) { return s < 0 ? 0u - static_cast<uint32_t>(s) : static_cast<uint32_t>(s); }

// The grown extent (length + |S|) when it fits 32 bits, else 0 with
// `fits` false.
inline bool GrownExtent(uint32_t length, int32_t s, uint32_t& out) {
    // Summed in 64 bits so that the test sees the true extent; out is left unwritten when the sum
    // does not fit.
    const uint64_t n = uint64_t{length} + AbsShear(s);
    if (n > 0xFFFFFFFFu) return false;
    out = static_cast<uint32_t>(n);
    return true;
}

// The whole-pixel start of row (column) i in the fast forms: the running
// value max(S, 0) - i * S / n, truncated, kept inside 0 .. |S|.
struct FastShift {
    // A positive S starts at S and falls, a negative one starts at 0 and rises. With n = 4, S = 3
    // gives 3, 2, 1, 0 (from 3, 2.25, 1.5, 0.75) and S = -3 gives 0, 0, 1, 2. With no lines the
    // step is 0 instead of a division by zero.
    FastShift(int32_t s, uint32_t n) : cur(s > 0 ? s : 0), step(n ? static_cast<double>(s) / n : 0), limit(AbsShear(s)) {}
    // Returns the start of the current line and moves on to the next, so it must be called exactly
    // once per line, in order.
    uint32_t Next() {
        double t = std::trunc(cur);
        cur -= step;
        // The repeated subtraction gathers rounding errors. The two limits keep start + length
        // inside the grown extent, on which the callers rely when they write without a further
        // check.
        if (t < 0) t = 0;
        if (t > limit) t = limit;
        return static_cast<uint32_t>(t);
    }
    double cur, step;
    uint32_t limit;
};

// One line of the interpolated shear: `count` source pixels `step` bytes
// apart, written to `outCount` destination pixels `outStep` apart, shifted
// by off.
struct LineShear {
    uint32_t bpp;
    const uint8_t* bg;        // background bytes of a pixel
    const Palette256* pal;    // palette images: the entries
    CPXImgColorMatch* match;
    // Takes the place of a missing neighbour in a palette image: it is looked up in pal, so that
    // its colour is blended and not its number.
    uint8_t bgIndex;

    // One destination pixel by the general rule: either neighbour may lie
    // outside the line and take the background.
    void Pixel(const uint8_t* in, size_t step, uint32_t count, uint8_t* o, double sx) const {
        // floor and not truncation, because sx may be negative: sx = -0.25 gives x0 = -1 and f =
        // 0.75, so a quarter background and three quarters of pixel 0. Truncation would give x0 =
        // 0 and a negative weight.
        const double fl = std::floor(sx);
        const auto x0 = static_cast<int64_t>(fl);
        const double f = sx - fl;
        const bool in0 = x0 >= 0 && x0 < int64_t{count}, in1 = x0 + 1 >= 0 && x0 + 1 < int64_t{count};
        const uint8_t* p0 = in0 ? in + static_cast<size_t>(x0) * step : nullptr;
        const uint8_t* p1 = in1 ? in + static_cast<size_t>(x0 + 1) * step : nullptr;
        // Indices can't be averaged, so the colours of the two entries are mixed per channel and
        // the result is matched back to an index.
        if (pal) {
            const RGBQUAD& e0 = (*pal)[p0 ? *p0 : bgIndex];
            const RGBQUAD& e1 = (*pal)[p1 ? *p1 : bgIndex];
            const auto mix = [f](uint8_t a, uint8_t b) { return static_cast<uint32_t>(a * (1 - f) + b * f); };
            *o = static_cast<uint8_t>(match->FindClosestColor(mix(e0.rgbRed, e1.rgbRed), mix(e0.rgbGreen, e1.rgbGreen),
                                                              mix(e0.rgbBlue, e1.rgbBlue)));
        } else {
            const uint8_t* a = p0 ? p0 : bg;
            const uint8_t* b = p1 ? p1 : bg;
            // The sum is truncated, not rounded: 10 and 21 at f = 0.5 give 15. The fourth byte of
            // a 4-byte pixel is blended like the others.
            for (uint32_t k = 0; k < bpp; ++k) o[k] = static_cast<uint8_t>(a[k] * (1 - f) + b[k] * f);
        }
    }

    // The pixels whose both neighbours lie inside the line (sx from 0 to
    // below count - 1, where the truncation is the floor), bpp bytes each.
    template <uint32_t B>
    static void Inner(const uint8_t* in, size_t step, uint8_t* out, size_t outStep, int64_t first, int64_t last,
                      double off) {
        for (int64_t x = first; x < last; ++x) {
            const double sx = static_cast<double>(static_cast<uint32_t>(x)) - off;
            const auto x0 = static_cast<int64_t>(sx);
            const double f = sx - static_cast<double>(x0);
            const uint8_t* a = in + static_cast<size_t>(x0) * step;
            const uint8_t* b = a + step;
            uint8_t* o = out + static_cast<size_t>(x) * outStep;
            for (uint32_t k = 0; k < B; ++k) o[k] = static_cast<uint8_t>(a[k] * (1 - f) + b[k] * f);
        }
    }

    // Splits the line into a leading edge, an inner run and a trailing edge. With count = 4, off =
    // 1.5 and outCount = 7, x = 1 (sx = -0.5) mixes background with pixel 0, x = 2 to 4 are inner,
    // x = 5 (sx = 3.5) mixes pixel 3 with background, and x = 6 has both neighbours outside. x = 0
    // is not touched and keeps the fill.
    void Run(const uint8_t* in, size_t step, uint32_t count, uint8_t* out, size_t outStep, uint32_t outCount,
             double off) const {
        // sx = x - off grows along the line: the written pixels and, inside
        // them, those with both neighbours in the line are two runs.
        auto sxAt = [off](int64_t x) { return static_cast<double>(static_cast<uint32_t>(x)) - off; };
        const double n = static_cast<double>(count);
        int64_t first = 0, last = outCount;
        NarrowSpan(first, last, [&](int64_t x) { return sxAt(x) > -1.0; });
        NarrowSpan(first, last, [&](int64_t x) { return sxAt(x) < n + 1.0; });
        int64_t innerFirst = first, innerLast = last;
        if (!pal && count >= 2 && std::isfinite(off)) {
            NarrowSpan(innerFirst, innerLast, [&](int64_t x) { return sxAt(x) >= 0.0; });
            // sx = n - 1 exactly is left out: its right neighbour would be pixel n, past the line,
            // though its weight is 0. Pixel handles it.
            NarrowSpan(innerFirst, innerLast, [&](int64_t x) { return sxAt(x) < n - 1.0; });
        }
        // Without an inner run both bounds go to last, so that the first loop takes the whole span
        // through Pixel and the other two loops are empty. Palette lines always go this way, as
        // Inner would blend their indices.
        if (innerFirst >= innerLast || pal || count < 2 || !std::isfinite(off)) innerFirst = innerLast = last;
        for (int64_t x = first; x < innerFirst; ++x) Pixel(in, step, count, out + x * outStep, sxAt(x));
        if (bpp == 1)
            Inner<1>(in, step, out, outStep, innerFirst, innerLast, off);
        else if (bpp == 3)
            Inner<3>(in, step, out, outStep, innerFirst, innerLast, off);
        else
            Inner<4>(in, step, out, outStep, innerFirst, innerLast, off);
        for (int64_t x = innerLast; x < last; ++x) Pixel(in, step, count, out + x * outStep, sxAt(x));
    }
};

// Shared checks and background fill of the 8-bit forms. outWidth x
// outHeight is the destination.
bool PrepareShear(const uint8_t* source, uint8_t* destination, uint32_t bpp, uint32_t outWidth, uint32_t outHeight,
                  uint32_t destinationStride, uint32_t background, BOOL fast, const RGBQUAD* palette,
                  OperationStatus& st) {
    if (bpp != 1 && bpp != 3 && bpp != 4) return SetError(st, PX_ERR_BADARG);
    // Compared in 64 bits, as outWidth * bpp can pass 32 bits. The source stride is not checked
    // here and must be right on entry.
    if (uint64_t{destinationStride} < uint64_t{outWidth} * bpp) return SetError(st, PX_ERR_BADARG);
    // The interpolated form of a 1-byte image blends colours and so needs the entries; the fast
    // form only moves indices and works without.
    if (bpp == 1 && !fast && !palette) return SetError(st, PX_ERR_BADARG);
    (void)source;
    if (bpp == 1)
        return FillRect8Bit(destination, outWidth, outHeight, destinationStride, 0, 0, outWidth, outHeight,
                            static_cast<uint8_t>(background), st);
    return FillRectColor(destination, outWidth, outHeight, destinationStride, 0, 0, outWidth, outHeight, background,
                         bpp, 0, st);
}

// One body serves both directions: a line is a row or a column, the step leads from pixel to pixel
// within it and the line distance to the next one. Swapping stride and pixel size between the two
// is all that turns the horizontal shear into the vertical.
template <bool Vertical>
bool ShearImage(const uint8_t* source, uint32_t width, uint32_t height, uint32_t bpp, uint32_t sourceStride,
                uint8_t* destination, int32_t shear, uint32_t destinationStride, uint32_t background, BOOL fast,
                const RGBQUAD* palette, uint32_t paletteCount, OperationStatus& st) {
    if (!source || !destination) return SetError(st, PX_ERR_BADARG);
    OperationScope scope;
    uint32_t outWidth = width, outHeight = height;
    // Only the extent along the shear grows; the other keeps the source's value.
    if (!GrownExtent(Vertical ? height : width, shear, Vertical ? outHeight : outWidth))
        return SetError(st, PX_ERR_BADARG);
    if (!PrepareShear(source, destination, bpp, outWidth, outHeight, destinationStride, background, fast, palette, st))
        return false;
    // Lines: rows for the horizontal shear, columns for the vertical one.
    const uint32_t lines = Vertical ? width : height;
    const uint32_t length = Vertical ? height : width;
    const uint32_t outLength = Vertical ? outHeight : outWidth;
    // Returns after the fill, so an image without lines along a non-empty extent is still a
    // success.
    if (lines == 0) return true;
    const size_t inStep = Vertical ? sourceStride : bpp, inLine = Vertical ? bpp : sourceStride;
    const size_t outStep = Vertical ? destinationStride : bpp, outLine = Vertical ? bpp : destinationStride;

    // Lowest byte first, the order in which the channels of a pixel are blended; for 1-byte images
    // bg[0] is the background index.
    const uint8_t bg[4] = {static_cast<uint8_t>(background), static_cast<uint8_t>(background >> 8),
                           static_cast<uint8_t>(background >> 16), static_cast<uint8_t>(background >> 24)};
    const bool usePalette = bpp == 1 && !fast;
    const Palette256 pal(usePalette ? palette : nullptr, paletteCount);
    CPXImgColorMatch match;
    if (usePalette) match.SetPalette(palette, paletteCount);
    // Initialised in the order of the fields, so the two must change together. It only borrows bg,
    // pal and match, which live until the loop ends.
    const LineShear line{bpp, bg, usePalette ? &pal : nullptr, &match, bg[0]};
    FastShift shift(shear, lines);
    RowProgress progress(lines);
    for (uint32_t i = 0; i < lines; ++i) {
        const uint8_t* in = source + i * inLine;
        uint8_t* out = destination + i * outLine;
        if (fast) {
            uint8_t* at = out + static_cast<size_t>(shift.Next()) * outStep;
            if (!Vertical)
                std::memcpy(at, in, static_cast<size_t>(length) * bpp);
            else
                for (uint32_t j = 0; j < length; ++j) std::memcpy(at + j * outStep, in + j * inStep, bpp);
        } else {
            line.Run(in, inStep, length, out, outStep, outLength, ShearOffset(shear, i, lines));
        }
        if (!progress.Continue(i, st)) return false;
    }
    return true;
}

// The leftmost pixel is the highest bit: x = 10 is byte 1, shifted right by 5, thus mask 0x20.
inline bool GetBit(const uint8_t* row, uint64_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

}  // namespace
}  // namespace px

// Rows move sideways: the destination must hold width + |S| pixels a row and height rows.
bool ShearImageX(const uint8_t* source, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                 uint32_t sourceStride, uint8_t* destination, int32_t shear, uint32_t destinationStride,
                 uint32_t background, BOOL fast, const RGBQUAD* palette, uint32_t paletteCount, OperationStatus& st) {
    return px::ShearImage<false>(source, width, height, bytesPerPixel, sourceStride, destination, shear,
                                 destinationStride, background, fast, palette, paletteCount, st);
}

// Columns move up or down: the destination must hold height + |S| rows of width pixels.
bool ShearImageY(const uint8_t* source, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                 uint32_t sourceStride, uint8_t* destination, int32_t shear, uint32_t destinationStride,
                 uint32_t background, BOOL fast, const RGBQUAD* palette, uint32_t paletteCount, OperationStatus& st) {
    return px::ShearImage<true>(source, width, height, bytesPerPixel, sourceStride, destination, shear,
                                destinationStride, background, fast, palette, paletteCount, st);
}

// Whole-pixel shifts only, as single bits can't be blended. Bit 0 of flags is the background bit.
bool ShearOneBitX(const uint8_t* source, uint32_t width, uint32_t height, uint32_t sourceStride,
                  uint8_t* destination, int32_t shear, uint32_t destinationStride, uint32_t flags,
                  OperationStatus& st) {
    if (!source || !destination) return px::SetError(st, PX_ERR_BADARG);
    OperationScope scope;
    uint32_t outWidth = 0;
    if (!px::GrownExtent(width, shear, outWidth) || uint64_t{destinationStride} < (uint64_t{outWidth} + 7) / 8)
        return px::SetError(st, PX_ERR_BADARG);
    if (!FillRect1Bit(destination, outWidth, height, destinationStride, 0, 0, outWidth, height, flags & 1, st))
        return false;
    if (height == 0) return true;
    px::FastShift shift(shear, height);
    px::RowProgress progress(height);
    for (uint32_t y = 0; y < height; ++y) {
        CPXImgOverlay overlay;
        // Each source row is passed as an image one row high and placed at (shift, y), which
        // leaves the bit alignment between source and destination to the overlay. Its error code
        // is handed on.
        if (!overlay.Overlay1Bit(destination, outWidth, height, destinationStride, source + size_t{sourceStride} * y,
                                 width, 1, sourceStride, static_cast<int32_t>(shift.Next()), static_cast<int32_t>(y),
                                 0))
            return px::SetError(st, overlay.error);
        if (!progress.Continue(y, st)) return false;
    }
    return true;
}

bool ShearOneBitY(const uint8_t* source, uint32_t width, uint32_t height, uint32_t sourceStride,
                  uint8_t* destination, int32_t shear, uint32_t destinationStride, uint32_t flags,
                  OperationStatus& st) {
    if (!source || !destination) return px::SetError(st, PX_ERR_BADARG);
    OperationScope scope;
    uint32_t outHeight = 0;
    if (!px::GrownExtent(height, shear, outHeight) || uint64_t{destinationStride} < (uint64_t{width} + 7) / 8)
        return px::SetError(st, PX_ERR_BADARG);
    if (!FillRect1Bit(destination, width, outHeight, destinationStride, 0, 0, width, outHeight, flags & 1, st))
        return false;
    if (width == 0) return true;
    px::FastShift shift(shear, width);
    px::RowProgress progress(width);
    for (uint32_t x = 0; x < width; ++x) {
        // top is at most |S|, so top + y stays below outHeight. Being size_t, it also makes the
        // row offset below a size_t product.
        const size_t top = shift.Next();
        const auto mask = static_cast<uint8_t>(0x80u >> (x & 7));
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t& b = destination[(top + y) * destinationStride + (x >> 3)];
            // The bit is cleared as well as set, since the background may be 1. The mask leaves
            // the other seven columns in the byte alone, which have starts of their own.
            b = static_cast<uint8_t>(px::GetBit(source + size_t{sourceStride} * y, x) ? (b | mask) : (b & ~mask));
        }
        if (!progress.Continue(x, st)) return false;
    }
    return true;
}
