// The EXIF pixel-dimension update on hand-made blocks in both byte orders, and on malformed blocks that must be left
// alone without reading outside the payload.
#include "codecs/jpeg/jpeg_exif_fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// "Exif\0\0", a TIFF header, IFD0 {orientation, EXIF pointer}, and the EXIF
// directory {0x9000, 0xA002 SHORT, 0xA003 SHORT}.
Bytes MakeExif(bool little, uint16_t orientation, uint16_t w, uint16_t h) {
    Bytes b = {'E', 'x', 'i', 'f', 0, 0};
    auto u16 = [&](uint32_t v) {
        if (little) {
            b.push_back(v & 0xFF);
            b.push_back((v >> 8) & 0xFF);
        } else {
            b.push_back((v >> 8) & 0xFF);
            b.push_back(v & 0xFF);
        }
    };
    auto u32 = [&](uint32_t v) {
        if (little) {
            u16(v & 0xFFFF);
            u16(v >> 16);
        } else {
            u16(v >> 16);
            u16(v & 0xFFFF);
        }
    };
    b.push_back(little ? 'I' : 'M');
    b.push_back(little ? 'I' : 'M');
    u16(42);
    u32(8);
    u16(2);  // IFD0 at 8
    u16(0x0112), u16(3), u32(1), u16(orientation), u16(0);
    u16(0x8769), u16(4), u32(1), u32(38);
    u32(0);
    u16(3);  // EXIF directory at 38
    u16(0x9000), u16(7), u32(4), u32(0x30323330);
    u16(0xA002), u16(3), u32(1), u16(w), u16(0);
    u16(0xA003), u16(3), u32(1), u16(h), u16(0);
    u32(0);
    return b;
}

uint32_t ReadU32(const Bytes& b, size_t at, bool little) {
    const uint32_t a = b[at], c = b[at + 1], d = b[at + 2], e = b[at + 3];
    return little ? (a | c << 8 | d << 16 | e << 24) : (a << 24 | c << 16 | d << 8 | e);
}

TEST(JpegExifFields, SizeUpdateInBothByteOrders) {
    for (bool little : {true, false}) {
        SCOPED_TRACE(little ? "II" : "MM");
        Bytes b = MakeExif(little, 6, 640, 480);
        ASSERT_TRUE(px::UpdateExifPixelDimensions(b.data(), static_cast<uint32_t>(b.size()), 480, 70000));
        const size_t x = 6 + 38 + 2 + 12, y = x + 12;
        EXPECT_EQ(b[x + (little ? 2 : 3)], 4);  // type LONG
        EXPECT_EQ(ReadU32(b, x + 4, little), 1u);
        EXPECT_EQ(ReadU32(b, x + 8, little), 480u);
        EXPECT_EQ(ReadU32(b, y + 8, little), 70000u);
        // The other entry is untouched.
        EXPECT_EQ(ReadU32(b, 6 + 38 + 2 + 8, little), 0x30323330u);
    }
}

TEST(JpegExifFields, MalformedBlocksAreLeftAlone) {
    const Bytes good = MakeExif(true, 3, 10, 20);
    struct Case {
        const char* name;
        size_t at;  // byte to change, or the length to cut to
        uint8_t value;
        bool cut;
    };
    const Case cases[] = {
        {"not Exif", 0, 'X', false},
        {"bad byte order", 6, 'X', false},
        {"not 42", 8, 43, false},
        {"IFD0 offset past the end", 10, 0xF0, false},
        {"IFD0 offset with a high half", 13, 1, false},
        {"EXIF pointer past the end", 6 + 8 + 2 + 12 + 8, 0xF0, false},
        {"EXIF directory count too large", 6 + 38, 0x40, false},
        {"cut inside IFD0", 6 + 8 + 10, 0, true},
        {"cut inside the EXIF directory", 6 + 38 + 20, 0, true},
        {"only the header", 6, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = good;
        if (c.cut) b.resize(c.at);
        else b[c.at] = c.value;
        // A heap block of exactly the payload, so that a read past it shows
        // under the address sanitizer.
        const Bytes before = b;
        b.shrink_to_fit();
        EXPECT_FALSE(px::UpdateExifPixelDimensions(b.data(), static_cast<uint32_t>(b.size()), 1, 2));
        EXPECT_EQ(b, before);
    }
    // A sub-directory of fewer than 2 entries is left alone.
    Bytes one = good;
    one[6 + 38] = 1;
    EXPECT_FALSE(px::UpdateExifPixelDimensions(one.data(), static_cast<uint32_t>(one.size()), 1, 2));
    EXPECT_FALSE(px::UpdateExifPixelDimensions(nullptr, 0, 1, 2));
}

}  // namespace
