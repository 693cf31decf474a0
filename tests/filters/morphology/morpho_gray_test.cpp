// Gray morphology: both band paths (separable rectangles, member by member)
// against the pixel sweep with and without the AVX2 kernels, the composite
// operations on small images, argument tests and the pool.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/settings.h"
#include "core/simd.h"
#include "core/worker_pool.h"
#include "filters/morphology/morpho_utils.h"
#include "px6/px6_errors.h"
#include "support/test_support.h"

namespace {

constexpr uint32_t kFlat = px::kMorphoGrayFlat;
// Set only in the comparison run of the pool test. The other tests of whole operations leave it
// out, so what they check is the default way of running.
constexpr uint32_t kNoPool = 0x100000u;

// The same size and seed give the same bytes on each run, because the standard fixes the output of
// mt19937. The seed printed by a failed comparison is therefore enough to build the image again.
// The cast keeps the low 8 bits of each draw, so the full range 0 to 255 can occur.
std::vector<uint8_t> RandomImage(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (uint8_t& s : v) s = static_cast<uint8_t>(rng());
    return v;
}

using GrayFn = bool (CPXImgMorphoUtils::*)(const uint8_t*, uint32_t, uint32_t, uint32_t, const int32_t*, int32_t,
                                           uint8_t*, uint32_t, uint32_t);

// Element kinds: the separable path takes flat rectangles (the whole square
// or a part of it) and additive squares of one value; the others go member
// by member.
enum class Kind { FlatSquare, FlatRect, FlatRandom, FlatEmpty, AddConstant, AddRandom, AddLarge };

// The element depends on kind, size and seed alone. The four rectangle draws are made for each
// kind, used or not, so the random kinds start from the fifth output of the generator; moving
// those draws changes every random element. The size must be above 0, since it is a divisor.
std::vector<int32_t> MakeElement(Kind kind, int32_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<int32_t> e(static_cast<size_t>(size) * size, 0);
    const int32_t x0 = static_cast<int32_t>(rng() % size), y0 = static_cast<int32_t>(rng() % size);
    // The far corner is drawn from what is left of the square, so the rectangle has at least one
    // member and never leaves the element. With size 7 and x0 = 5, size - x0 is 2 and x1 becomes 5
    // or 6.
    const int32_t x1 = x0 + static_cast<int32_t>(rng() % (size - x0)),
                  y1 = y0 + static_cast<int32_t>(rng() % (size - y0));
    for (int32_t j = 0; j < size; ++j)
        for (int32_t i = 0; i < size; ++i) {
            int32_t& v = e[static_cast<size_t>(j) * size + i];
            switch (kind) {
                case Kind::FlatSquare:
                    v = 7;
                    break;
                case Kind::FlatRect:
                    // The members are negative on purpose of the comparison: a path that took only
                    // positive entries as members would differ here from one that took all entries
                    // other than 0.
                    v = (i >= x0 && i <= x1 && j >= y0 && j <= y1) ? -3 : 0;
                    break;
                case Kind::FlatRandom:
                    // About a third of the entries are 0 and the rest 1 or 2, so the members leave
                    // gaps and rarely form a rectangle, except in very small elements.
                    v = static_cast<int32_t>(rng() % 3);
                    break;
                case Kind::FlatEmpty:
                    v = 0;
                    break;
                case Kind::AddConstant:
                    // One value for the whole square, from -20 to 20: seed 1 gives -19, seed 61
                    // gives 61 % 41 - 20 = 0. Since the seed changes from case to case, both signs
                    // are met.
                    v = static_cast<int32_t>(seed % 41) - 20;
                    break;
                case Kind::AddRandom:
                    v = static_cast<int32_t>(rng() % 61) - 30;
                    break;
                case Kind::AddLarge:
                    // Values within 4 of either end of the 32-bit range, never the lowest value
                    // itself. 2147483643 + 255 is already beyond an int32_t, so a sum kept in 32
                    // bits without a limit would overflow and differ from the expected samples.
                    v = static_cast<int32_t>(rng() % 3 == 0 ? 0x7FFFFFFF - rng() % 5 : -0x7FFFFFFF + rng() % 5);
                    break;
            }
        }
    return e;
}

// Decides whether a test passes kFlat along with the element. A new flat kind has to be listed
// here, or its entries are added to the samples instead of marking members.
bool IsFlat(Kind k) {
    return k == Kind::FlatSquare || k == Kind::FlatRect || k == Kind::FlatRandom || k == Kind::FlatEmpty;
}

// Each combination of kind, size, width and direction takes the next seed, which also sets the
// height, the source stride and the contents. Adding or reordering an entry in the tables thus
// shifts the data of all later combinations.
TEST(MorphoGray, BandPathsEqualTheSweep) {
    const Kind kinds[] = {Kind::FlatSquare,  Kind::FlatRect,  Kind::FlatRandom, Kind::FlatEmpty,
                          Kind::AddConstant, Kind::AddRandom, Kind::AddLarge};
    // The sizes are odd, as the operations demand. 15 and 31 are wider than several of the images,
    // so the window then passes both image edges at once.
    const int32_t sizes[] = {1, 3, 5, 7, 15, 31};
    // An AVX2 register holds 32 bytes: 31, 32 and 33 lie just below, at and just above one
    // register, and 70 is two registers and 6 samples over. The small widths leave no room for a
    // full register.
    const uint32_t widths[] = {1, 2, 17, 31, 32, 33, 70};
    uint32_t seed = 1;
    for (int avx2 = 0; avx2 < 2; ++avx2) {
        // Lives for one round of the outer loop, so the setting holds for the band path and the
        // sweep alike. The first round switches AVX2 off, the second switches nothing off.
        const px::ScopedCpuFeaturesOff off(avx2 ? 0 : kCpuAvx2);
        for (Kind kind : kinds)
            for (int32_t size : sizes)
                for (uint32_t width : widths)
                    for (int dilate = 0; dilate < 2; ++dilate) {
                        // Heights run from 1 to 37: seed 36 gives 37 rows and seed 37 gives 1.
                        // Images with fewer rows than the element are therefore common.
                        const uint32_t height = 1 + seed % 37;
                        const uint32_t srcStride = width + seed % 4, dstStride = width + 3;
                        const std::vector<uint8_t> src = RandomImage(srcStride * height, seed);
                        const std::vector<int32_t> element = MakeElement(kind, size, seed);
                        const uint32_t flags = IsFlat(kind) ? kFlat : 0;
                        // Both buffers start with the same random bytes, and the whole of them is
                        // compared. A write into the 3 bytes after a row would show up as a
                        // difference, which a buffer of its own for each would hide or confuse.
                        std::vector<uint8_t> got = RandomImage(dstStride * height, seed + 1), want = got;
                        CPXImgMorphoUtils m;
                        ASSERT_TRUE(dilate ? m.DilateRowsGray(src.data(), width, height, srcStride, element.data(),
                                                              size, got.data(), dstStride, flags, nullptr)
                                           : m.ErodeRowsGray(src.data(), width, height, srcStride, element.data(), size,
                                                             got.data(), dstStride, flags, nullptr));
                        // Right and bottom are exclusive, so this covers the whole image, the same
                        // rows that the call above works through with a null band.
                        const RECT all{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
                        px::MorphRowsGraySweep(src.data(), width, height, srcStride, element.data(), size, want.data(),
                                               dstStride, flags, dilate != 0, all);
                        // Ends the test at the first difference. The seed and the other values in
                        // the message are what is needed to rebuild that one case.
                        ASSERT_EQ(got, want)
                            << "kind " << static_cast<int>(kind) << " size " << size << " width " << width << " height "
                            << height << (dilate ? " dilation" : " erosion") << " avx2 " << avx2 << " seed " << seed;
                        ++seed;
                    }
    }
}

TEST(MorphoGray, BandsOfRowsEqualTheWhole) {
    // A band worker run on a few bands (as the pool runs them) writes the
    // rows of the whole-image run, whatever the band's start in the blocks.
    const uint32_t width = 29, height = 53;
    const std::vector<uint8_t> src = RandomImage(width * height, 9);
    for (Kind kind : {Kind::FlatSquare, Kind::AddRandom})
        for (int32_t size : {3, 7, 15}) {
            const std::vector<int32_t> element = MakeElement(kind, size, 4);
            const uint32_t flags = IsFlat(kind) ? kFlat : 0;
            std::vector<uint8_t> whole(width * height), bands(width * height);
            CPXImgMorphoUtils m;
            ASSERT_TRUE(m.DilateRowsGray(src.data(), width, height, width, element.data(), size, whole.data(), width,
                                         flags, nullptr));
            // Six edges make five bands of 5, 1, 13, 21 and 13 rows, 53 in all. The one-row band
            // is thinner than the reach of every element used here.
            const LONG edges[] = {0, 5, 6, 19, 40, 53};
            for (size_t i = 0; i + 1 < 6; ++i) {
                const RECT band{0, edges[i], static_cast<LONG>(width), edges[i + 1]};
                // Each call gets the whole source and its full height; the band limits only the
                // rows to be written. Rows outside the band must stay readable, since a size of 15
                // reaches 7 rows above and below.
                ASSERT_TRUE(m.DilateRowsGray(src.data(), width, height, width, element.data(), size, bands.data(),
                                             width, flags, &band));
            }
            EXPECT_EQ(bands, whole) << "size " << size;
        }
}

struct Op {
    const char* name;
    GrayFn fn;
};

// All entries share one signature, so a loop can call them with the same arguments. Without a
// further flag the top-hat entry is the one built on the opening.
const Op kOps[] = {
    {"dilation", &CPXImgMorphoUtils::DilateGray},   {"erosion", &CPXImgMorphoUtils::ErodeGray},
    {"opening", &CPXImgMorphoUtils::OpenGray},      {"closing", &CPXImgMorphoUtils::CloseGray},
    {"gradient", &CPXImgMorphoUtils::GradientGray}, {"top-hat", &CPXImgMorphoUtils::TopHatGray},
};

TEST(MorphoGray, SmallImages) {
    const std::vector<uint8_t> noise = RandomImage(6 * 5, 3);
    const std::vector<uint8_t> constant(6 * 5, 100);
    // zeros3 is used only as an additive element, where adding 0 changes nothing. As a flat
    // element it would have no members at all.
    const std::vector<int32_t> one{5}, zeros3(9, 0), tens3(9, 10);
    // The source and element are references to the vectors above, not copies, so those have to
    // outlive the table.
    struct Case {
        const char* name;
        GrayFn fn;
        const std::vector<uint8_t>& src;
        const std::vector<int32_t>& element;
        int32_t size;
        uint32_t flags;
        std::vector<uint8_t> want;
    } cases[] = {
        {"flat 1x1 dilation copies", &CPXImgMorphoUtils::DilateGray, noise, one, 1, kFlat, noise},
        {"flat 1x1 erosion copies", &CPXImgMorphoUtils::ErodeGray, noise, one, 1, kFlat, noise},
        {"flat 1x1 opening copies", &CPXImgMorphoUtils::OpenGray, noise, one, 1, kFlat, noise},
        {"flat 1x1 closing copies", &CPXImgMorphoUtils::CloseGray, noise, one, 1, kFlat, noise},
        {"flat 1x1 gradient is 0", &CPXImgMorphoUtils::GradientGray, noise, one, 1, kFlat, std::vector<uint8_t>(30, 0)},
        {"flat 1x1 top-hat is 0", &CPXImgMorphoUtils::TopHatGray, noise, one, 1, kFlat, std::vector<uint8_t>(30, 0)},
        {"additive tens raise", &CPXImgMorphoUtils::DilateGray, constant, tens3, 3, 0, std::vector<uint8_t>(30, 110)},
        {"additive tens lower", &CPXImgMorphoUtils::ErodeGray, constant, tens3, 3, 0, std::vector<uint8_t>(30, 90)},
        {"additive gradient", &CPXImgMorphoUtils::GradientGray, constant, tens3, 3, 0, std::vector<uint8_t>(30, 20)},
    };
    for (const Case& c : cases) {
        // The fill of 238 equals none of the constant results 0, 20, 90 and 110, so a sample that
        // was not written there is noticed. The wanted values hold at the border too, where a part
        // of the 3x3 element lies outside the image.
        std::vector<uint8_t> dst(30, 0xEE);
        CPXImgMorphoUtils m;
        ASSERT_TRUE((m.*c.fn)(c.src.data(), 6, 5, 6, c.element.data(), c.size, dst.data(), 6, c.flags)) << c.name;
        EXPECT_EQ(dst, c.want) << c.name;
    }
    // An additive element of zeros is the flat square.
    for (const Op& op : kOps) {
        std::vector<uint8_t> additive(30), flat(30);
        CPXImgMorphoUtils m;
        ASSERT_TRUE((m.*op.fn)(noise.data(), 6, 5, 6, zeros3.data(), 3, additive.data(), 6, 0));
        // With kFlat the tens only mark members and are not added, so this is the plain 3x3
        // square, which the additive zeros above must match for each operation.
        ASSERT_TRUE((m.*op.fn)(noise.data(), 6, 5, 6, tens3.data(), 3, flat.data(), 6, kFlat));
        EXPECT_EQ(additive, flat) << op.name;
    }
}

TEST(MorphoGray, GradientStaysAtZeroWhenErosionIsHigher) {
    // An additive element of -100: the dilation lowers by 100, the erosion
    // raises by 100, so dilation - erosion is negative; it stops at 0
    // instead of wrapping to 56.
    const std::vector<uint8_t> src(4 * 3, 100);
    const std::vector<int32_t> element(9, -100);
    std::vector<uint8_t> dst(4 * 3, 7);
    CPXImgMorphoUtils m;
    // 100 - 100 gives a dilation of 0 and 100 + 100 an erosion of 200, so the difference is -200,
    // which modulo 256 would be 56.
    ASSERT_TRUE(m.GradientGray(src.data(), 4, 3, 4, element.data(), 3, dst.data(), 4, 0));
    EXPECT_EQ(dst, std::vector<uint8_t>(12, 0));
}

TEST(MorphoGray, TopHatMarksTheHoles) {
    // A bright image with two dark one-pixel holes: the black top-hat
    // (closing - src) is positive at the holes only; the white top-hat of
    // the same image is 0 everywhere.
    const uint32_t w = 9, h = 7;
    std::vector<uint8_t> src(w * h, 200);
    // Samples are addressed as row * w + column: this hole is at column 2, row 2, the next at
    // column 6, row 4. Every 3x3 window keeps some pixel of 200, so the closing fills both holes.
    src[2 * w + 2] = 20;
    src[4 * w + 6] = 150;
    const std::vector<int32_t> element(9, 1);
    std::vector<uint8_t> black(w * h, 1), white(w * h, 1);
    CPXImgMorphoUtils m;
    ASSERT_TRUE(
        m.TopHatGray(src.data(), w, h, w, element.data(), 3, black.data(), w, kFlat | px::kMorphoTopHatClosing));
    ASSERT_TRUE(m.TopHatGray(src.data(), w, h, w, element.data(), 3, white.data(), w, kFlat));
    std::vector<uint8_t> want(w * h, 0);
    // The closing gives 200 at both holes: 200 - 20 = 180 here and 200 - 150 = 50 at the other.
    want[2 * w + 2] = 180;
    want[4 * w + 6] = 50;
    EXPECT_EQ(black, want);
    EXPECT_EQ(white, std::vector<uint8_t>(w * h, 0));
}

TEST(MorphoGray, ArgumentsAreTested) {
    const std::vector<uint8_t> src(8 * 8, 1);
    std::vector<uint8_t> dst(8 * 8, 0);
    // 25 entries cover the largest element size in the table, 4x4, as well as the 3x3 ones.
    const std::vector<int32_t> e(25, 1);
    struct Case {
        const char* name;
        const uint8_t* s;
        uint8_t* d;
        const int32_t* el;
        uint32_t w, h;
        int32_t size;
    } cases[] = {
        {"NULL source", nullptr, dst.data(), e.data(), 8, 8, 3},
        {"NULL destination", src.data(), nullptr, e.data(), 8, 8, 3},
        {"NULL element", src.data(), dst.data(), nullptr, 8, 8, 3},
        {"zero width", src.data(), dst.data(), e.data(), 0, 8, 3},
        {"zero height", src.data(), dst.data(), e.data(), 8, 0, 3},
        {"even size", src.data(), dst.data(), e.data(), 8, 8, 4},
        {"zero size", src.data(), dst.data(), e.data(), 8, 8, 0},
        {"negative size", src.data(), dst.data(), e.data(), 8, 8, -3},
    };
    for (const Case& c : cases)
        for (const Op& op : kOps) {
            // A new object for each call, so the error code that is read can only come from that
            // call.
            CPXImgMorphoUtils m;
            EXPECT_FALSE((m.*op.fn)(c.s, c.w, c.h, 8, c.el, c.size, c.d, 8, kFlat)) << c.name << " " << op.name;
            EXPECT_EQ(m.error, PX_ERR_BADARG) << c.name << " " << op.name;
        }
    // The owned-buffer dilation: one channel and equal sizes.
    CPXImgBuf<unsigned char> a(8, 8, 1), b(8, 8, 1), c3(8, 8, 3), small(7, 8, 1);
    std::fill(a.Data(), a.Data() + 64, 9);
    // One object serves all four calls: after three refused ones it must still carry out a valid
    // dilation.
    CPXImgMorphoUtils m;
    EXPECT_FALSE(m.DilateGrayImage(a, e.data(), 3, c3, kFlat));
    EXPECT_EQ(m.error, PX_ERR_BADARG);
    EXPECT_FALSE(m.DilateGrayImage(a, e.data(), 3, small, kFlat));
    EXPECT_EQ(m.error, PX_ERR_BADARG);
    EXPECT_FALSE(m.DilateGrayImage(a, e.data(), 4, b, kFlat));
    EXPECT_EQ(m.error, PX_ERR_BADARG);
    ASSERT_TRUE(m.DilateGrayImage(a, e.data(), 3, b, kFlat));
    EXPECT_EQ(std::vector<uint8_t>(b.Data(), b.Data() + 64), std::vector<uint8_t>(64, 9));
}

TEST(MorphoGrayPool, BandsEqualOneThread) {
    // 40 rows for each worker and 7 more, so that the rows do not divide evenly: 4 workers give
    // 167 rows.
    const uint32_t width = 45, height = 40 * GetWorkerThreadCount() + 7, stride = width + 5;
    const std::vector<uint8_t> src = RandomImage(stride * height, 21);
    for (Kind kind : {Kind::FlatSquare, Kind::FlatRandom, Kind::AddRandom}) {
        const std::vector<int32_t> element = MakeElement(kind, 7, 8);
        const uint32_t flags = IsFlat(kind) ? kFlat : 0;
        for (const Op& op : kOps) {
            // Both buffers start with the same fill, so the 5 padding bytes of each row are part
            // of the comparison and must be the same after both runs.
            std::vector<uint8_t> pooled(stride * height, 0x44), single = pooled;
            CPXImgMorphoUtils a, b;
            ASSERT_TRUE((a.*op.fn)(src.data(), width, height, stride, element.data(), 7, pooled.data(), stride, flags));
            ASSERT_TRUE((b.*op.fn)(src.data(), width, height, stride, element.data(), 7, single.data(), stride,
                                   flags | kNoPool));
            EXPECT_EQ(pooled, single) << op.name;
        }
    }
}

}  // namespace
