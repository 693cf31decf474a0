// The scalar saturation row.
#include "colour/saturation_row.h"

namespace px {

namespace {

// trunc(clamp(v, 0, 255)) without branches; a NaN gives 0.
inline uint8_t ClampedByte(double v) {
    // A NaN fails this comparison and becomes 0; clamping must precede the integer conversion,
    // which is undefined for out-of-range values.
    v = v > 0.0 ? v : 0.0;
    v = v < 255.0 ? v : 255.0;
    return static_cast<uint8_t>(static_cast<int>(v));
}

}  // namespace

void SaturationRowScalar(uint8_t* row, uint32_t width, uint32_t channels, const double* m) {
    const double a = m[0], b = m[1], c = m[2], s = m[3];
    uint8_t* p = row;
    for (uint32_t x = 0; x < width; ++x, p += channels) {
        // All three samples are read before any is written, because base needs the original
        // values. With m = {0, 0, 0, 1} the row stays unchanged.
        const double r = p[0], g = p[1], bl = p[2];
        const double base = a * r + b * g + c * bl;
        p[0] = ClampedByte(base + s * r);
        p[1] = ClampedByte(base + s * g);
        p[2] = ClampedByte(base + s * bl);
    }
}

}  // namespace px
