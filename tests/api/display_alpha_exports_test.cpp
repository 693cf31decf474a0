// Black-box tests of the alpha-blended and transparent display exports:
// memory DCs over DIB sections, read back pixel by pixel.
#include "api/display_test_support.h"

#include <utility>

namespace {

using pxtest::Bgr;
using pxtest::RgbImage;
using pxtest::RgbPixel;
using pxtest::Target;

class DisplayAlpha : public pxtest::GdiFixture {};

using Outcome = std::pair<BOOL, DWORD>;
Outcome Result(BOOL r) { return {r, px6_GetLastError()}; }

template <typename F>
BOOL NoLeak(F call) {
    const int before = Win32CompatGdiObjectCount();
    const BOOL r = call();
    EXPECT_EQ(Win32CompatGdiObjectCount(), before) << "objects left by the call";
    return r;
}

// R, G, B, A rows of RgbImage's colours with one alpha for every pixel
// (or alpha(x, y) when given), stride w * 4 + pad.
template <typename A>
std::vector<uint8_t> RgbaImage(uint32_t w, uint32_t h, uint32_t pad, A alpha) {
    std::vector<uint8_t> p(static_cast<size_t>(w * 4 + pad) * h, 0xEE);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* q = &p[y * (w * 4 + pad) + x * 4];
            const uint32_t c = RgbPixel(x, y);
            q[0] = static_cast<uint8_t>(c >> 16);
            q[1] = static_cast<uint8_t>(c >> 8);
            q[2] = static_cast<uint8_t>(c);
            q[3] = static_cast<uint8_t>(alpha(x, y));
        }
    return p;
}

uint32_t Blend(uint32_t source, uint32_t dest, uint32_t a) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t s = (source >> shift) & 255, d = (dest >> shift) & 255;
        out |= ((a ? (s * a + d * (255 - a)) / 255 : d) & 255) << shift;
    }
    return out;
}

TEST_F(DisplayAlpha, RgbaBlendedOntoTheContent) {
    for (DWORD method : {PX6_HBITMAP_CREATE_DDB, PX6_HBITMAP_CREATE_DIBSECTION}) {
        SCOPED_TRACE(method);
        px6_SetHBITMAPCreateMethod(method);
        const struct {
            const char* what;
            uint32_t (*alpha)(uint32_t, uint32_t);
        } alphas[] = {
            {"transparent", [](uint32_t, uint32_t) -> uint32_t { return 0; }},
            {"opaque", [](uint32_t, uint32_t) -> uint32_t { return 255; }},
            {"mixed", [](uint32_t x, uint32_t y) -> uint32_t { return (x * 60 + y * 37) & 255; }},
        };
        for (const auto& a : alphas) {
            SCOPED_TRACE(a.what);
            for (DWORD flags : {0u, 0x100000u}) {
                const std::vector<uint8_t> rgba = RgbaImage(5, 4, 3, a.alpha);
                Target t(9, 7);
                ASSERT_TRUE(NoLeak([&] { return px6_DrawRGBA(t.dc, rgba.data(), 5, 4, 23, 2, 1, nullptr, flags); }));
                EXPECT_EQ(px6_GetLastError(), 0u);
                for (uint32_t y = 0; y < 4; ++y)
                    for (uint32_t x = 0; x < 5; ++x) {
                        const int32_t tx = 2 + static_cast<int32_t>(x), ty = 1 + static_cast<int32_t>(y);
                        ASSERT_EQ(t.At(tx, ty), Blend(RgbPixel(x, y), Target::Background(tx, ty), a.alpha(x, y)))
                            << x << "," << y;
                    }
                EXPECT_TRUE(t.OutsideUntouched(2, 1, 7, 5));
            }
        }
    }
    // Every alpha 255 shows what px6_DrawRGB shows.
    const std::vector<uint8_t> rgba = RgbaImage(4, 3, 0, [](uint32_t, uint32_t) { return 255u; });
    const std::vector<uint8_t> rgb = RgbImage(4, 3);
    Target blended(6, 5), plain(6, 5);
    ASSERT_TRUE(px6_DrawRGBA(blended.dc, rgba.data(), 4, 3, 16, 1, 1, nullptr, 0));
    ASSERT_TRUE(px6_DrawRGB(plain.dc, rgb.data(), 4, 3, 12, 1, 1, nullptr));
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x) ASSERT_EQ(blended.At(x, y), plain.At(x, y)) << x << "," << y;
}

// Flags bits 0 and 1 reach the bitmap of the composed rows: the background
// part comes out with red and blue exchanged, or upside down.
TEST_F(DisplayAlpha, BitmapFlagsOfTheComposedRows) {
    const std::vector<uint8_t> rgba = RgbaImage(2, 2, 0, [](uint32_t, uint32_t) { return 0u; });
    Target swapped(2, 2), flipped(2, 2);
    ASSERT_TRUE(px6_DrawRGBA(swapped.dc, rgba.data(), 2, 2, 8, 0, 0, nullptr, 1));
    ASSERT_TRUE(px6_DrawRGBA(flipped.dc, rgba.data(), 2, 2, 8, 0, 0, nullptr, 2));
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x) {
            const uint32_t c = Target::Background(x, y);
            EXPECT_EQ(swapped.At(x, y), ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
            EXPECT_EQ(flipped.At(x, y), Target::Background(x, 1 - y));
        }
}

TEST_F(DisplayAlpha, ScaledRgba) {
    // 101 x 51 at 0.5 draws 50 x 25 pixels. Red = x, green = 2y: a bilinear
    // resize of a linear ramp stays on the ramp.
    std::vector<uint8_t> rgba(101 * 51 * 4);
    for (uint32_t y = 0; y < 51; ++y)
        for (uint32_t x = 0; x < 101; ++x) {
            uint8_t* q = &rgba[(y * 101 + x) * 4];
            q[0] = static_cast<uint8_t>(x);
            q[1] = static_cast<uint8_t>(2 * y);
            q[2] = 50;
            q[3] = 255;
        }
    Target t(60, 30);
    ASSERT_TRUE(NoLeak([&] { return px6_DrawRGBAScaled(t.dc, rgba.data(), 101, 51, 404, 3, 2, 0.5, nullptr, 0); }));
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_TRUE(t.OutsideUntouched(3, 2, 53, 27));
    EXPECT_NE(t.At(52, 26), Target::Background(52, 26));
    // Destination (i, j) samples the source at (i x 101 / 50, j x 51 / 25).
    // The resize truncates its interpolated samples (a constant 50 or an
    // alpha of 255 can come out one less), so each sample may be off by a
    // step of the resize and one of the blend.
    for (uint32_t y = 0; y < 25; ++y)
        for (uint32_t x = 0; x < 50; ++x) {
            const uint32_t c = t.At(3 + static_cast<int32_t>(x), 2 + static_cast<int32_t>(y));
            const double red = x * 101.0 / 50.0, green = 2.0 * (y * 51.0 / 25.0);
            ASSERT_NEAR(static_cast<double>((c >> 16) & 255), red, 2.0) << x << "," << y;
            ASSERT_NEAR(static_cast<double>((c >> 8) & 255), green, 2.0) << x << "," << y;
            ASSERT_NEAR(static_cast<double>(c & 255), 50.0, 2.0) << x << "," << y;
        }
    // A scale that makes a size 0: FALSE, no error, nothing drawn.
    Target u(4, 4);
    for (double scale : {0.009, 0.0, -1.0}) {
        px6_SetLastError(7, "earlier");
        EXPECT_EQ(Result(px6_DrawRGBAScaled(u.dc, rgba.data(), 101, 51, 404, 0, 0, scale, nullptr, 0)),
                  Outcome(FALSE, 0u))
            << scale;
    }
    // Sizes that do not fit: 5.
    EXPECT_EQ(Result(px6_DrawRGBAScaled(u.dc, rgba.data(), 101, 51, 404, 0, 0, 1e9, nullptr, 0)),
              Outcome(FALSE, PX_ERR_BADARG));
    EXPECT_EQ(Result(px6_DrawRGBAScaled(u.dc, rgba.data(), 101, 51, 404, 0, 0, 1e300, nullptr, 0)),
              Outcome(FALSE, PX_ERR_BADARG));
    EXPECT_TRUE(u.AllUntouched());
}

TEST_F(DisplayAlpha, RgbaArguments) {
    const std::vector<uint8_t> rgba = RgbaImage(2, 2, 0, [](uint32_t, uint32_t) { return 128u; });
    Target t(4, 4);
    const struct {
        const char* what;
        Outcome outcome, want;
    } cases[] = {
        {"NULL pixels", Result(px6_DrawRGBA(t.dc, nullptr, 2, 2, 8, 0, 0, nullptr, 0)), {FALSE, PX_ERR_BADARG}},
        {"NULL dc", Result(px6_DrawRGBA(nullptr, rgba.data(), 2, 2, 8, 0, 0, nullptr, 0)), {FALSE, PX_ERR_BADARG}},
        {"scaled NULL pixels", Result(px6_DrawRGBAScaled(t.dc, nullptr, 2, 2, 8, 0, 0, 1.0, nullptr, 0)),
         {FALSE, PX_ERR_BADARG}},
        {"scaled NULL dc", Result(px6_DrawRGBAScaled(nullptr, rgba.data(), 2, 2, 8, 0, 0, 1.0, nullptr, 0)),
         {FALSE, PX_ERR_BADARG}},
        {"empty", Result(px6_DrawRGBA(t.dc, rgba.data(), 0, 2, 8, 0, 0, nullptr, 0)), {FALSE, 0}},
        // width x 3 x height past 32 bits: refused before any allocation.
        {"huge", Result(px6_DrawRGBA(t.dc, rgba.data(), 0x10000, 0x10000, 8, 0, 0, nullptr, 0)),
         {FALSE, PX_ERR_BADARG}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.outcome, c.want) << c.what;
    EXPECT_TRUE(t.AllUntouched());
}

// A w x h bitmap of the given kind whose pixel (x, y) is `transparent` where
// (x + y) % 3 == 0 and RgbPixel(x, y) elsewhere.
HBITMAP TransparentPattern(const char* kind, uint32_t w, uint32_t h, uint32_t transparent, HDC dc) {
    std::vector<uint8_t> rgb = RgbImage(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            if ((x + y) % 3 == 0) {
                uint8_t* p = &rgb[(y * w + x) * 3];
                p[0] = static_cast<uint8_t>(transparent >> 16);
                p[1] = static_cast<uint8_t>(transparent >> 8);
                p[2] = static_cast<uint8_t>(transparent);
            }
    px6_SetHBITMAPCreateMethod(std::string(kind) == "section" ? PX6_HBITMAP_CREATE_DIBSECTION
                                                              : PX6_HBITMAP_CREATE_DDB);
    HBITMAP b = px6_RGBToHBITMAP(rgb.data(), w, h, w * 3, nullptr, dc);
    px6_SetHBITMAPCreateMethod(PX6_HBITMAP_CREATE_DDB);
    return b;
}

// Reads a bitmap back as top-down B, G, R words.
std::vector<uint32_t> Pixels(HBITMAP b, int32_t w, int32_t h) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    BITMAPINFO bi;
    std::memset(&bi, 0, sizeof bi);
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDIBits(screen, b, 0, h, px.data(), &bi, DIB_RGB_COLORS), h);
    ReleaseDC(nullptr, screen);
    for (uint32_t& p : px) p &= 0xFFFFFFu;
    return px;
}

TEST_F(DisplayAlpha, TransparentBitmapShowsTheContentBehind) {
    const uint32_t key = Bgr(255, 0, 255);
    for (const char* kind : {"ddb", "section"}) {
        SCOPED_TRACE(kind);
        Target t(10, 8);
        // The DC's text and background colours do not change the result.
        SetTextColor(t.dc, RGB(9, 99, 199));
        SetBkColor(t.dc, RGB(77, 66, 55));
        HBITMAP b = TransparentPattern(kind, 6, 5, key, t.dc);
        ASSERT_NE(b, nullptr);
        const std::vector<uint32_t> before = Pixels(b, 6, 5);
        ASSERT_TRUE(NoLeak([&] { return px6_DrawTransparentBitmap(t.dc, b, 3, 2, RGB(255, 0, 255)); }));
        EXPECT_EQ(px6_GetLastError(), 0u);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 6; ++x) {
                const bool clear = (x + y) % 3 == 0;
                ASSERT_EQ(t.At(3 + x, 2 + y), clear ? Target::Background(3 + x, 2 + y)
                                                    : RgbPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y)))
                    << x << "," << y;
            }
        EXPECT_TRUE(t.OutsideUntouched(3, 2, 9, 7));
        EXPECT_EQ(Pixels(b, 6, 5), before) << "the caller's bitmap holds what it held";
        // Nothing of the caller's is left selected: the bitmap can be deleted.
        EXPECT_TRUE(DeleteObject(b));
    }
    // The RGB form makes its own bitmap.
    std::vector<uint8_t> rgb = RgbImage(4, 3);
    rgb[0] = 1, rgb[1] = 2, rgb[2] = 3;  // pixel (0, 0) becomes the transparent colour
    Target t(6, 5);
    ASSERT_TRUE(NoLeak([&] { return px6_DrawTransparentRGB(t.dc, rgb.data(), 4, 3, 12, 1, 1, RGB(1, 2, 3)); }));
    EXPECT_EQ(t.At(1, 1), Target::Background(1, 1));
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = (y ? 0 : 1); x < 4; ++x)
            ASSERT_EQ(t.At(1 + x, 1 + y), RgbPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y)));
    EXPECT_TRUE(t.OutsideUntouched(1, 1, 5, 4));
}

TEST_F(DisplayAlpha, TransparentFailuresCleanUp) {
    PXTEST_NEEDS_STANDIN("raster capabilities and failing GDI calls");
    Target t(6, 6);
    HBITMAP b = TransparentPattern("ddb", 4, 4, Bgr(255, 0, 255), t.dc);
    ASSERT_NE(b, nullptr);
    const std::vector<uint32_t> before = Pixels(b, 4, 4);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    // Calls counted within one draw: CreateCompatibleDC 1 is the source DC,
    // 2-5 the work DCs; CreateBitmap 1-2 the masks; CreateCompatibleBitmap
    // 1-2 the colour surfaces; SelectObject 1 the caller's bitmap, 2-5 the
    // work bitmaps; BitBlt 1-9 the raster steps.
    const struct {
        const char* what;
        DWORD caps;
        const char* fail;
        int nth;
        DWORD code;
    } cases[] = {
        {"no RC_BITMAP64", RC_BITBLT | RC_STRETCHDIB, nullptr, 0, PX_ERR_DEVICECAPS},
        {"no RC_BITBLT", RC_BITMAP64 | RC_STRETCHDIB, nullptr, 0, PX_ERR_DEVICECAPS},
        {"source DC", static_cast<DWORD>(-1), "CreateCompatibleDC", 1, PX_ERR_CREATEDC},
        {"third work DC", static_cast<DWORD>(-1), "CreateCompatibleDC", 4, PX_ERR_CREATEDC},
        {"second mask", static_cast<DWORD>(-1), "CreateBitmap", 2, PX_ERR_CREATECOMPATBITMAP},
        {"colour surface", static_cast<DWORD>(-1), "CreateCompatibleBitmap", 1, PX_ERR_CREATECOMPATBITMAP},
        {"work selection", static_cast<DWORD>(-1), "SelectObject", 3, PX_ERR_SELECTOBJECT},
        {"caller's bitmap not selected", static_cast<DWORD>(-1), "SelectObject", 1, PX_ERR_SELECTOBJECT},
        {"first blit", static_cast<DWORD>(-1), "BitBlt", 1, PX_ERR_BITBLT},
        {"last blit but one", static_cast<DWORD>(-1), "BitBlt", 8, PX_ERR_BITBLT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Win32CompatSetRasterCaps(c.caps);
        if (c.fail) Win32CompatFailCall(c.fail, c.nth);
        EXPECT_EQ(Result(NoLeak([&] { return px6_DrawTransparentBitmap(t.dc, b, 1, 1, RGB(255, 0, 255)); })),
                  Outcome(FALSE, c.code));
        Win32CompatClearFailures();
        Win32CompatSetRasterCaps(static_cast<DWORD>(-1));
        EXPECT_EQ(Pixels(b, 4, 4), before);
    }
    // A failing blit before the last leaves the DC as it was.
    EXPECT_TRUE(t.AllUntouched());
    // A handle that is no bitmap: GetObjectA answers no BITMAP (10).
    EXPECT_EQ(Result(NoLeak([&] { return px6_DrawTransparentBitmap(t.dc, reinterpret_cast<HBITMAP>(brush), 1, 1, 0); })),
              Outcome(FALSE, PX_ERR_CREATEDC));
    EXPECT_EQ(Result(px6_DrawTransparentBitmap(nullptr, b, 1, 1, 0)), Outcome(FALSE, PX_ERR_DEVICECAPS));
    Win32CompatFailNext("CreateDIBitmap");
    EXPECT_FALSE(NoLeak([&] {
        const std::vector<uint8_t> rgb = RgbImage(2, 2);
        return px6_DrawTransparentRGB(t.dc, rgb.data(), 2, 2, 6, 0, 0, 0);
    }));
    EXPECT_NE(px6_GetLastError(), 0u);
    Win32CompatClearFailures();
    DeleteObject(brush);
    DeleteObject(b);
}

}  // namespace
