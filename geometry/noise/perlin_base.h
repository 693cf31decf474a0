// The gradient-noise objects behind one abstract base: the reference noise
// (perlin_noise.h) and the improved noise (improved_perlin_noise.h). A
// pointer to an object is the handle of the noise-volume exports; the
// distortion transforms and the texture effects own objects of their own.
//
// Virtual slots in order: 0 the destructor, 1 Noise(x, y, z), 2 Init (the
// table set-up). Noise only reads the tables once they are built, so one
// object may be sampled from several threads at once; the slices share the
// object's error word.
//
// The slices map pixel (X, Y) to the noise plane by
//   px = X scale + xOffset - centreX,  py = Y scale + yOffset - centreY,
//   u  = px cos(angle) + py sin(angle) + centreX,
//   v  = py cos(angle) - px sin(angle) + centreY,
// and write Noise(u, v, z) as trunc(n * 128 + 127) limited to 0 .. 255 (the
// 8-bit slice) or as computed (the double slice), width samples per row with
// no gap whatever `reserved` says. They raise the thread's operation depth,
// report (Y, height) after each row and leave in `error` 0, PX_ERR_BADARG
// (NULL image, zero width or height), PX_ERR_CANCELLED, or
// PX_ERR_UNSUPPORTED when an exception escaped the noise ("Possible bad
// Perlin object" then goes to the debug output). Rows already written stay.
#pragma once

#include <cstdint>

class CPXPerlinBase {
public:
    CPXPerlinBase() = default;
    virtual ~CPXPerlinBase();
    CPXPerlinBase(const CPXPerlinBase&) = delete;
    CPXPerlinBase& operator=(const CPXPerlinBase&) = delete;

    // Roughly -1 .. 1.
    virtual double Noise(double x, double y, double z) = 0;
    // Builds the object's tables (the improved noise has none to build).
    virtual void Init() = 0;

    // reserved and flags are not read; internal callers pass the width as
    // reserved.
    bool GetSlice8Bit(uint8_t* image, uint32_t width, uint32_t height, uint32_t reserved, double scale, double z,
                      double xOffset, double yOffset, double angle, double centreX, double centreY, uint32_t flags);
    bool GetSliceDouble(double* image, uint32_t width, uint32_t height, uint32_t reserved, double scale, double z,
                        double xOffset, double yOffset, double angle, double centreX, double centreY,
                        uint32_t flags);

    uint32_t error = 0;

    // Noise(x[i], y[i], z) into out[i] for i < count: the slices' inner
    // loop, one virtual call per run of samples instead of one per sample.
    virtual void NoiseRun(const double* x, const double* y, double z, double* out, uint32_t count) = 0;

private:
    template <typename Sample, typename Store>
    bool Slice(Sample* image, uint32_t width, uint32_t height, double scale, double z, double xOffset,
               double yOffset, double angle, double centreX, double centreY, Store store);
};

namespace px {

// The debug line of a noise object that failed or is not known.
constexpr const char* kBadPerlinObjectText = "Possible bad Perlin object\n";

}  // namespace px
