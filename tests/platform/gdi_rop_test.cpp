// The software GDI: the raster operations SRCCOPY, NOTSRCCOPY, SRCAND and
// SRCPAINT of BitBlt over every pairing of monochrome and colour surfaces,
// with text and background colours other than the defaults on both DCs.
#include "gdi_test_support.h"

namespace {

using GdiRop = GdiTest;

constexpr COLORREF kSourceBk = RGB(200, 100, 50);
constexpr COLORREF kSourceText = RGB(1, 2, 3);
constexpr COLORREF kDestBk = RGB(250, 128, 6);
constexpr COLORREF kDestText = RGB(12, 34, 56);

uint32_t Bgrx(COLORREF c) { return GetBValue(c) | (GetGValue(c) << 8) | (static_cast<uint32_t>(GetRValue(c)) << 16); }

// A 4 x 1 surface in a memory DC: a top-down 32-bit section or a monochrome
// bitmap, with the given text and background colours.
struct Surface {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
    bool mono;
    Surface(bool monochrome, COLORREF text, COLORREF bk) : mono(monochrome) {
        if (mono) {
            bitmap = CreateBitmap(4, 1, 1, 1, nullptr);
        } else {
            TestDib d = MakeTestDib(4, -1, 32);
            bitmap = CreateDIBSection(nullptr, d.Info(), DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        }
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
        SetTextColor(dc, text);
        SetBkColor(dc, bk);
    }
    ~Surface() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // Pixel values: the 32-bit word of a section, 0 or 1 for monochrome.
    void Set(const uint32_t (&v)[4]) {
        if (!mono) {
            for (int i = 0; i < 4; ++i) bits[i] = v[i];
            return;
        }
        // Monochrome rows padded to 2 bytes, most significant bit first.
        uint8_t row[2] = {0, 0};
        for (int i = 0; i < 4; ++i)
            if (v[i]) row[0] |= static_cast<uint8_t>(0x80 >> i);
        SelectObject(dc, old);
        SetBitmapBitsLike(row);
        old = SelectObject(dc, bitmap);
    }
    std::vector<uint32_t> Get() {
        if (!mono) return std::vector<uint32_t>(bits, bits + 4);
        SelectObject(dc, old);
        std::vector<uint32_t> px = ReadBack32(bitmap, 4, 1);
        old = SelectObject(dc, bitmap);
        for (uint32_t& p : px) p = p ? 1u : 0u;
        return px;
    }

private:
    // Writes the row through a 1-bit DIB whose table is black, white.
    void SetBitmapBitsLike(const uint8_t* row) {
        TestDib d = MakeTestDib(4, 1, 1);
        d.Colors()[0] = Quad(0, 0, 0);
        d.Colors()[1] = Quad(255, 255, 255);
        d.Row(0)[0] = row[0];
        HDC screen = GetDC(nullptr);
        EXPECT_EQ(SetDIBits(screen, bitmap, 0, 1, d.Bits(), d.Info(), DIB_RGB_COLORS), 1);
        ReleaseDC(nullptr, screen);
    }
};

TEST_F(GdiRop, TruthTablesOfEveryMonoAndColourPairing) {
    const uint32_t colourSource[4] = {Bgrx(kSourceBk), 0x00123456, 0x00000000, 0x00FFFFFF};
    const uint32_t colourDest[4] = {0x00F0F0F0, 0x000F0F0F, 0x00FF00FF, 0x00808080};
    const uint32_t monoSource[4] = {0, 1, 0, 1};
    const uint32_t monoDest[4] = {0, 0, 1, 1};
    const DWORD rops[] = {SRCCOPY, NOTSRCCOPY, SRCAND, SRCPAINT};
    for (bool fromMono : {false, true})
        for (bool toMono : {false, true})
            for (DWORD rop : rops) {
                SCOPED_TRACE(testing::Message() << (fromMono ? "mono" : "colour") << " -> "
                                                << (toMono ? "mono" : "colour") << " rop " << std::hex << rop);
                Surface src(fromMono, kSourceText, kSourceBk);
                Surface dst(toMono, kDestText, kDestBk);
                src.Set(fromMono ? monoSource : colourSource);
                dst.Set(toMono ? monoDest : colourDest);
                ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, rop));
                const std::vector<uint32_t> got = dst.Get();
                for (int i = 0; i < 4; ++i) {
                    // The source in the destination's values first.
                    uint32_t s;
                    if (fromMono == toMono)
                        s = fromMono ? monoSource[i] : colourSource[i];
                    else if (toMono)  // the source DC's background colour gives 1
                        s = colourSource[i] == Bgrx(kSourceBk) ? 1u : 0u;
                    else  // 0 takes the destination's text colour, 1 its background
                        s = monoSource[i] ? Bgrx(kDestBk) : Bgrx(kDestText);
                    const uint32_t d = toMono ? monoDest[i] : colourDest[i];
                    const uint32_t mask = toMono ? 1u : 0xFFFFFFFFu;
                    const uint32_t want = rop == SRCCOPY      ? s
                                          : rop == NOTSRCCOPY ? ~s & mask
                                          : rop == SRCAND     ? s & d
                                                              : s | d;
                    EXPECT_EQ(got[static_cast<size_t>(i)], want) << "pixel " << i;
                }
            }
}

// Into monochrome a 32-bit pixel matches the background colour only with a
// fourth byte of 0; between 16-bit sections of one layout the words combine
// as they are, the unused top bit of 5-5-5 included.
TEST_F(GdiRop, FourthBytesAndUnusedBits) {
    Surface src(false, kSourceText, kSourceBk);
    Surface mono(true, kDestText, kDestBk);
    src.Set({Bgrx(kSourceBk), Bgrx(kSourceBk) | 0x80000000u, 0, Bgrx(kSourceBk) | 0x01000000u});
    mono.Set({0, 0, 0, 0});
    ASSERT_TRUE(BitBlt(mono.dc, 0, 0, 4, 1, src.dc, 0, 0, SRCPAINT));
    EXPECT_EQ(mono.Get(), (std::vector<uint32_t>{1, 0, 0, 0}));

    TestDib d = MakeTestDib(2, -1, 16);
    uint16_t *a = nullptr, *b = nullptr;
    HBITMAP sa = CreateDIBSection(nullptr, d.Info(), DIB_RGB_COLORS, reinterpret_cast<void**>(&a), nullptr, 0);
    HBITMAP sb = CreateDIBSection(nullptr, d.Info(), DIB_RGB_COLORS, reinterpret_cast<void**>(&b), nullptr, 0);
    HDC da = CreateCompatibleDC(nullptr), db = CreateCompatibleDC(nullptr);
    HGDIOBJ oa = SelectObject(da, sa), ob = SelectObject(db, sb);
    const struct {
        DWORD rop;
        uint16_t want[2];
    } cases[] = {{NOTSRCCOPY, {0x7FFE, 0x8000}}, {SRCAND, {0x8000, 0x0001}}, {SRCPAINT, {0x8F0F, 0x7FFF}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.rop);
        a[0] = 0x8001, a[1] = 0x7FFF;
        b[0] = 0x8F0E, b[1] = 0x0001;
        ASSERT_TRUE(BitBlt(db, 0, 0, 2, 1, da, 0, 0, c.rop));
        EXPECT_EQ(b[0], c.want[0]);
        EXPECT_EQ(b[1], c.want[1]);
    }
    SelectObject(da, oa);
    SelectObject(db, ob);
    DeleteDC(da);
    DeleteDC(db);
    DeleteObject(sa);
    DeleteObject(sb);
}

// On palette surfaces the operations combine indices: with black at index 0
// and white at the last index, the masks of a transparent blit work.
TEST_F(GdiRop, PaletteSectionsCombineIndices) {
    TestDib d = MakeTestDib(4, -1, 4);
    for (uint32_t i = 0; i < 16; ++i) d.Colors()[i] = Quad(static_cast<uint8_t>(i * 17), 0, static_cast<uint8_t>(255 - i * 17));
    d.Colors()[0] = Quad(0, 0, 0);
    d.Colors()[15] = Quad(255, 255, 255);
    uint8_t* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, d.Info(), DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    ASSERT_TRUE(section);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, section);
    Surface mask(true, RGB(0, 0, 0), RGB(255, 255, 255));
    mask.Set({1, 0, 1, 0});
    const struct {
        DWORD rop;
        uint8_t want[2];
    } cases[] = {
        {SRCAND, {0x50, 0x90}},   // white keeps the index, black clears it
        {SRCPAINT, {0xF7, 0xF3}}, // white sets every bit, black keeps
        {NOTSRCCOPY, {0x0F, 0x0F}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.rop);
        bits[0] = 0x57;  // indices 5, 7, 9, 3
        bits[1] = 0x93;
        ASSERT_TRUE(BitBlt(dc, 0, 0, 4, 1, mask.dc, 0, 0, c.rop));
        EXPECT_EQ(bits[0], c.want[0]);
        EXPECT_EQ(bits[1], c.want[1]);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(section);
}

std::vector<uint32_t> Colours(std::vector<uint32_t> px) {
    for (uint32_t& p : px) p &= 0x00FFFFFFu;
    return px;
}

// Device-dependent bitmaps of the screen's depths and the clipping and
// mapped (stretched) forms take the same operations.
TEST_F(GdiRop, DeviceBitmapsClippingAndMapping) {
    for (int depth : {16, 24, 32}) {
        SCOPED_TRACE(depth);
        Win32CompatSetScreen(64, 64, depth, FALSE);
        HDC screen = GetDC(nullptr);
        HBITMAP ddb = CreateCompatibleBitmap(screen, 3, 1);
        HDC dc = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(dc, ddb);
        Surface src(false, kSourceText, kSourceBk);
        // 0xF7 and 0x08 are complements that 5-bit fields hold exactly.
        src.Set({0x00F7F7F7, 0x00080808, 0x00FFFFFF, 0});
        ASSERT_TRUE(BitBlt(dc, 0, 0, 3, 1, src.dc, 0, 0, SRCCOPY));
        // Shifted by one: pixel 0 keeps its value, the source runs past the
        // destination's end.
        ASSERT_TRUE(BitBlt(dc, 1, 0, 4, 1, src.dc, 0, 0, NOTSRCCOPY));
        SelectObject(dc, old);
        // (The fourth byte of a 32-bit bitmap is inverted too; colours only here.)
        EXPECT_EQ(Colours(ReadBack32(ddb, 3, 1)), (std::vector<uint32_t>{0x00F7F7F7, 0x00080808, 0x00F7F7F7}));
        // Under a mapping that doubles x the blit is stretched: the black
        // source pixel 3 ANDed over pixels 0 and 1, SRCPAINT of white on 2.
        SelectObject(dc, ddb);
        SetMapMode(dc, MM_ANISOTROPIC);
        ASSERT_TRUE(SetViewportExtEx(dc, 2, 1, nullptr));
        ASSERT_TRUE(BitBlt(dc, 0, 0, 1, 1, src.dc, 3, 0, SRCAND));
        SetMapMode(dc, MM_TEXT);
        ASSERT_TRUE(BitBlt(dc, 2, 0, 1, 1, src.dc, 2, 0, SRCPAINT));
        SelectObject(dc, old);
        EXPECT_EQ(Colours(ReadBack32(ddb, 3, 1)), (std::vector<uint32_t>{0, 0, 0x00FFFFFF}));
        DeleteDC(dc);
        DeleteObject(ddb);
        ReleaseDC(nullptr, screen);
    }
}

}  // namespace
