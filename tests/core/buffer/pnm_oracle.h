// Test helper: round-trips an 8-bit gray or RGB image through an ImageMagick
// operation on binary PGM/PPM files, to cross-check our flips.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace pxtest {

constexpr const char* kImageMagickConvert = "/usr/bin/convert";

inline bool HaveImageMagick() { return HaveTool(kImageMagickConvert); }

// Writes width x height pixels of `channels` (1 or 3) bytes, tightly packed.
inline bool WritePnm(const std::string& path, uint32_t width, uint32_t height, uint32_t channels,
                     const std::vector<uint8_t>& pixels) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "%s\n%u %u\n255\n", channels == 3 ? "P6" : "P5", width, height);
    const size_t n = static_cast<size_t>(width) * height * channels;
    const bool ok = std::fwrite(pixels.data(), 1, n, f) == n;
    return std::fclose(f) == 0 && ok;
}

// Reads a binary PGM/PPM of maxval 255 written by ImageMagick.
inline bool ReadPnm(const std::string& path, uint32_t* width, uint32_t* height, uint32_t* channels,
                    std::vector<uint8_t>* pixels) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char magic[3] = {};
    unsigned w = 0, h = 0, maxval = 0;
    bool ok = std::fscanf(f, "%2s %u %u %u", magic, &w, &h, &maxval) == 4 && maxval == 255;
    ok = ok && std::fgetc(f) != EOF;  // the single whitespace after maxval
    const uint32_t c = std::string(magic) == "P6" ? 3 : 1;
    if (ok) {
        pixels->resize(static_cast<size_t>(w) * h * c);
        ok = std::fread(pixels->data(), 1, pixels->size(), f) == pixels->size();
    }
    std::fclose(f);
    *width = w;
    *height = h;
    *channels = c;
    return ok;
}

// Runs `convert in.pnm <op> out.pnm` and returns the result pixels.
inline bool ImageMagickTransform(const std::string& op, uint32_t width, uint32_t height, uint32_t channels,
                                 const std::vector<uint8_t>& in, std::vector<uint8_t>* out) {
    TempDir dir;
    const std::string ext = channels == 3 ? ".ppm" : ".pgm";
    const std::string src = dir.File("in" + ext), dst = dir.File("out" + ext);
    if (!WritePnm(src, width, height, channels, in)) return false;
    if (!RunCommand(std::string(kImageMagickConvert) + " " + src + " " + op + " " + dst + " 2>/dev/null"))
        return false;
    uint32_t w, h, c;
    return ReadPnm(dst, &w, &h, &c, out) && w == width && h == height && c == channels;
}

}  // namespace pxtest
