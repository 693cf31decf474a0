// The synthetic images several benchmarks share, so that two programs that
// measure neighbouring operations run on the same pixels.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace px_bench {

// A photo-like side x side image of `channels` interleaved samples: smooth
// ramps with some noise, made once per sample type and channel count.
template <typename T>
const std::vector<T>& PhotoLikeImage(uint32_t side, uint32_t channels) {
    static std::vector<T> images[5];
    std::vector<T>& v = images[channels];
    if (v.empty()) {
        v.resize(size_t{side} * side * channels);
        std::mt19937 rng(channels);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = static_cast<T>(((i / channels) % side + (i / channels) / side) / 32 + rng() % 16);
    }
    return v;
}

// A photo-like width x height RGB image for the codec benchmarks: gradients
// in each channel with a little texture.
inline std::vector<uint8_t> GradientRgbImage(uint32_t width, uint32_t height) {
    std::vector<uint8_t> pixels(size_t(width) * height * 3);
    uint32_t noise = 12345;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* p = pixels.data() + size_t(y) * width * 3;
        for (uint32_t x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int n = int((noise >> 16) & 15) - 8;
            const int v[3] = {int(x * 255 / width), int(y * 255 / height), int((x + y) * 255 / (width + height))};
            for (int c = 0; c < 3; ++c) {
                const int s = v[c] + n;
                p[3 * x + c] = uint8_t(s < 0 ? 0 : s > 255 ? 255 : s);
            }
        }
    }
    return pixels;
}

// A side x side picture with flat areas and gradients, as 8-bit indices and
// as RGB, for the file-format benchmarks; the palette is the caller's.
struct FlatAreaPicture {
    std::vector<BYTE> rgb, idx;
    explicit FlatAreaPicture(uint32_t side) : rgb(3 * size_t(side) * side), idx(size_t(side) * side) {
        for (uint32_t y = 0; y < side; ++y)
            for (uint32_t x = 0; x < side; ++x) {
                const size_t i = size_t(y) * side + x;
                idx[i] = BYTE(((x / 64) + (y / 48)) * 17 % 256);
                rgb[3 * i] = BYTE(x / 16 + y / 32);
                rgb[3 * i + 1] = BYTE(y / 16);
                rgb[3 * i + 2] = BYTE((x ^ y) & 0xF0);
            }
    }
};

}  // namespace px_bench
