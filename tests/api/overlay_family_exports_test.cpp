// Black-box tests of the colour, palette, transparent-colour, DIB and mask
// overlay exports through the public header and the shared library: every
// export records under its own name, clips at every edge of the bottom
// image, and reports progress from the calling thread.
#include <gtest/gtest.h>

#include <px6.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Collects what LogError received. The name is held as a std::string, so the comparison made after
// the export returns uses a copy and not the pointer given to the callback.
struct ErrorLog {
    DWORD code = 0;
    std::string name;
};

// The user value is the address of an ErrorLog, so that log must outlive the registration. A null
// name becomes an empty string, because assigning a null char pointer to std::string is undefined.
void PX6_CALL LogError(DWORD code, const char* functionName, UINT_PTR user) {
    auto* log = reinterpret_cast<ErrorLog*>(user);
    log->code = code;
    log->name = functionName ? functionName : "";
}

// RGBQUAD is ordered blue, green, red, reserved, so entry 10 is blue 10, green 245, red 5. Blue
// equals the index, which keeps all 256 entries different even though neighbours such as 10 and 11
// share a red value.
std::vector<RGBQUAD> DistinctPalette() {
    std::vector<RGBQUAD> p(256);
    for (int i = 0; i < 256; ++i) p[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i / 2), 255};
    return p;
}

// Bytes 0 and 1 of a 40-byte header block for a 1 x 1 24-bit DIB.
Bytes SmallDib24() {
    // One 24-bit pixel takes 3 bytes, and DIB rows are padded to a multiple of 4, hence 40 + 4.
    Bytes d(40 + 4, 0);
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 1;
    h.biHeight = 1;
    h.biPlanes = 1;
    h.biBitCount = 24;
    std::memcpy(d.data(), &h, 40);
    return d;
}

// Each case runs first with one argument spoiled and then with the good one. The second call shows
// that the other arguments were valid, and that a success replaces the error left by the failure.
TEST(OverlayFamilyExports, EachRecordsItsFailureUnderItsOwnNameAndClearsOnSuccess) {
    const auto pal = DistinctPalette();
    // The cases share these buffers and write into them, which is harmless because only return
    // values and error records are checked. The largest use is the 4 x 4 mask.
    Bytes b(64, 1), t(64, 2);
    Bytes dibA = SmallDib24(), dibB = SmallDib24();
    const RECT rect{0, 0, 1, 1};
    struct Case {
        const char* name;
        std::function<BOOL(bool good)> call;
    };
    const Case cases[] = {
        {"px6_OverlayImageColor",
         [&](bool g) { return px6_OverlayImageColor(b.data(), 1, 1, g ? 3 : 5, 3, t.data(), 1, 1, 3, 0, 0, 1, 0, 0); }},
        {"px6_Overlay8Bit",
         [&](bool g) {
             // The spoiled argument is the bottom palette. The null after the top image stays in
             // the good call too, so a missing top palette has to be accepted.
             return px6_Overlay8Bit(b.data(), 1, 1, 1, 256, g ? pal.data() : nullptr, t.data(), 1, 1, 1, nullptr, 0, 0,
                                    1.0, 0, 0);
         }},
        {"px6_OverlayImage8BitAlpha",
         [&](bool g) {
             return px6_OverlayImage8BitAlpha(b.data(), 1, 1, 1, g ? t.data() : nullptr, 1, 1, 1, 0, 0, 256,
                                              pal.data());
         }},
        {"px6_OverlayImage8BitAlphaOnRGB",
         [&](bool g) {
             // The failure here is the same buffer passed as both top and bottom, not a null
             // pointer.
             return px6_OverlayImage8BitAlphaOnRGB(b.data(), 1, 1, 3, g ? t.data() : b.data(), 1, 1, 1, pal.data(), 0,
                                                   0, 0);
         }},
        {"px6_Overlay8BitOnImage",
         [&](bool g) {
             return px6_Overlay8BitOnImage(b.data(), 1, 1, g ? 4 : 2, 4, t.data(), 1, 1, 1, pal.data(), 0, 0, 1.0, 0,
                                           0);
         }},
        {"px6_Overlay8BitTransIdxOnRGBA",
         [&](bool g) {
             return px6_Overlay8BitTransIdxOnRGBA(g ? b.data() : nullptr, 1, 1, 4, t.data(), 1, 1, 1, pal.data(), 0,
                                                  0, 0, 0);
         }},
        {"px6_OverlayRGBTrans",
         [&](bool g) {
             return px6_OverlayRGBTrans(b.data(), 1, 1, 3, g ? t.data() : nullptr, 1, 1, 3, 0, 0, 1.0, 0, 0, 0);
         }},
        {"px6_OverlayRGBOnRGBA",
         [&](bool g) {
             return px6_OverlayRGBOnRGBA(g ? b.data() : nullptr, 1, 1, 4, t.data(), 1, 1, 3, 0, 0, 1.0, 0);
         }},
        {"px6_OverlayDIBOnDIB",
         [&](bool g) { return px6_OverlayDIBOnDIB(dibA.data(), g ? dibB.data() : dibA.data(), 0, 0, 0, 0, 1.0); }},
        {"px6_FillTransparentRectOnImage",
         [&](bool g) {
             return px6_FillTransparentRectOnImage(b.data(), 1, 1, 3, 3, g ? &rect : nullptr, 0, 0.5, 0);
         }},
        {"px6_MakeRectFadeMask", [&](bool g) { return px6_MakeRectFadeMask(b.data(), 4, 4, g ? 0.25 : 0.5); }},
    };
    ErrorLog log;
    px6_SetErrorCallback(LogError, reinterpret_cast<UINT_PTR>(&log));
    for (const Case& c : cases) {
        // Without this reset, a callback that did not run would go unnoticed, since the previous
        // case left 5 in the log.
        log = {};
        EXPECT_FALSE(c.call(false)) << c.name;
        EXPECT_EQ(px6_GetLastError(), 5u) << c.name;
        EXPECT_EQ(log.code, 5u) << c.name;
        EXPECT_EQ(log.name, c.name);
        EXPECT_TRUE(c.call(true)) << c.name;
        EXPECT_EQ(px6_GetLastError(), 0u) << c.name;
    }
    // The log is a local variable, so the callback must be removed before the test returns.
    px6_SetErrorCallback(nullptr, 0);
}

// ---- clipping at every edge ------------------------------------------------------

struct ClipCase {
    // One export under test: run calls it, and pixel is an independent model of its effect on a
    // single pixel. The name is more than a label, as the fill step below compares it to choose
    // grey tops.
    const char* name;
    uint32_t bottomBpp, topBpp;
    // Runs the export with the top placed at (x, y).
    std::function<BOOL(BYTE* bottom, DWORD bw, DWORD bh, DWORD bs, const BYTE* top, DWORD tw, DWORD th, DWORD ts,
                       INT x, INT y)>
        run;
    // What one bottom pixel becomes under one top pixel.
    std::function<void(BYTE* d, const BYTE* s)> pixel;
};

// The expected image is built by visiting every bottom pixel and applying the model where the top
// covers it, so no clipping arithmetic is shared with the exports. A new export needs only a new
// entry in the case table.
TEST(OverlayFamilyExports, ClipAtEveryEdgeAgainstAPerPixelReference) {
    const auto pal = DistinctPalette();
    // Here the reserved byte serves as alpha and equals the index, so the blend weight changes
    // from pixel to pixel.
    std::vector<RGBQUAD> alphaPal = pal;
    for (int i = 0; i < 256; ++i) alphaPal[i].rgbReserved = BYTE(i);
    // The lowest byte of the key is compared with byte 0 of a pixel, so the bytes 1, 2, 3 in
    // memory match it.
    const DWORD key = 0x00030201;
    const ClipCase cases[] = {
        {"px6_OverlayRGBTrans", 3, 3,
         [&](BYTE* b, DWORD bw, DWORD bh, DWORD bs, const BYTE* t, DWORD tw, DWORD th, DWORD ts, INT x, INT y) {
             return px6_OverlayRGBTrans(b, bw, bh, bs, t, tw, th, ts, x, y, 1.0, key, 0, 0);
         },
         [&](BYTE* d, const BYTE* s) {
             if ((s[0] | (s[1] << 8) | (s[2] << 16)) != key) std::memcpy(d, s, 3);
         }},
        {"px6_OverlayRGBTrans 4 on 4", 4, 4,
         [&](BYTE* b, DWORD bw, DWORD bh, DWORD bs, const BYTE* t, DWORD tw, DWORD th, DWORD ts, INT x, INT y) {
             return px6_OverlayRGBTrans(b, bw, bh, bs, t, tw, th, ts, x, y, 1.0, key, 0, 12);
         },
         [&](BYTE* d, const BYTE* s) {
             // A fourth top byte takes no part in the key comparison and is not copied; the bottom
             // keeps its own.
             if ((s[0] | (s[1] << 8) | (s[2] << 16)) != key) std::memcpy(d, s, 3);
         }},
        {"px6_OverlayRGBOnRGBA", 4, 3,
         [&](BYTE* b, DWORD bw, DWORD bh, DWORD bs, const BYTE* t, DWORD tw, DWORD th, DWORD ts, INT x, INT y) {
             return px6_OverlayRGBOnRGBA(b, bw, bh, bs, t, tw, th, ts, x, y, 1.0, 0);
         },
         [&](BYTE* d, const BYTE* s) { std::memcpy(d, s, 3); }},
        {"px6_Overlay8BitOnImage", 4, 1,
         [&](BYTE* b, DWORD bw, DWORD bh, DWORD bs, const BYTE* t, DWORD tw, DWORD th, DWORD ts, INT x, INT y) {
             return px6_Overlay8BitOnImage(b, bw, bh, 4, bs, t, tw, th, ts, pal.data(), x, y, 1.0, 0, 0);
         },
         [&](BYTE* d, const BYTE* s) {
             // Red goes to byte 0 here, whereas the px6_OverlayImage8BitAlphaOnRGB model below
             // puts blue there. The channel order belongs to each call and must not be made
             // uniform.
             d[0] = pal[*s].rgbRed;
             d[1] = pal[*s].rgbGreen;
             d[2] = pal[*s].rgbBlue;
         }},
        {"px6_Overlay8BitTransIdxOnRGBA", 4, 1,
         [&](BYTE* b, DWORD bw, DWORD bh, DWORD bs, const BYTE* t, DWORD tw, DWORD th, DWORD ts, INT x, INT y) {
             return px6_Overlay8BitTransIdxOnRGBA(b, bw, bh, bs, t, tw, th, ts, pal.data(), x, y, 7, 4);
         },
         [&](BYTE* d, const BYTE* s) {
             // The transparent index clears only the fourth byte and leaves the colour below it.
             // Every other index writes its colour and sets that byte to 255.
             if (*s == 7) {
                 d[3] = 0;
                 return;
             }
             d[0] = pal[*s].rgbRed;
             d[1] = pal[*s].rgbGreen;
             d[2] = pal[*s].rgbBlue;
             d[3] = 255;
         }},
        {"px6_OverlayImage8BitAlphaOnRGB", 3, 1,
         [&](BYTE* b, DWORD bw, DWORD bh, DWORD bs, const BYTE* t, DWORD tw, DWORD th, DWORD ts, INT x, INT y) {
             return px6_OverlayImage8BitAlphaOnRGB(b, bw, bh, bs, t, tw, th, ts, alphaPal.data(), x, y, 1);
         },
         [&](BYTE* d, const BYTE* s) {
             const RGBQUAD& q = alphaPal[*s];
             const int a = q.rgbReserved;
             // The division truncates. For index 12, blue and alpha are both 12, so a bottom value
             // of 200 gives (12 * 12 + 200 * 243) / 255 = 191.
             d[0] = BYTE((q.rgbBlue * a + d[0] * (255 - a)) / 255);
             d[1] = BYTE((q.rgbGreen * a + d[1] * (255 - a)) / 255);
             d[2] = BYTE((q.rgbRed * a + d[2] * (255 - a)) / 255);
         }},
        {"px6_Overlay8Bit", 1, 1,
         [&](BYTE* b, DWORD bw, DWORD bh, DWORD bs, const BYTE* t, DWORD tw, DWORD th, DWORD ts, INT x, INT y) {
             return px6_Overlay8Bit(b, bw, bh, bs, 256, pal.data(), t, tw, th, ts, nullptr, x, y, 1.0, 0, 0);
         },
         [&](BYTE* d, const BYTE* s) { *d = *s; }},
        {"px6_OverlayImage8BitAlpha", 1, 1,
         [&](BYTE* b, DWORD bw, DWORD bh, DWORD bs, const BYTE* t, DWORD tw, DWORD th, DWORD ts, INT x, INT y) {
             return px6_OverlayImage8BitAlpha(b, bw, bh, bs, t, tw, th, ts, x, y, 256, pal.data());
         },
         [&](BYTE* d, const BYTE* s) { *d = *s; }},
        // Hue from a grey top: the bottom becomes the grey of its lightness.
        {"px6_OverlayImageColor", 4, 4,
         [&](BYTE* b, DWORD bw, DWORD bh, DWORD bs, const BYTE* t, DWORD tw, DWORD th, DWORD ts, INT x, INT y) {
             return px6_OverlayImageColor(b, bw, bh, 4, bs, t, tw, th, ts, x, y, 1.0, 0, 0);
         },
         [&](BYTE* d, const BYTE*) {
             // Lightness is the midpoint of the largest and smallest channel: 10, 20, 61 gives (61
             // + 10) / 2 = 35. The top is ignored because it is always grey, and d[3] stays.
             const int hi = std::max({d[0], d[1], d[2]}), lo = std::min({d[0], d[1], d[2]});
             d[0] = d[1] = d[2] = BYTE((hi + lo) / 2);
         }},
    };
    struct Place {
        INT x, y;
    };
    const DWORD bw = 9, bh = 6, tw = 4, th = 3;
    // The places cover partial overlaps at the edges and corners, one wholly inside, and (5, 3),
    // which ends flush with the bottom right corner. At (-4, 0), (9, 0), (0, -3), (0, 6) and
    // (-100, -100) nothing overlaps, and the call must still succeed and change nothing.
    const Place places[] = {{-3, -2}, {-3, 2}, {7, -1}, {7, 4}, {3, -2}, {3, 5}, {-2, 4}, {1, 1},
                            {-4, 0},  {9, 0},  {0, -3}, {0, 6}, {5, 3},  {-100, -100}, {8, 5}};
    // The fixed seed makes failures repeatable. All cases draw from this one generator, so adding
    // or reordering cases or places changes the data of the later ones.
    std::mt19937 rng(77);
    for (const ClipCase& c : cases)
        for (const Place& p : places) {
            // The extra bytes make both strides differ from the packed row size, for instance 28
            // instead of 27 for a 3-byte bottom. Mixing up stride and width then shows in the
            // result.
            const DWORD bs = bw * c.bottomBpp + 1, ts = tw * c.topBpp + 2;
            Bytes bottom(bs * bh);
            for (BYTE& v : bottom) v = BYTE(rng());
            // The top block ends at its last pixel: a read past it shows
            // under the address sanitizer.
            Bytes top(ts * (th - 1) + tw * c.topBpp);
            // Values below 16 make index 7, the transparent one, turn up often in the palette
            // cases.
            for (BYTE& v : top) v = BYTE(rng() % 16);
            if (std::string(c.name) == "px6_OverlayImageColor")
                for (DWORD r = 0; r < th; ++r)
                    for (DWORD i = 0; i < tw; ++i) {
                        BYTE* q = &top[r * ts + i * 4];
                        // Equal colour channels make the top grey, which the model for this export
                        // relies on. The key pixel is left out here because 1, 2, 3 is not grey.
                        q[1] = q[2] = q[0];
                    }
            else
                top[0] = 1, top[1] = 2, top[2] = 3;  // one pixel of the transparent key
            Bytes expected = bottom;
            // Signed loop variables let the offset go negative. With the top at x = -3, bottom
            // column 0 reads top column 3, and column 1 gives 4, which is outside.
            for (int Y = 0; Y < int(bh); ++Y)
                for (int X = 0; X < int(bw); ++X) {
                    const int tx = X - p.x, ty = Y - p.y;
                    if (tx < 0 || ty < 0 || tx >= int(tw) || ty >= int(th)) continue;
                    c.pixel(&expected[Y * bs + X * c.bottomBpp], &top[ty * ts + tx * c.topBpp]);
                }
            ASSERT_TRUE(c.run(bottom.data(), bw, bh, bs, top.data(), tw, th, ts, p.x, p.y)) << c.name;
            // The comparison covers the padding byte of each row, so a write past the row's last
            // pixel fails too.
            ASSERT_EQ(bottom, expected) << c.name << " at " << p.x << "," << p.y;
        }
}

// ---- progress ---------------------------------------------------------------------

struct ProgressLog {
    // Every report is stored in order. cancelAfter is the zero-based number of the first report
    // answered with 0, and a negative value lets the run finish.
    std::vector<std::pair<DWORD, DWORD>> calls;
    int cancelAfter = -1;
};

INT PX6_CALL LogProgress(DWORD done, DWORD total, UINT_PTR user) {
    auto* log = reinterpret_cast<ProgressLog*>(user);
    log->calls.emplace_back(done, total);
    // The current report is already in the list: with cancelAfter 1, the first call compares 1 > 1
    // and continues, the second 2 > 1 and cancels.
    return (log->cancelAfter >= 0 && static_cast<int>(log->calls.size()) > log->cancelAfter) ? 0 : 1;
}

TEST(OverlayFamilyExports, ProgressPerOverlapRowAndCancellation) {
    Bytes bottom(8 * 8 * 3, 0), top(8 * 8 * 3, 9);
    ProgressLog log;
    px6_SetCallback(LogProgress, reinterpret_cast<UINT_PTR>(&log));
    ASSERT_TRUE(px6_OverlayRGBTrans(bottom.data(), 8, 8, 24, top.data(), 8, 8, 24, 0, 5, 1.0, 0, 0, 0));
    // A top placed at row 5 of 8 covers rows 5 to 7, so the total is 3 overlap rows, not the 8
    // rows of the top.
    EXPECT_EQ(log.calls, (std::vector<std::pair<DWORD, DWORD>>{{0, 3}, {1, 3}, {2, 3}}));
    log = {};
    // Must follow the reset above, which puts cancelAfter back to -1.
    log.cancelAfter = 1;
    Bytes again(8 * 8 * 3, 0);
    EXPECT_FALSE(px6_OverlayRGBTrans(again.data(), 8, 8, 24, top.data(), 8, 8, 24, 0, 0, 1.0, 0, 0, 0));
    EXPECT_EQ(px6_GetLastError(), 14u);
    // The second report cancels, yet its row has been written, and the finished rows are not
    // rolled back.
    EXPECT_EQ(again[1 * 24], 9);  // rows 0 and 1 done
    EXPECT_EQ(again[2 * 24], 0);
    px6_SetCallback(nullptr, 0);
}

TEST(OverlayFamilyExports, DibOnDibCopiesA24BitTopOntoA32BitBottom) {
    // Two 2 x 2 DIBs built by hand: at (0, 0), equal sizes and opacity 1 the
    // top's colour bytes replace the bottom's; the fourth bytes stay.
    auto make = [](WORD bits, BYTE fill) {
        // Rows round up to whole 32-bit words. Two 24-bit pixels need 48 bits and two 32-bit
        // pixels 64, so both formats end up with 8 bytes a row.
        const DWORD rowBytes = ((2 * bits + 31) / 32) * 4;
        Bytes d(40 + rowBytes * 2, fill);
        BITMAPINFOHEADER h{};
        h.biSize = 40;
        h.biWidth = 2;
        h.biHeight = 2;
        h.biPlanes = 1;
        h.biBitCount = bits;
        std::memcpy(d.data(), &h, 40);
        return d;
    };
    Bytes bottom = make(32, 0xEE), top = make(24, 0x11);
    ASSERT_TRUE(px6_OverlayDIBOnDIB(bottom.data(), top.data(), 0, 0, 0, 0, 1.0));
    // The 32-bit rows have no padding, so the four pixels follow each other directly after the
    // header.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((Bytes(bottom.begin() + 40 + 4 * i, bottom.begin() + 44 + 4 * i)), (Bytes{0x11, 0x11, 0x11, 0xEE}));
}

}  // namespace
