// Lookup-table bodies. The one-channel and three-channel cases of
// ApplyChannelLuts get their own loops; the general case walks the
// channels of each pixel.
#include "colour/lut.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "colour/colour_converters.h"
#include "colour/lut_row.h"
#include "core/row_loop.h"
#include "core/simd.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"

namespace px {

// Replaces count bytes in place by their table entries, four to a step and then singly. The table
// must have 256 readable bytes, since a sample can hold any byte value. LookUpBytesAvx2 hands its
// last 0 to 31 bytes to this function.
void LookUpBytesScalar(uint8_t* p, size_t count, const uint8_t* table) {
    // A local copy of the table, which the stores into the row cannot alias.
    uint8_t local[256];
    std::memcpy(local, table, sizeof local);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const uint8_t a = local[p[i]], b = local[p[i + 1]], c = local[p[i + 2]], d = local[p[i + 3]];
        p[i] = a, p[i + 1] = b, p[i + 2] = c, p[i + 3] = d;
    }
    for (; i < count; ++i) p[i] = local[p[i]];
}

namespace {

// The product is formed in 64 bits because it can pass 32: a width of 0x80000000 with 2 channels
// would wrap to 0 and seem to fit any stride.
bool RowCovered(uint32_t width, uint32_t channels, uint32_t stride) {
    return static_cast<uint64_t>(width) * channels <= stride;
}

}  // namespace

template <typename T>
bool ApplyChannelLuts(T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                      T* const* tables, OperationStatus& st) {
    OperationScope scope;
    if (!pixels || !tables) return SetError(st, PX_ERR_BADARG);
    // Tested before the stride, so a call with nothing to apply succeeds even if the stride is too
    // short. Past this point at least one table is present, which the one-channel paths rely on
    // when they read tables[0] untested.
    if (channels == 0 || std::all_of(tables, tables + channels, [](const T* t) { return t == nullptr; }))
        return true;
    if (!RowCovered(width, channels, stride)) return SetError(st, PX_ERR_BADARG);
    const bool allThree = channels == 3 && tables[0] && tables[1] && tables[2];
    if constexpr (sizeof(T) == 1) {
        // One byte table for every sample of the row: a flat lookup.
        const bool oneTable = channels == 1 || (allThree && tables[0] == tables[1] && tables[1] == tables[2]);
        if (oneTable) {
            T local[256];
            std::memcpy(local, tables[0], sizeof local);
            // Channels that share one table need no telling apart, so 100 pixels of 3 channels are
            // simply 300 bytes.
            const size_t count = static_cast<size_t>(width) * channels;
            const auto row = PickRowFn(SimdKind::kAvx2, LookUpBytesAvx2, LookUpBytesScalar);
            return ForEachRow(height, st, [&](uint32_t y) {
                row(pixels + static_cast<size_t>(y) * stride, count, local);
            });
        }
    }
    return ForEachRow(height, st, [&](uint32_t y) {
        T* p = pixels + static_cast<size_t>(y) * stride;
        if (channels == 1) {
            const T* t = tables[0];
            uint32_t x = 0;
            if constexpr (sizeof(T) == 1) {
                // Eight samples read, looked up and written as one word: the
                // table reads need not wait on the byte stores.
                for (; x + 8 <= width; x += 8) {
                    uint64_t v;
                    std::memcpy(&v, p + x, 8);
                    uint64_t out = 0;
                    for (int k = 0; k < 8; ++k) out |= static_cast<uint64_t>(t[(v >> (8 * k)) & 0xFF]) << (8 * k);
                    std::memcpy(p + x, &out, 8);
                }
            }
            for (; x < width; ++x) p[x] = t[p[x]];
        } else if (allThree) {
            const T *t0 = tables[0], *t1 = tables[1], *t2 = tables[2];
            for (uint32_t x = 0; x < width; ++x, p += 3) {
                p[0] = t0[p[0]];
                p[1] = t1[p[1]];
                p[2] = t2[p[2]];
            }
        } else {
            // Reached with two or more channels, unless there are three and all have a table. The
            // row is walked once per table: with 4 channels and only tables[3] set, q visits
            // samples 3, 7, 11 and so on, and the others are left alone.
            for (uint32_t c = 0; c < channels; ++c) {
                const T* t = tables[c];
                if (!t) continue;
                T* q = p + c;
                for (uint32_t x = 0; x < width; ++x, q += channels) *q = t[*q];
            }
        }
    });
}

// Builds a list that is NULL but for one entry and leaves checks, rows and progress to
// ApplyChannelLuts. A NULL table gives an all-NULL list, which counts as success. The const_cast
// only suits the list's type; the tables are read, not written.
template <typename T>
bool ApplyLutToChannel(T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                       const T* table, uint32_t channel, OperationStatus& st) {
    std::vector<T*> list(channels, nullptr);
    if (channel < channels) list[channel] = const_cast<T*>(table);
    return ApplyChannelLuts<T>(pixels, width, height, channels, stride, list.data(), st);
}

bool ApplyMeanBrightnessLut(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                            const uint8_t* table, OperationStatus& st) {
    OperationScope scope;
    if (!pixels || !table || (channels != 3 && channels != 4) || !RowCovered(width, channels, stride))
        return SetError(st, PX_ERR_BADARG);
    return ForEachRow(height, st, [&](uint32_t y) {
        uint8_t* p = pixels + static_cast<size_t>(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += channels) {
            // The mean must be taken before the loop below overwrites the samples. It is at most
            // 765 / 3 = 255, so it is a valid index.
            const uint32_t m = (p[0] + p[1] + p[2]) / 3u;
            // One shift serves all three samples, which keeps their differences until the clamp
            // cuts in. Samples 100, 150, 201 have m = 150; with table[150] = 170, d is -20 and
            // they become 120, 170, 221.
            const int d = static_cast<int>(m) - table[m];
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::clamp(p[c] - d, 0, 255));
        }
    });
}

bool ApplyLightnessLut(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t pixelBytes, uint32_t stride,
                       const uint8_t* table, OperationStatus& st) {
    if (!pixels || !table || (pixelBytes != 3 && pixelBytes != 4) || !RowCovered(width, pixelBytes, stride))
        return SetError(st, PX_ERR_BADARG);
    const CPXColorConversion::Conv_RGB_byte_To_HSL_dbl toHsl;
    const CPXColorConversion::Conv_HSL_dbl_To_RGB_byte toRgb;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* p = pixels + static_cast<size_t>(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += pixelBytes) {
            double h, s, l;
            toHsl.Convert(p[0], p[1], p[2], &h, &s, &l);
            // Lightness is cut to a whole step, so even an identity table can shift a pixel
            // slightly: l = 0.5 gives i = 127, which comes back as about 0.498. The clamp keeps i
            // inside the table if l strays out of 0..1.
            const int i = std::clamp(static_cast<int>(l * 255.0), 0, 255);
            toRgb.Convert(h, s, table[i] / 255.0, &p[0], &p[1], &p[2]);
        }
    }
    return true;
}

bool ApplyLutAndCrossoverMatrix(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                                const uint8_t* tables, const double* matrix, OperationStatus& st) {
    OperationScope scope;
    if (!pixels || !matrix || !RowCovered(width, 3, stride)) return SetError(st, PX_ERR_BADARG);
    uint8_t identity[768];
    if (!tables) {
        // Three 0..255 ramps in a row, one per sample, so the pixel loop needs no separate case
        // for missing tables.
        for (int i = 0; i < 768; ++i) identity[i] = static_cast<uint8_t>(i & 255);
        tables = identity;
    }
    const double* m = matrix;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* p = pixels + static_cast<size_t>(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += 3) {
            const double x0 = tables[p[0]], x1 = tables[256 + p[1]], x2 = tables[512 + p[2]];
            uint8_t out[3];
            for (int r = 0; r < 3; ++r) {
                // Each matrix row is three weights and an offset in sample units. Weights 0.5,
                // 0.5, 0 with offset 10 turn x0 = 100 and x1 = 200 into 160.
                const double v = m[4 * r] * x0 + m[4 * r + 1] * x1 + m[4 * r + 2] * x2 + m[4 * r + 3];
                // NaN (a NaN matrix entry) goes to 0 with the clamp.
                out[r] = static_cast<uint8_t>(v > 0 ? (v < 255 ? v : 255) : 0);
            }
            p[0] = out[0];
            p[1] = out[1];
            p[2] = out[2];
        }
    }
    return true;
}

// The template bodies live in this source file, so callers elsewhere can link only to the sample
// types instantiated here; a further type needs its own lines.
template bool ApplyChannelLuts<uint8_t>(uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint8_t* const*,
                                        OperationStatus&);
template bool ApplyChannelLuts<uint16_t>(uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint16_t* const*,
                                         OperationStatus&);
template bool ApplyLutToChannel<uint8_t>(uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t, const uint8_t*, uint32_t,
                                         OperationStatus&);
template bool ApplyLutToChannel<uint16_t>(uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, const uint16_t*,
                                          uint32_t, OperationStatus&);

}  // namespace px
