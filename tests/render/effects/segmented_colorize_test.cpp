// Segmented colourisation: the effect equals its services run in sequence,
// the plain palette mapping when nothing is cleaned, the order of equal
// counts, the structuring elements, and every guarded failure.
#include "render/effects/segmented_colorize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "colour/colour_sets.h"
#include "colour/palette_map.h"
#include "core/buffer/bit_packing.h"
#include "core/scratch_alloc.h"
#include "filters/img_filter.h"
#include "filters/morphology/morpho_utils.h"
#include "px6.h"
#include "px6/px6_errors.h"
#include "support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A small image of soft colour regions: blobs, stripes and a gradient.
Bytes PhotoLike(uint32_t width, uint32_t height) {
    Bytes rgb(width * height * 3);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &rgb[(y * width + x) * 3];
            // x and y are unsigned, so x - 10 wraps for x below 10, but its square is still right
            // modulo 2^32: x = 7 gives 9, just as -3 would. The blob is therefore a whole disc
            // round (10, 8), not one cut off at its left and top.
            const bool blob = (x - 10) * (x - 10) + (y - 8) * (y - 8) < 40;
            const bool stripe = (x / 5 + y / 7) % 3 == 0;
            // The test images are at most 33 wide and 21 high, so x * 6 reaches 192 and y * 9
            // reaches 180. A larger image would wrap in the byte and turn the gradient into a
            // sawtooth.
            p[0] = static_cast<uint8_t>(blob ? 230 : (stripe ? 40 : x * 6));
            p[1] = static_cast<uint8_t>(blob ? 30 : (stripe ? 200 : y * 9));
            p[2] = static_cast<uint8_t>(blob ? 60 : ((x * y) % 97) + 80);
        }
    return rgb;
}

// What one call left behind: its return value, the error code of its status, and the two output
// buffers, copied out so that a test can compare several runs.
struct Outcome {
    bool ok;
    uint32_t code;
    Bytes dst;
    std::vector<RGBQUAD> palette;
};

Outcome Effect(const Bytes& src, uint32_t width, uint32_t height, uint32_t paletteSize, uint32_t cleanup,
           uint32_t elementKind) {
    Outcome r;
    r.dst.assign(width * height, 0xEE);
    // At least one entry is kept so that a palette size of 0 still passes a real pointer. The
    // filler {1, 2, 3, 4} is in blue, green, red, reserved order, so an entry the effect did not
    // write shows rgbRed 3.
    r.palette.assign(std::max(paletteSize, 1u), RGBQUAD{1, 2, 3, 4});
    OperationStatus st;
    r.ok = SegmentedColorizeRGB(src.data(), width, height, width * 3, r.dst.data(), width, r.palette.data(),
                                paletteSize, cleanup, elementKind, 0, st);
    r.code = st.error;
    // Checked on each run made through this helper: the call returns false exactly when it has set
    // an error code.
    EXPECT_EQ(r.ok, st.error == 0);
    return r;
}

// The steps of the effect made one by one with the same services.
Bytes Composed(const Bytes& src, uint32_t width, uint32_t height, uint32_t n, uint32_t cleanup,
               uint32_t elementKind) {
    Bytes indices(width * height);
    std::vector<RGBQUAD> palette(n);
    uint32_t code = 0;
    EXPECT_TRUE(px::QuantizeToPalette(&code, src.data(), indices.data(), width, height, width * 3, width, n,
                                      palette.data(), 0, 0, 0));
    // The indices are bytes, so 256 counters cover them whatever n is.
    std::vector<uint32_t> counts(256, 0);
    for (uint8_t v : indices) ++counts[v];
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    // Rarest colour first. The sort must be stable, because equal counts have to stay in index
    // order: counts {64, 64, 0, 0} give the order 2, 3, 0, 1.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return counts[a] < counts[b]; });
    // The rarest index is the background. A pixel that lies in none of the cleaned masks, such as
    // one a boundary or hit-or-miss step dropped, keeps this value.
    Bytes dst(width * height, static_cast<uint8_t>(order[0]));
    // 225 cells hold the largest element, 15 x 15. Smaller ones are packed at the front with their
    // own side as row length, so size and not 15 is the stride.
    int32_t element[225], complement[225];
    const int32_t size = px::SegmentStructuringElement(elementKind, element);
    // Hit-or-miss takes a second element for the cells that must be clear; it is the exact
    // opposite of the first, so each cell of the square is tested one way or the other.
    for (int32_t i = 0; i < size * size; ++i) complement[i] = 1 - element[i];
    // One bit per pixel, rounded up to whole bytes: width 29 gives 36 / 8 = 4 bytes, with three
    // spare bits at the end of each row.
    const uint32_t rowBytes = (width + 7) / 8;
    Bytes m1(rowBytes * height), m2(rowBytes * height);
    // The painting order decides overlaps. A closing can grow a mask into its neighbours, and the
    // colour painted later, which is the more frequent one, then wins the pixel.
    for (uint32_t k : order) {
        OperationStatus st;
        EXPECT_TRUE(px::Create1BitMaskFromIndex(indices.data(), width, height, width, m1.data(), rowBytes,
                                                static_cast<uint8_t>(k), 0, st));
        // m2 serves all the colours in turn, so it is cleared to keep bits of the previous
        // colour's mask from being painted with this index.
        std::fill(m2.begin(), m2.end(), 0);
        CPXImgMorphoUtils morpho;
        CPXImgFilterT<unsigned char> filter;
        switch (cleanup) {
            case 0:
                // For the median the element kind is not a shape but the window size, made odd by
                // | 1: kind 4 filters with 5, kind 12 with 13, and kind 0 with 1.
                EXPECT_TRUE(filter.MedianFilter1Bit(m1.data(), width, height, rowBytes, m2.data(), rowBytes,
                                                    elementKind | 1, 0));
                break;
            case 1:
                EXPECT_TRUE(morpho.Close1Bit(m1.data(), width, height, rowBytes, m2.data(), rowBytes, element, size,
                                             size, 0));
                break;
            case 2:
                EXPECT_TRUE(morpho.HitOrMiss1Bit(m1.data(), width, height, rowBytes, m2.data(), rowBytes, element,
                                                 size, size, complement, size, size, 0));
                break;
            default:
                EXPECT_TRUE(morpho.ExtractBoundary1Bit(m1.data(), width, height, rowBytes, m2.data(), rowBytes,
                                                       element, size, size, 0));
                break;
        }
        // Only the pixels set in the cleaned mask are written, so what earlier colours painted
        // elsewhere stays.
        EXPECT_TRUE(SetValueFrom1BitMask(m2.data(), width, height, rowBytes, dst.data(), width,
                                         static_cast<uint8_t>(k), st));
    }
    return dst;
}

// The cases take each cleanup step through at least two element kinds, because the kind means a
// window size for cleanup 0 and a shape for the others. The comparison is byte for byte.
TEST(SegmentedColorize, EqualsItsServicesInSequence) {
    const uint32_t width = 29, height = 21;
    const Bytes src = PhotoLike(width, height);
    struct Case {
        uint32_t paletteSize, cleanup, elementKind;
    } cases[] = {{8, 0, 4}, {16, 0, 12}, {8, 1, 1}, {12, 1, 5}, {6, 2, 0},
                 {6, 2, 3}, {10, 3, 0},  {10, 3, 8}, {40, 1, 12}, {5, 3, 11}};
    for (const Case& c : cases) {
        const Outcome run = Effect(src, width, height, c.paletteSize, c.cleanup, c.elementKind);
        ASSERT_TRUE(run.ok) << run.code;
        EXPECT_EQ(run.dst, Composed(src, width, height, c.paletteSize, c.cleanup, c.elementKind))
            << c.paletteSize << " " << c.cleanup << " " << c.elementKind;
    }
    // Kind 12 is the 3x3 square for the one-bit operations.
    EXPECT_EQ(Effect(src, width, height, 9, 1, 12).dst, Effect(src, width, height, 9, 1, 0).dst);
    // Kinds past the table fall back to the same square, so 99 must equal kind 0 rather than fail.
    EXPECT_EQ(Effect(src, width, height, 9, 2, 99).dst, Effect(src, width, height, 9, 2, 0).dst);
}

TEST(SegmentedColorize, NoCleanupIsThePlainPaletteMapping) {
    const uint32_t width = 33, height = 17;
    const Bytes src = PhotoLike(width, height);
    // The sizes run from the smallest useful palette to the 256 a byte index can address, and 300
    // goes past it. Width 33 leaves a single pixel in the last byte of each mask row.
    for (uint32_t n : {2u, 7u, 64u, 256u, 300u}) {
        const Outcome run = Effect(src, width, height, n, 0, 0);
        ASSERT_TRUE(run.ok);
        const uint32_t kept = std::min(n, 256u);
        Bytes indices(width * height);
        std::vector<RGBQUAD> palette(kept);
        uint32_t code = 0;
        ASSERT_TRUE(px::QuantizeToPalette(&code, src.data(), indices.data(), width, height, width * 3, width, kept,
                                          palette.data(), 0, 0, 0));
        // Kind 0 makes the median window 0 | 1 = 1, which leaves a mask as it is. Each pixel lies
        // in exactly one mask, so the painting order cannot matter and the destination is the
        // index image itself.
        EXPECT_EQ(run.dst, indices) << n;
        for (uint32_t i = 0; i < kept; ++i) {
            ASSERT_EQ(run.palette[i].rgbRed, palette[i].rgbRed) << n << " " << i;
            ASSERT_EQ(run.palette[i].rgbGreen, palette[i].rgbGreen) << n << " " << i;
            ASSERT_EQ(run.palette[i].rgbBlue, palette[i].rgbBlue) << n << " " << i;
        }
        // paletteSize above 256 writes 256 entries only.
        for (uint32_t i = 256; i < n; ++i) ASSERT_EQ(run.palette[i].rgbRed, 3);
    }
}

TEST(SegmentedColorize, UnusedIndicesComeFirstAndEqualCountsKeepIndexOrder) {
    // Two colours in two halves; with four palette entries, indices 2 and 3
    // take no pixel, so the destination starts as index 2. The boundary
    // draws only the outlines: the insides keep 2.
    const uint32_t width = 16, height = 8;
    Bytes src(width * height * 3);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &src[(y * width + x) * 3];
            p[0] = x < 8 ? 255 : 0;
            p[1] = 0;
            p[2] = x < 8 ? 0 : 255;
        }
    // Each half has 64 pixels, so the counts are 64, 64, 0, 0. Cleanup 3 takes the boundary with
    // the 3 x 3 square, which marks pixels having a neighbour outside their own half.
    const Outcome run = Effect(src, width, height, 4, 3, 0);
    ASSERT_TRUE(run.ok);
    // Each half's outline is its pixels next to the other half (the image
    // edges read the nearest pixel, so they are no outline).
    const uint8_t left = run.dst[0 * width + 7], right = run.dst[0 * width + 8];
    // Which half gets index 0 and which gets 1 is the quantiser's choice, so the test asks only
    // that they differ and are below 2.
    EXPECT_NE(left, right);
    EXPECT_LT(left, 2);
    EXPECT_LT(right, 2);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Columns 7 and 8 face each other across the border and are drawn; the other fourteen
            // columns are interior and show the background index.
            const uint8_t expected = x == 7 ? left : (x == 8 ? right : 2);
            ASSERT_EQ(run.dst[y * width + x], expected) << x << ", " << y;
        }
    // Equal counts (the two halves) give the same result on every run.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Effect(src, width, height, 4, 1, 2).dst, Effect(src, width, height, 4, 1, 2).dst);
}

TEST(SegmentedColorize, StructuringElements) {
    struct Case {
        uint32_t kind;
        // The side of the square element, which the function returns; ones is the number of cells
        // set in it.
        int32_t size;
        int32_t ones;
    } cases[] = {{0, 3, 9},   {1, 3, 5},    {2, 5, 25},   {3, 5, 13},  {4, 7, 49},   {5, 7, 29},
                 {6, 9, 49},  {7, 9, 41},   {8, 9, 45},   {9, 15, 113}, {10, 15, 150}, {11, 15, 162},
                 {12, 3, 9},  {0xFFFFFFFF, 3, 9}};
    for (const Case& c : cases) {
        int32_t element[225];
        // The -1 filler shows two faults at once: a cell inside the square that was never written,
        // and a write beyond size * size.
        std::fill(element, element + 225, -1);
        ASSERT_EQ(px::SegmentStructuringElement(c.kind, element), c.size) << c.kind;
        int32_t ones = 0;
        for (int32_t i = 0; i < c.size * c.size; ++i) {
            ASSERT_TRUE(element[i] == 0 || element[i] == 1);
            ones += element[i];
        }
        EXPECT_EQ(ones, c.ones) << c.kind;
        for (int32_t i = c.size * c.size; i < 225; ++i) ASSERT_EQ(element[i], -1);
    }
    // The 5 x 5 diamond as drawn.
    const char* rows[5] = {"..#..", ".###.", "#####", ".###.", "..#.."};
    int32_t diamond[225];
    px::SegmentStructuringElement(3, diamond);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(diamond[y * 5 + x], rows[y][x] == '#' ? 1 : 0);
}

TEST(SegmentedColorize, GuardedFailures) {
    const uint32_t width = 12, height = 10;
    const Bytes src = PhotoLike(width, height);
    Bytes dst(width * height, 0xEE);
    std::vector<RGBQUAD> palette(8);
    struct Case {
        const uint8_t* src;
        uint8_t* dst;
        RGBQUAD* palette;
        uint32_t width, paletteSize, cleanup;
    } cases[] = {
        {nullptr, dst.data(), palette.data(), width, 8, 0}, {src.data(), nullptr, palette.data(), width, 8, 0},
        {src.data(), dst.data(), nullptr, width, 8, 0},     {src.data(), dst.data(), palette.data(), width, 0, 0},
        {src.data(), dst.data(), palette.data(), width, 8, 4}, {src.data(), dst.data(), palette.data(), 0, 8, 1},
    };
    for (const Case& c : cases) {
        OperationStatus st;
        EXPECT_FALSE(SegmentedColorizeRGB(c.src, c.width, height, width * 3, c.dst, width, c.palette, c.paletteSize,
                                          c.cleanup, 0, 0, st));
        EXPECT_EQ(st.error, PX_ERR_BADARG);
        // The filler must survive each refused call, so the arguments have to be checked before
        // the destination gets its background.
        for (uint8_t v : dst) ASSERT_EQ(v, 0xEE);
    }
    // A median window the filter cannot make ends the call with its code.
    const Outcome huge = Effect(src, width, height, 8, 0, 0xFFFFFFF0u);
    // With cleanup 0 the kind is the median window, here 0xFFFFFFF0 | 1 = 0xFFFFFFF1. The effect
    // must hand on the filter's out-of-memory code and not replace it with a bad-argument one.
    EXPECT_FALSE(huge.ok);
    EXPECT_EQ(huge.code, PX_ERR_OUTOFMEMORY);

    // Every scratch allocation of the effect and its services in turn: a
    // failure is reported, a success is the normal result.
    const Bytes normal = Effect(src, width, height, 8, 1, 2).dst;
    int failures = 0;
    for (int failing = 1; failing <= 40; ++failing) {
        // Makes the allocation with this number fail. The countdown goes back to 0 right after the
        // run, before the checks, so that it cannot hit a later call. Once the number exceeds the
        // allocations made, the run succeeds and must match the normal result.
        px::gScratchAllocFailCountdown = failing;
        const Outcome run = Effect(src, width, height, 8, 1, 2);
        px::gScratchAllocFailCountdown = 0;
        if (run.ok) {
            EXPECT_EQ(run.dst, normal) << failing;
        } else {
            EXPECT_EQ(run.code, PX_ERR_OUTOFMEMORY) << failing;
            ++failures;
        }
    }
    EXPECT_GE(failures, 3);  // at least the effect's own three buffers
}

TEST(SegmentedColorize, ReportsEachColourAndStopsWhenCancelled) {
    const uint32_t width = 20, height = 12;
    const Bytes src = PhotoLike(width, height);
    std::vector<RGBQUAD> palette(6);
    Bytes dst(width * height);
    {
        pxtest::ScopedProgressLog progress;
        EXPECT_TRUE(px6_SegmentedColorizeRGB(src.data(), width, height, width * 3, dst.data(), width, palette.data(),
                                             6, 1, 0, 0));
        // One report per palette entry, as position and total, including entries that may have no
        // pixels.
        const std::vector<std::pair<uint32_t, uint32_t>> colours = {{0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}};
        EXPECT_EQ(progress.log.calls, colours);  // the services report nothing of their own
    }
    {
        // The log refuses the report at position 2, so three calls are recorded, 0, 1 and 2, and
        // no fourth one may follow the refusal.
        pxtest::ScopedProgressLog progress(2);
        EXPECT_FALSE(px6_SegmentedColorizeRGB(src.data(), width, height, width * 3, dst.data(), width,
                                              palette.data(), 6, 1, 0, 0));
        EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
        EXPECT_EQ(progress.log.calls.size(), 3u);
    }
    EXPECT_FALSE(px6_SegmentedColorizeRGB(src.data(), width, height, width * 3, dst.data(), width, palette.data(), 0,
                                          1, 0, 0));
    // The code must have been replaced: the call before this one left the cancelled code in the
    // same place.
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

}  // namespace
