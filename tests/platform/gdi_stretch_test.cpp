// The software GDI's DIB transfers: StretchDIBits (depths, row order,
// mirroring, cropping from the lower-left, clipping, stretch modes),
// SetDIBitsToDevice, StretchBlt and PATCOPY.
#include "gdi_draw_test_support.h"

namespace {

using GdiStretch = GdiTest;

// Bottom-up and top-down DIBs of every depth land upright and exact.
TEST_F(GdiStretch, EveryDepthAndRowOrder) {
    const int w = 9, h = 4;
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(testing::Message() << bits << (topDown ? " top-down" : " bottom-up"));
            TestDib dib = PatternDib(w, h, bits, topDown);
            Canvas c(12, 6);
            EXPECT_EQ(StretchDIBits(c.dc, 1, 1, w, h, 0, 0, w, h, dib.Bits(), dib.Info(), DIB_RGB_COLORS, SRCCOPY), h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) ASSERT_EQ(c.At(x + 1, y + 1), PatternColor(dib, x, y) & 0xFFFFFF) << x << "," << y;
            EXPECT_EQ(c.At(0, 0), kGrey);
            EXPECT_EQ(c.At(10, 5), kGrey);
        }
    }
}

TEST_F(GdiStretch, BitfieldSources) {
    // 5-6-5 and a 32-bit layout with red in the top byte.
    struct Layout {
        int bits;
        DWORD masks[3];
        uint32_t pixel;
        uint32_t expected;
    };
    const Layout layouts[] = {{16, {0xF800, 0x07E0, 0x001F}, 0xF81F, 0xFF00FF},
                              {32, {0xFF000000, 0x00FF0000, 0x0000FF00}, 0x12345600, 0x123456}};
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.bits);
        std::vector<uint8_t> block(40 + 12 + 4, 0);
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
        h->biSize = 40;
        h->biWidth = 1;
        h->biHeight = 1;
        h->biPlanes = 1;
        h->biBitCount = static_cast<WORD>(l.bits);
        h->biCompression = BI_BITFIELDS;
        std::memcpy(block.data() + 40, l.masks, 12);
        std::memcpy(block.data() + 52, &l.pixel, l.bits / 8);
        Canvas c(2, 1);
        EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 1, 1, 0, 0, 1, 1, block.data() + 52,
                                reinterpret_cast<BITMAPINFO*>(block.data()), DIB_RGB_COLORS, SRCCOPY),
                  1);
        EXPECT_EQ(c.At(0, 0), l.expected);
    }
}

// The source rectangle is measured from the lower-left corner; negative
// sizes mirror, covering [start + size + 1, start + 1); what falls outside
// the DIB or the surface is left alone.
TEST_F(GdiStretch, GeometryCases) {
    const int w = 5, h = 3;
    TestDib dib = PatternDib(w, h, 24, false);
    const struct {
        const char* name;
        int x, y, dw, dh, sx, sy, sw, sh;
        int fromX, fromY, stepX, stepY;  // destination (x0 + i, y0 + j) shows source (fromX + i*stepX, fromY + j*stepY)
        int cols, rows;
    } cases[] = {
        {"same", 1, 1, 5, 3, 0, 0, 5, 3, 0, 0, 1, 1, 5, 3},
        // (1, 0) from the lower-left, 2 high: rows 1 and 2 of three from the top.
        {"crop from the lower-left", 1, 1, 2, 2, 1, 0, 2, 2, 1, 1, 1, 1, 2, 2},
        {"mirror destination", 5, 1, -5, 3, 0, 0, 5, 3, 4, 0, -1, 1, 5, 3},
        {"mirror source", 1, 1, 5, 3, 4, 0, -5, 3, 4, 0, -1, 1, 5, 3},
        {"flip destination", 1, 3, 5, -3, 0, 0, 5, 3, 0, 2, 1, -1, 5, 3},
        {"clipped", -2, -1, 5, 3, 0, 0, 5, 3, 2, 1, 1, 1, 3, 2},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        Canvas c(8, 5);
        EXPECT_EQ(StretchDIBits(c.dc, t.x, t.y, t.dw, t.dh, t.sx, t.sy, t.sw, t.sh, dib.Bits(), dib.Info(),
                                DIB_RGB_COLORS, SRCCOPY),
                  h);
        const int x0 = std::max(t.dw < 0 ? t.x + t.dw + 1 : t.x, 0), y0 = std::max(t.dh < 0 ? t.y + t.dh + 1 : t.y, 0);
        int drawn = 0;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 8; ++x) {
                const int i = x - x0, j = y - y0;
                if (i >= 0 && i < t.cols && j >= 0 && j < t.rows) {
                    ASSERT_EQ(c.At(x, y), PatternColor(dib, t.fromX + i * t.stepX, t.fromY + j * t.stepY)) << x << "," << y;
                    ++drawn;
                } else {
                    ASSERT_EQ(c.At(x, y), kGrey) << x << "," << y;
                }
            }
        EXPECT_EQ(drawn, t.cols * t.rows);
    }
}

TEST_F(GdiStretch, StretchModesCombineDroppedPixels) {
    // Four pixels in one row shrunk to two; and a row doubled.
    TestDib dib = MakeTestDib(4, 1, 32);
    const uint32_t px[4] = {0x00F0F0F0, 0x000F0FFF, 0x00101010, 0x00303030};
    std::memcpy(dib.Bits(), px, sizeof px);
    const struct {
        int mode;
        uint32_t left, right;
    } cases[] = {{BLACKONWHITE, 0xF0F0F0 & 0x0F0FFF, 0x101010 & 0x303030},
                 {WHITEONBLACK, 0xF0F0F0 | 0x0F0FFF, 0x101010 | 0x303030},
                 {COLORONCOLOR, 0x0F0FFF, 0x303030},  // the last pixel of each pair
                 {HALFTONE, 0x8080F8, 0x202020}};  // rounded averages
    for (const auto& m : cases) {
        SCOPED_TRACE(m.mode);
        Canvas c(3, 1);
        SetStretchBltMode(c.dc, m.mode);
        EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 2, 1, 0, 0, 4, 1, dib.Bits(), dib.Info(), DIB_RGB_COLORS, SRCCOPY), 1);
        EXPECT_EQ(c.At(0, 0), m.left);
        EXPECT_EQ(c.At(1, 0), m.right);
        EXPECT_EQ(c.At(2, 0), kGrey);
        // Enlarging repeats pixels in every mode (the centre of each
        // destination pixel picks its source).
        Canvas big(7, 1);
        SetStretchBltMode(big.dc, m.mode);
        StretchDIBits(big.dc, 0, 0, 7, 1, 0, 0, 3, 1, dib.Bits(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
        const uint32_t expected[7] = {px[0], px[0], px[1], px[1], px[1], px[2], px[2]};
        for (int x = 0; x < 7; ++x) EXPECT_EQ(big.At(x, 0), expected[x] & 0xFFFFFF) << x;
    }
}

TEST_F(GdiStretch, HugeDestinationsMapEachVisiblePixel) {
    TestDib dib = MakeTestDib(2, 1, 32);
    const uint32_t px[2] = {0x00112233, 0x00445566};
    std::memcpy(dib.Bits(), px, sizeof px);
    for (int mode : {BLACKONWHITE, COLORONCOLOR, HALFTONE}) {
        Canvas c(3, 2);
        SetStretchBltMode(c.dc, mode);
        // The middle of the destination falls between pixels 1 and 2 of the canvas.
        EXPECT_EQ(StretchDIBits(c.dc, -999999999, 0, 2000000000, 2, 0, 0, 2, 1, dib.Bits(), dib.Info(), DIB_RGB_COLORS,
                                SRCCOPY),
                  1);
        EXPECT_EQ(c.Picture(), "xxx/xxx");
        EXPECT_EQ(c.At(0, 0), 0x112233u);
        EXPECT_EQ(c.At(1, 1), 0x445566u);
        EXPECT_EQ(c.At(2, 0), 0x445566u);
    }
}

TEST_F(GdiStretch, RefusedArguments) {
    TestDib dib = PatternDib(4, 2, 8, false);
    Canvas c(4, 2);
    auto call = [&](const BITMAPINFO* info, UINT usage, DWORD rop, int sw, int sh) {
        return StretchDIBits(c.dc, 0, 0, 4, 2, 0, 0, sw, sh, dib.Bits(), info, usage, rop);
    };
    EXPECT_EQ(call(dib.Info(), DIB_PAL_COLORS, SRCCOPY, 4, 2), 0);
    EXPECT_EQ(call(dib.Info(), DIB_RGB_COLORS, PATCOPY, 4, 2), 0);
    EXPECT_EQ(call(dib.Info(), DIB_RGB_COLORS, SRCCOPY, 0, 2), 0);
    EXPECT_EQ(call(dib.Info(), DIB_RGB_COLORS, SRCCOPY, 4, 0), 0);
    EXPECT_EQ(call(nullptr, DIB_RGB_COLORS, SRCCOPY, 4, 2), 0);
    dib.Header()->biCompression = BI_RLE8;
    EXPECT_EQ(call(dib.Info(), DIB_RGB_COLORS, SRCCOPY, 4, 2), 0);
    EXPECT_EQ(c.Picture(), "..../....");
    dib.Header()->biCompression = BI_RGB;
    // A destination of no width draws nothing but succeeds.
    EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 0, 2, 0, 0, 4, 2, dib.Bits(), dib.Info(), DIB_RGB_COLORS, SRCCOPY), 2);
    Win32CompatFailNext("StretchDIBits");
    EXPECT_EQ(call(dib.Info(), DIB_RGB_COLORS, SRCCOPY, 4, 2), 0);
}

TEST_F(GdiStretch, OntoOtherSurfaces) {
    TestDib dib = PatternDib(3, 2, 24, false);
    // An 8-bit section: the nearest entry of its table.
    TestDib table = MakeTestDib(3, -2, 8, 2);
    table.Colors()[0] = Quad(0, 0, 0);
    table.Colors()[1] = Quad(255, 255, 255);
    uint8_t* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, table.Info(), DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, section);
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 3, 2, 0, 0, 3, 2, dib.Bits(), dib.Info(), DIB_RGB_COLORS, SRCCOPY), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const uint32_t p = PatternColor(dib, x, y);
            const int sum = (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF);
            const int d0 = (p & 0xFF) * (p & 0xFF) + ((p >> 8) & 0xFF) * ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF) * ((p >> 16) & 0xFF);
            const int d1 = d0 - 2 * 255 * sum + 3 * 255 * 255;
            EXPECT_EQ(bits[y * 4 + x], d1 < d0 ? 1 : 0) << x << "," << y;
        }
    SelectObject(dc, old);
    DeleteObject(section);
    DeleteDC(dc);
}

TEST_F(GdiStretch, SetDIBitsToDeviceLines) {
    const int w = 4, h = 3;
    TestDib dib = PatternDib(w, h, 24, false);
    // Lines are counted from the bottom; the bits hold lines [start, start + lines).
    const struct {
        UINT start, lines;
        int sourceY;
        int result;
        int firstRow, rowCount;  // source rows (top-down) that land, from destination row 1 + firstRow
    } cases[] = {{0, 3, 0, 3, 0, 3}, {1, 2, 0, 2, 0, 2}, {0, 1, 0, 1, 2, 1}, {2, 5, 0, 1, 0, 1}, {0, 3, -1, 2, 0, 2}};
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << t.start << "+" << t.lines << " y " << t.sourceY);
        Canvas c(6, 5);
        const uint8_t* first = dib.Row(static_cast<int32_t>(t.start < static_cast<UINT>(h) ? t.start : 0));
        EXPECT_EQ(SetDIBitsToDevice(c.dc, 1, 1, w, h, 0, t.sourceY, t.start, t.lines, first, dib.Info(), DIB_RGB_COLORS),
                  t.result);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                const int j = y - 1 - t.firstRow, i = x - 1;
                const bool inside = i >= 0 && i < w && j >= 0 && j < t.rowCount;
                // Destination row 1 + k shows top-down source row k - sourceY.
                const int sourceRow = y - 1 - t.sourceY;
                ASSERT_EQ(c.At(x, y), inside ? PatternColor(dib, i, sourceRow) : kGrey) << x << "," << y;
            }
    }
}

TEST_F(GdiStretch, StretchBltAndPatCopy) {
    Canvas src(3, 2);
    for (int i = 0; i < 6; ++i) src.bits[i] = 0x010101u * static_cast<uint32_t>(i + 1);
    Canvas dst(7, 4);
    SetStretchBltMode(dst.dc, COLORONCOLOR);
    EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, 6, 4, src.dc, 0, 0, 3, 2, SRCCOPY));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(dst.At(x, y), src.At(x / 2, y / 2)) << x << "," << y;
    EXPECT_EQ(dst.At(6, 0), kGrey);
    // PATCOPY paints the brush; BitBlt under a mapping scales like StretchBlt.
    Canvas pat(6, 4);
    HBRUSH blue = CreateSolidBrush(kBlue);
    HGDIOBJ old = SelectObject(pat.dc, blue);
    EXPECT_TRUE(BitBlt(pat.dc, 1, 1, 2, 2, nullptr, 0, 0, PATCOPY));
    SetMapMode(pat.dc, MM_ANISOTROPIC);
    SetViewportExtEx(pat.dc, 2, 2, nullptr);
    EXPECT_TRUE(BitBlt(pat.dc, 0, 1, 1, 1, src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(pat.Picture(), "....../.BB.../xxB.../xx....");
    EXPECT_FALSE(StretchBlt(pat.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, 0x00660046));  // SRCINVERT: not here
    SelectObject(pat.dc, old);
    DeleteObject(blue);
}

}  // namespace
