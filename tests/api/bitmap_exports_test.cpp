// Black-box tests of the bitmap-handle exports through the public header,
// the shared library and the GDI stand-in.
#include <gtest/gtest.h>

#include <px6.h>

#include <cstring>
#include <vector>

#include "support/test_platform.h"

namespace {

// Bitmaps are made from DIBs, raw RGB, image areas and resources, read back through the exports,
// and compared with a pattern whose colours encode the pixel position. Dib24 writes that pattern
// in bottom-up BGR form and ExpectPattern checks it in top-down RGB, so a flipped image or swapped
// channel shows up. The fixture puts the creation method back to DDB around each test, because the
// setter's choice lasts across calls. It also compares the GDI object count before and after, so a
// test has to delete what it creates.
class BitmapExports : public ::testing::Test {
protected:
    // The count is taken before GetDC, so the baseline doesn't include the screen DC.
    void SetUp() override {
        Win32CompatResetGdi();
        px6_SetHBITMAPCreateMethod(PX6_HBITMAP_CREATE_DDB);
        objects_ = Win32CompatGdiObjectCount();
        screen_ = GetDC(nullptr);
    }
    // The DC is released before the count for the same reason. A failed ASSERT in a test can skip
    // its DeleteObject and so cause a second, leak message here.
    void TearDown() override {
        ReleaseDC(nullptr, screen_);
        px6_SetHBITMAPCreateMethod(PX6_HBITMAP_CREATE_DDB);
        EXPECT_EQ(Win32CompatGdiObjectCount(), objects_) << "GDI objects leaked";
        Win32CompatResetGdi();
    }
    HDC screen_ = nullptr;

private:
    int objects_ = 0;
};

// A bottom-up 24-bit packed DIB of w x h pixels with (x, y) = (10x, 20y, x + y) in RGB.
std::vector<uint8_t> Dib24(int32_t w, int32_t h, DWORD sizeImage) {
    // Rows are padded to whole 32-bit units: for w = 7, (168 + 31) / 32 = 6 units, so 24 bytes
    // hold 21 bytes of pixels.
    const uint32_t stride = ((w * 24 + 31) / 32) * 4;
    // Pixels start right after the 40-byte header, since a 24-bit DIB needs no colour table here.
    // The zero fill also leaves biCompression at BI_RGB.
    std::vector<uint8_t> d(40 + stride * h, 0);
    BITMAPINFOHEADER* bh = reinterpret_cast<BITMAPINFOHEADER*>(d.data());
    bh->biSize = 40;
    bh->biWidth = w;
    bh->biHeight = h;
    bh->biPlanes = 1;
    bh->biBitCount = 24;
    bh->biSizeImage = sizeImage;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // A positive biHeight means the bottom row is stored first. With w = 7 and h = 5, the
            // top row y = 0 is stored row 4, at byte 40 + 4 * 24 = 136.
            uint8_t* p = d.data() + 40 + (h - 1 - y) * stride + 3 * x;
            // DIB bytes run blue, green, red, so the red value 10x goes last. The casts lose
            // nothing while x is at most 25 and y at most 12.
            p[0] = static_cast<uint8_t>(x + y);
            p[1] = static_cast<uint8_t>(20 * y);
            p[2] = static_cast<uint8_t>(10 * x);
        }
    return d;
}

// Rows are read as tightly packed, w * 3 bytes with no padding. A failing ASSERT returns from this
// helper only, and the calling test goes on.
void ExpectPattern(const std::vector<uint8_t>& rgb, int32_t w, int32_t h) {
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = &rgb[(y * w + x) * 3];
            ASSERT_EQ(p[0], 10 * x) << x << "," << y;
            ASSERT_EQ(p[1], 20 * y) << x << "," << y;
            ASSERT_EQ(p[2], x + y) << x << "," << y;
        }
}

TEST_F(BitmapExports, CreateMethodChoosesTheKindOfBitmap) {
    // Only method 1 gives a DIB section; the out-of-range values 2 and 0xFFFFFFFF behave like 0.
    const struct {
        DWORD method;
        bool section;
    } cases[] = {{0, false}, {1, true}, {2, false}, {0xFFFFFFFF, false}};
    std::vector<uint8_t> dib = Dib24(3, 2, 0);
    for (const auto& c : cases) {
        // An error is planted first, so the 0 read below shows that the setter itself clears it.
        px6_SetLastError(7, "earlier");
        px6_SetHBITMAPCreateMethod(c.method);
        EXPECT_EQ(px6_GetLastError(), 0u);
        HBITMAP b = px6_DIBToHBITMAP(dib.data(), nullptr, nullptr);
        ASSERT_NE(b, nullptr) << c.method;
        BITMAP bm{};
        GetObject(b, sizeof bm, &bm);
        // GetObject reports a bits pointer for a DIB section and null for a device-dependent
        // bitmap, which tells the two kinds apart.
        EXPECT_EQ(bm.bmBits != nullptr, c.section) << c.method;
        DeleteObject(b);
    }
}

TEST_F(BitmapExports, DibToBitmapAndBackByBothMethods) {
    for (DWORD method : {0u, 1u}) {
        SCOPED_TRACE(method);
        px6_SetHBITMAPCreateMethod(method);
        // biSizeImage 0 is allowed: row bytes * rows.
        std::vector<uint8_t> dib = Dib24(7, 5, 0);
        HBITMAP b = px6_DIBToHBITMAP(dib.data(), nullptr, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(px6_GetLastError(), 0u);
        std::vector<uint8_t> rgb(7 * 5 * 3);
        ASSERT_TRUE(px6_HBITMAPToRGB(b, screen_, nullptr, rgb.data()));
        ExpectPattern(rgb, 7, 5);
        std::vector<uint8_t> rgba(7 * 5 * 4);
        ASSERT_TRUE(px6_HBITMAPToRGBA(b, screen_, nullptr, 128, rgba.data()));
        // Pixel 6 of the top row starts at byte 24, and its red is 10 * 6 = 60.
        EXPECT_EQ(rgba[4 * 6], 60);
        HGLOBAL back = px6_HBITMAPToDIB(b, nullptr);
        ASSERT_NE(back, nullptr);
        // The handle is used as an address without GlobalLock, which holds only for fixed memory,
        // where the two are the same.
        const BITMAPINFOHEADER* h = static_cast<const BITMAPINFOHEADER*>(back);
        EXPECT_EQ(h->biWidth, 7);
        EXPECT_EQ(h->biHeight, 5);
        // The section keeps the 24 bits of its source, while the device-dependent bitmap comes
        // back at 32.
        EXPECT_EQ(h->biBitCount, method ? 24 : 32);
        GlobalFree(back);
        DeleteObject(b);
    }
}

TEST_F(BitmapExports, RgbToBitmapAndDCToRGB) {
    std::vector<uint8_t> rgb(6 * 4 * 3);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            uint8_t* p = &rgb[(y * 6 + x) * 3];
            p[0] = static_cast<uint8_t>(10 * x);
            p[1] = static_cast<uint8_t>(20 * y);
            p[2] = static_cast<uint8_t>(x + y);
        }
    for (DWORD method : {0u, 1u}) {
        px6_SetHBITMAPCreateMethod(method);
        HBITMAP b = px6_RGBToHBITMAP(rgb.data(), 6, 4, 18, nullptr, nullptr);
        ASSERT_NE(b, nullptr);
        // Draw it into a memory DC and read the DC.
        HDC mem = CreateCompatibleDC(screen_);
        HGDIOBJ old = SelectObject(mem, b);
        // Rows of 18 bytes aren't a multiple of 4, so a reader that left DIB padding in its output
        // would fail the comparison.
        std::vector<uint8_t> out(6 * 4 * 3);
        ASSERT_TRUE(px6_DCToRGB(mem, 0, 0, 6, 4, out.data())) << px6_GetLastError();
        EXPECT_EQ(out, rgb);
        // A part from an offset.
        std::vector<uint8_t> part(2 * 2 * 3);
        // The 2 x 2 area starts at (3, 1), so its first pixel has red 10 * 3 = 30 and green 20 * 1
        // = 20.
        ASSERT_TRUE(px6_DCToRGB(mem, 3, 1, 2, 2, part.data()));
        EXPECT_EQ(part[0], 30);
        EXPECT_EQ(part[1], 20);
        // The bitmap must be out of the DC before it is deleted; GDI won't delete a bitmap that is
        // still selected, and TearDown would count it as leaked.
        SelectObject(mem, old);
        DeleteDC(mem);
        DeleteObject(b);
    }
}

TEST_F(BitmapExports, FailuresRecordTheirCodes) {
    uint8_t out[64];
    EXPECT_FALSE(px6_HBITMAPToRGB(nullptr, nullptr, nullptr, out));
    // A null bitmap is reported as a device-caps failure, unlike the null DC and null DIB below,
    // which give PX_ERR_BADARG.
    EXPECT_EQ(px6_GetLastError(), PX_ERR_DEVICECAPS);
    RGBQUAD entries[300] = {};
    EXPECT_EQ(px6_RGBQUADToHPALETTE(entries, 300), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    HPALETTE pal = px6_RGBQUADToHPALETTE(entries, 16);
    EXPECT_NE(pal, nullptr);
    EXPECT_EQ(px6_GetLastError(), 0u);
    DeleteObject(pal);
#ifdef PX6_WIN32_STANDIN  // a made-up module handle is a module only in the stand-in
    const HMODULE module = reinterpret_cast<HMODULE>(0x4400);
    EXPECT_EQ(px6_LoadResourceBitmap(module, "missing", nullptr), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_NORESOURCE);
#endif
    EXPECT_EQ(px6_LoadResourceBitmapW(nullptr, PXTEST_W("missing"), nullptr), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_NORESOURCE);
    EXPECT_EQ(px6_DCToRGB(nullptr, 0, 0, 1, 1, out), FALSE);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_DIBToHBITMAP(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
#ifdef PX6_WIN32_STANDIN  // a failure made by the stand-in
    std::vector<uint8_t> dib = Dib24(2, 2, 0);
    // This relies on SetUp having chosen the DDB method, the one that goes through CreateDIBitmap.
    Win32CompatFailNext("CreateDIBitmap");
    EXPECT_EQ(px6_DIBToHBITMAP(dib.data(), nullptr, nullptr), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_CREATEBITMAP);
#endif
}

TEST_F(BitmapExports, ImageAreasAndResources) {
    // 1-bit 16 x 8 image.
    std::vector<uint8_t> bits(2 * 8, 0xF0);
    RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    // The rectangle lies within the 16 x 8 image, but its left edge, 3, falls inside a byte of
    // 1-bit pixels. The accepted rectangle below starts at 0.
    RECT bad = {3, 0, 15, 7};
    EXPECT_EQ(px6_ImageToHBITMAP(bits.data(), 16, 8, 2, 1, bw, 2, &bad, nullptr, screen_, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    RECT good = {0, 0, 8, 7};
    HBITMAP b = px6_ImageToHBITMAP(bits.data(), 16, 8, 2, 1, bw, 2, &good, nullptr, screen_, 0);
    ASSERT_NE(b, nullptr);
    BITMAP bm{};
    GetObject(b, sizeof bm, &bm);
    // Right and bottom are inclusive: 8 - 0 + 1 = 9 columns and 7 - 0 + 1 = 8 rows.
    EXPECT_EQ(bm.bmWidth, 9);
    EXPECT_EQ(bm.bmHeight, 8);
    DeleteObject(b);

#ifdef PX6_WIN32_STANDIN  // resources registered at run time exist only in the stand-in
    // A bitmap resource registered under a module.
    const HMODULE module = reinterpret_cast<HMODULE>(0x4400);
    std::vector<uint8_t> dib = Dib24(4, 3, 0);
    ASSERT_TRUE(Win32CompatAddBitmapResource(module, MAKEINTRESOURCEA(12), dib.data(), static_cast<DWORD>(dib.size())));
    b = px6_LoadResourceBitmap(module, MAKEINTRESOURCEA(12), nullptr);
    ASSERT_NE(b, nullptr);
    std::vector<uint8_t> rgb(4 * 3 * 3);
    ASSERT_TRUE(px6_HBITMAPToRGB(b, screen_, nullptr, rgb.data()));
    ExpectPattern(rgb, 4, 3);
    DeleteObject(b);
    // The registration is removed so that it doesn't remain for later tests using the same made-up
    // module.
    Win32CompatRemoveResources(module);
#endif
}

}  // namespace
