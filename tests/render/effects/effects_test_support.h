// Helpers of the effect tests: deterministic test images, PPM/PGM files for
// the ImageMagick runs, and the status of a body call.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace pxtest {

// An interleaved 8-bit image with `pad` spare bytes at the end of each row.
struct ByteImage {
    uint32_t width = 0, height = 0, bpp = 0, stride = 0;
    std::vector<uint8_t> bytes;

    ByteImage() = default;
    ByteImage(uint32_t w, uint32_t h, uint32_t b, uint32_t pad = 0)
        : width(w), height(h), bpp(b), stride(w * b + pad), bytes(static_cast<size_t>(stride) * h, 0) {}

    uint8_t* Row(uint32_t y) { return bytes.data() + static_cast<size_t>(y) * stride; }
    const uint8_t* Row(uint32_t y) const { return bytes.data() + static_cast<size_t>(y) * stride; }
    uint8_t* At(uint32_t x, uint32_t y) { return Row(y) + static_cast<size_t>(x) * bpp; }
    const uint8_t* At(uint32_t x, uint32_t y) const { return Row(y) + static_cast<size_t>(x) * bpp; }

    // The pixels without the row padding.
    std::vector<uint8_t> Packed() const {
        std::vector<uint8_t> out;
        for (uint32_t y = 0; y < height; ++y) out.insert(out.end(), Row(y), Row(y) + static_cast<size_t>(width) * bpp);
        return out;
    }
    void SetPacked(const std::vector<uint8_t>& packed) {
        const size_t row = static_cast<size_t>(width) * bpp;
        for (uint32_t y = 0; y < height && (y + 1) * row <= packed.size(); ++y)
            std::copy(packed.begin() + y * row, packed.begin() + (y + 1) * row, Row(y));
    }
};

// Every byte from a fixed linear congruential sequence, mixed with a
// gradient so that all levels occur.
inline ByteImage NoiseImage(uint32_t w, uint32_t h, uint32_t bpp, uint32_t seed = 1, uint32_t pad = 0) {
    ByteImage img(w, h, bpp, pad);
    uint32_t state = seed;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w * bpp; ++x) {
            state = state * 1103515245u + 12345u;
            img.Row(y)[x] = static_cast<uint8_t>(((state >> 16) & 0x7F) + (x * 3 + y * 5) % 129);
        }
    return img;
}

// A smooth picture: gradients with a bright disc, for the neighbourhood
// effects.
inline ByteImage SmoothImage(uint32_t w, uint32_t h, uint32_t bpp) {
    ByteImage img(w, h, bpp);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const int dx = static_cast<int>(x) - static_cast<int>(w / 2), dy = static_cast<int>(y) - static_cast<int>(h / 3);
            const bool disc = dx * dx + dy * dy < static_cast<int>(w * h / 16);
            for (uint32_t c = 0; c < bpp; ++c)
                img.At(x, y)[c] = static_cast<uint8_t>(disc ? 230 - 20 * c : (x * 255 / w + c * 40 + y * 2) % 256);
        }
    return img;
}

// P6 (3 bytes per pixel) or P5 (1 byte) files.
inline void WritePnm(const std::string& path, const ByteImage& img) {
    std::ofstream f(path, std::ios::binary);
    f << (img.bpp == 1 ? "P5" : "P6") << "\n" << img.width << " " << img.height << "\n255\n";
    const std::vector<uint8_t> packed = img.Packed();
    f.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
}

inline bool ReadPnm(const std::string& path, ByteImage& img) {
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    uint32_t w = 0, h = 0, maxValue = 0;
    f >> magic >> w >> h >> maxValue;
    f.get();
    if (!f || (magic != "P6" && magic != "P5") || maxValue != 255) return false;
    img = ByteImage(w, h, magic == "P6" ? 3 : 1);
    f.read(reinterpret_cast<char*>(img.bytes.data()), static_cast<std::streamsize>(img.bytes.size()));
    return static_cast<bool>(f);
}

inline const char* ConvertTool() { return "/usr/bin/convert"; }

// The quantum depth of ImageMagick's build (8 or 16), 0 when unknown.
inline uint32_t ImageMagickQuantumDepth() {
    TempDir dir;
    if (!RunCommand(std::string(ConvertTool()) + " -version > " + dir.File("v.txt") + " 2>/dev/null")) return 0;
    std::ifstream f(dir.File("v.txt"));
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (text.find("Q16") != std::string::npos) return 16;
    if (text.find("Q8") != std::string::npos) return 8;
    return 0;
}

// Runs `/usr/bin/convert in.pnm <options> out.pnm` on the image.
inline ::testing::AssertionResult ConvertWithImageMagick(const ByteImage& in, const std::string& options,
                                                         ByteImage& out) {
    TempDir dir;
    const std::string src = dir.File(in.bpp == 1 ? "in.pgm" : "in.ppm");
    const std::string dst = dir.File(in.bpp == 1 ? "out.pgm" : "out.ppm");
    WritePnm(src, in);
    if (!RunCommand(std::string(ConvertTool()) + " " + src + " " + options + " " + dst + " 2>/dev/null"))
        return ::testing::AssertionFailure() << "convert " << options << " failed";
    if (!ReadPnm(dst, out)) return ::testing::AssertionFailure() << "unreadable result of convert " << options;
    return ::testing::AssertionSuccess();
}

}  // namespace pxtest
