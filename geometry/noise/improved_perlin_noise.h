// CPXImprovedPerlinNoise: Perlin's improved noise as published in 2002,
// over its fixed permutation (stored twice in a row), in double precision:
// cells floor(coordinate) & 255, offsets coordinate - floor(coordinate),
// the fade 6t^5 - 15t^4 + 10t^3, the twelve-edge gradients chosen by the
// low four bits of the hash, trilinear interpolation. Nothing is random and
// nothing changes after construction; Init does nothing.
#pragma once

#include <cstdint>

#include "geometry/noise/perlin_base.h"

class CPXImprovedPerlinNoise final : public CPXPerlinBase {
public:
    CPXImprovedPerlinNoise();

    double Noise(double x, double y, double z) override;
    void Init() override {}
    void NoiseRun(const double* x, const double* y, double z, double* out, uint32_t count) override;

    int32_t permutation[512];

private:
    double NoiseAt(double x, double y, double z) const;
};

namespace px {
// The published permutation of the improved noise (256 entries).
extern const uint8_t kImprovedNoisePermutation[256];
}  // namespace px
