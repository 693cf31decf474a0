// Helpers of the PSD black-box tests: the fixtures of tests/data/psd, the
// ImageMagick and PIL oracles, and whole reads through the exports.
#pragma once

#include "api_test_support.h"
#include <algorithm>

#include "format_bmp_test_util.h"

namespace psdtest {

using bmptest::Bytes;
using bmptest::Capture;
using bmptest::kConvert;
using bmptest::ReadFileBytes;
using bmptest::Source;
using bmptest::WriteFileBytes;

constexpr const char* kPython = "/usr/bin/python3";

inline std::string DataPath(const std::string& name) { return std::string(PX6_TEST_DATA_DIR) + "/psd/" + name; }

// ImageMagick's composite (image 0) of a PSD as R, G, B of `depth` bits
// (16-bit samples big-endian, as ImageMagick writes them).
inline Bytes MagickRgb(const std::string& path, int depth = 8) {
    return Capture(std::string(kConvert) + " '" + path + "[0]' -depth " + std::to_string(depth) +
                   " -endian MSB rgb:- 2>/dev/null");
}

// PIL's reading of a file: "MODE W H\n" followed by its raw bytes (in
// mode `as` when given, such as "RGB").
inline Bytes PilRead(const std::string& path, const std::string& as = "") {
    const std::string conv = as.empty() ? "" : "im = im.convert('" + as + "'); ";
    return Capture(std::string(kPython) +
                   " -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); im.load(); " + conv +
                   "sys.stdout.buffer.write(b'%s %d %d\\n' % (im.mode.encode(), im.size[0], im.size[1]) + "
                   "im.tobytes())\" '" +
                   path + "' 2>/dev/null");
}

// The raw bytes of PilRead after its first line.
inline Bytes PilPixels(const Bytes& read) {
    auto nl = std::find(read.begin(), read.end(), '\n');
    return nl == read.end() ? Bytes() : Bytes(nl + 1, read.end());
}

inline bool HavePil() {
    return bmptest::HaveTool(kPython) &&
           std::system((std::string(kPython) + " -c 'import PIL' 2>/dev/null").c_str()) == 0;
}

struct ReadResult {
    Bytes pixels;
    DWORD width = 0, height = 0, error = 0;
    bool ok = false;
};

using pxtest::TakeBlock;

inline ReadResult ReadPsdBytes(const Bytes& file, DWORD bits, DWORD flags = 0, RGBQUAD* palette = nullptr) {
    ReadResult r;
    Source src(file);
    RGBQUAD scratch[256] = {};
    HGLOBAL block = px6_ReadPSD(src.io, &r.width, &r.height, bits, palette ? palette : scratch, flags);
    r.error = px6_GetLastError();
    r.ok = block != nullptr;
    r.pixels = TakeBlock(block);
    return r;
}

// Big-endian 16-bit samples to native ones.
inline std::vector<uint16_t> Be16(const Bytes& b) {
    std::vector<uint16_t> out(b.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint16_t>((b[2 * i] << 8) | b[2 * i + 1]);
    return out;
}

inline std::vector<uint16_t> Native16(const Bytes& b) {
    std::vector<uint16_t> out(b.size() / 2);
    if (!out.empty()) std::memcpy(out.data(), b.data(), out.size() * 2);
    return out;
}

// A PSD made byte by byte: header, colour-mode data, resources, an empty
// layer section, the compression word and the data given.
struct PsdLayout {
    uint32_t channels = 3, width = 2, height = 2, depth = 8, mode = 3;
    Bytes modeData, resources;
    uint32_t compression = 0;
    Bytes data;
};

inline void Put16(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)}); }
inline void Put32(Bytes& b, uint32_t v) {
    b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

inline Bytes MakePsd(const PsdLayout& s) {
    Bytes b = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    Put16(b, s.channels);
    Put32(b, s.height);
    Put32(b, s.width);
    Put16(b, s.depth);
    Put16(b, s.mode);
    Put32(b, static_cast<uint32_t>(s.modeData.size()));
    b.insert(b.end(), s.modeData.begin(), s.modeData.end());
    Put32(b, static_cast<uint32_t>(s.resources.size()));
    b.insert(b.end(), s.resources.begin(), s.resources.end());
    Put32(b, 0);
    Put16(b, s.compression);
    b.insert(b.end(), s.data.begin(), s.data.end());
    return b;
}

// One "8BIM" resource with an empty name.
inline Bytes Resource(uint16_t id, const Bytes& data) {
    Bytes r = {'8', 'B', 'I', 'M'};
    Put16(r, id);
    r.insert(r.end(), {0, 0});
    Put32(r, static_cast<uint32_t>(data.size()));
    r.insert(r.end(), data.begin(), data.end());
    if (data.size() % 2) r.push_back(0);
    return r;
}

}  // namespace psdtest
