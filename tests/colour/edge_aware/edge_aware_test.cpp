// The cross-bilateral filter, the guided filter and tone mapping against
// numpy ports of their arithmetic (edge_aware_reference.py, one Python run
// per test), their edge cases and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "colour/edge_aware/cross_bilateral.h"
#include "colour/edge_aware/guided_filter.h"
#include "colour/edge_aware/tone_mapping.h"
#include "px6.h"
#include "support/test_support.h"

namespace {

const char* const kPython = "/usr/bin/python3";

// The probe runs once per process and its answer is kept in the static, so the tests that ask do
// not each start Python. When the interpreter is absent the import is not tried.
bool HaveScipy() {
    static const bool have = pxtest::HaveTool(kPython) &&
                             pxtest::RunCommand(std::string(kPython) + " -c 'import numpy, scipy.ndimage' 2>/dev/null");
    return have;
}

// Jobs for the reference script, run in one process.
class Reference {
public:
    // Writes the samples as raw doubles in the machine's byte order, without a header, so the job
    // line has to carry the dimensions. The stream is a temporary: it is closed at the end of the
    // statement, which puts the whole file on disk before Run() starts the script.
    std::string Plane(const std::vector<double>& v) {
        const std::string path = dir_.File("p" + std::to_string(files_++));
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(double)));
        return path;
    }
    // Adds a job line whose last word is its output; returns the output.
    std::string Job(const std::string& words) {
        // The returned path names a file that the script has yet to write, so it can be read only
        // after Run(). Words are separated by single spaces, and the output path is appended last.
        const std::string out = dir_.File("o" + std::to_string(files_++));
        jobs_ += words + " " + out + "\n";
        return out;
    }
    // Call it once, after the last Job(): it writes the collected lines to one list file and
    // starts a single Python process for them. The result tells whether the command succeeded, and
    // the tests assert it before they read an output.
    bool Run() {
        const std::string list = dir_.File("jobs");
        std::ofstream(list) << jobs_;
        return pxtest::RunCommand(std::string(kPython) + " " + PX6_TEST_DATA_DIR +
                                  "/../colour/edge_aware/edge_aware_reference.py " + list);
    }
    // The caller supplies the element type and count, since the file has no header; they must
    // match what the script writes for that kind of job. If the file is missing or short, the rest
    // of the vector keeps its initial zeros, and the difference shows up in the caller's
    // comparison.
    template <typename T>
    std::vector<T> Read(const std::string& path, size_t n) const {
        std::vector<T> v(n);
        std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(n * sizeof(T)));
        return v;
    }

private:
    pxtest::TempDir dir_;
    std::string jobs_;
    // Shared by Plane() and Job(), so the number in a file name is not used twice within one
    // object.
    int files_ = 0;
};

template <typename T>
std::vector<T> Smooth(uint32_t w, uint32_t h, uint32_t seed, double scale) {
    std::mt19937 rng(seed);
    std::vector<T> v(size_t{w} * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // A step edge, a ramp and some noise.
            const double base = (x < w / 2 ? 0.2 : 0.7) + 0.2 * y / h + 0.05 * (rng() % 1000) / 1000.0;
            // For integer types the cast truncates, so the plane holds whole levels.
            v[size_t{y} * w + x] = static_cast<T>(base * scale);
        }
    return v;
}

// Widening uint8_t or uint16_t to double is exact, so the script sees the same sample values as
// the library.
template <typename T>
std::vector<double> AsDouble(const std::vector<T>& v) {
    return std::vector<double>(v.begin(), v.end());
}

// Rows are packed: the stride is w * ch samples with no padding. This overload takes const
// vectors; the one below takes mutable ones and serves for destinations.
template <typename T>
CPXImgBufExternConst<T> View(const std::vector<T>& v, uint32_t w, uint32_t h, uint32_t ch = 1) {
    return px::MakeConstView(v.data(), w, h, ch, w * ch);
}
// The filters write through the view into the vector, and the tests read their results from the
// vector afterwards. Resizing the vector while its view is in use would leave the view pointing at
// freed memory.
template <typename T>
CPXImgBufExtern<T> View(std::vector<T>& v, uint32_t w, uint32_t h, uint32_t ch = 1) {
    return px::MakeView(v.data(), w, h, ch, w * ch);
}

// Seventeen significant digits bring a double back unchanged when the script parses it, so both
// sides compute with the same parameter. std::to_string would keep only six decimals and turn 1e-7
// into 0.
std::string Num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Runs in two passes. The first filters each case with the library and queues the matching job
// with the same planes; the second, after the single Python run, compares the stored results with
// the script's.
TEST(CrossBilateral, AgreesWithThePort) {
    if (!HaveScipy()) GTEST_SKIP() << "python3 with numpy and scipy not available";
    struct Case {
        uint32_t w, h;
        double sigmaS, sigmaR;
        // byte selects 8-bit samples on a 0 to 255 scale instead of doubles on 0 to 1, upper is
        // handed on to the double filter, and flatEdge replaces the edge plane with a constant.
        bool byte, upper, flatEdge;
    };
    const Case cases[] = {
        {37, 23, 4.0, 0.1, true, false, false},  {40, 31, 1.0, 0.25, true, false, false},
        {25, 19, 3.0, 0.05, false, false, false}, {33, 29, 2.5, 0.1, false, true, false},
        {21, 17, 2.0, 0.1, true, false, true},
    };
    Reference ref;
    // Holds a case's result until the script has run. Only one of real and bytes is filled,
    // depending on Case::byte; out is the path of the reference result.
    struct Ours {
        std::vector<double> real;
        std::vector<uint8_t> bytes;
        std::string out;
    };
    std::vector<Ours> ours;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Ours o;
        // Serves both as the amplitude of the planes and as the two range values in the job line,
        // in step with the 255.0 and 1.0 passed to the filter.
        const double scale = c.byte ? 255.0 : 1.0;
        // Source and edge use different seeds, so their noise differs, and adding i gives each
        // case its own pair of planes.
        std::vector<double> src = AsDouble(Smooth<double>(c.w, c.h, 11 + static_cast<uint32_t>(i), scale));
        std::vector<double> edge = AsDouble(Smooth<double>(c.w, c.h, 91 + static_cast<uint32_t>(i), scale));
        // An edge plane with no range at all. In the 8-bit case 0.5 * 255 = 127.5 becomes 127 in
        // the truncation below.
        if (c.flatEdge) edge.assign(edge.size(), 0.5 * scale);
        if (c.byte) {
            // The double planes are truncated too, not just the byte copies, because they are what
            // goes to the script. Otherwise it would filter 127.5 where the library was given 127.
            for (double& v : src) v = std::trunc(v);
            for (double& v : edge) v = std::trunc(v);
            const std::vector<uint8_t> s(src.begin(), src.end()), e(edge.begin(), edge.end());
            o.bytes.assign(s.size(), 0);
            auto d = View(o.bytes, c.w, c.h);
            ASSERT_EQ(px::CrossBilateralFilter<uint8_t>(View(s, c.w, c.h), View(e, c.w, c.h), d, c.sigmaS, c.sigmaR,
                                                        255.0, 255.0, false, true),
                      0u);
        } else {
            o.real.assign(src.size(), 0.0);
            auto d = View(o.real, c.w, c.h);
            ASSERT_EQ(px::CrossBilateralFilter<double>(View(src, c.w, c.h), View(edge, c.w, c.h), d, c.sigmaS,
                                                       c.sigmaR, 1.0, 1.0, c.upper, false),
                      0u);
        }
        // The order of the words is a contract with the script: size, the two sigmas, the source
        // and edge ranges, the upper and byte switches, then the source and edge files. A change
        // here needs the same change there.
        o.out = ref.Job("cbf " + std::to_string(c.w) + " " + std::to_string(c.h) + " " + Num(c.sigmaS) + " " +
                        Num(c.sigmaR) + " " + Num(scale) + " " + Num(scale) + " " + (c.upper ? "1" : "0") + " " +
                        (c.byte ? "1" : "0") + " " + ref.Plane(src) + " " + ref.Plane(edge));
        ours.push_back(std::move(o));
    }
    ASSERT_TRUE(ref.Run());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::vector<double> want = ref.Read<double>(ours[i].out, size_t{c.w} * c.h);
        for (size_t k = 0; k < want.size(); ++k) {
            if (c.byte) {
                // Truncated; a result within rounding of a whole value may
                // land on either side of it.
                const double t = std::trunc(want[k]);
                // Example: a reference value of 99.9999999999 truncates to 99, while the library
                // may reach 100 through a different last-bit rounding. Being within 1e-9 of a
                // whole value, it allows 100 as well.
                const bool nearWhole = std::fabs(want[k] - std::round(want[k])) < 1e-9;
                ASSERT_TRUE(ours[i].bytes[k] == t || (nearWhole && std::fabs(ours[i].bytes[k] - want[k]) <= 1.0))
                    << "case " << i << " at " << k << ": " << int(ours[i].bytes[k]) << " against " << want[k];
            } else {
                // Absolute for values up to 1 and relative above that, so the bound follows the
                // magnitude of the sample.
                ASSERT_NEAR(ours[i].real[k], want[k], 1e-12 * std::max(1.0, std::fabs(want[k])))
                    << "case " << i << " at " << k;
            }
        }
    }
}

// The destination is filled with 7 beforehand, a value that the filter of a constant 100 would not
// give, so a refused or cancelled call that wrote anything would be noticed.
TEST(CrossBilateral, RefusalsNaNEdgesAndProgress) {
    const uint32_t w = 16, h = 8;
    std::vector<uint8_t> src(w * h, 100), dst(w * h, 7), small(8 * 8);
    auto d = View(dst, w, h);
    auto s = View(src, w, h);
    auto e = View(small, 8, 8);
    // The calls run while this table is being initialised, before any check. The last row has
    // positive sigmas, so it is the size of the grid that is under test there, not the sign of an
    // argument.
    const struct {
        const char* name;
        uint32_t code;
    } refused[] = {
        {"edge of another size", px::CrossBilateralFilter<uint8_t>(s, e, d, 2.0, 0.1, 255, 255, false, true)},
        {"sigmaS 0", px::CrossBilateralFilter<uint8_t>(s, s, d, 0.0, 0.1, 255, 255, false, true)},
        {"sigmaR negative", px::CrossBilateralFilter<uint8_t>(s, s, d, 2.0, -1.0, 255, 255, false, true)},
        {"sigmaS NaN", px::CrossBilateralFilter<uint8_t>(s, s, d, std::nan(""), 0.1, 255, 255, false, true)},
        {"grid past the limit", px::CrossBilateralFilter<uint8_t>(s, s, d, 1e-7, 1e-7, 255, 255, false, true)},
    };
    for (const auto& r : refused) EXPECT_EQ(r.code, static_cast<uint32_t>(PX_ERR_BADARG)) << r.name;
    // One comparison covers the refused calls together, since they have all run by now.
    EXPECT_EQ(dst, std::vector<uint8_t>(w * h, 7));

    // A NaN edge sample stays out of the grid; the other pixels are the
    // filter of the rest.
    std::vector<double> in(w * h, 0.25), edge(w * h, 0.5), out(w * h);
    // The source is constant, so a weighted average is 0.25 whatever the weights are. A NaN that
    // got into the grid would spread to its neighbours and show up in them. The value at sample 5
    // itself is left unchecked.
    edge[5] = std::numeric_limits<double>::quiet_NaN();
    auto o = View(out, w, h);
    ASSERT_EQ(px::CrossBilateralFilter<double>(View(in, w, h), View(edge, w, h), o, 2.0, 0.1, 1, 1, false, false), 0u);
    for (size_t k = 0; k < out.size(); ++k)
        if (k != 5) {
            EXPECT_NEAR(out[k], 0.25, 1e-12) << k;
        }

    // Through the export: stages 1 to 4 of 4; a cancel at stage 2 leaves the
    // destination as it was.
    pxtest::ScopedProgressLog log;
    // The source also serves as the edge image here.
    EXPECT_TRUE(px6_CrossBilateralFilterImage(src.data(), w, h, w, src.data(), dst.data(), w, 2.0, 0.1, 0));
    EXPECT_EQ(log.log.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    // 100 / 255 interpolated back and truncated: 100, or 99 where the
    // weights' rounding leaves 99.99999.
    for (uint8_t v : dst) EXPECT_TRUE(v == 100 || v == 99) << int(v);
    // The successful run left 99 or 100 in the buffer, so it is filled with 7 again to make the
    // cancelled run's restraint visible.
    std::fill(dst.begin(), dst.end(), 7);
    log.log.calls.clear();
    // Lets the first report through and cancels at the second.
    log.log.cancelAfter = 1;
    EXPECT_FALSE(px6_CrossBilateralFilterImage(src.data(), w, h, w, src.data(), dst.data(), w, 2.0, 0.1, 0));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_CANCELLED));
    EXPECT_EQ(dst, std::vector<uint8_t>(w * h, 7));
    EXPECT_FALSE(px6_CrossBilateralFilterImage(nullptr, w, h, w, src.data(), dst.data(), w, 2.0, 0.1, 0));
    // The last error still held the cancel code from the previous call, so reading PX_ERR_BADARG
    // shows that this refusal set its own.
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
}

// Each case runs in double and in float on the same planes, and both are held against one
// double-precision reference, the float result with a wider bound for its shorter mantissa.
TEST(GuidedFilter, AgreesWithThePortAndItsIdentities) {
    if (!HaveScipy()) GTEST_SKIP() << "python3 with numpy and scipy not available";
    const uint32_t w = 29, h = 17;
    const std::vector<double> input = Smooth<double>(w, h, 5, 1.0), guide = Smooth<double>(w, h, 6, 1.0);
    Reference ref;
    struct Case {
        int32_t radius;
        double eps;
        bool self;
    };
    // At radius 0 the window is a single pixel: variance and covariance are 0, so the slope is 0
    // and the offset is the input sample, whatever eps is. At radius 20 the window would be 41
    // samples across, more than the 29 by 17 image, so it is cut by the border at every pixel.
    const Case cases[] = {{0, 0.1, false}, {1, 0.1, false}, {3, 0.05, false}, {2, 0.2, true}, {20, 0.1, false}};
    std::vector<std::string> outs;
    std::vector<std::vector<double>> results;
    std::vector<std::vector<float>> floats;
    for (const Case& c : cases) {
        // With self set, the input guides itself, which is the edge-preserving smoothing use of
        // the filter.
        const std::vector<double>& g = c.self ? input : guide;
        std::vector<double> out(w * h);
        auto o = View(out, w, h);
        // Starts at a value other than 0, so the check below proves that success writes 0 and does
        // not merely leave the variable alone.
        uint32_t error = 99;
        ASSERT_TRUE(px::ApplyGuidedFilter<double>(View(input, w, h), View(g, w, h), o, c.radius, c.eps, error));
        EXPECT_EQ(error, 0u);
        results.push_back(out);
        // The float planes are rounded from the doubles that the script gets, so part of the 1e-5
        // allowance is spent on the input itself.
        const std::vector<float> fin(input.begin(), input.end()), fg(g.begin(), g.end());
        std::vector<float> fout(w * h);
        auto fo = View(fout, w, h);
        ASSERT_TRUE(px::ApplyGuidedFilter<float>(View(fin, w, h), View(fg, w, h), fo, c.radius, c.eps, error));
        floats.push_back(fout);
        outs.push_back(ref.Job("guided " + std::to_string(w) + " " + std::to_string(h) + " " +
                               std::to_string(c.radius) + " " + Num(c.eps) + " " + ref.Plane(input) + " " +
                               ref.Plane(g)));
    }
    ASSERT_TRUE(ref.Run());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::vector<double> want = ref.Read<double>(outs[i], w * h);
        for (size_t k = 0; k < want.size(); ++k) {
            ASSERT_NEAR(results[i][k], want[k], 1e-12) << "case " << i << " at " << k;
            ASSERT_NEAR(floats[i][k], want[k], 1e-5) << "float case " << i << " at " << k;
        }
    }
    // Radius 0 gives the input back.
    for (size_t k = 0; k < input.size(); ++k) EXPECT_NEAR(results[0][k], input[k], 1e-14);
}

TEST(GuidedFilter, ChannelsAndRefusals) {
    const uint32_t w = 9, h = 6;
    std::vector<double> rgb(w * h * 3), out(w * h * 3, -1.0);
    // 37 and 101 have no common factor, so the values go through all 101 steps from 0 to 1 before
    // repeating: 0, 0.37, 0.74, 0.10 and so on. Neighbouring channels therefore hold different
    // data, and a mix-up between them would show.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = (i * 37 % 101) / 100.0;
    ASSERT_TRUE(px6_GuidedFilter(rgb.data(), w, h, 3, w * 3, rgb.data(), w * 3, out.data(), w * 3, 1, 0.1,
                                 PX6_EDGE_AWARE_DOUBLE));
    // Channel 1 filtered alone, guided by itself, is channel 1 of the whole.
    std::vector<double> one(w * h), oneOut(w * h);
    for (size_t i = 0; i < one.size(); ++i) one[i] = rgb[3 * i + 1];
    ASSERT_TRUE(px6_GuidedFilter(one.data(), w, h, 1, w, one.data(), w, oneOut.data(), w, 1, 0.1,
                                 PX6_EDGE_AWARE_DOUBLE));
    // Exact equality is intended: a channel of an interleaved image must go through the same
    // operations, in the same order, as a plane of its own.
    for (size_t i = 0; i < one.size(); ++i) EXPECT_EQ(out[3 * i + 1], oneOut[i]) << i;

    // The rows are evaluated in order while the table is built, so the last error read after the
    // loop belongs to the final row, the empty image.
    const struct {
        const char* name;
        BOOL ok;
    } refused[] = {
        {"8-bit samples", px6_GuidedFilter(one.data(), w, h, 1, w, one.data(), w, oneOut.data(), w, 1, 0.1, 0)},
        {"16-bit samples", px6_GuidedFilter(one.data(), w, h, 1, w, one.data(), w, oneOut.data(), w, 1, 0.1, 0x200)},
        {"negative radius", px6_GuidedFilter(one.data(), w, h, 1, w, one.data(), w, oneOut.data(), w, -1, 0.1,
                                             PX6_EDGE_AWARE_DOUBLE)},
        {"NULL guide", px6_GuidedFilter(one.data(), w, h, 1, w, nullptr, w, oneOut.data(), w, 1, 0.1,
                                        PX6_EDGE_AWARE_DOUBLE)},
        {"empty", px6_GuidedFilter(one.data(), 0, h, 1, w, one.data(), w, oneOut.data(), w, 1, 0.1,
                                   PX6_EDGE_AWARE_FLOAT)},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(r.ok) << r.name;
    }
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
}

// Three library runs share two references: the 8-bit source in double and in float is compared
// with one script result, and the 16-bit source has its own. The flat image at the end needs no
// reference, because its result is known.
TEST(ToneMapping, AgreesWithThePortAndHandlesFlatImages) {
    if (!HaveScipy()) GTEST_SKIP() << "python3 with numpy and scipy not available";
    const uint32_t w = 31, h = 19;
    std::mt19937 rng(3);
    std::vector<uint8_t> src8(w * h * 3);
    std::vector<uint16_t> src16(w * h * 3);
    for (uint32_t i = 0; i < w * h; ++i) {
        // The left 15 columns get 30 to 69 and the others 200 to 239, a strong step for the base
        // layer to keep. The channel factors are 0.7, 0.85 and 1.0, which tints the pixels.
        const double lum = (i % w < w / 2 ? 30.0 : 200.0) + (rng() % 40);
        for (uint32_t c = 0; c < 3; ++c) {
            src8[3 * i + c] = static_cast<uint8_t>(std::min(255.0, lum * (0.7 + 0.15 * c)));
            // 257 spreads 0 to 255 over 0 to 65535, and the random part fills in the low bits. The
            // largest possible value is 239 * 257 + 199 = 61622, so the cast cannot wrap.
            src16[3 * i + c] = static_cast<uint16_t>(src8[3 * i + c] * 257 + (rng() % 200));
        }
    }
    // Set after the 16-bit plane has been derived, so only the 8-bit source contains it.
    src8[0] = src8[1] = src8[2] = 0;  // a black pixel
    Reference ref;
    std::vector<uint8_t> d8(w * h * 3), d16(w * h * 3), f8(w * h * 3);
    uint32_t error = 0;
    auto v8 = View(d8, w, h, 3), v16 = View(d16, w, h, 3), vf = View(f8, w, h, 3);
    // The extra parentheses are needed: without them the preprocessor would split the macro
    // argument at the comma in the template argument list.
    ASSERT_TRUE((px::ToneMapRGB<uint8_t, double>(View(src8, w, h, 3), v8, 5.0, 4, 0.1, error)));
    ASSERT_TRUE((px::ToneMapRGB<uint16_t, double>(View(src16, w, h, 3), v16, 8.0, 1, 0.3, error)));
    ASSERT_TRUE((px::ToneMapRGB<uint8_t, float>(View(src8, w, h, 3), vf, 5.0, 4, 0.1, error)));
    const std::string o8 = ref.Job("tone " + std::to_string(w) + " " + std::to_string(h) + " 5 4 0.1 " +
                                   ref.Plane(AsDouble(src8)));
    const std::string o16 = ref.Job("tone " + std::to_string(w) + " " + std::to_string(h) + " 8 1 0.3 " +
                                    ref.Plane(AsDouble(src16)));
    ASSERT_TRUE(ref.Run());
    // For tone jobs the script writes bytes, not doubles, so the element type differs from the
    // other reads.
    const std::vector<uint8_t> want8 = ref.Read<uint8_t>(o8, d8.size()), want16 = ref.Read<uint8_t>(o16, d16.size());
    for (size_t k = 0; k < d8.size(); ++k) {
        ASSERT_NEAR(d8[k], want8[k], 1) << k;
        ASSERT_NEAR(d16[k], want16[k], 1) << k;
        ASSERT_NEAR(f8[k], want8[k], 2) << "single precision at " << k;
    }
    EXPECT_EQ(d8[0], 0);  // black stays black

    // A uniform gray image has a flat base layer (its range is 0 or rounding
    // noise of the box means): every pixel is on the brightest level and
    // maps to 255 (254 where the truncation meets 254.99999), in both
    // precisions.
    std::vector<uint8_t> gray(w * h * 3, 90), out(w * h * 3);
    for (DWORD flags : {0u, PX6_TONEMAP_SINGLE}) {
        // Cleared before each precision, so that values left by the first run cannot pass for the
        // result of the second.
        std::fill(out.begin(), out.end(), 0);
        ASSERT_TRUE(px6_ToneMapping(gray.data(), w, h, 3, w * 3, out.data(), w * 3, 4.0, 3, 0.1, flags));
        for (uint8_t v : out) ASSERT_GE(v, 254) << flags;
    }
}

TEST(ToneMapping, Refusals) {
    const uint32_t w = 6, h = 4;
    // Both buffers have room for four channels, so the row with 4 channels is refused for its
    // channel count and not for a lack of space.
    std::vector<uint8_t> src(w * h * 4, 100), dst(w * h * 4, 9);
    const struct {
        const char* name;
        BOOL ok;
    } refused[] = {
        {"4 channels", px6_ToneMapping(src.data(), w, h, 4, w * 4, dst.data(), w * 4, 4.0, 2, 0.1, 0)},
        {"contrast 0", px6_ToneMapping(src.data(), w, h, 3, w * 3, dst.data(), w * 3, 0.0, 2, 0.1, 0)},
        {"contrast negative", px6_ToneMapping(src.data(), w, h, 3, w * 3, dst.data(), w * 3, -2.0, 2, 0.1, 1)},
        {"radius negative", px6_ToneMapping(src.data(), w, h, 3, w * 3, dst.data(), w * 3, 4.0, -3, 0.1, 0)},
        {"NULL destination", px6_ToneMapping(src.data(), w, h, 3, w * 3, nullptr, w * 3, 4.0, 2, 0.1, 0)},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(r.ok) << r.name;
        // The calls have all run by the time the loop starts, so a write by any of them would be
        // reported under the first row's name.
        EXPECT_EQ(dst, std::vector<uint8_t>(w * h * 4, 9)) << r.name;
    }
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
}

}  // namespace

namespace {

// Each case runs on the same whole levels twice, as 8-bit samples and as doubles. The two results
// are compared with each other, and the double one with the script.
TEST(Retinex, GuidedAndBilateralMethodsAgreeWithThePort) {
    if (!HaveScipy()) GTEST_SKIP() << "python3 with numpy and scipy not available";
    const uint32_t w = 41, h = 27;
    std::vector<uint8_t> src8 = Smooth<uint8_t>(w, h, 21, 255.0);
    src8[7] = 0;  // a zero sample enters the log plane as 0
    // Taken after the zero has been set, so the 8-bit run, the double run and the script all see
    // it.
    const std::vector<double> srcD = AsDouble(src8);
    struct Case {
        DWORD method;
        // Positional parameters whose meaning depends on the method. The job line carries all
        // five, unused zeros included, so the script can count on a fixed number of words.
        double p[5];
        double tolerance;  // in output levels
    };
    // Method 0 runs the library's box-approximated Gaussian against scipy's
    // sampled one: a loose bound on the mean difference. Methods 1 and 2 are
    // the same arithmetic: within truncation.
    const Case cases[] = {
        {1, {4, 0.1, 0, 0, 1.0}, 1.0},
        {1, {2, 0.05, 0, 0, 2.2}, 1.0},
        {2, {6.0, 0.3, 3.0, 0.2, 1.0}, 1.0},
        {3, {4.0, 0.2, 2.0, 0.4, 1.8}, 1.0},
        {0, {1.0, 2.0, 0.0, 125.0, 0}, 8.0},
    };
    Reference ref;
    std::vector<std::string> outs;
    std::vector<std::vector<uint8_t>> ours8;
    std::vector<std::vector<double>> oursD;
    for (const Case& c : cases) {
        std::vector<uint8_t> d8(w * h);
        std::vector<double> dD(w * h);
        ASSERT_TRUE(px6_RetinexImage(src8.data(), w, h, w, d8.data(), w, c.method, c.p[0], c.p[1], c.p[2], c.p[3],
                                     c.p[4], 0, 0, 0))
            << c.method << " error " << px6_GetLastError();
        ASSERT_TRUE(px6_RetinexImage(srcD.data(), w, h, w, dD.data(), w, c.method, c.p[0], c.p[1], c.p[2], c.p[3],
                                     c.p[4], 0, 0, PX6_EDGE_AWARE_DOUBLE));
        ours8.push_back(d8);
        oursD.push_back(dD);
        std::string words = "retinex " + std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(c.method);
        for (double v : c.p) words += " " + Num(v);
        outs.push_back(ref.Job(words + " " + ref.Plane(srcD)));
    }
    ASSERT_TRUE(ref.Run());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::vector<double> want = ref.Read<double>(outs[i], w * h);
        double sum = 0.0;
        for (size_t k = 0; k < want.size(); ++k) {
            // Method 3 takes this strict branch along with 1 and 2. Only method 0 is compared
            // loosely.
            if (cases[i].method != 0) {
                // Double planes either way: the 8-bit result is the double
                // result truncated.
                EXPECT_EQ(ours8[i][k], static_cast<uint8_t>(oursD[i][k])) << "case " << i << " at " << k;
                ASSERT_NEAR(oursD[i][k], want[k], 1e-6) << "case " << i << " at " << k;
            } else {
                // The 8-bit blurs keep whole levels.
                EXPECT_NEAR(ours8[i][k], oursD[i][k], 3.0) << "case " << i << " at " << k;
            }
            sum += std::fabs(oursD[i][k] - want[k]);
        }
        // The limit that matters for method 0, where a single sample may differ from the script
        // more than the mean does. For the other methods the per-sample check of 1e-6 is far
        // tighter already.
        EXPECT_LE(sum / want.size(), cases[i].tolerance) << "case " << i;
    }
}

TEST(Retinex, EdgeCasesAndRefusals) {
    const uint32_t w = 12, h = 9;
    // A constant image: R' is the offset everywhere, sigma 0, output 0.
    std::vector<uint8_t> flat(w * h, 77), out(w * h, 5);
    ASSERT_TRUE(px6_RetinexImage(flat.data(), w, h, w, out.data(), w, 0, 1.0, 2.0, 0.5, 125.0, 0, 0, 0, 0));
    EXPECT_EQ(out, std::vector<uint8_t>(w * h, 0));
    // Levels 0 and 255 give finite results in float.
    std::vector<float> edges(w * h), fout(w * h);
    // The width of 12 is a multiple of 3, so each row starts with 0 and the zeros form columns 0,
    // 3, 6 and 9: the full range is crossed between direct neighbours.
    for (size_t i = 0; i < edges.size(); ++i) edges[i] = (i % 3) ? 255.0f : 0.0f;
    ASSERT_TRUE(px6_RetinexImage(edges.data(), w, h, w, fout.data(), w, 0, 1.0, 2.0, 0.0, 125.0, 0, 0, 0,
                                 PX6_EDGE_AWARE_FLOAT));
    // A NaN fails this as well, since both comparisons are false for it.
    for (float v : fout) EXPECT_TRUE(v >= 0.0f && v <= 255.0f) << v;
    // Negative float samples count as 0.
    std::vector<float> neg = edges, fneg(w * h);
    // Turns exactly the zeros into -40 and leaves the 255s alone. If negatives count as 0, both
    // images are the same to the filter and the outputs must be equal, without a tolerance.
    for (float& v : neg)
        if (v == 0.0f) v = -40.0f;
    for (DWORD method : {0u, 1u, 2u}) {
        ASSERT_TRUE(px6_RetinexImage(edges.data(), w, h, w, fout.data(), w, method, 2, 0.2, 2, 0.2, 1.5, 0, 0,
                                     PX6_EDGE_AWARE_FLOAT));
        ASSERT_TRUE(px6_RetinexImage(neg.data(), w, h, w, fneg.data(), w, method, 2, 0.2, 2, 0.2, 1.5, 0, 0,
                                     PX6_EDGE_AWARE_FLOAT));
        EXPECT_EQ(fout, fneg) << method;
    }
    // Only the fourth and fifth parameters vary. Method 0 takes its restoration factor from the
    // fourth; methods 1 and 2 take gamma from the fifth, so the other one is given a valid value
    // in each row.
    const struct {
        const char* name;
        DWORD method;
        double p4, p5;
        DWORD flags;
    } refused[] = {
        {"16-bit, method 0", 0, 125.0, 1.0, 0x200}, {"16-bit, method 1", 1, 125.0, 1.0, 0x200},
        {"16-bit, method 2", 2, 125.0, 1.0, 0x200}, {"restoration factor 0", 0, 0.0, 1.0, 0},
        {"restoration factor negative", 0, -3.0, 1.0, 0}, {"gamma 0, guided", 1, 0.2, 0.0, 0},
        {"gamma 0, bilateral", 2, 0.2, 0.0, 0},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(px6_RetinexImage(flat.data(), w, h, w, out.data(), w, r.method, 2.0, 0.2, 2.0, r.p4, r.p5, 0, 0,
                                      r.flags))
            << r.name;
        // Here the call is made inside the loop, so the error code is checked for each row, unlike
        // in the tables whose calls run during initialisation.
        EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG)) << r.name;
    }
}

}  // namespace
