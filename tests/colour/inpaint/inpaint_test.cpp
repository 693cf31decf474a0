// Inpainting by fast marching: the queue order and arrival distances of its
// worked examples, both estimators against a single-precision port
// (inpaint_reference.py) and close to OpenCV's inpaint, every sample type,
// and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "colour/inpaint/fast_marching.h"
#include "px6.h"
#include "support/test_support.h"

namespace {

const char* const kPython = "/usr/bin/python3";

bool HaveNumpy() { return pxtest::HavePythonModules("numpy"); }
// The probe starts a Python process, so its result is kept in a static and reused. Without numpy
// the right-hand side is not evaluated and no process is started for cv2.
bool HaveOpenCv() {
    static const bool have = HaveNumpy() && pxtest::RunCommand(std::string(kPython) + " -c 'import cv2' 2>/dev/null");
    return have;
}

// Ties must leave the queue in the order they entered. The order in which hole pixels are filled
// decides which neighbours are already known for the next one, so another tie order could change
// the output bytes.
TEST(NarrowBand, EqualDistancesPopInPushOrder) {
    CPXImgBuf<unsigned char> plane(4, 4, 1);
    // Sixteen non-zero bytes give the queue room for sixteen entries.
    std::fill(plane.Data(), plane.Data() + 16, 1);
    px::NarrowBand q;
    ASSERT_TRUE(q.Init(plane));
    ASSERT_TRUE(q.Push(5, 5, 1.0f));
    ASSERT_TRUE(q.Push(6, 6, 1.0f));
    ASSERT_TRUE(q.Push(7, 7, 0.5f));
    int32_t r, c;
    const std::pair<int32_t, int32_t> order[] = {{7, 7}, {5, 5}, {6, 6}};
    for (const auto& [er, ec] : order) {
        ASSERT_TRUE(q.Pop(&r, &c));
        EXPECT_EQ(r, er);
        EXPECT_EQ(c, ec);
    }
    // An empty queue refuses the pop instead of giving a stale position.
    EXPECT_FALSE(q.Pop(&r, &c));
    // The capacity is the plane's non-zero count.
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(q.Push(0, i, 0.0f));
    // Three entries were pushed and popped before these sixteen, yet only the seventeenth is
    // refused. The limit therefore applies to the entries held at one time, not to the pushes made
    // since Init.
    EXPECT_FALSE(q.Push(0, 16, 0.0f));
}

// With both neighbours known, the distance t solves (t - a)^2 + (t - b)^2 = 1, so t = (a + b +
// sqrt(2 - (a - b)^2)) / 2. For a = 0.5 and b = 0 this is (0.5 + sqrt(1.75)) / 2 = 0.9114. With
// only the first neighbour known it is a + 1: the last case gives 0.25 + 1 = 1.25 and the 9 is not
// used.
TEST(SolveEikonal, WorkedValues) {
    CPXImgBuf<unsigned char> state(3, 3, 1);
    CPXImgBuf<float> dist(3, 3, 1);
    std::fill(state.Data(), state.Data() + 9, 0);
    const struct {
        float a, b;
        bool secondHole;
        float want;
    } cases[] = {{0.0f, 0.0f, false, 0.70710677f}, {0.5f, 0.0f, false, 0.9114378f}, {1.0f, 0.0f, false, 1.0f},
                 {0.25f, 9.0f, true, 1.25f}};
    for (const auto& c : cases) {
        dist.Data()[0 * 3 + 1] = c.a;  // vertical neighbour (0, 1)
        dist.Data()[1 * 3 + 0] = c.b;  // horizontal neighbour (1, 0)
        // State 0 is a known pixel and 2 one still in the hole. It is written on each pass, so no
        // case inherits the state of the one before.
        state.Data()[1 * 3 + 0] = c.secondHole ? 2 : 0;
        EXPECT_FLOAT_EQ(px::SolveEikonal(0, 1, 1, 0, state, dist), c.want) << c.a << " " << c.b;
    }
}

// Samples are interleaved and rows are packed. The mask has one byte per pixel, whatever the
// channel count, and a non-zero byte marks the hole.
struct Picture {
    uint32_t w, h, ch;
    std::vector<uint8_t> pixels, mask;
};

// The picture is a slanted ramp with noise of 0 to 8 added. Channel c climbs by c + 3 per column
// and twice that per row, wrapping at 256. The output of mt19937 is fixed by the C++ standard and
// is used directly, without a distribution, so a seed gives the same picture with any standard
// library.
Picture MakePicture(uint32_t w, uint32_t h, uint32_t ch, uint32_t seed) {
    std::mt19937 rng(seed);
    Picture p{w, h, ch, std::vector<uint8_t>(size_t{w} * h * ch), std::vector<uint8_t>(size_t{w} * h)};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            for (uint32_t c = 0; c < ch; ++c)
                p.pixels[(size_t{y} * w + x) * ch + c] =
                    static_cast<uint8_t>(((x + 2 * y) * (c + 3) + (rng() % 9)) % 256);
            // A blob, a scratch and a pixel at the border.
            const int dx = int(x) - int(w / 3), dy = int(y) - int(h / 2);
            // For 26 x 19 the blob is a disc of radius 3 around (8, 9), the scratch covers row 4
            // from x = 14 to the right edge, and the lone pixel is (0, 1). The offsets dx and dy
            // are signed because unsigned differences would wrap left of and above the centre.
            p.mask[size_t{y} * w + x] = (dx * dx + dy * dy <= 9) || (y == h / 4 && x > w / 2) || (x == 0 && y == 1);
        }
    return p;
}

// Eight runs cover two channel counts, two estimators and two radii. The library's results are
// computed first, while one line per reference result is gathered in a job list. A single Python
// process then works through the list, and the comparison follows in a last loop.
TEST(Inpaint, BothEstimatorsAgreeWithThePortAndOpenCv) {
    if (!HaveNumpy()) GTEST_SKIP() << "python3 with numpy not available";
    pxtest::TempDir dir;
    std::string jobs;
    // An empty cv path means that OpenCV was not found, and the comparison with it is left out for
    // that run.
    struct Run {
        Picture p;
        DWORD flags;
        INT radius;
        std::vector<uint8_t> ours;
        std::string port, cv;
    };
    std::vector<Run> runs;
    int n = 0;
    for (uint32_t ch : {1u, 3u})
        for (DWORD flags : {0u, 1u})
            for (INT radius : {1, 3}) {
                // The run number goes into the seed and, below, into the file names, so each run
                // has its own picture and files.
                Run r{MakePicture(26, 19, ch, 5 + n), flags, radius, {}, {}, {}};
                r.ours.assign(r.p.pixels.size(), 0);
                ASSERT_TRUE(px6_InpaintImage(r.p.pixels.data(), r.p.w, r.p.h, ch, r.p.w * ch, r.ours.data(),
                                             r.p.w * ch, r.p.mask.data(), r.p.w, radius, flags))
                    << px6_GetLastError();
                const std::string src = dir.File("s" + std::to_string(n)), mask = dir.File("m" + std::to_string(n));
                // The stream is a temporary that is destroyed at the end of the statement, which
                // flushes and closes the file. The Python process started later therefore reads
                // complete data; the mask and the job list are written the same way.
                std::ofstream(src, std::ios::binary)
                    .write(reinterpret_cast<const char*>(r.p.pixels.data()), static_cast<std::streamsize>(r.p.pixels.size()));
                std::ofstream(mask, std::ios::binary)
                    .write(reinterpret_cast<const char*>(r.p.mask.data()), static_cast<std::streamsize>(r.p.mask.size()));
                // A job line holds the kind, width, height, channels, radius, estimator (1 for
                // Telea), the source and mask paths, and last the output path.
                const std::string args = std::to_string(r.p.w) + " " + std::to_string(r.p.h) + " " +
                                         std::to_string(ch) + " " + std::to_string(radius) + " " +
                                         (flags & 1 ? "1" : "0") + " " + src + " " + mask + " ";
                r.port = dir.File("p" + std::to_string(n));
                jobs += "port " + args + r.port + "\n";
                if (HaveOpenCv()) {
                    r.cv = dir.File("c" + std::to_string(n));
                    jobs += "cv " + args + r.cv + "\n";
                }
                // The run is moved away only after its last use, as its vectors must not be read
                // from r afterwards.
                runs.push_back(std::move(r));
                ++n;
            }
    std::ofstream(dir.File("jobs")) << jobs;
    ASSERT_TRUE(pxtest::RunCommand(std::string(kPython) + " " + PX6_TEST_DATA_DIR +
                                   "/../colour/inpaint/inpaint_reference.py " + dir.File("jobs")));
    // A missing or short file leaves zeros in the rest of the buffer, so it turns up as a mismatch
    // in the comparison and not as a read error.
    const auto read = [](const std::string& path, size_t size) {
        std::vector<uint8_t> v(size);
        std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(size));
        return v;
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(std::string(r.flags & 1 ? "Telea" : "Navier-Stokes") + ", " + std::to_string(r.p.ch) +
                     " channels, radius " + std::to_string(r.radius));
        // The port has to match byte for byte; only OpenCV is given a tolerance.
        EXPECT_EQ(r.ours, read(r.port, r.ours.size()));
        // Known pixels are the source's.
        for (size_t i = 0; i < r.p.mask.size(); ++i) {
            if (r.p.mask[i]) continue;
            for (uint32_t c = 0; c < r.p.ch; ++c) ASSERT_EQ(r.ours[i * r.p.ch + c], r.p.pixels[i * r.p.ch + c]);
        }
        if (r.cv.empty()) continue;
        // OpenCV marches the same way with other details (its own band and
        // gradient rules): close on average over the hole.
        const std::vector<uint8_t> cv = read(r.cv, r.ours.size());
        // The mean absolute difference is taken over the samples of masked pixels only, since the
        // known pixels would pull it towards zero. The count cannot be 0, because the mask always
        // holds the pixel at (0, 1).
        double sum = 0;
        size_t count = 0;
        for (size_t i = 0; i < r.p.mask.size(); ++i)
            if (r.p.mask[i])
                for (uint32_t c = 0; c < r.p.ch; ++c, ++count) sum += std::abs(int(r.ours[i * r.p.ch + c]) - int(cv[i * r.p.ch + c]));
        EXPECT_LT(sum / count, 24.0);
    }
}

// The hole is an L of three pixels, (4, 3), (5, 3) and (4, 4) as x and y, well inside the 9 x 7
// image. With a constant surround, any weighted mean of known neighbours is that constant, so the
// right answer does not depend on the weights.
template <typename T>
void FlatSurroundGivesTheValue(T value, DWORD typeFlags) {
    const uint32_t w = 9, h = 7, ch = 4;
    std::vector<T> src(w * h * ch, value), dst(w * h * ch);
    std::vector<uint8_t> mask(w * h, 0);
    mask[3 * w + 4] = mask[3 * w + 5] = mask[4 * w + 4] = 1;
    // The fourth channel differs where the hole is, to see it kept.
    for (size_t i = 0; i < mask.size(); ++i)
        if (mask[i]) src[i * ch + 3] = T(3);
    // Telea's correction is the unit direction of the neighbours' gradient
    // (up to sqrt 2 whatever its size): on float and double samples the
    // rounding of the first estimates is such a gradient, so only the
    // integer types, whose estimates round back to v, take it here.
    std::vector<DWORD> estimators = {0u};
    if (std::is_integral_v<T>) estimators.push_back(PX6_INPAINT_TELEA);
    for (DWORD estimator : estimators) {
        // The radius is 2, and strides are again counted in samples. The sample type and the
        // estimator travel in the same flags word as the request to keep alpha.
        ASSERT_TRUE(px6_InpaintImage(src.data(), w, h, ch, w * ch, dst.data(), w * ch, mask.data(), w, 2,
                                     typeFlags | estimator | PX6_INPAINT_KEEP_ALPHA));
        // The tolerance is relative. For 200 it is 0.0002 and for 50000 it is 0.05, both below one
        // step, so integer samples must match exactly.
        for (size_t i = 0; i < mask.size(); ++i) {
            // To single precision for float and double samples.
            for (uint32_t c = 0; c < 3; ++c) EXPECT_NEAR(double(dst[i * ch + c]), double(value), 1e-6 * double(value)) << i;
            // Under the hole the fourth sample must still be the 3 of the source and not the value
            // that surrounds it.
            EXPECT_EQ(dst[i * ch + 3], mask[i] ? T(3) : value) << i;
        }
    }
}

// The second argument is the flag that selects the sample type. Both 0.375 and 0.625 are exact in
// binary, so the inputs carry no rounding of their own.
TEST(Inpaint, EverySampleTypeFillsAFlatSurroundWithItsValue) {
    FlatSurroundGivesTheValue<uint8_t>(200, 0);
    FlatSurroundGivesTheValue<uint16_t>(50000, 0x200);
    FlatSurroundGivesTheValue<double>(0.375, 0x400);
    FlatSurroundGivesTheValue<float>(0.625f, 0x600);
}

// The destination starts at 9, so the first check shows that the known pixels really are copied
// when there is no hole.
TEST(Inpaint, EmptyAndFullMasksAndRefusals) {
    const uint32_t w = 8, h = 6;
    std::vector<uint8_t> src(w * h * 3), dst(w * h * 3, 9), none(w * h, 0), all(w * h, 1);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i);
    // Nothing to fill: the copy of the source.
    ASSERT_TRUE(px6_InpaintImage(src.data(), w, h, 3, w * 3, dst.data(), w * 3, none.data(), w, 3, 1));
    EXPECT_EQ(dst, src);
    // A braced list is evaluated from left to right, so the five calls have run, in this order,
    // before the loop looks at their results.
    const struct {
        const char* name;
        BOOL ok;
    } refused[] = {
        {"whole image masked", px6_InpaintImage(src.data(), w, h, 3, w * 3, dst.data(), w * 3, all.data(), w, 3, 1)},
        {"2 channels", px6_InpaintImage(src.data(), w, h, 2, w * 2, dst.data(), w * 2, none.data(), w, 3, 0)},
        {"one column", px6_InpaintImage(src.data(), 1, h, 3, 3, dst.data(), 3, none.data(), 1, 3, 0)},
        {"one row", px6_InpaintImage(src.data(), w, 1, 3, w * 3, dst.data(), w * 3, none.data(), w, 3, 0)},
        {"NULL mask", px6_InpaintImage(src.data(), w, h, 3, w * 3, dst.data(), w * 3, nullptr, w, 3, 0)},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(r.ok) << r.name;
    }
    // The code belongs to the last call of the list, the one with the NULL mask.
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
}

}  // namespace
