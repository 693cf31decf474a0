// The shift-table and texture Add exports through the public header: their
// refusals and codes, the chain left as it was, and whole images processed.
#include <gtest/gtest.h>
#include <px6.h>

#include <cstdint>
#include <vector>

namespace {

// The px6_ calls work on one shared transform chain, so what one test leaves there would leak into
// the next. Each test declares this guard first: the chain is emptied on entry, and again on any
// exit, including the early return of a failed ASSERT.
struct ChainScope {
    ChainScope() { px6_ClearAllTransforms(); }
    ~ChainScope() { px6_ClearAllTransforms(); }
};

// Makes a one-byte-per-pixel image with no row padding, so the stride equals w. Values wrap at
// 256: pixel (47, 35) is 329 + 455 = 784, stored as 16.
std::vector<uint8_t> Pattern(uint32_t w, uint32_t h) {
    std::vector<uint8_t> v(static_cast<size_t>(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) v[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(x * 7 + y * 13);
    return v;
}

// Infers the chain's length from the transformed bounding box. This holds only while the chain
// contains nothing but offsets of 1: one such offset gives a minX of -1, which is returned as 1.
size_t ChainLength(uint32_t w, uint32_t h) {
    // Each offset of 1 in the chain moves the box's left edge by 1.
    double minX, minY, maxX, maxY;
    EXPECT_TRUE(px6_GetTransformDimensions(static_cast<LONG>(w), static_cast<LONG>(h), &minX, &minY, &maxX, &maxY));
    return static_cast<size_t>(-minX);
}

}  // namespace

TEST(XformExports, RefusalsAndTheirCodes) {
    ChainScope chain;
    // The one known entry that every refused call below must leave in place. It is an ASSERT
    // because the final count of 1 means nothing without it.
    ASSERT_TRUE(px6_AddOffsetTransform(50, 40, 1, 0, 0));
    // A real buffer for the two bump map rows with a zero dimension, so that the dimension is
    // their only bad argument.
    const uint8_t map[4] = {1, 2, 3, 4};
    struct Case {
        const char* what;
        // The lambdas capture nothing and so convert to plain function pointers. The map therefore
        // has to come in as a parameter, which most rows ignore.
        BOOL (*add)(const uint8_t*);
        DWORD code;
    };
    // A zero scale in the marble and displacement rows reports out of memory, while the other bad
    // arguments report PX_ERR_BADARG. The zig-zag rows cover no teeth, more teeth than the width
    // of 400, and 12 / 4 = 3 pixels per cycle.
    const Case cases[] = {
        {"line slice zero size", [](const uint8_t*) { return px6_AddLineSliceTransform(0, 10, 1, 2, 0); }, PX_ERR_BADARG},
        {"wave zero size", [](const uint8_t*) { return px6_AddWaveTransform(10, 0, 5, 1, 0); }, PX_ERR_BADARG},
        {"zig-zag teeth 0", [](const uint8_t*) { return px6_AddZigZagTransform(400, 10, 5, 0, 0); }, PX_ERR_BADARG},
        {"zig-zag teeth 500", [](const uint8_t*) { return px6_AddZigZagTransform(400, 10, 5, 500, 0); }, PX_ERR_BADARG},
        {"zig-zag cycle 3", [](const uint8_t*) { return px6_AddZigZagTransform(12, 10, 5, 4, 0); }, PX_ERR_BADARG},
        {"marble x scale 0", [](const uint8_t*) { return px6_AddMarbleTransform(10, 10, 1, 0, 4); }, PX_ERR_OUTOFMEMORY},
        {"marble y scale 0", [](const uint8_t*) { return px6_AddMarbleTransform(10, 10, 1, 4, 0); }, PX_ERR_OUTOFMEMORY},
        {"marble zero size", [](const uint8_t*) { return px6_AddMarbleTransform(0, 10, 1, 4, 4); }, PX_ERR_BADARG},
        {"displacement scale 0",
         [](const uint8_t*) { return px6_AddPerlinDisplacementTransform(10, 10, 1, 4, 0); }, PX_ERR_OUTOFMEMORY},
        {"bump map NULL",
         [](const uint8_t*) { return px6_AddBumpMapDisplacementTransform(10, 10, 1, nullptr, 2, 2); }, PX_ERR_BADARG},
        {"bump map zero width",
         [](const uint8_t* m) { return px6_AddBumpMapDisplacementTransform(10, 10, 1, m, 0, 2); }, PX_ERR_BADARG},
        {"bump map zero height",
         [](const uint8_t* m) { return px6_AddBumpMapDisplacementTransform(10, 10, 1, m, 2, 0); }, PX_ERR_BADARG},
        {"glass block width 0",
         [](const uint8_t*) { return px6_AddGlassBlockTransform(10, 10, 0, 4, 1, 1, FALSE, 1, 1, 1); }, PX_ERR_BADARG},
        {"polygon 2 points",
         [](const uint8_t*) {
             const LONG pts[] = {0, 0, 9, 9};
             return px6_AddPolygonTransform(10, 10, pts, 2, 0);
         },
         PX_ERR_BADARG},
        {"polygon on a line",
         [](const uint8_t*) {
             // Three points pass a check on the count, but (0,0), (4,4) and (9,9) all lie on y = x
             // and enclose no area.
             const LONG pts[] = {0, 0, 4, 4, 9, 9};
             return px6_AddPolygonTransform(10, 10, pts, 3, 7);
         },
         PX_ERR_BADARG},
        {"polygon NULL", [](const uint8_t*) { return px6_AddPolygonTransform(10, 10, nullptr, 4, 0); }, PX_ERR_BADARG},
        {"glass block zero size",
         [](const uint8_t*) { return px6_AddGlassBlockTransform(10, 0, 4, 4, 1, 1, FALSE, 1, 1, 1); }, PX_ERR_BADARG},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.add(map)) << c.what;
        // Read straight after the refused call, before another export can replace the code.
        EXPECT_EQ(px6_GetLastError(), c.code) << c.what;
    }
    // Checked once, after all the refusals. The left edge is still moved by the single offset, so
    // no refused call cleared the chain.
    EXPECT_EQ(ChainLength(50, 40), 1u);
}

TEST(XformExports, EveryKindAddsAndProcesses) {
    ChainScope chain;
    const uint32_t w = 48, h = 36;
    const auto src = Pattern(w, h);
    const uint8_t fill = 0;
    std::vector<uint8_t> bump(16 * 16);
    // 37 is odd, so i * 37 modulo 256 takes each byte value exactly once over the 256 map entries.
    for (size_t i = 0; i < bump.size(); ++i) bump[i] = static_cast<uint8_t>(i * 37);
    struct Case {
        const char* what;
        bool (*add)(const uint8_t* bump);
        // True where the parameters must reproduce the source exactly; otherwise the output has to
        // differ from it.
        bool identity;
    };
    const Case cases[] = {
        {"line slice at the centre", [](const uint8_t*) { return !!px6_AddLineSliceTransform(48, 35, 17, 17, 0); },
         true},
        {"wave", [](const uint8_t*) { return !!px6_AddWaveTransform(48, 36, 10, 2, 3); }, false},
        {"zig-zag", [](const uint8_t*) { return !!px6_AddZigZagTransform(48, 36, 10, 4, 1); }, false},
        {"marble", [](const uint8_t*) { return !!px6_AddMarbleTransform(48, 36, 1, 6, 3); }, false},
        {"displacement", [](const uint8_t*) { return !!px6_AddPerlinDisplacementTransform(48, 36, 3, 6, 6); },
         false},
        {"bump map", [](const uint8_t* b) { return !!px6_AddBumpMapDisplacementTransform(48, 36, 2, b, 16, 16); },
         false},
        {"glass block plain",
         [](const uint8_t*) { return !!px6_AddGlassBlockTransform(48, 36, 8, 8, 2, 0, FALSE, 1, 0.2, 0); }, true},
        {"polygon rows",
         [](const uint8_t*) {
             const LONG pts[] = {10, 2, 40, 5, 30, 33, 4, 20};
             return !!px6_AddPolygonTransform(48, 36, pts, 4, 2);
         },
         false},
        {"glass block", [](const uint8_t*) { return !!px6_AddGlassBlockTransform(48, 36, 8, 8, 2, 2, FALSE, 0.5, 0.2, 0.02); },
         false},
    };
    for (const Case& c : cases) {
        // Without this the transforms would pile up, and an identity case that follows a wave or a
        // marble could not give back the source.
        px6_ClearAllTransforms();
        ASSERT_TRUE(c.add(bump.data())) << c.what;
        EXPECT_EQ(px6_GetLastError(), 0u) << c.what;
        // The line slice case is on a 48 x 35 image (odd height).
        const uint32_t hh = c.identity && c.what[0] == 'l' ? 35 : h;
        // Filled with 9, so that in an identity case a pixel that was never written shows up as a
        // difference from the source.
        std::vector<uint8_t> dst(static_cast<size_t>(w) * hh, 9);
        ASSERT_TRUE(px6_TransformProcess(src.data(), w, hh, 1, w, dst.data(), w, 0, &fill, 0)) << c.what;
        // Rows are contiguous, so a shorter image is a prefix of the source: the line slice case
        // compares 48 * 35 = 1680 of the 1728 bytes.
        const std::vector<uint8_t> same(src.begin(), src.begin() + static_cast<ptrdiff_t>(dst.size()));
        if (c.identity) {
            EXPECT_EQ(dst, same) << c.what;
        } else {
            // Shows only that the transform had an effect; the exact pixels are not checked here.
            EXPECT_NE(dst, same) << c.what;
        }
    }
}
