// Palette-image overlays onto 8-bit, RGB and RGBA bottoms.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "compose/overlay_engine.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"
#include "support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// RGBQUAD stores blue first, while the arguments here come red first: Q(10, 20, 30) is stored as
// {30, 20, 10, 0}. The last argument fills the reserved byte, which some of the overlays below
// read as alpha.
RGBQUAD Q(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 0) { return RGBQUAD{b, g, r, a}; }

// A palette of 256 distinct greys with entry i = (i, i, i).
std::vector<RGBQUAD> Greys() {
    std::vector<RGBQUAD> p(256);
    // The reserved byte runs the other way, so entry 3 carries 252. Overlay8Bit must not let it
    // influence the result.
    for (int i = 0; i < 256; ++i) p[i] = Q(uint8_t(i), uint8_t(i), uint8_t(i), uint8_t(255 - i));
    return p;
}

TEST(Overlay8Bit, OpacityOneCopiesIndicesOfADistinctPalette) {
    const auto pal = Greys();
    Bytes bottom(16, 7);
    Bytes top(16);
    // The indices run 3, 19, 35 up to 243. All differ, and none equals the 7 that fills the
    // bottom, so a pixel left out would be noticed.
    for (int i = 0; i < 16; ++i) top[i] = uint8_t(i * 16 + 3);
    CPXImgOverlay o;
    // The null pointer is the top palette: the bottom palette then gives the colours of both
    // images. As no two greys are equal, matching each colour finds the very index it came from.
    ASSERT_TRUE(o.Overlay8Bit(bottom.data(), 4, 4, 4, 256, pal.data(), top.data(), 4, 4, 4, nullptr, 0, 0, 1.0, 0, 0));
    EXPECT_EQ(bottom, top);
}

TEST(Overlay8Bit, WeightsRemapsAndLeavesOutTheTransparentIndex) {
    // Entry 2 repeats entry 0's colour; the matcher answers the first.
    const std::vector<RGBQUAD> pal{Q(0, 0, 0), Q(255, 255, 255), Q(0, 0, 0), Q(127, 127, 127), Q(100, 100, 100)};
    struct Case {
        const char* what;
        double opacity;
        uint32_t flags;
        uint8_t bottom, top, expected;
    };
    // A blended pixel is matched against the palette again, so bottom index 2 turns into 0 even at
    // opacity 0. A pixel left out as transparent is not matched and keeps its 2. Half of 255 is
    // 127.5, truncated to 127, which is entry 3.
    const Case cases[] = {
        {"opacity 0 keeps the colour, first entry of it", 0.0, 0, 2, 1, 0},
        {"negative opacity as 0", -3.0, 0, 2, 1, 0},
        {"half white on black: 127", 0.5, 0, 0, 1, 3},
        {"opacity above 1 as 1", 7.0, 0, 0, 1, 1},
        {"transparent index left out", 1.0, 1, 2, 4, 2},
        {"transparent flag clear", 1.0, 0, 2, 4, 4},
    };
    for (const Case& c : cases) {
        Bytes bottom{c.bottom};
        const Bytes top{c.top};
        CPXImgOverlay o;
        // Index 4 is passed as the transparent one in each case, but it counts only when flag 1 is
        // set.
        ASSERT_TRUE(o.Overlay8Bit(bottom.data(), 1, 1, 1, 5, pal.data(), top.data(), 1, 1, 1, nullptr, 0, 0,
                                  c.opacity, 4, c.flags))
            << c.what;
        EXPECT_EQ(bottom[0], c.expected) << c.what;
    }
}

TEST(Overlay8Bit, TopPaletteAndCountsAboveTheTable) {
    // The top's own palette gives the colour; a bottom count above 256 is
    // taken as 256 and never read past the table.
    auto pal = Greys();
    std::vector<RGBQUAD> topPal(256, Q(0, 0, 0));
    topPal[9] = Q(200, 200, 200);
    Bytes bottom{0}, top{9};
    CPXImgOverlay o;
    ASSERT_TRUE(o.Overlay8Bit(bottom.data(), 1, 1, 1, 100000, pal.data(), top.data(), 1, 1, 1, topPal.data(), 0, 0,
                              1.0, 0, 0));
    // Top index 9 is looked up in the top's palette, giving grey 200, and the match is made in the
    // bottom's palette, where that grey is entry 200. Using the bottom's palette for both would
    // give 9.
    EXPECT_EQ(bottom[0], 200);

    // Bottom indices past a short palette read as black.
    const std::vector<RGBQUAD> two{Q(0, 0, 0), Q(255, 255, 255)};
    Bytes b2{200}, t2{1};
    // Opacity 0 keeps the bottom colour, so the result shows how index 200 was read: black matches
    // entry 0, whereas the top pixel is white and would give 1.
    ASSERT_TRUE(o.Overlay8Bit(b2.data(), 1, 1, 1, 2, two.data(), t2.data(), 1, 1, 1, nullptr, 0, 0, 0.0, 0, 0));
    EXPECT_EQ(b2[0], 0);
}

TEST(OverlayImage8BitAlpha, ReservedByteWeightsTheTopEntry) {
    // Entries 0 and 2 are both black, 1 and 3 both white, and they differ only in the reserved
    // byte. Matching goes by colour alone, so the lower index of each pair is the answer.
    std::vector<RGBQUAD> pal{Q(0, 0, 0, 255), Q(255, 255, 255, 0), Q(0, 0, 0, 0), Q(255, 255, 255, 255),
                             Q(128, 128, 128, 0), Q(200, 0, 0, 128), Q(100, 0, 0, 0)};
    struct Case {
        const char* what;
        uint8_t bottom, top, expected;
    };
    // The third case blends red 200 over black: 25600 / 255 truncates to 100, and entry 6 holds
    // exactly that red, so the match is unambiguous.
    const Case cases[] = {
        {"alpha 0 keeps the bottom colour, first entry of it", 2, 1, 0},
        {"alpha 255 gives the first entry of the top colour", 1, 3, 1},
        {"alpha 128: (200*128 + 0*127) / 255 = 100", 0, 5, 6},
    };
    for (const Case& c : cases) {
        Bytes bottom{c.bottom};
        const Bytes top{c.top};
        CPXImgOverlay o;
        ASSERT_TRUE(o.OverlayImage8BitAlpha(bottom.data(), 1, 1, 1, top.data(), 1, 1, 1, 0, 0, 7, pal.data()))
            << c.what;
        EXPECT_EQ(bottom[0], c.expected) << c.what;
    }
}

TEST(OverlayImage8BitAlphaOnRGB, BlendsByTheEntryAlphaInEitherOrder) {
    std::vector<RGBQUAD> pal(256, Q(0, 0, 0, 0));
    pal[1] = Q(255, 10, 0, 128);
    Bytes rgb{0, 0, 200};
    const Bytes top{1};
    CPXImgOverlay o;
    ASSERT_TRUE(o.OverlayImage8BitAlphaOnRGB(rgb.data(), 1, 1, 3, top.data(), 1, 1, 1, pal.data(), 0, 0, 0));
    // (255*128)/255 = 128; (10*128)/255 = 5; (0*128 + 200*127)/255 = 99.
    EXPECT_EQ(rgb, (Bytes{128, 5, 99}));
    Bytes bgr{200, 0, 0};
    // The last argument chooses the byte order, and here 1 means blue first. Overlay8BitOnImage
    // and Overlay8BitTransIdxOnRGBA use flag 2 for the same choice.
    ASSERT_TRUE(o.OverlayImage8BitAlphaOnRGB(bgr.data(), 1, 1, 3, top.data(), 1, 1, 1, pal.data(), 0, 0, 1));
    EXPECT_EQ(bgr, (Bytes{99, 5, 128}));
}

TEST(Overlay8BitOnImage, WeightingOrderAndTransparentIndex) {
    std::vector<RGBQUAD> pal(256, Q(0, 0, 0));
    pal[1] = Q(101, 50, 255);
    pal[2] = Q(9, 9, 9);
    struct Case {
        const char* what;
        uint32_t bpp;
        double opacity;
        uint32_t flags;
        uint8_t topIndex;
        Bytes bottom, expected;
    };
    // Flag 1 truncates each product before adding, so 101 at one half gives 50 + 50 = 100, while a
    // single truncation of 50.5 + 50.5 keeps 101. Flag 2 writes blue first and flag 4 leaves out
    // the transparent index.
    const Case cases[] = {
        {"one truncation: 101 stays 101", 3, 0.5, 0, 1, {101, 50, 0}, {101, 50, 127}},
        {"two truncations: 101 gives 100", 3, 0.5, 1, 1, {101, 50, 0}, {100, 50, 127}},
        {"blue first", 3, 1.0, 2, 1, {0, 0, 0}, {255, 50, 101}},
        {"fourth byte kept", 4, 1.0, 0, 1, {0, 0, 0, 77}, {101, 50, 255, 77}},
        {"transparent index left out", 4, 1.0, 4, 2, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"transparent flag clear", 4, 1.0, 0, 2, {1, 2, 3, 4}, {9, 9, 9, 4}},
        {"opacity above 1 as 1", 3, 4.0, 0, 1, {0, 0, 0}, {101, 50, 255}},
        {"opacity below 0 as 0", 3, -4.0, 1, 1, {7, 8, 9}, {7, 8, 9}},
    };
    for (const Case& c : cases) {
        Bytes bottom = c.bottom;
        const Bytes top{c.topIndex};
        CPXImgOverlay o;
        // The first bpp is the stride of the one-pixel row, the second the pixel size. The 2
        // before the flags is the transparent index.
        ASSERT_TRUE(o.Overlay8BitOnImage(bottom.data(), 1, 1, c.bpp, c.bpp, top.data(), 1, 1, 1, pal.data(), 0, 0,
                                         c.opacity, 2, c.flags))
            << c.what;
        EXPECT_EQ(bottom, c.expected) << c.what;
    }
}

TEST(Overlay8BitTransIdxOnRGBA, FlagsOfTransparentAndOpaquePixels) {
    std::vector<RGBQUAD> pal(256, Q(0, 0, 0));
    pal[5] = Q(10, 20, 30);
    pal[6] = Q(40, 50, 60);
    struct Case {
        const char* what;
        uint8_t index;
        uint32_t flags;
        Bytes expected;  // from the bottom {1, 2, 3, 4}
    };
    // The flags add up: 2 is blue first, 4 makes the index transparent, 8 keeps the alpha and 16
    // writes the colour of a transparent pixel. So 20 is 16 + 4 and 30 is 16 + 8 + 4 + 2. Without
    // 4 the pixel is opaque and its alpha becomes 255.
    const Case cases[] = {
        {"opaque pixel, red first", 6, 0, {40, 50, 60, 255}},
        {"opaque pixel, blue first", 6, 2, {60, 50, 40, 255}},
        {"index 5 without flag 4 is opaque", 5, 0, {10, 20, 30, 255}},
        {"transparent: colour kept, alpha 0", 5, 4, {1, 2, 3, 0}},
        {"transparent, alpha kept: nothing changes", 5, 12, {1, 2, 3, 4}},
        {"transparent, colour written red first", 5, 20, {10, 20, 30, 0}},
        {"transparent, colour written blue first, alpha kept", 5, 30, {30, 20, 10, 4}},
    };
    for (const Case& c : cases) {
        Bytes bottom{1, 2, 3, 4};
        const Bytes top{c.index};
        CPXImgOverlay o;
        ASSERT_TRUE(o.Overlay8BitTransIdxOnRGBA(bottom.data(), 1, 1, 4, top.data(), 1, 1, 1, pal.data(), 0, 0, 5,
                                                c.flags))
            << c.what;
        EXPECT_EQ(bottom, c.expected) << c.what;
    }
}

TEST(PaletteOverlays, RefuseNullAndSharedBuffers) {
    std::vector<RGBQUAD> pal(256, Q(1, 2, 3));
    Bytes b(4, 0), t(4, 0);
    using Call = BOOL (*)(CPXImgOverlay&, uint8_t*, const uint8_t*, const RGBQUAD*, uint32_t);
    // The lambdas give five different parameter lists one signature, so the same bad arguments can
    // go through each member. Only the fourth passes bpp on; the others ignore it.
    const Call calls[] = {
        [](CPXImgOverlay& o, uint8_t* b, const uint8_t* t, const RGBQUAD* p, uint32_t) {
            return o.Overlay8Bit(b, 1, 1, 1, 256, p, t, 1, 1, 1, nullptr, 0, 0, 1.0, 0, 0);
        },
        [](CPXImgOverlay& o, uint8_t* b, const uint8_t* t, const RGBQUAD* p, uint32_t) {
            return o.OverlayImage8BitAlpha(b, 1, 1, 1, t, 1, 1, 1, 0, 0, 256, p);
        },
        [](CPXImgOverlay& o, uint8_t* b, const uint8_t* t, const RGBQUAD* p, uint32_t) {
            return o.OverlayImage8BitAlphaOnRGB(b, 1, 1, 3, t, 1, 1, 1, p, 0, 0, 0);
        },
        [](CPXImgOverlay& o, uint8_t* b, const uint8_t* t, const RGBQUAD* p, uint32_t bpp) {
            return o.Overlay8BitOnImage(b, 1, 1, 4, bpp, t, 1, 1, 1, p, 0, 0, 1.0, 0, 0);
        },
        [](CPXImgOverlay& o, uint8_t* b, const uint8_t* t, const RGBQUAD* p, uint32_t) {
            return o.Overlay8BitTransIdxOnRGBA(b, 1, 1, 4, t, 1, 1, 1, p, 0, 0, 0, 0);
        },
    };
    for (size_t i = 0; i < std::size(calls); ++i) {
        struct Args {
            uint8_t* b;
            const uint8_t* t;
            const RGBQUAD* p;
            uint32_t bpp;
        };
        // The third set passes the same buffer as bottom and top, which is refused just like a
        // null pointer.
        const Args bad[] = {{nullptr, t.data(), pal.data(), 3},
                            {b.data(), nullptr, pal.data(), 3},
                            {b.data(), b.data(), pal.data(), 3},
                            {b.data(), t.data(), nullptr, 3}};
        for (const Args& a : bad) {
            CPXImgOverlay o;
            EXPECT_FALSE(calls[i](o, a.b, a.t, a.p, a.bpp)) << "member " << i;
            EXPECT_EQ(o.error, PX_ERR_BADARG) << "member " << i;
        }
    }
    // Pixel sizes other than 3 and 4.
    for (uint32_t bpp : {0u, 1u, 2u, 5u}) {
        CPXImgOverlay o;
        // Entry 3 of the table is Overlay8BitOnImage, the one member that takes a pixel size.
        EXPECT_FALSE(calls[3](o, b.data(), t.data(), pal.data(), bpp)) << bpp;
        EXPECT_EQ(o.error, PX_ERR_BADARG);
    }
    // This check has to stand before the succeeding calls, which write into b. Here it shows that
    // no refused call touched the buffer.
    EXPECT_EQ(b, Bytes(4, 0));
    // The same members succeed with sound arguments.
    for (size_t i = 0; i < std::size(calls); ++i) {
        CPXImgOverlay o;
        EXPECT_TRUE(calls[i](o, b.data(), t.data(), pal.data(), 3)) << "member " << i;
    }
}

TEST(PaletteOverlays, ProgressPerOverlapRowAndCancellation) {
    std::vector<RGBQUAD> pal(256, Q(9, 9, 9));
    Bytes bottom(10 * 10 * 3, 0), top(4 * 6, 1);
    pxtest::ProgressLog log;
    SetProgressCallback(pxtest::LogProgress, reinterpret_cast<UINT_PTR>(&log));
    CPXImgOverlay o;
    // Rows 7 to 9 of the bottom meet top rows 0 to 2.
    ASSERT_TRUE(o.Overlay8BitOnImage(bottom.data(), 10, 10, 30, 3, top.data(), 4, 6, 4, pal.data(), 2, 7, 1.0, 0, 0));
    EXPECT_EQ(log.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 3}, {1, 3}, {2, 3}}));
    // Assigning in place keeps the address that was registered with the callback, so the cleared
    // log goes on receiving reports.
    log = {};
    log.cancelAfter = 0;
    Bytes again(10 * 10 * 3, 0);
    EXPECT_FALSE(o.Overlay8BitOnImage(again.data(), 10, 10, 30, 3, top.data(), 4, 6, 4, pal.data(), 2, 7, 1.0, 0, 0));
    EXPECT_EQ(o.error, PX_ERR_CANCELLED);
    // Byte 7 * 30 + 6 = 216 is row 7, column 2, the first byte the overlay writes. Cancelling at
    // the first report still leaves that row finished, and the byte one stride further on
    // untouched.
    EXPECT_EQ(again[7 * 30 + 6], 9);  // the first row is done
    EXPECT_EQ(again[8 * 30 + 6], 0);  // the next is not
    SetProgressCallback(nullptr, 0);
}

}  // namespace
