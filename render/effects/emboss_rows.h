// The shade row of the fast emboss: for pixels from..to-1 of a row whose
// left and right neighbours exist, the shade from the rows above (s1), at
// (s2) and below (s3). The AVX2 kernel works in single precision and
// corrects its result by an exact test in doubles, so it gives the bytes of
// its scalar twin, which divides in double precision as the method is
// published: trunc(N.L / |N|) is the largest s with s^2 |N|^2 <= (N.L)^2.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace px {

// The light of one emboss call, in 32-bit integers.
struct EmbossLight {
    int32_t lx, ly, lz;
    int32_t nz2, nzlz;
    uint8_t flatShade;  // the low byte of lz, for a flat neighbourhood

    EmbossLight(double azimuth, double elevation, uint32_t depth) {
        lx = static_cast<int32_t>(std::cos(azimuth) * std::cos(elevation) * 255.9);
        ly = static_cast<int32_t>(std::sin(azimuth) * std::cos(elevation) * 255.9);
        lz = static_cast<int32_t>(std::sin(elevation) * 255.9);
        const auto nz = static_cast<int32_t>(1530u / depth);
        nz2 = nz * nz;
        nzlz = nz * lz;
        flatShade = static_cast<uint8_t>(lz & 0xFF);
    }

    // One pixel; left and right are the steps to the neighbours (0 where an
    // edge column is repeated).
    uint8_t Shade(const uint8_t* s1, const uint8_t* s2, const uint8_t* s3, ptrdiff_t left, ptrdiff_t right) const {
        const int32_t nx = s1[-left] + s2[-left] + s3[-left] - s1[right] - s2[right] - s3[right];
        const int32_t ny = s3[-left] + s3[0] + s3[right] - s1[-left] - s1[0] - s1[right];
        if (nx == 0 && ny == 0) return flatShade;
        const int32_t dot = nx * lx + ny * ly + nzlz;
        if (dot < 0) return 0;
        return static_cast<uint8_t>(
            static_cast<int32_t>(dot / std::sqrt(static_cast<double>(nx * nx + ny * ny + nz2))));
    }
};

using EmbossShadeRowFn = void (*)(const uint8_t* s1, const uint8_t* s2, const uint8_t* s3, uint32_t from,
                                  uint32_t to, const EmbossLight& light, uint8_t* shade);
void EmbossShadeRowScalar(const uint8_t* s1, const uint8_t* s2, const uint8_t* s3, uint32_t from, uint32_t to,
                          const EmbossLight& light, uint8_t* shade);
void EmbossShadeRowAvx2(const uint8_t* s1, const uint8_t* s2, const uint8_t* s3, uint32_t from, uint32_t to,
                        const EmbossLight& light, uint8_t* shade);

// Each of count shades written as three equal bytes (a grey RGB pixel).
using EmbossGreyRowFn = void (*)(const uint8_t* shade, uint32_t count, uint8_t* out);
void EmbossGreyRowScalar(const uint8_t* shade, uint32_t count, uint8_t* out);
void EmbossGreyRowAvx2(const uint8_t* shade, uint32_t count, uint8_t* out);

}  // namespace px
