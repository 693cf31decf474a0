// Contrast stretching by histogram: the stretch table and its midpoint map,
// the per-channel stretch and the stretches of the mean brightness, the HSL
// lightness and the HSV saturation of RGB pixels.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "colour/colour_converters.h"
#include "colour/histogram_tone.h"
#include "colour/lut.h"
#include "core/containers.h"
#include "core/progress.h"
#include "core/row_loop.h"
#include "core/scratch_alloc.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"

namespace {

// The product is taken in 64 bits, because a huge width could wrap in 32 bits to a small number
// and pass the test.
bool RowCovered(uint32_t width, uint32_t channels, uint32_t stride) {
    return static_cast<uint64_t>(width) * channels <= stride;
}

// A percentage clamped to 0..100; not a number counts as 0.
double ClampPercent(double v) {
    // The negated test is what sends not a number to 0, since every ordered comparison with it is
    // false. Written as v <= 0.0, the test would let it through and the next line would return
    // 100.
    if (!(v > 0.0)) return 0.0;
    return v < 100.0 ? v : 100.0;
}

// Each percentage is clamped before the sum, so -20 with 100 passes as 0 + 100, while 60 with 50
// is refused.
bool PercentagesValid(double lowPercent, double highPercent) {
    return ClampPercent(lowPercent) + ClampPercent(highPercent) <= 100.0;
}

}  // namespace

// One walk up the counts finds both ends of the stretch, and a second loop writes the table. Both
// counts and table must hold sampleMax + 1 entries, and total should be the sum of the counts,
// since the cuts are shares of it.
template <typename T>
bool CPXImgHistogramT<T>::BuildStretchLut(uint32_t total, double lowPercent, double highPercent,
                                          const uint32_t* counts, T* table) {
    const uint32_t top = sampleMax;
    const double lo = ClampPercent(lowPercent) / 100.0;
    const double hi = ClampPercent(highPercent) / 100.0;
    const double n = static_cast<double>(total);
    // Both cuts are pixel numbers counted from the dark end. With 200 pixels and 25 percent at
    // each end, cutLow is 50 and cutHigh is 150.
    const int64_t cutLow = static_cast<int64_t>(n * lo);
    const int64_t cutHigh = static_cast<int64_t>(n * (1.0 - hi));
    int64_t low = -1, high = -1, cum = 0;
    for (uint32_t i = 0; i <= top; ++i) {
        cum += counts[i];
        // With a low percentage of 0 the cut is 0, so level 0 is taken here even if no pixel has
        // it.
        if (low < 0 && cum >= cutLow) {
            low = i;
            // Going on to the next level keeps high above low, even when one crowded level passes
            // both cuts at once.
            continue;
        }
        if (cum >= cutHigh) {
            high = i;
            break;
        }
    }
    // An end that was not found is still -1 and becomes 0 here, so the differences below start
    // from real levels. Taking the minimum then keeps high - low from being negative.
    low = std::clamp<int64_t>(low, 0, top);
    high = std::clamp<int64_t>(high, 0, top);
    low = std::min(low, high);
    // Equal ends would divide by zero; a scale of 0 makes every entry 0 instead.
    const double scale = high != low ? top / static_cast<double>(high - low) : 0.0;
    for (uint32_t i = 0; i <= top; ++i) {
        // The exact comparisons hold because ClampPercent returns exactly 100.0 at the upper
        // limit. This test comes first, so the high percentage decides if both are 100.
        if (hi == 1.0) {
            table[i] = static_cast<T>(top);
        } else if (lo == 1.0) {
            table[i] = 0;
        } else {
            // For 8-bit samples with low 50 and high 101 the scale is 255 / 51 = 5: level 60 goes
            // to 50, level 40 gives -50 and is held at 0, and level 120 gives 350 and is held at
            // 255. The limits must come before the cast, as a double outside the range of T has no
            // defined conversion.
            const double v = std::trunc((static_cast<double>(i) - static_cast<double>(low)) * scale);
            table[i] = static_cast<T>(v > 0 ? (v < top ? v : top) : 0);
        }
    }
    return true;
}

// Bends an existing table in two straight pieces that meet at the middle, so it must run after
// BuildStretchLut; midLevel is a level of the table's output, not of the source pixels. For 8-bit
// samples and midLevel 51, below is 2.5 and above is 0.625: an entry of 20 becomes 50, 91 becomes
// 152 and 255 stays 255.
template <typename T>
void CPXImgHistogramT<T>::RemapLutMidpoint(T* table, uint32_t midLevel) {
    const uint32_t top = sampleMax;
    const double half = top / 2.0;
    // Levels beyond the sample range wrap instead of being clamped: 300 acts as 44 for 8-bit
    // samples.
    const uint32_t m = midLevel & top;
    // R[v] is a function of v alone, so each entry is mapped directly.
    const double below = m > 0 ? half / m : 0.0;
    // Each slope is 0 where its side has no width, which avoids a division by zero. With m at the
    // top no entry lies above it; with m at 0 every entry takes the upper formula, so 0 itself
    // goes to the middle.
    const double above = m < top ? half / (top - m) : 0.0;
    for (uint32_t i = 0; i <= top; ++i) {
        const uint32_t v = table[i];
        if (m > 0 && v <= m)
            table[i] = static_cast<T>(static_cast<double>(v) * below);
        else
            table[i] = static_cast<T>((static_cast<double>(v) - m) * above + half);
    }
}

template <typename T>
bool CPXImgHistogramT<T>::BuildStretchLutWithMidpoint(uint32_t total, double lowPercent, double midLevel,
                                                      double highPercent, const uint32_t* counts, T* table) {
    BuildStretchLut(total, lowPercent, highPercent, counts, table);
    const double level = std::trunc(midLevel);
    // The range test comes before the cast because converting a negative or too large double to
    // uint32_t is undefined. Such values, and not a number, count as level 0.
    RemapLutMidpoint(table, level >= 0 && level < 4294967296.0 ? static_cast<uint32_t>(level) : 0u);
    return true;
}

template <typename T>
bool CPXImgHistogramT<T>::StretchHistogram(T* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                           uint32_t stride, double lowPercent, double highPercent, uint32_t flags,
                                           uint32_t midLevel) {
    OperationScope scope;
    OperationStatus st;
    error = 0;
    // The limit of 8 channels keeps the selection in flag bits 0 to 7, clear of 0x100, which asks
    // for the midpoint map.
    if (!pixels || channels > 8 || !RowCovered(width, channels, stride)) {
        error = PX_ERR_BADARG;
        return false;
    }
    // An empty image succeeds before the percentages are looked at, so even a bad pair is accepted
    // for it.
    if (width == 0 || height == 0) return true;
    // The pixel count is passed on as a 32-bit total and counted in 32-bit bins, so 65536 by 65536
    // pixels, one more than fits, is refused.
    if (!PercentagesValid(lowPercent, highPercent) || static_cast<uint64_t>(width) * height > 0xFFFFFFFFu) {
        error = PX_ERR_BADARG;
        return false;
    }
    const uint32_t bins = static_cast<uint32_t>(sampleMax) + 1;
    PXArray<uint32_t> histogram;
    PXArray<T> table;
    if (!px::ScratchResize(histogram, bins) || !px::ScratchResize(table, bins)) {
        error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    px::RowProgress progress(channels);
    for (uint32_t c = 0; c < channels; ++c) {
        // Bit c selects channel c, so flags 0x5 stretch channels 0 and 2. Skipped channels report
        // no progress.
        if (!(flags & (1u << c))) continue;
        // The two buffers are reused for each selected channel, so the counts have to start afresh
        // in this call.
        GetChannelHistogram(pixels, width, height, channels, stride, c, histogram.Data());
        BuildStretchLut(width * height, lowPercent, highPercent, histogram.Data(), table.Data());
        if (flags & 0x100u) RemapLutMidpoint(table.Data(), midLevel);
        // The pixels are changed in place, so after a failure or a cancel the channels finished
        // earlier stay stretched.
        if (!px::ApplyLutToChannel<T>(pixels, width, height, channels, stride, table.Data(), c, st) ||
            !progress.Continue(c, st)) {
            error = st.error;
            return false;
        }
    }
    error = 0;
    return true;
}

// The member templates are defined in a .cpp file, so other files can link only to the sample
// types instantiated here.
#define PX_STRETCH_MEMBERS(T)                                                                                 \
    template bool CPXImgHistogramT<T>::BuildStretchLut(uint32_t, double, double, const uint32_t*, T*);          \
    template void CPXImgHistogramT<T>::RemapLutMidpoint(T*, uint32_t);                                          \
    template bool CPXImgHistogramT<T>::BuildStretchLutWithMidpoint(uint32_t, double, double, double,           \
                                                                   const uint32_t*, T*);                       \
    template bool CPXImgHistogramT<T>::StretchHistogram(T*, uint32_t, uint32_t, uint32_t, uint32_t, double,     \
                                                        double, uint32_t, uint32_t);
PX_STRETCH_MEMBERS(unsigned char)
PX_STRETCH_MEMBERS(unsigned short)
#undef PX_STRETCH_MEMBERS

namespace px {

uint8_t MaxOf3(const uint8_t* a, const uint8_t* b, const uint8_t* c) { return std::max(*a, std::max(*b, *c)); }
uint8_t MinOf3(const uint8_t* a, const uint8_t* b, const uint8_t* c) { return std::min(*a, std::min(*b, *c)); }

namespace {

// The value counted per pixel. Each lies in 0..255 and so can index the 256 counts directly. For
// the pixel 200, 100, 50 they are 116, 125 and 191.
enum class RgbMeasure { Mean, Lightness, Saturation };

// The argument tests and the stretch table of the three RGB stretches over
// the histogram of one measure per pixel. False with the code in st, or
// true with `empty` set when there is nothing to do.
bool BuildRgbStretchTable(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                          uint32_t stride, double lowPercent, double highPercent, uint32_t flags,
                          uint32_t midLevel, RgbMeasure measure, uint8_t* table, bool& empty, OperationStatus& st) {
    empty = false;
    if (!pixels || (channels != 3 && channels != 4) || !RowCovered(width, channels, stride))
        return SetError(st, PX_ERR_BADARG);
    if (width == 0 || height == 0) {
        // The table is left unwritten here, so callers must test `empty` before they use it.
        empty = true;
        return true;
    }
    if (!PercentagesValid(lowPercent, highPercent) || static_cast<uint64_t>(width) * height > 0xFFFFFFFFu)
        return SetError(st, PX_ERR_BADARG);
    uint32_t counts[256] = {};
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* p = pixels + static_cast<size_t>(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += channels) {
            uint32_t v;
            if (measure == RgbMeasure::Mean) {
                v = (p[0] + p[1] + p[2]) / 3u;
            } else {
                const uint32_t mx = MaxOf3(&p[0], &p[1], &p[2]), mn = MinOf3(&p[0], &p[1], &p[2]);
                // A black pixel has no maximum to divide by and counts as saturation 0.
                v = measure == RgbMeasure::Lightness ? (mx + mn) >> 1 : (mx ? (mx - mn) * 255u / mx : 0u);
            }
            ++counts[v];
        }
    }
    CPXImgHistogramT<unsigned char> h;
    h.BuildStretchLut(width * height, lowPercent, highPercent, counts, table);
    if (flags & 0x100u) h.RemapLutMidpoint(table, midLevel);
    return true;
}

}  // namespace

// Unlike StretchRgbMeasure, this opens no OperationScope; adding one would change the depth at
// which ApplyMeanBrightnessLut decides whether to report progress.
bool StretchMeanBrightness(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                           double lowPercent, double highPercent, uint32_t flags, uint32_t midLevel,
                           OperationStatus& st) {
    uint8_t table[256];
    bool empty;
    if (!BuildRgbStretchTable(pixels, width, height, channels, stride, lowPercent, highPercent, flags, midLevel,
                              RgbMeasure::Mean, table, empty, st))
        return false;
    if (empty) return true;
    return ApplyMeanBrightnessLut(pixels, width, height, channels, stride, table, st);
}

namespace {

// The stretch of one HSL/HSV measure: the table from the measure's
// histogram, then `remap(p, table)` on every pixel, row by row with progress.
template <typename Remap>
bool StretchRgbMeasure(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                       double lowPercent, double highPercent, uint32_t flags, uint32_t midLevel, RgbMeasure measure,
                       OperationStatus& st, Remap remap) {
    OperationScope scope;
    uint8_t table[256];
    bool empty;
    if (!BuildRgbStretchTable(pixels, width, height, channels, stride, lowPercent, highPercent, flags, midLevel,
                              measure, table, empty, st))
        return false;
    if (empty) return true;
    return ForEachRow(height, st, [&](uint32_t y) {
        uint8_t* p = pixels + static_cast<size_t>(y) * stride;
        // Stepping by the channel count while remap writes three bytes leaves a fourth byte as it
        // was.
        for (uint32_t x = 0; x < width; ++x, p += channels) remap(p, table);
    });
}

}  // namespace

bool StretchLightness(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                      double lowPercent, double highPercent, uint32_t flags, uint32_t midLevel,
                      OperationStatus& st) {
    const CPXColorConversion::Conv_RGB_byte_To_HSL_dbl toHsl;
    const CPXColorConversion::Conv_HSL_dbl_To_RGB_byte toRgb;
    return StretchRgbMeasure(pixels, width, height, channels, stride, lowPercent, highPercent, flags, midLevel,
                             RgbMeasure::Lightness, st, [&](uint8_t* p, const uint8_t* table) {
                                 double hue, sat, light;
                                 toHsl.Convert(p[0], p[1], p[2], &hue, &sat, &light);
                                 // The index truncates as the histogram did, so apart from
                                 // rounding in the doubles a pixel looks up the level it was
                                 // counted under. The clamp keeps it inside the table.
                                 const int i = std::clamp(static_cast<int>(light * 255.0), 0, 255);
                                 toRgb.Convert(hue, sat, table[i] / 255.0, &p[0], &p[1], &p[2]);
                             });
}

bool StretchSaturation(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                       double lowPercent, double highPercent, uint32_t flags, uint32_t midLevel,
                       OperationStatus& st) {
    const CPXColorConversion::Conv_RGB_dbl_To_HSV_dbl toHsv;
    const CPXColorConversion::Conv_HSV_dbl_To_RGB_dbl toRgb;
    return StretchRgbMeasure(pixels, width, height, channels, stride, lowPercent, highPercent, flags, midLevel,
                             RgbMeasure::Saturation, st, [&](uint8_t* p, const uint8_t* table) {
                                 double hue, sat, value;
                                 // The bytes go in unscaled, so value stays on the 0..255 scale
                                 // and the results need no factor of 255 before ByteWithBias. Only
                                 // the saturation is a fraction: for 200, 100, 50 it is 0.75,
                                 // which gives index 191.
                                 toHsv.Convert(p[0], p[1], p[2], &hue, &sat, &value);
                                 const int i = std::clamp(static_cast<int>(sat * 255.0), 0, 255);
                                 double r, g, b;
                                 toRgb.Convert(hue, table[i] / 255.0, value, &r, &g, &b);
                                 p[0] = CPXColorConversion::detail::ByteWithBias(r);
                                 p[1] = CPXColorConversion::detail::ByteWithBias(g);
                                 p[2] = CPXColorConversion::detail::ByteWithBias(b);
                             });
}

}  // namespace px
