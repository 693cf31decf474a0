// Placing, clipping and scaling of text masks, and the grey of the 8-bit
// renderer: the small rules the text drawing rests on.
#include <gtest/gtest.h>

#include <vector>

#include "render/text/text_render.h"
#include "px6/px6_errors.h"

namespace {

TEST(TextMaskOps, AlignTextBoxTruncatesTowardZero) {
    const struct {
        RECT rect;
        int32_t margin, width, height;
        uint32_t format;
        int32_t x, y;
    } cases[] = {
        {{10, 20, 110, 60}, 4, 30, 16, 0, 6, 20},
        {{10, 20, 110, 60}, 4, 30, 16, DT_CENTER, 41, 20},                    // (100 - 30) / 2 - 4 + 10
        {{10, 20, 110, 60}, 4, 31, 16, DT_CENTER, 40, 20},                    // 69 / 2 = 34
        {{10, 20, 110, 60}, 4, 30, 16, DT_RIGHT, 76, 20},                     // 110 - 4 - 30
        {{10, 20, 110, 60}, 4, 30, 16, DT_VCENTER, 6, 20},                    // only with DT_SINGLELINE
        {{10, 20, 110, 60}, 4, 30, 15, DT_SINGLELINE | DT_VCENTER, 6, 32},    // 25 / 2 + 20
        {{10, 20, 110, 60}, 4, 30, 16, DT_SINGLELINE | DT_BOTTOM, 6, 44},
        // A text wider or taller than the box: negative halves truncate toward zero.
        {{0, 0, 10, 10}, 2, 15, 13, DT_CENTER | DT_SINGLELINE | DT_VCENTER, -4, -1},
    };
    for (const auto& c : cases) {
        int32_t x = 0, y = 0;
        px::AlignTextBox(&x, &y, c.rect, c.margin, c.width, c.height, c.format);
        EXPECT_EQ(x, c.x) << c.format;
        EXPECT_EQ(y, c.y) << c.format;
    }
    const RECT rect{10, 0, 110, 20}, clipped{10, 0, 50, 20};
    EXPECT_EQ(px::AlignClippedTextBox(rect, clipped, 0), 10);
    EXPECT_EQ(px::AlignClippedTextBox(rect, clipped, DT_CENTER), 40);
    EXPECT_EQ(px::AlignClippedTextBox(rect, clipped, DT_RIGHT), 70);
}

TEST(TextMaskOps, ClipCutsTheOverlapAndFailsWhenNone) {
    // An 8-bit mask of 6 x 4 with value 10 * row + column.
    PXArray<uint8_t> grey;
    ASSERT_TRUE(grey.Resize(24));
    for (uint32_t i = 0; i < 24; ++i) grey.Data()[i] = static_cast<uint8_t>(10 * (i / 6) + i % 6);
    PXArray<uint8_t> part;
    RECT clipped;
    const RECT rect{3, 2, 20, 20};
    ASSERT_EQ(px::ClipTextMask8Bit(1, 1, rect, &clipped, grey, 6, 4, &part), 0u);
    EXPECT_EQ(clipped.left, 3);
    EXPECT_EQ(clipped.top, 2);
    EXPECT_EQ(clipped.right, 7);
    EXPECT_EQ(clipped.bottom, 5);
    EXPECT_EQ(std::vector<uint8_t>(part.Data(), part.Data() + part.Count()),
              (std::vector<uint8_t>{12, 13, 14, 15, 22, 23, 24, 25, 32, 33, 34, 35}));
    // 1-bit rows: 12 pixels, two bytes a row.
    PXArray<uint8_t> bits;
    ASSERT_TRUE(bits.Resize(4));
    const uint8_t rows[4] = {0xF0, 0xF0, 0x0F, 0x30};
    std::memcpy(bits.Data(), rows, 4);
    ASSERT_EQ(px::ClipTextMask1Bit(0, 0, RECT{2, 1, 12, 2}, &clipped, bits, 12, 2, &part), 0u);
    ASSERT_EQ(part.Count(), 2u);
    EXPECT_EQ(part.Data()[0] & 0xFF, 0x3C);  // pixels 2..9 of row 1: 0011 1100
    EXPECT_EQ(part.Data()[1] & 0xC0, 0xC0);  // pixels 10, 11
    // No overlap: PX_ERR_OUTOFMEMORY (the mask came out empty).
    EXPECT_EQ(px::ClipTextMask8Bit(30, 30, rect, &clipped, grey, 6, 4, &part), PX_ERR_OUTOFMEMORY);
    EXPECT_EQ(px::ClipTextMask1Bit(-20, 0, rect, &clipped, bits, 12, 2, &part), PX_ERR_OUTOFMEMORY);
}

TEST(TextMaskOps, TransparencyTableAndDibGrey) {
    std::vector<uint8_t> mask = {0, 1, 2, 127, 128, 200, 254, 255};
    std::vector<uint8_t> same = mask;
    px::ScaleMaskByTransparency(mask.data(), 8, 1, 8, 1.0);
    EXPECT_EQ(mask, same);
    px::ScaleMaskByTransparency(mask.data(), 8, 1, 8, 0.5);
    EXPECT_EQ(mask, (std::vector<uint8_t>{0, 0, 1, 63, 64, 100, 127, 127}));
    px::ScaleMaskByTransparency(mask.data(), 8, 1, 8, 0.0);
    EXPECT_EQ(mask, std::vector<uint8_t>(8, 0));
    // Two DIB rows, bottom-up: the last row comes out first.
    const uint8_t dib[2 * 2 * 4] = {255, 255, 255, 0, 10, 20, 30, 0, 0, 0, 255, 0, 255, 0, 0, 9};
    uint8_t grey[4] = {};
    OperationStatus st;
    ASSERT_TRUE(px::TextMaskFromDIB32(dib, 2, 2, 4, 8, 2, 0, grey, st));
    EXPECT_EQ(grey[0], (117 * 255) >> 10);
    EXPECT_EQ(grey[1], (306 * 255) >> 10);
    EXPECT_EQ(grey[2], 255);
    EXPECT_EQ(grey[3], (306 * 10 + 601 * 20 + 117 * 30) >> 10);
}

}  // namespace
