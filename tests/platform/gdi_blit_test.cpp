// The software GDI: BitBlt (clipping, overlap, monochrome rules, sections).
#include "gdi_test_support.h"

namespace {

using GdiBlit = GdiTest;

// A top-down 32-bit section whose pixel (x, y) is (y << 8) | x + 1, with its DC.
struct SectionDC {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
    int32_t w, h;
    SectionDC(int32_t width, int32_t height, bool pattern) : w(width), h(height) {
        TestDib d = MakeTestDib(w, -h, 32);
        bitmap = CreateDIBSection(nullptr, d.Info(), DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
        if (pattern)
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) bits[y * w + x] = (static_cast<uint32_t>(y) << 8) | (x + 1);
    }
    ~SectionDC() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    uint32_t At(int32_t x, int32_t y) const { return bits[y * w + x]; }
};

uint32_t Pattern(int32_t x, int32_t y) { return (static_cast<uint32_t>(y) << 8) | (x + 1); }

TEST_F(GdiBlit, ClipsToBothSurfaces) {
    SectionDC src(6, 5, true);
    const struct {
        int x, y, w, h, sx, sy;
    } cases[] = {
        {0, 0, 6, 5, 0, 0},      // whole
        {2, 1, 10, 10, 0, 0},    // beyond the destination
        {-2, -1, 4, 4, 0, 0},    // negative destination
        {0, 0, 6, 5, 3, 2},      // source runs out
        {1, 1, 3, 3, -2, -1},    // negative source
        {0, 0, 6, 5, 10, 10},    // source entirely outside
        {7, 0, 3, 3, 0, 0},      // destination entirely outside
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h << " from " << c.sx << ","
                                        << c.sy);
        SectionDC dst(6, 5, false);
        for (int32_t i = 0; i < 30; ++i) dst.bits[i] = 0xEE;
        ASSERT_TRUE(BitBlt(dst.dc, c.x, c.y, c.w, c.h, src.dc, c.sx, c.sy, SRCCOPY));
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 6; ++x) {
                int32_t sx = x - c.x + c.sx, sy = y - c.y + c.sy;
                bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h && sx >= 0 && sx < 6 &&
                              sy >= 0 && sy < 5;
                // Pixels without a source stay as they were.
                ASSERT_EQ(dst.At(x, y), inside ? Pattern(sx, sy) : 0xEEu) << x << "," << y;
            }
    }
}

TEST_F(GdiBlit, OverlappingCopiesWithinOneSurface) {
    for (int dir = 0; dir < 4; ++dir) {
        SCOPED_TRACE(dir);
        SectionDC s(8, 8, true);
        const int dx = dir == 0 ? 2 : dir == 1 ? -2 : 0, dy = dir == 2 ? 3 : dir == 3 ? -3 : 0;
        ASSERT_TRUE(BitBlt(s.dc, 2 + dx, 3 + dy, 4, 2, s.dc, 2, 3, SRCCOPY));
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 4; ++x) ASSERT_EQ(s.At(2 + dx + x, 3 + dy + y), Pattern(2 + x, 3 + y));
    }
    // Scrolling down a row copies every row from the one above it.
    SectionDC s(3, 4, true);
    ASSERT_TRUE(BitBlt(s.dc, 0, 1, 3, 3, s.dc, 0, 0, SRCCOPY));
    for (int32_t y = 1; y < 4; ++y)
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(s.At(x, y), Pattern(x, y - 1));
}

TEST_F(GdiBlit, ScreenMemoryAndFailures) {
    HDC screen = GetDC(nullptr);
    SectionDC src(4, 4, true);
    // Draw onto the screen and read it back through a compatible bitmap.
    ASSERT_TRUE(BitBlt(screen, 100, 50, 4, 4, src.dc, 0, 0, SRCCOPY));
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP b = CreateCompatibleBitmap(screen, 4, 4);
    HGDIOBJ old = SelectObject(mem, b);
    ASSERT_TRUE(BitBlt(mem, 0, 0, 4, 4, screen, 100, 50, SRCCOPY));
    SelectObject(mem, old);
    std::vector<uint32_t> px = ReadBack32(b, 4, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(px[y * 4 + x], Pattern(x, y));
    // Zero extents draw nothing but succeed; other operations, bad DCs and
    // the hook fail.
    EXPECT_TRUE(BitBlt(screen, 0, 0, 0, 5, src.dc, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(screen, 0, 0, 4, 4, src.dc, 0, 0, 0x00660046 /* SRCINVERT */));
    EXPECT_FALSE(BitBlt(screen, 0, 0, 4, 4, nullptr, 0, 0, SRCCOPY));
    Win32CompatFailNext("BitBlt");
    EXPECT_FALSE(BitBlt(screen, 0, 0, 4, 4, src.dc, 0, 0, SRCCOPY));
    DeleteObject(b);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

TEST_F(GdiBlit, MonochromeConversions) {
    SectionDC colour(3, 1, false);
    colour.bits[0] = 0x00FFFFFF;  // the background colour (white)
    colour.bits[1] = 0x00FEFFFF;  // almost white
    colour.bits[2] = 0x00000000;
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP mono = CreateBitmap(3, 1, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(mem, mono);
    // Into monochrome: only the source's background colour becomes white.
    ASSERT_TRUE(BitBlt(mem, 0, 0, 3, 1, colour.dc, 0, 0, SRCCOPY));
    SelectObject(mem, old);
    EXPECT_EQ(ReadBack32(mono, 3, 1), (std::vector<uint32_t>{0xFFFFFF, 0, 0}));
    // Out of monochrome: white gives the background, black the text colour.
    SelectObject(mem, mono);
    SectionDC back(3, 1, false);
    ASSERT_TRUE(BitBlt(back.dc, 0, 0, 3, 1, mem, 0, 0, SRCCOPY));
    EXPECT_EQ(back.bits[0], 0x00FFFFFFu);
    EXPECT_EQ(back.bits[1], 0u);
    SelectObject(mem, old);
    DeleteObject(mono);
    DeleteDC(mem);
}

TEST_F(GdiBlit, SectionBitsSeenThroughTheHandle) {
    SectionDC s(2, 2, false);
    // The caller writes the memory; a blit out of the section sees it at once.
    s.bits[3] = 0x00123456;
    SectionDC t(2, 2, false);
    ASSERT_TRUE(BitBlt(t.dc, 0, 0, 2, 2, s.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(t.bits[3], 0x00123456u);
    // A blit into a section shows in its memory.
    ASSERT_TRUE(BitBlt(s.dc, 0, 0, 1, 1, t.dc, 1, 1, SRCCOPY));
    EXPECT_EQ(s.bits[0], 0x00123456u);
}

}  // namespace

namespace {

// Between 16-bit 5-5-5 sections the words are copied as they are, bit 15
// included; into another layout (5-6-5) the colour is converted and the
// unused bit has no place.
TEST_F(GdiBlit, SixteenBitSectionsOfOneLayoutCopyTheirWords) {
    const uint16_t words[4] = {0x8001, 0x7FFF, 0xFC1F, 0x0000};
    auto make = [](bool bitfields565, uint16_t** bits) {
        std::vector<uint8_t> info(40 + 12, 0);
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
        h->biSize = 40;
        h->biWidth = 4;
        h->biHeight = -2;
        h->biPlanes = 1;
        h->biBitCount = 16;
        h->biCompression = bitfields565 ? BI_BITFIELDS : BI_RGB;
        const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
        if (bitfields565) std::memcpy(info.data() + 40, masks, sizeof masks);
        return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS,
                                reinterpret_cast<void**>(bits), nullptr, 0);
    };
    uint16_t *srcBits = nullptr, *sameBits = nullptr, *otherBits = nullptr;
    HBITMAP src = make(false, &srcBits), same = make(false, &sameBits), other = make(true, &otherBits);
    ASSERT_TRUE(src && same && other);
    std::memcpy(srcBits, words, sizeof words);
    std::memcpy(srcBits + 4, words, sizeof words);
    HDC s = CreateCompatibleDC(nullptr), d = CreateCompatibleDC(nullptr);
    HGDIOBJ oldS = SelectObject(s, src), oldD = SelectObject(d, same);
    ASSERT_TRUE(BitBlt(d, 0, 0, 4, 2, s, 0, 0, SRCCOPY));
    EXPECT_EQ(std::memcmp(sameBits, srcBits, 16), 0);
    // Within one section: row 0 onto row 1, one pixel to the right.
    ASSERT_TRUE(BitBlt(d, 1, 1, 3, 1, d, 0, 0, SRCCOPY));
    EXPECT_EQ(sameBits[4], 0x8001);
    EXPECT_EQ(sameBits[5], 0x8001);
    EXPECT_EQ(sameBits[6], 0x7FFF);
    EXPECT_EQ(sameBits[7], 0xFC1F);
    SelectObject(d, other);
    ASSERT_TRUE(BitBlt(d, 0, 0, 4, 1, s, 0, 0, SRCCOPY));
    EXPECT_EQ(otherBits[0], 0x0001) << "blue 1 of 31 stays blue 1 of 31";
    EXPECT_EQ(otherBits[1], 0xFFFF) << "white";
    SelectObject(s, oldS);
    SelectObject(d, oldD);
    DeleteDC(s);
    DeleteDC(d);
    DeleteObject(src);
    DeleteObject(same);
    DeleteObject(other);
}

}  // namespace
