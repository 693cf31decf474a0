// 1-bit and palette resizes through their exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "geometry/resize_test_support.h"
#include "px6.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Rounds up to whole bytes: 13 pixels take 2 bytes, 16 also take 2.
uint32_t PackedStride(uint32_t w) { return (w + 7) / 8; }

// The same seed gives the same bits on every platform. The padding bits at the end of a row are
// random too, so a comparison must stop at the width.
Bytes RandomBits(uint32_t w, uint32_t h, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes v(static_cast<size_t>(PackedStride(w)) * h);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

// Every pixel set where pattern(x, y) is true.
template <typename Pattern>
Bytes Bits(uint32_t w, uint32_t h, Pattern&& pattern) {
    // Starting from zero keeps the padding bits clear. Pixel 0 of a row is the top bit of its
    // first byte.
    Bytes v(static_cast<size_t>(PackedStride(w)) * h, 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            if (pattern(x, y)) v[y * PackedStride(w) + x / 8] |= static_cast<uint8_t>(0x80 >> (x & 7));
    return v;
}

// Pixel 10 is in byte 1 at shift 5, counted from the top bit down.
bool BitOf(const Bytes& v, uint32_t stride, uint32_t x, uint32_t y) { return (v[y * stride + x / 8] >> (7 - x % 8)) & 1; }

TEST(OneBitResize, BoxThresholdCountsSetBitsAs255) {
    // 2 x 2 blocks holding 2 and 3 set bits: means 127 and 191 against
    // threshold 128.
    const Bytes two = Bits(2, 2, [](uint32_t x, uint32_t) { return x == 0; });
    const Bytes three = Bits(2, 2, [](uint32_t x, uint32_t y) { return x == 0 || y == 0; });
    // A row of one pixel owns only bit 7. Both calls share this byte, so the second starts from
    // the 0x7F the first left and reaches 0xFF by setting that one bit.
    Bytes out(1, 0x7F);
    ASSERT_TRUE(px6_ResizeImage1(two.data(), 2, 2, 1, out.data(), 1, 1, 1, 128, PX6_RESIZE_BOX, 0));
    EXPECT_EQ(out[0], 0x7F);  // bit 7 cleared, the others kept
    ASSERT_TRUE(px6_ResizeImage1(three.data(), 2, 2, 1, out.data(), 1, 1, 1, 128, PX6_RESIZE_BOX, 0));
    EXPECT_EQ(out[0], 0xFF);
    // At equal sizes each pixel keeps its own bit.
    const Bytes src = RandomBits(13, 5, 3);
    // Only 13 of the 16 bits in a row are pixels; the loop below leaves out the three padding
    // bits, which are random in the source and 0 here.
    Bytes same(src.size(), 0);
    ASSERT_TRUE(px6_ResizeImage1(src.data(), 13, 5, 2, same.data(), 13, 5, 2, 128, PX6_RESIZE_BOX, 0));
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 13; ++x) EXPECT_EQ(BitOf(same, 2, x, y), BitOf(src, 2, x, y)) << x << "," << y;
}

TEST(OneBitResize, GrayTablePathsAndGeneralPath) {
    struct Case {
        uint32_t sw, sh, dw, dh, flags;
        uint32_t setPerCell;  // cells of the pattern below
        uint8_t expected;
    };
    // Columns alternate set/clear, so every 2 x 2 cell has two set bits.
    const Case cases[] = {
        {64, 64, 32, 32, 0, 2, 128},  // 2 x 2 table: two of four -> 128
        {60, 60, 30, 30, 0, 2, 127},  // general path: 255 - 127.5
        {64, 64, 32, 32, 1, 2, 128},
        {60, 60, 30, 30, 1, 2, 127},
    };
    for (const Case& c : cases) {
        const Bytes src = Bits(c.sw, c.sh, [](uint32_t x, uint32_t) { return x % 2 == 0; });
        // The fill of 1 is not an expected value in any case, so a pixel left unwritten fails.
        Bytes out(static_cast<size_t>(c.dw) * c.dh, 1);
        ASSERT_TRUE(px6_ResizeImage1To8Gray(src.data(), c.sw, c.sh, PackedStride(c.sw), out.data(), c.dw, c.dh, c.dw,
                                            PX6_RESIZE_BOX, c.flags));
        for (uint8_t v : out) ASSERT_EQ(v, c.expected) << c.sw << " flags " << c.flags;
    }
    // 4 x 4 cells with all sixteen or fifteen bits set.
    struct Cell {
        // Clears the top left bit of each 4 x 4 cell, leaving fifteen set. 255 * 15 / 16 is
        // 239.06, yet 240 is expected here, and 15 when the flag is 0 and set bits count as dark.
        bool skipOne;
        uint32_t flags;
        uint8_t expected;
    };
    for (const Cell& c : {Cell{false, 0, 0}, Cell{false, 1, 255}, Cell{true, 0, 15}, Cell{true, 1, 240}}) {
        const Bytes src = Bits(16, 8, [&](uint32_t x, uint32_t y) { return !(c.skipOne && x % 4 == 0 && y % 4 == 0); });
        Bytes out(8, 1);
        ASSERT_TRUE(px6_ResizeImage1To8Gray(src.data(), 16, 8, 2, out.data(), 4, 2, 4, PX6_RESIZE_BOX, c.flags));
        for (uint8_t v : out) EXPECT_EQ(v, c.expected);
    }
}

TEST(OneBitResize, SpansEndingOnTheEdgeKeepTheirLastCell) {
    // At 13 -> 10 (and 7 -> 6) the last span's end rounds a hair past the
    // source; an all-set image must still give (nearly) 255 everywhere.
    for (uint32_t side : {13u, 7u}) {
        // The last of the ten spans over 13 pixels runs from 11.7 to 13: 0.3 of column 11 and the
        // whole of column 12. Losing column 12 would leave 0.3 / 1.3 of the weight, a value near
        // 59.
        const uint32_t dst = side == 13 ? 10 : 6;
        const Bytes src = Bits(side, side, [](uint32_t, uint32_t) { return true; });
        Bytes out(static_cast<size_t>(dst) * dst, 0);
        // With flag 1 a set bit counts as 255, so missing weight shows as a darker pixel.
        ASSERT_TRUE(px6_ResizeImage1To8Gray(src.data(), side, side, PackedStride(side), out.data(), dst, dst, dst,
                                            PX6_RESIZE_BOX, 1));
        for (uint8_t v : out) ASSERT_GE(v, 254) << side;  // 255 up to the rounding of the weights
        Bytes bits(static_cast<size_t>(PackedStride(dst)) * dst, 0);
        // The threshold is 250 and not 255 because the rounding of the weights may leave a full
        // cell slightly below 255.
        ASSERT_TRUE(px6_ResizeImage1(src.data(), side, side, PackedStride(side), bits.data(), dst, dst,
                                     PackedStride(dst), 250, PX6_RESIZE_BOX, 0));
        for (uint32_t y = 0; y < dst; ++y)
            for (uint32_t x = 0; x < dst; ++x) ASSERT_TRUE(BitOf(bits, PackedStride(dst), x, y)) << x << "," << y;
    }
}

TEST(OneBitResize, WideCellsAreTheIntegerMean) {
    // 8, 16 and 32 columns by 3 rows: value = 255 * count / cells truncated.
    for (uint32_t k : {8u, 16u, 32u}) {
        // Four cells across and two down, each k columns by 3 rows.
        const uint32_t sw = 4 * k, sh = 6, dw = 4, dh = 2;
        const Bytes src = RandomBits(sw, sh, k);
        Bytes out(dw * dh);
        ASSERT_TRUE(px6_ResizeImage1To8Gray(src.data(), sw, sh, PackedStride(sw), out.data(), dw, dh, dw, PX6_RESIZE_BOX, 1));
        for (uint32_t y = 0; y < dh; ++y)
            for (uint32_t x = 0; x < dw; ++x) {
                uint32_t n = 0;
                for (uint32_t r = 3 * y; r < 3 * y + 3; ++r)
                    for (uint32_t c = k * x; c < k * x + k; ++c) n += BitOf(src, PackedStride(sw), c, r);
                // Integer division, as the resize is expected to truncate: 13 set bits of 24 give
                // 3315 / 24 = 138.
                EXPECT_EQ(out[y * dw + x], 255 * n / (3 * k)) << k;
            }
    }
}

TEST(OneBitResize, GrayBoxAndBilinearMatchReference) {
    if (!pxtest::HaveNumpy()) GTEST_SKIP() << "python3 with numpy not available";
    // General box path against the reference port of the area rule on the
    // bits as 0/255 and against OpenCV's INTER_AREA on them (±1 each; 9 x 40
    // to 9 x 13 ends its last cell at 40.00000000000001, which once weighed
    // the last source row by 1e-14), bilinear against the reference port of
    // the bilinear rule (±1).
    struct Case {
        uint32_t sw, sh, dw, dh;
    };
    const Case cases[] = {{50, 37, 17, 11}, {33, 33, 10, 7}, {9, 40, 9, 13}, {100, 80, 30, 27}};
    pxtest::ReferenceBatch batch;
    std::vector<Bytes> sources, areas;
    // ids holds two entries per case, area at 2 * i and bilinear at 2 * i + 1; cvIds holds one per
    // case and stays empty without OpenCV.
    std::vector<size_t> ids, cvIds;
    const bool opencv = pxtest::HaveOpenCv();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        sources.push_back(RandomBits(c.sw, c.sh, 40 + static_cast<uint32_t>(i)));
        // The references work on bytes, so each bit becomes 0 or 255, in rows of sw bytes without
        // padding.
        Bytes expanded(static_cast<size_t>(c.sw) * c.sh);
        for (uint32_t y = 0; y < c.sh; ++y)
            for (uint32_t x = 0; x < c.sw; ++x) expanded[y * c.sw + x] = BitOf(sources.back(), PackedStride(c.sw), x, y) ? 255 : 0;
        ids.push_back(batch.Add("area", expanded, c.sw, c.sh, c.dw, c.dh, 1, size_t{c.dw} * c.dh));
        ids.push_back(batch.Add("bilinear", expanded, c.sw, c.sh, c.dw, c.dh, 1, size_t{c.dw} * c.dh));
        if (opencv) cvIds.push_back(batch.Add("cv-area", expanded, c.sw, c.sh, c.dw, c.dh, 1, size_t{c.dw} * c.dh));
    }
    // All requests are queued first and run together; the results are fetched by id only after
    // this.
    ASSERT_TRUE(batch.Run());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // The order has to match the order of the Add calls above, because m selects the reference
        // through ids[2 * i + m].
        const uint32_t methods[] = {PX6_RESIZE_BOX, PX6_RESIZE_BILINEAR};
        for (size_t m = 0; m < 2; ++m) {
            Bytes out(static_cast<size_t>(c.dw) * c.dh);
            ASSERT_TRUE(px6_ResizeImage1To8Gray(sources[i].data(), c.sw, c.sh, PackedStride(c.sw), out.data(), c.dw,
                                                c.dh, c.dw, methods[m], 1));
            const Bytes ref = batch.Result<uint8_t>(ids[2 * i + m]);
            for (size_t k = 0; k < out.size(); ++k)
                ASSERT_NEAR(out[k], ref[k], 1) << "case " << i << " method " << methods[m] << " at " << k;
            // OpenCV was asked for the area rule only, so there is nothing to compare the bilinear
            // output with.
            if (m != 0 || !opencv) continue;
            const Bytes area = batch.Result<uint8_t>(cvIds[i]);
            for (size_t k = 0; k < out.size(); ++k) ASSERT_NEAR(out[k], area[k], 1) << "case " << i << " at " << k;
        }
    }
}

// Takes red first, while RGBQUAD stores blue first and ends with a reserved byte.
RGBQUAD Quad(uint8_t r, uint8_t g, uint8_t b) { return RGBQUAD{b, g, r, 0}; }

TEST(PaletteResize, MeanColourThenFirstNearestEntry) {
    // Entries 1 and 3 are the same grey; mixes land on the first of them.
    const RGBQUAD palette[4] = {Quad(0, 0, 0), Quad(128, 128, 128), Quad(255, 255, 255), Quad(128, 128, 128)};
    // The left 2 x 2 cell holds two black and two white pixels, a mean of 127.5 whose nearest
    // entry is the grey 128. The right cell is entry 3 throughout, but entry 1 has the same colour
    // and comes first.
    const Bytes src = {0, 2, 3, 3, 2, 0, 3, 3};  // 4 x 2
    Bytes out(2, 9);
    ASSERT_TRUE(px6_ResizeImage8(src.data(), 4, 2, 4, out.data(), 2, 1, 2, palette, 4, PX6_RESIZE_BOX, 0));
    EXPECT_EQ(out, (Bytes{1, 1}));
    // Bilinear at other sizes matches too; at equal geometry the indices are copied.
    Bytes wide(8, 9);
    // The copy shows in the 3s: a search for the nearest colour would turn them into 1.
    ASSERT_TRUE(px6_ResizeImage8(src.data(), 4, 2, 4, wide.data(), 4, 2, 4, palette, 4, PX6_RESIZE_BILINEAR, 0));
    EXPECT_EQ(wide, src);
    Bytes half(2, 9);
    ASSERT_TRUE(px6_ResizeImage8(src.data(), 4, 2, 4, half.data(), 2, 1, 2, palette, 4, PX6_RESIZE_BILINEAR, 0));
    EXPECT_EQ(half, (Bytes{0, 1}));  // positions 0 and 2 of row 0: entries 0 and 3 -> 1
}

TEST(PaletteResize, BoxAndBilinearAreTheMeanColourThenItsNearestEntry) {
    if (!pxtest::HaveNumpy()) GTEST_SKIP() << "python3 with numpy not available";
    // The 24-bit outputs against the reference area and bilinear rules on
    // the indices expanded through the palette (±1: the sums run in another
    // order); the index outputs are the first nearest entry of those
    // colours, exactly. 40 entries, some repeated, indices drawn from 48, so
    // that indices past the count read black.
    std::mt19937 rng(7);
    RGBQUAD palette[256] = {};
    // Entries 12, 25 and 38 repeat entries 7, 20 and 33, which makes ties for the nearest search.
    // The order in which the three draws of a colour are evaluated is up to the compiler, but no
    // check depends on the colours themselves.
    for (uint32_t i = 0; i < 40; ++i)
        palette[i] = i % 13 == 12 ? palette[i - 5] : Quad(rng() & 0xFF, rng() & 0xFF, rng() & 0xFF);
    const uint32_t sw = 37, sh = 29, dw = 11, dh = 8;
    Bytes src(size_t{sw} * sh);
    // Indices 40 .. 47 occur on purpose; they lie past the colour count given to px6_ResizeImage8.
    for (uint8_t& v : src) v = static_cast<uint8_t>(rng() % 48);
    Bytes expanded(src.size() * 3);
    for (size_t i = 0; i < src.size(); ++i) {
        // Indices past the count are expanded as black, so the reference sees what the resize is
        // expected to read.
        const RGBQUAD e = src[i] < 40 ? palette[src[i]] : RGBQUAD{};
        expanded[3 * i] = e.rgbRed, expanded[3 * i + 1] = e.rgbGreen, expanded[3 * i + 2] = e.rgbBlue;
    }
    pxtest::ReferenceBatch batch;
    const size_t area = batch.Add("area", expanded, sw, sh, dw, dh, 3, size_t{dw} * dh * 3);
    const size_t bilinear = batch.Add("bilinear", expanded, sw, sh, dw, dh, 3, size_t{dw} * dh * 3);
    ASSERT_TRUE(batch.Run());
    const std::pair<uint32_t, size_t> methods[] = {{PX6_RESIZE_BOX, area}, {PX6_RESIZE_BILINEAR, bilinear}};
    for (const auto& [method, id] : methods) {
        // px6_ResizeImage8To24 takes no colour count, so the entries from 40 up have to be black
        // in the table itself to give the same picture.
        RGBQUAD full[256] = {};
        std::copy(palette, palette + 40, full);
        Bytes rgb(size_t{dw} * dh * 3), index(size_t{dw} * dh);
        ASSERT_TRUE(px6_ResizeImage8To24(src.data(), sw, sh, sw, rgb.data(), dw, dh, dw * 3, full, method, 0));
        ASSERT_TRUE(px6_ResizeImage8(src.data(), sw, sh, sw, index.data(), dw, dh, dw, palette, 40, method, 0));
        const Bytes ref = batch.Result<uint8_t>(id);
        for (size_t k = 0; k < rgb.size(); ++k) ASSERT_NEAR(rgb[k], ref[k], 1) << "method " << method << " at " << k;
        // The search starts from the 24-bit output of the library and not from the reference, so
        // the ±1 allowed above does not blur this exact check.
        for (size_t k = 0; k < index.size(); ++k) {
            uint32_t best = 0, bestDistance = UINT32_MAX;
            for (uint32_t e = 0; e < 40; ++e) {
                // The bytes are promoted to int, so the differences may be negative; the largest
                // squared distance is 3 * 255 * 255 = 195075.
                const int dr = palette[e].rgbRed - rgb[3 * k], dg = palette[e].rgbGreen - rgb[3 * k + 1],
                          db = palette[e].rgbBlue - rgb[3 * k + 2];
                const auto distance = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
                // Strictly less keeps the lowest index among equally near entries, which the
                // repeated colours put to the test.
                if (distance < bestDistance) best = e, bestDistance = distance;
            }
            ASSERT_EQ(index[k], best) << "method " << method << " at " << k;
        }
    }
}

TEST(PaletteResize, TwentyFourBitOrderAndIndicesPastTheCount) {
    // px6_ResizeImage8To24 reads a palette of 256 entries.
    RGBQUAD palette[256] = {};
    palette[0] = Quad(10, 20, 30);
    palette[1] = Quad(200, 100, 50);
    // Four equal pixels have entry 1 as their mean under either method, so only the order of the
    // channels can differ.
    const Bytes src = {1, 1, 1, 1};
    for (uint32_t method : {PX6_RESIZE_BOX, PX6_RESIZE_BILINEAR}) {
        Bytes rgb(3), bgr(3);
        // The last argument picks the byte order: 0 writes red first, 1 writes blue first.
        ASSERT_TRUE(px6_ResizeImage8To24(src.data(), 2, 2, 2, rgb.data(), 1, 1, 3, palette, method, 0));
        ASSERT_TRUE(px6_ResizeImage8To24(src.data(), 2, 2, 2, bgr.data(), 1, 1, 3, palette, method, 1));
        EXPECT_EQ(rgb, (Bytes{200, 100, 50}));
        EXPECT_EQ(bgr, (Bytes{50, 100, 200}));
    }
    // An index at or above the colour count reads as black.
    const RGBQUAD grey[3] = {Quad(0, 0, 0), Quad(255, 255, 255), Quad(60, 60, 60)};
    // Index 200 is far past the three colours. Read as black it matches entry 0 exactly, and the
    // result is 0.
    const Bytes high = {200, 200, 200, 200};
    Bytes out(1, 9);
    ASSERT_TRUE(px6_ResizeImage8(high.data(), 2, 2, 2, out.data(), 1, 1, 1, grey, 3, PX6_RESIZE_BOX, 0));
    EXPECT_EQ(out[0], 0);
}

// What the callback below writes to: the calls in the order they came, and the answer it gives to
// each. An answer of 0 asks the routine to stop.
struct ProgressLog {
    std::vector<std::pair<DWORD, DWORD>> calls;
    int answer = 1;
};

// The user value carries the address of a ProgressLog, which has to stay alive for as long as the
// callback is set.
int PX6_CALL LogProgress(DWORD done, DWORD total, UINT_PTR user) {
    auto* log = reinterpret_cast<ProgressLog*>(user);
    log->calls.emplace_back(done, total);
    return log->answer;
}

TEST(OneBitPaletteResizeProgress, EveryRowReportedAndCancelKeepsTheRowsWritten) {
    // 32 x 16 sources to 8 x 4 destinations of one byte per pixel (1-bit
    // destinations: one byte per row), every routine that reports: calls
    // (y, 4) after each row; an answer of 0 stops after the first row with
    // 14, rows 1 to 3 untouched.
    const uint32_t sw = 32, sh = 16, dw = 8, dh = 4;
    const Bytes bits = RandomBits(sw, sh, 3);
    Bytes indices(size_t{sw} * sh);
    // The multiplication comes first, so the remainder is 0 .. 4 and each index stays within the
    // five colours used.
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(i * 7 % 5);
    RGBQUAD palette[256] = {};
    // i reaches 4, so the channels stay within a byte: red goes up to 200 and blue down to 55.
    for (uint32_t i = 0; i < 5; ++i) palette[i] = Quad(static_cast<uint8_t>(50 * i), 0, static_cast<uint8_t>(255 - 50 * i));
    Bytes rgb(size_t{sw} * sh * 3);
    // The first pixel is 00 0D 1A, the same three bytes as the 0x000D1A passed to the masked
    // 3-byte resize.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 13);
    using Call = std::function<BOOL(Bytes&)>;
    // rowBytes sizes the destination and marks where row 1 begins. Each call captures the sources
    // by reference and gets only the destination as its argument.
    const struct {
        const char* name;
        size_t rowBytes;
        Call call;
    } cases[] = {
        {"1-bit box", 1, [&](Bytes& d) { return px6_ResizeImage1(bits.data(), sw, sh, PackedStride(sw), d.data(), dw, dh, 1, 128, PX6_RESIZE_BOX, 0); }},
        {"1-bit bilinear", 1, [&](Bytes& d) { return px6_ResizeImage1(bits.data(), sw, sh, PackedStride(sw), d.data(), dw, dh, 1, 128, PX6_RESIZE_BILINEAR, 0); }},
        {"gray box table", dw, [&](Bytes& d) { return px6_ResizeImage1To8Gray(bits.data(), sw, sh, PackedStride(sw), d.data(), dw, dh, dw, PX6_RESIZE_BOX, 0); }},
        {"gray box general", dw, [&](Bytes& d) { return px6_ResizeImage1To8Gray(bits.data(), sw - 3, sh, PackedStride(sw), d.data(), dw, dh, dw, PX6_RESIZE_BOX, 0); }},
        {"gray bilinear", dw, [&](Bytes& d) { return px6_ResizeImage1To8Gray(bits.data(), sw, sh, PackedStride(sw), d.data(), dw, dh, dw, PX6_RESIZE_BILINEAR, 0); }},
        {"palette box", dw, [&](Bytes& d) { return px6_ResizeImage8(indices.data(), sw, sh, sw, d.data(), dw, dh, dw, palette, 5, PX6_RESIZE_BOX, 0); }},
        {"palette bilinear", dw, [&](Bytes& d) { return px6_ResizeImage8(indices.data(), sw, sh, sw, d.data(), dw, dh, dw, palette, 5, PX6_RESIZE_BILINEAR, 0); }},
        {"palette to 24", 3 * dw, [&](Bytes& d) { return px6_ResizeImage8To24(indices.data(), sw, sh, sw, d.data(), dw, dh, 3 * dw, palette, PX6_RESIZE_BOX, 0); }},
        {"masked palette", dw, [&](Bytes& d) { return px6_Resize8Masked(indices.data(), sw, sh, sw, d.data(), dw, dh, dw, palette, 5, 2); }},
        {"masked 3-byte", 3 * dw, [&](Bytes& d) { return px6_ResizeImageMasked(rgb.data(), sw, sh, 3 * sw, d.data(), dw, dh, 3 * dw, 0x000D1A, 3, 0); }},
    };
    ProgressLog log;
    // Set once for all cases; the loop changes the log, not the callback.
    px6_SetCallback(LogProgress, reinterpret_cast<UINT_PTR>(&log));
    for (const auto& c : cases) {
        log.calls.clear();
        log.answer = 1;
        Bytes dst(c.rowBytes * dh, 0xAB);
        EXPECT_TRUE(c.call(dst)) << c.name;
        EXPECT_EQ(log.calls, (std::vector<std::pair<DWORD, DWORD>>{{0, dh}, {1, dh}, {2, dh}, {3, dh}})) << c.name;
        log.calls.clear();
        log.answer = 0;
        // The successful run has overwritten the buffer, so it needs the fill again before the
        // rows after a cancel can be checked.
        std::fill(dst.begin(), dst.end(), 0xAB);
        EXPECT_FALSE(c.call(dst)) << c.name;
        EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_CANCELLED)) << c.name;
        // After the answer 0 the routine must not call again.
        EXPECT_EQ(log.calls.size(), 1u) << c.name;
        // Everything from the second row on must still hold the fill value.
        EXPECT_EQ(Bytes(dst.begin() + c.rowBytes, dst.end()), Bytes(c.rowBytes * (dh - 1), 0xAB)) << c.name;
    }
    // The log is a local variable, so the callback must be removed before it goes out of scope.
    // The loop uses EXPECT and not ASSERT, so a failed check still reaches this line.
    px6_SetCallback(nullptr, 0);
}

TEST(OneBitPaletteResizeErrors, RefusedArgumentsAndMethods) {
    const Bytes src(64, 0x55);
    Bytes dst(256, 0);
    const RGBQUAD palette[2] = {Quad(0, 0, 0), Quad(255, 255, 255)};
    // Serves two purposes: a palette that really has the 300 entries claimed for it, and a table
    // long enough for the calls that read 256.
    std::vector<RGBQUAD> big(300, Quad(1, 2, 3));
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to this pointer. The third argument is the
        // palette of two entries and the fourth the one of 300.
        BOOL (*call)(const Bytes&, Bytes&, const RGBQUAD*, const RGBQUAD*);
    };
    const Case cases[] = {
        {"1-bit nearest", [](const Bytes& s, Bytes& d, const RGBQUAD*, const RGBQUAD*) {
             return px6_ResizeImage1(s.data(), 16, 8, 2, d.data(), 8, 4, 1, 128, PX6_RESIZE_NEAREST, 0); }},
        {"1-bit box enlarging", [](const Bytes& s, Bytes& d, const RGBQUAD*, const RGBQUAD*) {
             // The height shrinks from 8 to 4 but the width grows from 8 to 16; enlarging in one
             // direction is enough for the box method to refuse.
             return px6_ResizeImage1(s.data(), 8, 8, 1, d.data(), 16, 4, 2, 128, PX6_RESIZE_BOX, 0); }},
        {"1-bit box short destination stride", [](const Bytes& s, Bytes& d, const RGBQUAD*, const RGBQUAD*) {
             // A row of 16 pixels needs 2 bytes and the stride gives 1.
             return px6_ResizeImage1(s.data(), 32, 8, 4, d.data(), 16, 4, 1, 128, PX6_RESIZE_BOX, 0); }},
        {"gray box zero width", [](const Bytes& s, Bytes& d, const RGBQUAD*, const RGBQUAD*) {
             return px6_ResizeImage1To8Gray(s.data(), 16, 8, 2, d.data(), 0, 4, 8, PX6_RESIZE_BOX, 0); }},
        {"gray box short stride", [](const Bytes& s, Bytes& d, const RGBQUAD*, const RGBQUAD*) {
             return px6_ResizeImage1To8Gray(s.data(), 16, 8, 2, d.data(), 8, 4, 7, PX6_RESIZE_BOX, 0); }},
        {"gray bilinear short stride", [](const Bytes& s, Bytes& d, const RGBQUAD*, const RGBQUAD*) {
             // 20 pixels of a byte each do not fit a stride of 19.
             return px6_ResizeImage1To8Gray(s.data(), 16, 8, 2, d.data(), 20, 4, 19, PX6_RESIZE_BILINEAR, 0); }},
        {"gray filter short stride", [](const Bytes& s, Bytes& d, const RGBQUAD*, const RGBQUAD*) {
             // The source is at fault here: 16 pixels take 2 bytes and its stride is 1.
             return px6_ResizeImage1To8Gray(s.data(), 16, 8, 1, d.data(), 8, 4, 8, 1, 0); }},
        {"gray area method", [](const Bytes& s, Bytes& d, const RGBQUAD*, const RGBQUAD*) {
             return px6_ResizeImage1To8Gray(s.data(), 16, 8, 2, d.data(), 8, 4, 8, PX6_RESIZE_AREA, 0); }},
        {"palette filter method", [](const Bytes& s, Bytes& d, const RGBQUAD* p, const RGBQUAD*) {
             return px6_ResizeImage8(s.data(), 8, 8, 8, d.data(), 4, 4, 4, p, 2, 3, 0); }},
        {"palette bicubic", [](const Bytes& s, Bytes& d, const RGBQUAD* p, const RGBQUAD*) {
             return px6_ResizeImage8(s.data(), 8, 8, 8, d.data(), 4, 4, 4, p, 2, PX6_RESIZE_BICUBIC, 0); }},
        {"palette 300 colours", [](const Bytes& s, Bytes& d, const RGBQUAD*, const RGBQUAD* b) {
             // The table really has 300 entries, so the refusal concerns the count alone.
             return px6_ResizeImage8(s.data(), 8, 8, 8, d.data(), 4, 4, 4, b, 300, PX6_RESIZE_BOX, 0); }},
        {"palette NULL", [](const Bytes& s, Bytes& d, const RGBQUAD*, const RGBQUAD*) {
             return px6_ResizeImage8(s.data(), 8, 8, 8, d.data(), 4, 4, 4, nullptr, 2, PX6_RESIZE_BILINEAR, 0); }},
        {"palette box zero height", [](const Bytes& s, Bytes& d, const RGBQUAD* p, const RGBQUAD*) {
             return px6_ResizeImage8(s.data(), 8, 8, 8, d.data(), 4, 0, 4, p, 2, PX6_RESIZE_BOX, 0); }},
        // px6_ResizeImage8To24 reads a palette of 256 entries.
        {"24-bit row of 3 x width", [](const Bytes& s, Bytes& d, const RGBQUAD*, const RGBQUAD* b) {
             // The stride of 4 counts pixels, but a row of four takes 12 bytes.
             return px6_ResizeImage8To24(s.data(), 8, 8, 8, d.data(), 4, 4, 4, b, PX6_RESIZE_BILINEAR, 0); }},
        {"24-bit box row of 3 x width", [](const Bytes& s, Bytes& d, const RGBQUAD*, const RGBQUAD* b) {
             // One byte short of the 12 a row needs.
             return px6_ResizeImage8To24(s.data(), 8, 8, 8, d.data(), 4, 4, 11, b, PX6_RESIZE_BOX, 0); }},
        {"24-bit nearest", [](const Bytes& s, Bytes& d, const RGBQUAD*, const RGBQUAD* b) {
             // The stride of 12 is right, which leaves the method as the reason for the refusal.
             return px6_ResizeImage8To24(s.data(), 8, 8, 8, d.data(), 4, 4, 12, b, PX6_RESIZE_NEAREST, 0); }},
    };
    for (const Case& c : cases) {
        // Filled anew for each case, so that a write by one call is not blamed on the next.
        std::fill(dst.begin(), dst.end(), 0xAB);
        EXPECT_FALSE(c.call(src, dst, palette, big.data())) << c.what;
        EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG)) << c.what;
        // A refused call must leave all 256 bytes alone, not only those of its own rows.
        for (uint8_t b : dst) ASSERT_EQ(b, 0xAB) << c.what;
    }
}

}  // namespace
