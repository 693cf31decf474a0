// The four-point warp exports through the public header: results and
// refusals, the name errors are recorded under, the point mapping against
// OpenCV, and bands against one thread.
#include <gtest/gtest.h>
#include <px6.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api/api_test_support.h"
#include "support/test_platform.h"

namespace {

// Exercises the four-point warp, which maps one quadrilateral onto another, together with its
// convexity check and its single-point mapping. Tests warp a byte pattern between the shared
// corner lists and compare whole buffers, error codes or mapped points. Warp corners come in
// column order, top-left, bottom-left, top-right, bottom-right, while px6_PolygonIsConvex walks
// the outline, so the two kinds of list are not interchangeable. The last error, the error
// callback and the progress log carry state between calls, so the tests reset them where a later
// check depends on it.
std::vector<uint8_t> Pattern(uint32_t w, uint32_t h, uint32_t ch) {
    std::vector<uint8_t> v(static_cast<size_t>(w) * h * ch);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>((i * 29) ^ (i >> 5));
    return v;
}

// Written by the error callback and cleared by the test before each case.
std::string lastName;
// A null name becomes an empty string, since assigning a null pointer to a std::string is
// undefined.
void PX6_CALL NoteName(DWORD, const char* name, UINT_PTR) { lastName = name ? name : ""; }

const INT kRect[8] = {0, 0, 0, 49, 59, 0, 59, 49};     // top-left, bottom-left, top-right, bottom-right
// Same corner order as kRect, so the top-right corner (59, 0) pairs with (55, 8).
const INT kQuad[8] = {5, 3, 0, 45, 55, 8, 50, 40};

}  // namespace

TEST(PolygonWarpExports, RefusalsReturnFalseWithTheirCodes) {
    const uint32_t w = 60, h = 50;
    auto src = Pattern(w, h, 3);
    std::vector<uint8_t> dst(src.size(), 0);
    const RGBQUAD palette[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    // Top-left, top-right, bottom-left, bottom-right: the corners of kRect with the middle two
    // swapped. Read in column order the outline crosses itself, hence the not-convex code.
    const INT rowOrder[8] = {0, 0, 59, 0, 0, 49, 59, 49};
    const INT negative[8] = {-1, 0, 0, 49, 59, 0, 59, 49};
    // Source points must lie on a pixel: with a width of 60 the largest x is 59, so 60 is already
    // refused.
    const INT atWidth[8] = {0, 0, 0, 49, 60, 0, 59, 49};
    // Destination corners, in contrast, may lie far outside the image.
    const INT farDestination[8] = {-500, -400, -600, 900, 800, -300, 700, 1000};
    struct Case {
        const char* what;
        const uint8_t* src;
        uint8_t* dst;
        const INT* sp;
        const INT* dp;
        DWORD bpp;
        const RGBQUAD* palette;
        DWORD mode;
        DWORD code;
    } cases[] = {
        {"row order", src.data(), dst.data(), rowOrder, kRect, 24, nullptr, 0, PX_ERR_NOTCONVEX},
        {"row order destination", src.data(), dst.data(), kRect, rowOrder, 24, nullptr, 0, PX_ERR_NOTCONVEX},
        {"negative source point", src.data(), dst.data(), negative, kRect, 24, nullptr, 0, PX_ERR_BADARG},
        {"source point at the width", src.data(), dst.data(), atWidth, kRect, 24, nullptr, 0, PX_ERR_BADARG},
        {"NULL source", nullptr, dst.data(), kRect, kQuad, 24, nullptr, 0, PX_ERR_BADARG},
        {"NULL points", src.data(), dst.data(), nullptr, kQuad, 24, nullptr, 0, PX_ERR_BADARG},
        {"16 bits", src.data(), dst.data(), kRect, kQuad, 16, nullptr, 0, PX_ERR_BADARG},
        {"palette bicubic", src.data(), dst.data(), kRect, kQuad, 8, palette, 2, PX_ERR_BADARG},
        {"palette EWA", src.data(), dst.data(), kRect, kQuad, 8, palette, 3, PX_ERR_BADARG},
        {"far destination points", src.data(), dst.data(), kRect, farDestination, 24, nullptr, 1, 0},
        {"palette bilinear", src.data(), dst.data(), kRect, kQuad, 8, palette, 1, 0},
    };
    // The callback stays installed until it is replaced, so it is removed again after the loop.
    px6_SetErrorCallback(NoteName, 0);
    for (const Case& c : cases) {
        // Otherwise a case that reported no name would pass on the name left by the case before
        // it.
        lastName.clear();
        // The stride of w * 3 serves the 8-bit cases too; it is merely wider than their 60-byte
        // rows need.
        const BOOL ok = px6_PolygonWarpImage(c.src, w, h, w * 3, c.dst, w, h, w * 3, c.sp, c.dp, c.bpp, c.palette, 2,
                                             c.mode, PX6_NO_WORKER_THREADS);
        EXPECT_EQ(px6_GetLastError(), c.code) << c.what;
        EXPECT_EQ(ok, c.code == 0 ? TRUE : FALSE) << c.what;
        if (c.code) {
            // Errors carry the name of the Ex export even though the plain one was called.
            EXPECT_EQ(lastName, "px6_PolygonWarpImageEx") << c.what;
        }
    }
    px6_SetErrorCallback(nullptr, 0);
}

// Mapping a rectangle onto itself lands on whole pixels, so modes 0 to 2 must return the source
// exactly. Mode 7 must give the same bytes as mode 1.
TEST(PolygonWarpExports, IdentityModesAndModeSevenAsBilinear) {
    const uint32_t w = 60, h = 50;
    for (DWORD bpp : {24u, 32u}) {
        const uint32_t b = bpp / 8;
        const auto src = Pattern(w, h, b);
        for (DWORD mode : {0u, 1u, 2u}) {
            std::vector<uint8_t> dst(src.size(), 0);
            ASSERT_TRUE(px6_PolygonWarpImage(src.data(), w, h, w * b, dst.data(), w, h, w * b, kRect, kRect, bpp,
                                             nullptr, 0, mode, 0));
            EXPECT_EQ(dst, src) << bpp << " bits, mode " << mode;
        }
    }
    for (DWORD bpp : {8u, 24u, 32u}) {
        const uint32_t b = bpp / 8;
        const auto src = Pattern(w, h, b);
        std::vector<uint8_t> one(src.size(), 9), seven(src.size(), 9);
        ASSERT_TRUE(px6_PolygonWarpImage(src.data(), w, h, w * b, one.data(), w, h, w * b, kRect, kQuad, bpp,
                                         nullptr, 0, 1, 0));
        ASSERT_TRUE(px6_PolygonWarpImage(src.data(), w, h, w * b, seven.data(), w, h, w * b, kRect, kQuad, bpp,
                                         nullptr, 0, 7, 0));
        EXPECT_EQ(one, seven) << bpp;
        // Two calls that both left the buffer at 9 would also be equal, so this proves that
        // something was written.
        EXPECT_NE(one, std::vector<uint8_t>(src.size(), 9));
    }
}

TEST(PolygonWarpExports, ConvexityAndGetPointRefusals) {
    // Walks the outline from (0, 0) along the top edge and down the right side. The reverse walk
    // below encloses the same square but is refused, so direction matters as well as shape.
    const INT square[8] = {0, 0, 10, 0, 10, 10, 0, 10};
    const INT backwards[8] = {0, 0, 0, 10, 10, 10, 10, 0};
    EXPECT_TRUE(px6_PolygonIsConvex(square, 4));
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_FALSE(px6_PolygonIsConvex(backwards, 4));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_NOTCONVEX);
    EXPECT_FALSE(px6_PolygonIsConvex(nullptr, 4));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // Two points cannot form a bend, and the check accepts them rather than treating the short
    // count as a bad argument.
    EXPECT_TRUE(px6_PolygonIsConvex(square, 2));

    const INT rowOrder[8] = {0, 0, 59, 0, 0, 49, 59, 49};
    const double in[2] = {10, 10};
    // Starts at 5 so that the -1 expected after the refusal can only have been written by the
    // call.
    double out[2] = {5, 5};
    EXPECT_FALSE(px6_PolygonWarpGetPoint(rowOrder, kQuad, in, out, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_NOTCONVEX);
    EXPECT_EQ(out[0], -1);
    EXPECT_EQ(out[1], -1);
    EXPECT_FALSE(px6_PolygonWarpGetPoint(kRect, kQuad, nullptr, out, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // Corners map onto corners.
    const double corner[2] = {59, 0};
    ASSERT_TRUE(px6_PolygonWarpGetPoint(kRect, kQuad, corner, out, 0));
    EXPECT_NEAR(out[0], 55, 1e-9);
    EXPECT_NEAR(out[1], 8, 1e-9);
}

TEST(PolygonWarpExports, GetPointAgreesWithOpenCv) {
    const std::string py = "/usr/bin/python3";
    if (std::system((py + " -c 'import numpy, cv2' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "needs /usr/bin/python3 with numpy and cv2";
    // The second case swaps the quadrilaterals of the first, the third maps a point outside its
    // source corners, and the fourth is a plain scaling by 3 and 2 that takes (4, 6) to (12, 12).
    struct Case {
        INT from[8], to[8];
        double x, y;
    } cases[] = {
        {{0, 0, 0, 49, 59, 0, 59, 49}, {5, 3, 0, 45, 55, 8, 50, 40}, 17.25, 33.5},
        {{5, 3, 0, 45, 55, 8, 50, 40}, {0, 0, 0, 49, 59, 0, 59, 49}, 30, 20},
        {{20, 10, 8, 70, 90, 15, 100, 60}, {40, 30, 10, 200, 250, 0, 300, 180}, -12.5, 140},
        {{0, 0, 0, 10, 10, 0, 10, 10}, {0, 0, 0, 20, 30, 0, 30, 20}, 4, 6},
    };
    const std::string dir = pxtest::MakeTempFolder("px6warp");
    ASSERT_FALSE(dir.empty());
    {
        // The enclosing block closes the stream, which flushes the list before the script reads
        // it.
        std::ofstream list(dir + "/list");
        // 17 significant digits are enough for a double to survive the trip through text
        // unchanged.
        list.precision(17);
        for (const Case& c : cases) {
            // Each line holds 18 numbers: eight source coordinates, eight destination coordinates
            // and the point.
            for (INT v : c.from) list << v << " ";
            for (INT v : c.to) list << v << " ";
            list << c.x << " " << c.y << "\n";
        }
    }
    const std::string script = std::string(PX6_TEST_DATA_DIR) + "/../geometry/warp_reference.py";
    ASSERT_EQ(std::system((py + " " + script + " points " + dir + "/list " + dir + "/out").c_str()), 0);
    // Two doubles per case, x then y, which the script writes as raw 8-byte values.
    std::vector<double> ref(2 * (sizeof cases / sizeof cases[0]));
    std::ifstream(dir + "/out", std::ios::binary).read(reinterpret_cast<char*>(ref.data()), static_cast<std::streamsize>(ref.size() * 8));
    for (size_t k = 0; k < sizeof cases / sizeof cases[0]; ++k) {
        const double in[2] = {cases[k].x, cases[k].y};
        double out[2];
        ASSERT_TRUE(px6_PolygonWarpGetPoint(cases[k].from, cases[k].to, in, out, 0)) << k;
        // The tolerance is relative but never below 1e-6: a reference of 300 allows 3e-4, one of
        // 0.5 allows 1e-6.
        EXPECT_NEAR(out[0], ref[2 * k], 1e-6 * std::max(1.0, std::fabs(ref[2 * k]))) << k;
        EXPECT_NEAR(out[1], ref[2 * k + 1], 1e-6 * std::max(1.0, std::fabs(ref[2 * k + 1]))) << k;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST(PolygonWarpExportsPool, BandsEqualOneThread) {
    px6_Initialize(nullptr);
    const uint32_t w = 160, h = 240;
    // Corners name the outermost pixels, so they end at w - 1 = 159 and h - 1 = 239.
    const INT src[8] = {0, 0, 0, 239, 159, 0, 159, 239};
    const INT dst[8] = {30, 10, 0, 230, 150, 40, 120, 200};
    const auto image = Pattern(w, h, 4);
    for (DWORD mode : {0u, 1u, 2u, 3u}) {
        std::vector<uint8_t> pooled(image.size(), 3), single(image.size(), 3);
        ASSERT_TRUE(px6_PolygonWarpImage(image.data(), w, h, w * 4, pooled.data(), w, h, w * 4, src, dst, 32,
                                         nullptr, 0, mode, 0));
        // Same call without worker threads; any seam or rounding difference between bands would
        // show up as unequal bytes.
        ASSERT_TRUE(px6_PolygonWarpImage(image.data(), w, h, w * 4, single.data(), w, h, w * 4, src, dst, 32,
                                         nullptr, 0, mode, PX6_NO_WORKER_THREADS));
        EXPECT_EQ(pooled, single) << mode;
        // Rules out the case where neither run touched its buffer.
        EXPECT_NE(pooled, std::vector<uint8_t>(image.size(), 3)) << mode;
    }
}

TEST(PolygonWarpExports, ProgressPerRowAndCancel) {
    const uint32_t w = 60, h = 50;
    const auto src = Pattern(w, h, 3);
    std::vector<uint8_t> dst(src.size(), 0);
    pxtest::ScopedProgressLog progress;
    ASSERT_TRUE(px6_PolygonWarpImage(src.data(), w, h, w * 3, dst.data(), w, h, w * 3, kRect, kQuad, 24, nullptr, 0,
                                     1, PX6_NO_WORKER_THREADS));
    // One call per destination row, numbered from 0, so the last one reports (49, 50).
    ASSERT_EQ(progress.log.calls.size(), h);
    EXPECT_EQ(progress.log.calls.back(), std::make_pair(h - 1, h));
    // The log keeps growing across calls, so it is emptied to count only the cancelled run.
    progress.log.calls.clear();
    progress.log.cancelAfter = 3;
    EXPECT_FALSE(px6_PolygonWarpImage(src.data(), w, h, w * 3, dst.data(), w, h, w * 3, kRect, kQuad, 24, nullptr,
                                      0, 0, PX6_NO_WORKER_THREADS));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
    // Three calls pass and the fourth cancels, so the remaining 46 rows are never reported.
    EXPECT_EQ(progress.log.calls.size(), 4u);
}
