// Text through GDI into 1-bit, 8-bit, RGB and RGBA images, measuring and
// the thread's text transparency, through the public exports. The
// compositing is checked against the mask that a white-on-black draw of the
// same text reveals, so that the tests hold for any glyph rasteriser.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "api/text_test_support.h"
#include "support/test_platform.h"

namespace {

using pxtest::TextFont;
using pxtest::TextImage;

// The tests predict pixels instead of storing reference pictures. TextPixels draws kText in white
// on black and returns which pixels are text; the tests of the other formats combine that mask
// with a copy of the image taken before the call, the colour and the transparency to compute the
// bytes they expect. A mask fits only a draw with the same font, rectangle, format and image size,
// so these have to change together. The text transparency and the last error outlive a call:
// ScopedTransparency puts the first back to 1, and the second is read right after the calls it is
// about.
const RECT kBox{4, 3, 150, 40};
const char kText[] = "Text 123";

// The text pixels of a draw: white on black RGB, 255 where text.
std::vector<bool> TextPixels(uint32_t w, uint32_t h, const RECT& rect, UINT format, DWORD flags = 0) {
    // The transparency must be 1 when this runs. At 0.5 white on black would come out as 127,
    // which the check for 0 or 255 below rejects, so callers take their mask before they create a
    // ScopedTransparency.
    TextImage img(w, h, 3, 0);
    const LOGFONTA f = TextFont();
    EXPECT_TRUE(px6_DrawTextOnRGB2(img.Data(), w, h, img.stride, kText, &f, &rect, format, flags, 0xFFFFFF));
    // The mask has no row padding: pixel (x, y) is at y * w + x, while the image rows are
    // img.stride bytes apart.
    std::vector<bool> out(static_cast<size_t>(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // Only 0 and 255 are accepted, with three equal bytes, because a grey edge pixel could
            // not be sorted into text or background. Flag 0x40 asks for a grey mask and so must
            // not be passed in here.
            const uint8_t* p = img.At(x, y);
            EXPECT_TRUE((p[0] == 0 || p[0] == 255) && p[0] == p[1] && p[1] == p[2]);
            out[static_cast<size_t>(y) * w + x] = p[0] == 255;
        }
    return out;
}

TEST(TextExports, ArgumentErrors) {
    const LOGFONTA f = TextFont();
    // Sized for the widest format, 64 x 16 pixels of 4 bytes; the narrower formats use only the
    // start of it.
    uint8_t image[64 * 16 * 4] = {};
    RGBQUAD palette[2] = {};
    INT w = 0, h = 0;
    // One rectangle is reversed in x only (20 to 10) and the other in y only, so each direction
    // has to be checked by itself.
    const RECT reversed{20, 0, 10, 10}, upside{0, 20, 10, 10};
    struct Case {
        const char* name;
        BOOL result;
    };
    // Calls six exports with the same arguments and keeps each result with a name for the failure
    // message. The strides are the exact row sizes for 64 pixels: 8 bytes at 1 bit, 64 at 8 bits,
    // 192 for RGB and 256 for RGBA. The last entry sets 0x80, so both smooth methods are covered.
    auto all = [&](const RECT* r, const void* text, const LOGFONTA* font, uint8_t* img) {
        return std::vector<Case>{
            {"1Bit2", px6_DrawTextOn1Bit2(img, 64, 16, 8, text, font, r, 0, 0, 1)},
            {"8Bit2", px6_DrawTextOn8Bit2(img, 64, 16, 64, text, font, r, 0, 0, 1, palette, 2)},
            {"RGB2", px6_DrawTextOnRGB2(img, 64, 16, 192, text, font, r, 0, 0, 0)},
            {"RGBA2", px6_DrawTextOnRGBA2(img, 64, 16, 256, text, font, r, 0, 0, 0)},
            {"SmoothRGB2 box", px6_DrawSmoothTextOnRGB2(img, 64, 16, 192, text, font, 2, r, 0, 0, 0)},
            {"SmoothRGBA2 measured", px6_DrawSmoothTextOnRGBA2(img, 64, 16, 256, text, font, 2, r, 0, 0x80, 0)},
        };
    };
    const RECT ok{0, 0, 60, 16};
    for (const auto& c : all(nullptr, "x", &f, image)) {
        EXPECT_FALSE(c.result) << c.name;
    }
    // Every kind of NULL argument and reversed rectangles give 5.
    for (const auto* r : {&reversed, &upside}) {
        for (const auto& c : all(r, "x", &f, image)) {
            EXPECT_FALSE(c.result) << c.name;
            EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG) << c.name;
        }
    }
    for (const auto& c : all(&ok, "x", nullptr, image)) EXPECT_FALSE(c.result) << c.name;
    for (const auto& c : all(&ok, "x", &f, nullptr)) EXPECT_FALSE(c.result) << c.name;
    // The face-name forms, and a NULL rectangle everywhere.
    EXPECT_FALSE(px6_DrawTextOn1Bit(image, 64, 16, 8, "x", "DejaVu Sans", 12, nullptr, 0, 0, 1));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_DrawTextOn8Bit(image, 64, 16, 64, "x", "DejaVu Sans", 12, nullptr, 0, 0, 1, palette, 2));
    EXPECT_FALSE(px6_DrawTextOnRGB(image, 64, 16, 192, "x", "DejaVu Sans", 12, nullptr, 0, 0, 0));
    EXPECT_FALSE(px6_DrawTextOnRGBA(image, 64, 16, 256, "x", "DejaVu Sans", 12, nullptr, 0, 0, 0));
    EXPECT_FALSE(px6_DrawSmoothTextOnRGB(image, 64, 16, 192, "x", "DejaVu Sans", 12, 2, nullptr, 0, 0, 0));
    EXPECT_FALSE(px6_DrawSmoothTextOnRGBA(image, 64, 16, 256, "x", "DejaVu Sans", 12, 2, nullptr, 0, 0x80, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_GetTextLineSize2("x", &f, nullptr, 0, 0, &w, &h));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_GetTextLineSize("x", "DejaVu Sans", 12, nullptr, 0, 0, &w, &h));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_DrawSmoothTextOnRGB(nullptr, 64, 16, 192, "x", "DejaVu Sans", 12, 2, &ok, 0, 0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // NULL text: 5 for the plain drawing, nothing drawn for the box method.
    EXPECT_FALSE(px6_DrawTextOnRGB2(image, 64, 16, 192, nullptr, &f, &ok, 0, 0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_TRUE(px6_DrawSmoothTextOnRGB2(image, 64, 16, 192, nullptr, &f, 2, &ok, 0, 0, 0));
    // An 8-bit colour index past the palette is refused, not read.
    EXPECT_FALSE(px6_DrawTextOn8Bit2(image, 64, 16, 64, "x", &f, &ok, 0, 0, 2, palette, 2));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST(TextExports, NothingDrawnOutsideOrForEmptyText) {
    const LOGFONTA f = TextFont();
    // Against an image of 160 x 50 pixels these lie wholly to the right (x from 300), below (y
    // from 100) and to the left (x up to -1).
    const RECT right{300, 0, 400, 20}, below{0, 100, 50, 120}, left{-60, 0, -1, 20};
    RGBQUAD palette[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    for (const RECT* r : {&right, &below, &left, &kBox}) {
        // kBox lies inside the image, so there it is the empty string that must keep the draw from
        // changing anything; the other three rectangles get real text and rely on their position.
        // The test compares addresses, which works because the loop holds pointers to the
        // rectangles themselves.
        const char* text = r == &kBox ? "" : "text";
        TextImage one(64, 40, 1), eight(160, 50, 1), rgb(160, 50, 3), rgba(160, 50, 4);
        for (TextImage* img : {&one, &eight, &rgb, &rgba}) img->Randomise(3);
        const auto before = std::vector<std::vector<uint8_t>>{one.bytes, eight.bytes, rgb.bytes, rgba.bytes};
        EXPECT_TRUE(px6_DrawTextOn1Bit2(one.Data(), 160, 50, one.stride, text, &f, r, 0, 0, 1));
        EXPECT_TRUE(px6_DrawTextOn8Bit2(eight.Data(), 160, 50, eight.stride, text, &f, r, 0, 0, 1, palette, 2));
        // 0x40 here and 0x80 in the smooth call send the same rectangles through the grey mask and
        // the measured method as well.
        EXPECT_TRUE(px6_DrawTextOnRGB2(rgb.Data(), 160, 50, rgb.stride, text, &f, r, 0, 0x40, 0xFF));
        EXPECT_TRUE(px6_DrawTextOnRGBA2(rgba.Data(), 160, 50, rgba.stride, text, &f, r, 0, 0, 0xFF));
        EXPECT_TRUE(px6_DrawSmoothTextOnRGB2(rgb.Data(), 160, 50, rgb.stride, text, &f, 2, r, 0, 0x80, 0xFF));
        EXPECT_EQ(px6_GetLastError(), 0u);
        // The whole buffers are compared, row padding included, so a write past the end of a row
        // shows up too.
        const auto after = std::vector<std::vector<uint8_t>>{one.bytes, eight.bytes, rgb.bytes, rgba.bytes};
        EXPECT_EQ(after, before) << r->left << "," << r->top;
    }
    // An empty text measures 0 x 0.
    INT w = -1, h = -1;
    EXPECT_TRUE(px6_GetTextLineSize2("", &f, &kBox, 0, 0, &w, &h));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    const WCHAR empty[1] = {0};
    w = h = -1;
    EXPECT_TRUE(px6_GetTextLineSize("", "DejaVu Sans", 12, &kBox, 0, 0, &w, &h));
    EXPECT_TRUE(px6_GetTextLineSize2(empty, &f, &kBox, 0, 0x4, &w, &h));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST(TextExports, MeasuringAnsiAndWideAgree) {
    // In a LOGFONT a negative height is the character height and a positive one the cell height,
    // which also holds the internal leading. The same number therefore gives a larger font when it
    // is negative.
    const LOGFONTA f = TextFont(-20);
    INT w = 0, h = 0, ww = 0, wh = 0, w2 = 0, h2 = 0;
    ASSERT_TRUE(px6_GetTextLineSize2("Width", &f, &kBox, DT_SINGLELINE, 0, &w, &h));
    // Flag 0x4 makes the export read the text as WCHARs. A braced list fits WCHAR whatever its
    // underlying type is, which an L literal would not.
    const WCHAR wide[] = {'W', 'i', 'd', 't', 'h', 0};
    ASSERT_TRUE(px6_GetTextLineSize2(wide, &f, &kBox, DT_SINGLELINE, 0x4, &ww, &wh));
    EXPECT_GT(w, 20);
    EXPECT_GT(h, 15);
    EXPECT_EQ(w, ww);
    EXPECT_EQ(h, wh);
    // Two lines are twice the height; the face-name form builds the same font.
    ASSERT_TRUE(px6_GetTextLineSize2("Width\nWidth", &f, &kBox, 0, 0, &w2, &h2));
    EXPECT_EQ(h2, 2 * h);
    EXPECT_EQ(w2, w);
    // The height is positive because the face-name form compared below takes 20 as a cell height;
    // with -20 the two sizes would differ.
    const LOGFONTA cell = TextFont(20);
    ASSERT_TRUE(px6_GetTextLineSize2("Width", &cell, &kBox, 0, 0, &w, &h));
    ASSERT_TRUE(px6_GetTextLineSize("Width", "DejaVu Sans", 20, &kBox, 0, 0, &w2, &h2));
    EXPECT_EQ(w2, w);
    EXPECT_EQ(h2, h);
}

TEST(TextExports, OneBitColourZeroClearsExactlyTheTextBits) {
    const LOGFONTA f = TextFont();
    // (160 + 7) / 8 gives 20 bytes of pixels, and 2 more bytes of padding make a stride of 22, so
    // code that assumes tightly packed rows fails.
    const uint32_t W = 160, H = 48, stride = (W + 7) / 8 + 2;
    // Colour 1 can only be seen on zeros and colour 0 only on ones, hence the opposite fills.
    std::vector<uint8_t> set(stride * H, 0), cleared(stride * H, 0xFF);
    ASSERT_TRUE(px6_DrawTextOn1Bit2(set.data(), W, H, stride, kText, &f, &kBox, 0, 0, 1));
    ASSERT_TRUE(px6_DrawTextOn1Bit2(cleared.data(), W, H, stride, kText, &f, &kBox, 0, 0, 0));
    int textBits = 0;
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            // The leftmost pixel is the highest bit of its byte: x = 10 is in byte 1, shifted down
            // by 7 - 2 = 5.
            const bool s = (set[y * stride + x / 8] >> (7 - x % 8)) & 1;
            const bool c = (cleared[y * stride + x / 8] >> (7 - x % 8)) & 1;
            textBits += s;
            // A text pixel must read 1 in the first image and 0 in the second, and a background
            // pixel the reverse, so both a missed and a stray bit are caught.
            EXPECT_EQ(s, !c) << x << "," << y;
        }
    // Without a minimum of ink, a draw that did nothing would pass the comparison above.
    EXPECT_GT(textBits, 30);
    // The text matches the RGB draw's text pixels.
    const std::vector<bool> text = TextPixels(W, H, kBox, 0);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x)
            EXPECT_EQ(((set[y * stride + x / 8] >> (7 - x % 8)) & 1) != 0, text[y * W + x]);
}

TEST(TextExports, RgbCompositingAndTransparency) {
    const LOGFONTA f = TextFont();
    const uint32_t W = 160, H = 48;
    const std::vector<bool> text = TextPixels(W, H, kBox, 0);
    const uint32_t colour = 0x00336699;  // byte 0 = 0x99
    const struct {
        // Passed to px6_SetTextTransparency, where 1 is opaque and 0 leaves the image as it was.
        // Values outside 0 to 1 are expected to be clamped: 2.0 acts as 1.0 and -1.0 as 0.
        double set;
        uint32_t alpha;  // trunc(255 x the stored transparency)
    } cases[] = {{1.0, 255}, {0.5, 127}, {2.0, 255}, {-1.0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        pxtest::ScopedTransparency t(c.set);
        for (DWORD swap : {0u, 1u}) {
            TextImage img(W, H, 3);
            img.Randomise(7);
            TextImage before = img;
            ASSERT_TRUE(px6_DrawTextOnRGB2(img.Data(), W, H, img.stride, kText, &f, &kBox, 0, swap, colour));
            // The lowest byte of the colour goes to the first byte of the pixel; flag 1 exchanges
            // bytes 0 and 2 and leaves the middle one in place.
            const uint8_t want[3] = {static_cast<uint8_t>(swap ? 0x33 : 0x99), 0x66,
                                     static_cast<uint8_t>(swap ? 0x99 : 0x33)};
            for (uint32_t y = 0; y < H; ++y)
                for (uint32_t x = 0; x < W; ++x)
                    for (int k = 0; k < 3; ++k) {
                        const uint32_t p = before.At(x, y)[k];
                        // The division truncates, and the test wants exactly that result. For
                        // colour byte 153 over 100 at alpha 127: (153 x 127 + 100 x 128) / 255 =
                        // 32231 / 255, which gives 126.
                        const uint32_t expected = text[y * W + x] ? (want[k] * c.alpha + p * (255 - c.alpha)) / 255 : p;
                        ASSERT_EQ(img.At(x, y)[k], expected) << x << "," << y << " byte " << k;
                    }
        }
    }
}

TEST(TextExports, GreyMaskScaledByTransparency) {
    const LOGFONTA f = TextFont();
    const uint32_t W = 160, H = 48;
    TextImage full(W, H, 3, 0), half(W, H, 3, 0);
    // Drawn at transparency 1, white on black leaves the coverage itself in each byte, so this
    // image serves as the grey mask for the second draw.
    ASSERT_TRUE(px6_DrawTextOnRGB2(full.Data(), W, H, full.stride, kText, &f, &kBox, 0, 0x40, 0xFFFFFF));
    {
        pxtest::ScopedTransparency t(0.5);
        ASSERT_TRUE(px6_DrawTextOnRGB2(half.Data(), W, H, half.stride, kText, &f, &kBox, 0, 0x40, 0xFFFFFF));
    }
    int partial = 0;
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            const uint8_t g = full.At(x, y)[0];
            partial += g > 0 && g < 255;
            // The scaled coverage is truncated, not rounded: 255 becomes 127 and 101 becomes 50.
            ASSERT_EQ(half.At(x, y)[0], static_cast<uint8_t>(g * 0.5)) << x << "," << y;
        }
#ifdef PX6_WIN32_STANDIN
    // The stand-in renders grey glyphs at the default quality (the real
    // system's choice depends on its settings).
    EXPECT_GT(partial, 0) << "a grey mask has edge coverage";
#endif
}

TEST(TextExports, RgbaTreatments) {
    const LOGFONTA f = TextFont();
    const uint32_t W = 160, H = 48;
    const std::vector<bool> text = TextPixels(W, H, kBox, 0);
    const uint32_t colour = 0x80102030;  // top byte 0x80
    // Created after the mask was taken, since TextPixels needs a transparency of 1.
    pxtest::ScopedTransparency t(0.6);
    const uint32_t a = static_cast<uint32_t>(255 * 0.6);
    // The colour in the order of the pixel bytes, lowest byte first. Its top byte, 0x80, differs
    // from the alpha of 153 that the transparency gives, so the test can tell which of the two was
    // stored.
    const uint8_t c[3] = {0x30, 0x20, 0x10};
    // Bits 0x8 and 0x10 in all four combinations. 0 blends the colour and stores the transparency
    // as alpha, 0x8 replaces only the alpha, 0x10 replaces colour and alpha without blending, and
    // both together blend the colour and keep the old alpha.
    for (DWORD treatment : {0x0u, 0x8u, 0x10u, 0x18u}) {
        SCOPED_TRACE(treatment);
        TextImage img(W, H, 4);
        img.Randomise(11);
        TextImage before = img;
        ASSERT_TRUE(px6_DrawTextOnRGBA2(img.Data(), W, H, img.stride, kText, &f, &kBox, 0, treatment, colour));
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x) {
                const uint8_t* p = before.At(x, y);
                const uint8_t* q = img.At(x, y);
                // Starts as the old pixel, so any byte that the chosen treatment does not set must
                // come back unchanged.
                uint8_t want[4] = {p[0], p[1], p[2], p[3]};
                if (text[y * W + x]) {
                    switch (treatment) {
                        case 0x0:
                        case 0x18:
                            for (int k = 0; k < 3; ++k) want[k] = static_cast<uint8_t>((c[k] * a + p[k] * (255 - a)) / 255);
                            if (treatment == 0) want[3] = static_cast<uint8_t>(a);
                            break;
                        case 0x8: want[3] = 0x80; break;
                        default:
                            std::memcpy(want, c, 3);
                            want[3] = 0x80;
                            break;
                    }
                } else if (treatment == 0x10 && !std::equal(q, q + 4, p)) {
                    // The text layer clears the background of its box.
                    std::memset(want, 0, 4);
                }
                // Under treatment 0x10 a background pixel may be either untouched or all zero,
                // because the test does not know how far the cleared box reaches. Under the other
                // treatments it must be untouched.
                ASSERT_TRUE(std::equal(q, q + 4, want)) << x << "," << y;
            }
    }
}

TEST(TextExports, EightBitMapsToThePalette) {
    const LOGFONTA f = TextFont();
    const uint32_t W = 160, H = 48;
    const std::vector<bool> text = TextPixels(W, H, kBox, 0);
    // RGBQUAD stores blue, green, red, so the last entry is red.
    const RGBQUAD palette[3] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 255, 0}};  // black, white, red
    TextImage img(W, H, 1);
    // Stripes five pixels wide: index 0 for x 0 to 4, 1 for x 5 to 9, and so on. Index 2 is not
    // used, so a 2 found after the draw can only come from the text.
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) *img.At(x, y) = (x / 5) % 2;
    TextImage before = img;
    ASSERT_TRUE(px6_DrawTextOn8Bit2(img.Data(), W, H, img.stride, kText, &f, &kBox, 0, 0, 2, palette, 3));
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) EXPECT_EQ(*img.At(x, y), text[y * W + x] ? 2 : *before.At(x, y));
}

TEST(TextExports, BottomUpRowsAndCentring) {
    const LOGFONTA f = TextFont();
    const uint32_t W = 160, H = 48;
    const RECT top{0, 0, 150, 30};
    TextImage down(W, H, 3, 0), up(W, H, 3, 0);
    ASSERT_TRUE(px6_DrawTextOnRGB2(down.Data(), W, H, down.stride, kText, &f, &top, 0, 0, 0xFFFFFF));
    ASSERT_TRUE(px6_DrawTextOnRGB2(up.Data(), W, H, up.stride, kText, &f, &top, 0, 0x2, 0xFFFFFF));
    // Whole rows are compared with their padding, which must still be zero in both images.
    EXPECT_EQ(up.Flipped(), down.bytes);
    // Centred: the ink moves by half the free space against the top-left draw.
    INT w = 0, h = 0;
    const RECT box{10, 4, 150, 46};
    ASSERT_TRUE(px6_GetTextLineSize2(kText, &f, &box, DT_SINGLELINE, 0, &w, &h));
    // Finds the leftmost column and topmost row that hold text. They need not be in the same
    // pixel, and both stay at INT32_MAX when nothing was drawn.
    auto inkOrigin = [&](UINT format) {
        const std::vector<bool> t = TextPixels(W, H, box, format);
        int left = INT32_MAX, topRow = INT32_MAX;
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x)
                if (t[y * W + x]) left = std::min<int>(left, x), topRow = std::min<int>(topRow, y);
        return std::make_pair(left, topRow);
    };
    const auto plain = inkOrigin(DT_SINGLELINE);
    // GDI honours DT_VCENTER only together with DT_SINGLELINE.
    const auto centred = inkOrigin(DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    // Comparing two ink positions cancels the gap between the text origin and its first ink. The
    // box is 140 wide, so a text measured at 60 would move by (140 - 60) / 2 = 40; the tolerance
    // of 1 absorbs rounding of an odd remainder.
    EXPECT_NEAR(centred.first - plain.first, ((box.right - box.left) - w) / 2.0, 1.0);
    EXPECT_NEAR(centred.second - plain.second, ((box.bottom - box.top) - h) / 2.0, 1.0);
}

TEST(TextExports, ClippingAndNoClip) {
    const uint32_t W = 160, H = 48;
    // Only 25 x 10 pixels, too small for text of this size, so there is ink to cut off.
    const RECT small{20, 10, 45, 20};
    for (UINT format : {0u, static_cast<UINT>(DT_NOCLIP)}) {
        const std::vector<bool> t = TextPixels(W, H, small, format);
        int outside = 0, inside = 0;
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x) {
                // The right and bottom edges are exclusive, as in GDI rectangles: x = 45 already
                // counts as outside.
                const bool in = x >= 20 && x < 45 && y >= 10 && y < 20;
                (in ? inside : outside) += t[y * W + x];
            }
        EXPECT_GT(inside, 0);
        if (format == DT_NOCLIP)
            EXPECT_GT(outside, 0);
        else
            EXPECT_EQ(outside, 0);
    }
}

TEST(TextExports, FaceNameFormsBuildTheFont) {
    const uint32_t W = 160, H = 48;
    LOGFONTA f = TextFont(16);
    // TextFont leaves this field at 0, while the face-name form is compared with a font that has
    // 0x30 here.
    f.lfPitchAndFamily = 0x30;
    TextImage a(W, H, 3, 0), b(W, H, 3, 0);
    ASSERT_TRUE(px6_DrawTextOnRGB2(a.Data(), W, H, a.stride, kText, &f, &kBox, 0, 0, 0xFFFFFF));
    ASSERT_TRUE(px6_DrawTextOnRGB(b.Data(), W, H, b.stride, kText, "DejaVu Sans", 16, &kBox, 0, 0, 0xFFFFFF));
    EXPECT_EQ(a.bytes, b.bytes);
    TextImage c(W, H, 4, 0), d(W, H, 4, 0);
    // The RGBA pair is drawn with 0x40, so the two forms must agree on the grey mask as well.
    ASSERT_TRUE(px6_DrawTextOnRGBA2(c.Data(), W, H, c.stride, kText, &f, &kBox, 0, 0x40, 0xFFFFFFFF));
    ASSERT_TRUE(px6_DrawTextOnRGBA(d.Data(), W, H, d.stride, kText, "DejaVu Sans", 16, &kBox, 0, 0x40, 0xFFFFFFFF));
    EXPECT_EQ(c.bytes, d.bytes);
}

}  // namespace
