// The Canny detector: exact against the numpy port of edges_reference.py,
// close to OpenCV's and scikit-image's detectors on simple shapes, its
// frame, the small images, errors and progress.
#include "filters/edges/canny_edges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/simd.h"
#include "filters/edges/canny_rows.h"
#include "filters/edges/edges_reference.h"
#include "filters/gaussian_blur.h"
#include "px6.h"
#include "px6/px6_errors.h"
#include "support/test_support.h"

namespace {

// Three shapes on a background, a ramp and some noise: edges of several
// strengths and directions, and flat parts.
std::vector<uint8_t> MakeScene(uint32_t w, uint32_t h, uint32_t seed, int noise) {
    // The generator is seeded from the argument alone and std::mt19937 has a fixed sequence, so
    // registration and the test can each build the scene and get the same bytes.
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(static_cast<size_t>(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            int value = 40 + static_cast<int>(x) / 4;
            if (x > w / 6 && x < w / 2 && y > h / 5 && y < h * 3 / 5) value = 200;
            const int cx = static_cast<int>(w * 2 / 3), cy = static_cast<int>(h * 3 / 5), r = static_cast<int>(h / 5);
            const int ddx = static_cast<int>(x) - cx, ddy = static_cast<int>(y) - cy;
            if (ddx * ddx + ddy * ddy < r * r) value = 120;
            if (static_cast<int>(x) + static_cast<int>(y) < static_cast<int>(h / 4)) value = 250;
            // Noise 20 gives rng() % 41 - 20, so -20 to 20. The cast to int comes before the
            // subtraction, which would otherwise wrap in unsigned arithmetic.
            if (noise) value += static_cast<int>(rng() % (2 * noise + 1)) - noise;
            // The corner value 250 with +20 noise is 270 and is cut to 255; a bare cast to a byte
            // would wrap it to 14.
            v[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
        }
    return v;
}

// One run of the detector. options is passed on as the export's flags, and its bit 0 also makes
// RegisterPortCases supply a blurred image to the port.
struct CannyCase {
    uint32_t w, h, seed;
    int noise;
    double sigma, low, high;
    uint8_t options;
};

// The position in this table is the case's identity: PortName turns it into the key for both
// registration and lookup. The entries take in sigma 0, thresholds of 0, equal thresholds and a 4
// x 4 image.
const CannyCase kPortCases[] = {
    {41, 33, 1, 20, 0.0, 0.4, 0.9, 0},  {64, 48, 2, 6, 1.0, 0.4, 0.9, 0},  {64, 48, 3, 30, 1.5, 0.0, 0.7, 0},
    {50, 37, 4, 10, 0.8, 0.5, 1.0, 0},  {37, 50, 5, 40, 3.0, 0.3, 0.0, 0}, {9, 7, 6, 60, 2.0, 0.5, 0.5, 0},
    {4, 4, 7, 80, 0.5, 0.2, 0.6, 0},    {64, 48, 8, 12, 1.2, 0.4, 0.8, 1}, {45, 30, 9, 30, 2.5, 0.1, 0.9, 1},
};

std::string PortName(size_t i) { return "canny_port_" + std::to_string(i); }

// Gives the inside of a JSON object without braces, because RunAll adds the sample type, the size
// and the file names. Seventeen digits let a double survive the trip through text: 0.4 goes out as
// 0.40000000000000002 and is read back as the same value.
std::string PortJson(const CannyCase& c) {
    std::ostringstream j;
    j.precision(17);
    j << "\"op\": \"canny\", \"sigma\": " << c.sigma << ", \"low\": " << c.low << ", \"high\": " << c.high;
    return j.str();
}

// Runs during static initialisation, before a fixture has called px6_Initialize, so the blur is
// not computed here. It is left to prepare, which RunAll calls from inside a test.
bool RegisterPortCases() {
    for (size_t i = 0; i < std::size(kPortCases); ++i) {
        const CannyCase c = kPortCases[i];
        std::function<void(edgetest::RefCase&)> prepare;
        if (c.options & 1) {
            // The port smooths with the library's blur result.
            prepare = [c](edgetest::RefCase& rc) {
                rc.blurred.resize(rc.src.size());
                CPXGaussianBlur blur;
                ASSERT_TRUE(blur.Blur<unsigned char>(rc.src.data(), c.w, c.h, 1, c.w, rc.blurred.data(), c.w, c.sigma,
                                                     c.sigma, 1));
            };
        }
        edgetest::RegisterSamples(PortName(i), PortJson(c), MakeScene(c.w, c.h, c.seed, c.noise), c.w, c.h, 1,
                                  static_cast<size_t>(c.w) * c.h, prepare);
    }
    return true;
}

// Simple shapes for the loose comparison with the other detectors.
constexpr uint32_t kShapeW = 72, kShapeH = 64;
// The rectangle covers columns 10 to 33. The disc has its centre at (52, 38) and 169 = 13 x 13 as
// a strict limit, so it spans columns 40 to 64. Six background columns between them keep the two
// outlines apart.
std::vector<uint8_t> MakeShapes() {
    std::vector<uint8_t> v(kShapeW * kShapeH, 40);
    for (uint32_t y = 0; y < kShapeH; ++y)
        for (uint32_t x = 0; x < kShapeW; ++x) {
            if (y >= 12 && y < 40 && x >= 10 && x < 34) v[y * kShapeW + x] = 200;
            const int dx = static_cast<int>(x) - 52, dy = static_cast<int>(y) - 38;
            if (dx * dx + dy * dy < 169) v[y * kShapeW + x] = 120;
        }
    return v;
}

const bool kRegistered =
    RegisterPortCases() &&
    edgetest::RegisterSamples("canny_cv2", "\"op\": \"cv2_canny\", \"sigma\": 1.4, \"t1\": 50, \"t2\": 100",
                              MakeShapes(), kShapeW, kShapeH, 1, kShapeW * kShapeH) &&
    edgetest::RegisterSamples("canny_skimage", "\"op\": \"skimage_canny\", \"sigma\": 1.4, \"t1\": 10, \"t2\": 30",
                              MakeShapes(), kShapeW, kShapeH, 1, kShapeW * kShapeH);

class CannyEdges : public ::testing::Test {
protected:
    // Needed before the first Reference call, not just before the export: that call runs the
    // prepare function of each registered case, and those of this file use the library's blur.
    static void SetUpTestSuite() { px6_Initialize(nullptr); }
};

// Runs the export with padded strides; the padding must stay as it was.
std::vector<uint8_t> RunCanny(const std::vector<uint8_t>& img, uint32_t w, uint32_t h, double sigma, double low,
                              double high, uint32_t flags, BOOL* ok = nullptr) {
    // The two strides differ from the width and from each other, so a mix-up of them shifts rows
    // and shows in the result. The destination's 0x11 is neither 0 nor 255, so a pixel left
    // unwritten differs from both output values.
    const uint32_t srcStride = w + 3, dstStride = w + 5;
    std::vector<uint8_t> src(static_cast<size_t>(srcStride) * h, 0xAB), dst(static_cast<size_t>(dstStride) * h, 0x11);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) src[y * srcStride + x] = img[y * w + x];
    const BOOL r = px6_CannyEdgeDetector(src.data(), w, h, srcStride, dst.data(), dstStride, sigma, low, high, flags);
    if (ok) *ok = r;
    std::vector<uint8_t> out(static_cast<size_t>(w) * h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) out[y * w + x] = dst[y * dstStride + x];
        for (uint32_t x = w; x < dstStride; ++x) EXPECT_EQ(dst[y * dstStride + x], 0x11) << "padding of row " << y;
    }
    return out;
}

TEST_F(CannyEdges, EqualsThePort) {
    if (!edgetest::HavePython()) GTEST_SKIP() << "needs /usr/bin/python3 with numpy, cv2 and skimage";
    ASSERT_TRUE(kRegistered);
    for (size_t i = 0; i < std::size(kPortCases); ++i) {
        const CannyCase& c = kPortCases[i];
        BOOL ok = FALSE;
        const auto got = RunCanny(MakeScene(c.w, c.h, c.seed, c.noise), c.w, c.h, c.sigma, c.low, c.high, c.options, &ok);
        ASSERT_TRUE(ok) << PortJson(c);
        EXPECT_EQ(px6_GetLastError(), 0u);
        // Empty when the script failed or the name is unknown. The size check then stops the test
        // before want[k] could read past the end.
        const auto& want = edgetest::Reference(PortName(i));
        ASSERT_EQ(want.size(), got.size()) << PortJson(c);
        size_t edges = 0, differ = 0;
        for (size_t k = 0; k < got.size(); ++k) {
            edges += got[k] == 0;
            differ += got[k] != want[k];
        }
        EXPECT_EQ(differ, 0u) << PortJson(c) << " options " << +c.options;
        // This leaves out the 4 x 4 case alone. With row 0, column 0 and the last two rows and
        // columns excluded, only pixel (1, 1) can be an edge there, and it need not be one.
        if (c.w > 8) {
            EXPECT_GT(edges, 0u) << PortJson(c);
        }
    }
}

// Share of the edge pixels of `a` with an edge pixel of `b` at most one
// pixel away.
double NearShare(const std::vector<uint8_t>& a, const std::vector<double>& b, uint32_t w, uint32_t h) {
    size_t edges = 0, nearby = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            if (a[y * w + x] != 0) continue;
            ++edges;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const int yy = static_cast<int>(y) + dy, xx = static_cast<int>(x) + dx;
                    if (yy >= 0 && xx >= 0 && yy < static_cast<int>(h) && xx < static_cast<int>(w))
                        found = b[static_cast<size_t>(yy) * w + xx] == 0;
                }
            nearby += found;
        }
    // An output without edges scores 0 and so fails the 0.95 limit, where 0 / 0 would give no
    // usable share.
    return edges ? static_cast<double>(nearby) / edges : 0.0;
}

// The share is measured both ways because each direction is blind to one kind of error: ours
// against theirs finds edges we invent, theirs against ours finds edges we miss. The one-pixel
// tolerance allows for detectors that place the same edge on different sides of a step.
TEST_F(CannyEdges, CloseToOpenCvAndScikitImageOnShapes) {
    if (!edgetest::HavePython()) GTEST_SKIP() << "needs /usr/bin/python3 with numpy, cv2 and skimage";
    const auto ours = RunCanny(MakeShapes(), kShapeW, kShapeH, 1.4, 0.2, 0.3, 0);
    for (const char* peer : {"canny_cv2", "canny_skimage"}) {
        const auto& theirs = edgetest::Reference(peer);
        ASSERT_EQ(theirs.size(), ours.size()) << peer;
        std::vector<uint8_t> theirsBytes(theirs.begin(), theirs.end());
        const std::vector<double> oursReal(ours.begin(), ours.end());
        EXPECT_GE(NearShare(ours, theirs, kShapeW, kShapeH), 0.95) << peer;
        EXPECT_GE(NearShare(theirsBytes, oursReal, kShapeW, kShapeH), 0.95) << peer;
    }
}

TEST_F(CannyEdges, FrameAndLastExaminedRowAndColumnAreNeverEdges) {
    const uint32_t w = 31, h = 23;
    std::vector<uint8_t> noise(w * h);
    std::mt19937 rng(11);
    for (auto& v : noise) v = static_cast<uint8_t>(rng());
    // high 0: every candidate seeds, low 0: every candidate is kept.
    const auto out = RunCanny(noise, w, h, 0.0, 0.0, 0.0, 0);
    size_t edges = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t v = out[y * w + x];
            EXPECT_TRUE(v == 0 || v == 255);
            edges += v == 0;
            // For 31 x 23 this leaves columns 1 to 28 and rows 1 to 20, so 560 pixels where an
            // edge may be.
            if (y == 0 || x == 0 || y >= h - 2 || x >= w - 2) {
                EXPECT_EQ(v, 255) << x << "," << y;
            }
        }
    EXPECT_GT(edges, 50u);
    EXPECT_EQ(RunCanny(std::vector<uint8_t>(w * h, 99), w, h, 1.0, 0.4, 0.9, 0), std::vector<uint8_t>(w * h, 255));
}

TEST_F(CannyEdges, ImagesBelowThreePixelsHaveNoEdges) {
    // Buffers of exactly the image's bytes: nothing outside may be read.
    const std::pair<uint32_t, uint32_t> sizes[] = {{1, 1}, {2, 2}, {1, 9}, {9, 1}, {2, 6}, {6, 2}};
    for (const auto& [w, h] : sizes) {
        // dst starts at 0, the edge value, so the check for 255 also proves that the detector
        // writes the small images instead of just returning TRUE.
        std::vector<uint8_t> src(w * h), dst(w * h, 0);
        for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 97);
        for (uint32_t flags : {0u, 1u}) {
            EXPECT_TRUE(px6_CannyEdgeDetector(src.data(), w, h, w, dst.data(), w, 1.0, 0.4, 0.9, flags)) << w << "x" << h;
            EXPECT_EQ(px6_GetLastError(), 0u);
            EXPECT_EQ(dst, std::vector<uint8_t>(w * h, 255)) << w << "x" << h;
        }
    }
}

TEST_F(CannyEdges, ErrorsAndProgress) {
    std::vector<uint8_t> img = MakeScene(20, 16, 1, 5), dst(20 * 16);
    EXPECT_FALSE(px6_CannyEdgeDetector(nullptr, 20, 16, 20, dst.data(), 20, 1.0, 0.4, 0.9, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_CannyEdgeDetector(img.data(), 20, 16, 20, nullptr, 20, 1.0, 0.4, 0.9, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    uint32_t error = 99;
    EXPECT_FALSE(DetectCannyEdges(&error, img.data(), 20, 16, 20, nullptr, 20, 1.0, 0.4, 0.9, 0));
    EXPECT_EQ(error, PX_ERR_BADARG);
    {
        pxtest::ScopedProgressLog p;
        ASSERT_TRUE(px6_CannyEdgeDetector(img.data(), 20, 16, 20, dst.data(), 20, 1.0, 0.4, 0.9, 0));
        const std::vector<std::pair<uint32_t, uint32_t>> stages = {{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}};
        EXPECT_EQ(p.log.calls, stages);
    }
    // stop is the number of calls that may pass: stop 0 is cancelled at the first call, stop 4 at
    // the fifth. A log of stop + 1 entries shows that no progress is reported after the cancelling
    // call.
    for (int stop = 0; stop < 5; ++stop) {
        pxtest::ScopedProgressLog p(stop);
        EXPECT_FALSE(px6_CannyEdgeDetector(img.data(), 20, 16, 20, dst.data(), 20, 1.0, 0.4, 0.9, 0)) << stop;
        EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
        EXPECT_EQ(p.log.calls.size(), static_cast<size_t>(stop + 1));
    }
    {
        // Inside another operation the detector stays silent.
        pxtest::ScopedProgressLog p;
        pxtest::ScopedNesting nested;
        error = 99;
        // Flag 1 takes the path through the library's blur, so that blur's own progress has to be
        // silent as well.
        EXPECT_TRUE(DetectCannyEdges(&error, img.data(), 20, 16, 20, dst.data(), 20, 1.0, 0.4, 0.9, 1));
        EXPECT_EQ(error, 0u);
        EXPECT_TRUE(p.log.calls.empty());
    }
}

TEST_F(CannyEdges, Avx2RowsEqualTheScalarTwins) {
    if (!px::SimdAvailable(px::SimdKind::kAvx2)) GTEST_SKIP() << "no AVX2 on this processor";
    // Suppression and magnitude rows over smoothed values of the full range
    // (0 .. 255 x 90), with flat runs so that zero gradients and ties occur.
    std::mt19937 rng(17);
    for (uint32_t width : {4u, 9u, 10u, 11u, 17u, 18u, 40u, 77u}) {
        for (int round = 0; round < 20; ++round) {
            std::vector<uint16_t> smoothed(3 * width), mag(3 * width);
            for (size_t i = 0; i < smoothed.size(); ++i)
                smoothed[i] = (i > 0 && rng() % 3 == 0) ? smoothed[i - 1] : static_cast<uint16_t>(rng() % 22951);
            // Rounds 0 to 9 draw magnitudes below 40, so equal neighbours are frequent; rounds 10
            // to 19 go up to 32456, which is 22950 x sqrt(2) rounded down.
            for (size_t i = 0; i < mag.size(); ++i)
                mag[i] = (i > 0 && rng() % 4 == 0) ? mag[i - 1] : static_cast<uint16_t>(rng() % (round < 10 ? 40 : 32457));
            const uint16_t* s = smoothed.data();
            // Both outputs start from the same value, so columns that neither row function writes
            // compare equal, and a column that only one of them writes can show up.
            std::vector<uint16_t> ma(width, 1), mb(width, 1);
            std::vector<float> fa(width, 1), fb(width, 1);
            px::CannyMagnitudeRowAvx2(s, s + width, s + 2 * width, width, ma.data(), fa.data());
            px::CannyMagnitudeRowScalar(s, s + width, s + 2 * width, width, mb.data(), fb.data());
            ASSERT_EQ(ma, mb) << "magnitudes, width " << width;
            ASSERT_EQ(fa, fb) << "magnitudes, width " << width;
            if (width < 4) continue;
            // The suppression rows take the middle magnitudes as integers and all three rows as
            // floats. A uint16_t is exact in a float, so both forms hold the same values.
            const std::vector<float> magF(mag.begin(), mag.end());
            const px::CannyRows rows{mag.data() + width, magF.data(),  magF.data() + width, magF.data() + 2 * width,
                                     s,                  s + width,    s + 2 * width};
            std::vector<uint8_t> a(width, 7), b(width, 7);
            std::vector<uint32_t> ha(kCannyHistogramSize, 0), hb(kCannyHistogramSize, 0);
            px::CannySuppressRowAvx2(rows, width, 1, width - 2, a.data(), ha.data());
            px::CannySuppressRowScalar(rows, width, 1, width - 2, b.data(), hb.data());
            ASSERT_EQ(a, b) << "suppression, width " << width << " round " << round;
            ha.resize(kCannyLevels);
            hb.resize(kCannyLevels);
            ASSERT_EQ(ha, hb) << "histogram, width " << width << " round " << round;
        }
    }
    // The whole detector, both smoothing paths, several kernel sizes.
    const uint32_t w = 203, h = 61;
    const auto img = MakeScene(w, h, 4, 25);
    for (double sigma : {0.0, 0.7, 1.0, 2.2, 6.0})
        for (uint32_t flags : {0u, 1u}) {
            // This run has to come first: the object below switches AVX2 off until the end of the
            // loop body, after which the next pass has it back.
            const auto fast = RunCanny(img, w, h, sigma, 0.3, 0.8, flags);
            px::ScopedCpuFeaturesOff off(kCpuAvx2);
            EXPECT_EQ(RunCanny(img, w, h, sigma, 0.3, 0.8, flags), fast) << sigma << " " << flags;
        }
}

TEST_F(CannyEdges, KernelIsNormalisedInSinglePrecision) {
    // The expected taps follow 2 x ceil(2.5 sigma) + 1: sigma 1 gives ceil(2.5) = 3 and 7 taps,
    // sigma 2.5 gives ceil(6.25) = 7 and 15 taps. Zero and negative values give the single tap.
    const struct {
        float sigma;
        uint32_t taps;
    } cases[] = {  // 0.4f lies just above 0.4: 2.5 sigma rounds up to 2
        {0.0f, 1}, {-1.0f, 1}, {0.3f, 3}, {0.4f, 5}, {1.0f, 7}, {2.5f, 15}};
    for (const auto& c : cases) {
        PXArray<float> k;
        MakeCannyKernel(c.sigma, k);
        ASSERT_EQ(k.Count(), c.taps) << c.sigma;
        float sum = 0.0f;
        for (uint32_t i = 0; i < k.Count(); ++i) {
            sum += k[i];
            // Compared for exact equality: mirrored taps must be the same float, while the sum
            // only has to be within 1e-6 of 1, as adding floats rounds.
            EXPECT_EQ(k[i], k[k.Count() - 1 - i]);
        }
        EXPECT_NEAR(sum, 1.0f, 1e-6f) << c.sigma;
    }
}

}  // namespace
