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

// These helpers carry a PNG through a test: pixels are written by the library into a memory
// destination, the resulting stream can be edited chunk by chunk, and it is read back by the
// library or saved for command-line tools to judge. Streams travel as byte vectors by value, so an
// edit leaves the caller's copy unchanged. Helpers that call the library take the recorded error
// right after the call under test, before their own clean-up makes further calls. The chunk
// functions rely on the PNG layout of an 8-byte signature followed by chunks with big-endian
// lengths.
constexpr const char* kConvert = "/usr/bin/convert";
constexpr const char* kPngcheck = "/usr/bin/pngcheck";

// GTEST_SKIP returns from the function it stands in, so this belongs in the test body itself; in a
// helper it would leave only the helper.
#define PNGTEST_REQUIRE_TOOL(path) \
    if (!pxtest::HaveTool(path)) GTEST_SKIP() << (path) << " is not installed"

// Everything a dynamic memory destination holds.
inline std::vector<uint8_t> DrainDest(HPXIO dest) {
    DWORD size = 0;
    px6_GetSize(dest, &size);
    std::vector<uint8_t> bytes(size);
    px6_Seek(dest, 0, PX6_SEEK_START);
    // Cut to the number of bytes really read; an empty destination is not read at all.
    if (size) bytes.resize(px6_Read(dest, bytes.data(), size));
    return bytes;
}

// Width and height have to be set; the other defaults describe 8-bit RGB without palette, gamma or
// resolution.
struct WriteArgs {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitDepth = 8;
    uint32_t colorType = PX6_PNG_RGB;
    uint32_t rowStride = 0;  // 0: the packed row size
    std::vector<RGBQUAD> palette;
    double gamma = 0.0;
    // Only the pointer is held, so the resolution must live until the write is done.
    const ResolutionInfo* resolution = nullptr;
    uint32_t flags = PX6_PNG_WRITE_NO_TIME;
};

// Gray and palette images fall to the default of one channel.
inline uint32_t Channels(uint32_t colorType) {
    switch (colorType) {
        case PX6_PNG_RGB: return 3;
        case PX6_PNG_GRAY_ALPHA: return 2;
        case PX6_PNG_RGBA: return 4;
        default: return 1;
    }
}

// Rounds up to whole bytes: 5 gray pixels of 2 bits are 10 bits, (10 + 7) / 8 = 2 bytes.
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
    // Read before DrainDest, whose own calls could replace the code.
    if (error) *error = px6_GetLastError();
    std::vector<uint8_t> bytes;
    // A size of 0 means that the write failed, and whatever the destination holds is then left
    // out.
    if (size) bytes = DrainDest(dest);
    px6_CloseDest(dest);
    return bytes;
}

inline void SaveFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
inline std::vector<uint8_t> LoadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Standard output of a shell command.
inline std::string Capture(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    // The status is left untouched here, so callers set it beforehand.
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // This is the wait status and not the plain exit code, so it is good for a comparison with 0.
    const int rc = pclose(p);
    if (status) *status = rc;
    return out;
}

// ImageMagick's decode of a file as 16-bit little-endian RGBA samples.
inline std::vector<uint16_t> MagickRgba16(const std::string& path) {
    // The path stands between single quotes in the shell command and must not contain one.
    const std::string raw = Capture(std::string(kConvert) + " '" + path + "' -depth 16 -endian LSB rgba:-");
    std::vector<uint16_t> v(raw.size() / 2);
    // The copy takes the bytes as they are, so the samples come out right on a little-endian host,
    // in line with the LSB order asked for above.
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
        // A listing has the form "chunk IHDR at ...": the name starts 6 characters after the match
        // and " at " follows at 10. Other uses of the word are passed over.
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
    // Kept apart from the error, because a cancelled read or one with failing rows returns a block
    // and an error together.
    bool gotBlock = false;
};

// The expected size is checked as a minimum and limits the copy, as the allocation may be larger
// than the image. The block is released here, so callers only deal with the copied bytes.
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

namespace pngtest {

// The thread's error list as one text.
inline std::string ErrorListText() {
    HGLOBAL block = nullptr;
    DWORD size = 0;
    px6_GetErrorList(&block, &size, 0);
    std::string text;
    if (block) {
        // Copied by the reported size, since the block is released right after.
        text.assign(static_cast<const char*>(GlobalLock(block)), size);
        GlobalUnlock(block);
        GlobalFree(block);
    }
    return text;
}

// A small but complete display profile (RGB, XYZ connection space, D50
// white, the three primaries and a gamma 2.2 curve per channel).
inline std::vector<uint8_t> MakeIccProfile() {
    std::vector<uint8_t> p(128, 0);
    // ICC numbers are big-endian. The vector grows as needed, which lets the tag table be written
    // past the 128-byte header.
    auto put32 = [&](size_t at, uint32_t v) {
        if (p.size() < at + 4) p.resize(at + 4);
        p[at] = uint8_t(v >> 24);
        p[at + 1] = uint8_t(v >> 16);
        p[at + 2] = uint8_t(v >> 8);
        p[at + 3] = uint8_t(v);
    };
    auto sig = [](const char* s) { return uint32_t(s[0]) << 24 | uint32_t(s[1]) << 16 | uint32_t(s[2]) << 8 | uint32_t(s[3]); };
    put32(8, 0x02100000);
    put32(12, sig("mntr"));
    put32(16, sig("RGB "));
    put32(20, sig("XYZ "));
    put32(36, sig("acsp"));
    put32(68, 0x0000F6D6);
    put32(72, 0x00010000);
    put32(76, 0x0000D32D);
    // Tag data after a table of 8 entries.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> tags;
    // An XYZ tag is its type, four reserved bytes and three 16.16 fixed-point numbers, 20 bytes in
    // all; 0x00010000 is 1.0.
    auto xyz = [&](uint32_t x, uint32_t y, uint32_t z) {
        std::vector<uint8_t> d(20, 0);
        const uint32_t v[5] = {sig("XYZ "), 0, x, y, z};
        for (int i = 0; i < 5; ++i)
            for (int b = 0; b < 4; ++b) d[i * 4 + b] = uint8_t(v[i] >> (24 - 8 * b));
        return d;
    };
    std::vector<uint8_t> desc(4 + 4 + 4 + 5 + 4 + 4 + 2 + 1 + 67, 0);
    // The 5 counts the four letters of the name and its terminating NUL, which the memcpy below
    // copies as well.
    const uint32_t descHead[3] = {sig("desc"), 0, 5};
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b) desc[i * 4 + b] = uint8_t(descHead[i] >> (24 - 8 * b));
    std::memcpy(desc.data() + 12, "px6t", 5);
    // One curve entry stands for a plain gamma in 8.8 fixed point: 0x0233 is 2 + 51 / 256, about
    // 2.2.
    std::vector<uint8_t> curve = {'c', 'u', 'r', 'v', 0, 0, 0, 0, 0, 0, 0, 1, 0x02, 0x33};
    tags.push_back({sig("desc"), desc});
    tags.push_back({sig("wtpt"), xyz(0x0000F6D6, 0x00010000, 0x0000D32D)});
    tags.push_back({sig("rXYZ"), xyz(0x00006FA2, 0x000038F5, 0x00000390)});
    tags.push_back({sig("gXYZ"), xyz(0x00006299, 0x0000B785, 0x000018DA)});
    tags.push_back({sig("bXYZ"), xyz(0x000024A0, 0x00000F84, 0x0000B6CF)});
    tags.push_back({sig("rTRC"), curve});
    tags.push_back({sig("gTRC"), curve});
    tags.push_back({sig("bTRC"), curve});
    put32(128, uint32_t(tags.size()));
    // Data starts behind the count and the table: 132 + 8 * 12 = 228.
    size_t offset = 132 + tags.size() * 12;
    for (size_t i = 0; i < tags.size(); ++i) {
        put32(132 + i * 12, tags[i].first);
        put32(136 + i * 12, uint32_t(offset));
        // The table stores the size without padding.
        put32(140 + i * 12, uint32_t(tags[i].second.size()));
        if (p.size() < offset) p.resize(offset);
        p.insert(p.end(), tags[i].second.begin(), tags[i].second.end());
        // Tag data is aligned to 4 bytes: the description ends at 228 + 95 = 323, so the next tag
        // starts at 324.
        offset = (p.size() + 3) & ~size_t(3);
        p.resize(offset);
    }
    // The header's size field comes last, when the total is known.
    put32(0, uint32_t(p.size()));
    return p;
}

}  // namespace pngtest

#include <zlib.h>

namespace pngtest {

// One chunk: length, type, data, CRC.
inline std::vector<uint8_t> Chunk(const char* type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> c;
    const uint32_t n = uint32_t(data.size());
    for (int b = 3; b >= 0; --b) c.push_back(uint8_t(n >> (8 * b)));
    c.insert(c.end(), type, type + 4);
    c.insert(c.end(), data.begin(), data.end());
    // The CRC covers type and data but not the length, hence the 4 bytes skipped.
    const uint32_t crc = uint32_t(crc32(0, c.data() + 4, uInt(c.size() - 4)));
    for (int b = 3; b >= 0; --b) c.push_back(uint8_t(crc >> (8 * b)));
    return c;
}

// NULs inside the string are kept and no terminator is added.
inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Offset of the first chunk of this type (its length field), or 0.
inline size_t FindChunk(const std::vector<uint8_t>& file, const char* type) {
    // Starts behind the signature, which is why 0 can mean "not found".
    size_t at = 8;
    while (at + 8 <= file.size()) {
        const uint32_t n = uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 | file[at + 3];
        if (std::memcmp(&file[at + 4], type, 4) == 0) return at;
        // The length counts only the data; length field, type and CRC add 12. After a 13-byte IHDR
        // at 8 the next chunk is at 33.
        at += size_t(n) + 12;
    }
    return 0;
}

// The type must be present, as its offset is where the new chunk goes.
inline std::vector<uint8_t> InsertBefore(std::vector<uint8_t> file, const char* type, const std::vector<uint8_t>& chunk) {
    const size_t at = FindChunk(file, type);
    EXPECT_NE(at, 0u) << type;
    file.insert(file.begin() + std::ptrdiff_t(at), chunk.begin(), chunk.end());
    return file;
}

}  // namespace pngtest

namespace pngtest {

// The file without its first chunk of this type, or with that chunk replaced.
inline std::vector<uint8_t> ReplaceChunk(std::vector<uint8_t> file, const char* type,
                                         const std::vector<uint8_t>& chunk) {
    const size_t at = FindChunk(file, type);
    EXPECT_NE(at, 0u) << type;
    // Offset 0 would otherwise erase the signature.
    if (!at) return file;
    const uint32_t n = uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 | file[at + 3];
    file.erase(file.begin() + std::ptrdiff_t(at), file.begin() + std::ptrdiff_t(at + n + 12));
    file.insert(file.begin() + std::ptrdiff_t(at), chunk.begin(), chunk.end());
    return file;
}

// An empty replacement inserts nothing, so only the erasing remains. A missing chunk counts as a
// test failure, as in ReplaceChunk.
inline std::vector<uint8_t> RemoveChunk(std::vector<uint8_t> file, const char* type) {
    return ReplaceChunk(std::move(file), type, {});
}

}  // namespace pngtest
