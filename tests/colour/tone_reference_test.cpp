// The tone and colour-adjustment bodies against independent ports in
// tests/colour/tone_reference.py: the spline points against scipy's BSpline
// with the same clamped knots, and whole-image results of the tone tables,
// equalisation, matching to a target histogram, stretch and colour
// adjustments against the port's tables applied with numpy, over grids of
// arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "colour/bspline_curve.h"
#include "colour/colour_adjust.h"
#include "colour/histogram.h"
#include "colour/histogram_tone.h"
#include "colour/tone_curves.h"
#include "support/test_support.h"

namespace {

// Needs scipy as well as numpy, since the spline points are compared with scipy's.
bool HaveNumpy() {
    return pxtest::HaveTool("/usr/bin/python3") &&
           pxtest::RunCommand("/usr/bin/python3 -c 'import numpy, scipy' >/dev/null 2>&1");
}

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave only the helper and the test would go on.
#define PXTEST_NEEDS_PORT() \
    if (!HaveNumpy()) GTEST_SKIP() << "needs /usr/bin/python3 with numpy and scipy"

// A missing file reads as empty, which shows up later as a size mismatch.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream closes on return, so the port sees the whole file.
void WriteFile(const std::string& path, const void* data, size_t bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
}

// One image job for the port: the input as it was before our body ran, our
// result, and the port's command line after the file names.
struct Job {
    // The first word of the job line, which selects the port's routine.
    std::string mode;
    std::vector<uint8_t> input;
    // Usually as long as the input, but a table job stores its 256-entry table here, so the two
    // sizes may differ.
    std::vector<uint8_t> ours;
    uint32_t width, height, channels;
    // Input and result then hold two bytes for each sample in the machine's byte order; width
    // still counts pixels.
    bool sixteen;
    // Pasted unquoted at the end of the job line, so it must stay on one line and any file name in
    // it must hold no blanks.
    std::string args;
};

// Runs every job through one call of the port and compares the bytes.
void CheckAgainstPort(const std::vector<Job>& jobs, const pxtest::TempDir& dir) {
    std::ostringstream batch;
    for (size_t i = 0; i < jobs.size(); ++i) {
        const Job& j = jobs[i];
        const std::string in = dir.File("in" + std::to_string(i)), out = dir.File("out" + std::to_string(i));
        WriteFile(in, j.input.data(), j.input.size());
        batch << j.mode << ' ' << in << ' ' << out << ' ' << j.width << ' ' << j.height << ' ' << j.channels << ' '
              << (j.sixteen ? "u16" : "u8") << ' ' << j.args << '\n';
    }
    const std::string batchFile = dir.File("jobs.txt");
    const std::string text = batch.str();
    WriteFile(batchFile, text.data(), text.size());
    // Neighbouring string literals are joined at compile time, so PX6_TEST_DATA_DIR has to be a
    // literal, not a variable.
    ASSERT_TRUE(pxtest::RunCommand("/usr/bin/python3 " PX6_TEST_DATA_DIR "/../colour/tone_reference.py batch " +
                                   batchFile));
    for (size_t i = 0; i < jobs.size(); ++i) {
        const std::vector<uint8_t> expected = ReadFile(dir.File("out" + std::to_string(i)));
        const Job& j = jobs[i];
        // Must come before the byte scan, which is bounded by the expected size alone and would
        // otherwise run past a shorter result.
        ASSERT_EQ(expected.size(), j.ours.size()) << j.mode << ' ' << j.args;
        size_t first = 0;
        while (first < expected.size() && expected[first] == j.ours[first]) ++first;
        // When all bytes agree, first equals the size and is no valid index. That is fine here
        // because the message is evaluated only on failure.
        EXPECT_EQ(first, expected.size()) << j.mode << ' ' << j.args << ": first difference at byte " << first
                                          << " (port " << int(expected[first]) << ", ours " << int(j.ours[first])
                                          << ")";
    }
}

// Copies the samples as raw bytes in the machine's order, the form in which the port reads and
// writes them.
template <typename T>
std::vector<uint8_t> Bytes(const std::vector<T>& v) {
    const auto* p = reinterpret_cast<const uint8_t*>(v.data());
    return std::vector<uint8_t>(p, p + v.size() * sizeof(T));
}

// Both bounds are included. Draws int because uniform_int_distribution is not defined for 8-bit
// types. The values may differ between standard libraries, which is harmless because the port gets
// the same bytes as input.
std::vector<uint8_t> RandomImage(size_t samples, uint32_t seed, int lo = 0, int hi = 255) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(lo, hi);
    std::vector<uint8_t> v(samples);
    for (auto& s : v) s = static_cast<uint8_t>(d(rng));
    return v;
}

std::vector<uint16_t> RandomImage16(size_t samples, uint32_t seed, int lo, int hi) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(lo, hi);
    std::vector<uint16_t> v(samples);
    for (auto& s : v) s = static_cast<uint16_t>(d(rng));
    return v;
}

// Seventeen significant digits bring a double back exactly, so the port computes with the same
// value: 0.3 is written as 0.29999999999999999.
std::string Num(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// ---- spline ----------------------------------------------------------------

TEST(ToneReference, SplinePointsEqualScipyBSpline) {
    PXTEST_NEEDS_PORT();
    pxtest::TempDir dir;
    struct Case {
        uint32_t order, count, outCount;
    };
    std::vector<Case> cases;
    // Five orders, three control counts and three output counts make 45 cases. The smallest count
    // is one more than the order; for order 6 that is 7, so its count 7 runs twice.
    for (uint32_t order = 2; order <= 6; ++order)
        for (uint32_t count : {order + 1, 7u, 12u})
            for (uint32_t outCount : {2u, 17u, 100u}) cases.push_back({order, std::max(count, order + 1), outCount});
    std::ostringstream batch;
    for (size_t i = 0; i < cases.size(); ++i)
        batch << "spline " << cases[i].order << ' ' << cases[i].count << ' ' << cases[i].outCount << ' '
              << dir.File("s" + std::to_string(i)) << '\n';
    const std::string text = batch.str();
    WriteFile(dir.File("jobs.txt"), text.data(), text.size());
    ASSERT_TRUE(pxtest::RunCommand("/usr/bin/python3 " PX6_TEST_DATA_DIR "/../colour/tone_reference.py batch " +
                                   dir.File("jobs.txt")));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        std::vector<double> xs, ys, zs;
        // A change to these formulas must be made in the port as well. For k = 4 they give x = 41,
        // y = 148 % 11 - 5 = 0 and z = 4.
        for (uint32_t k = 0; k < c.count; ++k) {  // the port's spline_controls
            xs.push_back(k * 10.0 + (k % 3));
            ys.push_back(((k * 37) % 11) - 5.0);
            zs.push_back(k * k / 4.0);
        }
        std::vector<double> ox(c.outCount), oy(c.outCount), oz(c.outCount);
        OperationStatus st;
        // Takes the output count first and the order last, the reverse of the job line.
        ASSERT_TRUE(px::GetSplinePoints3D(c.outCount, c.count, c.order, xs.data(), ys.data(), zs.data(), ox.data(),
                                          oy.data(), oz.data(), st));
        std::ifstream in(dir.File("s" + std::to_string(i)));
        for (uint32_t k = 0; k < c.outCount; ++k) {
            double ex, ey, ez;
            // Also stops the case when the port wrote fewer points than were asked for.
            ASSERT_TRUE(in >> ex >> ey >> ez) << "order " << c.order << " count " << c.count;
            // The tolerance grows with the size of the point, and the added 1 keeps it above zero
            // near the origin.
            const double tol = 1e-9 * (1 + std::fabs(ex) + std::fabs(ey) + std::fabs(ez));
            EXPECT_NEAR(ox[k], ex, tol) << "order " << c.order << " count " << c.count << " point " << k;
            EXPECT_NEAR(oy[k], ey, tol) << "order " << c.order << " count " << c.count << " point " << k;
            EXPECT_NEAR(oz[k], ez, tol) << "order " << c.order << " count " << c.count << " point " << k;
        }
    }
}

// ---- tone tables -------------------------------------------------------------

// 256 pixels of 4 channels in which every channel takes every level once.
std::vector<uint8_t> EveryLevelImage() {
    std::vector<uint8_t> img(256 * 4);
    for (int x = 0; x < 256; ++x)
        for (int c = 0; c < 4; ++c) img[x * 4 + c] = static_cast<uint8_t>((x * (2 * c + 1) + 64 * c) & 255);
    return img;
}

// Each case starts from the same base image, which the call changes in place; the port then gets
// the untouched base.
TEST(ToneReference, BrightnessContrastAndGammaEqualThePort) {
    PXTEST_NEEDS_PORT();
    pxtest::TempDir dir;
    std::vector<Job> jobs;
    const std::vector<uint8_t> base = EveryLevelImage();
    // The ASSERT inside leaves only this lambda, so after a failed call that job is missing while
    // the others are still compared.
    auto add = [&](const std::string& mode, const std::string& args, auto&& body) {
        Job j{mode, base, base, 256, 1, 4, false, args};
        OperationStatus st;
        ASSERT_TRUE(body(j.ours.data(), st)) << mode << ' ' << args;
        jobs.push_back(std::move(j));
    };
    // Three knees are tried for mode 0 only. Other modes still print 0.5 so that the job line
    // keeps its number of fields. That makes 120 cases for mode 0 and 240 for the rest, with
    // contrasts below -1 and a mode with no number of its own.
    for (uint32_t mode : {0u, 1u, 2u, 3u, 17u})
        for (double b : {0.0, 0.3, -0.45, 1.0})
            for (double c : {0.0, 0.5, -0.6, 0.99, -2.0})
                for (double knee : mode == 0 ? std::vector<double>{0.05, 0.5, 0.9} : std::vector<double>{0.5})
                    for (uint32_t flags : {0u, 1u, 0x100u}) {
                        if (mode == 0 && flags == 0x100u) continue;  // the lightness applier: its own tests
                        add("bc", Num(b) + ' ' + Num(c) + ' ' + Num(knee) + ' ' + std::to_string(mode) + ' ' +
                                      std::to_string(flags),
                            [&](uint8_t* px, OperationStatus& st) {
                                return mode == 0 ? px::AdjustBrightnessContrastSpline(px, 256, 1, b, c, knee, 4,
                                                                                      1024, flags, st)
                                                 : px::AdjustBrightnessContrastLinear(px, 256, 1, b, c, 4, 1024,
                                                                                      mode, flags, st);
                            });
                    }
    // Includes the two neutral values 0 and 1 and a gamma so large that 1 / gamma is practically
    // 0.
    for (double g : {0.0, 0.3, 1.0, 2.0, 2.2, 7.5, 1e300})
        for (uint32_t flags : {0u, 1u})
            add("gamma", Num(g) + ' ' + std::to_string(flags), [&](uint8_t* px, OperationStatus& st) {
                return px::ApplyGamma(px, 256, 1, 4, 1024, g, flags, st);
            });
    CheckAgainstPort(jobs, dir);
}

// ---- equalisation and matching to a target histogram ---------------------------

TEST(ToneReference, EqualisationAndMatchingEqualThePort) {
    PXTEST_NEEDS_PORT();
    pxtest::TempDir dir;
    std::vector<Job> jobs;
    const uint32_t w = 61, h = 37;
    // Levels clustered away from the ends, so that ranges cut into them.
    const std::vector<uint8_t> img8 = RandomImage(size_t{w} * h * 3, 11, 30, 220);
    const std::vector<uint16_t> img16 = RandomImage16(size_t{w} * h * 2, 12, 1000, 40000);
    struct Range {
        uint32_t low, high;
    };
    // Besides ordinary ranges there is one with its ends reversed and one of a single level, where
    // both sides must agree on what a degenerate range does.
    for (Range r : {Range{0, 255}, Range{40, 200}, Range{200, 50}, Range{0, 99}, Range{120, 120}})
        for (uint32_t flags : {0x7u, 0x5u, 0x2u}) {
            Job j{"equalize", img8, img8, w, h, 3, false,
                  std::to_string(r.low) + ' ' + std::to_string(r.high) + ' ' + std::to_string(flags)};
            CPXImgHistogramT<uint8_t> hist;
            ASSERT_TRUE(hist.EqualizeHistogram(j.ours.data(), w, h, w * 3, 3, r.low, r.high, flags));
            jobs.push_back(std::move(j));
            // This function takes no flags, so its job is the same for each of the three flag
            // values.
            Job b{"bequalize", img8, img8, w, h, 3, false, std::to_string(r.low) + ' ' + std::to_string(r.high)};
            OperationStatus st;
            ASSERT_TRUE(px::EqualizeBrightnessHistogram(b.ours.data(), w, h, w * 3, 3, r.low, r.high, st));
            jobs.push_back(std::move(b));
        }
    for (Range r : {Range{0, 65535}, Range{5000, 30000}}) {
        std::vector<uint16_t> ours = img16;
        CPXImgHistogramT<uint16_t> hist;
        // The stride counts samples, not bytes: a row of two 16-bit channels has w * 2 samples but
        // w * 4 bytes.
        ASSERT_TRUE(hist.EqualizeHistogram(ours.data(), w, h, w * 2, 2, r.low, r.high, 0x3));
        jobs.push_back({"equalize", Bytes(img16), Bytes(ours), w, h, 2, true,
                        std::to_string(r.low) + ' ' + std::to_string(r.high) + " 3"});
    }
    // Matching targets: random counts, a flat target, the image's own
    // histogram of channel 0 and all the mass at the top level.
    std::vector<std::vector<uint32_t>> targets8(4, std::vector<uint32_t>(256, 0));
    std::mt19937 rng(5);
    for (auto& v : targets8[0]) v = rng() % 1000;
    for (auto& v : targets8[1]) v = 7;
    for (uint32_t i = 0; i < w * h; ++i) ++targets8[2][img8[i * 3]];
    targets8[3][255] = 99;
    for (size_t t = 0; t < targets8.size(); ++t) {
        const std::string file = dir.File("target" + std::to_string(t));
        // Raw 32-bit counts in the machine's byte order, 1024 bytes for the 256 levels.
        WriteFile(file, targets8[t].data(), 256 * 4);
        Job j{"match", img8, img8, w, h, 3, false, file + " 5"};
        CPXImgHistogramT<uint8_t> hist;
        // The last argument has to be the same number as the one after the file name in the job's
        // args.
        ASSERT_TRUE(hist.SpecifyHistogram(j.ours.data(), w, h, w * 3, 3, targets8[t].data(), 5));
        jobs.push_back(std::move(j));
    }
    std::vector<uint32_t> target16(65536);
    // A staircase with steps 256 levels wide that starts again after seven steps. Levels 0 to 255
    // and 1792 to 2047, among others, have a count of zero, so the target has wide empty runs.
    for (uint32_t i = 0; i < 65536; ++i) target16[i] = (i / 256) % 7;
    const std::string file16 = dir.File("target16");
    WriteFile(file16, target16.data(), target16.size() * 4);
    std::vector<uint16_t> ours16 = img16;
    CPXImgHistogramT<uint16_t> hist16;
    ASSERT_TRUE(hist16.SpecifyHistogram(ours16.data(), w, h, w * 2, 2, target16.data(), 2));
    jobs.push_back({"match", Bytes(img16), Bytes(ours16), w, h, 2, true, file16 + " 2"});
    CheckAgainstPort(jobs, dir);
}

// ---- stretch -------------------------------------------------------------------

TEST(ToneReference, StretchEqualsThePort) {
    PXTEST_NEEDS_PORT();
    pxtest::TempDir dir;
    std::vector<Job> jobs;
    const uint32_t w = 53, h = 29;
    const std::vector<uint8_t> img8 = RandomImage(size_t{w} * h * 4, 21, 40, 230);
    const std::vector<uint16_t> img16 = RandomImage16(size_t{w} * h, 22, 3000, 50000);
    struct Percentages {
        double low, high;
    };
    // The later pairs leave little or nothing between the two cuts or lie outside 0 to 100, so the
    // comparison also covers how such input is limited.
    const Percentages grid[] = {{0, 0}, {1.5, 2.5}, {10, 30}, {0, 100}, {100, 0}, {50, 50}, {-5, 120}};
    // The midpoints include 0 and 300, which is above the top 8-bit level.
    for (const Percentages& p : grid)
        for (uint32_t mid : {64u, 0u, 300u})
            for (uint32_t flags : {0x7u, 0x10Bu}) {
                const std::string args =
                    Num(p.low) + ' ' + Num(p.high) + ' ' + std::to_string(mid) + ' ' + std::to_string(flags);
                Job j{"stretch", img8, img8, w, h, 4, false, args};
                CPXImgHistogramT<uint8_t> hist;
                // Channels come before the stride here, while EqualizeHistogram and
                // SpecifyHistogram take the stride first. Both are plain integers, so a swap would
                // compile without complaint.
                ASSERT_TRUE(hist.StretchHistogram(j.ours.data(), w, h, 4, w * 4, p.low, p.high, flags, mid)) << args;
                jobs.push_back(std::move(j));
                Job m{"meanstretch", img8, img8, w, h, 4, false, args};
                OperationStatus st;
                ASSERT_TRUE(px::StretchMeanBrightness(m.ours.data(), w, h, 4, w * 4, p.low, p.high, flags, mid, st));
                jobs.push_back(std::move(m));
                std::vector<uint16_t> ours16 = img16;
                CPXImgHistogramT<uint16_t> hist16;
                ASSERT_TRUE(hist16.StretchHistogram(ours16.data(), w, h, 1, w, p.low, p.high, flags, mid));
                jobs.push_back({"stretch", Bytes(img16), Bytes(ours16), w, h, 1, true, args});
            }
    // Tables from caller counts, with a total that is not their sum.
    std::vector<uint32_t> counts(256);
    std::mt19937 rng(9);
    for (auto& c : counts) c = rng() % 50;
    // The flag is not passed to our code here: it picks which of the two builders is called, and
    // the port gets the number to make the same choice.
    for (uint32_t flags : {0u, 0x100u})
        for (uint32_t total : {5000u, 12000u}) {
            std::vector<uint8_t> table(256);
            CPXImgHistogramT<uint8_t> hist;
            if (flags)
                hist.BuildStretchLutWithMidpoint(total, 3, 90.0, 4, counts.data(), table.data());
            else
                hist.BuildStretchLut(total, 3, 4, counts.data(), table.data());
            // The input is the 1024 bytes of counts and the result the 256-byte table. The port's
            // arguments put the 4 before the 90, the reverse of the midpoint builder's order.
            jobs.push_back({"stretchlut", Bytes(counts), table, 256, 1, 1, false,
                            std::to_string(total) + " 3 4 90 " + std::to_string(flags)});
        }
    CheckAgainstPort(jobs, dir);
}

// ---- colour adjustments ----------------------------------------------------------

TEST(ToneReference, ColourAdjustmentsEqualThePort) {
    PXTEST_NEEDS_PORT();
    pxtest::TempDir dir;
    std::vector<Job> jobs;
    const uint32_t w = 47, h = 23;
    for (uint32_t channels : {3u, 4u}) {
        const std::vector<uint8_t> img = RandomImage(size_t{w} * h * channels, 30 + channels);
        const uint32_t stride = w * channels;
        // Factors below 0 and well above 1 are included, so both sides must agree where results
        // leave the byte range.
        for (double s : {0.0, 0.5, 1.0, 2.0, -1.0, 3.7}) {
            Job j{"saturation", img, img, w, h, channels, false, Num(s)};
            OperationStatus st;
            ASSERT_TRUE(px::ModifyImageSaturation(j.ours.data(), w, h, channels, stride, s, st));
            jobs.push_back(std::move(j));
        }
        struct White {
            uint32_t r, g, b, flags;
        };
        // 0x1C8 is 456 and does not fit a byte; its low byte is 200. The port gets the whole
        // number and has to reduce it in the same way.
        for (White wp : {White{255, 255, 255, 0}, White{200, 200, 250, 0}, White{200, 200, 250, 1},
                         White{0x1C8, 90, 30, 1}, White{17, 255, 128, 0}}) {
            Job j{"whitepoint", img, img, w, h, channels, false,
                  std::to_string(wp.r) + ' ' + std::to_string(wp.g) + ' ' + std::to_string(wp.b) + ' ' +
                      std::to_string(wp.flags)};
            OperationStatus st;
            ASSERT_TRUE(px::SimpleWhitePointCorrection<uint8_t>(j.ours.data(), w, h, channels, stride, wp.r, wp.g,
                                                                wp.b, wp.flags, st));
            jobs.push_back(std::move(j));
        }
        const uint32_t bytes = channels;  // flags bit 1 says 4-byte pixels
        for (double o : {0.0, 0.25, 0.5, 1.0, 1.5, -0.5})
            for (uint32_t bgr : {0u, 1u}) {
                // The blend takes no channel count, so this flag must match the image, or the
                // pixels would be stepped through at the wrong width. Four channels give 2 or 3,
                // three channels 0 or 1.
                const uint32_t flags = bgr | (bytes == 4 ? 2u : 0u);
                // The colour goes to the port in decimal, 3178736. The factors -0.5 and 1.5 lie
                // outside 0 to 1 and test the limits.
                Job j{"blend", img, img, w, h, channels, false,
                      std::to_string(0x3080F0u) + ' ' + Num(o) + ' ' + std::to_string(flags)};
                OperationStatus st;
                ASSERT_TRUE(px::BlendWithSolidColor(j.ours.data(), w, h, stride, 0x3080F0u, o, flags, st));
                jobs.push_back(std::move(j));
            }
        // Stops at 150 while the first image reaches 255, and uses a different seed, so the
        // differences take both signs but lean to the positive.
        const std::vector<uint8_t> other = RandomImage(img.size(), 40 + channels, 0, 150);
        const std::string otherFile = dir.File("other" + std::to_string(channels));
        WriteFile(otherFile, other.data(), other.size());
        Job d{"difference", img, img, w, h, channels, false, otherFile};
        OperationStatus st;
        // Reads two inputs and writes to a third buffer. The copy of img in d.ours gives it the
        // right size, and a byte left unwritten would show up as a difference.
        ASSERT_TRUE(px::ComputeNormalizedDifference(img.data(), other.data(), w, h, channels, stride, d.ours.data(), st));
        jobs.push_back(std::move(d));
    }
    const std::vector<uint16_t> img16 = RandomImage16(size_t{w} * h * 3, 50, 0, 65535);
    std::vector<uint16_t> ours16 = img16;
    OperationStatus st;
    // 0x1F000 needs more than 16 bits; its low 16 bits are 0xF000, or 61440. The job below repeats
    // the arguments as decimal text, 126976 for this one, so the two must be changed together.
    ASSERT_TRUE(px::SimpleWhitePointCorrection<uint16_t>(ours16.data(), w, h, 3, w * 3, 0x1F000, 40000, 52000, 0, st));
    jobs.push_back({"whitepoint", Bytes(img16), Bytes(ours16), w, h, 3, true, "126976 40000 52000 0"});
    CheckAgainstPort(jobs, dir);
}

}  // namespace
