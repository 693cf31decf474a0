// 1-bit morphology: the packed band workers against the pixel sweep, the
// composite operations on small pictures, argument tests and the pool.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/worker_pool.h"
#include "filters/morphology/morpho_utils.h"
#include "px6/px6_errors.h"
#include "support/test_support.h"

namespace {

// Checks 1-bit morphology on packed images, where a row is a run of bytes and the leftmost pixel
// is the top bit. Small helpers turn '#' and '.' pictures into packed bytes and back, and seeded
// generators supply repeatable random images and elements. The band workers are compared byte for
// byte with a pixel sweep, and the member functions run on hand-made pictures with known results.
// Further tests cover the spare bits after the width, refused arguments, and pooled runs against
// runs that pass the constant below as flags to stay on the calling thread.
constexpr uint32_t kNoPool = 0x100000u;

// Rounds up to whole bytes: width 8 gives 1, width 13 gives (13 + 7) / 8 = 2. It is the smallest
// stride that holds a row.
uint32_t RowBytes(uint32_t width) { return (width + 7) / 8; }

// x = 0 is the top bit of its byte; x = 9 is byte 1 shifted right by 6. There is no range check,
// so x and y must lie inside the image.
bool Pixel(const std::vector<uint8_t>& img, uint32_t stride, uint32_t x, uint32_t y) {
    return (img[static_cast<size_t>(stride) * y + x / 8] >> (7 - x % 8)) & 1;
}

void SetPixel(std::vector<uint8_t>& img, uint32_t stride, uint32_t x, uint32_t y, bool v) {
    uint8_t& b = img[static_cast<size_t>(stride) * y + x / 8];
    const auto bit = static_cast<uint8_t>(0x80u >> (x % 8));
    b = v ? (b | bit) : (b & ~bit);
}

// A packed image from rows of '#' (set) and '.' (clear).
std::vector<uint8_t> Picture(const std::vector<std::string>& rows, uint32_t stride) {
    // Starts cleared, so padding bytes and the bits after a row's last character are 0. The stride
    // must hold the longest row, as SetPixel does not check it.
    std::vector<uint8_t> img(stride * rows.size(), 0);
    for (uint32_t y = 0; y < rows.size(); ++y)
        for (uint32_t x = 0; x < rows[y].size(); ++x) SetPixel(img, stride, x, y, rows[y][x] == '#');
    return img;
}

// The inverse of Picture for the first width pixels of a row. Bits after width are dropped, so
// tests that care about the spare bits look at the bytes themselves.
std::vector<std::string> Rows(const std::vector<uint8_t>& img, uint32_t stride, uint32_t width, uint32_t height) {
    std::vector<std::string> rows(height, std::string(width, '.'));
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            if (Pixel(img, stride, x, y)) rows[y][x] = '#';
    return rows;
}

// density is the percentage of set bits to aim for. The same seed gives the same bytes on any
// platform, because the standard fixes the output of mt19937 and no library distribution is used.
// Spare and padding bits are random too.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed, uint32_t density = 50) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v) {
        b = 0;
        for (int i = 0; i < 8; ++i) b = static_cast<uint8_t>(b << 1 | (rng() % 100 < density ? 1 : 0));
    }
    return v;
}

std::vector<int32_t> RandomElement(int32_t w, int32_t h, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<int32_t> e(static_cast<size_t>(w) * h);
    for (int32_t& v : e) v = static_cast<int32_t>(rng() % 4);  // 0, 1, 2 and 3: 2 and 3 count for erosion only
    return e;
}

using MorphFn = bool (CPXImgMorphoUtils::*)(const uint8_t*, uint32_t, uint32_t, uint32_t, uint8_t*, uint32_t,
                                            const int32_t*, int32_t, int32_t, uint32_t);

// 10 shapes, 8 widths and 2 operations make 160 cases, counted by seed from 1. Odd seeds are
// erosions and even ones dilations. Height, strides, density and element all derive from seed, so
// adding a shape or a width changes the cases that follow it.
TEST(Morpho1Bit, PackedRowsEqualTheSweep) {
    // The larger shapes reach far past the image: 41 rows reach 20 up and down while the height is
    // at most 23, and 67 columns reach 33 pixels to either side.
    struct Shape {
        int32_t w, h;
    } shapes[] = {{1, 1}, {3, 3}, {5, 3}, {1, 7}, {7, 1}, {9, 9}, {17, 5}, {41, 3}, {3, 41}, {67, 1}};
    const uint32_t widths[] = {1, 7, 8, 13, 63, 64, 65, 130};
    uint32_t seed = 1;
    for (const Shape& s : shapes)
        for (uint32_t width : widths)
            for (int dilate = 0; dilate < 2; ++dilate) {
                const uint32_t height = 1 + seed % 23;
                // The strides differ in many cases, so a worker that mixed them up would fail. At
                // seed 14 the source has 2 padding bytes and the destination 1.
                const uint32_t srcStride = RowBytes(width) + seed % 3, dstStride = RowBytes(width) + 1;
                const std::vector<uint8_t> src = RandomBytes(srcStride * height, seed, 30 + seed % 50);
                std::vector<int32_t> element = RandomElement(s.w, s.h, seed);
                // Every fifth seed gets an element of ones and every eleventh an empty one. The
                // order decides when both apply: at seed 55 the zeros are written last and win.
                if (seed % 5 == 0) std::fill(element.begin(), element.end(), 1);
                if (seed % 11 == 0) std::fill(element.begin(), element.end(), 0);
                // The destination starts as noise: the bits after width must stay.
                std::vector<uint8_t> got = RandomBytes(dstStride * height, seed + 7), want = got;
                CPXImgMorphoUtils m;
                const RECT all{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
                ASSERT_TRUE(dilate ? m.DilateRows1Bit(src.data(), width, height, srcStride, got.data(), dstStride,
                                                      element.data(), s.w, s.h, 0, nullptr)
                                   : m.ErodeRows1Bit(src.data(), width, height, srcStride, got.data(), dstStride,
                                                     element.data(), s.w, s.h, 0, nullptr));
                px::MorphRows1BitSweep(src.data(), width, height, srcStride, want.data(), dstStride, element.data(),
                                       s.w, s.h, dilate != 0, all);
                // Whole buffers are compared. Both began with the same noise, so a changed spare
                // bit or padding byte fails the test as well as a wrong pixel.
                ASSERT_EQ(got, want) << (dilate ? "dilation " : "erosion ") << s.w << "x" << s.h << " width " << width
                                     << " height " << height << " seed " << seed;
                ++seed;
            }
}

TEST(Morpho1Bit, SmallPictures) {
    const std::vector<int32_t> ones3(9, 1), one{1};
    const std::vector<std::string> dot = {".....", ".....", "..#..", ".....", "....."};
    const std::vector<std::string> square = {".....", ".###.", ".###.", ".###.", "....."};
    const std::vector<std::string> blank(5, ".....");
    const std::vector<std::string> full(5, "#####");
    // A 3 x 1 element lists the entries for dx = -1, 0 and +1. With {0, 0, 2} erosion gives src(x
    // + 1): ".###." has pixels 1 to 3 set, so pixels 0 to 2 of the result are set. In the closing
    // at the border, dilation fills the 5 x 5 picture and the erosion then finds no clear pixel.
    struct Case {
        const char* name;
        MorphFn fn;
        std::vector<std::string> in;
        std::vector<int32_t> element;
        int32_t ew, eh;
        std::vector<std::string> want;
    } cases[] = {
        {"1x1 dilation copies", &CPXImgMorphoUtils::Dilate1Bit, square, one, 1, 1, square},
        {"1x1 erosion copies", &CPXImgMorphoUtils::Erode1Bit, square, one, 1, 1, square},
        {"dot dilates to a square", &CPXImgMorphoUtils::Dilate1Bit, dot, ones3, 3, 3, square},
        {"dot erodes away", &CPXImgMorphoUtils::Erode1Bit, dot, ones3, 3, 3, blank},
        {"square erodes to its centre", &CPXImgMorphoUtils::Erode1Bit, square, ones3, 3, 3, dot},
        {"the border repeats", &CPXImgMorphoUtils::Erode1Bit, full, ones3, 3, 3, full},
        {"opening keeps a 3x3 square", &CPXImgMorphoUtils::Open1Bit, square, ones3, 3, 3, square},
        {"opening removes a dot", &CPXImgMorphoUtils::Open1Bit, dot, ones3, 3, 3, blank},
        {"closing fills a hole",
         &CPXImgMorphoUtils::Close1Bit,
         {".......", ".......", "..###..", "..#.#..", "..###..", ".......", "......."},
         ones3,
         3,
         3,
         {".......", ".......", "..###..", "..###..", "..###..", ".......", "......."}},
        // A closing that reaches the border keeps it: the edge repeats.
        {"closing at the border",
         &CPXImgMorphoUtils::Close1Bit,
         {".....", ".###.", ".#.#.", ".###.", "....."},
         ones3,
         3,
         3,
         full},
        {"boundary of a filled rectangle",
         &CPXImgMorphoUtils::ExtractBoundary1Bit,
         {"......", ".####.", ".####.", ".####.", ".####.", "......"},
         ones3,
         3,
         3,
         {"......", ".####.", ".#..#.", ".#..#.", ".####.", "......"}},
        // Offset (+1, 0) only: the element is not mirrored, so the set pixel
        // is seen from its left neighbour alone.
        {"dilation reads src(x + dx)",
         &CPXImgMorphoUtils::Dilate1Bit,
         dot,
         {0, 0, 1},
         3,
         1,
         {".....", ".....", ".#...", ".....", "....."}},
        // Entries of 2 count for erosion but not for dilation.
        {"2 is no dilation entry", &CPXImgMorphoUtils::Dilate1Bit, dot, {2, 1, 2}, 3, 1, dot},
        {"2 is an erosion entry",
         &CPXImgMorphoUtils::Erode1Bit,
         {".....", ".....", ".###.", ".....", "....."},
         {0, 0, 2},
         3,
         1,
         {".....", ".....", "###..", ".....", "....."}},
        {"no dilation entry gives 0", &CPXImgMorphoUtils::Dilate1Bit, full, {2, 0, 2}, 3, 1, blank},
        {"no erosion entry gives 1", &CPXImgMorphoUtils::Erode1Bit, blank, {0, 0, 0}, 1, 3, full},
    };
    for (const Case& c : cases) {
        const auto w = static_cast<uint32_t>(c.in[0].size()), h = static_cast<uint32_t>(c.in.size());
        const std::vector<uint8_t> src = Picture(c.in, 2);
        std::vector<uint8_t> dst(2 * h, 0);
        CPXImgMorphoUtils m;
        ASSERT_TRUE((m.*c.fn)(src.data(), w, h, 2, dst.data(), 2, c.element.data(), c.ew, c.eh, 0)) << c.name;
        EXPECT_EQ(Rows(dst, 2, w, h), c.want) << c.name;
    }
}

TEST(Morpho1Bit, OnlyTheWidthBitsOfTheLastByteChange) {
    // Width 13: dilation, erosion and the row intersection write the first 5
    // bits of the second byte; hit-or-miss writes the whole byte.
    const std::vector<int32_t> ones3(9, 1), zero3(9, 0);
    // The spare bits are set in the source while dst below starts at 0, so copying them along
    // would give 0xFF where 13 - 8 = 5 bits, 0xF8, are expected.
    const std::vector<uint8_t> src(2 * 4, 0xFF);
    for (MorphFn fn : {&CPXImgMorphoUtils::Dilate1Bit, &CPXImgMorphoUtils::Erode1Bit}) {
        std::vector<uint8_t> dst(2 * 4, 0x00);
        CPXImgMorphoUtils m;
        ASSERT_TRUE((m.*fn)(src.data(), 13, 4, 2, dst.data(), 2, ones3.data(), 3, 3, 0));
        for (uint32_t y = 0; y < 4; ++y) {
            EXPECT_EQ(dst[2 * y], 0xFF);
            EXPECT_EQ(dst[2 * y + 1], 0xF8);
        }
    }
    const uint8_t a[2] = {0xFF, 0xFF}, b[2] = {0x0F, 0xFF};
    // The second byte starts with its image bits clear and its spare bits set, so the result is
    // (0xFF & 0xFF & 0xF8) | 0x07 = 0xFF.
    uint8_t row[2] = {0xAA, 0x07};
    uint32_t error = 99;
    ASSERT_TRUE(IntersectRow1Bit(error, a, b, row, 13));
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(row[0], 0x0F);
    EXPECT_EQ(row[1], 0xFF);  // five bits set, the three spare bits as they were
    // Filled with ones, unlike the buffers above, because here the spare bits must be cleared and
    // a 0 start would hide a missing write.
    std::vector<uint8_t> dst(2 * 4, 0xFF);
    CPXImgMorphoUtils m;
    // Hit with a 1x1 element, miss with an element without entries: the
    // match is the image itself, and the spare bits become 0.
    ASSERT_TRUE(m.HitOrMiss1Bit(src.data(), 13, 4, 2, dst.data(), 2, ones3.data(), 1, 1, zero3.data(), 3, 3, 0));
    for (uint32_t y = 0; y < 4; ++y) EXPECT_EQ(dst[2 * y + 1], 0xF8);
}

// A match needs set pixels under the hit entries and clear ones under the miss entries. Pixels (3,
// 1) and (4, 1) rule each other out, while (1, 3) has eight clear neighbours and is the one match.
TEST(Morpho1Bit, HitOrMissFindsThePattern) {
    // Isolated pixels: hit the centre, miss the eight neighbours.
    const std::vector<int32_t> hit{0, 0, 0, 0, 1, 0, 0, 0, 0}, miss{1, 1, 1, 1, 0, 1, 1, 1, 1};
    const std::vector<std::string> in = {"#.....", "...##.", "......", ".#....", "......"};
    // The corner pixel sees itself as its outside neighbours (the edge
    // repeats), so it is no match.
    const std::vector<std::string> want = {"......", "......", "......", ".#....", "......"};
    const std::vector<uint8_t> src = Picture(in, 1);
    std::vector<uint8_t> dst(5, 0xFF);
    CPXImgMorphoUtils m;
    ASSERT_TRUE(m.HitOrMiss1Bit(src.data(), 6, 5, 1, dst.data(), 1, hit.data(), 3, 3, miss.data(), 3, 3, 0));
    EXPECT_EQ(Rows(dst, 1, 6, 5), want);
    // Width 6 leaves two spare bits, mask 0x03. Rows drops them, so they are tested on the byte.
    EXPECT_EQ(dst[0] & 0x03, 0);  // the spare bits are written
}

// maxPasses is an upper limit. The first bar covers x = 1 to 5: three passes remove pixels 1, 2
// and 3 and leave 4 and 5. A fourth removes 4 and a fifth finds nothing, so a limit of 100 is not
// reached.
TEST(Morpho1Bit, ThinningPasses) {
    // One pair, square 3 x 3 elements with the pattern on the middle row:
    // hit the pixel and its right neighbour, miss its left neighbour. Each
    // pass peels one pixel off the left end of a bar.
    const std::vector<int32_t> hit{0, 0, 0, 0, 1, 1, 0, 0, 0}, miss{0, 0, 0, 1, 0, 0, 0, 0, 0};
    struct Case {
        std::vector<std::string> in;
        uint32_t maxPasses;
        std::vector<std::string> want;
    } cases[] = {
        {{"........", ".#####..", "........"}, 1, {"........", "..####..", "........"}},
        {{"........", ".#####..", "........"}, 3, {"........", "....##..", "........"}},
        // The last pixel has a clear right neighbour and stays; the pass
        // that changes nothing ends the thinning.
        {{"........", ".#####..", "........"}, 100, {"........", ".....#..", "........"}},
        // A bar that reaches the last column: the edge repeats, so the last
        // pixel sees itself as its right neighbour and goes as well.
        {{"........", "...#####", "........"}, 100, {"........", "........", "........"}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> src = Picture(c.in, 1);
        std::vector<uint8_t> dst(3, 0);
        CPXImgMorphoUtils m;
        ASSERT_TRUE(m.Thinning1Bit(src.data(), 8, 3, 1, dst.data(), hit.data(), 3, miss.data(), 3, 1, c.maxPasses, 0));
        EXPECT_EQ(Rows(dst, 1, 8, 3), c.want) << c.in[1] << " " << c.maxPasses;
    }
}

// Null elements are accepted in both calls, since the first allows no pass and the second has no
// pair. The fill of 0x5A tells an untouched dst from a cleared one.
TEST(Morpho1Bit, ThinningWithoutPairsOrPasses) {
    const std::vector<uint8_t> src = RandomBytes(2 * 6, 5);
    std::vector<uint8_t> dst(2 * 6, 0x5A);
    CPXImgMorphoUtils m;
    // maxPasses 0 leaves dst as it is.
    ASSERT_TRUE(m.Thinning1Bit(src.data(), 12, 6, 2, dst.data(), nullptr, 3, nullptr, 3, 1, 0, 0));
    EXPECT_EQ(dst, std::vector<uint8_t>(2 * 6, 0x5A));
    // No pairs removes nothing: dst becomes the source (it was cleared).
    ASSERT_TRUE(m.Thinning1Bit(src.data(), 12, 6, 2, dst.data(), nullptr, 3, nullptr, 3, 0, 4, 0));
    EXPECT_EQ(dst, src);
}

// Each table row breaks one argument and keeps the others valid, so a refusal has one cause. Width
// 20 needs 3 bytes, which makes a stride of 2 short and 4 sufficient.
TEST(Morpho1Bit, ArgumentsAreTested) {
    const std::vector<uint8_t> src(4 * 8, 0xFF);
    std::vector<uint8_t> dst(4 * 8, 0);
    const std::vector<int32_t> e(25, 1);
    struct Case {
        const char* name;
        const uint8_t* s;
        uint8_t* d;
        const int32_t* el;
        uint32_t w, h, srcStride, dstStride;
        int32_t ew, eh;
        bool compositeOnly;  // the stride test belongs to the composite operations
    } cases[] = {
        {"NULL source", nullptr, dst.data(), e.data(), 20, 8, 4, 4, 3, 3, false},
        {"NULL destination", src.data(), nullptr, e.data(), 20, 8, 4, 4, 3, 3, false},
        {"NULL element", src.data(), dst.data(), nullptr, 20, 8, 4, 4, 3, 3, false},
        {"zero width", src.data(), dst.data(), e.data(), 0, 8, 4, 4, 3, 3, false},
        {"zero height", src.data(), dst.data(), e.data(), 20, 0, 4, 4, 3, 3, false},
        {"even width", src.data(), dst.data(), e.data(), 20, 8, 4, 4, 4, 3, false},
        {"even height", src.data(), dst.data(), e.data(), 20, 8, 4, 4, 3, 2, false},
        {"zero element", src.data(), dst.data(), e.data(), 20, 8, 4, 4, 0, 3, false},
        {"negative width", src.data(), dst.data(), e.data(), 20, 8, 4, 4, -3, 3, false},
        {"negative height", src.data(), dst.data(), e.data(), 20, 8, 4, 4, 3, -1, false},
        {"short source stride", src.data(), dst.data(), e.data(), 20, 8, 2, 4, 3, 3, true},
        {"short destination stride", src.data(), dst.data(), e.data(), 20, 8, 4, 2, 3, 3, true},
    };
    // Dilation and erosion must stay at indices 0 and 1, because the loop skips the stride cases
    // for f < 2. A new operation goes at the end, and the loop bound of 5 must grow with it.
    const MorphFn fns[] = {&CPXImgMorphoUtils::Dilate1Bit, &CPXImgMorphoUtils::Erode1Bit, &CPXImgMorphoUtils::Open1Bit,
                           &CPXImgMorphoUtils::Close1Bit, &CPXImgMorphoUtils::ExtractBoundary1Bit};
    for (const Case& c : cases) {
        for (size_t f = 0; f < 5; ++f) {
            if (c.compositeOnly && f < 2) continue;
            CPXImgMorphoUtils m;
            EXPECT_FALSE((m.*fns[f])(c.s, c.w, c.h, c.srcStride, c.d, c.dstStride, c.el, c.ew, c.eh, 0))
                << c.name << " op " << f;
            EXPECT_EQ(m.error, PX_ERR_BADARG) << c.name << " op " << f;
        }
        // Hit-or-miss takes two elements and so does not fit MorphFn. The bad values go to its hit
        // element, the miss element stays valid, and the stride cases apply here too.
        CPXImgMorphoUtils m;
        EXPECT_FALSE(m.HitOrMiss1Bit(c.s, c.w, c.h, c.srcStride, c.d, c.dstStride, c.el, c.ew, c.eh, e.data(), 3, 3, 0))
            << c.name;
        EXPECT_EQ(m.error, PX_ERR_BADARG) << c.name;
    }
    CPXImgMorphoUtils m;
    EXPECT_FALSE(m.Thinning1Bit(src.data(), 20, 8, 4, dst.data(), e.data(), -3, e.data(), 3, 1, 1, 0));
    EXPECT_EQ(m.error, PX_ERR_BADARG);
    // The pair count is 0, yet a miss side of -1 is refused: the sides are tested even when there
    // is no pair to apply.
    EXPECT_FALSE(m.Thinning1Bit(src.data(), 20, 8, 4, dst.data(), e.data(), 3, e.data(), -1, 0, 1, 0));
    EXPECT_EQ(m.error, PX_ERR_BADARG);
    EXPECT_FALSE(m.Thinning1Bit(src.data(), 20, 8, 2, dst.data(), e.data(), 3, e.data(), 3, 1, 1, 0));
    EXPECT_EQ(m.error, PX_ERR_BADARG);
    EXPECT_FALSE(m.Thinning1Bit(src.data(), 20, 8, 4, dst.data(), e.data(), 4, e.data(), 3, 1, 1, 0));
    EXPECT_EQ(m.error, PX_ERR_BADARG);
    uint32_t error = 0;
    EXPECT_FALSE(IntersectRow1Bit(error, nullptr, src.data(), dst.data(), 8));
    EXPECT_EQ(error, PX_ERR_BADARG);
}

// The height grows with the pool so that there are rows to share out; 4 workers give 163 rows,
// which do not divide evenly. The element is 7 rows high and reaches 3 rows up and down, so
// results near the edge of a band depend on source rows of the next band.
TEST(Morpho1BitPool, BandsEqualOneThread) {
    const uint32_t width = 77, height = 40 * GetWorkerThreadCount() + 3, stride = RowBytes(width) + 2;
    const std::vector<uint8_t> src = RandomBytes(stride * height, 3, 60);
    const std::vector<int32_t> element = RandomElement(5, 7, 4);
    const MorphFn fns[] = {&CPXImgMorphoUtils::Dilate1Bit, &CPXImgMorphoUtils::Erode1Bit, &CPXImgMorphoUtils::Open1Bit,
                           &CPXImgMorphoUtils::Close1Bit, &CPXImgMorphoUtils::ExtractBoundary1Bit};
    for (MorphFn fn : fns) {
        // Both buffers start with the same fill, so the comparison also covers the padding: 77
        // pixels use 10 of the 12 bytes in a row.
        std::vector<uint8_t> pooled(stride * height, 0x33), single = pooled;
        CPXImgMorphoUtils a, b;
        ASSERT_TRUE((a.*fn)(src.data(), width, height, stride, pooled.data(), stride, element.data(), 5, 7, 0));
        ASSERT_TRUE((b.*fn)(src.data(), width, height, stride, single.data(), stride, element.data(), 5, 7, kNoPool));
        EXPECT_EQ(pooled, single);
    }
}

}  // namespace
