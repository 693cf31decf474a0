// The bit-level overlays against a per-pixel reference on random bits, for
// every width from 1 to 70 and positions that fall on and off byte
// boundaries, partly and wholly outside the bottom image.
#include <gtest/gtest.h>

#include "px6/px6_errors.h"

#include <cstdint>
#include <random>
#include <vector>

#include "compose/overlay_engine.h"
#include "core/thread_state.h"
#include "support/test_support.h"

namespace {

// Pixels run from the high bit down: x 10 is byte 1, shifted by 5. There is no bounds check, so
// callers must pass coordinates already known to lie inside the image.
int GetBit(const std::vector<uint8_t>& img, uint32_t stride, int64_t x, int64_t y) {
    return (img[y * stride + (x >> 3)] >> (7 - (x & 7))) & 1;
}
// The mask for x 10 is 0x80 >> 2 = 0x20. The other seven bits of the byte keep their values.
void SetBit(std::vector<uint8_t>& img, uint32_t stride, int64_t x, int64_t y, int v) {
    uint8_t& b = img[y * stride + (x >> 3)];
    const uint8_t m = static_cast<uint8_t>(0x80 >> (x & 7));
    b = v ? (b | m) : (b & ~m);
}
// The even pixel is the high half of its byte, so x 3 reads the low half of byte 1.
int GetNibble(const std::vector<uint8_t>& img, uint32_t stride, int64_t x, int64_t y) {
    const uint8_t b = img[y * stride + (x >> 1)];
    return (x & 1) ? (b & 0x0F) : (b >> 4);
}
// The value must be 0 to 15, as GetNibble returns; a larger one would spill into the neighbouring
// pixel or lose its top bits.
void SetNibble(std::vector<uint8_t>& img, uint32_t stride, int64_t x, int64_t y, int v) {
    uint8_t& b = img[y * stride + (x >> 1)];
    b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | v) : static_cast<uint8_t>((b & 0x0F) | (v << 4));
}

// The generator is passed by reference, so successive buffers differ while the whole run still
// repeats from one seed.
std::vector<uint8_t> RandomBytes(size_t n, std::mt19937& rng) {
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

// What one bottom bit becomes: kind 0 copy/paint by flags, 1 rop, 2 masked.
int Combine(int kind, uint32_t code, int d, int s) {
    // Bit 3 asks for a vertical flip, which the caller handles, so it is removed first: 9 acts as
    // 1. The operands are 0 or 1, which lets logical not stand for bit inversion.
    if (kind == 1) {
        switch (code & ~8u) {
            case 1: return d & s;
            case 2: return d | s;
            case 3: return d ^ s;
            case 4: return !(d | s);
            case 5: return !(d & s);
            case 6: return !(d ^ s);
            default: return d;
        }
    }
    if (!(code & 1)) return s;  // copy
    // Code 1 paints the 0 bits of the top and code 3 its 1 bits; bits of the other value let the
    // bottom show through.
    const int paintValue = (code >> 1) & 1;
    return s == paintValue ? s : d;
}

struct Geometry {
    uint32_t bw, bh, bstride, tw, th, tstride;
    int x, y;
};

// The expected image is built one pixel at a time with no byte-level shortcuts, then compared with
// a single overlay call. Strides may exceed the row width and the spare bits are random, so a
// change to padding also fails the comparison.
void Run1BitCase(std::mt19937& rng, const Geometry& g, int kind, uint32_t code) {
    auto bottom = RandomBytes(static_cast<size_t>(g.bstride) * g.bh, rng);
    // The top and mask blocks end exactly at their last row's last byte, so
    // a read past them shows under the address sanitizer.
    const auto top = RandomBytes(static_cast<size_t>(g.tstride) * (g.th - 1) + (g.tw + 7) / 8, rng);
    const auto mask = RandomBytes(top.size(), rng);
    auto expected = bottom;
    // Masked overlays are never flipped here. For the others ty 0 reads top row th - 1.
    const bool flip = kind != 2 && (code & 8);
    for (int64_t Y = 0; Y < g.bh; ++Y)
        for (int64_t X = 0; X < g.bw; ++X) {
            // The signed 64-bit difference goes negative left of or above the top image; 32-bit
            // unsigned arithmetic would wrap to a large number instead.
            const int64_t tx = X - g.x, ty = Y - g.y;
            if (tx < 0 || ty < 0 || tx >= g.tw || ty >= g.th) continue;
            if (kind == 2 && !GetBit(mask, g.tstride, tx, ty)) continue;
            const int s = GetBit(top, g.tstride, tx, flip ? g.th - 1 - ty : ty);
            // Reading from expected while writing to it works because a bottom pixel is visited
            // only once, so its old value is still there.
            SetBit(expected, g.bstride, X, Y, Combine(kind, code, GetBit(expected, g.bstride, X, Y), s));
        }
    CPXImgOverlay overlay;
    BOOL ok;
    if (kind == 0)
        ok = overlay.Overlay1Bit(bottom.data(), g.bw, g.bh, g.bstride, top.data(), g.tw, g.th, g.tstride, g.x, g.y,
                                 code);
    else if (kind == 1)
        ok = overlay.Overlay1BitRop(bottom.data(), g.bw, g.bh, g.bstride, top.data(), g.tw, g.th, g.tstride, g.x,
                                    g.y, code);
    else
        ok = overlay.Overlay1BitMasked(bottom.data(), g.bw, g.bh, g.bstride, top.data(), g.tw, g.th, g.tstride,
                                       mask.data(), g.tstride, g.x, g.y, code);
    // A fatal assertion leaves only this helper, so the calling loops go on to the remaining
    // cases.
    ASSERT_TRUE(ok);
    ASSERT_EQ(bottom, expected) << "kind " << kind << " code " << code << " top " << g.tw << "x" << g.th
                                << " bottom " << g.bw << "x" << g.bh << " at " << g.x << "," << g.y;
}

// The x range runs from -tw - 10 to bw + 9 and y from -th - 1 to bh, so tops fall inside, across
// an edge and wholly outside. With bw 16 and tw 8, x is -18 to 25. Heights are at least 1, which
// the th - 1 in the buffer sizes relies on.
Geometry RandomGeometry(std::mt19937& rng, uint32_t topWidth, uint32_t pixelsPerByte) {
    Geometry g;
    g.tw = topWidth;
    g.th = 1 + rng() % 4;
    g.bw = 1 + rng() % 90;
    g.bh = 1 + rng() % 5;
    g.tstride = (g.tw + pixelsPerByte - 1) / pixelsPerByte + rng() % 2;
    g.bstride = (g.bw + pixelsPerByte - 1) / pixelsPerByte + rng() % 3;
    g.x = static_cast<int>(rng() % (g.bw + g.tw + 20)) - static_cast<int>(g.tw) - 10;
    g.y = static_cast<int>(rng() % (g.bh + g.th + 2)) - static_cast<int>(g.th) - 1;
    return g;
}

TEST(OneBitOverlay, CopyPaintRopAndMaskMatchPerPixelReference) {
    std::mt19937 rng(2024);
    const uint32_t paintFlags[] = {0, 1, 3, 8, 9, 11};
    // Codes 9 to 14 are the operations 1 to 6 with the flip bit added, just as paint flags 8, 9
    // and 11 repeat 0, 1 and 3.
    const uint32_t rops[] = {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14};
    for (uint32_t tw = 1; tw <= 70; ++tw) {
        for (int round = 0; round < 4; ++round) {
            Geometry g = RandomGeometry(rng, tw, 8);
            if (round == 0) g.x = 8 * static_cast<int>(rng() % 3);  // byte-aligned fast path
            for (uint32_t f : paintFlags) Run1BitCase(rng, g, 0, f);
            for (uint32_t r : rops) Run1BitCase(rng, g, 1, r);
            for (uint32_t f : {0u, 1u, 3u}) Run1BitCase(rng, g, 2, f);
        }
    }
}

TEST(OneBitOverlay, RopOutsideOneToSixChangesNothingAndSucceeds) {
    std::vector<uint8_t> bottom(8, 0x5A), top(8, 0xFF);
    const auto before = bottom;
    // Only bit 3 is ignored when the operation is chosen. So 15 reduces to 7 and 8 to 0, and 0x13
    // stays unknown although its low bits read 3.
    for (uint32_t rop : {7u, 8u, 15u, 16u, 0x13u}) {
        CPXImgOverlay overlay;
        EXPECT_TRUE(overlay.Overlay1BitRop(bottom.data(), 16, 4, 2, top.data(), 16, 4, 2, 0, 0, rop));
        EXPECT_EQ(overlay.error, 0u);
        EXPECT_EQ(bottom, before);
    }
}

TEST(OneBitOverlay, NullOrSharedImagesFailAndEmptyOverlapSucceeds) {
    std::vector<uint8_t> a(8), b(8);
    // Separate objects keep an error from one refusal out of the next check. The last call places
    // the top at column 16, just past the bottom image.
    CPXImgOverlay o1, o2, o3, o4;
    EXPECT_FALSE(o1.Overlay1Bit(a.data(), 16, 4, 2, a.data(), 16, 4, 2, 0, 0, 0));
    EXPECT_EQ(o1.error, PX_ERR_BADARG);
    EXPECT_FALSE(o2.Overlay1BitMasked(a.data(), 16, 4, 2, b.data(), 16, 4, 2, nullptr, 2, 0, 0, 0));
    EXPECT_EQ(o2.error, PX_ERR_BADARG);
    EXPECT_FALSE(o3.Overlay4Bit(nullptr, 16, 4, 8, b.data(), 16, 4, 8, 0, 0));
    EXPECT_EQ(o3.error, PX_ERR_BADARG);
    EXPECT_TRUE(o4.Overlay1BitRop(a.data(), 16, 4, 2, b.data(), 16, 4, 2, 16, 0, 3));
    EXPECT_EQ(o4.error, 0u);
}

TEST(OneBitOverlay, CancelEndsWith14AfterTheFirstRow) {
    pxtest::ProgressLog log;
    log.cancelAfter = 0;
    SetProgressCallback(&pxtest::LogProgress, reinterpret_cast<UINT_PTR>(&log));
    std::vector<uint8_t> bottom(8, 0), top(8, 0xFF);
    CPXImgOverlay overlay;
    EXPECT_FALSE(overlay.Overlay1Bit(bottom.data(), 16, 4, 2, top.data(), 16, 4, 2, 0, 0, 0));
    // The log is a local variable, so the callback must be removed before the test returns. The
    // single report, row 0 of 4, comes after that row has been written.
    SetProgressCallback(nullptr, 0);
    EXPECT_EQ(overlay.error, PX_ERR_CANCELLED);
    EXPECT_EQ(bottom, (std::vector<uint8_t>{0xFF, 0xFF, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(log.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 4}}));
}

TEST(FourBitOverlay, CopyMatchesPerPixelReference) {
    std::mt19937 rng(99);
    for (uint32_t tw = 1; tw <= 70; ++tw) {
        for (int round = 0; round < 6; ++round) {
            Geometry g = RandomGeometry(rng, tw, 2);
            // An even x lines up whole bytes of two pixels. The other rounds may land on an odd x,
            // where the nibbles have to shift.
            if (round == 0) g.x = 2 * static_cast<int>(rng() % 4);  // whole-byte path
            auto bottom = RandomBytes(static_cast<size_t>(g.bstride) * g.bh, rng);
            const auto top = RandomBytes(static_cast<size_t>(g.tstride) * (g.th - 1) + (g.tw + 1) / 2, rng);
            auto expected = bottom;
            for (int64_t Y = 0; Y < g.bh; ++Y)
                for (int64_t X = 0; X < g.bw; ++X) {
                    const int64_t tx = X - g.x, ty = Y - g.y;
                    if (tx < 0 || ty < 0 || tx >= g.tw || ty >= g.th) continue;
                    SetNibble(expected, g.bstride, X, Y, GetNibble(top, g.tstride, tx, ty));
                }
            CPXImgOverlay overlay;
            ASSERT_TRUE(overlay.Overlay4Bit(bottom.data(), g.bw, g.bh, g.bstride, top.data(), g.tw, g.th, g.tstride,
                                            g.x, g.y));
            ASSERT_EQ(bottom, expected) << "top " << g.tw << "x" << g.th << " bottom " << g.bw << "x" << g.bh
                                        << " at " << g.x << "," << g.y;
        }
    }
}

TEST(FourBitOverlay, OddPositionMovesPixelsAcrossNibbles) {
    std::vector<uint8_t> bottom{0x00, 0x00, 0x00}, top{0xAB, 0xC0};
    CPXImgOverlay overlay;
    // Pixels A, B and C go to positions 1, 2 and 3: A takes the low half of byte 0, while B and C
    // fill byte 1.
    ASSERT_TRUE(overlay.Overlay4Bit(bottom.data(), 6, 1, 3, top.data(), 3, 1, 2, 1, 0));
    EXPECT_EQ(bottom, (std::vector<uint8_t>{0x0A, 0xBC, 0x00}));
}

}  // namespace
