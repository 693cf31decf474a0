// The colour-set bodies: the four-byte tolerance test, and every bit array
// and scratch refused as if memory had run out.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "colour/colour_sets.h"
#include "core/scratch_alloc.h"
#include "px6/px6_errors.h"

namespace {

// The table pins the measure as a sum of squared byte differences with an inclusive limit: 0xFF
// against 0 in one byte gives 255 * 255 = 65025, a mismatch at tolerance 65024 and a match at
// 65025.
TEST(ColourSets, CompareRGBAWithTolerance) {
    struct Case {
        uint32_t a, b, tolerance;
        bool match;
    } const cases[] = {
        {0x01020304, 0x01020304, 0, true},
        {0x01020304, 0x02020304, 0, false},
        {0x01020304, 0x02020304, 1, true},   // alpha differs by 1
        {0x00000000, 0x01010101, 3, false},  // four differences of 1 make 4
        {0x00000000, 0x01010101, 4, true},
        {0xFF000000, 0x00000000, 65024, false},
        {0xFF000000, 0x00000000, 65025, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(px::CompareRGBAWithTolerance(c.a, c.b, c.tolerance), c.match)
            << std::hex << c.a << " " << c.b << " " << std::dec << c.tolerance;
}

TEST(ColourSets, RefusedMemoryIsError1) {
    // Two RGB pixels in one row of 6 bytes. The mask call below takes the same bytes as one row of
    // six index samples.
    const std::vector<uint8_t> img = {1, 2, 3, 4, 5, 6};
    uint8_t mask[2];
    RGBQUAD pal[2];
    for (uint32_t flags : {0u, 1u}) {
        OperationStatus count, unused, firstN, mask1;
        // Armed again before each call, so that one function's refusal cannot use up the countdown
        // meant for the next.
        px::gScratchAllocFailCountdown = 1;
        EXPECT_EQ(px::CountImageColors(img.data(), 2, 1, 3, 6, flags, count), 0u);
        px::gScratchAllocFailCountdown = 1;
        // The failure value is 0xFFFFFFFF because 0 is itself a colour, black.
        EXPECT_EQ(px::FindFirstUnusedRGBColor(img.data(), 2, 1, 3, 6, flags, unused), 0xFFFFFFFFu);
        px::gScratchAllocFailCountdown = 1;
        EXPECT_EQ(px::GetFirstNColorsInRGB(img.data(), 2, 1, 6, 2, pal, flags, firstN), 0u);
        px::gScratchAllocFailCountdown = 1;
        EXPECT_FALSE(px::Create1BitMaskFromIndex(img.data(), 6, 1, 6, mask, 1, 1, flags, mask1));
        // Disarmed before the checks, so that no later allocation in this process is refused by a
        // leftover count.
        px::gScratchAllocFailCountdown = 0;
        for (const OperationStatus* st : {&count, &unused, &firstN, &mask1}) EXPECT_EQ(st->error, PX_ERR_OUTOFMEMORY);
    }
}

}  // namespace
