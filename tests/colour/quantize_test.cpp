// The cube and octree quantisers and the palette mapper: exact small cases,
// invariants on random images, agreement with an independent Python port
// (tests/colour/quantize_reference.py), the refused calls, allocation
// failures and progress.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "colour/palette_map.h"
#include "colour/quantize_cube.h"
#include "colour/quantize_octree.h"
#include "core/scratch_alloc.h"
#include "px6/px6_errors.h"
#include "support/test_support.h"

namespace {

using Image = std::vector<uint8_t>;

Image FromColours(const std::vector<uint32_t>& rgb) {
    Image img;
    for (uint32_t c : rgb) {
        img.push_back(static_cast<uint8_t>(c >> 16));
        img.push_back(static_cast<uint8_t>(c >> 8));
        img.push_back(static_cast<uint8_t>(c));
    }
    return img;
}

uint32_t Rgb(const RGBQUAD& q) { return (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue; }

Image RandomImage(uint32_t pixels, uint32_t seed, uint32_t levels = 256) {
    std::mt19937 gen(seed);
    Image img(pixels * 3);
    for (auto& v : img) v = static_cast<uint8_t>((gen() % levels) * (255 / (levels - 1)));
    return img;
}

TEST(CubeQuantizer, ExactPalettes) {
    struct Case {
        const char* what;
        std::vector<uint32_t> pixels;
        uint32_t colors, found;
        std::vector<uint32_t> palette;  // the first entries; the rest must be 0
    } const cases[] = {
        // Post-order over children 7..0: the cube of the largest top bits first.
        {"three distinct cubes", {0x102030, 0xF0E0D0, 0x806040, 0x102030}, 256, 3, {0xF0E0D0, 0x806040, 0x102030}},
        {"one finest cube: rounded mean", {0x101010, 0x101013, 0x141010}, 256, 1, {0x111011}},
        {"one colour asked: rounded mean of all", {0x000000, 0xFF0000, 0x00FF00}, 1, 1, {0x555500}},
        // White climbs to the root; then (0, 0, 0) joins (8, 8, 8) in their
        // common level-4 cube, which is assigned before the root.
        {"the least populated cube merges first", {0x000000, 0x000000, 0x000000, 0xFFFFFF, 0x080808, 0x080808}, 2, 2,
         {0x030303, 0xFFFFFF}},
    };
    for (const Case& c : cases) {
        const Image img = FromColours(c.pixels);
        std::vector<RGBQUAD> pal(256, RGBQUAD{7, 7, 7, 99});
        CPXColorQuantizer q;
        const auto n = static_cast<uint32_t>(c.pixels.size());
        EXPECT_EQ(q.Quantize(img.data(), n, 1, n * 3, c.colors, pal.data(), 0), c.found) << c.what;
        EXPECT_EQ(q.error, 0u);
        for (uint32_t i = 0; i < c.colors; ++i) {
            const uint32_t want = i < c.palette.size() ? c.palette[i] : 0;
            EXPECT_EQ(Rgb(pal[i]), want) << c.what << " entry " << i;
            EXPECT_EQ(pal[i].rgbReserved, 99) << "rgbReserved is never written";
        }
        if (c.colors < 256) {
            EXPECT_EQ(Rgb(pal[c.colors]), 0x070707u) << "nothing past colors entries";
        }
    }
}

TEST(CubeQuantizer, ByteOrderAndFourBytePixels) {
    // Stored B, G, R with a fourth byte that must not count.
    const uint8_t bgra[] = {0x30, 0x20, 0x10, 0xAA, 0x30, 0x20, 0x10, 0x55};
    RGBQUAD pal[1];
    CPXColorQuantizer q;
    EXPECT_EQ(q.Quantize(bgra, 2, 1, 8, 1, pal, 3), 1u);
    EXPECT_EQ(Rgb(pal[0]), 0x102030u);
    CPXOctreeQuantizer o;
    EXPECT_EQ(o.Quantize(bgra, 2, 1, 8, 4, pal, 3), 1u);
    EXPECT_EQ(Rgb(pal[0]), 0x102030u);
}

TEST(CubeQuantizer, RefusedCalls) {
    const uint8_t px[3] = {1, 2, 3};
    RGBQUAD pal[4];
    struct Case {
        const char* what;
        const uint8_t* pixels;
        RGBQUAD* palette;
        uint32_t colors;
    } const cases[] = {{"NULL pixels", nullptr, pal, 4}, {"NULL palette", px, nullptr, 4}, {"no colour", px, pal, 0}};
    for (const Case& c : cases) {
        CPXColorQuantizer q;
        EXPECT_EQ(q.Quantize(c.pixels, 1, 1, 3, c.colors, c.palette, 0), 0u) << c.what;
        EXPECT_EQ(q.error, PX_ERR_BADARG) << c.what;
        CPXOctreeQuantizer o;
        EXPECT_EQ(o.Quantize(c.pixels, 1, 1, 3, c.colors, c.palette, 0), 0u) << c.what;
        EXPECT_EQ(o.error, PX_ERR_BADARG) << c.what;
    }
    uint8_t dst[1];
    std::vector<RGBQUAD> big(257);
    CPXColorQuantizer q;
    EXPECT_FALSE(q.MapImage(px, dst, 1, 1, 3, 1, 257, big.data(), 0));
    EXPECT_EQ(q.error, PX_ERR_BADARG) << "more than 256 entries";
    EXPECT_FALSE(q.MapImage(px, nullptr, 1, 1, 3, 1, 4, pal, 0));
    EXPECT_EQ(q.error, PX_ERR_BADARG);
}

TEST(CubeQuantizer, MapsAfterQuantizing) {
    // The same object quantises and then maps: its distance table survives.
    const Image img = RandomImage(64 * 8, 3);
    RGBQUAD pal[16];
    CPXColorQuantizer q;
    const uint32_t n = q.Quantize(img.data(), 64, 8, 192, 16, pal, 0);
    ASSERT_EQ(n, 16u);
    Image reused(64 * 8), fresh(64 * 8);
    q.dither = 1;
    ASSERT_TRUE(q.MapImage(img.data(), reused.data(), 64, 8, 192, 64, n, pal, 0));
    uint32_t err = 99;
    ASSERT_TRUE(px::MapToPalette(&err, img.data(), fresh.data(), 64, 8, 192, 64, n, pal, 1, 20, 0));
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(reused, fresh);
}

TEST(PaletteMapper, ExactMappings) {
    // A pixel halfway between two entries takes the lower index; a palette
    // holding every colour (distinct in the top five bits) reproduces the
    // image in both modes with every error 0; a limit of 0 maps to the
    // nearest entry even where diffusion would move it.
    RGBQUAD tie[2] = {{0, 0, 10, 0}, {0, 0, 20, 0}};  // red 10 and red 20
    const Image between = FromColours({0x0F0000});     // red 15: equally near both
    Image out(1, 9);
    uint32_t err;
    for (uint32_t dither : {0u, 1u}) {
        ASSERT_TRUE(px::MapToPalette(&err, between.data(), out.data(), 1, 1, 3, 1, 2, tie, dither, 20, 0));
        EXPECT_EQ(out[0], 0) << "a tie goes to the lower index";
    }

    const std::vector<uint32_t> colours = {0x000000, 0xFFFFFF, 0x808080, 0x20F040, 0xF80808};
    std::vector<uint32_t> pixels;
    for (int i = 0; i < 40; ++i) pixels.push_back(colours[(i * 7) % colours.size()]);
    const Image img = FromColours(pixels);
    RGBQUAD pal[5];
    for (size_t i = 0; i < 5; ++i)
        pal[i] = RGBQUAD{BYTE(colours[i]), BYTE(colours[i] >> 8), BYTE(colours[i] >> 16), 0};
    for (uint32_t dither : {0u, 1u}) {
        Image idx(40);
        ASSERT_TRUE(px::MapToPalette(&err, img.data(), idx.data(), 8, 5, 24, 8, 5, pal, dither, 20, 0));
        for (size_t i = 0; i < 40; ++i) EXPECT_EQ(colours[idx[i]], pixels[i]) << "dither " << dither << " at " << i;
    }
}

TEST(PaletteMapper, SerpentineRows) {
    // Row 1 runs right to left: with the simple diffusion its rightmost
    // pixel receives only the error from above, and the error travels left.
    // Row 1 runs right to left with the simple diffusion: its right pixel
    // (red 46) maps to red 0 with the error limited to 20, which makes the
    // middle pixel 46 + 20 / 2 = 56, nearer red 100. Run left to right, the
    // right pixel would be the one pushed over.
    RGBQUAD pal[2] = {{0, 0, 0, 0}, {0, 0, 100, 0}};  // red 0 and red 100
    const Image img = FromColours({0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000});
    const Image img2 = FromColours({0x000000, 0x000000, 0x000000, 0x000000, 0x2E0000, 0x2E0000});
    Image out(6);
    uint32_t err;
    ASSERT_TRUE(px::MapToPalette(&err, img.data(), out.data(), 3, 2, 9, 3, 2, pal, 0, 20, 0));
    EXPECT_EQ(out, (Image{0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(px::MapToPalette(&err, img2.data(), out.data(), 3, 2, 9, 3, 2, pal, 0, 20, 0));
    EXPECT_EQ(out, (Image{0, 0, 0, 0, 1, 0}));
}

// Runs the Python reference and returns its numbers.
class Reference {
public:
    bool Available() {
        return pxtest::HaveTool("/usr/bin/python3") &&
               pxtest::RunCommand("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1");
    }
    std::vector<int> Run(const std::string& args, const Image& img, const std::vector<uint8_t>& pal = {}) {
        Write(dir_.File("img.raw"), img);
        Write(dir_.File("pal.raw"), pal);
        std::string cmd = "/usr/bin/python3 " PX6_TEST_DATA_DIR "/../colour/quantize_reference.py " + args;
        for (const char* name : {"IMG", "PAL"}) {
            const auto at = cmd.find(name);
            if (at != std::string::npos) cmd.replace(at, 3, dir_.File(name[0] == 'I' ? "img.raw" : "pal.raw"));
        }
        EXPECT_TRUE(pxtest::RunCommand(cmd + " > " + dir_.File("out.txt"))) << cmd;
        std::ifstream in(dir_.File("out.txt"));
        std::vector<int> values;
        for (int v; in >> v;) values.push_back(v);
        return values;
    }

private:
    static void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    pxtest::TempDir dir_;
};

TEST(PaletteMapper, AgreesWithReference) {
    Reference ref;
    if (!ref.Available()) GTEST_SKIP() << "needs /usr/bin/python3 with numpy";
    const uint32_t w = 23, h = 9;
    struct Case {
        const char* what;
        Image img;
        uint32_t colors;
    } const cases[] = {
        {"random colours to 12", RandomImage(w * h, 11), 12},
        {"few levels to 5", RandomImage(w * h, 12, 4), 5},
        {"random colours to 1", RandomImage(w * h, 13), 1},
        {"random colours to 256", RandomImage(w * h, 14), 256},
    };
    for (const Case& c : cases) {
        std::vector<RGBQUAD> pal(c.colors);
        CPXColorQuantizer q;
        const uint32_t found = q.Quantize(c.img.data(), w, h, w * 3, c.colors, pal.data(), 0);
        const auto cube = ref.Run("cube " + std::to_string(w) + " " + std::to_string(h) + " " +
                                      std::to_string(c.colors) + " IMG",
                                  c.img);
        ASSERT_EQ(cube.size(), 1 + 3 * c.colors) << c.what;
        EXPECT_EQ(found, uint32_t(cube[0])) << c.what;
        std::vector<uint8_t> rawPal;
        for (uint32_t i = 0; i < c.colors; ++i) {
            EXPECT_EQ(pal[i].rgbRed, cube[1 + 3 * i]) << c.what << " entry " << i;
            EXPECT_EQ(pal[i].rgbGreen, cube[2 + 3 * i]) << c.what << " entry " << i;
            EXPECT_EQ(pal[i].rgbBlue, cube[3 + 3 * i]) << c.what << " entry " << i;
        }
        for (uint32_t i = 0; i < found; ++i) rawPal.insert(rawPal.end(), {pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue});

        for (uint32_t dither : {0u, 1u}) {
            for (uint32_t limit : {0u, 20u}) {
                Image idx(w * h);
                uint32_t err;
                ASSERT_TRUE(px::MapToPalette(&err, c.img.data(), idx.data(), w, h, w * 3, w, found, pal.data(),
                                             dither, limit, 0));
                const auto want = ref.Run("map " + std::to_string(w) + " " + std::to_string(h) + " " +
                                              std::to_string(dither) + " " + std::to_string(limit) + " IMG PAL",
                                          c.img, rawPal);
                EXPECT_EQ(std::vector<int>(idx.begin(), idx.end()), want)
                    << c.what << " dither " << dither << " limit " << limit;
            }
        }
        // Limit 0: the nearest entry of every pixel, by brute force. Cached
        // by 15-bit key, so pixels sharing a key share the first one's
        // answer: the brute force runs on the pixels with their low bits
        // of the first pixel of each key.
        Image keyed = c.img;
        std::vector<int> firstOfKey(32768, -1);
        for (uint32_t i = 0; i < w * h; ++i) {
            const int key = ((keyed[3 * i] >> 3) << 10) | ((keyed[3 * i + 1] >> 3) << 5) | (keyed[3 * i + 2] >> 3);
            if (firstOfKey[key] < 0) firstOfKey[key] = int(i);
            for (int k = 0; k < 3; ++k) keyed[3 * i + k] = c.img[3 * firstOfKey[key] + k];
        }
        Image idx(w * h);
        uint32_t err;
        ASSERT_TRUE(px::MapToPalette(&err, c.img.data(), idx.data(), w, h, w * 3, w, found, pal.data(), 1, 0, 0));
        const auto nearest = ref.Run("nearest " + std::to_string(w) + " " + std::to_string(h) + " IMG PAL", keyed,
                                     rawPal);
        EXPECT_EQ(std::vector<int>(idx.begin(), idx.end()), nearest) << c.what;
    }
}

TEST(OctreeQuantizer, AgreesWithReference) {
    Reference ref;
    if (!ref.Available()) GTEST_SKIP() << "needs /usr/bin/python3 with numpy";
    // 300 distinct colours into 256 and into a few, and a one-colour image.
    Image distinct;
    for (uint32_t i = 0; i < 300; ++i)
        distinct.insert(distinct.end(), {uint8_t(i * 37), uint8_t(i * 11 + (i >> 8)), uint8_t(i * 5)});
    struct Case {
        const char* what;
        Image img;
        uint32_t colors;
    } const cases[] = {
        {"300 colours to 256", distinct, 256},
        {"300 colours to 7", distinct, 7},
        {"random to 2", RandomImage(300, 21), 2},
        {"one colour", FromColours(std::vector<uint32_t>(300, 0x7B2C91)), 256},
    };
    for (const Case& c : cases) {
        std::vector<RGBQUAD> pal(256);
        CPXOctreeQuantizer o;
        const uint32_t found = o.Quantize(c.img.data(), 20, 15, 60, c.colors, pal.data(), 0);
        EXPECT_EQ(o.error, 0u);
        EXPECT_LE(found, c.colors) << c.what;
        const auto want = ref.Run("octree 20 15 " + std::to_string(c.colors) + " IMG", c.img);
        ASSERT_EQ(want.size(), 1 + 3 * size_t(want[0])) << c.what;
        EXPECT_EQ(found, uint32_t(want[0])) << c.what;
        for (uint32_t i = 0; i < found && 3 * i + 3 < want.size(); ++i)
            EXPECT_EQ(Rgb(pal[i]), uint32_t(want[1 + 3 * i] << 16 | want[2 + 3 * i] << 8 | want[3 + 3 * i]))
                << c.what << " entry " << i;
    }
}

TEST(PaletteFrontEnds, FewColoursReproduceExactly) {
    // No more colours than asked: both quantisers give back the image, and
    // no pixel maps to an entry past the colours found.
    const std::vector<uint32_t> colours = {0x000000, 0xFFFFFF, 0x804020, 0x2080F0, 0xF8F800, 0x10C010};
    std::vector<uint32_t> pixels;
    for (int i = 0; i < 12 * 7; ++i) pixels.push_back(colours[(i * 5 + i / 12) % colours.size()]);
    const Image img = FromColours(pixels);
    for (uint32_t flags : {0u, 4u}) {
        for (uint32_t dither : {0u, 1u}) {
            std::vector<RGBQUAD> pal(256);
            Image idx(12 * 7);
            uint32_t err = 99;
            ASSERT_TRUE(px::QuantizeToPalette(&err, img.data(), idx.data(), 12, 7, 36, 12, 256, pal.data(), dither,
                                              20, flags));
            EXPECT_EQ(err, 0u);
            uint32_t count = 0;
            ASSERT_TRUE(px::ComputePalette(&err, img.data(), 12, 7, 36, 256, pal.data(), &count, flags));
            EXPECT_EQ(count, colours.size());
            for (size_t i = 0; i < pixels.size(); ++i) {
                ASSERT_LT(idx[i], count) << "flags " << flags;
                EXPECT_EQ(Rgb(pal[idx[i]]), pixels[i]) << "flags " << flags << " dither " << dither << " at " << i;
            }
        }
    }
}

TEST(PaletteFrontEnds, AllocationFailuresAreReported) {
    // Every scratch allocation of the quantisers and the mapper refused in
    // turn: error 1, nothing left allocated (the leak checker watches).
    const Image img = RandomImage(16 * 16, 5);
    for (uint32_t flags : {0u, 4u}) {
        bool sawSuccess = false;
        for (int n = 1; n < 2000 && !sawSuccess; ++n) {
            px::gScratchAllocFailCountdown = n;
            std::vector<RGBQUAD> pal(8);
            Image idx(256);
            uint32_t err = 99;
            const bool ok =
                px::QuantizeToPalette(&err, img.data(), idx.data(), 16, 16, 48, 16, 8, pal.data(), 1, 20, flags);
            sawSuccess = ok && px::gScratchAllocFailCountdown.load() > 0;
            if (!sawSuccess) {
                EXPECT_EQ(err, PX_ERR_OUTOFMEMORY) << "flags " << flags << " allocation " << n;
            }
        }
        px::gScratchAllocFailCountdown = 0;
        EXPECT_TRUE(sawSuccess);
    }
}

TEST(PaletteFrontEnds, ProgressStagesAndRows) {
    const Image img = RandomImage(8 * 5, 8);
    RGBQUAD pal[4];
    {
        pxtest::ScopedProgressLogWith<SetProgressCallback> log;
        CPXColorQuantizer q;
        q.Quantize(img.data(), 8, 5, 24, 4, pal, 0);
        EXPECT_EQ(log.log.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}}));
    }
    {
        pxtest::ScopedProgressLogWith<SetProgressCallback> log;
        Image idx(40);
        uint32_t err;
        ASSERT_TRUE(px::QuantizeToPalette(&err, img.data(), idx.data(), 8, 5, 24, 8, 4, pal, 0, 20, 0));
        // The palette computation is silent; the mapping reports its rows.
        EXPECT_EQ(log.log.calls.size(), 5u);
        EXPECT_EQ(log.log.calls.back(), (std::pair<uint32_t, uint32_t>{4, 5}));
    }
    {
        pxtest::ScopedProgressLogWith<SetProgressCallback> log(1);
        CPXOctreeQuantizer o;
        EXPECT_EQ(o.Quantize(img.data(), 8, 5, 24, 4, pal, 0), 0u);
        EXPECT_EQ(o.error, PX_ERR_CANCELLED);
    }
    {
        pxtest::ScopedProgressLogWith<SetProgressCallback> log(2);
        Image idx(40, 0xEE);
        uint32_t err;
        EXPECT_FALSE(px::MapToPalette(&err, img.data(), idx.data(), 8, 5, 24, 8, 4, pal, 1, 20, 0));
        EXPECT_EQ(err, PX_ERR_CANCELLED);
        EXPECT_NE(idx[16], 0xEE) << "rows done stay written";
        EXPECT_EQ(idx[24], 0xEE);
    }
    {
        pxtest::ScopedProgressLogWith<SetProgressCallback> log;
        Image idx(40);
        OperationStatus st;
        ASSERT_TRUE(px::RGBTo8BitBestFit(img.data(), 8, 5, 24, idx.data(), 8, 4, pal, 0, st));
        EXPECT_EQ(log.log.calls.size(), 5u) << "one report per row";
    }
}

}  // namespace
