/*
 * Converts between RGB bytes and HSL doubles. The arithmetic sits in two free functions, and the
 * converter classes just forward to them. A grey carries hue -1 from one direction to the other,
 * where it skips the hue arithmetic.
 */
#include "colour/hsl_convert.h"

#include <algorithm>

namespace px {

void RgbToHsl(uint8_t red, uint8_t green, uint8_t blue, double* hue, double* saturation, double* lightness) {
    const double r = red / 255.0, g = green / 255.0, b = blue / 255.0;
    const double hi = std::max(r, std::max(g, b));
    const double lo = std::min(r, std::min(g, b));
    const double l = (hi + lo) / 2.0;
    *lightness = l;
    // Comparing the bytes catches each grey exactly, before diff, which would be 0, is used as a
    // divisor.
    if (red == green && green == blue) {
        *saturation = 0.0;
        *hue = -1.0;
        return;
    }
    const double diff = hi - lo;
    *saturation = l <= 0.5 ? diff / (hi + lo) : diff / (2.0 - hi - lo);
    double h;
    if (r == hi)
        h = (g - b) / diff;
    else if (g == hi)
        h = 2.0 + (b - r) / diff;
    else
        h = 4.0 + (r - g) / diff;
    h *= 60.0;
    // Reds leaning to blue come out negative: 255, 0, 51 gives -0.2 * 60 = -12, which becomes 348.
    if (h < 0.0) h += 360.0;
    if (h >= 360.0) h -= 360.0;
    *hue = h;
}

namespace {

// One channel of the HSL-to-RGB conversion on the 0..1 scale; t is the
// hue as a fraction of the circle, shifted for the channel.
inline double HueToChannel(double p, double q, double t) {
    // The shifts of a third either way can leave the circle by less than one turn, so one
    // correction is enough.
    if (t < 0.0) t += 1.0;
    if (t >= 1.0) t -= 1.0;
    if (t < 1.0 / 6.0) return p + (q - p) * 6.0 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3.0) return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
}

// value (0..255 scale) + 0.05, clamped and truncated.
inline uint8_t ToByte(double value) {
    // The bias makes up for rounding: 199.9999999 would truncate to 199, but with 0.05 added it
    // gives 200.
    double v = value + 0.05;
    if (!(v > 0.0)) return 0;
    if (v > 255.0) v = 255.0;
    return static_cast<uint8_t>(v);
}

}  // namespace

void HslToRgb(double hue, double saturation, double lightness, uint8_t* red, uint8_t* green, uint8_t* blue) {
    if (hue < 0.0) {
        const uint8_t v = ToByte(lightness * 255.0);
        *red = *green = *blue = v;
        return;
    }
    // q and p are the highest and lowest channel values, and their average is the lightness. For
    // lightness 0.25 and saturation 0.5 they are 0.375 and 0.125.
    const double q = lightness < 0.5 ? lightness * (1.0 + saturation) : lightness + saturation - lightness * saturation;
    const double p = 2.0 * lightness - q;
    const double t = hue / 360.0;
    *red = ToByte(HueToChannel(p, q, t + 1.0 / 3.0) * 255.0);
    *green = ToByte(HueToChannel(p, q, t) * 255.0);
    *blue = ToByte(HueToChannel(p, q, t - 1.0 / 3.0) * 255.0);
}

}  // namespace px

void Conv_RGB_byte_To_HSL_dbl::Convert(uint8_t red, uint8_t green, uint8_t blue, double* hue, double* saturation,
                                       double* lightness) const {
    px::RgbToHsl(red, green, blue, hue, saturation, lightness);
}

void Conv_HSL_dbl_To_RGB_byte::Convert(double hue, double saturation, double lightness, uint8_t* red,
                                       uint8_t* green, uint8_t* blue) const {
    px::HslToRgb(hue, saturation, lightness, red, green, blue);
}
