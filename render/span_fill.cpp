// Span kernels: pixel runs filled by doubling copies, byte runs blended
// through tables.
#include "render/span_fill.h"

#include <algorithm>
#include <cstring>

namespace px {

void FillPixelRun(uint8_t* p, size_t count, const uint8_t* pixel, uint32_t bytesPerPixel) {
    if (count == 0) return;
    if (bytesPerPixel == 1) {
        std::memset(p, pixel[0], count);
        return;
    }
    const size_t total = count * bytesPerPixel;
    // A few pixels written one by one, then the filled part copied onto the
    // rest, doubling each time.
    const size_t seed = std::min<size_t>(count, 16) * bytesPerPixel;
    for (size_t i = 0; i < seed; i += bytesPerPixel) std::memcpy(p + i, pixel, bytesPerPixel);
    size_t filled = seed;
    while (filled < total) {
        const size_t n = std::min(filled, total - filled);
        std::memcpy(p + filled, p, n);
        filled += n;
    }
}

void BlendByteRun(uint8_t* p, size_t n, const uint8_t* value, uint32_t period, const uint8_t* forward,
                  const uint8_t* inverse) {
    uint8_t f[4];
    for (uint32_t k = 0; k < period; ++k) f[k] = forward[value[k]];
    if (period == 1) {
        for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(inverse[p[i]] + f[0]);
        return;
    }
    for (size_t i = 0; i + period <= n; i += period)
        for (uint32_t k = 0; k < period; ++k) p[i + k] = static_cast<uint8_t>(inverse[p[i + k]] + f[k]);
}

}  // namespace px
