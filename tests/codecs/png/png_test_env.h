// Helpers of the PNG tests: PNG streams in memory through the exports,
// files for the command-line tools, and what the tools say about them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "px6.h"
#include "support/test_support.h"

namespace pngtest {

constexpr const char* kConvert = "/usr/bin/convert";
constexpr const char* kPngcheck = "/usr/bin/pngcheck";

#define PNGTEST_REQUIRE_TOOL(path) \
    if (!pxtest::HaveTool(path)) GTEST_SKIP() << (path) << " is not installed"

// Everything a dynamic memory destination holds.
inline std::vector<uint8_t> DrainDest(HPXIO dest) {
    DWORD size = 0;
    px6_GetSize(dest, &size);
    std::vector<uint8_t> bytes(size);
    px6_Seek(dest, 0, PX6_SEEK_START);
    if (size) bytes.resize(px6_Read(dest, bytes.data(), size));
    return bytes;
}

struct WriteArgs {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitDepth = 8;
    uint32_t colorType = PX6_PNG_RGB;
    uint32_t rowStride = 0;  // 0: the packed row size
    std::vector<RGBQUAD> palette;
    double gamma = 0.0;
    const ResolutionInfo* resolution = nullptr;
    uint32_t flags = PX6_PNG_WRITE_NO_TIME;
};

inline uint32_t Channels(uint32_t colorType) {
    switch (colorType) {
        case PX6_PNG_RGB: return 3;
        case PX6_PNG_GRAY_ALPHA: return 2;
        case PX6_PNG_RGBA: return 4;
        default: return 1;
    }
}

inline uint32_t PackedRowBytes(const WriteArgs& a) {
    return (a.width * Channels(a.colorType) * a.bitDepth + 7) / 8;
}

// Writes pixels through px6_WritePNG into memory; the stream, or empty
// when the write failed (the code is in *error).
inline std::vector<uint8_t> WritePngBytes(const WriteArgs& a, const std::vector<uint8_t>& pixels,
                                          DWORD* error = nullptr) {
    HPXIO dest = px6_OpenDynamicMemoryDest(FALSE);
    const DWORD stride = a.rowStride ? a.rowStride : PackedRowBytes(a);
    const DWORD size =
        px6_WritePNG(dest, pixels.data(), a.width, a.height, stride, a.bitDepth, DWORD(a.palette.size()),
                     a.palette.empty() ? nullptr : a.palette.data(), a.colorType, a.gamma, a.resolution, a.flags);
    if (error) *error = px6_GetLastError();
    std::vector<uint8_t> bytes;
    if (size) bytes = DrainDest(dest);
    px6_CloseDest(dest);
    return bytes;
}

inline void SaveFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> LoadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Standard output of a shell command.
inline std::string Capture(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = pclose(p);
    if (status) *status = rc;
    return out;
}

// ImageMagick's decode of a file as 16-bit little-endian RGBA samples.
inline std::vector<uint16_t> MagickRgba16(const std::string& path) {
    const std::string raw = Capture(std::string(kConvert) + " '" + path + "' -depth 16 -endian LSB rgba:-");
    std::vector<uint16_t> v(raw.size() / 2);
    std::memcpy(v.data(), raw.data(), v.size() * 2);
    return v;
}

// The chunk names pngcheck lists, in file order; empty when it found errors.
inline std::vector<std::string> PngcheckChunks(const std::string& path, std::string* text = nullptr) {
    int status = 0;
    const std::string out = Capture(std::string(kPngcheck) + " -v -t '" + path + "' 2>&1", &status);
    if (text) *text = out;
    std::vector<std::string> chunks;
    if (status != 0) return chunks;
    size_t at = 0;
    while ((at = out.find("chunk ", at)) != std::string::npos) {
        if (out.compare(at + 10, 4, " at ") == 0) chunks.push_back(out.substr(at + 6, 4));
        at += 6;
    }
    return chunks;
}

// Reads a memory stream with px6_ReadPNG; the block's bytes (size given by
// the caller) and the recorded error.
struct ReadResult {
    std::vector<uint8_t> bytes;
    DWORD width = 0;
    DWORD height = 0;
    DWORD error = 0;
    bool gotBlock = false;
};

inline ReadResult ReadPng(const std::vector<uint8_t>& file, uint32_t bits, uint32_t flags, size_t expectedSize,
                          RGBQUAD* palette = nullptr) {
    ReadResult r;
    HPXIO src = px6_OpenMemorySource(file.data(), DWORD(file.size()));
    HGLOBAL block = px6_ReadPNG(src, &r.width, &r.height, bits, palette, flags);
    r.error = px6_GetLastError();
    px6_CloseSource(src);
    if (block) {
        r.gotBlock = true;
        EXPECT_GE(GlobalSize(block), expectedSize);
        const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(block));
        r.bytes.assign(p, p + std::min<size_t>(expectedSize, GlobalSize(block)));
        GlobalUnlock(block);
        GlobalFree(block);
    }
    return r;
}

}  // namespace pngtest
