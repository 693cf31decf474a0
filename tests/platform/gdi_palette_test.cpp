// The software GDI: logical palettes and the system palette.
#include "gdi_test_support.h"

namespace {

using GdiPalettes = GdiTest;

// LOGPALETTE already holds one entry, so the buffer has room for one more than needed. The vector
// outlives the CreatePalette call, the one place that reads it. An empty list skips the copy and
// goes on with a count of 0, which lets a test see how CreatePalette answers that.
HPALETTE MakePalette(const std::vector<PALETTEENTRY>& entries) {
    std::vector<uint8_t> buf(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY));
    LOGPALETTE* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(entries.size());
    if (!entries.empty()) std::memcpy(lp->palPalEntry, entries.data(), entries.size() * sizeof(PALETTEENTRY));
    return CreatePalette(lp);
}

TEST_F(GdiPalettes, CreateAndReadEntries) {
    HPALETTE p = MakePalette({{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}});
    ASSERT_NE(p, nullptr);
    // With a count of 0 and no buffer, the call returns the size of the palette instead of
    // copying.
    EXPECT_EQ(GetPaletteEntries(p, 0, 0, nullptr), 3u);
    PALETTEENTRY e[4] = {};
    // Four entries are asked for from index 1, but just 3 - 1 = 2 exist, so the count is cut to 2
    // and e[0] is palette entry 1.
    EXPECT_EQ(GetPaletteEntries(p, 1, 4, e), 2u);
    EXPECT_EQ(e[0].peRed, 4);
    EXPECT_EQ(e[1].peBlue, 9);
    EXPECT_EQ(GetPaletteEntries(p, 3, 1, e), 0u);
    EXPECT_TRUE(DeleteObject(p));
    EXPECT_EQ(GetPaletteEntries(p, 0, 0, nullptr), 0u);
    // Refused: no entries, wrong version.
    EXPECT_EQ(MakePalette({}), nullptr);
    // One entry fits in the structure itself, so a count of 1 is valid here and the version is
    // what gets the palette refused.
    LOGPALETTE lp{};
    lp.palVersion = 0x200;
    lp.palNumEntries = 1;
    EXPECT_EQ(CreatePalette(&lp), nullptr);
    EXPECT_EQ(CreatePalette(nullptr), nullptr);
}

TEST_F(GdiPalettes, SelectReturnsThePreviousAndPinsThePalette) {
    HDC dc = GetDC(nullptr);
    HPALETTE p = MakePalette({{1, 2, 3, 0}});
    HPALETTE old = SelectPalette(dc, p, FALSE);
    EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
    EXPECT_FALSE(DeleteObject(p));  // selected
    // Putting the old palette back returns p and ends its selection, without which the
    // DeleteObject below would fail as the one above does.
    EXPECT_EQ(SelectPalette(dc, old, FALSE), p);
    EXPECT_EQ(SelectPalette(dc, nullptr, FALSE), nullptr);
    EXPECT_TRUE(DeleteObject(p));
    ReleaseDC(nullptr, dc);
}

TEST_F(GdiPalettes, RealizeOnPaletteAndTrueColourDevices) {
    HDC dc = GetDC(nullptr);
    HPALETTE p = MakePalette({{10, 20, 30, 0}, {40, 50, 60, 0}});
    HPALETTE old = SelectPalette(dc, p, FALSE);
    // True colour: nothing to realize, no system palette.
    EXPECT_EQ(RealizePalette(dc), 0u);
    PALETTEENTRY sys[256];
    EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 256, sys), 0u);
    SelectPalette(dc, old, FALSE);
    ReleaseDC(nullptr, dc);

    // The DC of the true colour screen is released before the switch and a new one is taken for
    // the 8-bit screen. The palette p belongs to no DC and is used again.
    Win32CompatSetScreen(800, 600, 8, TRUE);
    dc = GetDC(nullptr);
    ASSERT_EQ(GetSystemPaletteEntries(dc, 0, 256, sys), 256u);
    // The static colours sit at both ends.
    EXPECT_EQ(sys[0].peRed + sys[0].peGreen + sys[0].peBlue, 0);
    EXPECT_EQ(sys[249].peRed, 255);
    EXPECT_EQ(sys[255].peRed & sys[255].peGreen & sys[255].peBlue, 255);
    old = SelectPalette(dc, p, FALSE);
    // Neither colour is a static one, so both take free slots from index 10 on: entry 0 goes to 10
    // and entry 1 to 11.
    EXPECT_EQ(RealizePalette(dc), 2u);
    ASSERT_EQ(GetSystemPaletteEntries(dc, 10, 2, sys), 2u);
    EXPECT_EQ(sys[0].peRed, 10);
    EXPECT_EQ(sys[1].peBlue, 60);
    EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 0, nullptr), 256u);
    SelectPalette(dc, old, FALSE);
    // Realizing the default palette changes nothing.
    EXPECT_EQ(RealizePalette(dc), 0u);
    // Static colours (pure red, white) stay where they are; the rest fill the free part.
    HPALETTE q = MakePalette({{255, 0, 0, 0}, {1, 2, 3, 0}, {255, 255, 255, 0}, {4, 5, 6, 0}});
    SelectPalette(dc, q, FALSE);
    // Of four entries two match static colours, so 2 is returned. Entries 1 and 3 go to slots 10
    // and 11, replacing the colours of p.
    EXPECT_EQ(RealizePalette(dc), 2u);
    ASSERT_EQ(GetSystemPaletteEntries(dc, 10, 2, sys), 2u);
    EXPECT_EQ(sys[0].peBlue, 3);
    EXPECT_EQ(sys[1].peBlue, 6);
    SelectPalette(dc, old, FALSE);
    DeleteObject(q);
    ReleaseDC(nullptr, dc);
    DeleteObject(p);
}

TEST_F(GdiPalettes, EightBitOutputUsesTheDCsPalette) {
    Win32CompatSetScreen(800, 600, 8, TRUE);
    HDC dc = GetDC(nullptr);
    HPALETTE p = MakePalette({{0, 0, 0, 0}, {90, 30, 200, 0}, {250, 250, 10, 0}});
    HPALETTE old = SelectPalette(dc, p, FALSE);
    RealizePalette(dc);
    // The realized colours are now exact on the 8-bit screen.
    TestDib d = MakeTestDib(3, -1, 24);
    // 24-bit pixels are stored blue, green, red: 200, 30, 90 is palette entry 1, {90, 30, 200}.
    const uint8_t bgr[9] = {0, 0, 0, 200, 30, 90, 10, 250, 250};
    std::memcpy(d.Row(0), bgr, 9);
    HBITMAP b = CreateDIBitmap(dc, d.Header(), CBM_INIT, d.Bits(), d.Info(), DIB_RGB_COLORS);
    TestDib out = MakeTestDib(3, -1, 8);
    // The 8-bit output holds indices into the DC's logical palette, not system slots, and its
    // colour table is filled from that palette. So p has to stay selected until here.
    ASSERT_EQ(GetDIBits(dc, b, 0, 1, out.Bits(), out.Info(), DIB_RGB_COLORS), 1);
    EXPECT_EQ(out.Row(0)[0], 0);
    EXPECT_EQ(out.Row(0)[1], 1);
    EXPECT_EQ(out.Row(0)[2], 2);
    EXPECT_EQ(out.Colors()[1].rgbRed, 90);
    EXPECT_EQ(out.Colors()[3].rgbRed + out.Colors()[3].rgbBlue, 0);  // beyond the palette: black
    SelectPalette(dc, old, FALSE);
    DeleteObject(p);
    DeleteObject(b);
    ReleaseDC(nullptr, dc);
}

}  // namespace
