// The bilinear resize keeps flat images flat: the double blend of four equal
// integer samples may round a few units of the last place below them, and
// the 8- and 16-bit stores lift it back before truncating (bilinear_store.h)
// without moving the worked values.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/resize/bilinear_store.h"
#include "geometry/resize/masked_resize.h"
#include "geometry/resize/resize_image.h"
#include "geometry/resize_test_support.h"

using pxtest::Geometry;
using pxtest::Resize;

namespace {

// Enlargements and reductions by odd ratios in one or both axes, long rows
// and columns; the channel count is swept separately.
const Geometry kFlatGeometries[] = {
    {3, 2, 5, 3, 0},     {7, 5, 23, 13, 0},  {13, 11, 37, 29, 0}, {2, 3, 9, 7, 0},   {37, 29, 16, 11, 0},
    {101, 67, 29, 47, 0}, {97, 83, 41, 37, 0}, {40, 9, 13, 31, 0},  {997, 1, 1000, 1, 0}, {1, 300, 1, 211, 0},
    {1000, 3, 997, 5, 0},
};

template <typename T>
void ExpectFlatStaysFlat(const std::vector<T>& values) {
    for (const Geometry& g : kFlatGeometries) {
        for (uint32_t ch = 1; ch <= 5; ++ch) {
            for (T v : values) {
                const std::vector<T> src(static_cast<size_t>(g.sw) * g.sh * ch, v);
                std::vector<T> out;
                ASSERT_EQ(Resize(src, g.sw, g.sh, out, g.dw, g.dh, ch, px::kResizeBilinear), 0u);
                size_t wrong = 0, first = 0;
                for (size_t i = out.size(); i-- > 0;)
                    if (out[i] != v) {
                        ++wrong;
                        first = i;
                    }
                EXPECT_EQ(wrong, 0u) << pxtest::TypeName<T>() << " value " << +v << " " << g.sw << "x" << g.sh
                                     << " -> " << g.dw << "x" << g.dh << " ch " << ch << ": first at " << first
                                     << " is " << +out[first];
            }
        }
    }
}

TEST(BilinearFlat, EightBitImagesStayFlat) {
    ExpectFlatStaysFlat<uint8_t>({1, 7, 49, 50, 77, 100, 128, 199, 254, 255});
}

TEST(BilinearFlat, SixteenBitImagesStayFlat) {
    ExpectFlatStaysFlat<uint16_t>({1, 50, 255, 1000, 12345, 40000, 65534, 65535});
}

// The masked resizes blend unmasked pixels the same way: a flat image whose
// colour is not the mask stays flat.
TEST(BilinearFlat, MaskedResizesKeepFlatImagesFlat) {
    for (const Geometry& g : kFlatGeometries)
        for (uint8_t v : {1, 49, 50, 77, 100, 199, 254, 255})
            for (uint32_t ch : {3u, 4u}) {
                const std::vector<uint8_t> src(static_cast<size_t>(g.sw) * g.sh * ch, v);
                std::vector<uint8_t> out(static_cast<size_t>(g.dw) * g.dh * ch, 0);
                OperationStatus st;
                ASSERT_TRUE(px::ResizeImageMasked(src.data(), g.sw, g.sh, out.data(), g.dw, g.dh, g.sw * ch, g.dw * ch,
                                                  0x123456u, ch, 0, st));
                EXPECT_EQ(out, std::vector<uint8_t>(out.size(), v))
                    << "masked " << +v << " " << g.sw << "x" << g.sh << " -> " << g.dw << "x" << g.dh << " ch " << ch;
                if (ch != 3) continue;
                std::fill(out.begin(), out.end(), 0);
                ASSERT_TRUE(px::ResizeImageMaskedSeparable(src.data(), g.sw, g.sh, g.sw * 3, out.data(), g.dw, g.dh,
                                                           g.dw * 3, 0x123456u, st));
                EXPECT_EQ(out, std::vector<uint8_t>(out.size(), v))
                    << "separable " << +v << " " << g.sw << "x" << g.sh << " -> " << g.dw << "x" << g.dh;
            }
}

TEST(BilinearFlat, LiftLeavesTruncationOfTrueFractions) {
    struct Case {
        std::vector<uint8_t> src;
        uint32_t sw, dw;
        std::vector<uint8_t> want;
    };
    const Case cases[] = {
        // Positions 0, 0.375, 0.75, 1.125 (the last held on the last sample).
        {{0, 100}, 2, 4, {0, 37, 75, 100}},
        // Positions 0 and 2: no averaging.
        {{0, 50, 100, 150}, 4, 2, {0, 100}},
        // Positions i * 2.5 / 6: 106.25, 212.5 and 191.25 truncate down;
        // 5 / 3 rounds to a fraction whose blend is 84.99999999999999,
        // which truncated to 84 before the lift.
        {{0, 255, 0}, 3, 6, {0, 106, 212, 191, 85, 0}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        ASSERT_EQ(Resize(c.src, c.sw, 1, out, c.dw, 1, 1, px::kResizeBilinear), 0u);
        EXPECT_EQ(out, c.want) << c.sw << " -> " << c.dw;
    }
    // The lift itself: a whole number a few units of the last place low
    // comes back; one a millionth low does not.
    EXPECT_EQ(px::BilinearStore<uint8_t>(49.999999999999993), 50);
    EXPECT_EQ(px::BilinearStore<uint16_t>(65534.99999999999), 65535);
    EXPECT_EQ(px::BilinearStore<uint8_t>(254.999999), 254);
    EXPECT_EQ(px::BilinearStore<uint16_t>(65534.999999), 65534);
    EXPECT_EQ(px::BilinearStore<uint8_t>(255.0), 255);
    EXPECT_EQ(px::BilinearStore<uint16_t>(65535.0), 65535);
    EXPECT_EQ(px::BilinearStore<uint8_t>(0.0), 0);
    // Real samples are stored as computed.
    EXPECT_EQ(px::BilinearStore<double>(49.999999999999993), 49.999999999999993);
}

}  // namespace
