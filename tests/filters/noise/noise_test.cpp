// The noise bodies and px6_AddNoise: the exact draws against a Python port
// with the same generator, the statistics of each kind over a large image,
// the argument rules, the mono draws and progress.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/random.h"
#include "filters/noise.h"
#include "python_reference.h"
#include "px6.h"
#include "support/test_support.h"

namespace {

using pxtest::JsonNumber;
using pxtest::TypeName;

// Adds noise of four kinds to images in place and checks the bytes, the statistics, the refusals
// and how far the generator has moved. RunNoise picks the noise body from the kind number in a row
// of arguments and hands it a tightly packed image. The bodies draw from the generator behind
// px::Rand, whose position carries over from call to call. Tests that compare exact draws
// therefore call px::Srand before the noise and seed again before they repeat it. Random input
// images come from a separate std::mt19937, so building one uses no draws.
struct NoiseArgs {
    uint32_t kind;
    double variance, mean;
    uint32_t mono, flags;
};

// Kinds 1 and 2 take no mean, so a.mean is dropped for them, and each kind above 2 runs the
// uniform body. The stride w * ch is counted in samples, not bytes: 17 x 3 gives 51 for both
// sample types.
template <typename T>
bool RunNoise(CPXImgFilterT<T>& f, std::vector<T>& img, uint32_t w, uint32_t h, uint32_t ch, const NoiseArgs& a) {
    T* d = img.data();
    switch (a.kind) {
        case 0: return px::AddGaussianNoise(f, d, w, h, ch, w * ch, a.variance, a.mean, a.mono, a.flags);
        case 1: return px::AddNegativeExponentialNoise(f, d, w, h, ch, w * ch, a.variance, a.mono, a.flags);
        case 2: return px::AddRayleighNoise(f, d, w, h, ch, w * ch, a.variance, a.mono, a.flags);
        default: return px::AddUniformNoise(f, d, w, h, ch, w * ch, a.variance, a.mean, a.mono, a.flags);
    }
}

template <typename T>
std::vector<T> RandomImage(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<T> v(n);
    for (T& s : v) s = static_cast<T>(rng() % (uint32_t{SampleMax<T>::value} + 1));
    return v;
}

// Appends one case and one result image per table row. The two lists must grow together, because
// the caller pairs them by position. Row i uses seedBase + i, so the nine rows starting at 11 use
// seeds 11 to 19.
template <typename T>
void AddPortCases(std::vector<pxtest::ReferenceCase>& cases, std::vector<std::vector<T>>& ours, uint32_t seedBase) {
    const uint32_t w = 17, h = 11, ch = 3;
    const double scale = sizeof(T) == 1 ? 1.0 : 200.0;  // 16-bit: wider noise, so both ends clamp too
    // Multiplying the variance by scale squared multiplies the deviation by scale, so Gaussian
    // variance 100 becomes 4,000,000 for 16 bits, a deviation of 2000 instead of 10.
    const NoiseArgs table[] = {
        {0, 100 * scale * scale, 5, 0, 0x7},   {0, 400 * scale * scale, -30 * scale, 1, 0x5},
        {1, 50 * scale * scale, 0, 0, 0x3},    {1, 800 * scale * scale, 0, 1, 0x7},
        {2, 400 * scale * scale, 0, 0, 0x6},   {2, 25 * scale * scale, 0, 1, 0x7},
        {3, 200 * scale * scale, -20, 0, 0x7}, {3, 3000 * scale * scale, 40 * scale, 1, 0x1},
        {0, 100, 0, 1, 0x0},  // mono with no channel: nothing changes, the draws still happen
    };
    uint32_t seed = seedBase;
    for (const NoiseArgs& a : table) {
        std::vector<T> img = RandomImage<T>(size_t{w} * h * ch, seed);
        pxtest::ReferenceCase c;
        c.json = std::string("\"op\":\"noise\",\"type\":\"") + TypeName<T>() + "\",\"width\":" + std::to_string(w) +
                 ",\"height\":" + std::to_string(h) + ",\"channels\":" + std::to_string(ch) +
                 ",\"mask\":" + std::to_string(a.flags) + ",\"kind\":" + std::to_string(a.kind) +
                 ",\"variance\":" + JsonNumber(a.variance) + ",\"mean\":" + JsonNumber(a.mean) +
                 ",\"mono\":" + std::to_string(a.mono) + ",\"seed\":" + std::to_string(seed);
        // The source bytes must be saved before RunNoise, which overwrites img.
        c.src = pxtest::BytesOf(img);
        cases.push_back(c);
        px::Srand(seed);
        CPXImgFilterT<T> f;
        // EXPECT lets a refused case go on to the push below. An early return here would leave
        // cases one entry longer than ours and shift the comparison.
        EXPECT_TRUE(RunNoise(f, img, w, h, ch, a)) << c.json;
        ours.push_back(img);
        ++seed;
    }
}

TEST(NoiseReference, DrawsMatchPortWithSameGenerator) {
    if (!pxtest::HavePythonModules("numpy")) GTEST_SKIP() << "needs /usr/bin/python3 with numpy";
    std::vector<pxtest::ReferenceCase> cases;
    std::vector<std::vector<unsigned char>> ours8;
    std::vector<std::vector<unsigned short>> ours16;
    AddPortCases(cases, ours8, 11);
    AddPortCases(cases, ours16, 101);
    ASSERT_TRUE(pxtest::RunReference(pxtest::ReferenceScript("filters/noise/noise_reference.py"), cases));
    for (size_t i = 0; i < cases.size(); ++i) {
        // The 8-bit cases were added first: with nine of each type, index 8 is the last 8-bit
        // image and index 9 is ours16[0].
        const bool is8 = i < ours8.size();
        const std::vector<uint8_t> got =
            is8 ? pxtest::BytesOf(ours8[i]) : pxtest::BytesOf(ours16[i - ours8.size()]);
        // A result file that was not written reads back as an empty vector, which differs from got
        // and fails here.
        EXPECT_EQ(got, cases[i].ref) << cases[i].json;
    }
}

// Mean and variance of what each kind adds to a 16-bit image far from both
// limits. Truncating v + n (positive) takes 0.5 off the mean on average and
// adds 1/12 to the variance.
TEST(Noise, StatisticsOfEachKind) {
    const uint32_t w = 512, h = 512;
    const double base = 30000;
    const double pi = std::acos(-1.0);
    // These are the mean and variance of the noise before truncation, not the arguments. Kind 1
    // with argument 200 has mean 2 * sqrt(100) = 20 and variance 400. Kind 2 with argument 400 has
    // mean sqrt(931.96 * pi / 2), about 38.26, and variance 0.4292 * 931.96, about 400.
    struct Expect {
        NoiseArgs args;
        double mean, variance;
    } table[] = {
        {{0, 400, 10, 0, 1}, 10, 400},
        {{1, 200, 0, 0, 1}, 2 * std::sqrt(100.0), 4 * 100.0},  // -2 sqrt(var/2) ln u: exponential
        {{2, 400, 0, 0, 1}, std::sqrt(2.3299 * 400 * pi / 2), (2 - pi / 2) * 2.3299 * 400},
        {{3, 300, 0, 0, 1}, 0, 300},
        {{3, 300, 0, 1, 1}, 0, 300},
    };
    for (const Expect& e : table) {
        std::vector<unsigned short> img(size_t{w} * h, static_cast<unsigned short>(base));
        px::Srand(7);
        CPXImgFilterT<unsigned short> f;
        ASSERT_TRUE(RunNoise(f, img, w, h, 1, e.args));
        double sum = 0, squares = 0;
        for (unsigned short v : img) sum += v - base;
        const double mean = sum / img.size();
        for (unsigned short v : img) squares += (v - base - mean) * (v - base - mean);
        const double variance = squares / img.size();
        // With 262,144 samples of deviation 20 the measured mean has a standard error of about
        // 0.04, well inside 0.25. Gaussian mean 10 should measure close to 9.5.
        EXPECT_NEAR(mean, e.mean - 0.5, 0.25) << "kind " << e.args.kind;
        EXPECT_NEAR(variance, e.variance + 1.0 / 12, 0.03 * e.variance) << "kind " << e.args.kind;
    }
}

// Large calls draw through tables of the generator's 32768 values; calls
// with few draws compute each one. Row by row the same image takes the
// second path, and the generator runs on across the calls, so both must
// give the same bytes.
TEST(Noise, TablesGiveTheSameNoiseAsDirectDraws) {
    const uint32_t w = 400, h = 400;
    const NoiseArgs table[] = {{0, 900, 3, 0, 0x7}, {0, 900, -3, 1, 0x5}, {1, 300, 0, 0, 0x3},
                               {1, 300, 0, 1, 0x7}, {2, 500, 0, 0, 0x7}, {3, 700, 9, 1, 0x6}};
    for (const NoiseArgs& a : table) {
        std::vector<unsigned short> whole = RandomImage<unsigned short>(size_t{w} * h * 3, a.kind + 1);
        std::vector<unsigned short> rows = whole;
        px::Srand(77);
        CPXImgFilterT<unsigned short> f;
        ASSERT_TRUE(RunNoise(f, whole, w, h, 3, a));
        // Seeding happens once before the row loop, not inside it: row y has to continue with the
        // draws that follow those of row y - 1. Each row call covers 1200 samples, against 480,000
        // in the single call.
        px::Srand(77);
        for (uint32_t y = 0; y < h; ++y) {
            std::vector<unsigned short> row(rows.begin() + size_t{y} * w * 3, rows.begin() + size_t{y + 1} * w * 3);
            ASSERT_TRUE(RunNoise(f, row, w, 1, 3, a));
            std::copy(row.begin(), row.end(), rows.begin() + size_t{y} * w * 3);
        }
        EXPECT_EQ(whole, rows) << "kind " << a.kind << " mono " << a.mono;
    }
}

// With variance 0 the draws have no effect on the result, so no seed is set. Only the mean and the
// clamp remain: 77 + 10 = 87, 250 + 10 stops at 255, and 200 - 300 stops at 0.
TEST(Noise, FixedResults) {
    struct Row {
        const char* what;
        NoiseArgs args;
        unsigned char before, after;
    } table[] = {
        {"Gaussian, variance 0 and mean 0", {0, 0, 0, 0, 0x7}, 77, 77},
        {"Gaussian, variance 0 and mean 10", {0, 0, 10, 0, 0x7}, 77, 87},
        {"Gaussian, mean 10 clamps at the top", {0, 0, 10, 1, 0x7}, 250, 255},
        {"uniform, variance 0 and mean -300", {3, 0, -300, 0, 0x7}, 200, 0},
        {"Rayleigh, variance 0", {2, 0, 0, 0, 0x7}, 5, 5},
    };
    for (const Row& r : table) {
        std::vector<unsigned char> img(8 * 4 * 3, r.before);
        CPXImgFilterT<unsigned char> f;
        ASSERT_TRUE(RunNoise(f, img, 8, 4, 3, r.args)) << r.what;
        for (unsigned char v : img) ASSERT_EQ(v, r.after) << r.what;
    }
}

TEST(Noise, MonoAddsOneValueToEveryChannel) {
    const uint32_t w = 20, h = 10;
    // The channels start equal, so one shared noise value must leave channels 0 to 2 equal. The
    // value 128 is more than 12 deviations from either limit, so clamping is not what makes them
    // equal.
    std::vector<unsigned char> img(size_t{w} * h * 4, 128);
    px::Srand(3);
    CPXImgFilterT<unsigned char> f;
    ASSERT_TRUE(px::AddGaussianNoise(f, img.data(), w, h, 4, w * 4, 100.0, 0.0, 1, 0x7));
    bool changed = false;
    for (size_t p = 0; p < size_t{w} * h; ++p) {
        const unsigned char* px = &img[p * 4];
        EXPECT_EQ(px[0], px[1]);
        EXPECT_EQ(px[0], px[2]);
        EXPECT_EQ(px[3], 128) << "channel 3 is not selected";
        changed = changed || px[0] != 128;
    }
    EXPECT_TRUE(changed);
}

// Mono mode draws for every pixel even when no channel is selected;
// per-sample mode draws only for selected samples.
TEST(Noise, EmptyMaskDrawsOnlyInMonoMode) {
    const uint32_t w = 6, h = 5;
    struct Row {
        uint32_t kind, mono, drawsPerPixel;
    } table[] = {{0, 1, 2}, {1, 1, 2}, {2, 1, 1}, {3, 1, 1}, {0, 0, 0}, {3, 0, 0}};
    for (const Row& r : table) {
        std::vector<unsigned char> img(size_t{w} * h * 3, 9);
        const std::vector<unsigned char> before = img;
        px::Srand(42);
        CPXImgFilterT<unsigned char> f;
        ASSERT_TRUE(RunNoise(f, img, w, h, 3, {r.kind, 50, 0, r.mono, 0}));
        EXPECT_EQ(img, before);
        // The next draw shows how many were used. Replaying the expected number from the same seed
        // must lead to the same value: Gaussian mono over 6 x 5 pixels takes 60 draws, so this is
        // draw 61.
        const uint32_t next = px::Rand();
        px::Srand(42);
        for (uint32_t i = 0; i < w * h * r.drawsPerPixel; ++i) px::Rand();
        EXPECT_EQ(next, px::Rand()) << "kind " << r.kind << " mono " << r.mono;
    }
}

// The largest generator value gives u = 1 - 32767 / 32767.1 > 0: ln u is
// finite and so is the noise.
TEST(Noise, LargestDrawStaysFinite) {
    uint32_t seed = 0;
    for (;; ++seed) {
        px::Srand(seed);
        if (px::Rand() == px::kRandMax) break;
    }
    unsigned short sample = 0;
    // The search has already used up the draw it found, so the generator is seeded again to make
    // it the first one inside AddRayleighNoise.
    px::Srand(seed);
    CPXImgFilterT<unsigned short> f;
    ASSERT_TRUE(px::AddRayleighNoise(f, &sample, 1, 1, 1, 1, 100.0, 0, 1));
    const double u = 1.0 - 32767 / 32767.1;
    // The sample starts at 0 and ends as the truncated noise alone: u is about 3.05e-6, ln u about
    // -12.7, and sqrt(232.99 * 25.4) about 76.9, which gives 76.
    EXPECT_EQ(sample, static_cast<unsigned short>(std::sqrt(232.99 * -2.0 * std::log(u))));
    EXPECT_GT(sample, 70);
}

TEST(Noise, RefusedArguments) {
    std::vector<unsigned char> img(4 * 4 * 3, 100);
    const std::vector<unsigned char> before = img;
    struct Row {
        const char* what;
        unsigned char* data;
        uint32_t w, h, ch;
        double variance;
    } table[] = {
        {"NULL data", nullptr, 4, 4, 3, 1},     {"no channel", img.data(), 4, 4, 0, 1},
        {"nine channels", img.data(), 1, 1, 9, 1}, {"width 0", img.data(), 0, 4, 3, 1},
        {"height 0", img.data(), 4, 0, 3, 1},   {"negative variance", img.data(), 4, 4, 3, -1},
        {"variance not a number", img.data(), 4, 4, 3, std::nan("")},
    };
    for (const Row& r : table)
        for (uint32_t kind = 0; kind < 4; ++kind) {
            CPXImgFilterT<unsigned char> f;
            std::vector<unsigned char> copy = img;
            unsigned char* data = r.data ? copy.data() : nullptr;
            bool ok = false;
            switch (kind) {
                case 0: ok = px::AddGaussianNoise(f, data, r.w, r.h, r.ch, 12, r.variance, 0.0, 0, 7); break;
                case 1: ok = px::AddNegativeExponentialNoise(f, data, r.w, r.h, r.ch, 12, r.variance, 0, 7); break;
                case 2: ok = px::AddRayleighNoise(f, data, r.w, r.h, r.ch, 12, r.variance, 0, 7); break;
                default: ok = px::AddUniformNoise(f, data, r.w, r.h, r.ch, 12, r.variance, 0.0, 0, 7); break;
            }
            EXPECT_FALSE(ok) << r.what << ", kind " << kind;
            EXPECT_EQ(f.error, PX_ERR_BADARG) << r.what << ", kind " << kind;
            EXPECT_EQ(copy, before) << r.what << ", kind " << kind;
        }
}

// Returns the error list as text, or an empty string when no block comes back. The handle is read
// directly as a pointer to null-terminated text, which relies on the block being fixed memory, and
// the text is copied before GlobalFree releases it.
std::string ErrorListText() {
    HGLOBAL block = nullptr;
    DWORD size = 0;
    px6_GetErrorList(&block, &size, 0);
    std::string text = block ? static_cast<const char*>(block) : "";
    if (block) GlobalFree(block);
    return text;
}

// Kind 4 is the first unknown one. Its error is recorded under px6_AddGaussianNoise although
// px6_AddNoise was called, and the image stays unchanged. The last call shows that a success sets
// the last error back to 0.
TEST(NoiseExport, UnknownKindAndTheRecordedName) {
    std::vector<unsigned char> img(4 * 4, 100);
    EXPECT_FALSE(px6_AddNoise(img.data(), 4, 4, 1, 4, 4, 10.0, 0.0, 0, 1));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_NE(ErrorListText().find("Error 5 in px6_AddGaussianNoise ("), std::string::npos);
    EXPECT_EQ(img, std::vector<unsigned char>(16, 100));
    EXPECT_FALSE(px6_AddNoise(img.data(), 4, 4, 1, 4, 0, -1.0, 0.0, 0, 1));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_TRUE(px6_AddNoise(img.data(), 4, 4, 1, 4, 3, 10.0, 0.0, 0, 1));
    EXPECT_EQ(px6_GetLastError(), 0u);
}

// 0x200 runs the 16-bit body; 0x400 and 0x600 run the 8-bit body over the
// bytes.
TEST(NoiseExport, SampleTypes) {
    const uint32_t w = 8, h = 3;
    std::vector<unsigned short> words(size_t{w} * h, 1000), wordsWant = words;
    px::Srand(5);
    ASSERT_TRUE(px6_AddNoise(words.data(), w, h, 1, w, 0, 900.0, 0.0, 0, 0x200 | 1));
    px::Srand(5);
    CPXImgFilterT<unsigned short> f16;
    ASSERT_TRUE(px::AddGaussianNoise(f16, wordsWant.data(), w, h, 1, w, 900.0, 0.0, 0, 1));
    EXPECT_EQ(words, wordsWant);
    for (uint32_t type : {0x400u, 0x600u}) {
        // Eight bytes per double make each row w * 8 = 64 samples wide for the 8-bit body, so the
        // width and stride below are given in bytes.
        std::vector<unsigned char> bytes(size_t{w} * h * 8, 100), bytesWant = bytes;
        px::Srand(5);
        ASSERT_TRUE(px6_AddNoise(bytes.data(), w * 8, h, 1, w * 8, 3, 300.0, 0.0, 0, type | 1));
        px::Srand(5);
        CPXImgFilterT<unsigned char> f8;
        ASSERT_TRUE(px::AddUniformNoise(f8, bytesWant.data(), w * 8, h, 1, w * 8, 300.0, 0.0, 0, 1));
        EXPECT_EQ(bytes, bytesWant) << std::hex << type;
    }
}

using UnitProgressLog = pxtest::ScopedProgressLogWith<SetProgressCallback>;

TEST(Noise, ProgressPerRowOnlyInsideAnOperation) {
    const uint32_t w = 5, h = 4;
    {
        UnitProgressLog progress;
        std::vector<unsigned char> img(size_t{w} * h, 100);
        ASSERT_TRUE(px6_AddNoise(img.data(), w, h, 1, w, 0, 100.0, 0.0, 0, 1));
        EXPECT_TRUE(progress.log.calls.empty()) << "a direct call reports nothing";
    }
    {
        // With the nesting in place the filter reports each row index with the total of 4, from 0
        // to 3 and without a final 4 of 4.
        pxtest::ScopedNesting nesting;
        UnitProgressLog progress;
        std::vector<unsigned char> img(size_t{w} * h, 100);
        CPXImgFilterT<unsigned char> f;
        ASSERT_TRUE(px::AddUniformNoise(f, img.data(), w, h, 1, w, 100.0, 0.0, 0, 1));
        const std::vector<std::pair<uint32_t, uint32_t>> want = {{0, 4}, {1, 4}, {2, 4}, {3, 4}};
        EXPECT_EQ(progress.log.calls, want);
    }
    {
        pxtest::ScopedNesting nesting;
        UnitProgressLog progress(1);
        std::vector<unsigned char> img(size_t{w} * h, 100);
        CPXImgFilterT<unsigned char> f;
        EXPECT_FALSE(px::AddUniformNoise(f, img.data(), w, h, 1, w, 400.0, 0.0, 1, 1));
        EXPECT_EQ(f.error, PX_ERR_CANCELLED);
        // The cancelled call keeps the noise it has already added: the first two rows, ten
        // samples, must differ from 100 somewhere, while the last two must not.
        EXPECT_NE(std::vector<unsigned char>(img.begin(), img.begin() + 2 * w), std::vector<unsigned char>(2 * w, 100));
        EXPECT_EQ(std::vector<unsigned char>(img.begin() + 2 * w, img.end()), std::vector<unsigned char>(2 * w, 100))
            << "rows after the cancelled one keep their values";
    }
}

}  // namespace
