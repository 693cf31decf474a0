// Flood fills and colour-match masks: regions against OpenCV, scikit-image
// and scipy, the ring cases, tolerances, mask strides, the marks and the
// errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/scratch_alloc.h"
#include "px6/px6_errors.h"
#include "render/flood_fill.h"
#include "render/flood_reference_batch.h"
#include "support/test_support.h"

namespace {

using pxtest::ErrorOf;

// Pixels of a few levels in blobs, so that regions have holes and ragged
// edges; channel values differ by small steps so tolerances matter.
std::vector<uint8_t> Blobs(uint32_t w, uint32_t h, uint32_t ch, uint32_t seed) {
    // The standard fixes this generator's output for a given seed, so an image is the same in
    // every run and a failing case can be repeated.
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(static_cast<size_t>(w) * h * ch);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // Blocks three wide and two high step through four levels, and the random term moves
            // single pixels up to two levels on. At x = 4, y = 3 the sum is 2, 3 or 4, so the
            // level is 2, 3 or 0. Channel values then run from 100 to 114: level 0 gives 100 to
            // 102 and level 1 gives 104 to 106, so a tolerance of a few steps joins some levels
            // and splits others.
            const uint32_t level = ((x / 3 + y / 2 + rng() % 3) % 4);
            for (uint32_t c = 0; c < ch; ++c)
                v[(static_cast<size_t>(y) * w + x) * ch + c] = static_cast<uint8_t>(100 + level * 4 + (rng() % 3));
        }
    return v;
}

// Computes a mask with packed rows through the one-byte or the colour entry point, depending on
// ch. A failed call is reported with its status code, but the test goes on with whatever the mask
// holds.
std::vector<uint8_t> Mask(const std::vector<uint8_t>& image, uint32_t w, uint32_t h, uint32_t ch, uint32_t sx,
                          uint32_t sy, uint32_t colour, uint32_t mode, uint32_t tol, uint32_t flags = 0) {
    // The filler is neither 0 nor a mark, so a pixel that the call leaves unwritten shows up in
    // the comparison.
    std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 0xEE);
    OperationStatus st;
    const bool ok = ch == 1 ? px::ColorMatchMask8(image.data(), w, h, w, mask.data(), w, sx, sy, colour, mode, tol,
                                                  flags, st)
                            : px::ColorMatchMaskRGB(image.data(), w, h, ch, w * ch, mask.data(), w, sx, sy, colour,
                                                    mode, tol, flags, st);
    EXPECT_TRUE(ok) << st.error;
    return mask;
}

TEST(FloodReference, RegionsMatchOpenCvSkimageAndScipy) {
    if (!pxtest::HaveFloodReference()) GTEST_SKIP() << "python3 with numpy, scipy, cv2 and skimage is needed";
    struct Case {
        // The kind names the reference to run. The cv8 and sk8 jobs are sent with neither mode nor
        // colour, so their rows here are one-channel cases in mode 1. The label jobs carry
        // everything and cover both modes and all channel counts.
        std::string kind;
        uint32_t w, h, ch, sx, sy, mode, tol, colour;
    };
    // Mode 1 grows over pixels like the seed, and mode 0 over pixels unlike the colour. The
    // tolerance is a plain difference for one channel but a squared distance for three or four,
    // hence values such as 30 and 60. The last colour has a nonzero fourth byte, which no pixel
    // can equal.
    const Case cases[] = {
        {"cv8", 61, 47, 1, 30, 20, 1, 0, 0},  {"cv8", 61, 47, 1, 5, 40, 1, 3, 0},
        {"cv8", 61, 47, 1, 10, 10, 1, 9, 0},  {"sk8", 61, 47, 1, 30, 20, 1, 5, 0},
        {"sk8", 61, 47, 1, 0, 0, 1, 1, 0},    {"label", 61, 47, 1, 30, 20, 1, 0, 0},
        {"label", 61, 47, 1, 7, 3, 0, 0, 104}, {"label", 61, 47, 1, 7, 3, 0, 6, 100},
        {"label", 53, 41, 3, 20, 20, 1, 0, 0}, {"label", 53, 41, 3, 20, 20, 1, 30, 0},
        {"label", 53, 41, 4, 2, 39, 1, 60, 0}, {"label", 53, 41, 3, 9, 9, 0, 40, 0x00686868},
        {"label", 53, 41, 4, 9, 9, 0, 0, 0x00646464}, {"label", 53, 41, 3, 9, 9, 0, 0, 0x11646464},
    };
    // Jobs are queued in the first loop, run together once and read back by index in the second,
    // so the order of adding must match the order of the cases.
    pxtest::FloodReferenceBatch batch;
    std::vector<std::vector<uint8_t>> images;
    // A copy that can be changed, because mode 0 seeds are moved below and the second loop must
    // use the moved ones.
    std::vector<Case> jobs(std::begin(cases), std::end(cases));
    for (size_t i = 0; i < jobs.size(); ++i) {
        Case& c = jobs[i];
        images.push_back(Blobs(c.w, c.h, c.ch, static_cast<uint32_t>(i)));
        // Mode 0 seeds move to the first pixel unlike the colour, so that
        // every case grows a region.
        for (uint32_t p = 0; c.mode != 1 && p < c.w * c.h; ++p) {
            // The test below repeats the mask's rule for mode 0 and must change along with it, or
            // a seed could land on a pixel that grows no region.
            const uint8_t* px = &images.back()[static_cast<size_t>(p) * c.ch];
            bool unlike;
            if (c.ch == 1) {
                // With colour 100 and tolerance 6, values up to 106 count as the colour, so the
                // seed moves to the first pixel of 108 or more.
                const int d = std::abs(px[0] - static_cast<int>(c.colour & 0xFF));
                unlike = c.tol == 0 ? d != 0 : d > static_cast<int>(c.tol);
            } else {
                // The sum covers three channels even for four-byte pixels, as the fourth takes no
                // part in matching.
                int sum = 0;
                for (int k = 0; k < 3; ++k) {
                    const int d = px[k] - static_cast<int>((c.colour >> (8 * k)) & 0xFF);
                    sum += d * d;
                }
                // With tolerance 0 a colour whose fourth byte is set is unlike even a pixel with
                // the same three channels, so for 0x11646464 the seed is simply pixel 0.
                const bool equal = sum == 0 && (c.colour >> 24) == 0;
                unlike = c.tol == 0 ? !equal : !(equal || sum <= static_cast<int>(c.tol));
            }
            if (unlike) {
                c.sx = p % c.w;
                c.sy = p / c.w;
                break;
            }
        }
        // The values are separated by spaces in a fixed order: kind, width and height first, then
        // for label jobs the channels, seed, mode, tolerance and colour, and for the others just
        // the seed and tolerance.
        std::string args = c.kind + " " + std::to_string(c.w) + " " + std::to_string(c.h) + " ";
        if (c.kind == "label")
            args += std::to_string(c.ch) + " " + std::to_string(c.sx) + " " + std::to_string(c.sy) + " " +
                    std::to_string(c.mode) + " " + std::to_string(c.tol) + " " + std::to_string(c.colour);
        else
            args += std::to_string(c.sx) + " " + std::to_string(c.sy) + " " + std::to_string(c.tol);
        batch.Add(args, images.back(), static_cast<size_t>(c.w) * c.h);
    }
    ASSERT_TRUE(batch.Run());
    for (size_t i = 0; i < jobs.size(); ++i) {
        const Case& c = jobs[i];
        const auto want = batch.Result(i);
        const auto got = Mask(images[i], c.w, c.h, c.ch, c.sx, c.sy, c.colour, c.mode, c.tol);
        EXPECT_EQ(got, want) << "case " << i << " (" << c.kind << ")";
        // Marks are 0 or 1 here, so their sum is the number of marked pixels. Without this check
        // two empty masks would agree and the case would prove nothing.
        size_t marked = 0;
        for (uint8_t m : got) marked += m;
        EXPECT_GT(marked, 0u) << "case " << i << " should mark something";
        // The fill paints exactly the marked pixels.
        if (c.mode != 1 && (c.colour >> 24)) continue;
        // Works on a copy because the fill paints in place and the untouched image is needed for
        // the expected values. Mode 0 cases with a fourth colour byte never get here: the mask
        // finds no pixel equal to such a colour, while the fill compares just the bytes it writes,
        // so their regions can differ.
        auto painted = images[i];
        OperationStatus st;
        // In mode 0 the colour is both the boundary and the paint, so it cannot be replaced. In
        // mode 1 the paint is free, and its bytes 12, 11 and 250 lie far from the image's 100 to
        // 114.
        const uint32_t paint = c.mode == 1 ? 0x00FA0B0Cu : c.colour;
        if (c.ch == 1)
            ASSERT_TRUE(px::FloodFill8(painted.data(), c.w, c.h, c.w, c.sx, c.sy, paint, c.mode, c.tol, 0, st));
        else
            ASSERT_TRUE(px::FloodFillRGB(painted.data(), c.w, c.h, c.ch, c.w * c.ch, c.sx, c.sy, paint, c.mode,
                                         c.tol, 0, st));
        // Compares up to three channels, taking the paint's lowest byte for the first one.
        for (size_t p = 0; p < got.size(); ++p)
            for (uint32_t k = 0; k < std::min(c.ch, 3u); ++k) {
                const uint8_t expected = got[p] ? static_cast<uint8_t>(paint >> (8 * k)) : images[i][p * c.ch + k];
                ASSERT_EQ(painted[p * c.ch + k], expected) << "case " << i << " pixel " << p;
            }
    }
}

// A ring of 255 round the seed on a field of 0.
std::vector<uint8_t> Ring(uint32_t n) {
    // The ring is square: it holds the pixels whose larger axis distance from the centre is
    // exactly 5. With n = 21 it runs along rows and columns 5 and 15. A size below 11 would cut it
    // off.
    std::vector<uint8_t> v(n * n, 0);
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            const int dx = static_cast<int>(x) - static_cast<int>(n / 2), dy = static_cast<int>(y) - static_cast<int>(n / 2);
            if (std::max(std::abs(dx), std::abs(dy)) == 5) v[y * n + x] = 255;
        }
    return v;
}

TEST(FloodFill, RingCases) {
    const uint32_t n = 21;
    // Colour 255 fills the inside of the ring only.
    auto inside = Ring(n);
    // Mode 0 with tolerance 0 grows over pixels that are not 255, so the ring stops it and the
    // field outside stays 0.
    ASSERT_EQ(ErrorOf(px::FloodFill8, inside.data(), n, n, n, 10u, 10u, 255u, 0u, 0u, 0u), 0u);
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            // Distance 5 is the ring itself, which already had the fill colour, so it is part of
            // the expected block.
            const int d = std::max(std::abs(static_cast<int>(x) - 10), std::abs(static_cast<int>(y) - 10));
            EXPECT_EQ(inside[y * n + x], d <= 5 ? 255 : 0) << x << "," << y;
        }
    // Colour 200 is not stopped by the ring: everything becomes 200.
    auto through = Ring(n);
    // No pixel equals 200 at the start, so nothing bounds the fill but the image's edges, and the
    // ring is painted over as well. Painted pixels equal the colour, which keeps them from being
    // filled again.
    ASSERT_EQ(ErrorOf(px::FloodFill8, through.data(), n, n, n, 10u, 10u, 200u, 0u, 0u, 0u), 0u);
    EXPECT_EQ(std::count(through.begin(), through.end(), 200), static_cast<long>(n * n));
    // An all-zero image filled with 255 from anywhere.
    std::vector<uint8_t> zero(n * 7, 0);
    // The seed is the last pixel of the image, so the region has to grow up and to the left from
    // there.
    ASSERT_EQ(ErrorOf(px::FloodFill8, zero.data(), n, 7u, n, 20u, 6u, 255u, 0u, 0u, 0u), 0u);
    EXPECT_EQ(std::count(zero.begin(), zero.end(), 255), static_cast<long>(n * 7));
    // A seed already of the colour changes nothing.
    auto same = Ring(n);
    // Column 5 of row 10 lies on the ring's left side. The call still succeeds, since an empty
    // region is not an error.
    ASSERT_EQ(ErrorOf(px::FloodFill8, same.data(), n, n, n, 5u, 10u, 255u, 0u, 0u, 0u), 0u);
    EXPECT_EQ(same, Ring(n));
}

TEST(FloodFill, ByteToleranceIsStrictForTheSeedRule) {
    // A row of values 85..115 around a seed of 100.
    std::vector<uint8_t> row(31);
    for (uint32_t i = 0; i < 31; ++i) row[i] = static_cast<uint8_t>(85 + i);
    // Neighbours differ by just 1, so the mask would run along the whole row if pixels were
    // compared with each other. Stopping at 91 and 109 shows that each is compared with the seed's
    // 100, and that a difference of exactly 10 is left out.
    const auto mask = Mask(row, 31, 1, 1, 15, 0, 0, 1, 10);
    for (uint32_t i = 0; i < 31; ++i) EXPECT_EQ(mask[i], row[i] >= 91 && row[i] <= 109 ? 1 : 0) << int(row[i]);
    // The colour rule of the mask is not strict: |p - c| > tolerance.
    const auto unlike = Mask(row, 31, 1, 1, 0, 0, 100, 0, 10);
    // The value 90 is exactly 10 from the colour, so it counts as the colour and bounds the
    // region. Values above 110 are unlike the colour too, but they lie beyond that boundary and
    // cannot be reached from the seed at the left end.
    for (uint32_t i = 0; i < 31; ++i) EXPECT_EQ(unlike[i], row[i] < 90 ? 1 : 0) << int(row[i]);
}

TEST(FloodFill, ColourDistanceAtTheTolerance) {
    // Seed (10, 20, 30) beside (13, 24, 30): squared distance 25.
    const std::vector<uint8_t> image = {10, 20, 30, 13, 24, 30, 13, 24, 30, 0, 0, 0};
    for (uint32_t bpp : {3u, 4u}) {
        std::vector<uint8_t> img;
        for (size_t p = 0; p < 4; ++p) {
            // Rebuilds the row in the wanted pixel size. For four bytes the fourth values are 0,
            // 50, 100 and 150; if they counted, the second pixel would be 2500 farther from the
            // seed and fail both tolerances.
            img.insert(img.end(), image.begin() + 3 * p, image.begin() + 3 * p + 3);
            if (bpp == 4) img.push_back(static_cast<uint8_t>(p * 50));  // the fourth byte takes no part
        }
        // Differences of 3 and 4 give 9 + 16 = 25, which a tolerance of 25 still accepts, unlike
        // the strict rule for single bytes. The last pixel is at 100 + 400 + 900 = 1400 and stays
        // out.
        EXPECT_EQ(Mask(img, 4, 1, bpp, 0, 0, 0, 1, 25), (std::vector<uint8_t>{1, 1, 1, 0})) << bpp;
        EXPECT_EQ(Mask(img, 4, 1, bpp, 0, 0, 0, 1, 24), (std::vector<uint8_t>{1, 0, 0, 0})) << bpp;
    }
}

TEST(FloodFill, CornerContactIsNotConnected) {
    const std::vector<uint8_t> image = {
        5, 5, 0, 0,
        5, 5, 0, 0,
        0, 0, 5, 0,
        0, 0, 0, 5,
    };
    auto img = image;
    // The seed's block of four 5s touches the 5 at column 2, row 2 by a corner alone. Growth goes
    // through shared sides, so that pixel and the one after it keep their value.
    ASSERT_EQ(ErrorOf(px::FloodFill8, img.data(), 4u, 4u, 4u, 0u, 0u, 9u, 1u, 0u, 0u), 0u);
    EXPECT_EQ(img, (std::vector<uint8_t>{9, 9, 0, 0, 9, 9, 0, 0, 0, 0, 5, 0, 0, 0, 0, 5}));
}

TEST(FloodFill, BlueFirstPixels) {
    // Flag 1: pixels are B, G, R; the colour 0x00BBGGRR is written reversed.
    std::vector<uint8_t> img(3 * 3 * 3, 0);
    img[0] = 30;  // blue of pixel 0
    // Pixel 0 differs from the others but is unlike the colour as well, so mode 0 paints all nine.
    // With flag 1 the colour's third byte, 0x11, goes to the first position.
    ASSERT_EQ(ErrorOf(px::FloodFillRGB, img.data(), 3u, 3u, 3u, 9u, 1u, 1u, 0x00112233u, 0u, 0u, 1u), 0u);
    for (size_t p = 0; p < 9; ++p) {
        EXPECT_EQ(img[3 * p], 0x11) << p;
        EXPECT_EQ(img[3 * p + 1], 0x22) << p;
        EXPECT_EQ(img[3 * p + 2], 0x33) << p;
    }
    // Mode 0 with the reference in blue-first order: the pixel equal to the
    // colour bounds the fill.
    std::vector<uint8_t> bounded = {0x33, 0x22, 0x11, 0, 0, 0, 0x33, 0x22, 0x11};
    const auto mask = [&] {
        std::vector<uint8_t> m(3, 0);
        OperationStatus st;
        // In blue-first order the colour is 0x33, 0x22, 0x11 in memory, equal to both outer
        // pixels, so the middle one is marked alone. Matched without the exchange, no pixel would
        // equal it and all three would be marked.
        EXPECT_TRUE(px::ColorMatchMaskRGB(bounded.data(), 3, 1, 3, 9, m.data(), 3, 1, 0, 0x00332211u, 0, 0, 1, st));
        return m;
    }();
    EXPECT_EQ(mask, (std::vector<uint8_t>{0, 1, 0}));
}

// A fill colour with a fourth byte would never equal a three-byte pixel:
// the fill compares the bytes it writes, so it still ends at its edges.
TEST(FloodFill, FourthColourByteDoesNotKeepTheFillGoing) {
    std::vector<uint8_t> img(5 * 5 * 4, 0);
    for (uint32_t y = 0; y < 5; ++y) {
        // Column 2 gets the colour's three low bytes, while its fourth byte stays 0 and so differs
        // from the 0xFF in the fill colour.
        uint8_t* p = &img[(y * 5 + 2) * 4];
        p[0] = 1, p[1] = 2, p[2] = 3;  // a wall of the fill colour
    }
    ASSERT_EQ(ErrorOf(px::FloodFillRGB, img.data(), 5u, 5u, 4u, 20u, 0u, 0u, 0xFF030201u, 0u, 0u, 0u), 0u);
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 5; ++x) {
            const uint8_t* p = &img[(y * 5 + x) * 4];
            // Columns 0 and 1 are filled and column 2 is the wall, which had the value already. A
            // fill that compared all four bytes would cross it into columns 3 and 4.
            EXPECT_EQ(p[0], x <= 2 ? 1 : 0) << x << "," << y;
            EXPECT_EQ(p[3], 0) << "the fourth byte is never written";
        }
}

TEST(FloodMask, WideStridesAndMarks) {
    const uint32_t w = 23, h = 17;
    const auto image = Blobs(w, h, 3, 7);
    // The packed mask is the reference for the region; the loop below varies the stride and the
    // mark but not the shape.
    const auto packed = Mask(image, w, h, 3, 11, 8, 0, 1, 20);
    // Flag 2 changes the mark from 1 to 255.
    for (uint32_t flags : {0u, 2u}) {
        const uint32_t stride = w + 9;
        // Filled with a value that is neither 0 nor a mark, so the padding check below proves that
        // rows are cleared over the full stride of 32 bytes and not just the 23 pixels.
        std::vector<uint8_t> mask(static_cast<size_t>(stride) * h, 0x77);
        OperationStatus st;
        ASSERT_TRUE(px::ColorMatchMaskRGB(image.data(), w, h, 3, w * 3, mask.data(), stride, 11, 8, 0, 1, 20, flags, st));
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x)
                EXPECT_EQ(mask[y * stride + x], packed[y * w + x] ? (flags ? 255 : 1) : 0) << x << "," << y;
            for (uint32_t x = w; x < stride; ++x) EXPECT_EQ(mask[y * stride + x], 0) << "padding " << x << "," << y;
        }
    }
}

// Flag 2 selects the mark of a mask, and a fill has no mask to return, so it must give the same
// picture with and without it.
TEST(FloodFill, SeedFillWithMarkFlagStillPaints) {
    const uint32_t w = 19, h = 13;
    const auto image = Blobs(w, h, 1, 3);
    auto plain = image, marked = image;
    ASSERT_EQ(ErrorOf(px::FloodFill8, plain.data(), w, h, w, 9u, 6u, 7u, 1u, 4u, 0u), 0u);
    ASSERT_EQ(ErrorOf(px::FloodFill8, marked.data(), w, h, w, 9u, 6u, 7u, 1u, 4u, 2u), 0u);
    // Makes sure that the fill changed something, since two calls that did nothing would also be
    // equal.
    EXPECT_NE(plain, image);
    EXPECT_EQ(marked, plain);
    auto rgb = Blobs(w, h, 3, 3), rgbMarked = rgb;
    ASSERT_EQ(ErrorOf(px::FloodFillRGB, rgb.data(), w, h, 3u, w * 3, 9u, 6u, 7u, 1u, 40u, 0u), 0u);
    ASSERT_EQ(ErrorOf(px::FloodFillRGB, rgbMarked.data(), w, h, 3u, w * 3, 9u, 6u, 7u, 1u, 40u, 2u), 0u);
    EXPECT_EQ(rgbMarked, rgb);
}

// A fill colour that itself passes the seed rule cannot mark its own visits:
// the region must still be exactly the mask's, and the fill must end.
TEST(FloodFill, FillColourLikeTheSeed) {
    const uint32_t w = 19, h = 13;
    for (uint32_t bpp : {1u, 3u, 4u}) {
        const auto image = Blobs(w, h, bpp, 11);
        // The seed pixel at column 9, row 6, the position passed to every call below.
        const uint8_t* s = &image[(6 * w + 9) * bpp];
        const uint32_t seedColour = bpp == 1 ? s[0] : (s[0] | (s[1] << 8) | (s[2] << 16));
        // A plain difference for one byte, a squared distance for the others.
        const uint32_t tol = bpp == 1 ? 6 : 40;
        // One step is within both tolerances: a difference of 1 against 6, or a squared distance
        // of 1 against 40. Painted pixels therefore still look like the seed, and a fill that
        // relied on their new value to know them would visit them again. Image values end at 114,
        // so the addition never carries into the second byte.
        const uint32_t paint = seedColour + 1;  // one step away in the first byte (which is below 255)
        // Taken from the unpainted image, so the expected region cannot be affected by the
        // painting.
        const auto mask = Mask(image, w, h, bpp, 9, 6, 0, 1, tol);
        auto img = image;
        OperationStatus st;
        if (bpp == 1)
            ASSERT_TRUE(px::FloodFill8(img.data(), w, h, w, 9, 6, paint, 1, tol, 0, st));
        else
            ASSERT_TRUE(px::FloodFillRGB(img.data(), w, h, bpp, w * bpp, 9, 6, paint, 1, tol, 0, st));
        for (size_t p = 0; p < mask.size(); ++p)
            for (uint32_t k = 0; k < std::min(bpp, 3u); ++k)
                ASSERT_EQ(img[p * bpp + k], mask[p] ? static_cast<uint8_t>(paint >> (8 * k)) : image[p * bpp + k])
                    << bpp << " pixel " << p;
    }
}

TEST(FloodFill, ErrorsTouchNothing) {
    std::vector<uint8_t> img(8 * 8 * 3, 42), mask(64, 42);
    const auto before = img;
    // Covers an unknown mode, a seed just past the right or bottom edge, as 8 is one beyond the
    // last index of 7, and unsupported pixel sizes.
    const struct {
        uint32_t bpp, x, y, mode;
        uint32_t code;
    } fills[] = {
        {1, 0, 0, 2, PX_ERR_BADARG}, {3, 0, 0, 2, PX_ERR_BADARG}, {1, 8, 0, 0, PX_ERR_BADARG},
        {3, 0, 8, 1, PX_ERR_BADARG}, {2, 0, 0, 0, PX_ERR_BADARG}, {5, 0, 0, 1, PX_ERR_BADARG},
    };
    for (const auto& f : fills) {
        // A fresh status for each case, so that a code left by an earlier one cannot satisfy the
        // check.
        OperationStatus st;
        if (f.bpp == 1)
            EXPECT_FALSE(px::FloodFill8(img.data(), 8, 8, 8, f.x, f.y, 0, f.mode, 0, 0, st));
        else
            EXPECT_FALSE(px::FloodFillRGB(img.data(), 8, 8, f.bpp, 8 * 3, f.x, f.y, 0, f.mode, 0, 0, st));
        EXPECT_EQ(st.error, f.code) << f.bpp << " " << f.x << "," << f.y << " mode " << f.mode;
        EXPECT_EQ(img, before);
    }
    // The three mask calls fail on a seed column of 9 in a width of 8, on two-byte pixels, and on
    // a mask stride of 7 that is shorter than a row.
    EXPECT_EQ(ErrorOf(px::ColorMatchMask8, img.data(), 8u, 8u, 8u, mask.data(), 8u, 9u, 0u, 0u, 1u, 0u, 0u),
              PX_ERR_BADARG);
    EXPECT_EQ(ErrorOf(px::ColorMatchMaskRGB, img.data(), 8u, 8u, 2u, 16u, mask.data(), 8u, 0u, 0u, 0u, 1u, 0u, 0u),
              PX_ERR_BADARG);
    EXPECT_EQ(ErrorOf(px::ColorMatchMask8, img.data(), 8u, 8u, 8u, mask.data(), 7u, 0u, 0u, 0u, 1u, 0u, 0u),
              PX_ERR_BADARG);
    // One comparison covers all three refused calls: arguments must be checked before the mask is
    // cleared.
    EXPECT_EQ(mask, std::vector<uint8_t>(64, 42)) << "a refused mask is not cleared";
    // The seed fill's scratch mask (needed when painted pixels still look
    // like the seed) failing is out of memory, not 5.
    px::gScratchAllocFailCountdown = 1;
    // The paint 43 is within 5 of the image's 42, so painted pixels still pass the seed rule and
    // the fill needs its scratch mask. A paint farther away might not allocate at all.
    EXPECT_EQ(ErrorOf(px::FloodFill8, img.data(), 8u, 8u, 8u, 0u, 0u, 43u, 1u, 5u, 0u), PX_ERR_OUTOFMEMORY);
    // The countdown is global and must not stay armed for later tests.
    px::gScratchAllocFailCountdown = 0;
    // The allocation has to come before the first painted pixel, so that a failure leaves the
    // image whole.
    EXPECT_EQ(img, before);
}

// A maze of one-pixel corridors: long, winding regions exercise the runs
// that turn back into the rows they came from.
TEST(FloodFill, MazeMatchesAPixelQueue) {
    // Both sizes are odd so that cells sit on odd coordinates, 1 to 39, with a wall between each
    // pair and a closed border. That gives 20 x 20 cells.
    const uint32_t w = 41, h = 41;
    std::mt19937 rng(5);
    std::vector<uint8_t> maze(w * h, 1);
    // Carves the maze depth first: the top of the stack is the current cell, and the cells below
    // it are the way back to unfinished branches.
    std::vector<std::pair<uint32_t, uint32_t>> stack = {{1, 1}};
    maze[w + 1] = 0;
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        std::vector<std::pair<int, int>> dirs;
        for (auto [dx, dy] : {std::pair{2, 0}, std::pair{-2, 0}, std::pair{0, 2}, std::pair{0, -2}}) {
            const int nx = static_cast<int>(x) + dx, ny = static_cast<int>(y) + dy;
            // A target must lie inside the border and still be wall. Opening just untouched cells
            // keeps the maze free of loops.
            if (nx > 0 && ny > 0 && nx < static_cast<int>(w) - 1 && ny < static_cast<int>(h) - 1 && maze[ny * w + nx])
                dirs.emplace_back(dx, dy);
        }
        // Dead end: step back to the previous cell. The loop ends once the start itself has no
        // closed neighbour left.
        if (dirs.empty()) {
            stack.pop_back();
            continue;
        }
        auto [dx, dy] = dirs[rng() % dirs.size()];
        // Opens the wall halfway to the new cell, then the cell itself. A negative step becomes a
        // large unsigned number, but the addition wraps round to the intended position, for
        // example y - 1.
        maze[(y + dy / 2) * w + (x + dx / 2)] = 0;
        maze[(y + dy) * w + (x + dx)] = 0;
        stack.emplace_back(x + dx, y + dy);
    }
    // Reference: a plain first-in, first-out queue of positions.
    std::vector<uint8_t> want(w * h, 0);
    std::vector<std::pair<uint32_t, uint32_t>> queue = {{1, 1}};
    for (size_t i = 0; i < queue.size(); ++i) {
        // The position is copied and the loop runs by index because the queue grows inside the
        // loop; a reference or iterator could dangle once the vector moves its storage.
        auto [x, y] = queue[i];
        // A position can be queued by several neighbours, so walls and pixels already marked are
        // dropped when taken out, not when put in.
        if (maze[y * w + x] != 0 || want[y * w + x]) continue;
        want[y * w + x] = 1;
        if (y + 1 < h) queue.emplace_back(x, y + 1);
        if (y > 0) queue.emplace_back(x, y - 1);
        if (x + 1 < w) queue.emplace_back(x + 1, y);
        if (x > 0) queue.emplace_back(x - 1, y);
    }
    EXPECT_EQ(Mask(maze, w, h, 1, 1, 1, 0, 1, 0), want);
    size_t open = 0;
    for (uint8_t m : maze) open += m == 0;
    // The 400 cells are joined by 399 opened walls, so 799 pixels should be reached. Equality
    // shows that the queue covered every corridor, so the comparison above was made over the whole
    // maze.
    EXPECT_EQ(static_cast<size_t>(std::count(want.begin(), want.end(), 1)), open) << "a perfect maze is connected";
}

}  // namespace
