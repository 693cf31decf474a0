// Perceptual difference of two colours: each colour goes down the chain RGB
// to XYZ to Lab to LCH and the two LCH colours are compared with the terms of
// the CIEDE2000 formula (kL = kC = kH = 1), applied to the plain chroma and
// hue of Lab. CIEDE2000's rescaling of a* before the chroma is taken is NOT
// applied, so the values differ from published CIEDE2000 tables.
//
// RGB input is taken as linear (no companding) through the built-in
// D50-adapted matrix, and Lab is taken against the built-in D65 white.
#pragma once

#include <cstdint>

namespace px {

// Colours as 0x00BBGGRR.
double DeltaEFromRGB(uint32_t colour1, uint32_t colour2);
double DeltaEFromXYZ(double x1, double y1, double z1, double x2, double y2, double z2);
double DeltaEFromLab(double l1, double a1, double b1, double l2, double a2, double b2);
// H in radians.
double DeltaEFromLCH(double l1, double c1, double h1, double l2, double c2, double h2);

// An RGB component of the colour difference as a byte: clamped to 0..255
// and truncated (NaN gives 0).
uint8_t DeltaEComponentByte(double v);

}  // namespace px
