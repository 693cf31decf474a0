// The software GDI: bitmap creation and the transfer of DIB rows.
#include "gdi_test_support.h"

namespace {

using GdiBitmaps = GdiTest;

// Moves pixels between DIBs and bitmaps in both directions and checks colours, row order, sizes
// and refusals. The tests build a DIB in memory, pass it to CreateDIBitmap, SetDIBits or
// CreateDIBSection, and look at the result through ReadBack32, GetDIBits or the section's own
// memory. ReadBack32 lists pixels from the top row down, while a DIB of positive height stores its
// bottom row first, so the expected indices often look flipped. The screen DC decides the depth of
// the bitmaps CreateDIBitmap makes, which is why the low-depth test changes the screen first.
TEST_F(GdiBitmaps, CreateDIBitmapOnTrueColourKeepsEveryDepthsColours) {
    HDC screen = GetDC(nullptr);
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, top-down " << topDown);
            // At 13 pixels, 1-bit and 4-bit rows end inside a byte and 24-bit rows need padding,
            // so a wrong stride or bit order shows up.
            const int32_t w = 13, h = 5;
            TestDib d = PatternDib(w, h, bits, topDown);
            HBITMAP b = CreateDIBitmap(screen, d.Header(), CBM_INIT, d.Bits(), d.Info(), DIB_RGB_COLORS);
            ASSERT_NE(b, nullptr);
            BITMAP bm{};
            GetObject(b, sizeof bm, &bm);
            EXPECT_EQ(bm.bmBitsPixel, 32);
            // The height is positive for top-down sources too; the sign in a DIB header gives only
            // its row order.
            EXPECT_EQ(bm.bmHeight, h);
            std::vector<uint32_t> px = ReadBack32(b, w, h);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    // The fourth byte survives only from 32-bit sources.
                    uint32_t want = PatternColor(d, x, y);
                    // One expectation serves both row orders: the transfer must have put the top
                    // row first whichever way the source was stored.
                    ASSERT_EQ(px[y * w + x], want) << x << "," << y;
                }
            DeleteObject(b);
        }
    }
    ReleaseDC(nullptr, screen);
}

TEST_F(GdiBitmaps, GetDIBitsAtEachDepthFromADDB) {
    HDC screen = GetDC(nullptr);
    const int32_t w = 9, h = 3;
    // Source: the exact colours of the VGA table, black and white, in a 24-bit DIB.
    TestDib src = MakeTestDib(w, h, 24);
    // Listed as red, green, blue; the loop below stores them reversed, as 24-bit DIB pixels are
    // blue, green, red.
    const uint8_t colours[9][3] = {{0, 0, 0},     {255, 255, 255}, {128, 0, 0},   {0, 128, 0},    {0, 0, 255},
                                   {255, 255, 0}, {192, 192, 192}, {128, 128, 128}, {0, 255, 255}};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // With 9 columns and 9 colours every row holds each colour once, shifted by one pixel
            // from row to row.
            const uint8_t* c = colours[(x + y) % 9];
            uint8_t* p = src.Row(y) + 3 * x;
            p[0] = c[2];
            p[1] = c[1];
            p[2] = c[0];
        }
    HBITMAP b = CreateDIBitmap(screen, src.Header(), CBM_INIT, src.Bits(), src.Info(), DIB_RGB_COLORS);
    ASSERT_NE(b, nullptr);
    for (int bits : {4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        TestDib out = MakeTestDib(w, h, bits);
        // Cleared so that the size checked after the call must come from GetDIBits.
        out.Header()->biSizeImage = 0;
        if (bits == 8) {
            // The 8-bit table is the DC's palette: put the colours into one.
            std::vector<uint8_t> buf(sizeof(LOGPALETTE) + 9 * sizeof(PALETTEENTRY));
            // LOGPALETTE already contains one entry, so the buffer with nine more has room to
            // spare for the nine used.
            LOGPALETTE* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
            lp->palVersion = 0x300;
            lp->palNumEntries = 9;
            for (int i = 0; i < 9; ++i) lp->palPalEntry[i] = {colours[i][0], colours[i][1], colours[i][2], 0};
            HPALETTE pal = CreatePalette(lp);
            HPALETTE old = SelectPalette(screen, pal, FALSE);
            ASSERT_EQ(GetDIBits(screen, b, 0, h, out.Bits(), out.Info(), DIB_RGB_COLORS), h);
            // The old palette goes back before the delete, since a palette must not be deleted
            // while it is selected into a DC.
            SelectPalette(screen, old, FALSE);
            DeleteObject(pal);
        } else {
            ASSERT_EQ(GetDIBits(screen, b, 0, h, out.Bits(), out.Info(), DIB_RGB_COLORS), h);
        }
        EXPECT_EQ(out.Header()->biSizeImage, out.stride * h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint32_t want = PatternColor(src, x, y);
                if (bits == 16) {
                    // 16-bit pixels keep the top 5 bits of each channel, and reading them widens
                    // the value by repeating its high bits. 128 becomes 16 and returns as 128 + 4
                    // = 132; 192 becomes 24 and returns as 198; 0 and 255 come back unchanged.
                    uint32_t r = (want >> 19) & 31, g = (want >> 11) & 31, bl = (want >> 3) & 31;
                    want = ((bl << 3) | (bl >> 2)) | (((g << 3) | (g >> 2)) << 8) | (((r << 3) | (r >> 2)) << 16);
                }
                // The fourth byte is masked off: only the three colour channels are compared.
                ASSERT_EQ(PatternColor(out, x, y) & 0xFFFFFF, want) << x << "," << y;
            }
    }
    DeleteObject(b);
    ReleaseDC(nullptr, screen);
}

TEST_F(GdiBitmaps, GetDIBitsQueriesAndLineRanges) {
    HDC screen = GetDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(screen, 10, 6);
    BITMAPINFO bi{};
    // The header is otherwise zero, so its bit count of 0 turns the first call into a question
    // about the format, with no pixel buffer needed.
    bi.bmiHeader.biSize = 40;
    // Bit count 0: the bitmap's own format.
    EXPECT_NE(GetDIBits(screen, b, 0, 6, nullptr, &bi, DIB_RGB_COLORS), 0);
    EXPECT_EQ(bi.bmiHeader.biWidth, 10);
    EXPECT_EQ(bi.bmiHeader.biHeight, 6);
    EXPECT_EQ(bi.bmiHeader.biBitCount, 32);
    // 10 pixels of 4 bytes are 40 bytes a row, times 6 rows.
    EXPECT_EQ(bi.bmiHeader.biSizeImage, 240u);
    // A given format: biSizeImage for it.
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biSizeImage = 0;
    EXPECT_NE(GetDIBits(screen, b, 0, 6, nullptr, &bi, DIB_RGB_COLORS), 0);
    // 10 pixels of 3 bytes are 30 bytes, padded to 32 because DIB rows end on a 4-byte boundary.
    EXPECT_EQ(bi.bmiHeader.biSizeImage, 32u * 6);

    // Lines 2 and 3 counted from the bottom of a bottom-up DIB are rows 3 and 2.
    TestDib fill = MakeTestDib(10, 6, 24);
    for (int32_t r = 0; r < 6; ++r) std::memset(fill.Row(r), 10 * (r + 1), fill.stride);
    ASSERT_EQ(SetDIBits(screen, b, 0, 6, fill.Bits(), fill.Info(), DIB_RGB_COLORS), 6);
    TestDib out = MakeTestDib(10, 6, 24);
    EXPECT_EQ(GetDIBits(screen, b, 2, 2, out.Bits(), out.Info(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(out.Row(0)[0], 30);
    EXPECT_EQ(out.Row(1)[0], 40);
    // Past the end: only what is there.
    EXPECT_EQ(GetDIBits(screen, b, 4, 100, out.Bits(), out.Info(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(GetDIBits(screen, b, 6, 1, out.Bits(), out.Info(), DIB_RGB_COLORS), 0);
    // Failures: no DC, unknown bitmap, compressed output, palette colours.
    EXPECT_EQ(GetDIBits(nullptr, b, 0, 6, out.Bits(), out.Info(), DIB_RGB_COLORS), 0);
    EXPECT_EQ(GetDIBits(screen, nullptr, 0, 6, out.Bits(), out.Info(), DIB_RGB_COLORS), 0);
    EXPECT_EQ(GetDIBits(screen, b, 0, 6, out.Bits(), out.Info(), DIB_PAL_COLORS), 0);
    // This change stays in the header, so it comes after the calls that need a valid one.
    out.Header()->biCompression = BI_RLE8;
    EXPECT_EQ(GetDIBits(screen, b, 0, 6, out.Bits(), out.Info(), DIB_RGB_COLORS), 0);
    DeleteObject(b);
    ReleaseDC(nullptr, screen);
}

TEST_F(GdiBitmaps, SectionBitsAreTheBitmap) {
    TestDib d = MakeTestDib(4, 2, 32);  // bottom-up
    // Points into the section's own memory, which goes with the bitmap: it must not be used after
    // DeleteObject.
    uint32_t* bits = nullptr;
    HBITMAP sec = CreateDIBSection(nullptr, d.Info(), DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    ASSERT_NE(sec, nullptr);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits[0], 0u);  // zero-filled
    // Writing the memory changes what GDI reads: memory row 0 is the bottom row.
    bits[0] = 0x11223344;
    // Each row has 4 pixels, so index 4 starts the second stored row, which is the top one. That
    // is why the two indices change places in the read-back.
    bits[4] = 0x00ABCDEF;
    std::vector<uint32_t> px = ReadBack32(sec, 4, 2);
    EXPECT_EQ(px[4], 0x11223344u);
    EXPECT_EQ(px[0], 0x00ABCDEFu);
    // And what GDI writes shows in the memory.
    TestDib one = MakeTestDib(4, -2, 24);
    // The height of -2 makes this DIB top-down, so stored row 0 is the top row here, the reverse
    // of the section.
    one.Row(0)[0] = 7;  // top row, blue of pixel 0
    HDC screen = GetDC(nullptr);
    ASSERT_EQ(SetDIBits(screen, sec, 0, 2, one.Bits(), one.Info(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(bits[4], 7u);
    // The whole bitmap was replaced: the bottom row written earlier now has the source's black,
    // and its fourth byte is gone as well.
    EXPECT_EQ(bits[0], 0u);
    ReleaseDC(nullptr, screen);
    DeleteObject(sec);
}

TEST_F(GdiBitmaps, SectionsKeepTheirFormatAndTable) {
    HDC screen = GetDC(nullptr);
    for (int bits : {1, 4, 8}) {
        SCOPED_TRACE(bits);
        TestDib d = PatternDib(11, 4, bits, false);
        void* mem = nullptr;
        HBITMAP sec = CreateDIBSection(screen, d.Info(), DIB_RGB_COLORS, &mem, nullptr, 0);
        ASSERT_NE(sec, nullptr);
        ASSERT_EQ(SetDIBits(screen, sec, 0, 4, d.Bits(), d.Info(), DIB_RGB_COLORS), 4);
        // Same format: the indices are copied as they are.
        EXPECT_EQ(std::memcmp(mem, d.Bits(), d.stride * 4), 0);
        // Read at its own depth: its own table and indices.
        TestDib out = MakeTestDib(11, 4, bits);
        ASSERT_EQ(GetDIBits(screen, sec, 0, 4, out.Bits(), out.Info(), DIB_RGB_COLORS), 4);
        // The 4 is the size in bytes of one colour table entry, not the number of rows as in the
        // next check.
        EXPECT_EQ(std::memcmp(out.Colors(), d.Colors(), 4 * d.colorCount), 0);
        EXPECT_EQ(std::memcmp(out.Bits(), d.Bits(), d.stride * 4), 0);
        DeleteObject(sec);
    }
    // A 24-bit DIB written into an 8-bit section takes the nearest table entries.
    TestDib d8 = MakeTestDib(2, 1, 8, 3);
    // The pixels written below match no entry exactly. The first, red 250 and blue 10, is 50 and
    // 10 away from entry 1 but 250 away in red from black; the second, blue 180 and green 10, is
    // closest to entry 2.
    d8.Colors()[0] = Quad(0, 0, 0);
    d8.Colors()[1] = Quad(200, 0, 0);
    d8.Colors()[2] = Quad(0, 0, 200);
    void* mem = nullptr;
    HBITMAP sec = CreateDIBSection(screen, d8.Info(), DIB_RGB_COLORS, &mem, nullptr, 0);
    TestDib rgb = MakeTestDib(2, 1, 24);
    uint8_t* p = rgb.Row(0);
    p[0] = 10, p[1] = 0, p[2] = 250;  // reddish
    p[3] = 180, p[4] = 10, p[5] = 0;  // bluish
    SetDIBits(screen, sec, 0, 1, rgb.Bits(), rgb.Info(), DIB_RGB_COLORS);
    EXPECT_EQ(static_cast<uint8_t*>(mem)[0], 1);
    EXPECT_EQ(static_cast<uint8_t*>(mem)[1], 2);
    DeleteObject(sec);
    ReleaseDC(nullptr, screen);
}

TEST_F(GdiBitmaps, BitfieldSections) {
    // 5-6-5 section: pure red 0xF800 reads as red 255.
    std::vector<uint8_t> info(40 + 12);
    // With BI_BITFIELDS the three channel masks follow the 40-byte header directly, hence the 12
    // extra bytes.
    BITMAPINFOHEADER* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    h->biSize = 40;
    h->biWidth = 2;
    h->biHeight = 1;
    h->biPlanes = 1;
    h->biBitCount = 16;
    h->biCompression = BI_BITFIELDS;
    DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    std::memcpy(info.data() + 40, masks, 12);
    uint16_t* bits = nullptr;
    HBITMAP sec = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS,
                                   reinterpret_cast<void**>(&bits), nullptr, 0);
    ASSERT_NE(sec, nullptr);
    bits[0] = 0xF800;
    bits[1] = 0x07E0;
    std::vector<uint32_t> px = ReadBack32(sec, 2, 1);
    // Each field is widened to 8 bits: the full 5-bit red 31 and the full 6-bit green 63 both
    // become 255.
    EXPECT_EQ(px[0], 0x00FF0000u);
    EXPECT_EQ(px[1], 0x0000FF00u);
    DIBSECTION ds{};
    GetObject(sec, sizeof ds, &ds);
    EXPECT_EQ(ds.dsBitfields[0], 0xF800u);
    EXPECT_EQ(ds.dsBitfields[2], 0x001Fu);
    DeleteObject(sec);
    // Overlapping or broken masks are refused.
    masks[1] = 0x0FE0;
    // The array is only a local copy, so the changed mask must be written into the header block
    // again. 0x0FE0 shares bit 0x0800 with the red mask 0xF800.
    std::memcpy(info.data() + 40, masks, 12);
    EXPECT_EQ(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, nullptr,
                               nullptr, 0),
              nullptr);
}

TEST_F(GdiBitmaps, RefusedFormats) {
    TestDib d = MakeTestDib(4, 4, 24);
    // A non-null start value, so the first refusal must set the pointer to null itself to pass the
    // check.
    void* bits = reinterpret_cast<void*>(1);
    const struct {
        const char* what;
        void (*change)(BITMAPINFOHEADER*);
    } cases[] = {
        {"header size", [](BITMAPINFOHEADER* h) { h->biSize = 12; }},
        {"zero width", [](BITMAPINFOHEADER* h) { h->biWidth = 0; }},
        {"zero height", [](BITMAPINFOHEADER* h) { h->biHeight = 0; }},
        {"planes", [](BITMAPINFOHEADER* h) { h->biPlanes = 2; }},
        {"bit count", [](BITMAPINFOHEADER* h) { h->biBitCount = 12; }},
        {"RLE", [](BITMAPINFOHEADER* h) { h->biCompression = BI_RLE8; }},
        {"bitfields at 24 bits", [](BITMAPINFOHEADER* h) { h->biCompression = BI_BITFIELDS; }},
        {"over 2 GB", [](BITMAPINFOHEADER* h) { h->biWidth = 40000, h->biHeight = 40000; }},
    };
    HDC screen = GetDC(nullptr);
    for (const auto& c : cases) {
        // Each case damages a fresh copy, so exactly one thing is wrong at a time and no change
        // carries over.
        TestDib bad = d;
        c.change(bad.Header());
        EXPECT_EQ(CreateDIBSection(nullptr, bad.Info(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << c.what;
        EXPECT_EQ(bits, nullptr) << c.what;
        // The first header is the valid one, so the refusal must come from the description of the
        // source pixels.
        EXPECT_EQ(CreateDIBitmap(screen, d.Header(), CBM_INIT, bad.Bits(), bad.Info(), DIB_RGB_COLORS), nullptr)
            << c.what;
    }
    EXPECT_EQ(CreateDIBSection(nullptr, d.Info(), DIB_PAL_COLORS, &bits, nullptr, 0), nullptr);
    // Any non-null value will do for the section handle: sections backed by a file mapping are
    // refused.
    EXPECT_EQ(CreateDIBSection(nullptr, d.Info(), DIB_RGB_COLORS, &bits, reinterpret_cast<HANDLE>(8), 0), nullptr);
    EXPECT_EQ(CreateDIBitmap(screen, nullptr, CBM_INIT, d.Bits(), d.Info(), DIB_RGB_COLORS), nullptr);
    EXPECT_EQ(CreateDIBitmap(screen, d.Header(), CBM_INIT, nullptr, d.Info(), DIB_RGB_COLORS), nullptr);
    // Without CBM_INIT only the header's size counts.
    HBITMAP blank = CreateDIBitmap(screen, d.Header(), 0, nullptr, nullptr, DIB_RGB_COLORS);
    // No pixels and no description were passed, and the bitmap is still made, unlike the calls
    // above that ask for initialisation.
    ASSERT_NE(blank, nullptr);
    DeleteObject(blank);
    ReleaseDC(nullptr, screen);
}

TEST_F(GdiBitmaps, FailureHooksOfBitmapCalls) {
    TestDib d = MakeTestDib(2, 2, 24);
    HDC screen = GetDC(nullptr);
    // Arms one failure for the named call. It is used up by the next such call, as the two
    // GetDIBits calls at the end show: the first returns 0, the second both lines.
    Win32CompatFailNext("CreateDIBitmap");
    EXPECT_EQ(CreateDIBitmap(screen, d.Header(), CBM_INIT, d.Bits(), d.Info(), DIB_RGB_COLORS), nullptr);
    void* bits = nullptr;
    Win32CompatFailNext("CreateDIBSection");
    EXPECT_EQ(CreateDIBSection(screen, d.Info(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    // A section without memory: the handle is there, the pointer is NULL.
    Win32CompatFailNext("CreateDIBSection:bits");
    HBITMAP sec = CreateDIBSection(screen, d.Info(), DIB_RGB_COLORS, &bits, nullptr, 0);
    EXPECT_NE(sec, nullptr);
    EXPECT_EQ(bits, nullptr);
    Win32CompatFailNext("GetDIBits");
    EXPECT_EQ(GetDIBits(screen, sec, 0, 2, d.Bits(), d.Info(), DIB_RGB_COLORS), 0);
    // The section has no pointer to hand out, yet its lines can still be read.
    EXPECT_EQ(GetDIBits(screen, sec, 0, 2, d.Bits(), d.Info(), DIB_RGB_COLORS), 2);
    DeleteObject(sec);
    ReleaseDC(nullptr, screen);
}

TEST_F(GdiBitmaps, MonochromeBitmaps) {
    // CreateBitmap rows are padded to 2 bytes; 1 is white.
    const uint8_t rows[2][2] = {{0xA0, 0x00}, {0x40, 0x00}};
    // The highest bit is the leftmost pixel: 0xA0 starts with 1, 0, 1 and 0x40 with 0, 1, 0. The
    // second byte of each row is padding.
    HBITMAP mono = CreateBitmap(3, 2, 1, 1, rows);
    ASSERT_NE(mono, nullptr);
    std::vector<uint32_t> px = ReadBack32(mono, 3, 2);
    EXPECT_EQ(px, (std::vector<uint32_t>{0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF, 0}));
    // Colours written into a monochrome bitmap become black or white by brightness.
    TestDib d = MakeTestDib(4, -1, 24);
    // In blue, green, red order the third colour is a bright yellow and turns white; the fourth is
    // a dark blue and turns black.
    const uint8_t bgr[4][3] = {{0, 0, 0}, {255, 255, 255}, {40, 200, 240}, {200, 30, 30}};
    std::memcpy(d.Row(0), bgr, 12);
    HDC screen = GetDC(nullptr);
    HBITMAP m2 = CreateBitmap(4, 1, 1, 1, nullptr);
    SetDIBits(screen, m2, 0, 1, d.Bits(), d.Info(), DIB_RGB_COLORS);
    px = ReadBack32(m2, 4, 1);
    EXPECT_EQ(px, (std::vector<uint32_t>{0, 0xFFFFFF, 0xFFFFFF, 0}));
    // Into 1-bit DIBs: a black-and-white table.
    TestDib out = MakeTestDib(4, 1, 1);
    ASSERT_EQ(GetDIBits(screen, m2, 0, 1, out.Bits(), out.Info(), DIB_RGB_COLORS), 1);
    EXPECT_EQ(out.Colors()[0].rgbRed, 0);
    EXPECT_EQ(out.Colors()[1].rgbRed, 255);
    // The pixels black, white, white, black are the bits 0110 at the high end of the byte, which
    // is 0x60.
    EXPECT_EQ(out.Row(0)[0], 0x60);
    DeleteObject(mono);
    DeleteObject(m2);
    ReleaseDC(nullptr, screen);
}

TEST_F(GdiBitmaps, LowDepthScreensReduceColours) {
    // 16-bit screen: 5-5-5.
    Win32CompatSetScreen(64, 64, 16, FALSE);
    // The DC is fetched after the screen is set, and the second half releases it and fetches a new
    // one for the same reason.
    HDC screen = GetDC(nullptr);
    TestDib d = MakeTestDib(1, 1, 24);
    d.Row(0)[0] = 0x0F;
    d.Row(0)[1] = 0x80;
    d.Row(0)[2] = 0xFF;
    HBITMAP b = CreateDIBitmap(screen, d.Header(), CBM_INIT, d.Bits(), d.Info(), DIB_RGB_COLORS);
    // Blue 0x0F keeps 1 of 31 and reads back as 8, green 0x80 keeps 16 and reads back as 0x84, and
    // red stays 0xFF.
    EXPECT_EQ(ReadBack32(b, 1, 1)[0], 0x00FF8408u);
    TestDib out = MakeTestDib(1, 1, 16);
    GetDIBits(screen, b, 0, 1, out.Bits(), out.Info(), DIB_RGB_COLORS);
    // Joins the two stored bytes, low byte first, into the 5-5-5 word: red 31, green 16, blue 1.
    EXPECT_EQ(out.Row(0)[0] | (out.Row(0)[1] << 8), (31 << 10) | (16 << 5) | 1);
    DeleteObject(b);
    ReleaseDC(nullptr, screen);

    // 8-bit palette screen: the nearest system palette colour.
    Win32CompatSetScreen(64, 64, 8, TRUE);
    screen = GetDC(nullptr);
    d.Row(0)[0] = 10;   // blue
    d.Row(0)[1] = 20;   // green
    d.Row(0)[2] = 250;  // red: nearest static colour is pure red
    b = CreateDIBitmap(screen, d.Header(), CBM_INIT, d.Bits(), d.Info(), DIB_RGB_COLORS);
    BITMAP bm{};
    GetObject(b, sizeof bm, &bm);
    // The bitmap now takes the palette screen's depth, though the same 24-bit DIB is the source.
    EXPECT_EQ(bm.bmBitsPixel, 8);
    EXPECT_EQ(ReadBack32(b, 1, 1)[0], 0x00FF0000u);
    DeleteObject(b);
    ReleaseDC(nullptr, screen);
}

}  // namespace
