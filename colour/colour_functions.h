// Colour conversions on plain doubles, shared by the per-pixel converter
// objects (colour/colour_converters.h), the overlay engine's HSL blend modes
// and the colour adjustments. Sample orders follow the space's name (R, G, B;
// H, S, L; Y, Cb, Cr).
#pragma once

#include <cstdint>

namespace CPXColorConversion {

// CIE constants: epsilon = 216/24389, kappa = 24389/27.
constexpr double kCieEpsilon = 216.0 / 24389.0;
constexpr double kCieKappa = 24389.0 / 27.0;

// The sextant of a hue counted in sixths of the circle: x truncated toward
// zero, as an int when it lies in 0..5 and as 6 (no sextant) otherwise, and
// the truncated value as a double for the fraction. A huge or NaN hue never
// reaches an integer conversion.
inline void TruncateHue(double x, int* sextant, double* whole) {
    if (x > -1.0 && x < 6.0) {
        *sextant = static_cast<int>(x);
        *whole = *sextant;
        return;
    }
    *sextant = 6;
    *whole = (x > -1e15 && x < 1e15) ? static_cast<double>(static_cast<int64_t>(x)) : x;
}

// HSL of r, g, b already divided by 255 (the steps after the division).
inline void ConvertRgbFractionsToHsl(double r, double g, double b, double* h, double* s, double* l) {
    const double hi = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const double lo = r < g ? (r < b ? r : b) : (g < b ? g : b);
    const double light = (hi + lo) / 2.0;
    *l = light;
    if (hi == lo) {
        *s = 0.0;
        *h = -1.0;
        return;
    }
    const double delta = hi - lo;
    if (light <= 0.5) {
        *s = delta / (hi + lo);
    } else {
        const double d = 2.0 - hi - lo;
        *s = d != 0.0 ? delta / d : 0.0;
    }
    double hue;
    if (r == hi)
        hue = (g - b) / delta;
    else if (g == hi)
        hue = (b - r) / delta + 2.0;
    else
        hue = (r - g) / delta + 4.0;
    hue *= 60.0;
    if (hue < 0.0) hue += 360.0;
    *h = hue;
}

// r, g, b on the 0..255 scale. H in degrees in [0, 360), or -1 for a grey
// pixel (max == min); S and L in 0..1.
inline void ConvertRgbToHsl(double r, double g, double b, double* h, double* s, double* l) {
    ConvertRgbFractionsToHsl(r / 255.0, g / 255.0, b / 255.0, h, s, l);
}

// v / 255.0 for every byte v: the same doubles as the division.
struct ByteFractionTable {
    constexpr ByteFractionTable() : value() {
        for (int v = 0; v < 256; ++v) value[v] = v / 255.0;
    }
    double value[256];
};
inline constexpr ByteFractionTable kByteFractions{};

// Results on the 0..255 scale. A negative hue is a grey of 255 * L (not
// clamped); otherwise every channel is clamped to 0..255. A hue of 360 (or
// any hue past the last sextant) gives the colour of hue 0.
inline void ConvertHslToRgb(double h, double s, double l, double* r, double* g, double* b) {
    if (h < 0.0) {
        *r = *g = *b = 255.0 * l;
        return;
    }
    const double m2 = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
    double cr = 0.0, cg = 0.0, cb = 0.0;
    if (m2 > 0.0) {
        const double m1 = 2.0 * l - m2;
        const double sv = (m2 - m1) / m2;
        const double h6 = (h / 360.0) * 6.0;
        int sextant;
        double whole;
        TruncateHue(h6, &sextant, &whole);
        const double frac = h6 - whole;
        const double vsf = m2 * sv * frac;
        const double mid1 = m1 + vsf, mid2 = m2 - vsf;
        switch (sextant) {
            case 1: cr = mid2, cg = m2, cb = m1; break;
            case 2: cr = m1, cg = m2, cb = mid1; break;
            case 3: cr = m1, cg = mid2, cb = m2; break;
            case 4: cr = mid1, cg = m1, cb = m2; break;
            case 5: cr = m2, cg = m1, cb = mid2; break;
            default: cr = m2, cg = mid1, cb = m1; break;
        }
    }
    auto scale = [](double v) {
        v *= 255.0;
        return v < 0.0 ? 0.0 : (v > 255.0 ? 255.0 : v);
    };
    *r = scale(cr);
    *g = scale(cg);
    *b = scale(cb);
}

// RGB to HSV. V = max on the scale of the inputs; S 0..1; H in degrees
// [0, 360), 0 for a grey or black pixel.
inline void ConvertRgbToHsv(double r, double g, double b, double* h, double* s, double* v) {
    const double hi = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const double lo = r < g ? (r < b ? r : b) : (g < b ? g : b);
    const double delta = hi - lo;
    *v = hi;
    if (hi == 0.0) {
        *s = 0.0;
        *h = 0.0;
        return;
    }
    *s = delta / hi;
    if (delta == 0.0) {
        *h = 0.0;
        return;
    }
    double hue;
    if (r == hi)
        hue = (g - b) / delta;
    else if (g == hi)
        hue = (b - r) / delta + 2.0;
    else
        hue = (r - g) / delta + 4.0;
    hue *= 60.0;
    if (hue < 0.0) hue += 360.0;
    *h = hue;
}

// HSV to RGB on the scale of V, not clamped.
inline void ConvertHsvToRgb(double h, double s, double v, double* r, double* g, double* b) {
    if (s == 0.0) {
        *r = *g = *b = v;
        return;
    }
    // Hue 360 is hue 0 (a hue just below 0 comes back from RGB to HSV as
    // 360 - tiny, which rounds to 360): the sextants stop at 5.
    const double h60 = (h == 360.0 ? 0.0 : h) / 60.0;
    int sextant;
    double whole;
    TruncateHue(h60, &sextant, &whole);
    const double f = h60 - whole;
    const double p = (1.0 - s) * v;
    const double q = (1.0 - s * f) * v;
    const double t = (1.0 - s * (1.0 - f)) * v;
    switch (sextant) {
        case 0: *r = v, *g = t, *b = p; break;
        case 1: *r = q, *g = v, *b = p; break;
        case 2: *r = p, *g = v, *b = t; break;
        case 3: *r = p, *g = q, *b = v; break;
        case 4: *r = t, *g = p, *b = v; break;
        default: *r = v, *g = p, *b = q; break;
    }
}

// JPEG YCbCr (Cb and Cr centred on 128), not clamped.
inline void ConvertRgbToYcc(double r, double g, double b, double* y, double* cb, double* cr) {
    *y = 0.299 * r + 0.587 * g + 0.114 * b;
    *cb = 0.5 * b - 0.3313 * g - 0.1687 * r + 128.0;
    *cr = 0.5 * r - 0.4187 * g - 0.0813 * b + 128.0;
}

// Each result clamped to 0..255 (NaN gives 0).
inline void ConvertYccToRgb(double y, double cb, double cr, double* r, double* g, double* b) {
    auto clamp = [](double v) { return v > 0.0 ? (v < 255.0 ? v : 255.0) : 0.0; };
    *r = clamp(y + 1.402 * (cr - 128.0));
    *g = clamp(y - 0.34414 * (cb - 128.0) - 0.71414 * (cr - 128.0));
    *b = clamp(y + 1.772 * (cb - 128.0));
}

// Companding (linear to non-linear) and linearising, in place on three
// channels. Each curve works on the magnitude of a channel and gives the
// result the channel's own sign. The gamma forms set all three channels to 0
// when gamma <= 0.
void CompandSrgb(double* r, double* g, double* b);
void CompandLStar(double* r, double* g, double* b);
void CompandGamma(double* r, double* g, double* b, double gamma);
void LinearizeSrgb(double* r, double* g, double* b);
void LinearizeLStar(double* r, double* g, double* b);
void LinearizeGamma(double* r, double* g, double* b, double gamma);

}  // namespace CPXColorConversion
