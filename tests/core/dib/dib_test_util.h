// Helpers of the DIB tests: packed DIBs built byte by byte, PPM and BMP files.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace dibtest {

// RGBQUAD stores blue first, so Quad(10, 20, 30) lies in memory as 30, 20, 10, 0.
inline RGBQUAD Quad(uint8_t r, uint8_t g, uint8_t b) { return RGBQUAD{b, g, r, 0}; }

// A packed DIB assembled from its parts; rows are given in storage order.
struct DibBytes {
    std::vector<uint8_t> bytes;

    // Points into bytes, for changing header fields in place. Growing the vector may move the
    // storage and leave the pointer dangling.
    BITMAPINFOHEADER* Header() { return reinterpret_cast<BITMAPINFOHEADER*>(bytes.data()); }
    const void* Data() const { return bytes.data(); }
};

// Lays out the 40-byte header, the masks, the colour table and the pixels without gaps. Three
// masks and no table put the pixels at 40 + 12 = 52. Rows are not padded here, so the caller must
// include the padding bytes in pixels. Width, height and bit count go into the header unchecked,
// which lets a test build inconsistent bitmaps.
inline DibBytes MakeDib(int32_t width, int32_t height, uint16_t bitCount, uint32_t compression,
                        const std::vector<RGBQUAD>& table, const std::vector<uint8_t>& pixels,
                        const std::vector<uint32_t>& masks = {}, uint32_t clrUsed = UINT32_MAX,
                        uint32_t sizeImage = UINT32_MAX) {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bitCount;
    h.biCompression = compression;
    // UINT32_MAX means that the size is taken from the pixels; any other value, zero included, is
    // stored as given. clrUsed follows the same rule with the table's entry count.
    h.biSizeImage = sizeImage == UINT32_MAX ? static_cast<uint32_t>(pixels.size()) : sizeImage;
    h.biClrUsed = clrUsed == UINT32_MAX ? static_cast<uint32_t>(table.size()) : clrUsed;
    DibBytes d;
    d.bytes.resize(40);
    std::memcpy(d.bytes.data(), &h, 40);
    for (uint32_t m : masks) {
        const auto* p = reinterpret_cast<const uint8_t*>(&m);
        d.bytes.insert(d.bytes.end(), p, p + 4);
    }
    const auto* t = reinterpret_cast<const uint8_t*>(table.data());
    d.bytes.insert(d.bytes.end(), t, t + 4 * table.size());
    d.bytes.insert(d.bytes.end(), pixels.begin(), pixels.end());
    return d;
}

// A file that can't be opened reads as an empty vector, the same as an empty file.
inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const void* data, size_t size) {
    std::ofstream f(path, std::ios::binary);
    f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A binary PPM (P6, maxval 255) or PAM (P7, 8-bit samples): width, height,
// channels and the top-down samples. Empty on any surprise.
struct Netpbm {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;
    std::vector<uint8_t> samples;
};

// The header is parsed in a text copy of the bytes, so pos is a valid offset into both and the
// samples can be cut from the raw data.
inline Netpbm ReadNetpbm(const std::string& path) {
    Netpbm img;
    std::vector<uint8_t> d = ReadFile(path);
    std::string text(d.begin(), d.end());
    size_t pos = 0;
    // Skips whitespace and # comments, then returns the next word and leaves pos on the character
    // right after it. At the end of the data it returns an empty string, which also stops the P7
    // loop below.
    auto token = [&]() {
        while (pos < text.size()) {
            if (text[pos] == '#') {
                while (pos < text.size() && text[pos] != '\n') ++pos;
            } else if (isspace(static_cast<unsigned char>(text[pos]))) {
                ++pos;
            } else {
                break;
            }
        }
        size_t start = pos;
        while (pos < text.size() && !isspace(static_cast<unsigned char>(text[pos]))) ++pos;
        return text.substr(start, pos - start);
    };
    const std::string magic = token();
    if (magic == "P6") {
        img.width = std::stoul(token());
        img.height = std::stoul(token());
        if (token() != "255") return {};
        img.channels = 3;
    } else if (magic == "P7") {
        // Keys may come in any order. Each known key also consumes its value, so a TUPLTYPE value
        // is not taken for a key.
        for (std::string t = token(); t != "ENDHDR" && !t.empty(); t = token()) {
            if (t == "WIDTH") img.width = std::stoul(token());
            else if (t == "HEIGHT") img.height = std::stoul(token());
            else if (t == "DEPTH") img.channels = std::stoul(token());
            else if (t == "MAXVAL" && token() != "255") return {};
            else if (t == "TUPLTYPE") token();
        }
    } else {
        return {};
    }
    ++pos;  // the single whitespace after the header
    const size_t n = static_cast<size_t>(img.width) * img.height * img.channels;
    // Too few samples give an empty image; bytes after the last sample are ignored.
    if (pos + n > d.size()) return {};
    img.samples.assign(d.begin() + static_cast<std::ptrdiff_t>(pos), d.begin() + static_cast<std::ptrdiff_t>(pos + n));
    return img;
}

// The packed DIB of a BMP file (the file without its 14-byte header).
inline std::vector<uint8_t> PackedDibOfBmp(const std::vector<uint8_t>& file) {
    // Anything shorter than the file header plus a 40-byte info header yields an empty result.
    if (file.size() < 14 + 40) return {};
    return std::vector<uint8_t>(file.begin() + 14, file.end());
}

// A BMP file of a packed DIB whose pixels start at pixelOffset into it.
inline std::vector<uint8_t> BmpOfPackedDib(const void* dib, size_t size, size_t pixelOffset) {
    // bfOffBits counts from the start of the file, so the 14 header bytes are added: pixels at 40
    // in the packed DIB start at 54 in the file.
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;
    fh.bfSize = static_cast<DWORD>(14 + size);
    fh.bfOffBits = static_cast<DWORD>(14 + pixelOffset);
    std::vector<uint8_t> out(14 + size);
    std::memcpy(out.data(), &fh, 14);
    std::memcpy(out.data() + 14, dib, size);
    return out;
}

}  // namespace dibtest
