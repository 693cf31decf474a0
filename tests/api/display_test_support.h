// Helpers of the display export tests: a memory DC over a top-down 32-bit
// DIB section read back pixel by pixel, and images whose pixels tell their
// positions apart.
#pragma once

#include <gtest/gtest.h>

#include <px6.h>

#include <cstdint>
#include <vector>

#include "support/dib_section_dc.h"
#include "support/test_platform.h"

namespace pxtest {

// B, G, R (X) word of an R, G, B colour.
constexpr uint32_t Bgr(uint32_t r, uint32_t g, uint32_t b) { return b | (g << 8) | (r << 16); }

// A w x h target: a memory DC over a top-down 32-bit section filled with a
// background that differs per pixel.
struct Target : DibSectionDc {
    Target(int32_t width, int32_t height) : DibSectionDc(width, height, &Background) {}
    static uint32_t Background(int32_t x, int32_t y) { return Bgr(200, static_cast<uint32_t>(x * 3), static_cast<uint32_t>(y * 5)); }
    uint32_t At(int32_t x, int32_t y) const {
        GdiFlush();
        return bits[y * w + x] & 0xFFFFFFu;
    }
    // True when every pixel outside [x0, x1) x [y0, y1) is still background.
    bool OutsideUntouched(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if ((x < x0 || x >= x1 || y < y0 || y >= y1) && At(x, y) != Background(x, y)) return false;
        return true;
    }
    bool AllUntouched() const { return OutsideUntouched(0, 0, 0, 0); }
};

// R, G, B rows (stride w * 3 + pad) whose pixel (x, y) is (10x + 1, 20y + 2, x + y + 3).
inline std::vector<uint8_t> RgbImage(uint32_t w, uint32_t h, uint32_t pad = 0) {
    std::vector<uint8_t> p(static_cast<size_t>(w * 3 + pad) * h, 0xEE);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* q = &p[y * (w * 3 + pad) + x * 3];
            q[0] = static_cast<uint8_t>(10 * x + 1);
            q[1] = static_cast<uint8_t>(20 * y + 2);
            q[2] = static_cast<uint8_t>(x + y + 3);
        }
    return p;
}
inline uint32_t RgbPixel(uint32_t x, uint32_t y) { return Bgr((10 * x + 1) & 255, (20 * y + 2) & 255, (x + y + 3) & 255); }

// Counts live GDI objects around a test (the stand-in only; 0 elsewhere).
class GdiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Win32CompatResetGdi();
        px6_SetHBITMAPCreateMethod(PX6_HBITMAP_CREATE_DDB);
        objects_ = Win32CompatGdiObjectCount();
    }
    void TearDown() override {
        px6_SetHBITMAPCreateMethod(PX6_HBITMAP_CREATE_DDB);
        EXPECT_EQ(Win32CompatGdiObjectCount(), objects_) << "GDI objects leaked";
        Win32CompatResetGdi();
    }
    // The live-object count now against the start (each export must leave
    // it where it was).
    int ObjectsMade() const { return Win32CompatGdiObjectCount() - objects_; }

private:
    int objects_ = 0;
};

}  // namespace pxtest
