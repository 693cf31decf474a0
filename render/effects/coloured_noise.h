// Coloured noise: a grey noise plane from one of seven sources, each sample
// then the value of an HSV colour with the hue and saturation of a given
// colour.
//
//   kind 0  reference gradient noise (tables drawn from the calling thread's
//           generator), 8-bit slice at depth 0          amount: slice scale
//   kind 1  value noise, 4 octaves, persistence 0.5 (reseeds the generator
//           from the tick count)                         amount: scale
//   kind 2  128 plus Gaussian noise, mean 0              amount: variance
//   kind 3  128 plus negative-exponential noise          amount: variance
//   kind 4  128 plus Rayleigh noise                      amount: variance
//   kind 5  128 plus uniform noise, mean 0               amount: variance
//   kind 6  improved gradient noise, 8-bit slice at the depth
//           1 - (rand() mod 1000) / 500                  amount: slice scale
//
// a = min(amount, 100); the scale is 1 - 0.99 a / 100 (1 at 0, 0.01 at 100)
// and the variance a * 100. Each pixel's bytes 0, 1, 2 become trunc of the
// red, green and blue of HSV (hue and saturation of the colour's red = low
// byte, green, blue, value = the noise sample on the 0 .. 255 scale).
#pragma once

#include <cstdint>

#include "core/operation_status.h"

namespace px {

enum ColouredNoiseKind : uint32_t {
    kColouredNoisePerlin = 0,
    kColouredNoiseValue = 1,
    kColouredNoiseGaussian = 2,
    kColouredNoiseNegativeExponential = 3,
    kColouredNoiseRayleigh = 4,
    kColouredNoiseUniform = 5,
    kColouredNoiseImprovedPerlin = 6,
    kColouredNoiseKindCount = 7,
};

}  // namespace px

// Fills the 3-byte pixels of image (rows stride bytes apart). Raises the
// thread's operation depth for its run, so the generators report nothing,
// and reports nothing itself. PX_ERR_BADARG for a NULL image, a zero size,
// a stride below 3 * width or an unknown kind (nothing written);
// PX_ERR_OUTOFMEMORY when the plane or a noise object cannot be made; a
// generator's failure ends the call with its code before the image is
// written.
bool FillColoredNoise(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t colour,
                      uint32_t amount, uint32_t kind, OperationStatus& st);
