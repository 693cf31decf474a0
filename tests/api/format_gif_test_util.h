// Helpers of the GIF black-box tests: fixtures, memory sources and
// destinations, a builder of hand-made GIF files with raw LZW code streams,
// a walker over a file's blocks and an independent reader of its LZW codes,
// and the netpbm, gifsicle and ImageMagick oracles.
#pragma once

#include "api_test_support.h"
#include "format_bmp_test_util.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <string>

namespace giftest {

using bmptest::Bytes;
using bmptest::Capture;
using bmptest::HaveTool;
using bmptest::ReadFileBytes;
using bmptest::Source;
using bmptest::WriteFileBytes;

constexpr const char* kConvert = "/usr/bin/convert";
constexpr const char* kGiftopnm = "/usr/bin/giftopnm";
constexpr const char* kGifsicle = "/usr/bin/gifsicle";
constexpr const char* kGif2rgb = "/usr/bin/gif2rgb";

#define GIFTEST_NEED_TOOL(path)                                                        \
    do {                                                                               \
        if (!giftest::HaveTool(path)) GTEST_SKIP() << path << " is not installed";     \
    } while (0)

inline std::string DataPath(const std::string& name) { return std::string(PX6_TEST_DATA_DIR) + "/gif/" + name; }

inline std::string TempPath(const std::string& name) {
    return std::string(::testing::TempDir()) + "/px6_gif_" + std::to_string(getpid()) + "_" + name;
}

using Dest = pxtest::MemoryDest;

// ---- reading through the exports ----

struct GifImage {
    Bytes pixels;  // the block's bytes
    RGBQUAD palette[256] = {};
    DWORD width = 0, height = 0, error = 0;
    LONG transparent = -2;
    bool ok = false;
};

inline GifImage ReadGifBytes(const Bytes& file, DWORD flags = 0) {
    GifImage r;
    Source src(file);
    HGLOBAL block = px6_ReadGIF(src.io, &r.width, &r.height, &r.transparent, r.palette, flags);
    r.error = px6_GetLastError();
    if (block) {
        r.ok = true;
        r.pixels = pxtest::TakeBlock(block);
    }
    return r;
}

// Indices mapped through a palette to R, G, B.
inline Bytes ToRgb(const Bytes& indices, const RGBQUAD* palette) {
    Bytes out;
    out.reserve(indices.size() * 3);
    for (uint8_t i : indices) {
        out.push_back(palette[i].rgbRed);
        out.push_back(palette[i].rgbGreen);
        out.push_back(palette[i].rgbBlue);
    }
    return out;
}

// ---- oracles ----

// The raster of a PPM (P6, maximum 255).
inline Bytes PpmRaster(const Bytes& ppm, int* width = nullptr, int* height = nullptr) {
    if (ppm.size() < 2 || ppm[0] != 'P' || ppm[1] != '6') return {};
    size_t pos = 2;
    int fields[3] = {};
    for (int& field : fields) {
        while (pos < ppm.size() && std::isspace(ppm[pos])) ++pos;
        while (pos < ppm.size() && std::isdigit(ppm[pos])) field = field * 10 + (ppm[pos++] - '0');
    }
    ++pos;
    if (pos > ppm.size()) return {};
    if (width) *width = fields[0];
    if (height) *height = fields[1];
    return Bytes(ppm.begin() + static_cast<long>(pos), ppm.end());
}

// giftopnm's R, G, B of image `image` (0-based) of a file.
inline Bytes GiftopnmRgb(const std::string& path, int image = 0) {
    return PpmRaster(Capture(std::string(kGiftopnm) + " -image=" + std::to_string(image + 1) + " '" + path +
                             "' 2>/dev/null | /usr/bin/ppmtoppm 2>/dev/null"));
}

// ImageMagick's R, G, B of the first image.
inline Bytes MagickRgb(const std::string& path) {
    return Capture(std::string(kConvert) + " '" + path + "[0]' -depth 8 rgb:- 2>/dev/null");
}

// giflib's R, G, B of the logical screen (gif2rgb -1).
inline Bytes Gif2rgb(const std::string& path) {
    const std::string out = path + ".rgb";
    if (!Capture(std::string(kGif2rgb) + " -1 -o '" + out + "' '" + path + "' 2>/dev/null; echo").size()) return {};
    Bytes b = ReadFileBytes(out);
    std::remove(out.c_str());
    return b;
}

// What gifsicle --info says of a file, and its warnings.
struct SicleInfo {
    std::string text;
    std::string warnings;
};
inline SicleInfo GifsicleInfo(const std::string& path) {
    SicleInfo s;
    const std::string err = path + ".err";
    const Bytes out = Capture(std::string(kGifsicle) + " --info '" + path + "' 2>'" + err + "'");
    s.text.assign(out.begin(), out.end());
    const Bytes e = ReadFileBytes(err);
    s.warnings.assign(e.begin(), e.end());
    std::remove(err.c_str());
    return s;
}

// ---- building files by hand ----

inline void AppendU16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// Codes packed least significant bit first, each with its own size.
inline Bytes PackCodes(const std::vector<std::pair<uint32_t, uint32_t>>& codes) {
    Bytes out;
    uint32_t acc = 0, bits = 0;
    for (auto [code, size] : codes) {
        acc |= code << bits;
        bits += size;
        while (bits >= 8) {
            out.push_back(static_cast<uint8_t>(acc));
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits) out.push_back(static_cast<uint8_t>(acc));
    return out;
}

// Data sub-blocks of at most 255 bytes and the zero-length one.
inline Bytes SubBlocks(const Bytes& data, bool terminate = true) {
    Bytes out;
    for (size_t i = 0; i < data.size(); i += 255) {
        const size_t n = std::min<size_t>(255, data.size() - i);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(i + n));
    }
    if (terminate) out.push_back(0);
    return out;
}

// A code stream that stores every pixel as its own code: a clear code
// before the table would make the codes grow, so all codes have m + 1 bits.
inline std::vector<std::pair<uint32_t, uint32_t>> RawCodes(const Bytes& pixels, uint32_t m, bool end = true) {
    const uint32_t clear = 1u << m, size = m + 1, run = clear - 2;
    std::vector<std::pair<uint32_t, uint32_t>> codes;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (i % run == 0) codes.emplace_back(clear, size);
        codes.emplace_back(pixels[i], size);
    }
    if (end) codes.emplace_back(clear + 1, size);
    return codes;
}

// Header and logical screen; a global table of `globalEntries` entries
// (0: none) whose entry i is (i, 255 - i, i * 3).
inline Bytes GifHeader(uint32_t width, uint32_t height, uint32_t globalEntries, uint32_t background = 0,
                       const char* version = "89a") {
    Bytes b = {'G', 'I', 'F'};
    for (int i = 0; i < 3; ++i) b.push_back(static_cast<uint8_t>(version[i]));
    AppendU16(b, width);
    AppendU16(b, height);
    uint8_t packed = 0;
    if (globalEntries) {
        uint32_t n = 0;
        while ((2u << n) < globalEntries) ++n;
        packed = static_cast<uint8_t>(0x80 | (n << 4) | n);
    }
    b.push_back(packed);
    b.push_back(static_cast<uint8_t>(background));
    b.push_back(0);
    for (uint32_t i = 0; i < globalEntries; ++i) {
        b.push_back(static_cast<uint8_t>(i));
        b.push_back(static_cast<uint8_t>(255 - i));
        b.push_back(static_cast<uint8_t>(i * 3));
    }
    return b;
}

inline void AppendControl(Bytes& b, int transparent, uint32_t delay = 0, uint32_t disposal = 0) {
    const uint8_t packed = static_cast<uint8_t>((transparent >= 0 ? 1 : 0) | (disposal << 2));
    const uint8_t head[] = {0x21, 0xF9, 4, packed};
    b.insert(b.end(), head, head + 4);
    AppendU16(b, delay);
    b.push_back(static_cast<uint8_t>(transparent >= 0 ? transparent : 0));
    b.push_back(0);
}

inline void AppendLoop(Bytes& b, uint32_t count) {
    const uint8_t app[] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1};
    b.insert(b.end(), app, app + sizeof app);
    AppendU16(b, count);
    b.push_back(0);
}

// An image descriptor, a local table of `localEntries` (entry i is
// (255 - i, i, 7)) and image data: code size m and the packed codes.
inline void AppendImage(Bytes& b, uint32_t left, uint32_t top, uint32_t w, uint32_t h, uint32_t m,
                        const Bytes& lzw, uint32_t localEntries = 0, bool interlaced = false) {
    b.push_back(0x2C);
    AppendU16(b, left);
    AppendU16(b, top);
    AppendU16(b, w);
    AppendU16(b, h);
    uint8_t packed = interlaced ? 0x40 : 0;
    if (localEntries) {
        uint32_t n = 0;
        while ((2u << n) < localEntries) ++n;
        packed |= static_cast<uint8_t>(0x80 | n);
    }
    b.push_back(packed);
    for (uint32_t i = 0; i < localEntries; ++i) {
        b.push_back(static_cast<uint8_t>(255 - i));
        b.push_back(static_cast<uint8_t>(i));
        b.push_back(7);
    }
    b.push_back(static_cast<uint8_t>(m));
    const Bytes blocks = SubBlocks(lzw);
    b.insert(b.end(), blocks.begin(), blocks.end());
}

// ---- walking a file ----

struct WalkedImage {
    uint32_t left = 0, top = 0, width = 0, height = 0;
    uint8_t packed = 0;
    uint8_t codeSize = 0;
    Bytes data;                        // the sub-blocks' bytes joined
    std::vector<uint32_t> blockSizes;  // lengths of the data sub-blocks
    Bytes control;                     // the graphic control block's 4 bytes, when one came before
};

struct WalkedGif {
    bool ok = false;
    std::string signature;
    uint32_t width = 0, height = 0;
    uint8_t packed = 0, background = 0;
    Bytes globalTable;
    bool hasLoop = false;
    uint32_t loopCount = 0;
    std::vector<WalkedImage> images;
    bool trailer = false;
};

inline WalkedGif WalkGif(const Bytes& f) {
    WalkedGif g;
    size_t p = 0;
    auto need = [&](size_t n) { return p + n <= f.size(); };
    auto u16 = [&](size_t at) { return static_cast<uint32_t>(f[at] | (f[at + 1] << 8)); };
    if (!need(13)) return g;
    g.signature.assign(f.begin(), f.begin() + 6);
    g.width = u16(6);
    g.height = u16(8);
    g.packed = f[10];
    g.background = f[11];
    p = 13;
    if (g.packed & 0x80) {
        const size_t n = 3u * (2u << (g.packed & 7));
        if (!need(n)) return g;
        g.globalTable.assign(f.begin() + 13, f.begin() + static_cast<long>(13 + n));
        p += n;
    }
    Bytes control;
    while (need(1)) {
        const uint8_t b = f[p++];
        if (b == 0x3B) {
            g.trailer = true;
            break;
        }
        if (b == 0x21) {
            if (!need(1)) return g;
            const uint8_t label = f[p++];
            bool first = true;
            bool netscape = false;
            while (need(1) && f[p] != 0) {
                const size_t n = f[p];
                if (!need(1 + n)) return g;
                if (label == 0xF9 && first) control.assign(f.begin() + static_cast<long>(p + 1),
                                                           f.begin() + static_cast<long>(p + 1 + n));
                if (label == 0xFF && first && n == 11 && std::memcmp(&f[p + 1], "NETSCAPE2.0", 11) == 0)
                    netscape = true;
                else if (netscape && n >= 3) {
                    g.hasLoop = true;
                    g.loopCount = u16(p + 2);
                }
                p += 1 + n;
                first = false;
            }
            ++p;
            continue;
        }
        if (b != 0x2C || !need(10)) return g;
        WalkedImage im;
        im.left = u16(p);
        im.top = u16(p + 2);
        im.width = u16(p + 4);
        im.height = u16(p + 6);
        im.packed = f[p + 8];
        p += 9;
        if (im.packed & 0x80) p += 3u * (2u << (im.packed & 7));
        if (!need(1)) return g;
        im.codeSize = f[p++];
        while (need(1) && f[p] != 0) {
            const size_t n = f[p];
            if (!need(1 + n)) return g;
            im.blockSizes.push_back(static_cast<uint32_t>(n));
            im.data.insert(im.data.end(), f.begin() + static_cast<long>(p + 1), f.begin() + static_cast<long>(p + 1 + n));
            p += 1 + n;
        }
        ++p;
        im.control = control;
        control.clear();
        g.images.push_back(im);
    }
    g.ok = g.trailer && p == f.size();
    return g;
}

// The codes of an image's LZW data with the size each was read at, by the
// decoder's rule (the size grows when the next free code reaches 1 << size,
// up to 12 bits; a clear code resets it), up to the end code.
inline std::vector<std::pair<uint32_t, uint32_t>> ReadCodes(const Bytes& data, uint32_t m) {
    std::vector<std::pair<uint32_t, uint32_t>> codes;
    const uint32_t clear = 1u << m;
    uint32_t size = m + 1, next = clear + 2;
    bool first = true;
    uint64_t acc = 0;
    uint32_t bits = 0;
    size_t pos = 0;
    for (;;) {
        while (bits < size && pos < data.size()) {
            acc |= static_cast<uint64_t>(data[pos++]) << bits;
            bits += 8;
        }
        if (bits < size) break;
        const uint32_t code = static_cast<uint32_t>(acc & ((1u << size) - 1));
        acc >>= size;
        bits -= size;
        codes.emplace_back(code, size);
        if (code == clear + 1) break;
        if (code == clear) {
            size = m + 1;
            next = clear + 2;
            first = true;
            continue;
        }
        if (!first && next < 4096) ++next;
        first = false;
        if (next == (1u << size) && size < 12) ++size;
    }
    return codes;
}

}  // namespace giftest
