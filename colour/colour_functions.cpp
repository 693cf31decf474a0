/*
 * Converts three channels in place between linear and companded values. The public functions
 * supply a curve for non-negative input, and Each runs it over the channels through Signed. The
 * curves pair up as inverses, so a change to one needs the matching change in its partner.
 */
#include "colour/colour_functions.h"

#include <cmath>

namespace CPXColorConversion {

namespace {

// Applies curve to the magnitude of v and gives the result v's sign.
template <typename Curve>
inline double Signed(double v, Curve curve) {
    // Keeps negative values away from std::pow, which gives NaN for a negative base with a
    // fractional exponent.
    return v < 0.0 ? -curve(-v) : curve(v);
}

template <typename Curve>
inline void Each(double* r, double* g, double* b, Curve curve) {
    *r = Signed(*r, curve);
    *g = Signed(*g, curve);
    *b = Signed(*b, curve);
}

}  // namespace

void CompandSrgb(double* r, double* g, double* b) {
    Each(r, g, b, [](double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055; });
}

void LinearizeSrgb(double* r, double* g, double* b) {
    Each(r, g, b, [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); });
}

void CompandLStar(double* r, double* g, double* b) {
    // Both branches meet at 0.08, the threshold LinearizeLStar tests: 216/24389 * 24389/2700 =
    // 0.08.
    Each(r, g, b, [](double v) { return v <= kCieEpsilon ? v * 24389.0 / 2700.0 : 1.16 * std::cbrt(v) - 0.16; });
}

void LinearizeLStar(double* r, double* g, double* b) {
    // ((v + 0.16) / 1.16)^3 written out as one polynomial.
    Each(r, g, b, [](double v) {
        return v <= 0.08 ? v * 2700.0 / 24389.0 : (((1e6 * v + 480000.0) * v + 76800.0) * v + 4096.0) / 1560896.0;
    });
}

void CompandGamma(double* r, double* g, double* b, double gamma) {
    // Written as a negation so that a NaN gamma also ends here.
    if (!(gamma > 0.0)) {
        *r = *g = *b = 0.0;
        return;
    }
    const double e = 1.0 / gamma;
    Each(r, g, b, [e](double v) { return std::pow(v, e); });
}

void LinearizeGamma(double* r, double* g, double* b, double gamma) {
    if (!(gamma > 0.0)) {
        *r = *g = *b = 0.0;
        return;
    }
    Each(r, g, b, [gamma](double v) { return std::pow(v, gamma); });
}

}  // namespace CPXColorConversion
