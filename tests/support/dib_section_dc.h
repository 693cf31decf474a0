// A memory DC over a top-down 32-bit DIB section, its pixels filled by a
// function of their position: the drawing target of the display tests.
// Header-only and built on <windows.h> alone, so that the black-box tests of
// the exports and the unit tests of the display bodies share it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace pxtest {

class DibSectionDc {
public:
    // The value of pixel (x, y) before anything is drawn.
    using Fill = uint32_t (*)(int32_t x, int32_t y);

    DibSectionDc(int32_t width, int32_t height, Fill fill) : w(width), h(height) {
        BITMAPINFO bi;
        std::memset(&bi, 0, sizeof bi);
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) bits[y * w + x] = fill(x, y);
    }
    ~DibSectionDc() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    DibSectionDc(const DibSectionDc&) = delete;
    DibSectionDc& operator=(const DibSectionDc&) = delete;

    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
    int32_t w, h;
};

}  // namespace pxtest
