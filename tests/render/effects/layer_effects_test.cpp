// The layer-style effects: the drop-shadow geometry as a table, the shadow
// contents, the emboss against the published fast-emboss rule, the glows'
// identities and the bevels.
#include "render/effects/layer_effects.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "px6/px6_errors.h"
#include "render/effects/effects_test_support.h"

namespace {

using pxtest::ByteImage;
using pxtest::ErrorOf;

// Shadow, emboss, glow and bevel calls go through ErrorOf, which yields a status where 0 means
// success, and the pixels are then compared with values worked out independently: a table, a
// reference loop or a short formula. DropShadow hands back a newly allocated block, which this
// struct receives and releases; the other effects write into images that the tests own, so those
// are filled or copied beforehand and untouched bytes can be checked too. Packed colours have
// their lowest byte in channel 0, so 0x00204060 is stored as 0x60, 0x40, 0x20.
struct Shadow {
    uint32_t code = 0;
    uint8_t* block = nullptr;
    uint32_t width = 0, height = 0;
    // Starting at -1 makes a position that was not written fail the comparisons, since the
    // expected positions are positive.
    POINT image{-1, -1}, shadow{-1, -1};
    // The block belongs to this struct and has to go back through GlobalFree. A copy of a filled
    // Shadow would free it a second time, so pass it by reference.
    ~Shadow() {
        if (block) GlobalFree(block);
    }
    // Result rows are packed without padding, so the row step is width * channels. The channel
    // count must be that of the source image, and there is no bounds check.
    const uint8_t* At(uint32_t x, uint32_t y, uint32_t channels) const {
        return block + (static_cast<size_t>(y) * width + x) * channels;
    }
};

// Expects a fresh Shadow: the call overwrites s.block, and a block already held there would be
// lost. The status is stored rather than asserted, so callers must check s.code before they read
// pixels.
void MakeShadow(Shadow& s, const ByteImage& img, int32_t distance, int32_t softness, int32_t angle, uint32_t flags,
                uint32_t background = 0x00C0C0C0u, uint32_t colour = 0x00204060u) {
    // The body takes the angle after both colours, whereas this helper takes it before the flags;
    // mixing up the integers would still compile.
    s.code = ErrorOf(px::DropShadow, img.bytes.data(), img.width, img.height, img.bpp, img.stride, &s.block, &s.width,
                     &s.height, distance, softness, background, colour, angle, &s.image, &s.shadow, flags);
}

TEST(DropShadow, GeometryTable) {
    const ByteImage img = pxtest::SmoothImage(20, 12, 3);
    // Each size is the image plus the absolute offset plus the kernel, and the margin is half the
    // kernel rounded down. For distance 10 at 90 degrees: 20 + 10 + 7 = 37 wide, 12 + 7 = 19 high,
    // image at x = 3 and shadow at 3 + 10 = 13. When the shadow goes left or up, the image moves
    // instead and the shadow stays at the margin. Angles run clockwise from straight up.
    struct Case {
        int32_t distance, softness, angle;
        uint32_t width, height;
        LONG ix, iy, sx, sy;
    } cases[] = {
        {0, 0, 0, 27, 19, 3, 3, 3, 3},          // kernel 7 (sigma 1)
        {10, 0, 90, 37, 19, 3, 3, 13, 3},       // to the right
        {10, 0, 0, 27, 29, 3, 13, 3, 3},        // upward
        {10, 0, 180, 27, 29, 3, 3, 3, 13},      // downward
        {10, 0, 270, 37, 19, 13, 3, 3, 3},      // to the left
        {10, 0, 45, 34, 26, 3, 10, 10, 3},      // up and right, trunc(7.07)
        {10, 0, 135, 34, 26, 3, 3, 10, 10},     // down and right
        {10, 0, 225, 34, 26, 10, 3, 3, 10},     // down and left
        {10, 0, 315, 34, 26, 10, 10, 3, 3},     // up and left
        {10, 0, -90, 37, 19, 13, 3, 3, 3},      // as 270
        {10, 0, -45, 34, 26, 10, 10, 3, 3},     // as 315
        {10, 0, 450, 37, 19, 3, 3, 13, 3},      // as 90
        {10, 0, 360, 27, 29, 3, 13, 3, 3},      // as 0
        {10, 0, -450, 37, 19, 13, 3, 3, 3},     // as 270
        {-10, 0, 90, 37, 19, 13, 3, 3, 3},      // a negative distance points the other way
        {6, 100, 90, 53, 39, 13, 13, 19, 13},   // sigma 5: kernel 27
        {0, 50, 0, 37, 29, 8, 8, 8, 8},         // sigma 3: kernel 17
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "distance " << c.distance << " softness " << c.softness << " angle "
                                        << c.angle);
        // Declared inside the loop so that each block is freed before the next case.
        Shadow s;
        MakeShadow(s, img, c.distance, c.softness, c.angle, 0);
        // Must stop here on failure, because the pixel loop below reads through s.block.
        ASSERT_EQ(s.code, 0u);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
        EXPECT_EQ(s.image.x, c.ix);
        EXPECT_EQ(s.image.y, c.iy);
        EXPECT_EQ(s.shadow.x, c.sx);
        EXPECT_EQ(s.shadow.y, c.sy);
        // The image is copied at its place.
        for (uint32_t y = 0; y < img.height; ++y)
            for (uint32_t x = 0; x < img.width; ++x)
                for (uint32_t ch = 0; ch < 3; ++ch)
                    ASSERT_EQ(s.At(x + c.ix, y + c.iy, 3)[ch], img.At(x, y)[ch]);
    }
}

TEST(DropShadow, BoxShadowOverBackground) {
    for (uint32_t channels : {3u, 4u}) {
        SCOPED_TRACE(channels);
        const ByteImage img = pxtest::SmoothImage(40, 30, channels);
        Shadow s;
        // With a kernel of 7 the image covers columns 3 to 42 and the shadow columns 13 to 52,
        // both in rows 3 to 32.
        MakeShadow(s, img, 10, 0, 90, 0, 0x11C0B0A0u, 0x22304050u);
        ASSERT_EQ(s.code, 0u);
        // Inside the shadow rectangle, away from its edges and the image: the
        // shadow colour; far from it: the background.
        const uint8_t shadow[4] = {0x50, 0x40, 0x30, 0x22}, background[4] = {0xA0, 0xB0, 0xC0, 0x11};
        for (uint32_t ch = 0; ch < channels; ++ch) {
            // Column 47 is right of the image and more than the kernel's reach of 3 from the
            // shadow's edge, so the blur sees plain shadow. The tolerance of 1 allows for
            // rounding.
            EXPECT_NEAR(s.At(47, 18, channels)[ch], shadow[ch], 1);
            // The last row is 36, four rows below the shadow and so outside the blur.
            EXPECT_NEAR(s.At(0, s.height - 1, channels)[ch], background[ch], 1);
        }
    }
}

// Flag 1 takes the shadow's shape from the alpha channel instead of the image rectangle; flag 2
// added to it selects the given colour instead of black. The opaque square covers 5 to 14 in both
// directions, which leaves a transparent rim inside the image.
TEST(DropShadow, SilhouetteShadowOfTheAlpha) {
    ByteImage img(20, 20, 4);
    for (uint32_t y = 5; y < 15; ++y)
        for (uint32_t x = 5; x < 15; ++x) {
            uint8_t* p = img.At(x, y);
            p[0] = 200, p[1] = 100, p[2] = 50, p[3] = 255;
        }
    for (uint32_t flags : {1u, 3u}) {
        SCOPED_TRACE(flags);
        Shadow s;
        MakeShadow(s, img, 15, 0, 90, flags, 0x00FFFFFFu, 0x00102030u);
        ASSERT_EQ(s.code, 0u);
        // The margin 3 plus the distance 15. The sample points below depend on it: the opaque
        // square lands in columns 8 to 17 and its shadow in columns 23 to 32, without overlap.
        ASSERT_EQ(s.shadow.x, 18);
        // The image over the shadow keeps its opaque colours.
        const uint8_t* centre = s.At(13, 13, 4);
        EXPECT_EQ(centre[0], 200);
        EXPECT_EQ(centre[3], 255);
        // The shadow alone: opaque in its middle, black or in the shadow colour.
        const uint8_t* shade = s.At(28, 13, 4);
        // Column 28 is past the image's last column, 22, and at least 4 pixels inside the shadow
        // square, beyond the kernel's reach of 3. Nearly full alpha is therefore expected.
        EXPECT_GE(shade[3], 250);
        if (flags & 2) {
            EXPECT_EQ(shade[0], 0x30);
            EXPECT_EQ(shade[2], 0x10);
        } else {
            EXPECT_EQ(shade[0], 0);
        }
        // A transparent result elsewhere.
        EXPECT_EQ(s.At(s.width - 1, s.height - 1, 4)[3], 0);
        EXPECT_EQ(s.At(0, 0, 4)[3], 0);
    }
}

TEST(DropShadow, Faults) {
    const ByteImage rgb = pxtest::SmoothImage(8, 8, 3);
    struct Case {
        const char* name;
        uint32_t channels;
        int32_t softness;
        uint32_t flags;
        uint32_t code;
    } cases[] = {
        {"channels 0", 0, 0, 0, PX_ERR_BADARG},     {"channels 5", 5, 0, 0, PX_ERR_BADARG},
        {"flag 1 on 3 bytes", 3, 0, 1, PX_ERR_BADARG}, {"negative softness", 3, -1, 0, PX_ERR_BADARG},
        {"box shadow of 1 byte", 1, 0, 0, PX_ERR_BADARG}, {"box shadow of 2 bytes", 2, 0, 0, PX_ERR_BADARG},
    };
    for (const Case& c : cases) {
        // Non-null and non-zero start values make it visible whether a refused call clears its
        // outputs. The pointer is a marker and must not be read or freed.
        uint8_t* block = reinterpret_cast<uint8_t*>(1);
        uint32_t w = 9, h = 9;
        EXPECT_EQ(ErrorOf(px::DropShadow, rgb.bytes.data(), 8u, 8u, c.channels, 24u, &block, &w, &h, 3, c.softness,
                          0u, 0u, 30, nullptr, nullptr, c.flags),
                  c.code)
            << c.name;
        // Holds for the two box shadow rows, with 1 and 2 channels. For the other faults the test
        // asserts nothing about the outputs.
        if (c.channels >= 1 && c.channels <= 4 && c.softness >= 0 && !(c.flags & 1)) {
            EXPECT_EQ(block, nullptr) << c.name;  // the outputs were cleared
            EXPECT_EQ(w, 0u) << c.name;
        }
    }
    // An empty image has nothing to cast a shadow.
    uint8_t* none = nullptr;
    uint32_t nw = 0, nh = 0;
    EXPECT_EQ(ErrorOf(px::DropShadow, rgb.bytes.data(), 0u, 8u, 3u, 24u, &none, &nw, &nh, 3, 0, 0u, 0u, 30, nullptr,
                      nullptr, 0u),
              PX_ERR_BADARG);
    // Results of 0x7FFDEFFF bytes or more are refused with 1.
    uint8_t* block = nullptr;
    uint32_t w = 0, h = 0;
    // The source buffer has just 192 bytes, so the refusal has to come from the size calculation,
    // before pixels are read at these dimensions.
    EXPECT_EQ(ErrorOf(px::DropShadow, rgb.bytes.data(), 0x7FFFFFF0u, 4u, 4u, 24u, &block, &w, &h, 3, 0, 0u, 0u, 30,
                      nullptr, nullptr, 0u),
              PX_ERR_OUTOFMEMORY);
    // Adding the distance to this width exceeds 32 bits. A sum that wrapped round could look small
    // enough to allocate, so the extremes must still end in the out-of-memory code.
    EXPECT_EQ(ErrorOf(px::DropShadow, rgb.bytes.data(), 0xFFFFFFFFu, 0xFFFFFFFFu, 4u, 24u, &block, &w, &h,
                      0x7FFFFFFF, 0x7FFFFFFF, 0u, 0u, 30, nullptr, nullptr, 0u),
              PX_ERR_OUTOFMEMORY);
    EXPECT_EQ(block, nullptr);
}

// The fast emboss as published in Graphics Gems IV, written out pixel by
// pixel; the border mode repeats the edge rows and columns.
void EmbossReference(const ByteImage& map, double azimuth, double elevation, uint32_t depth, const ByteImage* texture,
                     const ByteImage* mask, uint32_t flags, ByteImage& out) {
    // The light vector is scaled to whole numbers and truncated toward zero. Its length stays
    // below 256, which later keeps the shade within a byte.
    const int lx = static_cast<int>(std::cos(azimuth) * std::cos(elevation) * 255.9);
    const int ly = static_cast<int>(std::sin(azimuth) * std::cos(elevation) * 255.9);
    const int lz = static_cast<int>(std::sin(elevation) * 255.9);
    // An integer division: depth 1 gives 1530, depth 255 gives 6 and depth 2000 gives 0. A larger
    // depth flattens the vertical part of the normal, so slopes weigh more. Depth must not be 0.
    const int nz = static_cast<int>(1530 / depth);
    const int w = static_cast<int>(map.width), h = static_cast<int>(map.height);
    // Coordinates outside the map are clamped to the nearest edge pixel. This matters when the
    // loops start at 0; without flag 2 the neighbours stay inside the map.
    auto hgt = [&](int x, int y) {
        x = x < 0 ? 0 : x >= w ? w - 1 : x;
        y = y < 0 ? 0 : y >= h ? h - 1 : y;
        return static_cast<int>(map.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y))[0]);
    };
    // Without flag 2 the outermost pixels are skipped, and the output keeps what it held there.
    const int from = (flags & 2) ? 0 : 1;
    for (int y = from; y < h - from; ++y)
        for (int x = from; x < w - from; ++x) {
            // The left column minus the right one, so nx is positive where the map falls toward
            // the right. It ranges from -765 to 765.
            const int nx = hgt(x - 1, y - 1) + hgt(x - 1, y) + hgt(x - 1, y + 1) - hgt(x + 1, y - 1) - hgt(x + 1, y) -
                           hgt(x + 1, y + 1);
            // The row below minus the row above, the opposite sense to nx because y grows
            // downward.
            const int ny = hgt(x - 1, y + 1) + hgt(x, y + 1) + hgt(x + 1, y + 1) - hgt(x - 1, y - 1) - hgt(x, y - 1) -
                           hgt(x + 1, y - 1);
            int shade;
            // A flat spot gets the light's vertical part directly. The branch is also needed for
            // safety of the division: at depth 2000 nz is 0, and a flat normal would have length
            // 0.
            if (nx == 0 && ny == 0) {
                // A negative elevation makes lz negative, and the mask wraps it into a byte: -0.4
                // gives -99, which becomes 157.
                shade = lz & 0xFF;
            } else {
                const int dot = nx * lx + ny * ly + nz * lz;
                // Slopes facing away from the light become black. Otherwise the quotient is the
                // light's projection on the normal, at most the light's length, truncated rather
                // than rounded.
                shade = dot < 0 ? 0 : static_cast<int>(dot / std::sqrt(static_cast<double>(nx * nx + ny * ny + nz * nz)));
            }
            uint8_t* p = out.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            for (int c = 0; c < 3; ++c) {
                // Without a texture the shade itself is the grey result, and neither the mask nor
                // flag 1 has an effect.
                if (!texture) {
                    p[c] = static_cast<uint8_t>(shade);
                    continue;
                }
                const int t = texture->At(static_cast<uint32_t>(x), static_cast<uint32_t>(y))[c];
                // A zero in the mask copies the texture unshaded; other values apply the full
                // shade, not a proportion. Flag 1 doubles the brightness: texture 200 with shade
                // 200 gives 40000, which is 156 after a shift by 8, but 312 after a shift by 7 and
                // so needs the cap at 255.
                if (mask && mask->At(static_cast<uint32_t>(x), static_cast<uint32_t>(y))[0] == 0)
                    p[c] = static_cast<uint8_t>(t);
                else if (flags & 1)
                    p[c] = static_cast<uint8_t>(std::min(255, (t * shade) >> 7));
                else
                    p[c] = static_cast<uint8_t>((t * shade) >> 8);
            }
        }
}

TEST(Emboss, MatchesPublishedFastEmboss) {
    // Steep edges (0 next to 255) push Nx * Lx far past 16 bits.
    ByteImage steep(29, 13, 1, 3);
    // Blocks 3 wide and 2 high alternate between the extremes, giving both flat spots and
    // full-height steps.
    for (uint32_t y = 0; y < 13; ++y)
        for (uint32_t x = 0; x < 29; ++x) steep.At(x, y)[0] = ((x / 3 + y / 2) & 1) ? 255 : 0;
    // Map, texture and output have different row padding, so a stride used for the wrong image
    // shows up as wrong pixels.
    const ByteImage maps[] = {pxtest::NoiseImage(29, 13, 1, 4, 3), steep};
    const ByteImage texture = pxtest::NoiseImage(29, 13, 3, 8, 1);
    ByteImage mask = pxtest::NoiseImage(29, 13, 1, 2);
    // Turns the lower levels into zeros, so that both mask outcomes occur in one image.
    for (auto& v : mask.bytes) v = v < 90 ? 0 : v;
    struct Case {
        // The rows cover the four flag values, plus a negative elevation for the wrapped flat
        // shade and depth 2000 for a normal without a vertical part.
        double azimuth, elevation;
        uint32_t depth, flags;
        bool texture, mask;
    } cases[] = {
        {0.0, 0.5, 1, 0, false, false},  {2.0, 0.3, 3, 2, false, false}, {-1.0, 1.2, 10, 0, true, false},
        {0.7, 0.2, 2, 1, true, true},    {3.5, 0.9, 255, 3, true, true}, {1.5, -0.4, 7, 2, true, false},
        {0.3, 0.01, 2000, 3, false, false},
    };
    for (const ByteImage& map : maps)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.azimuth << " " << c.elevation << " " << c.depth << " " << c.flags);
            ByteImage expected(29, 13, 3, 2), got(29, 13, 3, 2);
            // Both outputs start with the same filler, so the whole-buffer comparison also covers
            // the skipped border and the row padding.
            std::fill(expected.bytes.begin(), expected.bytes.end(), 0x33);
            got.bytes = expected.bytes;
            EmbossReference(map, c.azimuth, c.elevation, c.depth, c.texture ? &texture : nullptr,
                            c.mask ? &mask : nullptr, c.flags, expected);
            ASSERT_EQ(ErrorOf(px::EmbossImage, map.bytes.data(), 29u, 13u, map.stride, c.azimuth, c.elevation, c.depth,
                              c.texture ? texture.bytes.data() : nullptr, texture.stride, got.bytes.data(), got.stride,
                              c.mask ? mask.bytes.data() : nullptr, mask.stride, c.flags),
                      0u);
            EXPECT_EQ(got.bytes, expected.bytes);
        }
}

TEST(Emboss, FlatMapAndFaults) {
    ByteImage flat(6, 5, 1);
    std::fill(flat.bytes.begin(), flat.bytes.end(), 77);
    ByteImage out(6, 5, 3);
    std::fill(out.bytes.begin(), out.bytes.end(), 9);
    // Half of pi, a light straight overhead: the vertical part truncates from 255.9 to 255, the
    // level a flat map should then show.
    const double up = std::acos(-1.0) / 2;
    ASSERT_EQ(ErrorOf(px::EmbossImage, flat.bytes.data(), 6u, 5u, 6u, 0.4, up, 3u, nullptr, 0u, out.bytes.data(), 18u,
                      nullptr, 0u, 0u),
              0u);
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 6; ++x) {
            const bool border = x == 0 || y == 0 || x == 5 || y == 4;
            // With flags 0 the outer ring keeps its 9.
            ASSERT_EQ(out.At(x, y)[1], border ? 9 : 255) << x << "," << y;
        }
    ASSERT_EQ(ErrorOf(px::EmbossImage, flat.bytes.data(), 6u, 5u, 6u, 0.4, up, 3u, nullptr, 0u, out.bytes.data(), 18u,
                      nullptr, 0u, 2u),
              0u);
    // With flag 2 the corner is written as well.
    EXPECT_EQ(out.At(0, 0)[0], 255);
    struct Case {
        uint32_t width, height, depth;
        // A side of 3 is refused in either direction, as are depth 0 and a missing map.
        bool map;
    } faults[] = {{3, 5, 1, true}, {6, 3, 1, true}, {6, 5, 0, true}, {6, 5, 1, false}};
    for (const Case& c : faults)
        EXPECT_EQ(ErrorOf(px::EmbossImage, c.map ? flat.bytes.data() : nullptr, c.width, c.height, 6u, 0.0, 1.0,
                          c.depth, nullptr, 0u, out.bytes.data(), 18u, nullptr, 0u, 0u),
                  PX_ERR_BADARG);
}

// An RGBA image: an opaque rectangle with a soft edge on a transparent
// ground.
ByteImage GlowImage() {
    ByteImage img(30, 24, 4, 4);
    for (uint32_t y = 0; y < 24; ++y)
        for (uint32_t x = 0; x < 30; ++x) {
            uint8_t* p = img.At(x, y);
            p[0] = static_cast<uint8_t>(x * 8), p[1] = static_cast<uint8_t>(y * 10), p[2] = 90;
            // Columns 7 and 22 have alpha 128 over the full height, also above and below the
            // rectangle, whose top and bottom edges are hard.
            p[3] = (x >= 8 && x < 22 && y >= 6 && y < 18) ? 255 : (x == 7 || x == 22) ? 128 : 0;
        }
    return img;
}

TEST(Glow, OpacityZeroIdentities) {
    const ByteImage src = GlowImage();
    ByteImage inner = src;
    // At opacity 0 the inner glow must change nothing, row padding included.
    ASSERT_EQ(ErrorOf(px::InnerGlowRGBA, inner.bytes.data(), 30u, 24u, inner.stride, 6u, 0.0, 0x00FF00FFu, nullptr),
              0u);
    EXPECT_EQ(inner.bytes, src.bytes);
    ByteImage outer = src;
    const uint32_t colour = 0x0030A0F0u;
    // A negative opacity adds no alpha, yet this is no identity: colours under partial or zero
    // alpha still move to the glow's.
    ASSERT_EQ(ErrorOf(px::OuterGlowRGBA, outer.bytes.data(), 30u, 24u, outer.stride, 6u, -3.0, colour, nullptr), 0u);
    const uint8_t c[3] = {0xF0, 0xA0, 0x30};
    for (uint32_t y = 0; y < 24; ++y)
        for (uint32_t x = 0; x < 30; ++x) {
            const uint8_t* s = src.At(x, y);
            const uint8_t* o = outer.At(x, y);
            ASSERT_EQ(o[3], s[3]);
            for (int k = 0; k < 3; ++k) {
                // Each colour moves toward the glow's by 255 - alpha.
                const uint32_t a = s[3];
                // At x = 7 the red is 56 with alpha 128, so (56 * 128 + 240 * 127) / 255 gives
                // 147. Opaque pixels keep their colour and fully transparent ones take the glow's.
                const uint32_t expected = a ? (s[k] * a + c[k] * (255 - a)) / 255 : c[k];
                ASSERT_EQ(o[k], expected) << x << "," << y << " channel " << k;
            }
        }
}

TEST(Glow, GlowsNearTheEdge) {
    const ByteImage src = GlowImage();
    ByteImage inner = src;
    ASSERT_EQ(ErrorOf(px::InnerGlowRGBA, inner.bytes.data(), 30u, 24u, inner.stride, 5u, 1.0, 0x000000FFu, nullptr),
              0u);
    // Just inside the edge the red rises toward the glow; transparent pixels
    // and every alpha stay as they were.
    EXPECT_GT(inner.At(8, 12)[0], src.At(8, 12)[0]);
    EXPECT_EQ(inner.At(2, 2)[0], src.At(2, 2)[0]);
    for (uint32_t y = 0; y < 24; ++y)
        for (uint32_t x = 0; x < 30; ++x) ASSERT_EQ(inner.At(x, y)[3], src.At(x, y)[3]);
    ByteImage outer = src;
    uint8_t table[256];
    // An identity table, so that a call with a table is covered too; the other glow calls pass
    // null.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(ErrorOf(px::OuterGlowRGBA, outer.bytes.data(), 30u, 24u, outer.stride, 5u, 1.0, 0x000000FFu, table),
              0u);
    // Outside the edge the glow gives alpha; far away nothing.
    EXPECT_GT(outer.At(5, 12)[3], 0);
    // This pixel had alpha 0, so its red is entirely the glow's 255, however faint the new alpha
    // is.
    EXPECT_EQ(outer.At(5, 12)[0], 255);
    EXPECT_EQ(outer.At(8, 12)[3], 255);
    EXPECT_EQ(ErrorOf(px::InnerGlowRGBA, nullptr, 30u, 24u, 124u, 5u, 1.0, 0u, nullptr), PX_ERR_BADARG);
    EXPECT_EQ(ErrorOf(px::OuterGlowRGBA, nullptr, 30u, 24u, 124u, 5u, 1.0, 0u, nullptr), PX_ERR_BADARG);
}

TEST(ShadeBevel, LevelsByEdgeAndFaults) {
    const uint32_t w = 9, h = 7;
    ByteImage img(w, h, 4, 2);
    std::fill(img.bytes.begin(), img.bytes.end(), 100);
    ByteImage same = img;
    // The levels are percentages in the order left, top, right, bottom, followed by the softness.
    // At 100 the factor is 1 and the image must come back unchanged.
    ASSERT_EQ(ErrorOf(px::ShadeBevelEdge, same.bytes.data(), w, h, same.stride, 2u, 4u, 0u, 100.0, 100.0, 100.0,
                      100.0, 0.0),
              0u);
    EXPECT_EQ(same.bytes, img.bytes);
    // Left 50, top 200, right 0, bottom 300 (capped at 255); rows own the
    // corners; flags bit 0 keeps the alpha.
    ASSERT_EQ(ErrorOf(px::ShadeBevelEdge, img.bytes.data(), w, h, img.stride, 2u, 4u, 1u, 50.0, 200.0, 0.0, 300.0,
                      0.0),
              0u);
    // Expected level by ring, outermost first. The row tests come before the column tests and
    // include the ring's ends, so (0, 0) and (1, 1) belong to the top with 200, while (0, 1) is
    // left with 50. Inside both rings the level is 100.
    auto level = [&](uint32_t x, uint32_t y) -> int {
        for (uint32_t i = 0; i < 2; ++i) {
            if (y == i && x >= i && x < w - i) return 200;
            if (y == h - 1 - i && x >= i && x < w - i) return 255;
            if (x == i && y > i && y < h - 1 - i) return 50;
            if (x == w - 1 - i && y > i && y < h - 1 - i) return 0;
        }
        return 100;
    };
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* p = img.At(x, y);
            // f = level / 100 in doubles, truncated: 100 * 2.55 gives 254.
            const int expected = static_cast<int>(std::min(255.0, 100 * (level(x, y) / 100.0)));
            ASSERT_EQ(p[0], expected) << x << "," << y;
            ASSERT_EQ(p[2], expected) << x << "," << y;
            ASSERT_EQ(p[3], 100) << x << "," << y;
        }
    // Softness blurs the level map: a level between the two sides.
    ByteImage soft(w, h, 3);
    std::fill(soft.bytes.begin(), soft.bytes.end(), 100);
    // The bevel is one pixel wide, so row 1 lies just inside it and would stay at 100 without the
    // blur. The lit top row must raise it, but not up to its own 200.
    ASSERT_EQ(ErrorOf(px::ShadeBevelEdge, soft.bytes.data(), w, h, soft.stride, 1u, 3u, 0u, 0.0, 200.0, 0.0, 0.0,
                      150.0),
              0u);
    EXPECT_GT(soft.At(4, 1)[0], 100);
    EXPECT_LT(soft.At(4, 1)[0], 200);
    uint8_t buf[16] = {};
    // Two bands of 2 pixels do not fit into 3. The buffer is smaller than the image described, so
    // the refusal must come before pixels are touched.
    EXPECT_EQ(ErrorOf(px::ShadeBevelEdge, buf, 3u, 3u, 9u, 2u, 3u, 0u, 1.0, 1.0, 1.0, 1.0, 0.0), PX_ERR_BADARG);
    // Twice 0x80000000 is 0 in 32 bits, so a fit test on a wrapped product would accept this bevel
    // width.
    EXPECT_EQ(ErrorOf(px::ShadeBevelEdge, buf, 4u, 4u, 12u, 0x80000000u, 3u, 0u, 1.0, 1.0, 1.0, 1.0, 0.0),
              PX_ERR_BADARG);
    EXPECT_EQ(ErrorOf(px::ShadeBevelEdge, nullptr, 4u, 4u, 12u, 1u, 3u, 0u, 1.0, 1.0, 1.0, 1.0, 0.0), PX_ERR_BADARG);
}

TEST(SolidBevel, DrawOrderDecidesTheCorners) {
    const uint32_t light = 0x00030201u, dark = 0x00060504u;
    ByteImage one(1, 1, 3);
    ASSERT_EQ(ErrorOf(px::SolidBevelEdgeRGB, one.bytes.data(), 1u, 1u, 3u, light, dark), 0u);
    // On a single pixel the four edges coincide, and the dark colour is the one that remains.
    EXPECT_EQ(one.bytes, (std::vector<uint8_t>{4, 5, 6}));
    ByteImage img(4, 3, 3, 1);
    std::fill(img.bytes.begin(), img.bytes.end(), 9);
    ASSERT_EQ(ErrorOf(px::SolidBevelEdgeRGB, img.bytes.data(), 4u, 3u, img.stride, light, dark), 0u);
    // The top right corner is dark but the bottom left is light, so dark does not simply cover
    // light. Full-length lines with the bottom drawn before the left and the right drawn last give
    // this pattern.
    const char* expected[3] = {"LLLD", "L..D", "LDDD"};
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            const uint8_t v = img.At(x, y)[0];
            // A value from neither colour nor the filler becomes '?', which matches nothing in the
            // table.
            const char got = v == 1 ? 'L' : v == 4 ? 'D' : v == 9 ? '.' : '?';
            EXPECT_EQ(got, expected[y][x]) << x << "," << y;
        }
    EXPECT_EQ(img.Row(0)[12], 9);  // row padding untouched
    // A width of 0 succeeds with nothing to draw, unlike the null pointer below, which is an
    // error.
    EXPECT_EQ(ErrorOf(px::SolidBevelEdgeRGB, img.bytes.data(), 0u, 3u, img.stride, light, dark), 0u);
    EXPECT_EQ(ErrorOf(px::SolidBevelEdgeRGB, nullptr, 4u, 3u, 12u, light, dark), PX_ERR_BADARG);
}

}  // namespace
