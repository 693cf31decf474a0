// CPXValueNoise: two-dimensional value noise from eight integer hash
// functions with cosine interpolation, smoothing and an octave sum. Built on
// the stack by its users for one call.
//
// Construction seeds the calling thread's generator with the tick count
// (GetTickCount) and shuffles the list of the eight hash functions with a
// Fisher-Yates pass on it (for i = 7 down to 1, j = rand() mod (i + 1)).
//
//   hash(x, y):   n = trunc(y * 57 + x); n ^= n << 13;
//                 h = ((n n A + B) n + C) & 0x7FFFFFFF in wrapping 32-bit
//                 arithmetic; 1 - h / 2^30
//   smooth:       corners / 16 + sides / 8 + centre / 4 around a lattice point
//   interpolate:  f = (1 - cos(t * 3.141596)) / 2, a (1 - f) + b f
//   octave sum:   sum over i = 0 .. octaves - 2 of
//                 interpolated(x 2^i, y 2^i, list[i]) * persistence^i,
//                 limited to -1 .. 1 (nothing is summed when octaves <= 1)
//
// Lattice cells come from truncation toward zero, so the cell of x = -0.5
// is 0 with the fraction -0.5.
#pragma once

#include <cstdint>

// The eight hash functions, each to -1 .. 1.
double ValueNoiseHash1(double x, double y);
double ValueNoiseHash2(double x, double y);
double ValueNoiseHash3(double x, double y);
double ValueNoiseHash4(double x, double y);
double ValueNoiseHash5(double x, double y);
double ValueNoiseHash6(double x, double y);
double ValueNoiseHash7(double x, double y);
double ValueNoiseHash8(double x, double y);

class CPXValueNoise {
public:
    using Hash = double (*)(double x, double y);
    static constexpr int32_t kMaxOctaves = 8;

    CPXValueNoise();

    // Writes 127 + trunc(128 v) limited to 0 .. 255 for v = OctaveNoise(x
    // scale, y scale) at every pixel; rows are stride bytes apart (which may
    // be negative). octaves above 8 act as 8; raises the thread's operation
    // depth; progress (y, height) after each row. PX_ERR_BADARG for a NULL
    // image or a zero size, PX_ERR_CANCELLED when the callback stops it
    // (the rows written stay).
    bool FillImage(uint8_t* image, uint32_t width, uint32_t height, int32_t stride, int32_t octaves,
                   double persistence, double scale);
    double OctaveNoise(double x, double y) const;

    uint32_t error = 0;
    double persistence = 0.5;
    int32_t octaves = 3;
    Hash hashes[8];
};
