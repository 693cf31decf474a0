// The adaptive unsharp mask, DWMTM, the a trous decomposition, recomposition
// and denoise and the local statistics enhancement against numpy ports
// (adaptive_reference.py), all cases in one run of the script.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../noise/python_reference.h"
#include "filters/adaptive_unsharp.h"
#include "filters/dwmtm.h"
#include "filters/local_statistics.h"
#include "filters/multiscale.h"

namespace {

using pxtest::JsonNumber;
using pxtest::TypeName;

// The script is told this value too, so samples that a filter leaves unwritten must also agree.
constexpr int kFill = 7;  // destinations start with this value

// A fixed seed gives the same image in each run. Integer types cover their full range including
// the maximum, 0 to 255 for bytes; floats get steps of 0.01 from 0 up to 255.99.
template <typename T>
std::vector<T> RandomImage(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<T> v(n);
    for (T& s : v) {
        if constexpr (std::is_floating_point_v<T>)
            s = static_cast<T>(rng() % 25600) / 100;
        else
            s = static_cast<T>(rng() % (uint32_t{SampleMax<T>::value} + 1));
    }
    return v;
}

// A smooth ramp with noise on it, closer to a photograph than white noise.
template <typename T>
std::vector<T> RampImage(uint32_t w, uint32_t h, uint32_t ch, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<T> v(size_t{w} * h * ch);
    const double top = std::is_floating_point_v<T> ? 255.0 : double(SampleMax<T>::value);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < ch; ++c) {
                // The ramp runs from 0.2 towards 0.8 of the maximum, so a byte image starts at 255
                // * 0.2 = 51, before noise with a deviation of about 10. A new distribution object
                // per sample keeps no spare value between draws.
                double s = top * (0.2 + 0.6 * (x + y + 5.0 * c) / (w + h + 5.0 * ch)) +
                           std::normal_distribution<double>(0, top / 25)(rng);
                // Noise can leave the range, and converting such a value to an integer type would
                // be undefined.
                s = std::min(top, std::max(0.0, s));
                v[(size_t{y} * w + x) * ch + c] = std::is_floating_point_v<T> ? T(s) : T(std::trunc(s));
            }
    return v;
}

// One filter run and the data to repeat it in the script. The results are held as bytes so that
// jobs of different sample types fit in one list, and the two flags tell how to read them back;
// neither set means unsigned char.
struct Job {
    pxtest::ReferenceCase ref;
    std::vector<uint8_t> ours;  // our result, as bytes
    // Allowed difference: 0 exact; otherwise absolute.
    double tolerance = 0;
    bool isFloat = false, is16 = false;
};

// Builds the fields common to the operations, without braces, so that a caller can append its own
// parameters with a leading comma.
std::string Header(const char* op, const char* type, uint32_t w, uint32_t h, uint32_t ch) {
    return std::string("\"op\":\"") + op + "\",\"type\":\"" + type + "\",\"width\":" + std::to_string(w) +
           ",\"height\":" + std::to_string(h) + ",\"channels\":" + std::to_string(ch) +
           ",\"fill\":" + std::to_string(kFill);
}

// Each row runs on noise and on a ramp, so 7 rows give 14 jobs per type.
template <typename T>
void AddUnsharpCases(std::vector<Job>& jobs) {
    const uint32_t w = 19, h = 13, ch = 4;
    // 257 is 65535 / 255 and carries byte thresholds over to 16 bits: 10 becomes 2570.
    const uint32_t scale = sizeof(T) == 1 ? 1 : 257;
    struct Row {
        uint32_t mode, threshold;
        double amount;
        uint32_t flags;
    } table[] = {{0, 0, 0.5, 0},          {0, 10 * scale, 1.7, 4}, {1, 5 * scale, 0.5, 0},
                 {1, 0, -0.6, 4},         {2, 3 * scale, 1.0, 0},  {2, 20 * scale, 2.5, 4},
                 {2, 70000, 1.0, 0}};  // a threshold above every maximum
    uint32_t seed = 1;
    for (const Row& r : table)
        for (bool ramp : {false, true}) {
            const std::vector<T> src = ramp ? RampImage<T>(w, h, ch, seed) : RandomImage<T>(size_t{w} * h * ch, seed);
            ++seed;
            std::vector<T> dst(src.size(), T(kFill));
            CPXImgFilterT<T> f;
            // Strides are counted in samples, so a packed row is w * ch whatever the type.
            EXPECT_TRUE(px::AdaptiveUnsharpMask(f, src.data(), w, h, ch, w * ch, dst.data(), w * ch, r.threshold,
                                                r.amount, r.mode, r.flags));
            Job j;
            j.ref.json = Header("unsharp", TypeName<T>(), w, h, ch) + ",\"mode\":" + std::to_string(r.mode) +
                         ",\"threshold\":" + std::to_string(r.threshold) + ",\"amount\":" + JsonNumber(r.amount) +
                         ",\"flags\":" + std::to_string(r.flags);
            j.ref.src = pxtest::BytesOf(src);
            j.ours = pxtest::BytesOf(dst);
            j.is16 = sizeof(T) == 2;
            jobs.push_back(std::move(j));
        }
}

template <typename T>
void AddDwmtmCases(std::vector<Job>& jobs) {
    const uint32_t scale = sizeof(T) == 1 ? 1 : 257;
    struct Row {
        uint32_t w, h, ch, mask;
        double a, b;
    } table[] = {{15, 12, 3, 0x7, 2, 10.0 * scale}, {15, 12, 3, 0x5, 0, 5},  {9, 9, 1, 1, 1e6, 1e6},
                 {12, 4, 2, 0x3, 1, 1},             {4, 9, 2, 0x3, 1, 1},    {5, 5, 1, 1, 3, 4.0 * scale},
                 {14, 11, 2, 0x2, 0.5, 40.0 * scale}};
    uint32_t seed = 40;
    for (const Row& r : table) {
        // The images alternate: seed 40 is even and gives a ramp, 41 gives noise, and so on.
        const std::vector<T> src = seed % 2 ? RandomImage<T>(size_t{r.w} * r.h * r.ch, seed)
                                            : RampImage<T>(r.w, r.h, r.ch, seed);
        ++seed;
        std::vector<T> dst(src.size(), T(kFill));
        CPXImgFilterT<T> f;
        EXPECT_TRUE(px::AdaptiveDWMTMFilter(f, src.data(), r.w, r.h, dst.data(), r.ch, r.w * r.ch, r.w * r.ch, r.a,
                                            r.b, r.mask));
        Job j;
        j.ref.json = Header("dwmtm", TypeName<T>(), r.w, r.h, r.ch) + ",\"mask\":" + std::to_string(r.mask) +
                     ",\"a\":" + JsonNumber(r.a) + ",\"b\":" + JsonNumber(r.b);
        j.ref.src = pxtest::BytesOf(src);
        j.ours = pxtest::BytesOf(dst);
        j.is16 = sizeof(T) == 2;
        jobs.push_back(std::move(j));
    }
}

// Adds three groups: decomposition, recomposition and denoising. Each is compared on its own, so
// that errors in decomposing and recomposing cannot cancel each other out.
template <typename T>
void AddMultiscaleCases(std::vector<Job>& jobs) {
    const bool isFloat = std::is_floating_point_v<T>;
    struct Shape {
        uint32_t w, h, levels;
    } shapes[] = {{40, 36, 1}, {40, 36, 3}, {33, 37, 5}, {128, 130, 7}};
    uint32_t seed = 70;
    for (const Shape& s : shapes) {
        const std::vector<T> src = RampImage<T>(s.w, s.h, 1, seed++);
        const uint32_t planeStride = s.w + 3;  // planes with a stride of their own
        // Decomposing into n levels fills n + 1 planes. They are all allocated before their
        // addresses are taken below.
        std::vector<std::vector<T>> planes(s.levels + 1, std::vector<T>(size_t{planeStride} * s.h, T(kFill)));
        std::vector<T*> pointers;
        for (auto& p : planes) pointers.push_back(p.data());
        CPXImgMultiscaleT<T> m;
        EXPECT_TRUE(m.Decompose(src.data(), s.w, s.h, s.w, s.levels, pointers.data(), planeStride, 0));
        std::vector<T> packed;
        // The reference planes are tight, so the three padding samples at the end of each row are
        // left out: rows of 43 shrink to 40.
        for (auto& p : planes)
            for (uint32_t y = 0; y < s.h; ++y)
                packed.insert(packed.end(), p.begin() + size_t{y} * planeStride, p.begin() + size_t{y} * planeStride + s.w);
        Job j;
        j.ref.json = Header("decompose", TypeName<T>(), s.w, s.h, 1) + ",\"levels\":" + std::to_string(s.levels);
        j.ref.src = pxtest::BytesOf(src);
        j.ours = pxtest::BytesOf(packed);
        j.isFloat = isFloat;
        jobs.push_back(std::move(j));
    }
    // Recomposition of planes that do not come from a decomposition, so
    // that the 8-bit limits act.
    for (uint32_t count : {1u, 4u}) {
        const uint32_t w = 23, h = 9;
        const std::vector<T> packed = RandomImage<T>(size_t{w} * h * count, seed++);
        std::vector<const T*> pointers;
        // Plane i starts at i * 207 samples, 207 being 23 * 9.
        for (uint32_t i = 0; i < count; ++i) pointers.push_back(packed.data() + size_t{w} * h * i);
        std::vector<T> dst(size_t{w} * h, T(kFill));
        CPXImgMultiscaleT<T> m;
        EXPECT_TRUE(m.Recompose(pointers.data(), w, h, w, count, dst.data(), w, 0));
        Job j;
        j.ref.json = Header("recompose", TypeName<T>(), w, h, 1) + ",\"count\":" + std::to_string(count);
        j.ref.src = pxtest::BytesOf(packed);
        j.ours = pxtest::BytesOf(dst);
        j.isFloat = isFloat;
        jobs.push_back(std::move(j));
    }
    struct Denoise {
        uint32_t w, h, ch, mask;
        double noise, decay;
    } denoise[] = {{128, 131, 1, 0, 8.0, 0.5}, {130, 128, 3, 0x5, 12.0, 0.0}, {128, 128, 2, 0x3, 5.0, 2.0}};
    for (const Denoise& d : denoise) {
        const std::vector<T> src = RampImage<T>(d.w, d.h, d.ch, seed++);
        std::vector<T> dst(src.size(), T(kFill));
        CPXImgMultiscaleT<T> m;
        EXPECT_TRUE(m.Denoise(src.data(), d.w, d.h, d.ch, d.w * d.ch, dst.data(), d.w * d.ch,
                              static_cast<float>(d.noise), static_cast<float>(d.decay), d.mask));
        Job j;
        j.ref.json = Header("denoise", TypeName<T>(), d.w, d.h, d.ch) + ",\"mask\":" + std::to_string(d.mask) +
                     ",\"noise\":" + JsonNumber(d.noise) + ",\"decay\":" + JsonNumber(d.decay);
        j.ref.src = pxtest::BytesOf(src);
        j.ours = pxtest::BytesOf(dst);
        // A tiny difference in a threshold can push a byte over a rounding edge, so one whole
        // level is allowed there.
        j.isFloat = isFloat;
        // exp of the thresholds may round differently in the last place.
        j.tolerance = isFloat ? 1e-3 : 1;
        jobs.push_back(std::move(j));
    }
}

template <typename T>
void AddLocalStatisticsCases(std::vector<Job>& jobs) {
    const uint32_t w = 17, h = 13, ch = 3;
    struct Row {
        uint32_t k;
        // A gain of -1.0 makes values negative, which neither integer type can hold, so the lower
        // limit has to act.
        double meanFactor, low, high, gain;
        uint32_t flags;
    } table[] = {{3, 0.8, 0.1, 2.0, 1.5, 0x7},   {4, 1.0, 0.0, 1.0, 2.0, 0x5},    {1, 0.0, 0.0, 0.0, 1.25, 0x7},
                 {3, 1.2, 0.2, 5.0, 0.5, 0x107}, {7, 0.9, 0.5, 1.5, -1.0, 0x3}, {2, 1.0, 0.3, 0.9, 3.0, 0x106}};
    uint32_t seed = 90;
    for (const Row& r : table) {
        const std::vector<T> src = RampImage<T>(w, h, ch, seed++);
        double means[3] = {}, devs[3] = {};
        // The factors work relative to the mean and deviation of each channel, so both are
        // measured on the actual image; samples of a channel lie ch apart, starting at c.
        for (uint32_t c = 0; c < ch; ++c) {
            double sum = 0, squares = 0;
            for (size_t i = c; i < src.size(); i += ch) sum += src[i];
            means[c] = sum / (w * h);
            for (size_t i = c; i < src.size(); i += ch) squares += (src[i] - means[c]) * (src[i] - means[c]);
            // Halving brings the limits down: a deviation of 40 is passed on as 20, and a high
            // factor of 2.0 then ends at 40.
            devs[c] = std::sqrt(squares / (w * h)) / 2;  // the local windows see less spread than the image
        }
        std::vector<T> dst(src.size(), T(kFill));
        CPXImgFilterT<T> f;
        EXPECT_TRUE(px::LocalHistogramEnhancement(f, src.data(), w, h, ch, w * ch, dst.data(), w * ch, r.k, means,
                                                  devs, r.meanFactor, r.low, r.high, r.gain, r.flags));
        Job j;
        // The script gets the channel mask by itself and the full flags as well: 0x107 is passed
        // as mask 7 and flags 263.
        j.ref.json = Header("localstats", TypeName<T>(), w, h, ch) + ",\"k\":" + std::to_string(r.k) +
                     ",\"means\":[" + JsonNumber(means[0]) + "," + JsonNumber(means[1]) + "," + JsonNumber(means[2]) +
                     "],\"devs\":[" + JsonNumber(devs[0]) + "," + JsonNumber(devs[1]) + "," + JsonNumber(devs[2]) +
                     "],\"meanFactor\":" + JsonNumber(r.meanFactor) + ",\"lowFactor\":" + JsonNumber(r.low) +
                     ",\"highFactor\":" + JsonNumber(r.high) + ",\"gain\":" + JsonNumber(r.gain) +
                     ",\"mask\":" + std::to_string(r.flags & 0xFF) + ",\"flags\":" + std::to_string(r.flags);
        j.ref.src = pxtest::BytesOf(src);
        j.ours = pxtest::BytesOf(dst);
        j.is16 = sizeof(T) == 2;
        jobs.push_back(std::move(j));
    }
}

// Compares one result with the script's, sample by sample, and reports at most five differences
// per job so that a broken filter does not flood the log.
template <typename T>
void Compare(const Job& j) {
    const std::vector<T> got = pxtest::ValuesOf<T>(j.ours), want = pxtest::ValuesOf<T>(j.ref.ref);
    ASSERT_EQ(got.size(), want.size()) << j.ref.json;
    size_t bad = 0;
    // The test below is a negated <=, so a NaN on either side counts as a difference.
    for (size_t i = 0; i < got.size() && bad < 5; ++i)
        if (!(std::fabs(double(got[i]) - double(want[i])) <= j.tolerance)) {
            ++bad;
            // The unary plus prints an unsigned char as a number, not as a character.
            ADD_FAILURE() << j.ref.json << " at sample " << i << ": got " << +got[i] << ", want " << +want[i];
        }
}

// Runs our filters first and collects the jobs, then starts the script once for the whole list,
// because starting Python and numpy per case would be slow.
TEST(AdaptiveReference, AllFiltersMatchNumpyPorts) {
    // Without numpy the test is skipped, not failed.
    if (!pxtest::HavePythonModules("numpy")) GTEST_SKIP() << "needs /usr/bin/python3 with numpy";
    std::vector<Job> jobs;
    AddUnsharpCases<unsigned char>(jobs);
    AddUnsharpCases<unsigned short>(jobs);
    AddDwmtmCases<unsigned char>(jobs);
    AddDwmtmCases<unsigned short>(jobs);
    AddMultiscaleCases<unsigned char>(jobs);
    AddMultiscaleCases<float>(jobs);
    AddLocalStatisticsCases<unsigned char>(jobs);
    AddLocalStatisticsCases<unsigned short>(jobs);
    std::vector<pxtest::ReferenceCase> cases;
    // The script helper takes a plain list of cases, so copies go in, and cases[i] stays matched
    // to jobs[i] by position.
    for (const Job& j : jobs) cases.push_back(j.ref);
    ASSERT_TRUE(pxtest::RunReference(pxtest::ReferenceScript("filters/adaptive/adaptive_reference.py"), cases));
    for (size_t i = 0; i < jobs.size(); ++i) {
        // Brings the script's answer back to the job, where Compare looks for it.
        jobs[i].ref.ref = cases[i].ref;
        // The sample type was lost when the results were turned into bytes; the flags pick it
        // again, and a wrong pick would change the sample count or misread the values.
        if (jobs[i].isFloat)
            Compare<float>(jobs[i]);
        else if (jobs[i].is16)
            Compare<unsigned short>(jobs[i]);
        else
            Compare<unsigned char>(jobs[i]);
    }
}

}  // namespace
