// Tonal effect bodies: table effects through ApplyChannelLuts, the palette
// posterisation, and the per-pixel hue, duotone, tint and brightness loops.
#include "render/effects/tonal_effects.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "colour/colour_converters.h"
#include "colour/grayscale.h"
#include "colour/histogram.h"
#include "colour/lut.h"
#include "colour/palette_map.h"
#include "core/buffer/pixel_format_conversion.h"
#include "core/containers.h"
#include "core/row_loop.h"
#include "core/scratch_alloc.h"
#include "core/simd.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"
#include "render/effects/invert_rows.h"
#include "render/effects/grey_plane.h"

namespace px {

namespace {

// Recolours 8-bit images in place, apart from one routine that writes a tinted copy of a grey
// plane. Solarising, colour balance, duotone and grey tinting compute 256 levels once and then
// look pixels up; hue rotation and automatic brightness work on each pixel's channels together.
// Arguments are checked before any pixel changes. The meaning of flags bit 0 differs between
// methods: it can spare the fourth byte or exchange red and blue. Results outside 0..255 are
// clamped, since a plain cast would wrap them.
inline uint8_t ClampByte(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// One table for every channel of the pixel; byte 3 of 4-byte pixels keeps
// its value when `skipFourth` is set.
bool ApplyOneTable(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                   uint8_t* table, bool skipFourth, OperationStatus& st) {
    PXArray<uint8_t*> tables;
    if (!ScratchResize(tables, bytesPerPixel)) return SetError(st, PX_ERR_OUTOFMEMORY);
    uint8_t* dummy[1] = {nullptr};
    // With no channels the list is the local one-entry array, so a valid pointer is passed even
    // when the scratch array is empty.
    uint8_t** list = bytesPerPixel ? tables.Data() : dummy;
    for (uint32_t c = 0; c < bytesPerPixel; ++c) list[c] = table;
    // A null entry stands for a channel that is left alone.
    if (skipFourth && bytesPerPixel == 4) list[3] = nullptr;
    return ApplyChannelLuts<uint8_t>(image, width, height, bytesPerPixel, stride, list, st);
}

// The colour word's bytes as red, green, blue (flags bit 0: the low byte is
// blue).
void ColourBytes(uint32_t colour, uint32_t flags, double scale, double* r, double* g, double* b) {
    // Bits 24 to 31 of the word are ignored. With scale 1 / 256 a byte of 255 becomes 0.99609375;
    // with scale 1 it stays 255. For the word 0x0000FF the full component is red, or blue when
    // flags bit 0 is set.
    const double lo = static_cast<double>(colour & 0xFF) * scale;
    const double mid = static_cast<double>((colour >> 8) & 0xFF) * scale;
    const double hi = static_cast<double>((colour >> 16) & 0xFF) * scale;
    *r = (flags & 1) ? hi : lo;
    *g = mid;
    *b = (flags & 1) ? lo : hi;
}

// Fractions are cut off, so 254.9 gives 254. The test v > 0.0 is also false for a NaN, which
// therefore gives 0 and never reaches the cast.
inline uint8_t TruncByte(double v) { return v > 0.0 ? static_cast<uint8_t>(v < 255.0 ? v : 255.0) : 0; }

}  // namespace

bool InvertImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                 uint32_t flags, OperationStatus& st) {
    // Sparing the fourth byte makes sense only for 4-byte pixels, so the flag is refused with any
    // other size.
    if (!image || ((flags & 1) && bytesPerPixel != 4)) return SetError(st, PX_ERR_BADARG);
    // The table 255 - v is the complement of every bit, so the rows are
    // inverted a word at a time: the same bytes and the same progress as
    // the table pass, which raises the depth for its run.
    OperationScope depth;
    if (bytesPerPixel == 0) return true;
    const uint64_t rowBytes = static_cast<uint64_t>(width) * bytesPerPixel;
    // Rows longer than the stride would overlap, and bytes inverted twice would return to their
    // old value.
    if (rowBytes > stride) return SetError(st, PX_ERR_BADARG);
    // Word mask: every byte, or bytes 0 to 2 of each 4-byte pixel.
    const uint64_t mask = (flags & 1) ? 0x00FFFFFF00FFFFFFull : ~0ull;
    const size_t n = static_cast<size_t>(rowBytes);
    // Both candidates take the same row, count and mask, so the loop does not depend on which one
    // is picked.
    const InvertRowFn row = PickRowFn(SimdKind::kAvx2, InvertRowAvx2, InvertRowScalar);
    return ForEachRow(height, st, [&](uint32_t y) { row(RowAt(image, stride, y), n, mask); });
}

// Goes through the row in blocks of 32, then 8, then single bytes: a count of 45 takes one block
// of 32, one of 8 and 5 single bytes. Both block sizes are multiples of 8, which keeps the mask in
// step with the pixels.
void InvertRowScalar(uint8_t* row, size_t count, uint64_t mask) {
    size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        uint64_t w[4];
        // memcpy allows a row to start at any address; a direct 64-bit access would need
        // alignment.
        std::memcpy(w, row + i, sizeof w);
        w[0] ^= mask, w[1] ^= mask, w[2] ^= mask, w[3] ^= mask;
        std::memcpy(row + i, w, sizeof w);
    }
    for (; i + 8 <= count; i += 8) {
        uint64_t w;
        std::memcpy(&w, row + i, 8);
        w ^= mask;
        std::memcpy(row + i, &w, 8);
    }
    // The tail starts on a multiple of 8, so byte i takes mask byte i % 8.
    for (; i < count; ++i) row[i] = static_cast<uint8_t>(row[i] ^ (mask >> (8 * (i & 7))));
}

bool SolarizeImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                   uint32_t flags, OperationStatus& st) {
    OperationScope silent;
    if (!image || (bytesPerPixel != 3 && bytesPerPixel != 4)) return SetError(st, PX_ERR_BADARG);
    uint8_t table[256];
    // Levels up to 126 stay and the rest are mirrored: 127 becomes 128, 128 becomes 127 and 255
    // becomes 0.
    for (uint32_t v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(v < 127 ? v : 255 - v);
    return ApplyOneTable(image, width, height, bytesPerPixel, stride, table, (flags & 1) != 0, st);
}

bool PosterizeImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                    uint32_t /*flags*/, OperationStatus& st) {
    if (!image || bytesPerPixel != 3) return SetError(st, PX_ERR_BADARG);
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    // An empty image counts as success and needs no scratch memory.
    if (pixels == 0) return true;
    PXArray<uint8_t> indices;
    if (pixels > 0xFFFFFFFFu || !ScratchResize(indices, static_cast<uint32_t>(pixels)))
        return SetError(st, PX_ERR_OUTOFMEMORY);
    // Black, red, green, blue, yellow, cyan, magenta, white.
    static const uint8_t kCorners[8][3] = {{0, 0, 0},     {255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                           {255, 255, 0}, {0, 255, 255}, {255, 0, 255}, {255, 255, 255}};
    RGBQUAD palette[8] = {};
    // RGBQUAD stores blue first while the corner table lists red first, so the fields are set by
    // name.
    for (int i = 0; i < 8; ++i) {
        palette[i].rgbRed = kCorners[i][0];
        palette[i].rgbGreen = kCorners[i][1];
        palette[i].rgbBlue = kCorners[i][2];
    }
    // The mapper raises the depth for its own run (the export does not), so
    // it reports its rows, then the write-back reports its own.
    if (!MapToPalette(&st.error, image, indices.Data(), width, height, stride, width, 8, palette, 0, 0, 0))
        return false;
    // The index plane already holds the whole picture, so image can be overwritten. The same
    // palette must be used for mapping and for writing back.
    return Convert8BitToRGB(indices.Data(), width, height, width, image, stride, palette, 0, st);
}

void BuildColorBalanceTables(const ColorBalanceRanges& ranges, int32_t midtoneDarkening, uint8_t tables[3][256]) {
    int64_t m[3], s[3], h[3];
    for (int c = 0; c < 3; ++c) {
        m[c] = std::clamp(ranges.midtone[c], -128, 128);
        s[c] = std::clamp(ranges.shadow[c], -128, 128);
        h[c] = std::clamp(ranges.highlight[c], -128, 128);
    }
    // The least of the shadow (highlight) values is lifted to 0 when negative.
    const int64_t sLow = std::min({s[0], s[1], s[2]});
    // Shadow values of -10, 0 and 20 become 0, 10 and 30. After the lift no value is negative, so
    // shadows can only darken a channel and highlights can only brighten it.
    const int64_t hLow = std::min({h[0], h[1], h[2]});
    for (int c = 0; c < 3; ++c) {
        if (sLow < 0) s[c] -= sLow;
        if (hLow < 0) h[c] -= hLow;
    }
    // A channel's midtone value raises that channel and lowers the other two by the same weight.
    const int64_t midWeight[3] = {m[0] - m[1] - m[2], m[1] - m[2] - m[0], m[2] - m[1] - m[0]};
    // A channel's shadow value does not touch the channel itself; it darkens the other two.
    const int64_t shadowWeight[3] = {s[1] + s[2], s[0] + s[2], s[0] + s[1]};
    const int64_t highWeight[3] = {h[0], h[1], h[2]};
    for (int64_t i = 0; i < 256; ++i) {
        // The midtone weight is a tent: 0 at level 0, 128 at level 128 and 1 at level 255.
        const int64_t w = 128 - std::llabs(128 - i);
        // 64 bits: -8 * 128 * midtoneDarkening does not fit in 32 for large
        // darkening values.
        const int64_t darkening = -8 * w * static_cast<int64_t>(midtoneDarkening);
        for (int c = 0; c < 3; ++c) {
            // Shadows weigh most at level 0 and highlights at 255. With only a red midtone of 50,
            // level 128 gives a sum of 6400 for red, and 6400 / 255 = 25 raises it to 153; green
            // and blue get -6400 and fall to 103. A midtoneDarkening of 1 alone gives -1024 there,
            // which lowers the level to 124.
            const int64_t sum = midWeight[c] * w - shadowWeight[c] * (255 - i) + darkening + highWeight[c] * i;
            tables[c][i] = ClampByte(i + sum / 255);
        }
    }
}

bool AdjustImageColorBalance(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                             uint32_t stride, const ColorBalanceRanges& ranges, int32_t midtoneDarkening,
                             uint32_t flags, OperationStatus& st) {
    OperationScope silent;
    if (!image || (bytesPerPixel != 3 && bytesPerPixel != 4)) return SetError(st, PX_ERR_BADARG);
    uint8_t tables[3][256];
    BuildColorBalanceTables(ranges, midtoneDarkening, tables);
    const bool bgr = (flags & 1) != 0;
    // The list follows byte order, so the outer tables change places when blue comes first. The
    // null entry keeps byte 3 of 4-byte pixels.
    uint8_t* list[4] = {bgr ? tables[2] : tables[0], tables[1], bgr ? tables[0] : tables[2], nullptr};
    return ApplyChannelLuts<uint8_t>(image, width, height, bytesPerPixel, stride, list, st);
}

bool AdjustTint(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                int32_t angle, uint32_t flags, OperationStatus& st) {
    OperationScope depth;
    if (!image || bytesPerPixel < 3) return SetError(st, PX_ERR_BADARG);
    if (height == 0) return true;
    const double theta = static_cast<double>(angle) * std::acos(-1.0) / 180.0;
    const double cosine = std::cos(theta) * 256.0;
    const double sine = std::sin(theta) * 256.0;
    // Green is byte 1 in both orders; only red and blue exchange places, at 0 and 2.
    const uint32_t ri = (flags & 1) ? 2 : 0, bi = 2 - ri;
    return ForEachRow(height, st, [&](uint32_t y) {
        uint8_t* p = RowAt(image, stride, y);
        for (uint32_t x = 0; x < width; ++x, p += bytesPerPixel) {
            const int32_t r = p[ri], g = p[1], b = p[bi];
            // The weights add up to 100, and in the two differences below they add up to 0. A grey
            // pixel therefore has no colour part and comes through any angle unchanged.
            const int32_t luma = (30 * r + 59 * g + 11 * b) / 100;
            const int32_t inPhase = (70 * r - 59 * g - 11 * b) / 100;
            const int32_t quadrature = (89 * b - 30 * r - 59 * g) / 100;
            // Rotates the pair of red minus luma and blue minus luma by the angle. Each step cuts
            // off fractions, so even angle 0 can shift a byte by one: 200, 100, 50 gives luma 124
            // and differences 75 and -74, and comes back as 199, 100, 50.
            const auto q2 = static_cast<int32_t>((quadrature * cosine - inPhase * sine) * (1.0 / 256.0));
            const auto i2 = static_cast<int32_t>((inPhase * cosine + quadrature * sine) * (1.0 / 256.0));
            // Green's difference follows from the other two, because the weighted differences must
            // cancel: 30 / 59 is about 0.51 and 11 / 59 about 0.19.
            const auto g2 = static_cast<int32_t>((-19 * q2 - 51 * i2) / 100.0);
            p[ri] = ClampByte(i2 + luma);
            p[1] = ClampByte(g2 + luma);
            p[bi] = ClampByte(q2 + luma);
        }
    });
}

bool DuotoneImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                  uint32_t colour, uint32_t flags, OperationStatus& st) {
    OperationScope depth;
    if (!image || (bytesPerPixel != 3 && bytesPerPixel != 4)) return SetError(st, PX_ERR_BADARG);
    double r, g, b;
    ColourBytes(colour, flags, 1.0 / 256.0, &r, &g, &b);
    double hue, saturation, value;
    // Only the hue is used afterwards; each grey level supplies its own saturation and value.
    CPXColorConversion::Conv_RGB_dbl_To_HSV_dbl().Convert(r, g, b, &hue, &saturation, &value);
    // The result depends on the grey level only: one conversion per level.
    const CPXColorConversion::Conv_HSV_dbl_To_RGB_dbl toRgb;
    uint8_t levels[256][3];
    for (uint32_t grey = 0; grey < 256; ++grey) {
        const double v = grey / 256.0;
        double o0, o1, o2;
        // Saturation falls as value rises: level 0 is black, 128 has both at 0.5, and 255 is close
        // to white.
        toRgb.Convert(hue, 1.0 - v, v, &o0, &o1, &o2);
        levels[grey][0] = TruncByte(o0 * 256.0);
        levels[grey][1] = TruncByte(o1 * 256.0);
        levels[grey][2] = TruncByte(o2 * 256.0);
    }
    return ForEachRow(height, st, [&](uint32_t y) {
        uint8_t* p = RowAt(image, stride, y);
        for (uint32_t x = 0; x < width; ++x, p += bytesPerPixel) {
            // The weights add up to 1024, so the shift by 10 gives at most 255 and the index stays
            // inside the table.
            const uint8_t* out = levels[(306u * p[0] + 601u * p[1] + 117u * p[2]) >> 10];
            p[0] = out[0];
            p[1] = out[1];
            p[2] = out[2];
        }
    });
}

bool TintGrayscale(const uint8_t* gray, uint32_t width, uint32_t height, uint32_t grayStride, uint8_t* dst,
                   uint32_t dstBytesPerPixel, uint32_t dstStride, uint32_t colour, uint32_t flags,
                   OperationStatus& st) {
    OperationScope silent;
    if (!gray || !dst || width == 0 || height == 0 || dstBytesPerPixel < 3) return SetError(st, PX_ERR_BADARG);
    double r, g, b;
    ColourBytes(colour, flags, 1.0, &r, &g, &b);
    double hue, saturation, value;
    // Hue and saturation are kept, while the colour's own value gives way to the grey level.
    CPXColorConversion::Conv_RGB_dbl_To_HSV_dbl().Convert(r, g, b, &hue, &saturation, &value);
    const CPXColorConversion::Conv_HSV_dbl_To_RGB_dbl toRgb;
    uint8_t levels[256][3];
    for (uint32_t v = 0; v < 256; ++v) {
        double o0, o1, o2;
        toRgb.Convert(hue, saturation, static_cast<double>(v), &o0, &o1, &o2);
        levels[v][0] = TruncByte(o0);
        levels[v][1] = TruncByte(o1);
        levels[v][2] = TruncByte(o2);
    }
    // This is a plain loop rather than ForEachRow, so it reports no rows and cannot be cancelled.
    // Bytes beyond the third of each dst pixel are left as they are.
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = RowAt(gray, grayStride, y);
        uint8_t* p = RowAt(dst, dstStride, y);
        for (uint32_t x = 0; x < width; ++x, p += dstBytesPerPixel) {
            const uint8_t* out = levels[in[x]];
            p[0] = out[0];
            p[1] = out[1];
            p[2] = out[2];
        }
    }
    return true;
}

bool AutoBrightnessRGB(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t low, uint32_t high,
                       uint32_t method, OperationStatus& st) {
    OperationScope depth;
    if (!image) return SetError(st, PX_ERR_BADARG);
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    if (pixels == 0) return true;
    PXArray<uint8_t> plane;
    if (!GreyPlaneOfRgb(image, width, height, stride, plane, st)) return false;
    // The histogram step changes this plane in place, so afterwards it holds the brightness each
    // pixel should reach.
    uint8_t* grey = plane.Data();
    CPXImgHistogramT<uint8_t> histogram;
    bool ok;
    if (method == 1) {
        ok = histogram.EqualizeHistogram(grey, width, height, width, 1, low, high, 1);
    } else {
        // Levels beyond 255 clip everything: 255 - high must not wrap.
        const double lowLevel = std::min<uint32_t>(low, 255);
        const double highLevel = std::min<uint32_t>(high, 255);
        // The levels become percentages to clip at each end: low 51 gives 20 percent and high 204
        // also gives 20.
        ok = histogram.StretchHistogram(grey, width, height, 1, width, lowLevel * 100.0 / 255.0,
                                        (255.0 - highLevel) * 100.0 / 255.0, 1, 0);
    }
    if (!ok) return SetError(st, histogram.error);
    return ForEachRow(height, st, [&](uint32_t y) {
        uint8_t* p = RowAt(image, stride, y);
        const uint8_t* g = RowAt(grey, width, y);
        for (uint32_t x = 0; x < width; ++x, p += 3) {
            const auto luma = static_cast<int32_t>(0.587 * p[1] + 0.299 * p[0] + 0.114 * p[2]);
            // The same difference is taken from all three channels, which keeps their distances
            // unless one is clamped. For 100, 150, 50 the luma is 123; a target of 143 makes d =
            // -20 and the pixel 120, 170, 70.
            const int32_t d = luma - g[x];
            p[0] = ClampByte(p[0] - d);
            p[1] = ClampByte(p[1] - d);
            p[2] = ClampByte(p[2] - d);
        }
    });
}

}  // namespace px
