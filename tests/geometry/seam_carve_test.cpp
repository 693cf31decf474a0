// Seam carving: the body against an independent reference, the pixel and
// seam steps, the two-thread computation against the one-thread one, and
// the failures.
#include "geometry/seam_carve.h"

#include <gtest/gtest.h>

#if defined(_WIN32) && !defined(PX6_WIN32_STANDIN)
#include <process.h>  // _beginthreadex
#endif

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/random.h"
#include "filters/edges/sobel_filter.h"
#include "px6/px6_errors.h"
#include "support/test_platform.h"
#include "support/test_support.h"

namespace {

constexpr const char* kPython = "/usr/bin/python3";

std::string ReferenceScript() { return std::string(PX6_TEST_DATA_DIR) + "/../geometry/seam_carve_reference.py"; }

enum class Pattern { Noise, Flat, Stripes, Ramp };

// Test images: noise, a flat grey (every path ties), vertical stripes of
// two levels (ties along the stripes) and a ramp with noise.
std::vector<uint8_t> MakeImage(uint32_t w, uint32_t h, uint32_t bpp, Pattern pattern, uint32_t seed) {
    // One value is drawn per byte for noise and ramp, in row, column, channel order, so the same
    // arguments always give the same image. Rows are packed, with a stride of w * bpp.
    std::mt19937 rng(seed);
    std::vector<uint8_t> img(size_t(w) * h * bpp);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < bpp; ++c) {
                uint8_t v = 0;
                switch (pattern) {
                    case Pattern::Noise: v = static_cast<uint8_t>(rng()); break;
                    case Pattern::Flat: v = 90; break;
                    // Each stripe is two pixels wide: columns 0 and 1 are 40, columns 2 and 3 are
                    // 200, then 40 again.
                    case Pattern::Stripes: v = (x / 2) % 2 ? 200 : 40; break;
                    // The cast keeps the low 8 bits, so the ramp wraps: at x = 13, y = 0 with no
                    // noise, 260 becomes 4. Wider images thus get strong edges as well as slopes.
                    case Pattern::Ramp: v = static_cast<uint8_t>(x * 20 + y * 3 + rng() % 9); break;
                }
                img[(size_t(y) * w + x) * bpp + c] = v;
            }
    return img;
}

struct Case {
    // The sign of delta picks the work: -3 removes three seams, 3 inserts three. The penalty is
    // passed on only for insertion by the steps below. The one seed serves the image, the mask and
    // the library's own random numbers.
    uint32_t w, h, bpp;
    int32_t delta;
    uint32_t penalty, seed;
    Pattern pattern;
    bool withMask;
};

std::vector<uint8_t> MakeMask(uint32_t w, uint32_t h, uint32_t seed) {
    // The seed is changed so that the mask does not repeat the noise of an image made from the
    // same seed.
    std::mt19937 rng(seed * 31 + 7);
    std::vector<uint8_t> m(size_t(w) * h);
    // At least about a third of the mask is 128, which becomes priority 0, so neutral cells are
    // mixed with ones that attract or repel seams.
    for (auto& v : m) v = static_cast<uint8_t>(rng() % 3 == 0 ? 128 : rng());
    return m;
}

// What the steps give: the result rows, the first M and every seam.
struct Carved {
    std::vector<uint8_t> out;
    // Packed to w values a row, although the plane it is taken from may have a wider stride.
    std::vector<int32_t> firstM;
    // seams[k][y] is a column of the image as it stood just before seam k, not of the original
    // image.
    std::vector<std::vector<uint32_t>> seams;
};

// Runs the library's own steps (the ones the body runs) seam by seam, so
// that M and the seams can be seen.
Carved CarveStepByStep(const Case& c, const std::vector<uint8_t>& img, const std::vector<uint8_t>& mask,
                       bool oneThread) {
    // Ties are settled with px::Rand, so each run must start from the case's seed to be comparable
    // with the reference and with CarveBody.
    px::Srand(c.seed);
    const uint32_t n = static_cast<uint32_t>(c.delta < 0 ? -c.delta : c.delta);
    // Rows grow in place during insertion, so every plane gets the final width as its stride from
    // the start: width 10 with delta 6 needs 16 columns. Removal only shrinks the rows and needs
    // no room.
    const uint32_t columns = c.delta > 0 ? c.w + n : c.w;
    CPXImgBuf<unsigned short> energy(c.w, c.h, 1, columns);
    CPXSobelFilter<unsigned char, unsigned short, int> sobel;
    EXPECT_TRUE(sobel.Apply(img.data(), c.w, c.h, c.bpp, c.w * c.bpp, energy.Data(), columns, kSobelColour));
    // Stays without memory when there is no mask, which the steps take as no priority at all.
    // Otherwise it must have the same stride as the other planes, because seams are inserted into
    // it too. The mask maps 128 to 0, 0 to -32640 and 255 to 32385.
    CPXImgBuf<int> priority;
    if (c.withMask) {
        priority.Allocate(c.w, c.h, 1, columns);
        for (uint32_t y = 0; y < c.h; ++y)
            for (uint32_t x = 0; x < c.w; ++x) priority.Row(y)[x] = (int(mask[size_t(y) * c.w + x]) - 128) * 255;
    }
    CPXImgBuf<int> m(c.w, c.h, 1, columns);
    CPXImgBuf<unsigned char> work(c.w, c.h, c.bpp, columns * c.bpp);
    // The image is packed while the work rows may be wider, so one copy of the whole block would
    // misplace every row after the first.
    for (uint32_t y = 0; y < c.h; ++y) std::memcpy(work.Row(y), &img[size_t(y) * c.w * c.bpp], size_t(c.w) * c.bpp);
    PXArray<uint32_t> seam;
    seam.Resize(c.h);
    SeamCarveContext context(oneThread);
    Carved r;
    for (uint32_t k = 0; k < n; ++k) {
        // Finding the seam must come before changing the planes: it fills both m and seam from the
        // current energy, and the removal or insertion below then uses that seam.
        EXPECT_EQ(context.NextSeam(energy, priority, seam, m, oneThread), 0u);
        // Only the first M is kept. At this point m still has the original width, so w values a
        // row are right.
        if (k == 0)
            for (uint32_t y = 0; y < c.h; ++y) r.firstM.insert(r.firstM.end(), m.Row(y), m.Row(y) + c.w);
        r.seams.emplace_back(seam.begin(), seam.end());
        if (c.delta < 0) {
            RemoveSeam(work, energy, priority, seam);
            // m is not among the planes handed to RemoveSeam, so its width is brought along here;
            // the next NextSeam needs it to match the energy plane. The insertion branch does the
            // same upwards.
            --m.width;
        } else {
            InsertSeam(work, energy, priority, seam, c.penalty);
            ++m.width;
        }
    }
    // By now work.width is the original width plus delta, and the stride is dropped from the
    // result.
    for (uint32_t y = 0; y < c.h; ++y) r.out.insert(r.out.end(), work.Row(y), work.Row(y) + size_t(work.width) * c.bpp);
    return r;
}

// The body's result, the destination rows exactly as wide as the result.
std::vector<uint8_t> CarveBody(const Case& c, const std::vector<uint8_t>& img, const std::vector<uint8_t>& mask,
                               uint32_t flags, uint32_t* code) {
    // The same seed as in CarveStepByStep, so the two results can be compared byte for byte.
    px::Srand(c.seed);
    const uint32_t outWidth = uint32_t(int64_t{c.w} + c.delta);
    // With no padding between rows or after the last one, a write past the end of a row would
    // spoil its neighbour or leave the vector.
    std::vector<uint8_t> out(size_t(outWidth) * c.h * c.bpp);
    OperationStatus st;
    const BOOL ok = SeamCarveInternal(img.data(), c.w, c.h, c.bpp, c.w * c.bpp, c.withMask ? mask.data() : nullptr,
                                      c.w, out.data(), outWidth * c.bpp, c.delta, c.penalty, flags, st);
    *code = st.error;
    EXPECT_EQ(ok != FALSE, st.error == 0);
    return out;
}

TEST(SeamCarve, MatchesTheReferenceInBothModes) {
    if (!pxtest::HaveTool(kPython)) GTEST_SKIP() << "needs " << kPython;
    // Every case ends at least 4 columns wide, such as 7 - 3 = 4, because a change that leaves a
    // width of 3 is refused with PX_ERR_BADARG.
    const Case cases[] = {
        {9, 7, 3, -3, 0, 1, Pattern::Noise, false},
        {12, 10, 4, -5, 0, 7, Pattern::Stripes, true},
        {8, 6, 3, 4, 0, 3, Pattern::Flat, false},        // ties everywhere: the random bits decide
        {10, 9, 4, 6, 500, 11, Pattern::Noise, true},
        {3, 5, 3, 3, 40, 5, Pattern::Ramp, false},       // insertion from width 3
        {16, 12, 3, -8, 0, 2, Pattern::Ramp, true},
        {5, 4, 3, -1, 0, 9, Pattern::Flat, false},       // down to width 4
        {7, 8, 3, -3, 0, 4, Pattern::Flat, true},        // flat image, the mask decides
    };
    pxtest::TempDir dir;
    std::string list;
    std::vector<std::vector<uint8_t>> images, masks;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        images.push_back(MakeImage(c.w, c.h, c.bpp, c.pattern, c.seed));
        // Cases without a mask still get an empty entry, so that images and masks share the index
        // i; writing it below adds no bytes.
        masks.push_back(c.withMask ? MakeMask(c.w, c.h, c.seed) : std::vector<uint8_t>());
        std::ofstream f(dir.File("in" + std::to_string(i)), std::ios::binary);
        f.write(reinterpret_cast<const char*>(images[i].data()), std::streamsize(images[i].size()));
        f.write(reinterpret_cast<const char*>(masks[i].data()), std::streamsize(masks[i].size()));
        // One line a case, in the order width, height, bytes per pixel, delta, penalty, seed, mask
        // flag, input path, output path. The input file holds the image followed by the mask, if
        // any.
        list += std::to_string(c.w) + " " + std::to_string(c.h) + " " + std::to_string(c.bpp) + " " +
                std::to_string(c.delta) + " " + std::to_string(c.penalty) + " " + std::to_string(c.seed) + " " +
                (c.withMask ? "1 " : "0 ") + dir.File("in" + std::to_string(i)) + " " +
                dir.File("out" + std::to_string(i)) + "\n";
    }
    // The temporary stream is closed at the end of this statement, so the list is complete on disk
    // when the script opens it.
    std::ofstream(dir.File("list")) << list;
    ASSERT_TRUE(pxtest::RunCommand(std::string(kPython) + " " + ReferenceScript() + " --batch " + dir.File("list")));

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        const uint32_t n = uint32_t(c.delta < 0 ? -c.delta : c.delta);
        const size_t outBytes = size_t(int64_t{c.w} + c.delta) * c.h * c.bpp;
        std::ifstream f(dir.File("out" + std::to_string(i)), std::ios::binary);
        std::vector<uint8_t> refOut(outBytes);
        std::vector<int32_t> refM(size_t(c.w) * c.h);
        std::vector<uint32_t> refSeams(size_t(n) * c.h);
        // The output file holds three raw blocks in this order: the result bytes, the first M and
        // the seams, the last two as 4-byte integers. For the first case that is 6 * 7 * 3 = 126,
        // then 252, then 3 * 7 * 4 = 84 bytes. A file that is too short makes the stream fail the
        // check below.
        f.read(reinterpret_cast<char*>(refOut.data()), std::streamsize(refOut.size()));
        f.read(reinterpret_cast<char*>(refM.data()), std::streamsize(refM.size() * 4));
        f.read(reinterpret_cast<char*>(refSeams.data()), std::streamsize(refSeams.size() * 4));
        ASSERT_TRUE(f.good());
        // Both modes are held against the same reference bytes, so they are also shown to agree
        // with each other.
        for (bool oneThread : {true, false}) {
            SCOPED_TRACE(oneThread ? "one thread" : "two threads");
            const Carved steps = CarveStepByStep(c, images[i], masks[i], oneThread);
            EXPECT_EQ(steps.firstM, refM);
            for (uint32_t k = 0; k < n; ++k)
                EXPECT_EQ(steps.seams[k], std::vector<uint32_t>(&refSeams[size_t(k) * c.h], &refSeams[size_t(k + 1) * c.h]))
                    << "seam " << k;
            EXPECT_EQ(steps.out, refOut);
            uint32_t code = 1;
            // The steps above show where a difference starts; this call shows that the body,
            // driven with the same seed, arrives at the same image.
            EXPECT_EQ(CarveBody(c, images[i], masks[i], oneThread ? kSeamCarveOneThread : 0, &code), refOut);
            EXPECT_EQ(code, 0u);
        }
    }
}

TEST(SeamCarve, PixelStepsOnEveryPlaneType) {
    // Rows of 4 pixels of 3 channels (u8), 1 channel (u16, int); room for 5.
    CPXImgBuf<unsigned char> rgb(4, 1, 3, 15);
    const uint8_t rgbRow[12] = {10, 20, 30, 11, 21, 31, 40, 50, 60, 255, 0, 7};
    std::memcpy(rgb.Row(0), rgbRow, 12);
    InsertPixel(rgb, 2, 0);  // between pixels 1 and 2: their mean, truncated
    // The new pixel is (11 + 40) / 2 = 25, (21 + 50) / 2 = 35 and (31 + 60) / 2 = 45, each rounded
    // down from a half. The pixels from column 2 on move right by one.
    const uint8_t inserted[15] = {10, 20, 30, 11, 21, 31, 25, 35, 45, 40, 50, 60, 255, 0, 7};
    EXPECT_EQ(0, std::memcmp(rgb.Row(0), inserted, 15));
    // Width and row are put back before the next step, so that each one starts from the same four
    // pixels.
    rgb.width = 4;
    std::memcpy(rgb.Row(0), rgbRow, 12);
    InsertPixel(rgb, 0, 0);  // column 0: the seam pixel repeated
    const uint8_t atZero[15] = {10, 20, 30, 10, 20, 30, 11, 21, 31, 40, 50, 60, 255, 0, 7};
    EXPECT_EQ(0, std::memcmp(rgb.Row(0), atZero, 15));

    rgb.width = 4;
    std::memcpy(rgb.Row(0), rgbRow, 12);
    RemovePixel(rgb, 1, 0, true);  // pixel 2 moves in and becomes the mean of 1 and 2
    // Pixel 2 takes the place of pixel 1 and is blended with it, again to 25, 35, 45, and the last
    // pixel moves down by one.
    const uint8_t removed[9] = {10, 20, 30, 25, 35, 45, 255, 0, 7};
    EXPECT_EQ(0, std::memcmp(rgb.Row(0), removed, 9));
    std::memcpy(rgb.Row(0), rgbRow, 12);
    RemovePixel(rgb, 3, 0, true);  // the last pixel: nothing to blend with
    // Only the first three pixels count after a removal, so the nine bytes before the removed one
    // are compared.
    EXPECT_EQ(0, std::memcmp(rgb.Row(0), rgbRow, 9));

    CPXImgBuf<unsigned short> e(4, 1, 1, 5);
    const unsigned short eRow[4] = {1, 65535, 65534, 9};
    std::memcpy(e.Row(0), eRow, sizeof eRow);
    InsertPixel(e, 2, 0);
    // The mean of 65535 and 65534 needs a sum wider than 16 bits; wrapped to 16 bits, the sum
    // would give 32766 instead of 65534.
    EXPECT_EQ(std::vector<unsigned short>(e.Row(0), e.Row(0) + 5),
              (std::vector<unsigned short>{1, 65535, 65534, 65534, 9}));
    std::memcpy(e.Row(0), eRow, sizeof eRow);
    RemovePixel(e, 0, 0, true);
    // Here the blend is (1 + 65535) / 2 = 32768, which again depends on the wider sum.
    EXPECT_EQ(std::vector<unsigned short>(e.Row(0), e.Row(0) + 3), (std::vector<unsigned short>{32768, 65534, 9}));

    CPXImgBuf<int> p(4, 1, 1, 5);
    const int pRow[4] = {-32640, -32639, 32385, 0};
    std::memcpy(p.Row(0), pRow, sizeof pRow);
    InsertPixel(p, 1, 0);  // toward zero: (-32640 - 32639) / 2
    // The sum -65279 halves to -32639.5, which division turns into -32639. An arithmetic right
    // shift would give -32640, so the two are not interchangeable here.
    EXPECT_EQ(std::vector<int>(p.Row(0), p.Row(0) + 5), (std::vector<int>{-32640, -32639, -32639, 32385, 0}));
    std::memcpy(p.Row(0), pRow, sizeof pRow);
    // With the last argument false the neighbours just close up. A blend would have put (-32639 +
    // 32385) / 2 = -127 in column 1.
    RemovePixel(p, 1, 0, false);
    EXPECT_EQ(std::vector<int>(p.Row(0), p.Row(0) + 3), (std::vector<int>{-32640, 32385, 0}));

    // Two channels, a column past the width or no room: nothing happens.
    CPXImgBuf<unsigned char> two(3, 1, 2);
    const uint8_t twoRow[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(two.Row(0), twoRow, 6);
    RemovePixel(two, 0, 0, true);
    InsertPixel(two, 0, 0);
    EXPECT_EQ(0, std::memcmp(two.Row(0), twoRow, 6));
    // No stride is given, so the row has no fifth cell and the insertion must leave it alone.
    // Column 4 in the removal is one past the last.
    CPXImgBuf<unsigned short> full(4, 1, 1);
    std::memcpy(full.Row(0), eRow, sizeof eRow);
    InsertPixel(full, 1, 0);
    RemovePixel(full, 4, 0, true);
    EXPECT_EQ(0, std::memcmp(full.Row(0), eRow, sizeof eRow));
}

TEST(SeamCarve, PixelEnergyRepeatsEdgesAndIsZeroOutside) {
    // A vertical edge between columns 1 and 2 of a 4 x 3 grey image.
    CPXImgBuf<unsigned char> img(4, 3, 3);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            for (uint32_t c = 0; c < 3; ++c) img.Row(y)[x * 3 + c] = x < 2 ? 0 : uint8_t(60 + 30 * c);
    // Channel c: |gx| = 4 * (60 + 30c) next to the edge, gy = 0; mean of 240, 360, 480.
    EXPECT_EQ(ComputeSeamPixelEnergy(img, 1, 1), 360);
    // Row 0 has no row above it. With row 0 used twice the weights still add up to 4, so the
    // result is the same as in the middle row.
    EXPECT_EQ(ComputeSeamPixelEnergy(img, 2, 0), 360);
    EXPECT_EQ(ComputeSeamPixelEnergy(img, 0, 2), 0);
    // The column to the right of the last one repeats it, so both sides are equal. Taking missing
    // pixels as 0 would make a strong false edge here.
    EXPECT_EQ(ComputeSeamPixelEnergy(img, 3, 1), 0);
    EXPECT_EQ(ComputeSeamPixelEnergy(img, 4, 1), 0);
    EXPECT_EQ(ComputeSeamPixelEnergy(img, 1, 3), 0);
}

// One step of FindSeam from a unique least in the last row (column 2 of
// 5) up into a row of (L, C, R) around it.
TEST(SeamCarve, FindSeamTiesTakeTheRandomBit) {
    struct Tie {
        // The values above the seam's cell, in columns 1, 2 and 3.
        int32_t l, c, r;
        uint32_t bit1, bit0;  // the column taken when the random bit is 1, 0
        bool drawsBit;
    };
    const Tie ties[] = {
        {1, 2, 3, 1, 1, false},  {3, 1, 2, 2, 2, false}, {3, 2, 1, 3, 3, false},
        {5, 5, 9, 1, 2, true},   {9, 5, 5, 2, 3, true},  {5, 9, 5, 1, 3, true},
        {7, 7, 7, 1, 3, true},   // a three-way tie never goes straight up
    };
    for (const Tie& t : ties) {
        for (uint32_t seed : {1u, 2u, 5u, 8u}) {
            SCOPED_TRACE(std::to_string(t.l) + "," + std::to_string(t.c) + "," + std::to_string(t.r) + " seed " +
                         std::to_string(seed));
            CPXImgBuf<int> m(5, 2, 1);
            const int32_t top[5] = {0, t.l, t.c, t.r, 0};
            // The last row has one least value, so the start at column 2 uses no random number and
            // each draw belongs to the step upwards.
            const int32_t last[5] = {9, 9, 1, 9, 9};
            std::memcpy(m.Row(0), top, sizeof top);
            std::memcpy(m.Row(1), last, sizeof last);
            // The number is drawn once to learn the bit, then the generator is seeded again so
            // that FindSeam meets the same number. The test thus need not know which seed gives
            // which bit.
            px::Srand(seed);
            const uint32_t bit = px::Rand() & 1u;
            px::Srand(seed);
            PXArray<uint32_t> seam;
            seam.Resize(2);
            FindSeam(m, seam);
            EXPECT_EQ(seam[1], 2u);
            EXPECT_EQ(seam[0], bit ? t.bit1 : t.bit0);
            // The bit is drawn only for a tie.
            const uint32_t next = px::Rand();
            // Replays the sequence with one number skipped if a bit was due. The next number
            // matches only if FindSeam drew exactly as many as expected, which keeps later ties in
            // step with the reference.
            px::Srand(seed);
            if (t.drawsBit) px::Rand();
            EXPECT_EQ(next, px::Rand());
        }
    }
}

TEST(SeamCarve, FindSeamStartsLeftmostAndStaysInside) {
    // Equal last row: column 0. Above the edges the missing neighbour counts
    // as the largest value, and a tie at the edge stays inside.
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        CPXImgBuf<int> m(4, 6, 1);
        for (uint32_t y = 0; y < 6; ++y)
            for (uint32_t x = 0; x < 4; ++x) m.Row(y)[x] = 100;
        px::Srand(seed);
        PXArray<uint32_t> seam;
        seam.Resize(6);
        FindSeam(m, seam);
        EXPECT_EQ(seam[5], 0u);
        for (uint32_t y = 0; y < 5; ++y) {
            EXPECT_LT(seam[y], 4u);
            // In a flat M an inner cell has a three-way tie, which goes left or right but never
            // straight up. At column 0 or 3 one neighbour is missing, so the tie lies between the
            // cell above and the inner neighbour, and a step of 0 is allowed there only.
            const int d = int(seam[y]) - int(seam[y + 1]);
            EXPECT_TRUE(d == 1 || d == -1 || (d == 0 && (seam[y + 1] == 0 || seam[y + 1] == 3))) << "row " << y;
        }
    }
    // Saturated values everywhere: still a path inside the image.
    CPXImgBuf<int> m(3, 3, 1);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 3; ++x) m.Row(y)[x] = INT32_MAX;
    // Here the value used for a missing neighbour equals the real ones, so comparing values alone
    // cannot rule out the column outside the image.
    PXArray<uint32_t> seam;
    seam.Resize(3);
    FindSeam(m, seam);
    for (uint32_t y = 0; y < 3; ++y) EXPECT_LT(seam[y], 3u);
}

// Planes of random E (few levels, many ties) and P for the comparisons.
void FillPlanes(CPXImgBuf<unsigned short>& e, CPXImgBuf<int>& p, uint32_t seed) {
    std::mt19937 rng(seed);
    for (uint32_t y = 0; y < e.height; ++y)
        for (uint32_t x = 0; x < e.width; ++x) {
            // Only the four energies 0, 1000, 2000 and 3000 occur, so equal sums are frequent and
            // the tie rule is put to work.
            e.Row(y)[x] = static_cast<unsigned short>(rng() % 4 * 1000);
            // A plane without memory is left alone, so callers can pass an unallocated P to mean
            // no priority.
            if (p.Data()) p.Row(y)[x] = (int(rng() % 256) - 128) * 255;
        }
}

// M against plain 64-bit sums written from the rule, on widths around the
// inner loop's block of 16 cells and random E and P over their full ranges.
TEST(SeamCarve, CumulativeEnergyMatchesPlainSums) {
    // Without the two edge columns, which lack a neighbour, widths 17, 18 and 19 leave 15, 16 and
    // 17 cells: just under, exactly and just over one block. Widths 33, 34 and 35 do the same
    // around two blocks.
    for (uint32_t w : {3u, 4u, 16u, 17u, 18u, 19u, 33u, 34u, 35u, 50u, 130u}) {
        for (bool withPriority : {false, true}) {
            SCOPED_TRACE(std::to_string(w) + (withPriority ? " with P" : ""));
            const uint32_t h = 7;
            std::mt19937 rng(w);
            // The stride is three cells wider than the plane, so code that took the width for the
            // stride would read the wrong cells from row 1 on.
            CPXImgBuf<unsigned short> e(w, h, 1, w + 3);
            CPXImgBuf<int> p;
            if (withPriority) p.Allocate(w, h, 1, w + 3);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    e.Row(y)[x] = static_cast<unsigned short>(rng());
                    if (withPriority) p.Row(y)[x] = (int(rng() % 256) - 128) * 255;
                }
            CPXImgBuf<int> m(w, h, 1, w + 3);
            ASSERT_EQ(ComputeSeamEnergy(e, p, m), 0u);
            // Seven rows add up to at most 7 * 97920 = 685440, so no sum gets near the int32
            // limits and the plain sums must match exactly.
            std::vector<int64_t> above(w), row(w);
            for (uint32_t y = 0; y < h; ++y) {
                for (uint32_t x = 0; x < w; ++x) {
                    int64_t v = int64_t{e.Row(y)[x]} + (withPriority ? p.Row(y)[x] : 0);
                    if (y > 0) {
                        // The least of up to three cells above is added. At column 0 and column w
                        // - 1 the missing neighbour is left out, not taken as 0, which would pull
                        // the sums down at the edges.
                        int64_t least = above[x];
                        if (x > 0) least = std::min(least, above[x - 1]);
                        if (x + 1 < w) least = std::min(least, above[x + 1]);
                        v += least;
                    }
                    row[x] = v;
                    ASSERT_EQ(m.Row(y)[x], v) << "row " << y << " column " << x;
                }
                // The finished row becomes the one above, and the old buffer is overwritten
                // completely in the next pass.
                above.swap(row);
            }
        }
    }
}

TEST(SeamCarveThreaded, TwoThreadsGiveTheSameCumulativeEnergyAndSeams) {
    // Every width from 3 up is tried, odd and even, so the place where the halves meet falls on
    // many different columns, with very narrow halves at the start.
    for (uint32_t w = 3; w <= 40; ++w) {
        for (uint32_t h : {3u, 9u, 33u}) {
            for (bool withPriority : {false, true}) {
                SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + (withPriority ? " with P" : ""));
                CPXImgBuf<unsigned short> e(w, h, 1, w + 2);  // strides wider than the planes, as for insertion
                CPXImgBuf<int> p;
                if (withPriority) p.Allocate(w, h, 1, w + 2);
                FillPlanes(e, p, w * 100 + h);
                CPXImgBuf<int> one(w, h, 1, w + 2), two(w, h, 1, w + 2);
                ASSERT_EQ(ComputeSeamEnergy(e, p, one), 0u);
                SeamCarveContext context(false);
                ASSERT_EQ(context.ComputeSeamEnergyTwoThreads(e, p, two), 0u);
                // Compared row by row over w cells only, since the two spare cells of each row are
                // not part of the result.
                for (uint32_t y = 0; y < h; ++y)
                    ASSERT_EQ(0, std::memcmp(one.Row(y), two.Row(y), w * sizeof(int))) << "row " << y;
                PXArray<uint32_t> a, b;
                a.Resize(h);
                b.Resize(h);
                // The planes are full of ties, so both runs must start from the same random state
                // or the seams could differ although M is equal.
                px::Srand(w + h);
                // A context made for two threads also serves one-thread calls; the mode is chosen
                // for each NextSeam, and the same context is used for three computations here.
                ASSERT_EQ(context.NextSeam(e, p, a, one, true), 0u);
                px::Srand(w + h);
                ASSERT_EQ(context.NextSeam(e, p, b, two, false), 0u);
                EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin()));
            }
        }
    }
}

TEST(SeamCarveThreaded, BodyGivesTheSameResultInBothModes) {
    for (uint32_t w = 3; w <= 40; w += 3) {
        for (uint32_t h : {3u, 11u}) {
            // The middle value removes as much as it can, up to 7 seams, while leaving 4 columns:
            // width 6 gives -2. At width 3 the unsigned w - 4 wraps to a huge number, the minimum
            // is 7, and the line below skips the resulting width of -4.
            for (int32_t delta : {-1, -int32_t(std::min(w - 4, 7u)), 3}) {
                if (int64_t{w} + delta <= 3) continue;  // results of width 3 or less fail
                const Case c{w, h, w % 2 ? 3u : 4u, delta, 300, w, Pattern::Ramp, w % 3 == 0};
                SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " delta " + std::to_string(delta));
                const auto img = MakeImage(c.w, c.h, c.bpp, c.pattern, c.seed);
                const auto mask = MakeMask(c.w, c.h, c.seed);
                uint32_t code1 = 1, code2 = 1;
                // Each CarveBody seeds the generator itself, so the order in which the two
                // arguments are evaluated does not matter.
                EXPECT_EQ(CarveBody(c, img, mask, kSeamCarveOneThread, &code1), CarveBody(c, img, mask, 0, &code2));
                EXPECT_EQ(code1, 0u);
                EXPECT_EQ(code2, 0u);
            }
        }
    }
}

// Larger images and more seams than above: the carved image and every
// seam the same on one thread and on two.
TEST(SeamCarveThreaded, CarvedImagesAndSeamsMatchOnLargerImages) {
    const Case cases[] = {
        {200, 40, 3, -25, 0, 21, Pattern::Noise, false},
        {131, 57, 4, -12, 0, 22, Pattern::Ramp, true},
        {97, 33, 3, 15, 700, 23, Pattern::Stripes, false},
        {160, 24, 4, 10, 0, 24, Pattern::Flat, true},  // ties: the random bits decide
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " delta " + std::to_string(c.delta));
        const auto img = MakeImage(c.w, c.h, c.bpp, c.pattern, c.seed);
        const auto mask = MakeMask(c.w, c.h, c.seed);
        // No script is involved, so this comparison also runs where the reference test is skipped.
        // With up to 25 seams in a row, a difference in one seam would carry over into all later
        // ones.
        const Carved one = CarveStepByStep(c, img, mask, true);
        const Carved two = CarveStepByStep(c, img, mask, false);
        EXPECT_EQ(one.firstM, two.firstM);
        EXPECT_EQ(one.seams, two.seams);
        EXPECT_EQ(one.out, two.out);
        uint32_t code1 = 1, code2 = 1;
        EXPECT_EQ(CarveBody(c, img, mask, kSeamCarveOneThread, &code1), CarveBody(c, img, mask, 0, &code2));
        EXPECT_EQ(code1, 0u);
        EXPECT_EQ(code2, 0u);
    }
}

// The halves run by hand with and without the other's record: a half
// without it waits for every row on the row mutexes, one with it reads the
// other's row count and hands its rows back as soon as the other blocks.
// Every mix gives the one-thread M.
TEST(SeamCarveThreaded, HalvesWaitingOnTheRowMutexesGiveTheSameCumulativeEnergy) {
    const uint32_t w = 70, h = 45;
    CPXImgBuf<unsigned short> e(w, h, 1);
    CPXImgBuf<int> p(w, h, 1), one(w, h, 1);
    FillPlanes(e, p, 5);
    ASSERT_EQ(ComputeSeamEnergy(e, p, one), 0u);
    for (int mix = 0; mix < 4; ++mix) {
        SCOPED_TRACE("mix " + std::to_string(mix));
        CPXImgBuf<int> m(w, h, 1);
        SeamCarveContext context(false);
        // The row mutexes must exist before the jobs are filled in, as both halves are given the
        // lists of both sides.
        ASSERT_TRUE(context.CreateRowMutexes(h));
        SeamHalfJob* jobs[2] = {&context.left, &context.right};
        for (int i = 0; i < 2; ++i) {
            SeamHalfJob& job = *jobs[i];
            job.energy = &e;
            job.priority = &p;
            job.cumulative = &m;
            job.leftMutexes = &context.leftMutexes;
            job.rightMutexes = &context.rightMutexes;
            // Both events are manual-reset and start unsignalled. The half sets ready to report to
            // this thread, and this thread sets start to let the half run.
            job.ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
            job.start = CreateEventA(nullptr, TRUE, FALSE, nullptr);
            // The column ranges are half-open and meet at w / 2: the left half computes 0 to 34,
            // the right half 35 to 69.
            job.firstColumn = i == 0 ? 0 : w / 2;
            job.endColumn = i == 0 ? w / 2 : w;
            // Bit 0 of mix gives the left half the other's record and bit 1 gives it to the right
            // half: mix 0 is neither, 2 is the right half only, 3 is both.
            job.peer = (mix >> i) & 1 ? jobs[1 - i] : nullptr;
        }
        HANDLE right = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ComputeSeamEnergyRight, jobs[1], 0, nullptr));
        HANDLE left = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ComputeSeamEnergyLeft, jobs[0], 0, nullptr));
        ASSERT_TRUE(left && right);
        // Both halves must report ready before either is started; one let go alone could come to
        // row mutexes that the other has not taken yet.
        for (SeamHalfJob* job : jobs) ASSERT_EQ(WaitForSingleObject(job->ready, 10000), WAIT_OBJECT_0);
        for (SeamHalfJob* job : jobs) {
            // The value is stored before the event is set, so a half woken by the event already
            // finds it.
            job->go.store(1);
            SetEvent(job->start);
        }
        HANDLE threads[2] = {left, right};
        // The time limit turns two halves waiting for each other into a failed test. The error
        // fields and M are read only after both threads have ended, so no further locking is
        // needed.
        ASSERT_EQ(WaitForMultipleObjects(2, threads, TRUE, 20000), WAIT_OBJECT_0);
        CloseHandle(left);
        CloseHandle(right);
        EXPECT_EQ(context.left.error, 0u);
        EXPECT_EQ(context.right.error, 0u);
        for (uint32_t y = 0; y < h; ++y) ASSERT_EQ(0, std::memcmp(one.Row(y), m.Row(y), w * sizeof(int))) << "row " << y;
    }
}

// Sums that pass the int32 range stay at its limits; below that they are
// the plain sums (up to 65535 + 127 * 255 a row: about 21,900 rows; down
// to -128 * 255 a row: about 65,800 rows). The two-thread form shares the
// arithmetic; it is compared on the upward case (not in the threaded
// suite: 22,100 row hand-overs are slow under the thread sanitizer). The
// wider planes take the blocked inner loop.
TEST(SeamCarve, CumulativeSumsSaturate) {
    struct Fill {
        uint32_t w, h;
        unsigned short e;
        int p;
        int32_t limit;
        bool twoThreads;
    };
    // Upwards each row adds 65535 + 32385 = 97920, which fits for 21931 rows and passes the limit
    // in the next; 22100 rows go beyond it. Downwards each row adds -32640, which fits for 65793
    // rows, so 66000 are used. Width 37 leaves 35 inner cells, two blocks of 16 and a rest of 3.
    for (const Fill& f : {Fill{5, 22100, 65535, 127 * 255, INT32_MAX, true}, Fill{5, 66000, 0, -128 * 255, INT32_MIN, false},
                          Fill{37, 22100, 65535, 127 * 255, INT32_MAX, true},
                          Fill{37, 66000, 0, -128 * 255, INT32_MIN, false}}) {
        const uint32_t w = f.w, h = f.h;
        SCOPED_TRACE("width " + std::to_string(w));
        CPXImgBuf<unsigned short> e(w, h, 1);
        CPXImgBuf<int> p(w, h, 1);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                e.Row(y)[x] = f.e;
                p.Row(y)[x] = f.p;
            }
        CPXImgBuf<int> one(w, h, 1), two(w, h, 1);
        ASSERT_EQ(ComputeSeamEnergy(e, p, one), 0u);
        SeamCarveContext context(false);
        if (f.twoThreads) {
            ASSERT_EQ(context.ComputeSeamEnergyTwoThreads(e, p, two), 0u);
        }
        // All cells of a row are equal, so the least cell above is the same everywhere and row y
        // holds step * (y + 1), computed in 64 bits before it is limited.
        const int64_t step = int64_t{f.e} + f.p;
        // Every 97th row is enough, because the checked rows still reach past the point of
        // saturation: row 22019 of 22100 and row 65960 of 66000. The last row is checked
        // separately below.
        for (uint32_t y = 0; y < h; y += 97) {
            const int64_t plain = step * (y + 1);
            const int32_t expected =
                plain > INT32_MAX ? INT32_MAX : (plain < INT32_MIN ? INT32_MIN : static_cast<int32_t>(plain));
            for (uint32_t x = 0; x < w; ++x) ASSERT_EQ(one.Row(y)[x], expected) << "row " << y << " column " << x;
            if (f.twoThreads) {
                ASSERT_EQ(0, std::memcmp(one.Row(y), two.Row(y), w * sizeof(int))) << "row " << y;
            }
        }
        EXPECT_EQ(one.Row(h - 1)[0], f.limit);
    }
}

// A half whose peer ended while it still owned its row mutexes gets them
// back abandoned and ends with PX_ERR_TIMEOUT instead of waiting for ever.
unsigned WINAPI TakeAll(void* argument) {
    // Nobody else holds these mutexes, so a wait of 0 takes each one at once. The thread then ends
    // without releasing them, which is what makes them abandoned.
    for (HANDLE m : *static_cast<std::vector<HANDLE>*>(argument)) WaitForSingleObject(m, 0);
    return 0;
}

TEST(SeamCarveThreaded, AHalfWhosePeerEndedEarlyFailsWithTimeout) {
    const uint32_t w = 8, h = 6;
    CPXImgBuf<unsigned short> e(w, h, 1);
    // p gets no memory, so FillPlanes fills the energy only and the half runs without a priority.
    CPXImgBuf<int> p, m(w, h, 1);
    FillPlanes(e, p, 3);
    for (bool runLeft : {true, false}) {
        SCOPED_TRACE(runLeft ? "left half" : "right half");
        SeamCarveContext context(false);
        ASSERT_TRUE(context.CreateRowMutexes(h));
        // The peer's mutexes: owned by a thread that has ended.
        std::vector<HANDLE>& peer = runLeft ? context.rightMutexes : context.leftMutexes;
        HANDLE owner = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, TakeAll, &peer, 0, nullptr));
        // The owner must have ended before the half starts. While it is alive, its mutexes are
        // merely held and the half would just wait.
        ASSERT_EQ(WaitForSingleObject(owner, 10000), WAIT_OBJECT_0);
        CloseHandle(owner);
        SeamHalfJob& job = runLeft ? context.left : context.right;
        job.energy = &e;
        job.priority = &p;
        job.cumulative = &m;
        job.leftMutexes = &context.leftMutexes;
        job.rightMutexes = &context.rightMutexes;
        job.ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        // Created already signalled, because there is no second half to wait for and the job may
        // run as soon as it is ready.
        job.start = CreateEventA(nullptr, TRUE, TRUE, nullptr);
        job.firstColumn = runLeft ? 0 : w / 2;
        job.endColumn = runLeft ? w / 2 : w;
        HANDLE t = reinterpret_cast<HANDLE>(
            _beginthreadex(nullptr, 0, runLeft ? ComputeSeamEnergyLeft : ComputeSeamEnergyRight, &job, 0, nullptr));
        ASSERT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
        CloseHandle(t);
        EXPECT_EQ(job.error, PX_ERR_TIMEOUT);
        // The half reports ready even though it fails later, so a caller waiting for that event is
        // not left hanging.
        EXPECT_EQ(WaitForSingleObject(job.ready, 0), WAIT_OBJECT_0);
    }
}

// A row mutex, an event or a thread that cannot be had fails the call with
// PX_ERR_UNSUPPORTED, the destination untouched; a thread already started
// is released and waited for. The one-thread mode makes none of them.
TEST(SeamCarveThreaded, KernelObjectsThatCannotBeMadeFailTheCall) {
    PXTEST_NEEDS_STANDIN("makes kernel calls fail");
    const Case c{12, 9, 3, -4, 0, 3, Pattern::Noise, false};
    const auto img = MakeImage(c.w, c.h, c.bpp, c.pattern, c.seed);
    const auto mask = MakeMask(c.w, c.h, c.seed);
    // Computed before any failure is set up; it is the expected image for the one-thread run at
    // the end.
    uint32_t okCode = 1;
    const auto expected = CarveBody(c, img, mask, kSeamCarveOneThread, &okCode);
    struct Failing {
        const char* name;
        int nth;
    };
    // The number says which call fails. Mutex 14 fails after 13 were made, and thread 2 after one
    // is already running, which must be let go and joined. Thread 5 fails after four starts that
    // worked, so earlier progress must not have reached the destination either.
    for (const Failing& f : {Failing{"CreateMutexA", 1}, Failing{"CreateMutexA", 14}, Failing{"CreateEventA", 1},
                             Failing{"CreateEventA", 4}, Failing{"CreateEventA", 7}, Failing{"_beginthreadex", 1},
                             Failing{"_beginthreadex", 2}, Failing{"_beginthreadex", 5}}) {
        SCOPED_TRACE(std::string(f.name) + " call " + std::to_string(f.nth));
        Win32CompatFailCall(f.name, f.nth);
        // The destination is filled with one value, so that any byte written by the failed call is
        // found.
        std::vector<uint8_t> dst(size_t(c.w - 4) * c.h * c.bpp, 0xC3);
        OperationStatus st;
        EXPECT_FALSE(SeamCarveInternal(img.data(), c.w, c.h, c.bpp, c.w * c.bpp, nullptr, 0, dst.data(),
                                       (c.w - 4) * c.bpp, c.delta, 0, 0, st));
        // Cleared before the checks, so that a failure that was never reached cannot carry over
        // into the next round.
        Win32CompatClearFailures();
        EXPECT_EQ(st.error, PX_ERR_UNSUPPORTED);
        EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint8_t v) { return v == 0xC3; }));
    }
    // Both failures are set to hit the very first call, so the one-thread run can succeed only if
    // it creates no mutex and starts no thread.
    Win32CompatFailCall("CreateMutexA", 1);
    Win32CompatFailCall("_beginthreadex", 1);
    uint32_t code = 1;
    EXPECT_EQ(CarveBody(c, img, mask, kSeamCarveOneThread, &code), expected);
    EXPECT_EQ(code, 0u);
    Win32CompatClearFailures();
}

TEST(SeamCarve, ArgumentsAndFailuresLeaveTheDestination) {
    const uint32_t w = 6, h = 5;
    const auto img = MakeImage(w, h, 3, Pattern::Noise, 1);
    struct Bad {
        const char* name;
        bool nullSource, nullDestination;
        uint32_t width, height, bpp, sourceStride, destinationStride;
        int32_t delta;
        bool withMask;
        uint32_t maskStride;
    };
    // Each entry breaks one rule and keeps the others. Width 2 comes with delta 2, so the result
    // width of 4 would be fine by itself. INT32_MIN has no positive counterpart in int32, so it
    // also tests that delta is not simply negated. A delta of 0 still needs full destination rows:
    // 17 bytes are refused where 18 are needed.
    const Bad bad[] = {
        {"NULL source", true, false, w, h, 3, w * 3, w * 3, -1, false, 0},
        {"NULL destination", false, true, w, h, 3, w * 3, w * 3, -1, false, 0},
        {"2 bytes a pixel", false, false, w, h, 2, w * 3, w * 3, -1, false, 0},
        {"width 2", false, false, 2, h, 3, w * 3, w * 3, 2, false, 0},
        {"height 2", false, false, w, 2, 3, w * 3, w * 3, -1, false, 0},
        {"result width 3", false, false, w, h, 3, w * 3, w * 3, -3, false, 0},
        {"result width below 0", false, false, w, h, 3, w * 3, w * 3, INT32_MIN, false, 0},
        {"source rows shorter than the pixels", false, false, w, h, 3, w * 3 - 1, w * 3, -1, false, 0},
        {"destination rows too short", false, false, w, h, 3, w * 3, (w + 1) * 3 - 1, 1, false, 0},
        {"copy into short rows", false, false, w, h, 3, w * 3, w * 3 - 1, 0, false, 0},
        {"mask rows too short", false, false, w, h, 3, w * 3, w * 3, -1, true, w - 1},
    };
    const std::vector<uint8_t> mask(size_t(w) * h, 128);
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        // Eight pixels a row is more than any entry asks for, so the check below covers every byte
        // a call could have written within its size.
        std::vector<uint8_t> dst(size_t(w + 2) * 3 * h, 0xAB);
        OperationStatus st;
        EXPECT_FALSE(SeamCarveInternal(b.nullSource ? nullptr : img.data(), b.width, b.height, b.bpp, b.sourceStride,
                                       b.withMask ? mask.data() : nullptr, b.maskStride,
                                       b.nullDestination ? nullptr : dst.data(), b.destinationStride, b.delta, 0, 0,
                                       st));
        EXPECT_EQ(st.error, PX_ERR_BADARG);
        EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint8_t v) { return v == 0xAB; }));
    }
}

TEST(SeamCarve, DeltaZeroCopiesRowsAndStopsAtTheLastPixel) {
    const uint32_t w = 3, h = 4, srcStride = 11, dstStride = 13;
    // The source ends right after the last row's pixels: 11 * 3 + 9 = 42 bytes. Copying a full
    // stride for the last row would read beyond it. A width of 3 is accepted here, although
    // removing seams down to 3 is not.
    std::vector<uint8_t> src(size_t(srcStride) * (h - 1) + w * 3);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 7 + 1);
    std::vector<uint8_t> dst(size_t(dstStride) * h, 0xEE);
    OperationStatus st;
    ASSERT_TRUE(SeamCarveInternal(src.data(), w, h, 3, srcStride, nullptr, 0, dst.data(), dstStride, 0, 0, 0, st));
    EXPECT_EQ(st.error, 0u);
    for (uint32_t y = 0; y < h; ++y) {
        // Rows 0 to 2 copy 11 bytes, padding included, and leave bytes 11 and 12 of the
        // destination row alone. The last row copies 9 and leaves the other four.
        const size_t copied = y + 1 < h ? srcStride : w * 3;  // min of the strides; the last row its pixels
        for (size_t i = 0; i < dstStride; ++i)
            EXPECT_EQ(dst[y * dstStride + i], i < copied ? src[y * srcStride + i] : 0xEE) << y << "," << i;
    }
}

// A mask of 255 keeps seams out of its columns; a mask of 0 draws every
// seam into its columns while they last.
TEST(SeamCarve, MasksSteerTheSeams) {
    const uint32_t w = 20, h = 10;
    const auto img = MakeImage(w, h, 3, Pattern::Noise, 4);
    struct Region {
        // A half-open range of columns in the original image; the rest of the mask is the neutral
        // 128.
        uint32_t first, end;
        uint8_t value;
        int32_t delta;
    };
    // The regions of value 0 are wide enough to last: 3 to 9 has six columns for five removals.
    // With 255, enough columns remain outside: 20 - 8 = 12 and 20 - 5 = 15 for six seams.
    for (const Region& r : {Region{12, 20, 255, -6}, Region{0, 5, 255, -6}, Region{3, 9, 0, -5}, Region{4, 8, 0, 3}}) {
        SCOPED_TRACE("mask " + std::to_string(r.value) + " over " + std::to_string(r.first) + ".." +
                     std::to_string(r.end) + " delta " + std::to_string(r.delta));
        std::vector<uint8_t> mask(size_t(w) * h, 128);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = r.first; x < r.end; ++x) mask[size_t(y) * w + x] = r.value;
        const Case c{w, h, 3, r.delta, 0, 5, Pattern::Noise, true};
        for (bool oneThread : {true, false}) {
            const Carved steps = CarveStepByStep(c, img, mask, oneThread);
            for (size_t k = 0; k < steps.seams.size(); ++k) {
                // The region's columns in the carved image before seam k.
                uint32_t first = r.first, end = r.end;
                // Seams kept out of a region at the right edge all pass on its left, and each
                // moves it one column left: 12 to 20 is 10 to 18 before seam 2. A region starting
                // at column 0 has all seams on its right and stays in place.
                if (r.value == 255 && r.first > 0) first -= uint32_t(k), end -= uint32_t(k);
                // Seams drawn into the region change its width, not its start: removal turns 3 to
                // 9 into 3 to 7 before seam 2, insertion turns 4 to 8 into 4 to 10.
                if (r.value == 0) end = r.delta < 0 ? end - uint32_t(k) : end + uint32_t(k);
                for (uint32_t y = 0; y < h; ++y) {
                    const uint32_t x = steps.seams[k][y];
                    if (r.value == 255)
                        EXPECT_TRUE(x < first || x >= end) << "seam " << k << " row " << y;
                    else
                        EXPECT_TRUE(x >= first && x < end) << "seam " << k << " row " << y;
                }
            }
        }
    }
}

}  // namespace
