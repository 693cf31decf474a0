// Black-box tests of the unscaled and stretched display exports: memory DCs
// over DIB sections, read back pixel by pixel.
#include "api/display_test_support.h"

#include <utility>

namespace {

using pxtest::Bgr;
using pxtest::RgbImage;
using pxtest::RgbPixel;
using pxtest::Target;

// The drawing tests share one scheme: a Target supplies a DC with a known background, the export
// draws into it, and the pixels are read back with At. Drawn pixels are compared with the source
// pattern, the rest with the background, and failed calls must leave the Target untouched. The
// create method set with px6_SetHBITMAPCreateMethod is state outside the tests' own variables, so
// it has to be set before a bitmap is made.
class DisplayBlit : public pxtest::GdiFixture {};

// Runs a call and checks that it left no GDI object behind.
template <typename F>
BOOL NoLeak(F call) {
    // The count is taken directly around the call, so objects the test already holds, such as its
    // Target or its bitmap, cancel out. Anything created inside the lambda and kept past it would
    // fail the check.
    const int before = Win32CompatGdiObjectCount();
    const BOOL r = call();
    EXPECT_EQ(Win32CompatGdiObjectCount(), before) << "objects left by the call";
    return r;
}

// A call's result with the thread's last error just after it.
using Outcome = std::pair<BOOL, DWORD>;
// The argument is evaluated before the body runs, so the export has finished by the time its error
// is read. No other px6 call can slip in between and replace the code.
Outcome Result(BOOL r) { return {r, px6_GetLastError()}; }

// Rows are tightly packed, w * 3 bytes each. The pixel vector dies on return, so the bitmap must
// hold its own pixels. The caller deletes the handle.
HBITMAP PatternBitmap(uint32_t w, uint32_t h) {
    const std::vector<uint8_t> rgb = RgbImage(w, h);
    return px6_RGBToHBITMAP(rgb.data(), w, h, w * 3, nullptr, nullptr);
}

TEST_F(DisplayBlit, BitmapsDrawnWholeAndCroppedByBothMethods) {
    for (DWORD method : {PX6_HBITMAP_CREATE_DDB, PX6_HBITMAP_CREATE_DIBSECTION}) {
        SCOPED_TRACE(method);
        px6_SetHBITMAPCreateMethod(method);
        HBITMAP b = PatternBitmap(6, 4);
        ASSERT_NE(b, nullptr);
        {
            // A new Target for each draw, so that the second check is not confused by pixels left
            // over from the first.
            Target t(12, 9);
            ASSERT_TRUE(NoLeak([&] { return px6_DrawHBITMAP(t.dc, b, 3, 2, 6, 4, nullptr); }));
            EXPECT_EQ(px6_GetLastError(), 0u);
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 6; ++x) ASSERT_EQ(t.At(3 + x, 2 + y), RgbPixel(x, y)) << x << "," << y;
            // The right and bottom bounds are exclusive: 6 x 4 pixels at (3, 2) cover columns 3 to
            // 8 and rows 2 to 5, which is written as 3, 2, 9, 6.
            EXPECT_TRUE(t.OutsideUntouched(3, 2, 9, 6));
        }
        {
            // The area (2, 1) 3 x 2 of the bitmap, partly past the target's edge.
            Target t(12, 9);
            ASSERT_TRUE(NoLeak([&] { return px6_DrawHBITMAPCropped(t.dc, b, 10, 7, 2, 1, 3, 2, nullptr); }));
            // Only two of the three columns are compared: the area starts at column 10 of a target
            // 12 wide, so its third column would land at 12 and is clipped. Target (10, 7) shows
            // bitmap pixel (2, 1).
            for (int32_t y = 0; y < 2; ++y)
                for (int32_t x = 0; x < 2; ++x) ASSERT_EQ(t.At(10 + x, 7 + y), RgbPixel(2 + x, 1 + y));
            EXPECT_TRUE(t.OutsideUntouched(10, 7, 12, 9));
        }
        DeleteObject(b);
    }
}

TEST_F(DisplayBlit, BitmapFailures) {
    Target t(4, 4);
    HBITMAP b = PatternBitmap(2, 2);
    EXPECT_FALSE(px6_DrawHBITMAP(t.dc, nullptr, 0, 0, 2, 2, nullptr));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
    // A NULL DC is not reported as a bad argument here but as a missing device capability, unlike
    // the row-drawing exports, which answer PX_ERR_BADARG for it.
    EXPECT_FALSE(px6_DrawHBITMAP(nullptr, b, 0, 0, 2, 2, nullptr));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_DEVICECAPS));
    // A bitmap selected into another DC cannot be selected again.
    HDC other = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(other, b);
    EXPECT_FALSE(NoLeak([&] { return px6_DrawHBITMAP(t.dc, b, 0, 0, 2, 2, nullptr); }));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_SELECTOBJECT));
    // The old bitmap goes back in before the DC is deleted, because GDI does not delete a bitmap
    // that is still selected into a DC, and b is deleted below.
    SelectObject(other, old);
    DeleteDC(other);
    EXPECT_TRUE(t.AllUntouched());
    DeleteObject(b);
}

TEST_F(DisplayBlit, BitmapFailuresOfTheDevice) {
    PXTEST_NEEDS_STANDIN("raster capabilities and failing GDI calls");
    Target t(4, 4);
    HBITMAP b = PatternBitmap(2, 2);
    HDC other = CreateCompatibleDC(nullptr);
    // One row per failure, with the code it must record. The third row repeats the double
    // selection of BitmapFailures, but with only RC_BITBLT reported: the refusal is then blamed on
    // the device, PX_ERR_DEVICECAPS, instead of PX_ERR_SELECTOBJECT.
    const struct {
        const char* what;
        DWORD caps;     // (DWORD)-1: the screen's own
        // Name of the GDI call made to fail, or null when the capabilities or the selection cause
        // the failure.
        const char* fail;
        // True when b is held by the second DC during the draw, so that the draw cannot select it.
        bool selectedElsewhere;
        DWORD code;
    } cases[] = {
        {"no RC_BITBLT", RC_BITMAP64 | RC_STRETCHDIB, nullptr, false, PX_ERR_DEVICECAPS},
        {"no memory DC", static_cast<DWORD>(-1), "CreateCompatibleDC", false, PX_ERR_CREATEDC},
        {"selection refused without RC_BITMAP64", RC_BITBLT, nullptr, true, PX_ERR_DEVICECAPS},
        {"BitBlt fails", static_cast<DWORD>(-1), "BitBlt", false, PX_ERR_BITBLT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Win32CompatSetRasterCaps(c.caps);
        HGDIOBJ old = c.selectedElsewhere ? SelectObject(other, b) : nullptr;
        // Armed last, after the test's own SelectObject, so that the failure falls on a call made
        // by the export.
        if (c.fail) Win32CompatFailNext(c.fail);
        EXPECT_FALSE(NoLeak([&] { return px6_DrawHBITMAP(t.dc, b, 0, 0, 2, 2, nullptr); }));
        EXPECT_EQ(px6_GetLastError(), c.code);
        if (old) SelectObject(other, old);
        // Failures and capabilities are reset in every round, so that neither a failure that was
        // never used up nor a reduced capability set reaches the next case.
        Win32CompatClearFailures();
        Win32CompatSetRasterCaps(static_cast<DWORD>(-1));
    }
    EXPECT_TRUE(t.AllUntouched());
    DeleteDC(other);
    DeleteObject(b);
}

TEST_F(DisplayBlit, RowsDrawnUnscaled) {
    // 1-bit rows: 9 pixels, a bit pattern across the byte border.
    const uint8_t oneBit[2][4] = {{0xA5, 0x80, 0xEE, 0xEE}, {0x3C, 0x00, 0xEE, 0xEE}};
    // RGBQUAD stores blue first, so entry 1, {250, 240, 230}, has red 230 and is expected as
    // Bgr(230, 240, 250).
    RGBQUAD two[2] = {{10, 20, 30, 0}, {250, 240, 230, 0}};  // blue, green, red: dark, light
    std::vector<uint8_t> indices(5 * 3);
    RGBQUAD table[256];
    for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2), 0};
    // The 15 indices run from 0 to 14 * 17 = 238, so they fit a byte without wrapping. Blue equals
    // the index in the table, so a wrong index gives a wrong colour.
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(i * 17);
    // Two padding bytes follow each row, which makes the stride 5 * 3 + 2 = 17, the value passed
    // to px6_DrawRGB below.
    const std::vector<uint8_t> rgb = RgbImage(5, 3, 2);
    for (DWORD method : {PX6_HBITMAP_CREATE_DDB, PX6_HBITMAP_CREATE_DIBSECTION}) {
        SCOPED_TRACE(method);
        px6_SetHBITMAPCreateMethod(method);
        {
            Target t(12, 6);
            ASSERT_TRUE(NoLeak([&] { return px6_Draw1Bit(t.dc, &oneBit[0][0], 9, 2, 4, two, 1, 1, nullptr); }));
            for (int32_t y = 0; y < 2; ++y)
                for (int32_t x = 0; x < 9; ++x) {
                    // A device-dependent 1-bit bitmap is monochrome: its pixels
                    // take the DC's text (black) and background (white) colours.
                    const bool set = (oneBit[y][x / 8] >> (7 - x % 8)) & 1;
                    const uint32_t want = method == PX6_HBITMAP_CREATE_DDB ? (set ? 0xFFFFFFu : 0u)
                                                                           : (set ? Bgr(230, 240, 250) : Bgr(30, 20, 10));
                    ASSERT_EQ(t.At(1 + x, 1 + y), want) << x << "," << y;
                }
            EXPECT_TRUE(t.OutsideUntouched(1, 1, 10, 3));
        }
        {
            Target t(8, 6);
            // The stride of 5 is no multiple of 4: callers may pass unaligned rows although DIB
            // rows are padded to 4 bytes.
            ASSERT_TRUE(NoLeak([&] { return px6_Draw8Bit(t.dc, indices.data(), 5, 3, 5, table, 2, 3, nullptr); }));
            for (int32_t y = 0; y < 3; ++y)
                for (int32_t x = 0; x < 5; ++x) {
                    const RGBQUAD q = table[indices[y * 5 + x]];
                    ASSERT_EQ(t.At(2 + x, 3 + y), Bgr(q.rgbRed, q.rgbGreen, q.rgbBlue)) << x << "," << y;
                }
            EXPECT_TRUE(t.OutsideUntouched(2, 3, 7, 6));
        }
        {
            Target t(8, 6);
            // Drawn at x = -1, source column 0 falls off the left edge and column x lands at x -
            // 1, so columns 1 to 4 fill target columns 0 to 3.
            ASSERT_TRUE(NoLeak([&] { return px6_DrawRGB(t.dc, rgb.data(), 5, 3, 17, -1, 0, nullptr); }));
            for (int32_t y = 0; y < 3; ++y)
                for (int32_t x = 1; x < 5; ++x) ASSERT_EQ(t.At(x - 1, y), RgbPixel(x, y)) << x << "," << y;
            EXPECT_TRUE(t.OutsideUntouched(0, 0, 4, 3));
        }
    }
    // NULL pixels, DC or colour table.
    Target t(4, 4);
    // The calls run while this array is initialised, in the order written, and each outcome
    // captures its own error code before the next call can change it.
    const struct {
        const char* what;
        Outcome outcome;
    } nulls[] = {
        {"1-bit pixels", Result(px6_Draw1Bit(t.dc, nullptr, 9, 2, 4, two, 0, 0, nullptr))},
        {"1-bit dc", Result(px6_Draw1Bit(nullptr, &oneBit[0][0], 9, 2, 4, two, 0, 0, nullptr))},
        {"1-bit table", Result(px6_Draw1Bit(t.dc, &oneBit[0][0], 9, 2, 4, nullptr, 0, 0, nullptr))},
        {"8-bit table", Result(px6_Draw8Bit(t.dc, indices.data(), 5, 3, 5, nullptr, 0, 0, nullptr))},
        {"8-bit dc", Result(px6_Draw8Bit(nullptr, indices.data(), 5, 3, 5, table, 0, 0, nullptr))},
        {"RGB pixels", Result(px6_DrawRGB(t.dc, nullptr, 5, 3, 15, 0, 0, nullptr))},
        {"RGB dc", Result(px6_DrawRGB(nullptr, rgb.data(), 5, 3, 15, 0, 0, nullptr))},
    };
    for (const auto& n : nulls) EXPECT_EQ(n.outcome, Outcome(FALSE, PX_ERR_BADARG)) << n.what;
    EXPECT_TRUE(t.AllUntouched());
}

TEST_F(DisplayBlit, RowsStretched) {
    const std::vector<uint8_t> rgb = RgbImage(3, 2);
    const uint8_t oneBit[2][1] = {{0xA0}, {0x40}};
    RGBQUAD two[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    RGBQUAD table[256];
    for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i ^ 0x55), 7, 0};
    const uint8_t indices[2][3] = {{1, 2, 3}, {40, 50, 60}};
    // Each source pixel becomes a 2 x 2 block, at (1, 1).
    auto pixelOf = [&](int kind, int32_t x, int32_t y) -> uint32_t {
        // Kind 0 is RGB, 1 is 1-bit and 2 is 8-bit, the same numbering as in the draw call below.
        // For kind 1, pixel (1, 1) is bit 6 of 0x40, which is set, so white is expected.
        if (kind == 0) return RgbPixel(x, y);
        if (kind == 1) return ((oneBit[y][0] >> (7 - x)) & 1) ? 0xFFFFFFu : 0u;
        const RGBQUAD q = table[indices[y][x]];
        return Bgr(q.rgbRed, q.rgbGreen, q.rgbBlue);
    };
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        Target t(9, 6);
        // COLORONCOLOR repeats pixels without mixing neighbours, which is what makes an exact
        // comparison of the doubled pixels possible.
        SetStretchBltMode(t.dc, COLORONCOLOR);
        const BOOL ok = NoLeak([&] {
            return kind == 0   ? px6_StretchDrawRGB(t.dc, rgb.data(), 3, 2, 9, 1, 1, 6, 4)
                   : kind == 1 ? px6_StretchDraw1Bit(t.dc, &oneBit[0][0], 3, 2, 1, two, 1, 1, 6, 4)
                               : px6_StretchDraw8Bit(t.dc, &indices[0][0], 3, 2, 3, table, 1, 1, 6, 4);
        });
        ASSERT_TRUE(ok);
        EXPECT_EQ(px6_GetLastError(), 0u);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 6; ++x) ASSERT_EQ(t.At(1 + x, 1 + y), pixelOf(kind, x / 2, y / 2)) << x << "," << y;
        EXPECT_TRUE(t.OutsideUntouched(1, 1, 7, 5));
    }
    Target t(4, 4);
    EXPECT_FALSE(px6_StretchDrawRGB(nullptr, rgb.data(), 3, 2, 9, 0, 0, 4, 4));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
    EXPECT_FALSE(px6_StretchDraw1Bit(t.dc, &oneBit[0][0], 3, 2, 1, nullptr, 0, 0, 4, 4));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
    EXPECT_FALSE(px6_StretchDraw8Bit(t.dc, nullptr, 3, 2, 3, table, 0, 0, 4, 4));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
}

TEST_F(DisplayBlit, StretchingNeedsTheCapability) {
    PXTEST_NEEDS_STANDIN("raster capabilities");
    const std::vector<uint8_t> rgb = RgbImage(3, 2);
    RGBQUAD table[256] = {};
    const uint8_t rows[6] = {0};
    // A 40-byte header and two rows of 8 bytes: two 24-bit pixels take 6 bytes, padded to 8.
    std::vector<uint8_t> dib(40 + 8 * 2, 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    *h = BITMAPINFOHEADER{40, 2, 2, 1, 24, BI_RGB, 16, 0, 0, 0, 0};
    const RECT area = {0, 0, 2, 2};
    Target t(4, 4);
    // RC_STRETCHDIB is the one left out. The arguments below are all valid, so the capability is
    // the only reason to refuse.
    Win32CompatSetRasterCaps(RC_BITBLT | RC_BITMAP64);
    EXPECT_FALSE(px6_StretchDrawRGB(t.dc, rgb.data(), 3, 2, 9, 0, 0, 4, 4));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_DEVICECAPS));
    EXPECT_FALSE(px6_StretchDraw1Bit(t.dc, rows, 3, 2, 1, table, 0, 0, 4, 4));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_DEVICECAPS));
    EXPECT_FALSE(px6_StretchDraw8Bit(t.dc, rows, 3, 2, 3, table, 0, 0, 4, 4));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_DEVICECAPS));
    EXPECT_FALSE(px6_StretchDrawDIB(t.dc, h, 0, 0, 4, 4));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_DEVICECAPS));
    EXPECT_FALSE(px6_StretchDrawDIBCropped(t.dc, h, &area, &area));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_DEVICECAPS));
    Win32CompatSetRasterCaps(static_cast<DWORD>(-1));
    EXPECT_TRUE(t.AllUntouched());
    // A StretchDIBits that fails is FALSE with no error.
    Win32CompatFailNext("StretchDIBits");
    EXPECT_FALSE(NoLeak([&] { return px6_StretchDrawRGB(t.dc, rgb.data(), 3, 2, 9, 0, 0, 4, 4); }));
    EXPECT_EQ(px6_GetLastError(), 0u);
}

// A packed 24-bit DIB of w x h (bottom-up unless topDown) whose pixel at
// (x, y) from the top is RgbPixel(x, y).
std::vector<uint8_t> PatternDib(int32_t w, int32_t h, bool topDown) {
    // Rows are rounded up to 4 bytes: a width of 4 gives 96 bits and 12 bytes, a width of 2 gives
    // 48 bits and 8 bytes.
    const int32_t stride = ((w * 24 + 31) / 32) * 4;
    std::vector<uint8_t> d(40 + static_cast<size_t>(stride) * h, 0);
    auto* bh = reinterpret_cast<BITMAPINFOHEADER*>(d.data());
    *bh = BITMAPINFOHEADER{40, w, topDown ? -h : h, 1, 24, BI_RGB, static_cast<DWORD>(stride * h), 0, 0, 0, 0};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // In a bottom-up DIB the top row is stored last: with h = 3, y = 0 goes to stored row
            // 2. Readers therefore see the same picture in both orders.
            uint8_t* p = d.data() + 40 + (topDown ? y : h - 1 - y) * stride + 3 * x;
            const uint32_t c = RgbPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            p[0] = static_cast<uint8_t>(c);
            p[1] = static_cast<uint8_t>(c >> 8);
            p[2] = static_cast<uint8_t>(c >> 16);
        }
    return d;
}

TEST_F(DisplayBlit, DibsWholeAndCropped) {
    for (bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        const std::vector<uint8_t> dib = PatternDib(4, 3, topDown);
        const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
        {
            // Whole, at its own size: upright in both row orders.
            Target t(7, 5);
            // A stale code is planted so that the 0 expected afterwards proves that a successful
            // draw clears it.
            px6_SetLastError(7, "earlier");
            ASSERT_TRUE(NoLeak([&] { return px6_StretchDrawDIB(t.dc, h, 2, 1, 4, 3); }));
            EXPECT_EQ(px6_GetLastError(), 0u);
            for (int32_t y = 0; y < 3; ++y)
                for (int32_t x = 0; x < 4; ++x) ASSERT_EQ(t.At(2 + x, 1 + y), RgbPixel(x, y)) << x << "," << y;
            EXPECT_TRUE(t.OutsideUntouched(2, 1, 6, 4));
        }
        if (topDown) continue;  // the area is measured from the lower-left corner (bottom-up rows)
        {
            // The area 2 x 2 at (1, 0) from the lower-left corner: columns 1-2,
            // the two lowest rows (1 and 2 from the top), each pixel doubled.
            Target t(7, 5);
            SetStretchBltMode(t.dc, COLORONCOLOR);
            // Top and bottom count upward from the lowest row here, so 0 to 2 selects the lowest
            // two. The picture is still drawn upright: target (1, 1) shows pixel (1, 1) counted
            // from the top.
            const RECT source = {1, 0, 3, 2};
            const RECT destination = {1, 1, 5, 5};
            ASSERT_TRUE(NoLeak([&] { return px6_StretchDrawDIBCropped(t.dc, h, &source, &destination); }))
                << "a cropped DIB is drawn and reported as drawn";
            EXPECT_EQ(px6_GetLastError(), 0u);
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 4; ++x)
                    ASSERT_EQ(t.At(1 + x, 1 + y), RgbPixel(1 + x / 2, 1 + y / 2)) << x << "," << y;
            EXPECT_TRUE(t.OutsideUntouched(1, 1, 5, 5));
        }
    }
    Target t(4, 4);
    const std::vector<uint8_t> dib = PatternDib(2, 2, false);
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
    const RECT r = {0, 0, 2, 2};
    const struct {
        const char* what;
        Outcome outcome;
    } nulls[] = {
        {"whole dib", Result(px6_StretchDrawDIB(t.dc, nullptr, 0, 0, 2, 2))},
        {"cropped dib", Result(px6_StretchDrawDIBCropped(t.dc, nullptr, &r, &r))},
        {"source", Result(px6_StretchDrawDIBCropped(t.dc, h, nullptr, &r))},
        {"destination", Result(px6_StretchDrawDIBCropped(t.dc, h, &r, nullptr))},
        {"dc", Result(px6_StretchDrawDIBCropped(nullptr, h, &r, &r))},
    };
    for (const auto& n : nulls) EXPECT_EQ(n.outcome, Outcome(FALSE, PX_ERR_BADARG)) << n.what;
    // Extents that do not fit in 32 bits.
    const RECT wide = {-2147483647 - 1, 0, 2147483647, 2};
    EXPECT_FALSE(px6_StretchDrawDIBCropped(t.dc, h, &r, &wide));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
    EXPECT_TRUE(t.AllUntouched());
}

TEST_F(DisplayBlit, BitmapDimensions) {
    HBITMAP b = PatternBitmap(7, 3);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    // Start values that differ from the real size, so that a success must overwrite them and a
    // failure can be seen to leave them alone.
    DWORD w = 99, h = 98;
    px6_SetLastError(7, "earlier");
    EXPECT_TRUE(px6_GetHBITMAPDimensions(b, &w, &h));
    EXPECT_EQ(w, 7u);
    EXPECT_EQ(h, 3u);
    EXPECT_EQ(px6_GetLastError(), 7u) << "success records nothing";
    w = 99, h = 98;
    // A brush is a live GDI handle of the wrong kind, which gives PX_ERR_UNSUPPORTED; a NULL
    // handle or output pointer gives PX_ERR_BADARG.
    EXPECT_FALSE(px6_GetHBITMAPDimensions(reinterpret_cast<HBITMAP>(brush), &w, &h));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_UNSUPPORTED));
    EXPECT_EQ(w, 99u);
    EXPECT_EQ(h, 98u);
    EXPECT_FALSE(px6_GetHBITMAPDimensions(nullptr, &w, &h));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
    EXPECT_FALSE(px6_GetHBITMAPDimensions(b, nullptr, &h));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
    DeleteObject(brush);
    DeleteObject(b);
}

}  // namespace
