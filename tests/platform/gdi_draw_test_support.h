// A canvas for the drawing tests of the software GDI: a top-down 32-bit DIB
// section in a memory DC, compared with pictures of characters.
#pragma once

#include <string>
#include <vector>

#include "gdi_test_support.h"

constexpr uint32_t kGrey = 0x808080;
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
    int32_t w, h;
    Canvas(int32_t width, int32_t height) : w(width), h(height) {
        TestDib d = MakeTestDib(w, -h, 32);
        bitmap = CreateDIBSection(nullptr, d.Info(), DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
        for (int32_t i = 0; i < w * h; ++i) bits[i] = kGrey;
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    uint32_t At(int32_t x, int32_t y) const { return bits[y * w + x] & 0xFFFFFF; }
    // The pixels as characters: '.' grey, 'R' red, 'B' blue, 'k' black,
    // 'w' white, 'x' anything else; rows joined by '/'.
    std::string Picture() const {
        std::string s;
        for (int32_t y = 0; y < h; ++y) {
            if (y) s += '/';
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t c = At(x, y);
                s += c == kGrey ? '.' : c == 0xFF0000 ? 'R' : c == 0x0000FF ? 'B' : c == 0 ? 'k' : c == 0xFFFFFF ? 'w' : 'x';
            }
        }
        return s;
    }
};

// A red pen and a blue brush selected into a canvas for one test.
struct PenAndBrush {
    HDC dc;
    HPEN pen;
    HBRUSH brush;
    HGDIOBJ oldPen, oldBrush;
    PenAndBrush(HDC d, int penStyle = PS_SOLID, int penWidth = 1, bool nullBrush = false) : dc(d) {
        pen = CreatePen(penStyle, penWidth, kRed);
        brush = CreateSolidBrush(kBlue);
        oldPen = SelectObject(dc, pen);
        oldBrush = SelectObject(dc, nullBrush ? GetStockObject(NULL_BRUSH) : brush);
    }
    ~PenAndBrush() {
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(pen);
        DeleteObject(brush);
    }
};
