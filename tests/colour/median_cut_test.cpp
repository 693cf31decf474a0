// The median-cut RGBA quantiser: exact palettes of small colour sets and
// their order (entries with alpha first), the depth reduction beyond 32767
// colours, the palette size rules, byte order, diffusion under a fixed seed,
// allocation failures, progress and the untouched source.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "colour/median_cut.h"
#include "core/scratch_alloc.h"
#include "px6/px6_errors.h"
#include "support/test_support.h"

namespace {

using Image = std::vector<uint8_t>;

// This gathers the outputs of one call, so that a test can compare whole runs with each other.
struct Result {
    bool ok;
    uint32_t error;
    uint32_t colours;
    std::vector<RGBQUAD> palette;
    Image indices;
};

// The outputs are filled with marker values first: 9 in the palette tells a cleared entry from one
// that was not touched, and 0xEE in the indices marks pixels that were not written. Both images
// are packed, with strides of width * 4 and width. The palette has room for 256 entries whatever
// size is asked for.
Result Quantize(const Image& img, uint32_t width, uint32_t height, uint32_t colors, uint32_t dither = 0,
           uint32_t flags = 0) {
    Result r{false, 0, 0, std::vector<RGBQUAD>(256, RGBQUAD{9, 9, 9, 9}), Image(width * height, 0xEE)};
    OperationStatus st;
    r.ok = px::QuantizeRGBAMedianCut(img.data(), width, height, width * 4, r.indices.data(), width, colors,
                                     r.palette.data(), dither, &r.colours, flags, st);
    r.error = st.error;
    return r;
}

// Packs an entry as 0xAABBGGRR, the layout FromValues takes apart, so palette entries and source
// pixels compare directly. Alpha is held in rgbReserved.
uint32_t Rgba(const RGBQUAD& q) {
    return uint32_t(q.rgbRed) | uint32_t(q.rgbGreen) << 8 | uint32_t(q.rgbBlue) << 16 | uint32_t(q.rgbReserved) << 24;
}

// The low byte goes first, which gives R, G, B, A in memory whatever the byte order of the
// machine.
Image FromValues(const std::vector<uint32_t>& values) {
    Image img;
    for (uint32_t v : values)
        for (int k = 0; k < 4; ++k) img.push_back(static_cast<uint8_t>(v >> (8 * k)));
    return img;
}

uint32_t SeedSeven() { return 7; }
uint32_t SeedEight() { return 8; }

// Replaces the global seed source for one scope. The old source is saved in the initialiser, which
// runs before the body overwrites it, and the destructor puts it back, also when an assertion
// leaves the test early.
class ScopedSeed {
public:
    explicit ScopedSeed(px::SeedSource s) : old_(px::gMedianCutSeedSource) { px::gMedianCutSeedSource = s; }
    ~ScopedSeed() { px::gMedianCutSeedSource = old_; }

private:
    px::SeedSource old_;
};

TEST(MedianCut, FewColoursComeBackExactlyWithAlphaFirst) {
    // Values 0xAABBGGRR: five opaque, five with alpha below 255.
    std::vector<uint32_t> values = {0xFF0000FF, 0x80FF0000, 0xFF00FF00, 0x00000000, 0xFF102030,
                                    0x7F7F7F7F, 0xFFFFFFFF, 0x01020304, 0xFEFEFEFE, 0xFF000000};
    std::vector<uint32_t> pixels;
    // 3 and 10 have no common factor, so the 60 pixels go through the ten values six times each,
    // in mixed order.
    for (int i = 0; i < 60; ++i) pixels.push_back(values[(i * 3) % values.size()]);
    const Image img = FromValues(pixels);
    const Image before = img;
    const Result r = Quantize(img, 12, 5, 256);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.colours, 10u);
    // A set is used because the test fixes only the split between transparent and opaque entries,
    // not the order inside each group.
    std::set<uint32_t> got;
    for (uint32_t i = 0; i < 10; ++i) {
        got.insert(Rgba(r.palette[i]));
        EXPECT_EQ(r.palette[i].rgbReserved == 255, i >= 5) << "opaque entries last, entry " << i;
    }
    EXPECT_EQ(got, std::set<uint32_t>(values.begin(), values.end()));
    for (uint32_t i = 10; i < 256; ++i) EXPECT_EQ(Rgba(r.palette[i]), 0u) << "the asked size is cleared, entry " << i;
    // With no more colours than entries, mapping must be lossless: the entry behind each index is
    // the pixel itself.
    for (size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(Rgba(r.palette[r.indices[i]]), pixels[i]) << i;
    EXPECT_EQ(img, before) << "the source is not changed";

    // One opaque and one transparent colour: transparent 0, opaque 1.
    const Result two = Quantize(FromValues({0xFF123456, 0x00000000, 0xFF123456, 0x00000000}), 2, 2, 256);
    ASSERT_TRUE(two.ok);
    EXPECT_EQ(two.colours, 2u);
    EXPECT_EQ(two.indices, (Image{1, 0, 1, 0}));
    EXPECT_EQ(Rgba(two.palette[1]), 0xFF123456u);
}

TEST(MedianCut, SplitsAtTheWeightedMedian) {
    // Red 10, 20 and twice 200 into two boxes: the widest channel is red,
    // the median after 10 and 20 (two of four pixels); means 15 and 200.
    // Both opaque, so the first box takes the last index.
    const Result r = Quantize(FromValues({0xFF00000A, 0xFF000014, 0xFF0000C8, 0xFF0000C8}), 4, 1, 2);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.colours, 2u);
    // The mean of 10 and 20 is 15, or 0x0F. The other box holds 200 twice and keeps it as 0xC8.
    EXPECT_EQ(Rgba(r.palette[1]), 0xFF00000Fu);
    EXPECT_EQ(Rgba(r.palette[0]), 0xFF0000C8u);
    EXPECT_EQ(r.indices, (Image{1, 1, 0, 0}));
    // Alpha has the widest range: the split goes by alpha.
    const Result a = Quantize(FromValues({0x000000FF, 0x100000F0, 0xF0000000, 0xFF00000F}), 4, 1, 2);
    ASSERT_TRUE(a.ok);
    // Only the grouping is checked: the first two pixels share an entry and the last two share
    // another, whichever index each pair gets.
    EXPECT_EQ(a.indices[0], a.indices[1]);
    EXPECT_EQ(a.indices[2], a.indices[3]);
    EXPECT_NE(a.indices[0], a.indices[2]);
}

TEST(MedianCut, ReducesDepthBeyond32767Colours) {
    // 40000 distinct opaque values: the samples drop to 7 bits (maxval
    // 127) and the palette is rescaled to 0..255.
    const uint32_t w = 200, h = 200;
    Image img(w * h * 4);
    // Red and green together hold the 16 bits of i, so the 40000 values are distinct whatever blue
    // is.
    for (uint32_t i = 0; i < w * h; ++i) {
        img[4 * i] = static_cast<uint8_t>(i);
        img[4 * i + 1] = static_cast<uint8_t>(i >> 8);
        img[4 * i + 2] = static_cast<uint8_t>(i * 7);
        img[4 * i + 3] = 255;
    }
    const Result r = Quantize(img, w, h, 256);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.colours, 256u);
    std::set<uint32_t> rescaled;
    // Rescaling rounds to the nearest value: 1 becomes (255 + 63) / 127 = 2, 64 becomes 129 and
    // 127 becomes 255. Only 128 of the 256 byte values can come out, so a sample that was not
    // rescaled is likely to fall outside the set.
    for (uint32_t v = 0; v <= 127; ++v) rescaled.insert((v * 255 + 63) / 127);
    for (uint32_t i = 0; i < 256; ++i) {
        // Full alpha must come back as 255 after the reduction, not as 127 or 254.
        EXPECT_EQ(r.palette[i].rgbReserved, 255);
        EXPECT_TRUE(rescaled.count(r.palette[i].rgbRed) && rescaled.count(r.palette[i].rgbGreen) &&
                    rescaled.count(r.palette[i].rgbBlue))
            << "entry " << i << " is a rescaled 7-bit colour";
    }
    EXPECT_GT(std::set<uint8_t>(r.indices.begin(), r.indices.end()).size(), 200u) << "the pixels spread over the palette";
}

TEST(MedianCut, PaletteSizesAndByteOrder) {
    std::mt19937 gen(4);
    Image img(16 * 16 * 4);
    for (auto& v : img) v = static_cast<uint8_t>(gen());
    // A request for 0 colours counts as 1 and one above 256 as 256. The 256 random pixels hold
    // enough distinct colours to fill the largest palette.
    struct Case {
        uint32_t colors, used;
    } const cases[] = {{0, 1}, {1, 1}, {17, 17}, {256, 256}, {1000, 256}};
    for (const Case& c : cases) {
        const Result r = Quantize(img, 16, 16, c.colors);
        ASSERT_TRUE(r.ok) << c.colors;
        EXPECT_EQ(r.colours, c.used) << c.colors;
        // Each index must point into the used part of the palette, also when fewer than 256
        // entries were asked for.
        for (uint8_t i : r.indices) ASSERT_LT(i, c.used);
    }
    const Result rgba = Quantize(img, 16, 16, 20);
    // Flag 1 swaps red and blue in the palette that is returned. The source bytes are the same in
    // both calls.
    const Result bgra = Quantize(img, 16, 16, 20, 0, 1);
    EXPECT_EQ(rgba.indices, bgra.indices) << "the mapping does not depend on the order";
    for (uint32_t i = 0; i < 20; ++i) {
        EXPECT_EQ(rgba.palette[i].rgbRed, bgra.palette[i].rgbBlue);
        EXPECT_EQ(rgba.palette[i].rgbBlue, bgra.palette[i].rgbRed);
        EXPECT_EQ(rgba.palette[i].rgbGreen, bgra.palette[i].rgbGreen);
    }
}

TEST(MedianCut, DiffusionFollowsTheSeed) {
    // A smooth ramp of one channel into 4 colours: without diffusion it
    // bands, with it the same seed gives the same indices and another seed
    // other ones.
    const uint32_t w = 64, h = 8;
    Image img(w * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &img[4 * (y * w + x)];
            // Red climbs from 0 to 252 in steps of 4 and the rows are identical, so a difference
            // between rows can only come from diffusion.
            p[0] = static_cast<uint8_t>(x * 4), p[1] = 0, p[2] = 0, p[3] = 255;
        }
    const Result plain = Quantize(img, w, h, 4);
    // Without diffusion an equal colour gets an equal index, so row 0 serves as the reference for
    // the other rows.
    for (uint32_t y = 1; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) ASSERT_EQ(plain.indices[y * w + x], plain.indices[x]);
    Result seven1, seven2, eight;
    {
        ScopedSeed s(SeedSeven);
        // Two runs under one source must agree, which they could not if random state carried over
        // from one call to the next.
        seven1 = Quantize(img, w, h, 4, 1);
        seven2 = Quantize(img, w, h, 4, 1);
    }
    {
        ScopedSeed s(SeedEight);
        eight = Quantize(img, w, h, 4, 1);
    }
    ASSERT_TRUE(seven1.ok && seven2.ok && eight.ok);
    EXPECT_EQ(seven1.indices, seven2.indices);
    EXPECT_NE(seven1.indices, eight.indices);
    EXPECT_NE(seven1.indices, plain.indices);
    // The palette is the same with and without diffusion, which affects only how pixels are mapped
    // to it.
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Rgba(seven1.palette[i]), Rgba(plain.palette[i]));
}

// The image is 3 x 2 pixels, so a source row takes 12 bytes and a stride of 11 is one byte short.
TEST(MedianCut, RefusalsFailuresAndProgress) {
    const Image img = FromValues({0xFF0000FF, 0xFF00FF00, 0x80FF0000, 0xFF000000, 0xFFFFFFFF, 0x00000000});
    uint8_t dst[6];
    RGBQUAD pal[4];
    uint32_t used;
    EXPECT_EQ(pxtest::ErrorOf(px::QuantizeRGBAMedianCut, nullptr, 3u, 2u, 12u, dst, 3u, 4u, pal, 0u, &used, 0u),
              PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(px::QuantizeRGBAMedianCut, img.data(), 3u, 2u, 12u, nullptr, 3u, 4u, pal, 0u, &used,
                              0u),
              PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(px::QuantizeRGBAMedianCut, img.data(), 3u, 2u, 12u, dst, 3u, 4u, nullptr, 0u, &used,
                              0u),
              PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(px::QuantizeRGBAMedianCut, img.data(), 3u, 2u, 11u, dst, 3u, 4u, pal, 0u, &used, 0u),
              PX_ERR_BADARG)
        << "a stride shorter than the row";

    for (uint32_t dither : {0u, 1u}) {
        bool sawSuccess = false;
        // Each pass makes a later scratch allocation fail, the first one for n = 1, and expects an
        // out-of-memory error. The walk ends when a run succeeds with the countdown still above 0,
        // which means it made fewer than n allocations. A run that reported success although its
        // allocation had failed would not end the walk and would fail the error check. The bound
        // of 50 only keeps the loop finite.
        for (int n = 1; n < 50 && !sawSuccess; ++n) {
            px::gScratchAllocFailCountdown = n;
            const Result r = Quantize(img, 3, 2, 4, dither);
            sawSuccess = r.ok && px::gScratchAllocFailCountdown.load() > 0;
            if (!sawSuccess) {
                EXPECT_EQ(r.error, PX_ERR_OUTOFMEMORY) << "allocation " << n;
            }
        }
        // Setting the countdown to 0 disarms it, so the later calls allocate normally.
        px::gScratchAllocFailCountdown = 0;
        EXPECT_TRUE(sawSuccess);
    }

    {
        pxtest::ScopedProgressLogWith<SetProgressCallback> log;
        ASSERT_TRUE(Quantize(img, 3, 2, 4).ok);
        // There is one call per row, with the row index and the row count, and none after the last
        // row.
        EXPECT_EQ(log.log.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 2}, {1, 2}}));
    }
    {
        // The callback now returns 0, which cancels the run at its first report.
        pxtest::ScopedProgressLogWith<SetProgressCallback> log(0);
        const Result r = Quantize(img, 3, 2, 4, 1);
        EXPECT_EQ(r.error, PX_ERR_CANCELLED);
        EXPECT_NE(r.indices[0], 0xEE) << "the first row is written";
        // Index 3 is the first pixel of the second row, which still holds its marker.
        EXPECT_EQ(r.indices[3], 0xEE);
    }
    {
        // While this object lives, the call counts as part of an outer operation and must leave
        // progress reports to it.
        pxtest::ScopedNesting nested;
        pxtest::ScopedProgressLogWith<SetProgressCallback> log;
        ASSERT_TRUE(Quantize(img, 3, 2, 4).ok);
        EXPECT_TRUE(log.log.calls.empty()) << "silent inside another operation";
    }
}

}  // namespace
