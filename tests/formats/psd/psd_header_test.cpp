/*
 * Builds small PSD files in memory and checks what px::ReadPsdHeader makes of them. Psd joins the
 * fixed header, mode data, resource section and an empty layer section, and Read passes the bytes
 * in through a CPXIO_Memory source. The error code and the resource bytes come back in the
 * PsdOperationScope, so Read copies both out before that scope ends.
 */
#include "formats/psd/psd_header.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/io/cpxio.h"
#include "px6/px6_errors.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, uint32_t v) {
    b.insert(b.end(), {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                       static_cast<uint8_t>(v)});
}

// Header of a 3 x 2 RGB file at 8 bits, colour-mode data, resource section.
Bytes Psd(const Bytes& modeData, const Bytes& resources) {
    // Signature, version 1 in bytes 4 and 5, six reserved bytes, then 3 channels. The tests patch
    // bytes 0 and 5, so these offsets must hold.
    Bytes b = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3};
    Put32(b, 2);
    Put32(b, 3);
    // Depth 8 and mode 3 end the fixed 26 bytes, so the length of the mode data starts at offset
    // 26.
    b.insert(b.end(), {0, 8, 0, 3});
    Put32(b, static_cast<uint32_t>(modeData.size()));
    b.insert(b.end(), modeData.begin(), modeData.end());
    Put32(b, static_cast<uint32_t>(resources.size()));
    b.insert(b.end(), resources.begin(), resources.end());
    Put32(b, 0);  // layer and mask section
    return b;
}

// Resource 1005: 72 dpi horizontally, 28 per cm vertically.
Bytes ResolutionResource() {
    Bytes r = {'8', 'B', 'I', 'M', 0x03, 0xED, 0, 0};
    // 16 counts the bytes that follow: two 16.16 values and two pairs of unit codes. 72 << 16
    // stands for 72.0.
    Put32(r, 16);
    Put32(r, 72u << 16);
    r.insert(r.end(), {0, 1, 0, 1});
    Put32(r, 28u << 16);
    r.insert(r.end(), {0, 2, 0, 2});
    return r;
}

struct Result {
    bool ok;
    uint32_t error;
    Bytes resources;
};

Result Read(const Bytes& file, ResolutionInfo* resolution = nullptr) {
    CPXIO_Memory io;
    io.OpenSource(file.data(), static_cast<uint32_t>(file.size()));
    PsdOperationScope scope;
    uint32_t w = 0, h = 0, depth = 0, mode = 0;
    const bool ok = px::ReadPsdHeader(scope, &io, &w, &h, &depth, &mode, resolution, 0);
    if (ok) {
        EXPECT_EQ(w, 3u);
        EXPECT_EQ(h, 2u);
        EXPECT_EQ(depth, 8u);
        EXPECT_EQ(mode, 3u);
    }
    return {ok, scope.error, Bytes(scope.resources.begin(), scope.resources.end())};
}

TEST(PsdHeader, ReadsTheResourceSection) {
    const Bytes res = ResolutionResource();
    Bytes badSignature = Psd({}, res);
    badSignature[0] = 'X';
    Bytes badVersion = Psd({}, res);
    badVersion[5] = 2;
    Bytes hugeSection = Psd({}, {});
    hugeSection[hugeSection.size() - 5] = 0xFF;  // section length 0xFF000000 in a tiny file
    Bytes cutSection = Psd({}, res);
    // Takes the 4-byte layer length and the last 6 of the 28 resource bytes, so the stated length
    // runs past the end.
    cutSection.resize(cutSection.size() - 10);
    Bytes hugeModeData = Psd({}, res);
    // The top byte of the mode data length, which becomes 0x7F000000.
    hugeModeData[26] = 0x7F;
    struct Case {
        const char* what;
        Bytes file;
        bool ok;
        uint32_t code;
        Bytes resources;
    } cases[] = {
        {"with resources", Psd({1, 2, 3}, res), true, PX_ERR_OK, res},
        {"empty section", Psd({}, {}), true, PX_ERR_OK, {}},
        {"bad signature", badSignature, false, PX_ERR_PSDMODE, {}},
        {"bad version", badVersion, false, PX_ERR_PSDMODE, {}},
        {"cut in the header", Bytes(res.begin(), res.begin() + 3), false, PX_ERR_READ, {}},
        {"cut in the section", cutSection, false, PX_ERR_READ, {}},
        {"section past the end", hugeSection, false, PX_ERR_READ, {}},
        {"mode data past the end", hugeModeData, false, PX_ERR_READ, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = Read(c.file);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.error, c.code);
        EXPECT_EQ(r.resources, c.resources);
    }
}

TEST(PsdHeader, ResolutionResource) {
    // Starts from unit 9, which no check expects, so a unit of 1 must have been written by the
    // read.
    ResolutionInfo res{0, 0, 9};
    const Result r = Read(Psd({}, ResolutionResource()), &res);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(res.unit, 1u);
    EXPECT_EQ(res.x, 72.0);
    EXPECT_EQ(res.y, 11.0);  // 28 per centimetre times 0.3937, truncated

    PsdOperationScope scope;
    CPXIO_Memory io;
    const Bytes file = Psd({}, {});
    io.OpenSource(file.data(), static_cast<uint32_t>(file.size()));
    uint32_t w, h, d;
    // The file is valid and a null resolution is accepted elsewhere, so the null mode pointer is
    // what gives PX_ERR_BADARG.
    EXPECT_FALSE(px::ReadPsdHeader(scope, &io, &w, &h, &d, nullptr, nullptr, 0));
    EXPECT_EQ(scope.error, PX_ERR_BADARG);
}

}  // namespace
