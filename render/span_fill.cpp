// Span kernels: pixel runs filled from a repeated pixel block, byte runs
// blended through tables.
#include "render/span_fill.h"

#include <cstring>

namespace px {

void MakePixelRunPattern(const uint8_t* pixel, uint32_t bytesPerPixel, PixelRunPattern* pattern) {
    pattern->bytesPerPixel = bytesPerPixel;
    std::memset(pattern->bytes, 0, sizeof(pattern->bytes));
    for (uint32_t i = 0; i + bytesPerPixel <= sizeof(pattern->bytes); i += bytesPerPixel)
        std::memcpy(pattern->bytes + i, pixel, bytesPerPixel);
}

namespace {

// Blocks of whole 16-byte lanes (48 bytes for 3- and 6-byte pixels, else
// 64), then single pixels; both copies have a fixed size, so they compile
// to plain stores.
template <uint32_t Bpp>
void FillRun(uint8_t* __restrict p, size_t count, const uint8_t* __restrict bytes) {
    constexpr uint32_t kPixels = (Bpp == 3 || Bpp == 6 ? 48 : 64) / Bpp, kBlock = kPixels * Bpp;
    for (; count >= kPixels; count -= kPixels, p += kBlock) std::memcpy(p, bytes, kBlock);
    for (; count; --count, p += Bpp) std::memcpy(p, bytes, Bpp);
}

}  // namespace

void FillPixelRun(uint8_t* p, size_t count, const PixelRunPattern& pattern) {
    switch (pattern.bytesPerPixel) {
        case 1: std::memset(p, pattern.bytes[0], count); return;
        case 2: FillRun<2>(p, count, pattern.bytes); return;
        case 3: FillRun<3>(p, count, pattern.bytes); return;
        case 4: FillRun<4>(p, count, pattern.bytes); return;
        case 6: FillRun<6>(p, count, pattern.bytes); return;
        case 8: FillRun<8>(p, count, pattern.bytes); return;
        default:
            for (size_t i = 0; i < count; ++i, p += pattern.bytesPerPixel)
                std::memcpy(p, pattern.bytes, pattern.bytesPerPixel);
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
