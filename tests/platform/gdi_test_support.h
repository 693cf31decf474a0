// Helpers for the tests of the software GDI.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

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
    BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(bytes.data()); }
    BITMAPINFOHEADER* Header() { return &Info()->bmiHeader; }
    RGBQUAD* Colors() { return reinterpret_cast<RGBQUAD*>(bytes.data() + 40); }
    uint32_t colorCount = 0;
    uint32_t stride = 0;
    int32_t rows = 0;
    uint8_t* Bits() { return bytes.data() + 40 + 4 * colorCount; }
    uint8_t* Row(int32_t memoryRow) { return Bits() + static_cast<size_t>(memoryRow) * stride; }
};

inline TestDib MakeTestDib(int32_t width, int32_t height, int bits, uint32_t colors = 0) {
    TestDib d;
    d.colorCount = bits <= 8 ? (colors ? colors : (1u << bits)) : 0;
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
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    HDC dc = GetDC(nullptr);
    int lines = GetDIBits(dc, bitmap, 0, height, px.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    EXPECT_EQ(lines, height);
    return px;
}
