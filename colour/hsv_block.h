// The steps of vibrance and red eye on a block of pixels of a row: the
// integer parts of each pixel's HSV, the hue, and for the vibrance the way
// back from H, S', V to bytes. The SSE2 forms (hsv_block_sse2.cpp) and
// their scalar twins give the same results, and so do the AVX2 forms of the
// floating-point steps (hsv_block_avx2.cpp).
//
// This header includes nothing but <cstdint> so that the SIMD file pulls in
// no inline code of the rest of the library.
#pragma once

#include <cstdint>

namespace px {

constexpr uint32_t kHsvBlockPixels = 64;

// Per pixel: the hue is (numerator / divisor + offset) * 60, plus 360 below
// 0, as ConvertRgbToHsv works it out; hi is V, delta is max - min, pair is
// hi * (hi + 1) / 2 + delta (the pair's place in a table of the pairs); s
// is S' (vibrance only). A block of n pixels holds copies of its last pixel
// up to the next multiple of 4 (at most kHsvBlockPixels), so the kernels may
// work two or four pixels at once and write results up to there.
struct HsvBlock {
    int32_t numerator[kHsvBlockPixels];
    int32_t divisor[kHsvBlockPixels];
    int32_t offset[kHsvBlockPixels];
    int32_t hi[kHsvBlockPixels];
    int32_t delta[kHsvBlockPixels];
    int32_t pair[kHsvBlockPixels];
    double s[kHsvBlockPixels];
};

// The integer parts of pixels 0 to n - 1 (n at most kHsvBlockPixels) of a
// row of `channels` (3 or 4) bytes per pixel, R, G, B first. The SSE2 form
// may fill entries up to the next multiple of 8 with copies of the last
// pixel.
using HsvTermsFn = void (*)(const uint8_t* pixels, uint32_t channels, uint32_t n, HsvBlock& block);
void HsvTermsScalar(const uint8_t* pixels, uint32_t channels, uint32_t n, HsvBlock& block);
void HsvTermsSse2(const uint8_t* pixels, uint32_t channels, uint32_t n, HsvBlock& block);

// Vibrance, pixels 0 to n - 1 (and the copies after them): the sextant of
// ConvertHsvToRgb (the whole part of hue / 60, 0 to 5 for byte pixels) and
// the bytes of v, p, q and t after the converters' ByteWithBias, packed
// from the low end of a word.
using VibranceBlockFn = void (*)(const HsvBlock& block, uint32_t n, int32_t* sextant, uint32_t* bytes);
void VibranceBlockScalar(const HsvBlock& block, uint32_t n, int32_t* sextant, uint32_t* bytes);
void VibranceBlockSse2(const HsvBlock& block, uint32_t n, int32_t* sextant, uint32_t* bytes);
void VibranceBlockAvx2(const HsvBlock& block, uint32_t n, int32_t* sextant, uint32_t* bytes);

// The red-eye window: S > percent / 100 (percent 0 to 100) and a hue with
// above < hue < 360 or hue < below. S and the threshold are the rounded
// quotients delta / max and percent / 100; two different quotients of
// integers this small lie too far apart to round to one double (they differ
// by at least 1 / 25500), so delta * 100 > percent * max gives the same
// answer without a division.
struct RedEyeWindow {
    int32_t percent;
    double above;  // 300 + t
    double below;  // t
};

// Red eye, pixels 0 to n - 1 (and the copies after them): 1 for a pixel in the
// window, else 0.
using RedEyeBlockFn = void (*)(const HsvBlock& block, uint32_t n, const RedEyeWindow& window, uint8_t* mend);
void RedEyeBlockScalar(const HsvBlock& block, uint32_t n, const RedEyeWindow& window, uint8_t* mend);
void RedEyeBlockSse2(const HsvBlock& block, uint32_t n, const RedEyeWindow& window, uint8_t* mend);
void RedEyeBlockAvx2(const HsvBlock& block, uint32_t n, const RedEyeWindow& window, uint8_t* mend);

}  // namespace px
