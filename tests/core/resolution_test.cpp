// Conversion of resolution records between the formats' unit conventions.
#include "core/resolution.h"

#include <gtest/gtest.h>

namespace {

// The two codes name the source and target conventions, and the record is converted in place. From
// inches to DIB the value goes through whole dots per centimetre: 300 / 2.54 is 118.1, which
// becomes 118 and then 11800 per metre. So 72 dpi and 28 per cm end at the same 2800.
TEST(ConvertResolution, Conventions) {
    struct Case {
        const char* name;
        ResolutionInfo in;
        int32_t from, to;
        bool result;
        ResolutionInfo out;
    } cases[] = {
        {"png metre to dib", {3780, 3780, 1}, 2, 4, true, {3780, 3780, 1}},
        {"png no unit to dib", {1, 1, 0}, 2, 4, false, {0, 0, 0}},
        {"png unknown unit counts as none", {5, 5, 3}, 2, 4, false, {0, 0, 0}},
        {"72 dpi to dib (28 per cm)", {72, 72, 1}, 1, 4, true, {2800, 2800, 1}},
        {"300 x 150 dpi to dib", {300, 150, 1}, 1, 4, true, {11800, 5900, 1}},
        {"28 per cm to dib", {28, 28, 2}, 1, 4, true, {2800, 2800, 1}},
        {"library unit 0 keeps values", {3, 4, 0}, 0, 2, true, {3, 4, 0}},
        {"library unknown unit", {3, 4, 7}, 0, 4, false, {0, 0, 0}},
        {"per cm to per cm", {30, 40, 1}, 3, 3, true, {30, 40, 1}},
        {"dib to png", {3780, 2000, 1}, 4, 2, true, {3780, 2000, 1}},
        {"dib unit 0 to png", {3780, 2000, 0}, 4, 2, true, {0, 0, 0}},
        {"inch whatever the unit", {72, 72, 9}, 5, 4, true, {2800, 2800, 1}},
        {"no unit to library", {2, 3, 0}, 2, 0, true, {2, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResolutionInfo r = c.in;
        // A refused row in this table comes back with its record cleared to zeros, so the fields
        // are compared whatever the result is.
        EXPECT_EQ(ConvertResolution(&r, c.from, c.to), c.result);
        EXPECT_DOUBLE_EQ(r.x, c.out.x);
        EXPECT_DOUBLE_EQ(r.y, c.out.y);
        EXPECT_EQ(r.unit, c.out.unit);
    }
}

TEST(ConvertResolution, ToInchAndOutOfRange) {
    ResolutionInfo r{2800, 2800, 1};
    EXPECT_TRUE(ConvertResolution(&r, 4, 1));
    // 2800 per metre times 0.0254 is 71.12; towards inches the fraction is kept.
    EXPECT_NEAR(r.x, 71.12, 0.005);
    EXPECT_EQ(r.unit, 1u);
    r = {2800, 2800, 0};
    EXPECT_TRUE(ConvertResolution(&r, 2, 5));  // per inch whatever the metric flag
    EXPECT_NEAR(r.y, 71.12, 0.005);
    EXPECT_EQ(r.unit, 1u);

    // Codes out of range leave the record as it was, but the results differ: a bad source code
    // gives false, while target 9 gives true with nothing converted.
    ResolutionInfo keep{12, 34, 1};
    r = keep;
    EXPECT_FALSE(ConvertResolution(&r, 6, 4));
    EXPECT_FALSE(ConvertResolution(&r, -1, 4));
    EXPECT_TRUE(ConvertResolution(&r, 2, 9));
    EXPECT_EQ(r.x, keep.x);
    EXPECT_EQ(r.y, keep.y);
    EXPECT_EQ(r.unit, keep.unit);
    EXPECT_FALSE(ConvertResolution(nullptr, 2, 4));
}

}  // namespace
