/*
 * Checks the shear calls, which slide each row or column by its own offset and enlarge the
 * destination by |S|, against expectations computed here. Pseudo-random source bytes go through
 * the ShearX and ShearY wrappers, or straight into the library where padded strides, bit images or
 * bad arguments are needed. The result is compared with a floating-point model, with the other
 * direction on a transposed image, or with values worked out by hand. Destinations start out
 * holding a marker value, so that a skipped write shows as a mismatch. The last-error value is
 * read right after the call it belongs to, before another call can change it.
 */
#include "geometry/shear.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "px6.h"

namespace {

// Repeatable filler: the unsigned arithmetic wraps modulo 2^32, so a given seed yields the same
// bytes on each run. Bytes come from the top of the state because the low bits of such a generator
// repeat after short cycles.
std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    uint32_t s = seed * 2654435761u + 7;
    for (auto& b : v) {
        s = s * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(s >> 24);
    }
    return v;
}

struct Sheared {
    uint32_t width, height;
    std::vector<uint8_t> pixels;
};

// The destination grows by |s| columns for either sign: 7 columns with s = -10 give 17. The checks
// are EXPECT because ASSERT returns without a value, which does not compile in a function that
// returns a Sheared.
Sheared ShearX(const std::vector<uint8_t>& src, uint32_t w, uint32_t h, uint32_t bpp, int32_t s, uint32_t bg,
               BOOL fast, const RGBQUAD* pal = nullptr, uint32_t count = 0) {
    Sheared r{w + static_cast<uint32_t>(std::abs(s)), h, {}};
    r.pixels.assign(static_cast<size_t>(r.width) * h * bpp, 0xEE);
    EXPECT_TRUE(px6_ShearImageX(src.data(), w, h, bpp, w * bpp, r.pixels.data(), s, r.width * bpp, bg, fast, pal,
                                count));
    EXPECT_EQ(px6_GetLastError(), 0u);
    return r;
}

// Here the growth goes into the height, so the destination stride stays w * bpp. No palette is
// passed, which limits one-byte images to the fast form.
Sheared ShearY(const std::vector<uint8_t>& src, uint32_t w, uint32_t h, uint32_t bpp, int32_t s, uint32_t bg,
               BOOL fast) {
    Sheared r{w, h + static_cast<uint32_t>(std::abs(s)), {}};
    r.pixels.assign(static_cast<size_t>(w) * r.height * bpp, 0xEE);
    EXPECT_TRUE(px6_ShearImageY(src.data(), w, h, bpp, w * bpp, r.pixels.data(), s, w * bpp, bg, fast, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), 0u);
    return r;
}

// Pixel (x, y) of the w x h image lands in row x, column y of an h x w one, hence the index x * h
// + y. The bytes inside a pixel keep their order.
std::vector<uint8_t> Transpose(const std::vector<uint8_t>& v, uint32_t w, uint32_t h, uint32_t bpp) {
    std::vector<uint8_t> t(v.size());
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t k = 0; k < bpp; ++k) t[(x * h + y) * bpp + k] = v[(y * w + x) * bpp + k];
    return t;
}

// Each row of the interpolated shear against its shift off(y): the source
// blended with the background over one pixel at each end, the background
// elsewhere.
TEST(Shear, RowsFollowTheirShiftOntoTheBackground) {
    const uint32_t w = 12, h = 100, bpp = 3;
    const std::vector<uint8_t> src = Pattern(w * h * bpp, 2);
    const uint32_t bg = 0x00302010;  // bytes 0x10, 0x20, 0x30 in memory order
    for (int32_t s : {10, -10, 37, -1}) {
        const Sheared r = ShearX(src, w, h, bpp, s, bg, FALSE);
        for (uint32_t y = 0; y < h; ++y) {
            // Dividing in double keeps the fraction of the shift. With S = 10, row 0 starts at 10
            // and row 99 at 0.1; a negative S adds |S| so that no start falls below 0: with S =
            // -10, row 0 starts at 0 and row 99 at 9.9.
            const double off = s >= 0 ? (double(h) - y) * s / h : (double(h) - y) * s / h - s;
            for (uint32_t x = 0; x < r.width; ++x) {
                const double sx = x - off;
                for (uint32_t k = 0; k < bpp; ++k) {
                    const uint8_t b = static_cast<uint8_t>(bg >> (8 * k));
                    uint8_t want = b;
                    // Beyond these limits the background is taken as it is. Blending b with itself
                    // could round to just under b, which the cast would then cut to b - 1, so the
                    // limits are part of the expected result.
                    if (sx > -1 && sx < w + 1.0) {
                        // floor is needed for the left edge, where a bare cast would round towards
                        // zero. In row 99 with S = 10, x = 0 gives sx = -0.1, so x0 = -1 and f =
                        // 0.9: one tenth background, nine tenths first pixel.
                        const long x0 = static_cast<long>(std::floor(sx));
                        const double f = sx - x0;
                        const double p0 = (x0 >= 0 && x0 < long(w)) ? src[(y * w + x0) * bpp + k] : b;
                        const double p1 = (x0 + 1 >= 0 && x0 + 1 < long(w)) ? src[(y * w + x0 + 1) * bpp + k] : b;
                        // The cast drops the fraction instead of rounding, so a blend of 181.6 is
                        // expected as 181.
                        want = static_cast<uint8_t>(p0 * (1 - f) + p1 * f);
                    }
                    ASSERT_EQ(r.pixels[(y * r.width + x) * bpp + k], want) << "S " << s << " at " << x << "," << y;
                }
            }
        }
    }
}

// The interpolated forms against the rule pixel by pixel over odd sizes,
// padded strides and shears smaller and larger than the image, both
// directions: the run of each line whose neighbours both lie inside takes
// the same bytes as the edges' general rule would.
TEST(Shear, InterpolatedLinesEqualThePlainRule) {
    // The sizes are picked for their edges: 40 against a length of 3 shifts past the whole image,
    // a length of 1 leaves no pixel pair inside the line, and S = 0 puts each line exactly on
    // whole pixels.
    struct Case {
        uint32_t w, h;
        int32_t s;
    } cases[] = {{13, 7, 5}, {13, 7, -5}, {3, 31, 40}, {31, 3, -40}, {1, 5, 3}, {5, 1, -2}, {2, 9, 1}, {17, 17, 0}};
    const uint32_t bg = 0x90A0B0C0;
    for (uint32_t bpp : {3u, 4u}) {
        for (const Case& c : cases) {
            for (bool vertical : {false, true}) {
                // Two spare bytes per source row, and one per destination row below, make a mix-up
                // of stride and row length visible.
                const uint32_t srcStride = c.w * bpp + 2;
                const std::vector<uint8_t> src = Pattern(static_cast<size_t>(srcStride) * c.h, c.w * 31 + bpp);
                const uint32_t ow = vertical ? c.w : c.w + static_cast<uint32_t>(std::abs(c.s));
                const uint32_t oh = vertical ? c.h + static_cast<uint32_t>(std::abs(c.s)) : c.h;
                const uint32_t dstStride = ow * bpp + 1;
                std::vector<uint8_t> want(static_cast<size_t>(dstStride) * oh, 0xEE);
                // Lines are rows (horizontal) or columns (vertical).
                const uint32_t lines = vertical ? c.w : c.h, length = vertical ? c.h : c.w;
                const uint32_t outLength = vertical ? oh : ow;
                for (uint32_t i = 0; i < lines; ++i) {
                    // The slope is spread over the number of lines, not over their length. For 13
                    // x 7 with S = 5, row 6 is shifted by 5/7, while in the vertical form column
                    // 12 is shifted by 5/13.
                    const double off = c.s >= 0 ? (double(lines) - i) * c.s / lines
                                                : (double(lines) - i) * c.s / lines - c.s;
                    for (uint32_t x = 0; x < outLength; ++x) {
                        const double sx = x - off;
                        const size_t o = vertical ? size_t{x} * dstStride + size_t{i} * bpp
                                                  : size_t{i} * dstStride + size_t{x} * bpp;
                        for (uint32_t k = 0; k < bpp; ++k) {
                            const uint8_t b = static_cast<uint8_t>(bg >> (8 * k));
                            uint8_t v = b;
                            if (sx > -1 && sx < length + 1.0) {
                                const long x0 = static_cast<long>(std::floor(sx));
                                const double f = sx - x0;
                                // Takes a signed index because x0 can be -1 and x0 + 1 can reach
                                // the length or beyond. Such neighbours count as background, which
                                // is what fades the two ends of a line.
                                auto at = [&](long j) -> double {
                                    if (j < 0 || j >= long(length)) return b;
                                    return vertical ? src[size_t(j) * srcStride + size_t{i} * bpp + k]
                                                    : src[size_t{i} * srcStride + size_t(j) * bpp + k];
                                };
                                v = static_cast<uint8_t>(at(x0) * (1 - f) + at(x0 + 1) * f);
                            }
                            want[o + k] = v;
                        }
                    }
                }
                // Comparing whole buffers covers the padding too: the spare byte of each row must
                // still be 0xEE after the call.
                std::vector<uint8_t> got(want.size(), 0xEE);
                const auto fn = vertical ? px6_ShearImageY : px6_ShearImageX;
                ASSERT_TRUE(
                    fn(src.data(), c.w, c.h, bpp, srcStride, got.data(), c.s, dstStride, bg, FALSE, nullptr, 0));
                ASSERT_EQ(got, want) << bpp << " " << c.w << "x" << c.h << " S " << c.s << " vertical " << vertical;
            }
        }
    }
}

TEST(Shear, FastShiftsWholePixelsAndZeroCopies) {
    const uint32_t w = 7, h = 100;
    for (uint32_t bpp : {1u, 3u, 4u}) {
        const std::vector<uint8_t> src = Pattern(w * h * bpp, bpp);
        // S = 10: row 0 at column 10, row 99 at column 0; S = -10: row 0 at
        // 0, row 99 at 9.
        for (int32_t s : {10, -10}) {
            const Sheared r = ShearX(src, w, h, bpp, s, 0x11223344, TRUE);
            // The fast form truncates the offset: 0.1 becomes 0 for S = 10, and 9.9 becomes 9 for
            // S = -10.
            const uint32_t first = s > 0 ? 10 : 0, last = s > 0 ? 0 : 9;
            for (uint32_t x = 0; x < w * bpp; ++x) {
                EXPECT_EQ(r.pixels[first * bpp + x], src[x]) << bpp << " " << s;
                EXPECT_EQ(r.pixels[(99 * r.width + last) * bpp + x], src[99 * w * bpp + x]) << bpp << " " << s;
            }
            // Column 16 is free in both directions, as the last row covers columns 0 to 6 or 9 to
            // 15. Rounding 9.9 up to 10 would put a source pixel there. 0x44 is the lowest
            // background byte, stored first.
            EXPECT_EQ(r.pixels[(99 * r.width + r.width - 1) * bpp], 0x44) << "background right of the row";
        }
        for (BOOL fast : {TRUE, FALSE}) {
            // Interpolating one-byte pixels requires a palette, and these calls pass none.
            if (bpp == 1 && !fast) continue;
            EXPECT_EQ(ShearX(src, w, h, bpp, 0, 0, fast).pixels, src) << bpp;
            EXPECT_EQ(ShearY(src, w, h, bpp, 0, 0, fast).pixels, src) << bpp;
        }
    }
}

// The vertical forms are the horizontal ones on the transposed image.
TEST(Shear, VerticalIsTheTransposedHorizontal) {
    const uint32_t w = 40, h = 9;
    for (uint32_t bpp : {3u, 4u}) {
        const std::vector<uint8_t> src = Pattern(w * h * bpp, 10 + bpp);
        for (int32_t s : {13, -6}) {
            for (BOOL fast : {TRUE, FALSE}) {
                const Sheared y = ShearY(src, w, h, bpp, s, 0x80706050, fast);
                // Width and height swap along with the pixels. With S = 13 the 9 x 40 input
                // becomes 22 x 40, and transposing it back gives the 40 x 22 result of the
                // vertical call.
                const Sheared x = ShearX(Transpose(src, w, h, bpp), h, w, bpp, s, 0x80706050, fast);
                EXPECT_EQ(y.pixels, Transpose(x.pixels, x.width, x.height, bpp)) << bpp << " " << s << " " << fast;
            }
        }
    }
}

TEST(Shear, PaletteImageMatchesTheFirstEqualEntry) {
    // Entries 1 and 3 are the same colour: index 3 comes back as 1.
    const RGBQUAD pal[4] = {{0, 0, 0, 0}, {10, 200, 30, 0}, {255, 255, 255, 0}, {10, 200, 30, 0}};
    const std::vector<uint8_t> src = {0, 1, 2, 3, 3, 2, 1, 0};
    // With S = 0 each pixel keeps its full weight, so a changed index can only come from the
    // colour lookup.
    const Sheared r = ShearX(src, 4, 2, 1, 0, 2, FALSE, pal, 4);
    EXPECT_EQ(r.pixels, (std::vector<uint8_t>{0, 1, 2, 1, 1, 2, 1, 0}));
    // Fast copies the indices and needs no palette.
    const Sheared f = ShearX(src, 4, 2, 1, 2, 9, TRUE);
    EXPECT_EQ(f.pixels, (std::vector<uint8_t>{9, 9, 0, 1, 2, 3, 9, 3, 2, 1, 0, 9}));
}

TEST(Shear, OneBitRowsAndColumnsOntoTheBackgroundBit) {
    // 3 x 2 source: 101 / 011, S = 2.
    const std::vector<uint8_t> src = {0xA0, 0x60};
    for (uint32_t bgBit : {0u, 1u}) {
        std::vector<uint8_t> dx(2, 0x5A);
        ASSERT_TRUE(px6_ShearOneBitX(src.data(), 3, 2, 1, dx.data(), 2, 1, bgBit));
        // Row 0 at column 2, row 1 at column 1; the rest of the 5 columns
        // take the background bit.
        const uint8_t fill = bgBit ? 0xF8 : 0x00;
        // 0x38 masks columns 2 to 4, where 0xA0 >> 2 = 0x28 lands. The row has 5 columns, so &
        // 0xF8 leaves the three unused low bits unchecked.
        EXPECT_EQ(dx[0] & 0xF8, (fill & ~0x38 & 0xF8) | 0x28) << bgBit;
        EXPECT_EQ(dx[1] & 0xF8, (fill & ~0x70 & 0xF8) | 0x30) << bgBit;

        // Vertical: column x at rows trunc(2 - x * 2 / 3) = 2, 1, 0 onwards.
        std::vector<uint8_t> dy(4, 0x5A);
        ASSERT_TRUE(px6_ShearOneBitY(src.data(), 3, 2, 1, dy.data(), 2, 1, bgBit));
        const int top[3] = {2, 1, 0};
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 4; ++y) {
                const int sy = y - top[x];
                // The range test comes first so that src[sy] is read only for the two existing
                // rows.
                const bool want = (sy >= 0 && sy < 2) ? (src[sy] >> (7 - x)) & 1 : bgBit;
                EXPECT_EQ((dy[y] >> (7 - x)) & 1, want ? 1 : 0) << bgBit << " " << x << "," << y;
            }
    }
}

TEST(Shear, GuardsFailWithBadArgument) {
    const std::vector<uint8_t> src = Pattern(4 * 4 * 4, 1);
    std::vector<uint8_t> dst(64, 0x42);
    const RGBQUAD pal[1] = {};
    // Each case breaks one rule for both directions. A stride of 11 is too short even for the
    // vertical form, whose rows stay 4 * 3 = 12 bytes long.
    struct Case {
        const uint8_t* src;
        uint32_t bpp, dstStride;
        const RGBQUAD* pal;
        BOOL fast;
        const char* what;
    } cases[] = {
        {nullptr, 3, 24, nullptr, TRUE, "NULL source"},
        {src.data(), 2, 24, nullptr, TRUE, "2 bytes a pixel"},
        {src.data(), 1, 8, nullptr, FALSE, "palette image without a palette"},
        {src.data(), 3, 11, pal, TRUE, "destination stride below the destination row"},
    };
    for (const auto& c : cases) {
        for (auto fn : {px6_ShearImageX, px6_ShearImageY}) {
            EXPECT_FALSE(fn(c.src, 4, 4, c.bpp, 16, dst.data(), 2, c.dstStride, 0, c.fast, c.pal, 1)) << c.what;
            EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG) << c.what;
        }
    }
    EXPECT_FALSE(px6_ShearImageX(src.data(), 4, 4, 3, 16, nullptr, 2, 24, 0, TRUE, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // A width + |S| beyond 32 bits.
    EXPECT_FALSE(px6_ShearImageX(src.data(), 0xFFFFFFF0u, 1, 1, 16, dst.data(), -100, 64, 0, TRUE, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // 20 + 5 columns need 4 bytes per row, one more than the stride of 3.
    EXPECT_FALSE(px6_ShearOneBitX(src.data(), 20, 2, 3, dst.data(), 5, 3, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // A refused call must leave the destination untouched, so the arguments have to be checked
    // before the first write.
    for (uint8_t v : dst) ASSERT_EQ(v, 0x42);
    // Height 0 only fills the background.
    std::vector<uint8_t> empty(8, 1);
    // An empty image counts as success, and the error left by the refused calls above must read 0
    // again.
    EXPECT_TRUE(px6_ShearOneBitY(src.data(), 0, 3, 1, empty.data(), 2, 1, 1));
    EXPECT_EQ(px6_GetLastError(), 0u);
}

}  // namespace
