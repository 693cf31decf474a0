// Helpers for the tests of the software GDI.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "support/test_platform.h"

// Resets the GDI stand-in before and checks for leaked objects after each test.
class GdiTest : public ::testing::Test {
protected:
    void SetUp() override {
        Win32CompatResetGdi();
        startObjects_ = Win32CompatGdiObjectCount();
    }
    void TearDown() override {
        EXPECT_EQ(Win32CompatGdiObjectCount(), startObjects_) << "GDI objects leaked";
        Win32CompatResetGdi();
    }

private:
    int startObjects_ = 0;
};

// A packed DIB built in a vector: header, colour table, rows.
struct TestDib {
    std::vector<uint8_t> bytes;
    // The accessors compute their addresses from bytes on each call, so they stay right after the
    // struct is copied or moved. A pointer already handed out goes stale once bytes reallocates.
    BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(bytes.data()); }
    BITMAPINFOHEADER* Header() { return &Info()->bmiHeader; }
    RGBQUAD* Colors() { return reinterpret_cast<RGBQUAD*>(bytes.data() + 40); }
    // Table entries really stored, 0 above 8 bits per pixel, where Bits() therefore starts
    // directly after the 40-byte header.
    uint32_t colorCount = 0;
    uint32_t stride = 0;
    int32_t rows = 0;
    uint8_t* Bits() { return bytes.data() + 40 + 4 * colorCount; }
    // Counts rows as they lie in memory, not as they are seen: in a bottom-up DIB row 0 is the
    // bottom line of the picture.
    uint8_t* Row(int32_t memoryRow) { return Bits() + static_cast<size_t>(memoryRow) * stride; }
};

// A negative height makes a top-down DIB. With colors left at 0 an indexed depth gets its full
// table, for example 16 entries at 4 bits. All pixels and table entries start as zero.
inline TestDib MakeTestDib(int32_t width, int32_t height, int bits, uint32_t colors = 0) {
    TestDib d;
    d.colorCount = bits <= 8 ? (colors ? colors : (1u << bits)) : 0;
    // DIB rows are padded to whole 4-byte units: 9 pixels of 24 bits are 216 bits, (216 + 31) / 32
    // = 7 units, so 28 bytes.
    d.stride = ((width * bits + 31) / 32) * 4;
    d.rows = height < 0 ? -height : height;
    d.bytes.assign(40 + 4 * d.colorCount + static_cast<size_t>(d.stride) * d.rows, 0);
    BITMAPINFOHEADER* h = d.Header();
    h->biSize = 40;
    h->biWidth = width;
    h->biHeight = height;
    h->biPlanes = 1;
    h->biBitCount = static_cast<WORD>(bits);
    h->biCompression = BI_RGB;
    h->biSizeImage = d.stride * d.rows;
    // A biClrUsed of 0 means a full table of 2^bits entries, which is what was allocated when
    // colors is 0.
    h->biClrUsed = bits <= 8 ? colors : 0;
    return d;
}

inline RGBQUAD Quad(uint8_t r, uint8_t g, uint8_t b) {
    RGBQUAD q;
    q.rgbRed = r;
    q.rgbGreen = g;
    q.rgbBlue = b;
    q.rgbReserved = 0;
    return q;
}

// Reads a bitmap back as a top-down 32-bit DIB (B, G, R, X per pixel).
inline std::vector<uint32_t> ReadBack32(HBITMAP bitmap, int32_t width, int32_t height) {
    std::vector<uint32_t> px(static_cast<size_t>(width) * height);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = width;
    // The negative height asks for top-down rows, so pixel (x, y) is px[y * width + x].
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    HDC dc = GetDC(nullptr);
    int lines = GetDIBits(dc, bitmap, 0, height, px.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    EXPECT_EQ(lines, height);
    return px;
}

// A DIB whose pixel (x, y) (top-down) has a colour that tells x and y apart;
// 1- to 8-bit DIBs get a table of distinct colours and index (x + 3y) mod n.
inline TestDib PatternDib(int32_t w, int32_t h, int bits, bool topDown) {
    TestDib d = MakeTestDib(w, topDown ? -h : h, bits);
    // Because 37 is odd, the red value i * 37 + 5 differs modulo 256 for all 256 possible entries,
    // so a wrong index always shows as a wrong colour.
    for (uint32_t i = 0; i < d.colorCount; ++i)
        d.Colors()[i] = Quad(static_cast<uint8_t>(i * 37 + 5), static_cast<uint8_t>(255 - i * 11),
                             static_cast<uint8_t>(i * 53 + 100));
    for (int32_t y = 0; y < h; ++y) {
        // Picture row y of a bottom-up DIB is stored at h - 1 - y: with 4 rows, the top one is
        // memory row 3.
        uint8_t* row = d.Row(topDown ? y : h - 1 - y);
        for (int32_t x = 0; x < w; ++x) {
            uint32_t idx = (x + 3 * y) % (d.colorCount ? d.colorCount : 1);
            switch (bits) {
            case 1:
                // The leftmost pixel is the highest bit: x = 9 sets 0x40 in byte 1. Or-ing bits in
                // relies on the rows starting as zero.
                if (idx) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                break;
            case 4:
                row[x / 2] |= static_cast<uint8_t>(x % 2 ? idx : idx << 4);
                break;
            case 8:
                row[x] = static_cast<uint8_t>(idx);
                break;
            case 16:
                row[2 * x] = static_cast<uint8_t>(x * 7 + y);
                // The mask keeps bit 15 clear, the bit that 5-5-5 pixels do not use.
                row[2 * x + 1] = static_cast<uint8_t>((x + y * 5) & 0x7F);
                break;
            case 24:
                row[3 * x] = static_cast<uint8_t>(x * 9);
                row[3 * x + 1] = static_cast<uint8_t>(y * 17);
                row[3 * x + 2] = static_cast<uint8_t>(x + y);
                break;
            case 32:
                row[4 * x] = static_cast<uint8_t>(x * 9);
                row[4 * x + 1] = static_cast<uint8_t>(y * 17);
                row[4 * x + 2] = static_cast<uint8_t>(x + y);
                row[4 * x + 3] = static_cast<uint8_t>(200 + x);
                break;
            }
        }
    }
    return d;
}

// The colour (B, G, R, X) of top-down pixel (x, y) of a pattern DIB.
inline uint32_t PatternColor(TestDib& d, int32_t x, int32_t y) {
    const int bits = d.Header()->biBitCount;
    const bool topDown = d.Header()->biHeight < 0;
    const uint8_t* row = d.Row(topDown ? y : d.rows - 1 - y);
    uint32_t idx = 0;
    switch (bits) {
    case 1:
        idx = (row[x / 8] >> (7 - x % 8)) & 1;
        break;
    case 4:
        idx = x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4;
        break;
    case 8:
        idx = row[x];
        break;
    case 16: {
        uint32_t v = row[2 * x] | (row[2 * x + 1] << 8);
        uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        // Each 5-bit channel is widened by repeating its top bits below it, so 31 becomes 255 and
        // 16 becomes 128 + 4 = 132.
        return ((b << 3) | (b >> 2)) | (((g << 3) | (g >> 2)) << 8) | (((r << 3) | (r >> 2)) << 16);
    }
    case 24:
        return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    case 32:
        // The fourth byte is 200 or more in a pattern, so it is cast to unsigned before the shift
        // reaches the sign bit of an int. Callers comparing only colours mask it off.
        return row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16) | (static_cast<uint32_t>(row[4 * x + 3]) << 24);
    }
    // Only depths of 8 bits or less get here; the deeper ones have returned their colour directly.
    RGBQUAD q = d.Colors()[idx];
    return q.rgbBlue | (q.rgbGreen << 8) | (q.rgbRed << 16);
}
