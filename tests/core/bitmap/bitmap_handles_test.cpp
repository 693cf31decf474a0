// The bitmap-handle bodies over the software GDI: round trips of pixels
// through every path, palette and true-colour devices, and each failure's
// code (with nothing left behind on any path).
#include "core/bitmap/bitmap_handles.h"

#include <gtest/gtest.h>

#include "core/dib/dib_builders.h"
#include "platform/gdi_test_support.h"

namespace {

// The creation method lives in the thread state and outlasts a single test, so the fixture sets it
// to the device-bitmap method before and after each one.
class BitmapHandles : public GdiTest {
protected:
    void SetUp() override {
        // The base set-up comes first, so the method chosen below is the one the test starts with.
        GdiTest::SetUp();
        SetMethod(kCreateMethodDDB);
    }
    void TearDown() override {
        // Resets the method before the base tears down, so a test that switched to sections does
        // not change the next one.
        SetMethod(kCreateMethodDDB);
        GdiTest::TearDown();
    }
    static void SetMethod(uint32_t m) { GetThreadState()->bitmapCreationMethod = m; }
};

// Red, green, blue rows (top-down) of a pattern DIB.
std::vector<uint8_t> ExpectedRgb(TestDib& d, int32_t w, int32_t h) {
    // The result is packed, w * h * 3 bytes with no row padding, which is the layout HBITMAPToRGB
    // and DCToRGB are compared against.
    std::vector<uint8_t> rgb;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // The colour is packed as 0xRRGGBB, so the shifts by 16, 8 and 0 append red, green and
            // blue: 0x0A141E gives 10, 20, 30.
            uint32_t c = PatternColor(d, x, y);
            rgb.push_back(static_cast<uint8_t>(c >> 16));
            rgb.push_back(static_cast<uint8_t>(c >> 8));
            rgb.push_back(static_cast<uint8_t>(c));
        }
    return rgb;
}

// A 1-bit pattern DIB in black and white (the colours a monochrome bitmap keeps).
TestDib BlackWhiteDib(int32_t w, int32_t h) {
    TestDib d = PatternDib(w, h, 1, false);
    // Replaces the two table entries and leaves the pixel bits as PatternDib made them. A
    // monochrome device bitmap has no table, so other colours could not survive the round trip.
    d.Colors()[0] = Quad(0, 0, 0);
    d.Colors()[1] = Quad(255, 255, 255);
    return d;
}

TEST_F(BitmapHandles, DibRoundTripsByBothMethods) {
    HDC screen = GetDC(nullptr);
    // The width of 21 makes padding matter: a 24-bit row has 63 bytes of pixels in 64, and a 1-bit
    // row ends in the middle of its third byte.
    const int32_t w = 21, h = 7;
    for (uint32_t method : {kCreateMethodDDB, kCreateMethodDIBSection}) {
        for (int bits : {1, 4, 8, 24, 32}) {
            SCOPED_TRACE(testing::Message() << "method " << method << ", " << bits << " bits");
            SetMethod(method);
            TestDib d = bits == 1 ? BlackWhiteDib(w, h) : PatternDib(w, h, bits, false);
            OperationStatus st;
            HBITMAP b = DIBToHBITMAP(st, d.bytes.data(), nullptr, nullptr);
            ASSERT_NE(b, nullptr);
            ASSERT_EQ(st.error, 0u);
            DIBSECTION ds{};
            // GetObject returns the number of bytes it filled in, which tells the kinds apart: a
            // device bitmap fills just the BITMAP, a section the whole DIBSECTION. The BITMAP is
            // the first member, so ds.dsBm is valid in both cases.
            const int got = GetObject(b, sizeof ds, &ds);
            // Method 0 gives device bitmaps (monochrome for 1 bit), method 1 sections of the DIB's depth.
            EXPECT_EQ(got, method == kCreateMethodDDB ? static_cast<int>(sizeof(BITMAP)) : static_cast<int>(sizeof ds));
            // Method 0 follows the screen, 32 bits here, except for the 1-bit DIB, which becomes
            // monochrome. Method 1 keeps the DIB's depth.
            EXPECT_EQ(ds.dsBm.bmBitsPixel, method == kCreateMethodDIBSection || bits == 1 ? bits : 32);

            std::vector<uint8_t> rgb(w * h * 3);
            ASSERT_TRUE(HBITMAPToRGB(st, b, screen, nullptr, rgb.data()));
            EXPECT_EQ(rgb, ExpectedRgb(d, w, h));

            // Back to a DIB: the bitmap's depth, the same colours.
            HGLOBAL back = HBITMAPToDIB(st, b, BI_RGB, nullptr);
            ASSERT_NE(back, nullptr);
            // The handle is used as a pointer without GlobalLock, which works for fixed memory,
            // where handle and address are the same.
            auto* bh = static_cast<BITMAPINFOHEADER*>(back);
            EXPECT_EQ(bh->biWidth, w);
            EXPECT_EQ(bh->biHeight, h);
            EXPECT_EQ(bh->biBitCount, ds.dsBm.bmBitsPixel);
            if (method == kCreateMethodDIBSection) {
                // A section read at its own depth gives the DIB's own table and rows.
                TestDib again = MakeTestDib(w, h, bits);
                ASSERT_EQ(GlobalSize(back), again.bytes.size());
                // Starts at byte 40 to leave the header out; table and rows must match byte for
                // byte, padding included.
                EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(back) + 40, d.bytes.data() + 40, d.bytes.size() - 40), 0);
            }
            // Both results belong to the caller: the DIB block is freed with GlobalFree, the
            // bitmap with DeleteObject.
            GlobalFree(back);
            DeleteObject(b);
        }
    }
    ReleaseDC(nullptr, screen);
}

TEST_F(BitmapHandles, HBITMAPToRGBAKeepsOwnAlphaOrGivesTheCallers) {
    HDC screen = GetDC(nullptr);
    TestDib d = PatternDib(3, 2, 32, false);
    // Sections are needed here because they keep the DIB's own depth; a device bitmap of the 8-bit
    // DIB would be read at the screen's depth.
    SetMethod(kCreateMethodDIBSection);
    OperationStatus st;
    HBITMAP b = DIBToHBITMAP(st, d.bytes.data(), nullptr, nullptr);
    std::vector<uint8_t> rgba(3 * 2 * 4);
    // The 77 is a fallback alpha. It differs from the pattern's 200, so the check on rgba[3] shows
    // which of the two was used.
    ASSERT_TRUE(HBITMAPToRGBA(st, b, screen, nullptr, 77, rgba.data()));
    EXPECT_EQ(rgba[3], 200);  // the pixel's own fourth byte
    DeleteObject(b);
    // An 8-bit section reads back at 8 bits, whose pixels get the caller's alpha.
    TestDib d8 = PatternDib(3, 2, 8, false);
    b = DIBToHBITMAP(st, d8.bytes.data(), nullptr, nullptr);
    ASSERT_TRUE(HBITMAPToRGBA(st, b, screen, nullptr, 77, rgba.data()));
    EXPECT_EQ(rgba[3], 77);
    // The first pixel of the pattern has index 0, so its red must come from table entry 0. The
    // output starts with red although the table stores blue first.
    EXPECT_EQ(rgba[0], d8.Colors()[0].rgbRed);
    DeleteObject(b);
    ReleaseDC(nullptr, screen);
}

TEST_F(BitmapHandles, PaletteDeviceRoundTrips) {
    PXTEST_NEEDS_STANDIN("sets an 8-bit palette screen");
    // The screen must be switched before GetDC, so that the DC and the bitmaps made for it see an
    // 8-bit palette device.
    Win32CompatSetScreen(800, 600, 8, TRUE);
    HDC screen = GetDC(nullptr);
    const int32_t w = 16, h = 4;
    for (int bits : {4, 8}) {
        SCOPED_TRACE(bits);
        // Method 0 on an 8-bit palette device: 8-bit bitmaps whose colours
        // come from the DIB's own table, realized into the system palette.
        TestDib d = PatternDib(w, h, bits, true);
        OperationStatus st;
        HBITMAP b = DIBToHBITMAP(st, d.bytes.data(), nullptr, nullptr);
        ASSERT_NE(b, nullptr);
        BITMAP bm{};
        GetObject(b, sizeof bm, &bm);
        EXPECT_EQ(bm.bmBitsPixel, 8);
        std::vector<uint8_t> rgb(w * h * 3);
        ASSERT_TRUE(HBITMAPToRGB(st, b, screen, nullptr, rgb.data()));
        // The match is exact, not approximate: the DIB's table has at most 256 colours, which the
        // 8-bit device can hold once they are realized.
        EXPECT_EQ(rgb, ExpectedRgb(d, w, h));
        DeleteObject(b);
    }
    // 24-bit colours on the palette device become the nearest system colours.
    TestDib rgbDib = MakeTestDib(1, 1, 24);
    // Stored blue first, so the pixel is red 250, green 10, blue 0. Pure red is 5 and 10 away in
    // two channels, a squared distance of 125, and is the colour read back.
    rgbDib.Row(0)[0] = 0;
    rgbDib.Row(0)[1] = 10;
    rgbDib.Row(0)[2] = 250;
    OperationStatus st;
    HBITMAP b = DIBToHBITMAP(st, rgbDib.bytes.data(), nullptr, screen);
    uint8_t px[3];
    ASSERT_TRUE(HBITMAPToRGB(st, b, screen, nullptr, px));
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 0);
    DeleteObject(b);
    ReleaseDC(nullptr, screen);
}

TEST_F(BitmapHandles, GivenPaletteIsUsedAndReselected) {
    PXTEST_NEEDS_STANDIN("sets an 8-bit palette screen");
    Win32CompatSetScreen(800, 600, 8, TRUE);
    HDC screen = GetDC(nullptr);
    // Quad takes red, green, blue; the DIB bytes below give the same two colours in blue, green,
    // red order. As both are in the palette, they must come back unchanged.
    RGBQUAD entries[2] = {Quad(9, 99, 199), Quad(250, 5, 5)};
    OperationStatus st;
    HPALETTE pal = RGBQUADToHPALETTE(st, entries, 2);
    ASSERT_NE(pal, nullptr);
    TestDib d = MakeTestDib(2, 1, 24);
    d.Row(0)[0] = 199, d.Row(0)[1] = 99, d.Row(0)[2] = 9;
    d.Row(0)[3] = 5, d.Row(0)[4] = 5, d.Row(0)[5] = 250;
    HBITMAP b = DIBToHBITMAP(st, d.bytes.data(), pal, screen);
    ASSERT_NE(b, nullptr);
    // The caller's DC has its own palette back, so the caller's palette can go.
    EXPECT_EQ(SelectPalette(screen, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE),
              GetStockObject(DEFAULT_PALETTE));
    uint8_t px[6];
    // The bitmap stores palette indices, so reading it needs the palette it was made with; that is
    // why `pal` is deleted after this call and not before.
    ASSERT_TRUE(HBITMAPToRGB(st, b, screen, pal, px));
    EXPECT_EQ(px[0], 9);
    EXPECT_EQ(px[1], 99);
    EXPECT_EQ(px[2], 199);
    EXPECT_EQ(px[3], 250);
    EXPECT_TRUE(DeleteObject(pal));
    DeleteObject(b);
    ReleaseDC(nullptr, screen);
}

TEST_F(BitmapHandles, SectionCopyNeverExceedsTheSection) {
    // A header that claims ten times the data its rows need: the copy stops
    // at the section's size (the block holds only the real rows, so a longer
    // copy would read past it as well).
    SetMethod(kCreateMethodDIBSection);
    TestDib d = PatternDib(5, 3, 24, false);
    // A row of 5 pixels is 15 bytes padded to 16, so the three rows need 48 bytes while the header
    // now claims 480.
    d.Header()->biSizeImage = d.stride * 3 * 10;
    OperationStatus st;
    HBITMAP b = DIBToHBITMAP(st, d.bytes.data(), nullptr, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(st.error, 0u);
    DIBSECTION ds{};
    GetObject(b, sizeof ds, &ds);
    // The section reports the size its rows need, not the size the header claimed.
    EXPECT_EQ(ds.dsBmih.biSizeImage, d.stride * 3);
    EXPECT_EQ(std::memcmp(ds.dsBm.bmBits, d.Bits(), d.stride * 3), 0);
    DeleteObject(b);
    // biSizeImage 0: row bytes * rows.
    d.Header()->biSizeImage = 0;
    b = DIBToHBITMAP(st, d.bytes.data(), nullptr, nullptr);
    GetObject(b, sizeof ds, &ds);
    EXPECT_EQ(std::memcmp(ds.dsBm.bmBits, d.Bits(), d.stride * 3), 0);
    DeleteObject(b);
    // A short biSizeImage copies only that much.
    d.Header()->biSizeImage = d.stride;
    b = DIBToHBITMAP(st, d.bytes.data(), nullptr, nullptr);
    GetObject(b, sizeof ds, &ds);
    EXPECT_EQ(std::memcmp(ds.dsBm.bmBits, d.Bits(), d.stride), 0);
    // The copy ended after the 16 bytes of the first stored row. This byte lies in the second row
    // and still has the zero that a new section's memory starts with.
    EXPECT_EQ(static_cast<uint8_t*>(ds.dsBm.bmBits)[d.stride + 3], 0);
    DeleteObject(b);
}

TEST_F(BitmapHandles, DIBToHBITMAPFailures) {
    PXTEST_NEEDS_STANDIN("makes GDI calls fail");
    TestDib d = PatternDib(4, 4, 8, false);
    // Each row makes one GDI call fail and names the code expected for it. A section that fails to
    // be created and one that comes back without memory have different codes.
    const struct {
        const char* what;
        uint32_t method;
        const char* hook;
        uint32_t code;
    } cases[] = {
        {"CreateDIBitmap fails", kCreateMethodDDB, "CreateDIBitmap", PX_ERR_CREATEBITMAP},
        {"CreateDIBSection fails", kCreateMethodDIBSection, "CreateDIBSection", PX_ERR_CREATEBITMAP},
        {"section without memory", kCreateMethodDIBSection, "CreateDIBSection:bits", PX_ERR_DIBSECTION},
        {"no screen DC", kCreateMethodDDB, "GetDC", PX_ERR_CREATEDC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetMethod(c.method);
        // The failure is armed for the next call of that name, so it must be set right before the
        // function under test.
        Win32CompatFailNext(c.hook);
        OperationStatus st;
        EXPECT_EQ(DIBToHBITMAP(st, d.bytes.data(), nullptr, nullptr), nullptr);
        EXPECT_EQ(st.error, c.code);
        // Drops a failure that was not used up, so it cannot hit a call in the next row.
        Win32CompatClearFailures();
    }
    SetMethod(kCreateMethodDDB);
    OperationStatus st;
    // The memory DC of a 1-bit DIB.
    TestDib d1 = BlackWhiteDib(4, 4);
    // Reached by the 1-bit DIB: a monochrome bitmap is drawn through a memory DC, and failing to
    // get one is PX_ERR_CREATEDC, the same code as a missing screen DC.
    Win32CompatFailNext("CreateCompatibleDC");
    EXPECT_EQ(DIBToHBITMAP(st, d1.bytes.data(), nullptr, nullptr), nullptr);
    EXPECT_EQ(st.error, PX_ERR_CREATEDC);
    // Raster capabilities (method 0 only).
    Win32CompatSetRasterCaps(RC_BITBLT | RC_BITMAP64);
    // Cleared before the call, so the code checked afterwards must have been set by that call and
    // is not left over from an earlier one.
    st.error = 0;
    EXPECT_EQ(DIBToHBITMAP(st, d.bytes.data(), nullptr, nullptr), nullptr);
    EXPECT_EQ(st.error, PX_ERR_DEVICECAPS);
    SetMethod(kCreateMethodDIBSection);
    st.error = 0;
    HBITMAP b = DIBToHBITMAP(st, d.bytes.data(), nullptr, nullptr);
    EXPECT_NE(b, nullptr);
    DeleteObject(b);
    // Sets all capability bits again, so the checks that follow are not refused for the device's
    // sake.
    Win32CompatSetRasterCaps(static_cast<DWORD>(-1));
    // Headers other than BITMAPINFOHEADER.
    d.Header()->biSize = 108;
    st.error = 0;
    EXPECT_EQ(DIBToHBITMAP(st, d.bytes.data(), nullptr, nullptr), nullptr);
    EXPECT_EQ(st.error, PX_ERR_BADARG);
    st.error = 0;
    EXPECT_EQ(DIBToHBITMAP(st, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(st.error, PX_ERR_BADARG);
}

TEST_F(BitmapHandles, HBITMAPToDIBAndRGBFailures) {
    PXTEST_NEEDS_STANDIN("makes GDI calls fail");
    HDC screen = GetDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(screen, 4, 4);
    // Room for 4 by 4 pixels of 4 bytes, enough for the RGB and the RGBA calls alike.
    uint8_t out[4 * 4 * 4];
    OperationStatus st;
    // Bit-field output is refused with PX_ERR_UNSUPPORTED, a code of its own, so callers can tell
    // it from a bad handle or a failed read.
    EXPECT_EQ(HBITMAPToDIB(st, b, BI_BITFIELDS, nullptr), nullptr);
    EXPECT_EQ(st.error, PX_ERR_UNSUPPORTED);
    // HBITMAPToDIB calls GetDIBits twice, and a failure of either must give NULL and the same
    // code. The second is the harder case, as it happens after the header query has succeeded.
    for (int nth : {1, 2}) {  // the header query and the rows
        st.error = 0;
        Win32CompatFailCall("GetDIBits", nth);
        EXPECT_EQ(HBITMAPToDIB(st, b, BI_RGB, nullptr), nullptr);
        EXPECT_EQ(st.error, PX_ERR_GETDIBITS) << nth;
        Win32CompatClearFailures();
    }
    st.error = 0;
    // A value that is no bitmap handle is an argument error and must not get as far as
    // PX_ERR_GETDIBITS.
    EXPECT_EQ(HBITMAPToDIB(st, reinterpret_cast<HBITMAP>(0x1234), BI_RGB, nullptr), nullptr);
    EXPECT_EQ(st.error, PX_ERR_BADARG);
    // A NULL DC has no capabilities.
    st.error = 0;
    EXPECT_FALSE(HBITMAPToRGB(st, b, nullptr, nullptr, out));
    EXPECT_EQ(st.error, PX_ERR_DEVICECAPS);
    st.error = 0;
    // The output buffer is missing here while bitmap and DC are valid, so PX_ERR_BADARG can only
    // be about the buffer.
    EXPECT_FALSE(HBITMAPToRGBA(st, b, screen, nullptr, 255, nullptr));
    EXPECT_EQ(st.error, PX_ERR_BADARG);
    st.error = 0;
    Win32CompatFailNext("GetDIBits");
    EXPECT_FALSE(HBITMAPToRGBA(st, b, screen, nullptr, 255, out));
    EXPECT_EQ(st.error, PX_ERR_GETDIBITS);
    DeleteObject(b);
    ReleaseDC(nullptr, screen);
}

TEST_F(BitmapHandles, DCToRGBOfAMemoryDC) {
    // Draw a pattern into a bitmap selected into a memory DC, then read a part.
    const int32_t w = 10, h = 6;
    TestDib d = PatternDib(w, h, 24, true);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP b = CreateCompatibleBitmap(screen, w, h);
    // The bitmap selected before is kept so that it can be put back at the end; a bitmap still
    // selected into a DC must not be deleted.
    HGDIOBJ old = SelectObject(mem, b);
    ASSERT_EQ(SetDIBits(mem, b, 0, h, d.Bits(), d.Info(), DIB_RGB_COLORS), h);
    OperationStatus st;
    // Holds the 4 by 3 part, packed without row padding.
    std::vector<uint8_t> rgb(4 * 3 * 3);
    ASSERT_TRUE(DCToRGB(st, mem, 2, 1, 4, 3, rgb.data()));
    std::vector<uint8_t> all = ExpectedRgb(d, w, h);
    // Pixel (x, y) of the part is pixel (x + 2, y + 1) of the whole, so the first byte read is
    // all[(1 * 10 + 2) * 3] = all[36].
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(rgb[(y * 4 + x) * 3 + c], all[((y + 1) * w + x + 2) * 3 + c]) << x << "," << y;
#ifdef PX6_WIN32_STANDIN
    // From the screen: what was drawn onto it. Only the stand-in's screen is
    // memory that keeps a drawing; a real one belongs to the desktop (and
    // headless Wine has none to read back).
    ASSERT_TRUE(BitBlt(screen, 30, 40, w, h, mem, 0, 0, SRCCOPY));
    // The drawing starts at (30, 40), so (32, 41) is again its pixel (2, 1), and the first byte
    // must equal all[36] as before.
    ASSERT_TRUE(DCToRGB(st, screen, 32, 41, 4, 3, rgb.data()));
    EXPECT_EQ(rgb[0], all[(1 * w + 2) * 3]);
#endif
    // The order matters: restore the old bitmap, delete ours now that no DC holds it, then delete
    // the DC.
    SelectObject(mem, old);
    DeleteObject(b);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

TEST_F(BitmapHandles, DCToRGBFailures) {
    PXTEST_NEEDS_STANDIN("makes GDI calls fail");
    HDC screen = GetDC(nullptr);
    uint8_t out[64];
    // The four GDI calls that DCToRGB depends on. Each has its own code, so a failure can be
    // traced to its step.
    const struct {
        const char* hook;
        uint32_t code;
    } hooks[] = {{"CreateCompatibleDC", PX_ERR_CREATEDC},
                 {"CreateCompatibleBitmap", PX_ERR_CREATECOMPATBITMAP},
                 {"SelectObject", PX_ERR_SELECTOBJECT},
                 {"BitBlt", PX_ERR_BITBLT}};
    for (const auto& c : hooks) {
        Win32CompatFailNext(c.hook);
        OperationStatus st;
        EXPECT_FALSE(DCToRGB(st, screen, 0, 0, 2, 2, out)) << c.hook;
        EXPECT_EQ(st.error, c.code) << c.hook;
        Win32CompatClearFailures();
    }
    OperationStatus st;
    EXPECT_FALSE(DCToRGB(st, nullptr, 0, 0, 2, 2, out));
    EXPECT_EQ(st.error, PX_ERR_BADARG);
    st.error = 0;
    // A width of 0 is an argument error and does not count as an empty success.
    EXPECT_FALSE(DCToRGB(st, screen, 0, 0, 0, 2, out));
    EXPECT_EQ(st.error, PX_ERR_BADARG);
    // BitBlt and DIB support without RC_BITMAP64 are not enough for DCToRGB; the refusal is
    // PX_ERR_DEVICECAPS, not a later GDI error.
    Win32CompatSetRasterCaps(RC_BITBLT | RC_DI_BITMAP);
    st.error = 0;
    EXPECT_FALSE(DCToRGB(st, screen, 0, 0, 2, 2, out));
    EXPECT_EQ(st.error, PX_ERR_DEVICECAPS);
    Win32CompatSetRasterCaps(static_cast<DWORD>(-1));
    ReleaseDC(nullptr, screen);
}

TEST_F(BitmapHandles, RgbRowsToBitmapsByBothMethodsAndFlags) {
    // A row has 15 bytes of pixels and one spare, so code that assumed packed rows would drift by
    // one byte per row.
    const uint32_t w = 5, h = 3, rowBytes = 16;  // rows wider than the pixels
    std::vector<uint8_t> rgb(rowBytes * h);
    // Largest value 4 * 40 + 2 * 7 + 2 = 176, so nothing wraps. Column, row and channel add
    // different amounts, which makes a flipped row or swapped channel visible.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) rgb[y * rowBytes + x * 3 + c] = static_cast<uint8_t>(x * 40 + y * 7 + c);
    HDC screen = GetDC(nullptr);
    for (uint32_t method : {kCreateMethodDDB, kCreateMethodDIBSection}) {
        // Each flag is tried alone, beside the plain case of red-first, top-down rows.
        for (uint32_t flags : {0u, kRgbSourceBgr, kRgbSourceBottomUp}) {
            SCOPED_TRACE(testing::Message() << "method " << method << " flags " << flags);
            SetMethod(method);
            OperationStatus st;
            HBITMAP b = RGBToHBITMAP(st, rgb.data(), w, h, rowBytes, nullptr, flags, nullptr);
            ASSERT_NE(b, nullptr);
            std::vector<uint8_t> out(w * h * 3);
            ASSERT_TRUE(HBITMAPToRGB(st, b, screen, nullptr, out.data()));
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x)
                    for (int c = 0; c < 3; ++c) {
                        // The output is top-down and red first whatever the source was, so the
                        // flags are undone on the source side: bottom-up reads row 2 for y = 0,
                        // and BGR reads channel 2 for red.
                        uint32_t sy = (flags & kRgbSourceBottomUp) ? h - 1 - y : y;
                        int sc = (flags & kRgbSourceBgr) ? 2 - c : c;
                        ASSERT_EQ(out[(y * w + x) * 3 + c], rgb[sy * rowBytes + x * 3 + sc]) << x << "," << y;
                    }
            DeleteObject(b);
        }
    }
    OperationStatus st;
    EXPECT_EQ(RGBToHBITMAP(st, nullptr, w, h, rowBytes, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(st.error, PX_ERR_BADARG);
#ifdef PX6_WIN32_STANDIN  // failures made by the stand-in
    st.error = 0;
    Win32CompatFailNext("CreateDIBSection");
    // The same failure of CreateDIBSection that DIBToHBITMAP reports as PX_ERR_CREATEBITMAP is
    // PX_ERR_DIBSECTION here. The two calls also cover a NULL DC and a given one.
    EXPECT_EQ(RGBToDIBSection(st, rgb.data(), w, h, rowBytes, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(st.error, PX_ERR_DIBSECTION);
    st.error = 0;
    Win32CompatFailNext("CreateDIBSection:bits");
    EXPECT_EQ(RGBToDIBSection(st, rgb.data(), w, h, rowBytes, nullptr, screen, 0), nullptr);
    EXPECT_EQ(st.error, PX_ERR_DIBSECTION);
#endif
    ReleaseDC(nullptr, screen);
}

TEST_F(BitmapHandles, ImageToHBITMAPAreas) {
    HDC screen = GetDC(nullptr);
    const uint32_t w = 16, h = 8;
    // 1-bit image: columns alternate white and black; the palette is black, white.
    std::vector<uint8_t> bits1(2 * h, 0xAA);
    RGBQUAD bw[2] = {Quad(0, 0, 0), Quad(255, 255, 255)};
    std::vector<uint8_t> rgb(w * h * 3);
    for (uint32_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i);
    // Right and bottom belong to the area, so its width is right - left + 1: {2, 3, 4, 4} is 3 by
    // 2. Areas reaching past the image are cut to it, which turns -5..100 into columns 0..15 and
    // rows 0..7. Areas with nothing left are refused.
    const struct {
        RECT area;
        uint32_t bits;
        LONG wantW, wantH;  // 0: error 5
    } cases[] = {
        {{0, 0, 8, 7}, 1, 9, 8},     // right and bottom edges inclusive
        {{3, 0, 15, 7}, 1, 0, 0},    // 1-bit left edge not on a byte
        {{0, 0, 15, 7}, 1, 0, 0},    // 1-bit right edge not a multiple of 8
        {{5, 2, 5, 2}, 24, 1, 1},    // one pixel
        {{0, 0, 15, 7}, 24, 16, 8},  // the whole image
        {{-5, -5, 100, 100}, 24, 16, 8},
        {{2, 3, 4, 4}, 24, 3, 2},
        {{20, 0, 30, 7}, 24, 0, 0},  // outside
        {{4, 4, 3, 5}, 24, 0, 0},    // inverted
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.area.left << "," << c.area.top << "," << c.area.right << ","
                                        << c.area.bottom << " at " << c.bits);
        OperationStatus st;
        const uint8_t* px = c.bits == 1 ? bits1.data() : rgb.data();
        HBITMAP b = ImageToHBITMAP(st, px, w, h, c.bits == 1 ? 2 : w * 3, c.bits, bw, 2, &c.area, nullptr, screen);
        // A wanted width of 0 marks a row that must be refused; the rest of the loop needs a
        // bitmap and is skipped.
        if (c.wantW == 0) {
            EXPECT_EQ(b, nullptr);
            EXPECT_EQ(st.error, PX_ERR_BADARG);
            continue;
        }
        ASSERT_NE(b, nullptr);
        BITMAP bm{};
        GetObject(b, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, c.wantW);
        EXPECT_EQ(bm.bmHeight, c.wantH);
        // Colours are compared for the 24-bit rows; for the 1-bit area the size is checked.
        if (c.bits == 24) {
            std::vector<uint8_t> out(c.wantW * c.wantH * 3);
            ASSERT_TRUE(HBITMAPToRGB(st, b, screen, nullptr, out.data()));
            // Repeats the cut at the left and top edges, so that negative areas are compared from
            // pixel (0, 0).
            const LONG x0 = std::max<LONG>(c.area.left, 0), y0 = std::max<LONG>(c.area.top, 0);
            EXPECT_EQ(out[0], rgb[(y0 * w + x0) * 3]);
            // The last byte is the blue of the lower right pixel. For {2, 3, 4, 4} the corners are
            // rgb[150] and rgb[206], which pins both the offset and the extent of the area.
            EXPECT_EQ(out.back(), rgb[((y0 + c.wantH - 1) * w + x0 + c.wantW - 1) * 3 + 2]);
        }
        DeleteObject(b);
    }
    ReleaseDC(nullptr, screen);
}

TEST_F(BitmapHandles, ImageToHBITMAPDepths) {
    HDC screen = GetDC(nullptr);
    const uint32_t w = 4, h = 2;
    RGBQUAD pal[3] = {Quad(10, 20, 30), Quad(40, 50, 60), Quad(70, 80, 90)};
    const uint8_t idx[8] = {0, 1, 2, 0, 2, 2, 1, 0};
    uint8_t rgba[w * h * 4];
    for (uint32_t i = 0; i < sizeof rgba; ++i) rgba[i] = static_cast<uint8_t>(i * 9);
    OperationStatus st;
    // A NULL area stands for the whole image, and the three palette entries cover the indices 0 to
    // 2 that the image uses.
    HBITMAP b = ImageToHBITMAP(st, idx, w, h, w, 8, pal, 3, nullptr, nullptr, screen);
    ASSERT_NE(b, nullptr);
    uint8_t out[w * h * 4];
    ASSERT_TRUE(HBITMAPToRGB(st, b, screen, nullptr, out));
    for (uint32_t i = 0; i < w * h; ++i) {
        EXPECT_EQ(out[i * 3], pal[idx[i]].rgbRed);
        EXPECT_EQ(out[i * 3 + 2], pal[idx[i]].rgbBlue);
    }
    DeleteObject(b);
    b = ImageToHBITMAP(st, rgba, w, h, w * 4, 32, nullptr, 0, nullptr, nullptr, screen);
    ASSERT_NE(b, nullptr);
    // Fallback alpha 0 with fourth bytes such as 27 and 63 in the source: the comparison holds
    // only if the bitmap kept the fourth bytes itself.
    ASSERT_TRUE(HBITMAPToRGBA(st, b, screen, nullptr, 0, out));
    EXPECT_EQ(std::memcmp(out, rgba, sizeof rgba), 0);
    DeleteObject(b);
    // Argument checks.
    const struct {
        const uint8_t* px;
        uint32_t bits;
        const RGBQUAD* pal;
        HDC dc;
    } bad[] = {{nullptr, 24, nullptr, screen}, {rgba, 24, nullptr, nullptr}, {rgba, 16, nullptr, screen},
               {idx, 8, nullptr, screen},      {idx, 1, nullptr, screen},    {idx, 4, pal, screen}};
    for (const auto& c : bad) {
        st.error = 0;
        EXPECT_EQ(ImageToHBITMAP(st, c.px, w, h, w * 4, c.bits, c.pal, 3, nullptr, nullptr, c.dc), nullptr);
        EXPECT_EQ(st.error, PX_ERR_BADARG) << c.bits;
    }
    ReleaseDC(nullptr, screen);
}

TEST_F(BitmapHandles, ResourceBitmaps) {
    PXTEST_NEEDS_STANDIN("registers bitmap resources");
    // A made-up handle: it serves merely as the key under which the resources are registered and
    // looked up, and no module is loaded.
    const HMODULE module = reinterpret_cast<HMODULE>(0x7000);
    TestDib d = PatternDib(6, 3, 8, false);
    ASSERT_TRUE(Win32CompatAddBitmapResource(module, "Tiles", d.bytes.data(), static_cast<DWORD>(d.bytes.size())));
    // Integer ids share the name parameter. This one is registered under the NULL module, which
    // LoadResourceBitmap accepts for an id.
    ASSERT_TRUE(Win32CompatAddBitmapResource(nullptr, MAKEINTRESOURCEA(7), d.bytes.data(),
                                             static_cast<DWORD>(d.bytes.size())));
    HDC screen = GetDC(nullptr);
    OperationStatus st;
    for (int form = 0; form < 3; ++form) {
        SCOPED_TRACE(form);
        // Three ways to name a resource: narrow string, wide string and integer id. "tiles" and
        // "TILES" both have to find "Tiles", as resource names ignore case.
        HBITMAP b = form == 0   ? LoadResourceBitmap(st, module, "tiles", nullptr)
                    : form == 1 ? LoadResourceBitmap(st, module, PXTEST_W("TILES"), nullptr)
                                : LoadResourceBitmap(st, nullptr, MAKEINTRESOURCEW(7), nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(st.error, 0u);
        std::vector<uint8_t> out(6 * 3 * 3);
        ASSERT_TRUE(HBITMAPToRGB(st, b, screen, nullptr, out.data()));
        EXPECT_EQ(out, ExpectedRgb(d, 6, 3));
        DeleteObject(b);
    }
    // On a palette device the resource's own table is realized for it.
    Win32CompatSetScreen(640, 480, 8, TRUE);
    // A second DC, taken after the switch, is used to read the bitmap back on the palette device.
    HDC pscreen = GetDC(nullptr);
    HBITMAP b = LoadResourceBitmap(st, module, "Tiles", nullptr);
    ASSERT_NE(b, nullptr);
    std::vector<uint8_t> out(6 * 3 * 3);
    ASSERT_TRUE(HBITMAPToRGB(st, b, pscreen, nullptr, out.data()));
    EXPECT_EQ(out, ExpectedRgb(d, 6, 3));
    DeleteObject(b);
    ReleaseDC(nullptr, pscreen);
    ReleaseDC(nullptr, screen);
    // The registrations are not tied to this test's objects, so both modules are cleared before
    // leaving.
    Win32CompatRemoveResources(module);
    Win32CompatRemoveResources(nullptr);
}

TEST_F(BitmapHandles, ResourceBitmapFailures) {
    PXTEST_NEEDS_STANDIN("registers bitmap resources");
    const HMODULE module = reinterpret_cast<HMODULE>(0x7000);
    TestDib d = PatternDib(6, 3, 24, false);
    ASSERT_TRUE(Win32CompatAddBitmapResource(module, "ok", d.bytes.data(), static_cast<DWORD>(d.bytes.size())));
    // Shorter than its header says.
    ASSERT_TRUE(Win32CompatAddBitmapResource(module, "short", d.bytes.data(), static_cast<DWORD>(d.bytes.size() - 1)));
    // 20 bytes are less than the 40-byte header, so even its fields must not be relied on before
    // the size is known.
    ASSERT_TRUE(Win32CompatAddBitmapResource(module, "tiny", d.bytes.data(), 20));
    // `hook` names the call to make fail, or is NULL where the arguments or the data are enough. A
    // string name with a NULL module is refused, although an integer id with a NULL module is
    // allowed.
    const struct {
        const char* what;
        HMODULE module;
        const char* name;
        const char* hook;
        uint32_t code;
    } cases[] = {
        {"missing", module, "nothere", nullptr, PX_ERR_NORESOURCE},
        {"no module", nullptr, "ok", nullptr, PX_ERR_BADARG},
        {"no name", module, nullptr, nullptr, PX_ERR_BADARG},
        {"LoadResource fails", module, "ok", "LoadResource", PX_ERR_BADARG},
        {"truncated data", module, "short", nullptr, PX_ERR_BADARG},
        {"truncated header", module, "tiny", nullptr, PX_ERR_BADARG},
        // A failed CreateDIBitmap is a failure with its code, not a silent NULL.
        {"CreateDIBitmap fails", module, "ok", "CreateDIBitmap", PX_ERR_CREATEBITMAP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.hook) Win32CompatFailNext(c.hook);
        OperationStatus st;
        EXPECT_EQ(LoadResourceBitmap(st, c.module, c.name, nullptr), nullptr);
        EXPECT_EQ(st.error, c.code);
        Win32CompatClearFailures();
    }
    OperationStatus st;
    // The cast picks the wide overload, which a plain NULL could not do; the narrow one is covered
    // by the table.
    EXPECT_EQ(LoadResourceBitmap(st, module, static_cast<const WCHAR*>(nullptr), nullptr), nullptr);
    EXPECT_EQ(st.error, PX_ERR_BADARG);
    st.error = 0;
    EXPECT_EQ(LoadResourceBitmap(st, module, PXTEST_W("nothere"), nullptr), nullptr);
    EXPECT_EQ(st.error, PX_ERR_NORESOURCE);
    Win32CompatRemoveResources(module);
}

TEST_F(BitmapHandles, PalettesFromTables) {
    // More entries than a palette may have, so the counts 257 and 300 below are refused for their
    // size and still describe real memory.
    RGBQUAD entries[300];
    for (int i = 0; i < 300; ++i) entries[i] = Quad(static_cast<uint8_t>(i), 1, 2);
    OperationStatus st;
    HPALETTE p = RGBQUADToHPALETTE(st, entries, 256);
    ASSERT_NE(p, nullptr);
    PALETTEENTRY e[256];
    ASSERT_EQ(GetPaletteEntries(p, 0, 256, e), 256u);
    // RGBQUAD starts with blue and PALETTEENTRY with red, so the channels must be copied by name.
    // Entry 200 has three different values, which shows up a swap.
    EXPECT_EQ(e[200].peRed, 200);
    EXPECT_EQ(e[200].peGreen, 1);
    EXPECT_EQ(e[200].peBlue, 2);
    EXPECT_EQ(e[200].peFlags, 0);
    DeleteObject(p);
    // Just outside the range and beyond: a palette has 1 to 256 entries, and other counts give an
    // error instead of being cut.
    for (uint32_t n : {0u, 257u, 300u}) {
        st.error = 0;
        EXPECT_EQ(RGBQUADToHPALETTE(st, entries, n), nullptr);
        EXPECT_EQ(st.error, PX_ERR_BADARG) << n;
    }
    st.error = 0;
    EXPECT_EQ(RGBQUADToHPALETTE(st, nullptr, 4), nullptr);
    EXPECT_EQ(st.error, PX_ERR_BADARG);
#ifdef PX6_WIN32_STANDIN  // a failure made by the stand-in
    st.error = 0;
    Win32CompatFailNext("CreatePalette");
    EXPECT_EQ(RGBQUADToHPALETTE(st, entries, 4), nullptr);
    EXPECT_EQ(st.error, PX_ERR_OUTOFMEMORY);
#endif

    // From DIB headers: 1 to 8 bits only, biClrUsed entries or 2^bits.
    TestDib d = PatternDib(2, 2, 4, false);
    // A table shorter than the depth allows: 5 entries where 4 bits could index 16. The count
    // returned must follow the header.
    d.Header()->biClrUsed = 5;
    uint32_t count = 0;
    st.error = 0;
    p = PaletteFromDIBHeader(st, d.Header(), &count);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(count, 5u);
    DeleteObject(p);
    d.Header()->biClrUsed = 0;
    p = PaletteFromDIBHeader(st, d.Header(), &count);
    EXPECT_EQ(count, 16u);
    DeleteObject(p);
    TestDib d24 = MakeTestDib(2, 2, 24);
    // There is no palette to make at 24 bits. `count` still holds 16 from the call before, so the
    // 0 checked next shows that it is written on refusal too.
    EXPECT_EQ(PaletteFromDIBHeader(st, d24.Header(), &count), nullptr);
    EXPECT_EQ(count, 0u);
}

}  // namespace
