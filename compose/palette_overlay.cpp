// Palette-image overlays: an 8-bit index image with an RGBQUAD palette
// placed onto another 8-bit palette image (blending the palette colours and
// choosing the nearest bottom palette entry with the colour matcher) or onto
// a 24- or 32-bit image (blending the palette colour into the pixel).
// Opacity comes from an argument or from the palette's reserved bytes; a
// transparent index can leave pixels out.
#include <cstring>

#include "compose/overlay_engine.h"
#include "compose/overlay_rows.h"
#include "compose/row_blend.h"
#include "core/color_match.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"

namespace {

// One entry for each value of a byte, so any palette index or colour sample can address a table of
// this size without a range test.
constexpr uint32_t kPaletteEntries = 256;

// The opacity tables of one call: forward[i] = i*a, inverse[i] = i*(1 - a),
// as doubles and truncated to bytes.
struct OpacityTables {
    double forward[kPaletteEntries];
    double inverse[kPaletteEntries];
    uint8_t forwardByte[kPaletteEntries];
    uint8_t inverseByte[kPaletteEntries];
    // At a = 0.5 entry 255 is 127.5 in both double tables and 127 in both byte tables. The opacity
    // must already lie in 0 to 1, or the products would leave the range of a byte.
    explicit OpacityTables(double a) {
        px::BuildOpacityTables<unsigned char>(a, forward, inverse, forwardByte, inverseByte, kPaletteEntries);
    }
};

// A caller's palette of `count` entries as a full table: entries past the
// count (an index image may hold any byte) read as black, never past the
// caller's array.
struct FullPalette {
    RGBQUAD entries[kPaletteEntries] = {};
    uint32_t count = 0;
    FullPalette(const RGBQUAD* palette, uint32_t n) {
        // A count above 256 is cut to 256. With a count of 16, entries 16 to 255 stay zero, which
        // makes them black with a reserved byte of 0. A count of 0 copies nothing.
        count = n < kPaletteEntries ? n : kPaletteEntries;
        if (count) std::memcpy(entries, palette, count * sizeof(RGBQUAD));
    }
};

// (T*A + B*(255 - A)) / 255 with integer division.
inline uint8_t AlphaMix(uint32_t t, uint32_t b, uint32_t alpha) {
    // The sum is at most 255 * 255 = 65025, and the result never exceeds 255. Alpha 0 returns b
    // and alpha 255 returns t exactly. For t = 200, b = 100 and alpha = 128 the sum is 25600 +
    // 12700 = 38300, which gives 150.
    return static_cast<uint8_t>((t * alpha + b * (255u - alpha)) / 255u);
}

// Whether the images of a palette overlay are given, distinct and come with
// the palette.
bool PaletteOverlayArgs(const uint8_t* bottom, const uint8_t* top, const RGBQUAD* palette) {
    // The palette tested is the one the method cannot do without: the bottom's in Overlay8Bit, the
    // shared one in OverlayImage8BitAlpha, and the top's where the bottom holds colours.
    return bottom && top && bottom != top && palette;
}

// The rows of the overlap (after the caller's argument tests): rowBody(d, s,
// columns) per row with progress, d the first bottom pixel of the overlap
// (bytesPerPixel bytes each) and s the top's index under it. Returns the
// error code.
template <typename RowBody>
uint32_t RunPaletteOverlay(uint8_t* bottom, uint32_t bottomWidth, uint32_t bottomHeight, uint32_t bottomStride,
                           uint32_t bytesPerPixel, const uint8_t* top, uint32_t topWidth, uint32_t topHeight,
                           uint32_t topStride, int32_t x, int32_t y, RowBody&& rowBody) {
    // Images that do not meet give success. The callers test their arguments before this, so a
    // null image or palette is still an error when the overlap is empty.
    const px::OverlayArea area = px::OverlapOf(bottomWidth, bottomHeight, topWidth, topHeight, x, y);
    if (area.Empty()) return 0;
    return px::ForEachAreaRow(area, [&](int32_t Y) {
        uint8_t* d = px::RowAt(bottom, bottomStride, Y) + static_cast<size_t>(area.left) * bytesPerPixel;
        // The top position is the bottom position less the offset, taken in 64 bits. With x = -5
        // and area.left = 0 the row starts at top index 5.
        const uint8_t* s =
            px::RowAt(top, topStride, static_cast<int64_t>(Y) - y) + (static_cast<int64_t>(area.left) - x);
        rowBody(d, s, area.Columns());
    });
}

}  // namespace

// Each pixel goes from index to colour, is mixed there, and goes back to an index through the
// matcher, because mixing the indices themselves would have no meaning.
BOOL CPXImgOverlay::Overlay8Bit(uint8_t* bottom, uint32_t bottomWidth, uint32_t bottomHeight, uint32_t bottomStride,
                                uint32_t paletteCount, const RGBQUAD* palette, const uint8_t* top, uint32_t topWidth,
                                uint32_t topHeight, uint32_t topStride, const RGBQUAD* topPalette, int32_t x,
                                int32_t y, double opacity, uint32_t transparentIndex, uint32_t flags) {
    error = 0;
    OperationScope scope;
    if (!PaletteOverlayArgs(bottom, top, palette)) {
        error = PX_ERR_BADARG;
        return FALSE;
    }
    const FullPalette bottomPal(palette, paletteCount);
    // Without a palette of its own the top shares the bottom's padded copy. paletteCount describes
    // the bottom palette only; a separate top palette is indexed directly with the top's bytes and
    // needs an entry for each index that occurs.
    const RGBQUAD* topPal = topPalette ? topPalette : bottomPal.entries;
    const OpacityTables t(px::ClampUnit(opacity));
    CPXImgColorMatch matcher;
    // The matcher gets the real count, not 256, so the black padding entries are not offered as
    // results.
    matcher.SetPalette(bottomPal.entries, bottomPal.count);
    const bool skipTransparent = (flags & 1u) != 0;
    error = RunPaletteOverlay(bottom, bottomWidth, bottomHeight, bottomStride, 1, top, topWidth, topHeight,
                              topStride, x, y, [&](uint8_t* d, const uint8_t* s, uint32_t n) {
                                  for (uint32_t i = 0; i < n; ++i) {
                                      // The index is compared as a full 32-bit value, so a
                                      // transparentIndex above 255 matches no pixel and nothing is
                                      // left out.
                                      if (skipTransparent && s[i] == transparentIndex) continue;
                                      const RGBQUAD& T = topPal[s[i]];
                                      const RGBQUAD& B = bottomPal.entries[d[i]];
                                      // Both parts are truncated before they are added, so the sum
                                      // stays within 255. At opacity 0.5, top 200 over bottom 101
                                      // gives 100 + 50 = 150.
                                      const uint32_t r = t.forwardByte[T.rgbRed] + t.inverseByte[B.rgbRed];
                                      const uint32_t g = t.forwardByte[T.rgbGreen] + t.inverseByte[B.rgbGreen];
                                      const uint32_t b = t.forwardByte[T.rgbBlue] + t.inverseByte[B.rgbBlue];
                                      // The result is an index into the bottom palette. Even at
                                      // opacity 0 the pixel passes through the matcher, so where
                                      // the palette holds a colour twice the stored index may
                                      // change while the colour does not.
                                      d[i] = static_cast<uint8_t>(matcher.FindClosestColor(r, g, b));
                                  }
                              });
    return error == 0;
}

// Both images use the one palette, and its reserved bytes give each top colour its own opacity in
// place of an opacity argument.
BOOL CPXImgOverlay::OverlayImage8BitAlpha(uint8_t* bottom, uint32_t bottomWidth, uint32_t bottomHeight,
                                          uint32_t bottomStride, const uint8_t* top, uint32_t topWidth,
                                          uint32_t topHeight, uint32_t topStride, int32_t x, int32_t y,
                                          uint32_t paletteCount, const RGBQUAD* palette) {
    error = 0;
    OperationScope scope;
    if (!PaletteOverlayArgs(bottom, top, palette)) {
        error = PX_ERR_BADARG;
        return FALSE;
    }
    const FullPalette pal(palette, paletteCount);
    CPXImgColorMatch matcher;
    matcher.SetPalette(pal.entries, pal.count);
    error = RunPaletteOverlay(bottom, bottomWidth, bottomHeight, bottomStride, 1, top, topWidth, topHeight,
                              topStride, x, y, [&](uint8_t* d, const uint8_t* s, uint32_t n) {
                                  for (uint32_t i = 0; i < n; ++i) {
                                      const RGBQUAD& T = pal.entries[s[i]];
                                      const RGBQUAD& B = pal.entries[d[i]];
                                      // Only the top entry's reserved byte counts; the bottom
                                      // entry's is ignored. An index past the palette count has
                                      // alpha 0 here, so the mix gives back the bottom colour.
                                      const uint32_t a = T.rgbReserved;
                                      d[i] = static_cast<uint8_t>(matcher.FindClosestColor(
                                          AlphaMix(T.rgbRed, B.rgbRed, a), AlphaMix(T.rgbGreen, B.rgbGreen, a),
                                          AlphaMix(T.rgbBlue, B.rgbBlue, a)));
                                  }
                              });
    return error == 0;
}

BOOL CPXImgOverlay::OverlayImage8BitAlphaOnRGB(uint8_t* bottom, uint32_t bottomWidth, uint32_t bottomHeight,
                                               uint32_t bottomStride, const uint8_t* top, uint32_t topWidth,
                                               uint32_t topHeight, uint32_t topStride, const RGBQUAD* palette,
                                               int32_t x, int32_t y, uint32_t flags) {
    error = 0;
    OperationScope scope;
    if (!PaletteOverlayArgs(bottom, top, palette)) {
        error = PX_ERR_BADARG;
        return FALSE;
    }
    // Flag bits are numbered separately in each method: bit 0 means blue first here, a transparent
    // index in Overlay8Bit, and the way of rounding in Overlay8BitOnImage.
    const bool bgr = (flags & 1u) != 0;
    error = RunPaletteOverlay(bottom, bottomWidth, bottomHeight, bottomStride, 3, top, topWidth, topHeight,
                              topStride, x, y, [&](uint8_t* d, const uint8_t* s, uint32_t n) {
                                  for (uint32_t i = 0; i < n; ++i, d += 3) {
                                      const RGBQUAD& T = palette[s[i]];
                                      const uint32_t a = T.rgbReserved;
                                      const uint8_t c0 = bgr ? T.rgbBlue : T.rgbRed;
                                      const uint8_t c2 = bgr ? T.rgbRed : T.rgbBlue;
                                      // Each byte depends only on its own old value, so the pixel
                                      // can be mixed in place. Only the palette colour is
                                      // reordered, as the bottom bytes are already in their stored
                                      // order.
                                      d[0] = AlphaMix(c0, d[0], a);
                                      d[1] = AlphaMix(T.rgbGreen, d[1], a);
                                      d[2] = AlphaMix(c2, d[2], a);
                                  }
                              });
    return error == 0;
}

BOOL CPXImgOverlay::Overlay8BitOnImage(uint8_t* bottom, uint32_t bottomWidth, uint32_t bottomHeight,
                                       uint32_t bottomStride, uint32_t bytesPerPixel, const uint8_t* top,
                                       uint32_t topWidth, uint32_t topHeight, uint32_t topStride,
                                       const RGBQUAD* palette, int32_t x, int32_t y, double opacity,
                                       uint32_t transparentIndex, uint32_t flags) {
    error = 0;
    OperationScope scope;
    // The row loop writes three colour bytes and then steps by bytesPerPixel, so smaller sizes
    // cannot work. With 4 the fourth byte of each pixel is left as it was.
    if (!PaletteOverlayArgs(bottom, top, palette) || (bytesPerPixel != 3 && bytesPerPixel != 4)) {
        error = PX_ERR_BADARG;
        return FALSE;
    }
    const OpacityTables t(px::ClampUnit(opacity));
    const bool twoTruncations = (flags & 1u) != 0;
    const bool bgr = (flags & 2u) != 0;
    const bool skipTransparent = (flags & 4u) != 0;
    // The palette colours in the bottom's byte order.
    uint8_t colours[kPaletteEntries][3];
    // Reordering once here spares the row loop a test per pixel. It reads all 256 entries,
    // whichever indices the top uses, so the palette must be a full one.
    for (uint32_t i = 0; i < kPaletteEntries; ++i) {
        colours[i][0] = bgr ? palette[i].rgbBlue : palette[i].rgbRed;
        colours[i][1] = palette[i].rgbGreen;
        colours[i][2] = bgr ? palette[i].rgbRed : palette[i].rgbBlue;
    }
    error = RunPaletteOverlay(
        bottom, bottomWidth, bottomHeight, bottomStride, bytesPerPixel, top, topWidth, topHeight, topStride, x, y,
        [&](uint8_t* d, const uint8_t* s, uint32_t n) {
            for (uint32_t i = 0; i < n; ++i, d += bytesPerPixel) {
                if (skipTransparent && s[i] == transparentIndex) continue;
                const uint8_t* c = colours[s[i]];
                // The two ways can differ by one. For 255 over 255 at opacity 0.5, truncating each
                // part gives 127 + 127 = 254, while adding the doubles first gives 127.5 + 127.5 =
                // 255.
                if (twoTruncations) {
                    for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(t.forwardByte[c[k]] + t.inverseByte[d[k]]);
                } else {
                    for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(t.forward[c[k]] + t.inverse[d[k]]);
                }
            }
        });
    return error == 0;
}

// Nothing is mixed here: colours are replaced outright, and the transparent index decides what
// becomes of the colour and of the alpha byte.
BOOL CPXImgOverlay::Overlay8BitTransIdxOnRGBA(uint8_t* bottom, uint32_t bottomWidth, uint32_t bottomHeight,
                                              uint32_t bottomStride, const uint8_t* top, uint32_t topWidth,
                                              uint32_t topHeight, uint32_t topStride, const RGBQUAD* palette,
                                              int32_t x, int32_t y, uint32_t transparentIndex, uint32_t flags) {
    error = 0;
    OperationScope scope;
    if (!PaletteOverlayArgs(bottom, top, palette)) {
        error = PX_ERR_BADARG;
        return FALSE;
    }
    const bool bgr = (flags & 2u) != 0;
    const bool useTransparent = (flags & 4u) != 0;
    const bool keepAlpha = (flags & 8u) != 0;
    const bool writeColour = (flags & 16u) != 0;
    error = RunPaletteOverlay(bottom, bottomWidth, bottomHeight, bottomStride, 4, top, topWidth, topHeight,
                              topStride, x, y, [&](uint8_t* d, const uint8_t* s, uint32_t n) {
                                  for (uint32_t i = 0; i < n; ++i, d += 4) {
                                      const RGBQUAD& T = palette[s[i]];
                                      // Without flag 4 the index is ignored and every pixel of the
                                      // overlap becomes opaque.
                                      const bool transparent = useTransparent && s[i] == transparentIndex;
                                      // For a transparent pixel, flags 4 keeps the bottom colour
                                      // and sets alpha to 0, and 4 + 8 leaves the pixel untouched.
                                      // 4 + 16 writes the palette colour with alpha 0, and 4 + 8 +
                                      // 16 writes the colour but keeps the old alpha.
                                      if (!transparent || writeColour) {
                                          d[0] = bgr ? T.rgbBlue : T.rgbRed;
                                          d[1] = T.rgbGreen;
                                          d[2] = bgr ? T.rgbRed : T.rgbBlue;
                                      }
                                      // Alpha is settled apart from the colour, so flags 8 and 16
                                      // affect transparent pixels only; any other pixel gets 255
                                      // whatever it held before.
                                      if (!transparent)
                                          d[3] = 255;
                                      else if (!keepAlpha)
                                          d[3] = 0;
                                  }
                              });
    return error == 0;
}
