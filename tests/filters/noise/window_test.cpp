// The window bodies and px6_ApplyWindow against numpy.hamming / hanning and
// scipy.signal.windows, and the fixed corner and centre values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "filters/window_apply.h"
#include "python_reference.h"
#include "px6.h"

namespace {

using pxtest::TypeName;

// Multiplies the selected samples of an image in place by a row weight and a column weight,
// truncates the product, and checks the result against Python libraries and hand-worked values.
// RunWindow turns the kind number into a call: kinds 0 to 2 have bodies of their own, and kinds
// from 3 up go to FourTermWindow with kind - 3 as its selector. The reference check collects the
// cases first, runs the script once and compares afterwards. The export test reaches the same
// kinds through px6_ApplyWindow, which takes the sample type in the upper bits of its last
// argument.
template <typename T>
bool RunWindow(CPXImgFilterT<T>& f, T* data, uint32_t w, uint32_t h, uint32_t ch, uint32_t stride, uint32_t kind,
               uint32_t flags) {
    switch (kind) {
        case 0: return px::HammingWindow(f, data, w, h, ch, stride, flags);
        case 1: return px::HannWindow(f, data, w, h, ch, stride, flags);
        case 2: return px::BlackmanWindow(f, data, w, h, ch, stride, flags);
        default: return px::FourTermWindow(f, data, w, h, ch, stride, kind - 3, flags);
    }
}

// mask selects channels by bit. The 5 x 4 x 9 shape with mask 0x1FF covers an image of more than
// eight channels.
struct Shape {
    uint32_t w, h, ch, mask;
};

// Builds 42 cases, six kinds over seven shapes, and compares unselected channels too. The script
// returns the products before truncation, so a result that misses can be judged by the product's
// distance from an integer.
template <typename T>
void CheckAgainstReference() {
    if (!pxtest::HavePythonModules("numpy, scipy.signal")) GTEST_SKIP() << "needs /usr/bin/python3 with scipy";
    // One-sample axes take the weight 1 there, as numpy and scipy give.
    const Shape shapes[] = {{13, 9, 3, 0x7}, {16, 6, 4, 0x5}, {1, 7, 1, 1}, {7, 1, 2, 3},
                            {1, 1, 1, 1},    {2, 2, 1, 1},    {5, 4, 9, 0x1FF}};
    std::vector<pxtest::ReferenceCase> cases;
    std::vector<std::vector<T>> ours;
    std::mt19937 rng(9);
    for (uint32_t kind = 0; kind < 6; ++kind)
        for (const Shape& s : shapes) {
            std::vector<T> img(size_t{s.w} * s.h * s.ch);
            for (T& v : img) v = static_cast<T>(rng() % (uint32_t{SampleMax<T>::value} + 1));
            pxtest::ReferenceCase c;
            c.json = std::string("\"op\":\"window\",\"type\":\"") + TypeName<T>() + "\",\"width\":" +
                     std::to_string(s.w) + ",\"height\":" + std::to_string(s.h) + ",\"channels\":" +
                     std::to_string(s.ch) + ",\"mask\":" + std::to_string(s.mask) + ",\"kind\":" + std::to_string(kind);
            c.src = pxtest::BytesOf(img);
            cases.push_back(c);
            CPXImgFilterT<T> f;
            EXPECT_TRUE(RunWindow(f, img.data(), s.w, s.h, s.ch, s.w * s.ch, kind, s.mask)) << c.json;
            ours.push_back(img);
        }
    ASSERT_TRUE(pxtest::RunReference(pxtest::ReferenceScript("filters/noise/noise_reference.py"), cases));
    for (size_t i = 0; i < cases.size(); ++i) {
        // The result file holds one double per sample for both sample types. A missing file gives
        // size 0 and stops at the size check, before the loop indexes products and ours together.
        const std::vector<double> products = pxtest::ValuesOf<double>(cases[i].ref);
        ASSERT_EQ(products.size(), ours[i].size()) << cases[i].json;
        size_t bad = 0;
        for (size_t j = 0; j < products.size() && bad < 5; ++j) {
            const double want = std::trunc(products[j]);
            // The two libraries round the cosines differently in the last
            // place: a product within 1e-9 of an integer may truncate
            // either way.
            const bool nearInteger = std::fabs(products[j] - std::round(products[j])) < 1e-9;
            const double got = ours[i][j];
            // If the product is 126.9999999999, truncation wants 126, but a body that computes
            // 127.0000000001 stores 127. Both pass, because 127 is within 1 of the rounded
            // product. A product of 126.9 gets no such allowance.
            if (got == want || (nearInteger && std::fabs(got - std::round(products[j])) <= 1)) continue;
            ++bad;
            ADD_FAILURE() << cases[i].json << " sample " << j << ": got " << got << ", product " << products[j];
        }
    }
}

TEST(WindowReference, MatchesNumpyAndScipy8Bit) { CheckAgainstReference<unsigned char>(); }
TEST(WindowReference, MatchesNumpyAndScipy16Bit) { CheckAgainstReference<unsigned short>(); }

// Each image is filled with 255, so the result shows the weight at x, y. Hamming corner: 0.08 *
// 0.08 * 255 = 1.63, stored as 1. Hann on one column: the weight at row 1 of 5 is 0.5 and the
// one-sample axis counts as 1, so 127.5 becomes 127.
TEST(Window, CornersAndCentre) {
    struct Row {
        const char* what;
        uint32_t kind, w, h;
        uint32_t x, y;
        unsigned char want;
    } table[] = {
        {"Hamming corner: 0.08 squared of 255", 0, 5, 5, 0, 0, 1},
        {"Hamming far corner", 0, 5, 5, 4, 4, 1},
        {"Hann corner", 1, 5, 5, 4, 0, 0},
        {"Hamming 3 x 3 centre keeps its value", 0, 3, 3, 1, 1, 255},
        {"Hann 3 x 3 centre keeps its value", 1, 3, 3, 1, 1, 255},
        {"Hann 3 x 3 edge middle", 1, 3, 3, 1, 0, 0},
        {"Hann 3 x 3 left middle", 1, 3, 3, 0, 1, 0},
        {"Hann on one column: the rows' window alone", 1, 1, 5, 0, 1, 127},
        {"Hann on one row: the columns' window alone", 1, 5, 1, 2, 0, 255},
    };
    for (const Row& r : table) {
        std::vector<unsigned char> img(size_t{r.w} * r.h, 255);
        CPXImgFilterT<unsigned char> f;
        ASSERT_TRUE(RunWindow(f, img.data(), r.w, r.h, 1, r.w, r.kind, 1)) << r.what;
        EXPECT_EQ(img[size_t{r.y} * r.w + r.x], r.want) << r.what;
    }
}

TEST(Window, MaskLeavesUnselectedChannels) {
    const uint32_t w = 6, h = 5;
    std::vector<unsigned char> img(size_t{w} * h * 4, 200);
    CPXImgFilterT<unsigned char> f;
    ASSERT_TRUE(px::HannWindow(f, img.data(), w, h, 4, w * 4, 0x7));
    for (size_t p = 0; p < size_t{w} * h; ++p) EXPECT_EQ(img[p * 4 + 3], 200);
    EXPECT_EQ(img[0], 0);
    // Bit c mod 32: bit 1 selects channel 33 of a 40-channel image.
    std::vector<unsigned char> wide(40, 90);
    ASSERT_TRUE(px::HannWindow(f, wide.data(), 1, 1, 40, 40, 0x2));
    EXPECT_EQ(wide[1], 90);  // weight 1 on both one-sample axes
    EXPECT_EQ(f.error, 0u);
}

// The pointer goes straight into RunWindow, so null reaches the bodies. One sample is enough
// storage because a refused call must not touch it.
TEST(Window, RefusedArguments) {
    unsigned char sample = 5;
    struct Row {
        const char* what;
        unsigned char* data;
        uint32_t w, h, ch;
    } table[] = {{"NULL data", nullptr, 1, 1, 1}, {"width 0", &sample, 0, 1, 1}, {"height 0", &sample, 1, 0, 1},
                 {"no channel", &sample, 1, 1, 0}};
    for (const Row& r : table)
        for (uint32_t kind = 0; kind < 6; ++kind) {
            CPXImgFilterT<unsigned char> f;
            EXPECT_FALSE(RunWindow(f, r.data, r.w, r.h, r.ch, 1, kind, 1)) << r.what;
            EXPECT_EQ(f.error, PX_ERR_BADARG) << r.what;
        }
    EXPECT_EQ(sample, 5);
}

// Kind 6 is one past the last known kind and must leave the image alone. For Hann on 3 x 3 the
// weights along an axis are 0, 1, 0, so only the centre survives.
TEST(WindowExport, KindsAndSampleTypes) {
    std::vector<unsigned char> img(9, 255);
    EXPECT_FALSE(px6_ApplyWindow(img.data(), 3, 3, 1, 3, 6, 1));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(img, std::vector<unsigned char>(9, 255));
    EXPECT_TRUE(px6_ApplyWindow(img.data(), 3, 3, 1, 3, 1, 1));
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_EQ(img, (std::vector<unsigned char>{0, 0, 0, 0, 255, 0, 0, 0, 0}));
    // Each kind reaches its own window: the corner weight of a 1 x 2 axis
    // pair is w(0)^1 along the row (the column axis has one position).
    const double corner[] = {0.08, 0.0, 0.4265907136715391 - 0.4965606190885641 + 0.07684866723989682,
                             0.355768 - 0.487396 + 0.144232 - 0.012604,
                             0.3635819 - 0.4891775 + 0.1365995 - 0.0106411, 0.35875 - 0.48829 + 0.14128 - 0.01168};
    for (uint32_t kind = 0; kind < 6; ++kind) {
        std::vector<unsigned short> words = {60000, 60000};
        ASSERT_TRUE(px6_ApplyWindow(words.data(), 2, 1, 1, 2, kind, 0x200 | 1)) << kind;
        // At position 0 the cosine terms alternate in sign, which gives the sums in corner. Kind
        // 2: 0.0068788 * 60000 = 412.7, stored as 412. Kind 0 gives 4800, an integer, so one step
        // of difference is allowed there.
        const double want = 60000 * corner[kind];
        EXPECT_LE(std::fabs(words[0] - std::trunc(want)), want - std::trunc(want) < 1e-6 ? 1 : 0) << kind;
    }
    // Double samples run the 8-bit body over the bytes.
    std::vector<unsigned char> bytes(8 * 3, 255);
    // Three doubles are 24 bytes, passed here as an 8 x 3 image of one-byte samples, so the corner
    // is again 0.08 * 0.08 * 255 = 1.63.
    ASSERT_TRUE(px6_ApplyWindow(bytes.data(), 8, 3, 1, 8, 0, 0x400 | 1));
    EXPECT_EQ(bytes[0], 1);
}

}  // namespace
