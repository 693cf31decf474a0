// CPXPerlinNoise: Perlin's reference gradient noise in three dimensions,
// with tables drawn from the calling thread's generator (core/random.h).
//
// Tables: B = 256 lattice cells; entries 256 .. 513 repeat 0 .. 257. The
// set-up (Init) draws, for i = 0 .. 255 in turn, g1[i], then g2[i] (two
// draws, then made unit length) and g3[i] (three draws, unit length), each
// draw d giving ((d mod 512) - 256) / 256; then it shuffles p from the top,
// swapping p[i] with p[rand() mod 256] for i = 255 down to 1. A gradient
// whose draws are all 0 stays the zero vector (no division by its length);
// the number of draws does not change.
//
// Noise: 4096 is added to each coordinate before its integer part is taken
// by truncation, cell indices are masked with 255, the curve is
// 3t^2 - 2t^3 and the dot products of the g3 gradients with the offsets
// from the cell's corners are interpolated trilinearly.
#pragma once

#include <cstdint>

#include "geometry/noise/perlin_base.h"

class CPXPerlinNoise final : public CPXPerlinBase {
public:
    static constexpr uint32_t kCells = 256;
    static constexpr uint32_t kTableSize = kCells + kCells + 2;

    // Builds the tables at once (drawing from the generator).
    CPXPerlinNoise();

    double Noise(double x, double y, double z) override;
    void Init() override;
    void NoiseRun(const double* x, const double* y, double z, double* out, uint32_t count) override;

    int32_t p[kTableSize];
    double g3[kTableSize][3];
    double g2[kTableSize][2];
    double g1[kTableSize];
    uint8_t tablesBuilt = 0;

private:
    double NoiseAt(double x, double y, double z) const;
};
