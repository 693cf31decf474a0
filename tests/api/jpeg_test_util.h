// Helpers of the JPEG black-box tests: temporary folders, files, PNM
// images, the external tools, and reading JPEG data through the exports.
#pragma once

#include <px6.h>
#include <stdlib.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_platform.h"

namespace jpegtest {

using Bytes = std::vector<uint8_t>;

#ifdef _WIN32
// The oracles are Linux programs: on Windows every tool counts as missing.
inline bool HaveTool(const char*) { return false; }
#else
// Tests this exact path for execute permission and doesn't search PATH, so the tool constants
// below are absolute paths.
inline bool HaveTool(const char* path) { return access(path, X_OK) == 0; }
#endif

// GTEST_SKIP returns from the function it is used in, so this belongs directly in a test body or
// SetUp, not in a helper that returns a value. The do/while makes it one statement, usable in an
// unbraced if.
#define JPEGTEST_NEED_TOOL(path)                                  \
    do {                                                          \
        if (!jpegtest::HaveTool(path)) GTEST_SKIP() << path << " is not installed"; \
    } while (0)

constexpr const char* kDjpeg = "/usr/bin/djpeg";
constexpr const char* kCjpeg = "/usr/bin/cjpeg";
constexpr const char* kConvert = "/usr/bin/convert";
constexpr const char* kRdjpgcom = "/usr/bin/rdjpgcom";
constexpr const char* kExiftool = "/usr/bin/exiftool";

// The command goes through the shell, so callers put file paths in single quotes. True only when
// the exit status is 0.
inline bool RunShell(const std::string& command) { return std::system(command.c_str()) == 0; }

// Output of a command (stdout), empty when it failed.
inline std::string Capture(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // Partial output is dropped when the command fails. djpeg also exits with a nonzero status
    // after mere warnings, so a damaged file gives an empty result here.
    if (pclose(p) != 0) out.clear();
    return out;
}

class TempDir {
public:
    TempDir() : path_(pxtest::MakeTempFolder("px6_jpeg_")) {}
    ~TempDir() {
        // The overload with an error code reports a failed removal instead of throwing, which
        // would end the program if it left a destructor.
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A file that can't be opened and an empty file both give an empty result; callers can't tell them
// apart.
inline Bytes ReadFile(const std::string& path) {
    Bytes b;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return b;
    // An int, so that the byte 0xFF stays distinct from EOF.
    int c;
    while ((c = fgetc(f)) != EOF) b.push_back(static_cast<uint8_t>(c));
    fclose(f);
    return b;
}

inline void WriteFile(const std::string& path, const Bytes& data) {
    FILE* f = fopen(path.c_str(), "wb");
    // ASSERT needs a function returning void and leaves only this one: the caller carries on after
    // the recorded failure.
    ASSERT_NE(f, nullptr);
    if (!data.empty()) fwrite(data.data(), 1, data.size(), f);
    fclose(f);
}

// Sample c of pixel (x, y) is at (y * width + x) * channels + c. An image of width 0 also stands
// for a failed decode.
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;
    Bytes pixels;  // rows top to bottom, no padding
};

// A smooth pattern (JPEG keeps it well) with some detail.
inline Image Pattern(uint32_t w, uint32_t h, uint32_t channels) {
    // At x = 10, y = 2, c = 1 the value is 10 * 4 + 2 * 4 + 60 = 108. Values past 255 wrap to 0,
    // which gives the sharp edges in the pattern.
    Image im{w, h, channels, Bytes(static_cast<size_t>(w) * h * channels)};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < channels; ++c)
                im.pixels[(static_cast<size_t>(y) * w + x) * channels + c] =
                    static_cast<uint8_t>((x * (3 + c) + y * (5 - c) + c * 60) & 0xFF);
    return im;
}

// Gentle gradients, different per channel: JPEG's colour subsampling keeps
// them close.
inline Image Smooth(uint32_t w, uint32_t h, uint32_t channels) {
    // The quotients stay below 180, so the largest possible value is 20 + 179 + 20 = 219, in
    // channel 1. Nothing wraps, unlike in Pattern.
    Image im{w, h, channels, Bytes(static_cast<size_t>(w) * h * channels)};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < channels; ++c)
                im.pixels[(static_cast<size_t>(y) * w + x) * channels + c] =
                    static_cast<uint8_t>(20 + (c == 0 ? x * 180 / w : c == 1 ? y * 180 / h : (x + y) * 90 / (w + h)) +
                                         c * 20);
    return im;
}

// For 1 or 3 channels only, since anything but 1 is labelled P6.
inline void WritePnm(const std::string& path, const Image& im) {
    std::string head = (im.channels == 1 ? "P5\n" : "P6\n") + std::to_string(im.width) + " " +
                       std::to_string(im.height) + "\n255\n";
    Bytes b(head.begin(), head.end());
    b.insert(b.end(), im.pixels.begin(), im.pixels.end());
    WriteFile(path, b);
}

// P5 or P6 with maxval 255 (what djpeg and convert write).
inline Image ParsePnm(const Bytes& b) {
    Image im;
    if (b.size() < 2 || b[0] != 'P' || (b[1] != '5' && b[1] != '6')) return im;
    im.channels = b[1] == '5' ? 1 : 3;
    size_t pos = 2;
    uint32_t values[3] = {};
    // Reads width, height and maxval in turn, skipping white space and comments that run from # to
    // the end of the line.
    for (uint32_t& v : values) {
        while (pos < b.size() && (isspace(b[pos]) || b[pos] == '#')) {
            if (b[pos] == '#')
                while (pos < b.size() && b[pos] != '\n') ++pos;
            else
                ++pos;
        }
        while (pos < b.size() && isdigit(b[pos])) v = v * 10 + (b[pos++] - '0');
    }
    // Exactly one byte is skipped, because the first sample may itself have the value of a
    // white-space character. For "P6\n45 31\n255\n" the samples start at 13.
    ++pos;  // the single white-space byte after maxval
    im.width = values[0];
    im.height = values[1];
    const size_t n = static_cast<size_t>(im.width) * im.height * im.channels;
    // A maxval of 255 means one byte per sample. Another maxval or too little data gives the empty
    // image.
    if (values[2] != 255 || pos + n > b.size()) return Image{};
    im.pixels.assign(b.begin() + static_cast<std::ptrdiff_t>(pos), b.begin() + static_cast<std::ptrdiff_t>(pos + n));
    return im;
}

// djpeg's decode of a file (extra options such as "-grayscale").
inline Image Djpeg(const std::string& path, const std::string& options = "") {
    // -pnm yields P5 for gray and P6 for colour, which decides the channel count. When djpeg
    // fails, nothing is captured and the result has width 0.
    std::string out = Capture(std::string(kDjpeg) + " -pnm " + options + " '" + path + "' 2>/dev/null");
    return ParsePnm(Bytes(out.begin(), out.end()));
}

// Every row from the line reader over a memory source.
struct LineRead {
    // When ok is FALSE, error holds the code of the first failing call. It stays 0 if the source
    // couldn't even be opened.
    BOOL ok = FALSE;
    DWORD error = 0;
    Image image;
};

inline LineRead ReadLines(const Bytes& file, DWORD bitsPerPixel, DWORD flags) {
    LineRead r;
    HPXIO src = px6_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
    if (!src) return r;
    DWORD w = 0, h = 0;
    JpegReadHandle* rd = px6_InitReadJPGLines(src, &w, &h, bitsPerPixel, flags);
    if (!rd) {
        r.error = px6_GetLastError();
        px6_CloseSource(src);
        return r;
    }
    r.image.width = w;
    r.image.height = h;
    r.image.channels = bitsPerPixel / 8;
    const size_t rowBytes = static_cast<size_t>(w) * r.image.channels;
    r.image.pixels.resize(rowBytes * h);
    r.ok = TRUE;
    for (DWORD y = 0; y < h; ++y) {
        // Starts at a value that is no row number, so a reader that leaves the index unset fails
        // the check against y.
        DWORD index = 0xFFFFFFFF;
        if (!px6_ReadNextJPGLine(rd, r.image.pixels.data() + rowBytes * y, &index) || index != y) {
            r.ok = FALSE;
            r.error = px6_GetLastError();
            break;
        }
    }
    // The destroy comes first in the condition so that it runs, and frees the reader, even after a
    // failed row. Its own error is kept only if no row failed before it.
    if (!px6_DestroyReadJPGLines(rd) && r.ok) {
        r.ok = FALSE;
        r.error = px6_GetLastError();
    }
    px6_CloseSource(src);
    return r;
}

// The JPEG written into a memory destination of `capacity` bytes by
// write(dest); empty when write returned false.
template <typename Write>
Bytes WriteToMemory(Write&& write, size_t capacity = 1 << 22) {
    Bytes out(capacity);
    HPXIO dest = px6_OpenMemoryDest(out.data(), static_cast<DWORD>(out.size()), FALSE);
    if (!dest) return {};
    const bool ok = write(dest);
    // Closing yields the number of bytes written, and it comes before the resize because the
    // destination works on this buffer. It also runs after a failed write.
    const DWORD size = px6_CloseDest(dest);
    out.resize(ok ? size : 0);
    return out;
}

inline Bytes WriteJpeg(const Image& im, DWORD quality, DWORD flags = 0, const ResolutionInfo* res = nullptr) {
    return WriteToMemory([&](HPXIO dest) {
        // The stride is width * channels with no padding: 135 bytes for 45 RGB pixels.
        return px6_WriteJPG(dest, im.pixels.data(), im.width, im.height, im.channels * 8, im.width * im.channels,
                            quality, res, flags) != 0;
    });
}

// Marker segments of a JPEG header up to SOS: (code, payload).
struct Segment {
    uint8_t code;
    Bytes payload;
};

inline std::vector<Segment> HeaderSegments(const Bytes& b) {
    std::vector<Segment> out;
    if (b.size() < 2 || b[0] != 0xFF || b[1] != 0xD8) return out;
    size_t pos = 2;
    while (pos + 4 <= b.size() && b[pos] == 0xFF) {
        const uint8_t code = b[pos + 1];
        // The big-endian length counts its own two bytes but not the marker. A length of 16 means
        // 14 payload bytes, and the next marker lies 18 bytes on.
        const size_t len = (static_cast<size_t>(b[pos + 2]) << 8) | b[pos + 3];
        if (len < 2 || pos + 2 + len > b.size()) break;
        out.push_back({code, Bytes(b.begin() + static_cast<std::ptrdiff_t>(pos + 4),
                                   b.begin() + static_cast<std::ptrdiff_t>(pos + 2 + len))});
        // After SOS come entropy-coded data, which have no length field to step over.
        if (code == 0xDA) break;
        pos += 2 + len;
    }
    return out;
}

// Largest absolute difference of two equally sized sample runs (-1 when
// the sizes differ).
inline int MaxDiff(const Bytes& a, const Bytes& b) {
    // Since -1 passes any upper limit, callers either compare for equality with 0 or check the
    // lower limit too.
    if (a.size() != b.size()) return -1;
    int m = 0;
    for (size_t i = 0; i < a.size(); ++i) m = std::max(m, std::abs(int(a[i]) - int(b[i])));
    return m;
}

}  // namespace jpegtest
