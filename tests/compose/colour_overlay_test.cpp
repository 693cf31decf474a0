// Hue, saturation, colour and luminosity overlays.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "compose/overlay_engine.h"
#include "px6/px6_errors.h"

namespace {

using Px = std::vector<uint8_t>;

// Each case is a single pixel at opacity 1. The expected values fit a lightness that is the mean
// of the largest and smallest channel: {200, 100, 0} gives (200 + 0) / 2 = 100, so a grey top
// turns it into grey 100.
struct ColourCase {
    const char* what;
    uint32_t mode;
    Px bottom, top, expected;
};

TEST(ColourOverlay, ModesTakeTheirComponentFromTheTop) {
    // For the 0.5 saturation case, {191, 64, 64} has saturation (191 - 64) / 255 = 0.498 and pure
    // blue has lightness 127.5, so the channels land at 127.5 - 63.5 = 64 and 127.5 + 63.5 = 191.
    const ColourCase cases[] = {
        {"luminosity from white", 3, {10, 200, 30}, {255, 255, 255}, {255, 255, 255}},
        {"luminosity from black", 3, {10, 200, 30}, {0, 0, 0}, {0, 0, 0}},
        {"hue from grey greys the bottom", 0, {200, 100, 0}, {90, 90, 90}, {100, 100, 100}},
        {"saturation from grey greys the bottom", 1, {200, 100, 0}, {90, 90, 90}, {100, 100, 100}},
        {"colour of red on blue", 2, {0, 0, 255}, {255, 0, 0}, {255, 0, 0}},
        {"colour of red on white", 2, {255, 255, 255}, {255, 0, 0}, {255, 255, 255}},
        {"hue of green on red", 0, {255, 0, 0}, {0, 40, 0}, {0, 255, 0}},
        {"saturation 0.5 onto pure blue", 1, {0, 0, 255}, {191, 64, 64}, {64, 64, 191}},
        {"the bottom of a grey keeps its grey under hue", 0, {77, 77, 77}, {255, 0, 0}, {77, 77, 77}},
    };
    for (const ColourCase& c : cases) {
        // The overlay writes into its bottom buffer, so each case needs a copy of the constant
        // table entry.
        Px bottom = c.bottom;
        CPXImgOverlay o;
        ASSERT_TRUE(o.OverlayImageColor(bottom.data(), 1, 1, c.top.data(), 1, 1, 0, 0, 1.0, 3, 3, 3, c.mode, 0))
            << c.what;
        EXPECT_EQ(bottom, c.expected) << c.what;
    }
}

TEST(ColourOverlay, FourBytePixelsKeepTheirFourthByte) {
    Px bottom{0, 0, 255, 17, 10, 20, 30, 99};
    // The fourth bytes 1 and 2 differ from the bottom's 17 and 99, so a copy from the top would
    // show.
    const Px top{255, 0, 0, 1, 255, 255, 255, 2};
    CPXImgOverlay o;
    ASSERT_TRUE(o.OverlayImageColor(bottom.data(), 2, 1, top.data(), 2, 1, 0, 0, 1.0, 4, 8, 8, 3, 0));
    EXPECT_EQ(bottom[3], 17);
    EXPECT_EQ(bottom[7], 99);
    EXPECT_EQ((Px{bottom[4], bottom[5], bottom[6]}), (Px{255, 255, 255}));
}

TEST(ColourOverlay, RefusalsAndTheEmptyOverlap) {
    Px bottom{1, 2, 3}, top{4, 5, 6};
    struct Case {
        const char* what;
        uint8_t* b;
        const uint8_t* t;
        uint32_t bpp, mode;
        // At x = 1 the top lies just past the one-pixel bottom. Mode 4 then succeeds with error 0,
        // although the same mode is refused at x = 0.
        int32_t x;
        BOOL ok;
        uint32_t error;
    };
    const Case cases[] = {
        {"NULL bottom", nullptr, top.data(), 3, 0, 0, FALSE, PX_ERR_BADARG},
        {"NULL top", bottom.data(), nullptr, 3, 0, 0, FALSE, PX_ERR_BADARG},
        {"same image", bottom.data(), bottom.data(), 3, 0, 0, FALSE, PX_ERR_BADARG},
        {"2-byte pixels", bottom.data(), top.data(), 2, 0, 0, FALSE, PX_ERR_BADARG},
        {"mode 4 with an overlap", bottom.data(), top.data(), 3, 4, 0, FALSE, PX_ERR_BADARG},
        {"mode 4 without an overlap", bottom.data(), top.data(), 3, 4, 1, TRUE, 0},
    };
    for (const Case& c : cases) {
        CPXImgOverlay o;
        EXPECT_EQ(o.OverlayImageColor(c.b, 1, 1, c.t, 1, 1, c.x, 0, 1.0, c.bpp, 3, 3, c.mode, 0), c.ok) << c.what;
        EXPECT_EQ(o.error, c.error) << c.what;
        // All cases share this buffer, so a write by one of them would also spoil those after it.
        EXPECT_EQ(bottom, (Px{1, 2, 3})) << c.what;
    }
}

}  // namespace
