// The software GDI: handles, stock objects, device contexts, selection,
// device capabilities and the failure hooks.
#include "gdi_test_support.h"

namespace {

// The raster capabilities of the screen and its memory DCs.
constexpr int kScreenCaps = RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;

using GdiObjects = GdiTest;

// Deletion has to invalidate the handle itself: a second delete and a query both fail instead of
// reaching freed memory. Since a later bitmap gets a different handle value, a stale copy cannot
// end up naming the new object.
TEST_F(GdiObjects, DeleteObjectFreesOnceAndStaleHandlesFail) {
    HBITMAP b = CreateBitmap(4, 4, 1, 32, nullptr);
    ASSERT_NE(b, nullptr);
    BITMAP bm{};
    EXPECT_EQ(GetObject(b, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_FALSE(DeleteObject(b));
    EXPECT_EQ(GetObject(b, sizeof bm, &bm), 0);
    // A new object never gets the old handle back.
    HBITMAP c = CreateBitmap(4, 4, 1, 32, nullptr);
    EXPECT_NE(c, b);
    EXPECT_TRUE(DeleteObject(c));
    EXPECT_FALSE(DeleteObject(nullptr));
}

TEST_F(GdiObjects, StockObjects) {
    HGDIOBJ pal = GetStockObject(DEFAULT_PALETTE);
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(GetStockObject(DEFAULT_PALETTE), pal);
    // With no buffer the call returns the number of entries in the palette, even though the
    // requested count is 0.
    EXPECT_EQ(GetPaletteEntries(static_cast<HPALETTE>(pal), 0, 0, nullptr), 20u);
    PALETTEENTRY e[20];
    ASSERT_EQ(GetPaletteEntries(static_cast<HPALETTE>(pal), 0, 20, e), 20u);
    // A sum of 0 needs all three components to be 0, and the AND below gives 255 only if all three
    // are 255. The first entry is therefore black and the last one white.
    EXPECT_EQ(e[0].peRed + e[0].peGreen + e[0].peBlue, 0);
    EXPECT_EQ(e[19].peRed & e[19].peGreen & e[19].peBlue, 255);

    const struct {
        int index;
        UINT style;
        COLORREF color;
    } brushes[] = {{WHITE_BRUSH, BS_SOLID, RGB(255, 255, 255)}, {LTGRAY_BRUSH, BS_SOLID, RGB(192, 192, 192)},
                   {GRAY_BRUSH, BS_SOLID, RGB(128, 128, 128)},  {DKGRAY_BRUSH, BS_SOLID, RGB(64, 64, 64)},
                   {BLACK_BRUSH, BS_SOLID, RGB(0, 0, 0)},       {NULL_BRUSH, BS_NULL, 0}};
    for (const auto& b : brushes) {
        LOGBRUSH lb{};
        HGDIOBJ h = GetStockObject(b.index);
        ASSERT_EQ(GetObject(h, sizeof lb, &lb), static_cast<int>(sizeof lb)) << b.index;
        EXPECT_EQ(lb.lbStyle, b.style) << b.index;
        EXPECT_EQ(lb.lbColor, b.color) << b.index;
        // Deleting a stock object succeeds and changes nothing.
        EXPECT_TRUE(DeleteObject(h));
        // The same handle must come back after the delete, so code that deletes whatever
        // SelectObject returned does no harm when that was a stock brush.
        EXPECT_EQ(GetStockObject(b.index), h);
    }
    EXPECT_EQ(GetStockObject(9999), nullptr);
}

TEST_F(GdiObjects, GetObjectSizesAndSections) {
    HBITMAP ddb = CreateBitmap(5, 3, 1, 1, nullptr);
    // A null buffer asks how many bytes are needed. The answer depends on the object: BITMAP for
    // this one, DIBSECTION for the section further down.
    EXPECT_EQ(GetObject(ddb, 0, nullptr), static_cast<int>(sizeof(BITMAP)));
    BITMAP bm{};
    // A buffer one byte too short gets nothing at all, not a truncated structure.
    EXPECT_EQ(GetObject(ddb, sizeof bm - 1, &bm), 0);
    ASSERT_EQ(GetObject(ddb, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 5);
    EXPECT_EQ(bm.bmHeight, 3);
    // Five pixels of 1 bit fit in one byte, which is rounded up to 2.
    EXPECT_EQ(bm.bmWidthBytes, 2);  // rows of a DDB are padded to 2 bytes
    EXPECT_EQ(bm.bmPlanes, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // A device-dependent bitmap has no memory the caller may address, so the pointer is null; for
    // a section it is the address that CreateDIBSection returned.
    EXPECT_EQ(bm.bmBits, nullptr);
    DIBSECTION ds{};
    // A DDB answers a DIBSECTION-sized request with a BITMAP only.
    EXPECT_EQ(GetObject(ddb, sizeof ds, &ds), static_cast<int>(sizeof(BITMAP)));
    DeleteObject(ddb);

    TestDib d = MakeTestDib(7, -2, 24);
    void* bits = nullptr;
    HBITMAP sec = CreateDIBSection(nullptr, d.Info(), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(sec, nullptr);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(GetObject(sec, 0, nullptr), static_cast<int>(sizeof(DIBSECTION)));
    ASSERT_EQ(GetObject(sec, sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmWidth, 7);
    EXPECT_EQ(ds.dsBm.bmHeight, 2);
    // DIB rows are padded to 4 bytes: 7 pixels of 3 bytes are 21, which becomes 24. Two such rows
    // give the biSizeImage of 48 checked below.
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 24);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 24);
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    // The negative height marks the section as top-down. It survives in the header, while bmHeight
    // above holds the plain number of rows.
    EXPECT_EQ(ds.dsBmih.biHeight, -2);
    EXPECT_EQ(ds.dsBmih.biSizeImage, 48u);
    EXPECT_EQ(ds.dshSection, nullptr);
    // A section also answers a request of BITMAP size, and the bits pointer is still filled in.
    ASSERT_EQ(GetObject(sec, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmBits, bits);
    DeleteObject(sec);

    HPALETTE pal = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    WORD count = 0;
    // For a palette, GetObject yields just a WORD with the number of entries, hence the result of
    // 2 bytes.
    EXPECT_EQ(GetObject(pal, sizeof count, &count), 2);
    EXPECT_EQ(count, 20);
}

TEST_F(GdiObjects, ScreenAndMemoryDCs) {
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetDC(reinterpret_cast<HWND>(0x1234)), nullptr);  // no windows exist
    HDC mem = CreateCompatibleDC(screen);
    ASSERT_NE(mem, nullptr);
    HDC mem2 = CreateCompatibleDC(nullptr);
    ASSERT_NE(mem2, nullptr);
    // Each kind is freed by its own function only.
    EXPECT_FALSE(DeleteDC(screen));
    // A refused call must not free the DC. The proper DeleteDC two lines below succeeds only
    // because this one and the DeleteObject left it alone.
    EXPECT_EQ(ReleaseDC(nullptr, mem), 0);
    EXPECT_FALSE(DeleteObject(mem));
    EXPECT_TRUE(DeleteDC(mem));
    EXPECT_FALSE(DeleteDC(mem));
    EXPECT_TRUE(DeleteDC(mem2));
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    // The first release ended the handle, so the second finds nothing to release.
    EXPECT_EQ(ReleaseDC(nullptr, screen), 0);
    EXPECT_EQ(CreateCompatibleDC(screen), nullptr);  // stale DC
}

TEST_F(GdiObjects, SelectObjectSlots) {
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP a = CreateBitmap(2, 2, 1, 32, nullptr);
    HBITMAP b = CreateBitmap(2, 2, 1, 32, nullptr);
    // The first selection returns the DC's default 1 x 1 monochrome bitmap.
    HGDIOBJ original = SelectObject(mem, a);
    // The original bitmap has to be kept: selecting it again near the end is what takes the last
    // test bitmap out of this DC.
    ASSERT_NE(original, nullptr);
    BITMAP bm{};
    ASSERT_NE(GetObject(original, sizeof bm, &bm), 0);
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(SelectObject(mem, b), a);
    // This swap leaves a in the DC and b free, which the next checks rely on: a is refused by a
    // second DC while b is accepted there.
    EXPECT_EQ(SelectObject(mem, a), b);

    // A selected bitmap cannot be deleted, nor selected into a second DC.
    EXPECT_FALSE(DeleteObject(a));
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, a), nullptr);
    // The refused selection left the second DC with its default bitmap, so a non-null previous
    // object comes back here.
    EXPECT_NE(SelectObject(other, b), nullptr);
    // Bitmaps do not go into a screen DC; palettes not through SelectObject.
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(SelectObject(screen, b), nullptr);
    EXPECT_EQ(SelectObject(mem, GetStockObject(DEFAULT_PALETTE)), nullptr);
    EXPECT_EQ(SelectObject(mem, nullptr), nullptr);

    // Brushes and pens: the previous one comes back.
    HGDIOBJ oldBrush = SelectObject(mem, GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(oldBrush, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(mem, oldBrush), GetStockObject(BLACK_BRUSH));
    // A screen DC refuses bitmaps but takes pens, and it starts with the same black pen as a
    // memory DC.
    EXPECT_EQ(SelectObject(screen, GetStockObject(NULL_PEN)), GetStockObject(BLACK_PEN));

    ReleaseDC(nullptr, screen);
    DeleteDC(other);  // frees b for deletion
    // The result confirms that the refused selections of a palette and of null did not displace a.
    // After this call no DC holds it, so it can be deleted.
    EXPECT_EQ(SelectObject(mem, original), a);
    EXPECT_TRUE(DeleteObject(a));
    EXPECT_TRUE(DeleteObject(b));
    DeleteDC(mem);
}

TEST_F(GdiObjects, DeleteDCReleasesItsBitmap) {
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP a = CreateBitmap(2, 2, 1, 32, nullptr);
    SelectObject(mem, a);
    EXPECT_FALSE(DeleteObject(a));
    // The original bitmap is not selected back first. Deleting the DC ends the selection by
    // itself, so the bitmap becomes deletable but is not destroyed with it.
    DeleteDC(mem);
    EXPECT_TRUE(DeleteObject(a));
}

TEST_F(GdiObjects, DeviceCapsFollowTheScreen) {
    HDC dc = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(dc);
    // A memory DC reports the same values as the screen it was made from. The sizes in millimetres
    // follow from pixels and dpi: 1920 / 96 * 25.4 = 508, and 1080 / 96 * 25.4 = 285.75, which
    // rounds to 286.
    for (HDC d : {dc, mem}) {
        EXPECT_EQ(GetDeviceCaps(d, HORZRES), 1920);
        EXPECT_EQ(GetDeviceCaps(d, VERTRES), 1080);
        EXPECT_EQ(GetDeviceCaps(d, BITSPIXEL), 32);
        EXPECT_EQ(GetDeviceCaps(d, PLANES), 1);
        EXPECT_EQ(GetDeviceCaps(d, LOGPIXELSX), 96);
        EXPECT_EQ(GetDeviceCaps(d, LOGPIXELSY), 96);
        EXPECT_EQ(GetDeviceCaps(d, HORZSIZE), 508);
        EXPECT_EQ(GetDeviceCaps(d, VERTSIZE), 286);
        // Above 8 bits per pixel there is no colour table to count, so the result is -1 and not a
        // number of colours.
        EXPECT_EQ(GetDeviceCaps(d, NUMCOLORS), -1);
        EXPECT_EQ(GetDeviceCaps(d, SIZEPALETTE), 0);
        EXPECT_EQ(GetDeviceCaps(d, RASTERCAPS), kScreenCaps);
    }
    // Both DCs exist before the screen changes, and the new values still show through them.
    // Capabilities are looked up at each call, not stored when the DC is created.
    Win32CompatSetScreen(640, 480, 8, TRUE);
    Win32CompatSetScreenDpi(120, 144);
    EXPECT_EQ(GetDeviceCaps(mem, BITSPIXEL), 8);
    EXPECT_EQ(GetDeviceCaps(mem, HORZRES), 640);
    EXPECT_EQ(GetDeviceCaps(mem, LOGPIXELSX), 120);
    EXPECT_EQ(GetDeviceCaps(mem, LOGPIXELSY), 144);
    // In full, 640 / 120 * 25.4 = 135.47, which rounds to 135.
    EXPECT_EQ(GetDeviceCaps(mem, HORZSIZE), 135);  // 640 / 120 inches
    // With a palette, NUMCOLORS counts the 20 entries of the default palette, while SIZEPALETTE
    // below gives all 256 that 8 bits can index.
    EXPECT_EQ(GetDeviceCaps(mem, NUMCOLORS), 20);
    EXPECT_EQ(GetDeviceCaps(mem, SIZEPALETTE), 256);
    EXPECT_EQ(GetDeviceCaps(mem, RASTERCAPS), kScreenCaps | RC_PALETTE);
    // A palette is asked for on 8 bits only.
    Win32CompatSetScreen(640, 480, 16, TRUE);
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
    // The override replaces the whole mask instead of adding to it. Passing -1 below removes it,
    // and the value is derived from the screen again.
    Win32CompatSetRasterCaps(RC_BITBLT);
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS), RC_BITBLT);
    Win32CompatSetRasterCaps(static_cast<DWORD>(-1));
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS), kScreenCaps);
    EXPECT_EQ(GetDeviceCaps(nullptr, BITSPIXEL), 0);
    DeleteDC(mem);
    ReleaseDC(nullptr, dc);
}

TEST_F(GdiObjects, CompatibleBitmapsTakeTheDCsFormat) {
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAP bm{};
    // A memory DC still holding its monochrome bitmap makes monochrome bitmaps.
    HBITMAP mono = CreateCompatibleBitmap(mem, 3, 3);
    GetObject(mono, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    HBITMAP colour = CreateCompatibleBitmap(screen, 3, 3);
    GetObject(colour, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // What counts is the bitmap selected at the time of the call, not the DC's origin: with a
    // 32-bit one in place, the same memory DC now makes 32-bit bitmaps.
    HGDIOBJ old = SelectObject(mem, colour);
    HBITMAP colour2 = CreateCompatibleBitmap(mem, 3, 3);
    GetObject(colour2, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // The screen DC was obtained while the screen had 32 bits, yet the next bitmap follows the new
    // depth.
    Win32CompatSetScreen(100, 100, 16, FALSE);
    HBITMAP c16 = CreateCompatibleBitmap(screen, 3, 3);
    GetObject(c16, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 16);
    // Three pixels of 2 bytes are 6, already a multiple of 2, so no padding is added.
    EXPECT_EQ(bm.bmWidthBytes, 6);
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 3, 3), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(screen, 0, 3), nullptr);
    // The selected bitmap has to leave the DC first, because the loop below expects every deletion
    // to succeed.
    SelectObject(mem, old);
    for (HBITMAP h : {mono, colour, colour2, c16}) EXPECT_TRUE(DeleteObject(h));
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

TEST_F(GdiObjects, FailureHooks) {
    // The hook is used up by one call: the first creation fails and the identical one after it
    // succeeds.
    Win32CompatFailNext("CreateCompatibleDC");
    EXPECT_EQ(CreateCompatibleDC(nullptr), nullptr);
    HDC mem = CreateCompatibleDC(nullptr);
    EXPECT_NE(mem, nullptr);
    DeleteDC(mem);

    // The third call from now fails; the ones before and after succeed.
    Win32CompatFailCall("CreateBitmap", 3);
    HBITMAP a = CreateBitmap(1, 1, 1, 32, nullptr);
    HBITMAP b = CreateBitmap(1, 1, 1, 32, nullptr);
    HBITMAP c = CreateBitmap(1, 1, 1, 32, nullptr);
    // The count runs out at the third call and does not start again, so the fourth succeeds.
    HBITMAP d = CreateBitmap(1, 1, 1, 32, nullptr);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(c, nullptr);
    EXPECT_NE(d, nullptr);
    for (HBITMAP h : {a, b, d}) DeleteObject(h);

    Win32CompatFailNext("SelectObject");
    // Clearing drops a failure that has not fired yet. If it were still armed, the SelectObject
    // below would return null instead of the DC's previous brush.
    Win32CompatClearFailures();
    mem = CreateCompatibleDC(nullptr);
    EXPECT_NE(SelectObject(mem, GetStockObject(BLACK_BRUSH)), nullptr);
    DeleteDC(mem);
}

}  // namespace
