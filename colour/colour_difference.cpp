/*
 * The DeltaEFrom functions convert both colours one step along the chain and pass the pair on, so
 * a caller can enter at the form it already has. The comparison itself sits in DeltaEFromLCH
 * alone. Converters are built afresh in each call, and nothing is kept between calls.
 */
#include "colour/colour_difference.h"

#include <cmath>

#include "colour/colour_converters.h"

using namespace CPXColorConversion;

namespace px {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;

}  // namespace

uint8_t DeltaEComponentByte(double v) { return detail::ByteTruncated(v); }

double DeltaEFromRGB(uint32_t colour1, uint32_t colour2) {
    const Conv_RGB_u8_To_XYZ_dbl toXyz(nullptr, 0, 0.0);
    double x1, y1, z1, x2, y2, z2;
    toXyz.Convert(colour1 & 0xFF, (colour1 >> 8) & 0xFF, (colour1 >> 16) & 0xFF, &x1, &y1, &z1);
    toXyz.Convert(colour2 & 0xFF, (colour2 >> 8) & 0xFF, (colour2 >> 16) & 0xFF, &x2, &y2, &z2);
    return DeltaEFromXYZ(x1, y1, z1, x2, y2, z2);
}

double DeltaEFromXYZ(double x1, double y1, double z1, double x2, double y2, double z2) {
    const Conv_XYZ_dbl_To_Lab_dbl toLab(nullptr);
    double l1, a1, b1, l2, a2, b2;
    toLab.Convert(x1, y1, z1, &l1, &a1, &b1);
    toLab.Convert(x2, y2, z2, &l2, &a2, &b2);
    return DeltaEFromLab(l1, a1, b1, l2, a2, b2);
}

double DeltaEFromLab(double l1, double a1, double b1, double l2, double a2, double b2) {
    const Conv_Lab_dbl_To_LCH_dbl toLch;
    double L1, c1, h1, L2, c2, h2;
    toLch.Convert(l1, a1, b1, &L1, &c1, &h1);
    toLch.Convert(l2, a2, b2, &L2, &c2, &h2);
    return DeltaEFromLCH(L1, c1, h1, L2, c2, h2);
}

double DeltaEFromLCH(double l1, double c1, double h1, double l2, double c2, double h2) {
    const double dL = l2 - l1, meanL = (l1 + l2) / 2.0;
    const double dC = c2 - c1, meanC = (c1 + c2) / 2.0;
    double meanH = (h1 + h2) / 2.0;
    // Hues over half a turn apart average to the far side of the circle: 10 and 350 degrees give
    // 180, and the added half turn makes it 360, the direction of 0.
    if (std::fabs(h1 - h2) > kPi) meanH += kPi;
    double dh = h2 - h1;
    // Takes the short way round: 10 to 350 degrees is 340, which becomes -20.
    if (std::fabs(dh) > kPi) dh += h1 < h2 ? -2.0 * kPi : 2.0 * kPi;
    // Zero when either chroma is zero. The hues reach the result only through th, so a grey's hue
    // has no effect.
    const double dH = 2.0 * std::sqrt(c1 * c2) * std::sin(dh / 2.0);
    const double t = 1.0 - 0.17 * std::cos(meanH - 30.0 * kDegree) + 0.24 * std::cos(2.0 * meanH) +
                     0.32 * std::cos(3.0 * meanH + 6.0 * kDegree) - 0.20 * std::cos(4.0 * meanH - 63.0 * kDegree);
    const double l50 = (meanL - 50.0) * (meanL - 50.0);
    const double sl = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
    const double sc = 1.0 + 0.045 * meanC;
    const double sh = 1.0 + 0.015 * meanC * t;
    double meanDegrees = std::fmod(meanH / kDegree, 360.0);
    if (meanDegrees < 0.0) meanDegrees += 360.0;
    const double ratio = (meanDegrees - 275.0) / 25.0;
    const double dTheta = 30.0 * kDegree * std::exp(-ratio * ratio);
    const double c7 = std::pow(meanC, 7.0);
    const double rc = 2.0 * std::sqrt(c7 / (c7 + 6103515625.0));
    const double rt = -std::sin(2.0 * dTheta) * rc;
    const double tl = dL / sl, tc = dC / sc, th = dH / sh;
    // rt stays above -2 (dTheta is at most 30 degrees and rc at most 2), so the cross term cannot
    // make the sum negative.
    return std::sqrt(tl * tl + tc * tc + th * th + rt * tc * th);
}

}  // namespace px
