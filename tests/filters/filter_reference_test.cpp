// The window filters, the convolution, blur and sharpen against scipy and
// OpenCV (filter_reference.py) on 8-bit, 16-bit, float and double images,
// windows from 1 to 31 and larger than the image.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/img_buf.h"
#include "filters/img_filter.h"
#include "support/test_support.h"

namespace {

// Each check builds a list of cases, where a case holds JSON parameters for the Python script, a
// generated image and a lambda that calls the filter under test. CheckAgainstReference writes the
// images and one manifest to a temporary directory, runs the script once over the whole list, then
// runs each lambda and compares its output with the reference file of the same index. The lambdas
// run long after the loop that made them, so they carry copies of what they need. Without Python,
// scipy or cv2 the tests are skipped.
const char* kPython = "/usr/bin/python3";

bool HaveReferenceTools() {
    // The static makes the probe run once per process; the import command starts an interpreter,
    // and the tests here share its answer.
    static const bool have = pxtest::HaveTool(kPython) &&
                             pxtest::RunCommand(std::string(kPython) + " -c 'import scipy, cv2' 2>/dev/null");
    return have;
}

std::string ScriptPath() { return std::string(PX6_TEST_DATA_DIR) + "/../filters/filter_reference.py"; }

using pxtest::TypeName;

// Samples of each type: the full integer range, reals with fractions and a
// few negatives; about one sample in twelve is 0.
template <typename T>
std::vector<T> MakeImage(uint32_t w, uint32_t h, uint32_t ch, uint32_t seed) {
    // A fixed seed gives the same samples on each run, so a reported failure can be repeated.
    std::mt19937 rng(seed);
    std::vector<T> v(static_cast<size_t>(w) * h * ch);
    for (T& s : v) {
        if (rng() % 12 == 0) {
            s = 0;
        } else if constexpr (std::is_floating_point_v<T>) {
            s = static_cast<T>(std::uniform_real_distribution<double>(-20.0, 300.0)(rng));
        } else {
            // The + 1 lets the largest value occur: 8-bit samples are drawn modulo 256, which
            // gives 0 to 255. This branch is discarded for reals, where the braced conversion to
            // uint32_t need not compile.
            s = static_cast<T>(rng() % (uint32_t{SampleMax<T>::value} + 1));
        }
    }
    return v;
}

// One case: its JSON parameters, and how our body computes it.
template <typename T>
struct Case {
    // Has no braces and no trailing comma, because CheckAgainstReference puts it first inside an
    // object and appends the shared fields. It also names the case in failure messages.
    std::string json;  // operation and parameters, without the file names
    uint32_t width, height, channels, mask;
    std::vector<T> src;
    double tolerance;  // 0: exact; otherwise absolute (integers) or relative (reals)
    // Our result for the whole image (every channel starts as the source).
    std::function<bool(CPXImgFilterT<T>&, const std::vector<T>&, std::vector<T>&)> run;
};

// Writes bare samples in the machine's byte order with no header; type and dimensions travel in
// the manifest instead.
template <typename T>
void WriteFile(const std::string& path, const std::vector<T>& v) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(T)));
}

// The file carries no size, so the caller passes n, the sample count of the case's source.
template <typename T>
std::vector<T> ReadFile(const std::string& path, size_t n) {
    std::vector<T> v(n);
    std::ifstream f(path, std::ios::binary);
    f.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(n * sizeof(T)));
    return v;
}

// The relative tolerance has a floor of 1: with 1e-9, a wanted 200 allows 2e-7, while a wanted
// 0.01 allows 1e-9 rather than 1e-11. With a tolerance other than 0, NaN fails the comparison and
// counts as a mismatch.
template <typename T>
bool Close(T got, T want, double tolerance) {
    // NaN is unequal to itself, so it needs its own test; 0.0 and -0.0 count as equal here.
    if (tolerance == 0) return got == want || (std::isnan(double(got)) && std::isnan(double(want)));
    if constexpr (std::is_floating_point_v<T>)
        return std::fabs(double(got) - double(want)) <= tolerance * std::max(1.0, std::fabs(double(want)));
    else
        return std::fabs(double(got) - double(want)) <= tolerance;
}

// Runs the reference over every case at once, then our bodies, and compares.
template <typename T>
void CheckAgainstReference(std::vector<Case<T>>& cases) {
    // The macro returns from this function alone, so callers make this call their last step.
    if (!HaveReferenceTools()) GTEST_SKIP() << "needs /usr/bin/python3 with scipy and cv2";
    pxtest::TempDir dir;
    std::ostringstream manifest;
    manifest << "[";
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case<T>& c = cases[i];
        // The index in the names ties a case to its files; the second loop rebuilds the ref name
        // from the same i.
        const std::string src = dir.File("src" + std::to_string(i)), ref = dir.File("ref" + std::to_string(i));
        WriteFile(src, c.src);
        manifest << (i ? "," : "") << "{" << c.json << ",\"type\":\"" << TypeName<T>() << "\",\"width\":" << c.width
                 << ",\"height\":" << c.height << ",\"channels\":" << c.channels << ",\"mask\":" << c.mask
                 << ",\"src\":\"" << src << "\",\"ref\":\"" << ref << "\"}";
    }
    manifest << "]";
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the script opens it.
        std::ofstream(dir.File("cases.json")) << manifest.str();
    }
    // Stops here on failure, since the loop below would have no references to read.
    ASSERT_TRUE(pxtest::RunCommand(std::string(kPython) + " " + ScriptPath() + " " + dir.File("cases.json")));
    for (size_t i = 0; i < cases.size(); ++i) {
        Case<T>& c = cases[i];
        const std::vector<T> want = ReadFile<T>(dir.File("ref" + std::to_string(i)), c.src.size());
        // Starting from the source gives channels outside the mask a defined value to be compared
        // with.
        std::vector<T> got = c.src;
        // A new filter for each case keeps the error printed below from being left over from an
        // earlier one.
        CPXImgFilterT<T> filter;
        ASSERT_TRUE(c.run(filter, c.src, got)) << c.json << " error " << filter.error;
        size_t bad = 0;
        // Stops after five bad samples, so one broken case can't flood the log.
        for (size_t j = 0; j < got.size() && bad < 5; ++j)
            if (!Close(got[j], want[j], c.tolerance)) {
                ++bad;
                // Turns the flat index into a position: with width 23 and 3 channels, sample 100
                // is pixel 33, so x 10, y 1, c 1. The unary plus prints 8-bit samples as numbers
                // instead of characters.
                ADD_FAILURE() << c.json << " " << TypeName<T>() << " at sample " << j << " (x "
                              << (j / c.channels) % c.width << ", y " << j / (c.channels * c.width) << ", c "
                              << j % c.channels << "): got " << +got[j] << ", want " << +want[j];
            }
    }
}

template <typename T>
void AddFilterCases(std::vector<Case<T>>& cases, uint32_t kind, const std::vector<int>& sizes, uint32_t w,
                    uint32_t h, uint32_t ch, const std::vector<int>& orders, uint32_t mask, double tolerance) {
    for (int k : sizes)
        for (int order : orders) {
            Case<T> c;
            // The script gets the odd size while the lambda passes k as given, so an even k also
            // checks that Filter rounds up by itself.
            const int used = k % 2 ? k : k + 1;
            c.json = "\"op\":\"filter\",\"kind\":" + std::to_string(kind) + ",\"k\":" + std::to_string(used) +
                     ",\"order\":" + std::to_string(order);
            c.width = w, c.height = h, c.channels = ch, c.mask = mask;
            c.src = MakeImage<T>(w, h, ch, kind * 1000 + k * 10 + order + 50);
            c.tolerance = tolerance;
            // Captures by value, because k and order are gone by the time CheckAgainstReference
            // calls this.
            c.run = [=](CPXImgFilterT<T>& f, const std::vector<T>& in, std::vector<T>& out) {
                auto s = px::MakeConstView(in.data(), w, h, ch, w * ch);
                auto d = px::MakeView(out.data(), w, h, ch, w * ch);
                return f.Filter(s, d, k, order, kind, mask);
            };
            cases.push_back(std::move(c));
        }
}

template <typename T>
void CheckWindowFilters() {
    std::vector<Case<T>> cases;
    const std::vector<int> sizes = {1, 3, 4, 7, 15, 31, 41};  // 4 is used as 5; 41 exceeds both sides
    for (uint32_t kind : {kFilterMean, kFilterMidpoint, kFilterMax, kFilterMin}) {
        AddFilterCases(cases, kind, sizes, 23, 17, 3, {0}, 0x7, 0);
        // Mask 0x5 leaves out channel 1; size 5 isn't in the list above.
        AddFilterCases(cases, kind, {5}, 23, 17, 3, {0}, 0x5, 0);
    }
    // One level for integers. For float images 1e-9 is finer than the spacing of values from 1
    // upwards (about 1.2e-7 at 1), so there it amounts to equality.
    const double geometricTolerance = std::is_floating_point_v<T> ? 1e-9 : 1;
    AddFilterCases(cases, kFilterGeometricMean, {1, 3, 7, 15}, 13, 11, 2, {0}, 0x3, geometricTolerance);
    AddFilterCases(cases, kFilterHarmonicMean, {1, 3, 5, 11}, 9, 7, 2, {0}, 0x3, 0);
    // The negative orders meet the zeros that MakeImage plants, and the tolerance of 0 still asks
    // for equal results.
    AddFilterCases(cases, kFilterPowerMean, {3, 11}, 9, 7, 2, {-2, -1, 1, 2, 3}, 0x3, 0);
    CheckAgainstReference(cases);
}

TEST(FilterReference, WindowFilters8Bit) { CheckWindowFilters<unsigned char>(); }
TEST(FilterReference, WindowFilters16Bit) { CheckWindowFilters<unsigned short>(); }
TEST(FilterReference, WindowFiltersFloat) { CheckWindowFilters<float>(); }
TEST(FilterReference, WindowFiltersDouble) { CheckWindowFilters<double>(); }

// Kernels of eighths, so every weighted sum of integer samples is exact and
// integer results must agree to the last unit.
std::vector<double> DyadicKernel(uint32_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<double> k(n);
    // Draws 0 to 16 and shifts to -8 to 8, so weights run from -1 to 1: a draw of 3 gives -0.625.
    // The cast to int comes first because the unsigned difference would wrap below 8.
    for (double& v : k) v = (static_cast<int>(rng() % 17) - 8) / 8.0;
    return k;
}

std::string JsonList(const std::vector<double>& v) {
    std::ostringstream s;
    // 17 significant digits are enough for any double to survive the trip through text.
    s.precision(17);
    s << "[";
    for (size_t i = 0; i < v.size(); ++i) s << (i ? "," : "") << v[i];
    s << "]";
    return s.str();
}

template <typename T>
void CheckConvolution() {
    std::vector<Case<T>> cases;
    const uint32_t w = 23, h = 17, ch = 3;
    struct Shape {
        int kw, kh;
    } shapes[] = {{1, 1}, {3, 3}, {5, 5}, {31, 1}, {1, 31}, {15, 3}};  // 31 exceeds both sides
    // The factors are 0 or powers of two, so scaling by them keeps the sums of eighths exact.
    struct Mix {
        uint32_t mode;
        double factor;
    } mixes[] = {{0, 1.0}, {0, 0.25}, {1, 0.5}, {1, 0.0}, {2, 0.125}, {7, 0.5}};
    uint32_t seed = 1;
    for (const Shape& s : shapes)
        for (const Mix& m : mixes) {
            Case<T> c;
            // The increment takes effect before the mask and image below: the first case uses
            // kernel seed 1, then mask 0x7 and image seed 14. When the new seed is a multiple of
            // 3, mask 0x6 leaves out channel 0.
            const std::vector<double> kernel = DyadicKernel(static_cast<uint32_t>(s.kw * s.kh), seed++);
            std::ostringstream json;
            json << "\"op\":\"convolve\",\"kw\":" << s.kw << ",\"kh\":" << s.kh << ",\"mode\":" << m.mode
                 << ",\"factor\":" << m.factor << ",\"kernel\":" << JsonList(kernel);
            c.json = json.str();
            c.width = w, c.height = h, c.channels = ch, c.mask = seed % 3 ? 0x7 : 0x6;
            c.src = MakeImage<T>(w, h, ch, seed * 7);
            c.tolerance = std::is_floating_point_v<T> ? 1e-12 : 0;
            // A local copy, since naming c.mask in the lambda would capture the whole case with
            // its image.
            const uint32_t mask = c.mask;
            // The lambda owns a copy of the kernel, so kernel.data() stays valid after this loop
            // pass ends.
            c.run = [=](CPXImgFilterT<T>& f, const std::vector<T>& in, std::vector<T>& out) {
                return f.Convolve(in.data(), out.data(), w, h, ch, w * ch, w * ch, s.kw, s.kh, kernel.data(), m.factor,
                                  m.mode, mask);
            };
            cases.push_back(std::move(c));
        }
    CheckAgainstReference(cases);
}

TEST(FilterReference, Convolution8Bit) { CheckConvolution<unsigned char>(); }
TEST(FilterReference, Convolution16Bit) { CheckConvolution<unsigned short>(); }
TEST(FilterReference, ConvolutionFloat) { CheckConvolution<float>(); }
TEST(FilterReference, ConvolutionDouble) { CheckConvolution<double>(); }

template <typename T>
void CheckBlurAndSharpen() {
    std::vector<Case<T>> cases;
    const uint32_t w = 23, h = 17, ch = 3;
    struct Box {
        const char* op;
        int k;
        double strength;
    } boxes[] = {{"blur", 1, 0.5},     {"blur", 3, 0.0},      {"blur", 3, 0.5},     {"blur", 2, 1.0},
                 {"blur", 7, 0.3},     {"blur", 31, 2.0},     {"blur", 41, -1.0},   {"blur", 15, 0.75},
                 {"sharpen", 1, 0.5},  {"sharpen", 3, 0.0},   {"sharpen", 3, 0.1},  {"sharpen", 4, 1.0},
                 {"sharpen", 7, -0.02}, {"sharpen", 31, 0.001}, {"sharpen", 41, 0.5}};
    uint32_t seed = 3;
    for (const Box& b : boxes) {
        Case<T> c;
        const int used = b.k % 2 ? b.k : b.k + 1;
        std::ostringstream json;
        json << "\"op\":\"" << b.op << "\",\"k\":" << used << ",\"strength\":" << b.strength;
        c.json = json.str();
        // The seed goes up by one per case, so the masks alternate; 0x3 leaves out channel 2.
        c.width = w, c.height = h, c.channels = ch, c.mask = seed % 2 ? 0x7 : 0x3;
        c.src = MakeImage<T>(w, h, ch, seed++);
        c.tolerance = 0;
        const bool sharpen = b.op[0] == 's';
        const uint32_t mask = c.mask;
        c.run = [=](CPXImgFilterT<T>& f, const std::vector<T>& in, std::vector<T>& out) {
            // Passes b.k unrounded, while the script gets the odd size: 2 here against 3 there.
            if (sharpen) return f.Sharpen(in.data(), w, h, out.data(), ch, w * ch, w * ch, b.k, b.strength, mask);
            return f.Blur(in.data(), w, h, out.data(), ch, w * ch, w * ch, b.k, b.strength, mask);
        };
        cases.push_back(std::move(c));
    }
    CheckAgainstReference(cases);
}

// Blur and sharpen are compared on the two integer types only, with no tolerance.
TEST(FilterReference, BlurAndSharpen8Bit) { CheckBlurAndSharpen<unsigned char>(); }
TEST(FilterReference, BlurAndSharpen16Bit) { CheckBlurAndSharpen<unsigned short>(); }

}  // namespace
