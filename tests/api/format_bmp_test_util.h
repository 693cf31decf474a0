// Helpers of the BMP black-box tests: fixture files, memory sources, the
// ImageMagick and netpbm oracles, and reading whole images through the
// exports.
#pragma once

#include "api_test_support.h"
#include <px6.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/test_platform.h"

namespace bmptest {

using Bytes = std::vector<uint8_t>;

constexpr const char* kConvert = "/usr/bin/convert";
constexpr const char* kBmptopnm = "/usr/bin/bmptopnm";

#ifdef _WIN32
inline bool HaveTool(const char*) { return false; }  // the oracles are Linux programs
#else
inline bool HaveTool(const char* path) { return access(path, X_OK) == 0; }
#endif
#define BMPTEST_NEED_TOOL(path)                                                      \
    do {                                                                             \
        if (!bmptest::HaveTool(path)) GTEST_SKIP() << path << " is not installed"; \
    } while (0)

inline std::string DataPath(const std::string& name) { return std::string(PX6_TEST_DATA_DIR) + "/bmp/" + name; }

using pxtest::ReadFileBytes;

inline void WriteFileBytes(const std::string& path, const Bytes& data) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

inline Bytes Capture(const std::string& command) {
    Bytes out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + n);
    if (pclose(p) != 0) out.clear();
    return out;
}

// ImageMagick's reading of a file as 8-bit R, G, B, A.
inline Bytes MagickRgba(const std::string& path) {
    return Capture(std::string(kConvert) + " '" + path + "' -depth 8 rgba:- 2>/dev/null");
}

// netpbm's reading of a file as R, G, B (the raster of the PPM that
// bmptopnm | ppmtoppm gives); empty when netpbm refuses the file.
inline Bytes NetpbmRgb(const std::string& path) {
    Bytes ppm = Capture(std::string(kBmptopnm) + " '" + path + "' 2>/dev/null | /usr/bin/ppmtoppm 2>/dev/null");
    if (ppm.size() < 2 || ppm[0] != 'P' || ppm[1] != '6') return {};
    // Header: magic, width, height, maximum, then one whitespace byte.
    size_t pos = 2;
    for (int field = 0; field < 3; ++field) {
        while (pos < ppm.size() && std::isspace(ppm[pos])) ++pos;
        while (pos < ppm.size() && std::isdigit(ppm[pos])) ++pos;
    }
    ++pos;
    if (pos > ppm.size()) return {};
    return Bytes(ppm.begin() + static_cast<long>(pos), ppm.end());
}

// A memory source over bytes that the test keeps alive.
struct Source {
    HPXIO io = nullptr;
    explicit Source(const Bytes& data) { io = px6_OpenMemorySource(data.data(), static_cast<DWORD>(data.size())); }
    ~Source() {
        if (io) px6_CloseSource(io);
    }
};

// A whole-image read; the block's bytes copied out and the block freed.
struct ReadResult {
    Bytes pixels;
    DWORD width = 0, height = 0, error = 0;
    bool ok = false;
};

inline ReadResult ReadBmpBytes(const Bytes& file, DWORD bits, DWORD flags = 0, RGBQUAD* palette = nullptr) {
    ReadResult r;
    Source src(file);
    RGBQUAD scratch[256] = {};
    HGLOBAL block = px6_ReadBMP(src.io, &r.width, &r.height, bits, palette ? palette : scratch, flags);
    r.error = px6_GetLastError();
    if (block) {
        r.ok = true;
        r.pixels = pxtest::TakeBlock(block);
    }
    return r;
}

inline void PutU16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t GetU32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// A BMP file with a 40-byte header; rows given as stored.
inline Bytes MakeBmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression, const Bytes& tableAndMasks,
                     const Bytes& rows, uint32_t clrUsed = 0) {
    Bytes b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutU32(b, 2, static_cast<uint32_t>(54 + tableAndMasks.size() + rows.size()));
    PutU32(b, 10, static_cast<uint32_t>(54 + tableAndMasks.size()));
    PutU32(b, 14, 40);
    PutU32(b, 18, static_cast<uint32_t>(width));
    PutU32(b, 22, static_cast<uint32_t>(height));
    PutU16(b, 26, 1);
    PutU16(b, 28, bits);
    PutU32(b, 30, compression);
    PutU32(b, 34, static_cast<uint32_t>(rows.size()));
    PutU32(b, 46, clrUsed);
    b.insert(b.end(), tableAndMasks.begin(), tableAndMasks.end());
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

}  // namespace bmptest
