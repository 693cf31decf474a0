// Writing one pixel value over a run of pixels: 1 byte a pixel by memset,
// larger pixels through a 48-byte pattern (a whole number of 1-, 2-, 3- and
// 4-byte pixels) written in fixed-size blocks, which compile to a few vector
// stores each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace px {

// Writes the bytesPerPixel bytes (1 to 4) of pixel into count pixels from p.
inline void FillPixelSpan(uint8_t* p, size_t count, const uint8_t* pixel, uint32_t bytesPerPixel) {
    if (count == 0) return;
    if (bytesPerPixel == 1) {
        std::memset(p, pixel[0], count);
        return;
    }
    size_t total = count * bytesPerPixel;
    if (count < 8) {
        for (size_t i = 0; i < total; i += bytesPerPixel) std::memcpy(p + i, pixel, bytesPerPixel);
        return;
    }
    constexpr size_t kPattern = 48;
    uint8_t pattern[kPattern];
    for (size_t i = 0; i < kPattern; i += bytesPerPixel) std::memcpy(pattern + i, pixel, bytesPerPixel);
    for (; total >= kPattern; total -= kPattern, p += kPattern) std::memcpy(p, pattern, kPattern);
    std::memcpy(p, pattern, total);
}

}  // namespace px
