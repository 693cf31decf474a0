/*
 * Fills an image with tinted noise in two passes: a generator fills a one-byte-per-pixel plane,
 * then each plane byte selects a ready-made colour from a 256-entry table. FillColoredNoise checks
 * the arguments, owns the plane and runs both passes. FillPlane turns the amount into a scale or a
 * variance and hands the plane to a noise object or to AdditiveNoise. The generators leave their
 * result in an error member, which SetError carries into the caller's status, and a failure there
 * ends the call before the second pass.
 */
#include "render/effects/coloured_noise.h"

#include <memory>
#include <new>

#include "colour/colour_converters.h"
#include "core/containers.h"
#include "core/random.h"
#include "core/row_loop.h"
#include "core/scratch_alloc.h"
#include "core/thread_state.h"
#include "filters/img_filter.h"
#include "filters/noise.h"
#include "geometry/noise/improved_perlin_noise.h"
#include "geometry/noise/perlin_noise.h"
#include "geometry/noise/value_noise.h"
#include "px6/px6_errors.h"

namespace {

// Starting from the middle of the byte range lets noise of mean 0 both darken and brighten the
// plane.
constexpr uint8_t kMidGrey = 128;

// A gradient-noise object of the effect's own, or NULL when none was had.
template <typename Noise>
std::unique_ptr<Noise> NewNoise() {
    // A refused allocation and a failed one both come back as NULL, which FillPlane reports as
    // PX_ERR_OUTOFMEMORY.
    if (!px::ScratchAllocAllowed()) return nullptr;
    return std::unique_ptr<Noise>(new (std::nothrow) Noise);
}

bool GradientSlice(CPXPerlinBase& noise, uint8_t* plane, uint32_t width, uint32_t height, double scale, double z,
                   OperationStatus& st) {
    // The plane has no row padding, so width also serves as its stride. The outcome is read from
    // noise.error after the call.
    noise.GetSlice8Bit(plane, width, height, width, scale, z, 0.0, 0.0, 0.0, 0.0, 0.0, 0);
    return px::SetError(st, noise.error);
}

// 128 plus the filter's noise on the plane as one channel.
bool AdditiveNoise(uint32_t kind, uint8_t* plane, uint32_t width, uint32_t height, double variance,
                   OperationStatus& st) {
    // The filters add to what the plane already holds, so every byte needs a known level first.
    std::fill(plane, plane + size_t{width} * height, kMidGrey);
    CPXImgFilterT<unsigned char> filter;
    const uint32_t channelMask = 1;
    switch (kind) {
        case px::kColouredNoiseGaussian:
            px::AddGaussianNoise(filter, plane, width, height, 1, width, variance, 0.0, 0, channelMask);
            break;
        case px::kColouredNoiseNegativeExponential:
            px::AddNegativeExponentialNoise(filter, plane, width, height, 1, width, variance, 0, channelMask);
            break;
        case px::kColouredNoiseRayleigh:
            px::AddRayleighNoise(filter, plane, width, height, 1, width, variance, 0, channelMask);
            break;
        // Only the uniform kind arrives here: FillPlane has taken the gradient and value kinds,
        // and FillColoredNoise has refused unknown ones.
        default:
            px::AddUniformNoise(filter, plane, width, height, 1, width, variance, 0.0, 0, channelMask);
            break;
    }
    return px::SetError(st, filter.error);
}

bool FillPlane(uint32_t kind, uint8_t* plane, uint32_t width, uint32_t height, uint32_t amount,
               OperationStatus& st) {
    const uint32_t a = amount < 100 ? amount : 100;
    // The factor 0.99 keeps the scale from reaching 0. An amount of 50 gives 0.505, and 250 is
    // treated as 100 and gives 0.01.
    const double scale = 1.0 - 0.99 * a / 100.0;
    switch (kind) {
        case px::kColouredNoisePerlin: {
            const auto noise = NewNoise<CPXPerlinNoise>();
            if (!noise) return px::SetError(st, PX_ERR_OUTOFMEMORY);
            return GradientSlice(*noise, plane, width, height, scale, 0.0, st);
        }
        case px::kColouredNoiseImprovedPerlin: {
            const auto noise = NewNoise<CPXImprovedPerlinNoise>();
            if (!noise) return px::SetError(st, PX_ERR_OUTOFMEMORY);
            // The remainder 0..999 maps to a depth from 1.0 down to -0.998, so repeated calls can
            // cut different slices; a remainder of 250 gives 0.5.
            const double z = 1.0 - static_cast<double>(px::Rand() % 1000) / 500.0;
            return GradientSlice(*noise, plane, width, height, scale, z, st);
        }
        case px::kColouredNoiseValue: {
            CPXValueNoise noise;
            noise.FillImage(plane, width, height, static_cast<int32_t>(width), 4, 0.5, scale);
            return px::SetError(st, noise.error);
        }
        default:
            // The variance runs from 0 to 10000; an amount of 50 gives 5000.
            return AdditiveNoise(kind, plane, width, height, a * 100.0, st);
    }
}

}  // namespace

bool FillColoredNoise(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t colour,
                      uint32_t amount, uint32_t kind, OperationStatus& st) {
    OperationScope depth;
    if (!image || !width || !height || kind >= px::kColouredNoiseKindCount) return px::SetError(st, PX_ERR_BADARG);
    // The product is formed in 64 bits, since a large width times 3 could wrap in 32 bits and pass
    // the test.
    if (uint64_t{width} * 3 > stride) return px::SetError(st, PX_ERR_BADARG);
    const uint64_t planeBytes = uint64_t{width} * height;
    PXArray<uint8_t> plane;
    // The plane's size must fit 32 bits: 65536 x 65536 pixels need one byte too many and are
    // refused.
    if (planeBytes > 0xFFFFFFFFu || !px::ScratchResize(plane, static_cast<uint32_t>(planeBytes)))
        return px::SetError(st, PX_ERR_OUTOFMEMORY);
    if (!FillPlane(kind, plane.Data(), width, height, amount, st)) return false;

    // Every noise sample is one of 256 values: the colour of each is worked
    // out once.
    double hue, saturation, value;
    // Only the hue and saturation are used further on; the colour's own value gives way to the
    // noise sample, so a dark and a bright shade of one hue and saturation give the same tint.
    CPXColorConversion::Conv_RGB_dbl_To_HSV_dbl().Convert(colour & 0xFFu, (colour >> 8) & 0xFFu,
                                                          (colour >> 16) & 0xFFu, &hue, &saturation, &value);
    const CPXColorConversion::Conv_HSV_dbl_To_RGB_dbl toRgb;
    uint8_t rgb[256][3];
    for (uint32_t v = 0; v < 256; ++v) {
        double c[3];
        // Pure red turns sample v into (v, 0, 0), while a grey colour has no saturation and gives
        // plain grey noise.
        toRgb.Convert(hue, saturation, v, &c[0], &c[1], &c[2]);
        // Limits come before the cast because converting an out-of-range double to a byte is
        // undefined. The negated test also sends a NaN to 0.
        for (int i = 0; i < 3; ++i) rgb[v][i] = static_cast<uint8_t>(!(c[i] > 0.0) ? 0 : (c[i] >= 255.0 ? 255 : c[i]));
    }
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* noise = px::RowAt(plane.Data(), width, y);
        uint8_t* pixel = px::RowAt(image, stride, y);
        // Just the first 3 * width bytes of a row are written, so any padding up to the stride
        // keeps its content.
        for (uint32_t x = 0; x < width; ++x, pixel += 3) {
            const uint8_t* c = rgb[noise[x]];
            pixel[0] = c[0];
            pixel[1] = c[1];
            pixel[2] = c[2];
        }
    }
    return true;
}
