// The median bodies: every method and both instruction-set builds against
// the running histogram, the quickselect, in-place runs, the blend of dust
// and scratches, the exports' argument and sample-type rules, progress, and
// the double median's bands on the pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/banding.h"
#include "core/settings.h"
#include "core/simd.h"
#include "core/thread_state.h"
#include "core/worker_pool.h"
#include "filters/img_filter.h"
#include "filters/median/channel_median.h"
#include "filters/median/median_double.h"
#include "filters/median/median_kernels.h"
#include "filters/median/median_plain.h"
#include "px6.h"
#include "support/test_support.h"

namespace {

// Checks the median code at several levels, from single row kernels and ChannelMedian through the
// CPXImgFilterT bodies to the px6 exports. Expected values come from a sorted window, from the
// running median taken as the reference, from a second run set up differently, or from numbers
// worked out by hand. Sample images are seeded, so a failing case can be repeated. Bodies report
// failure through a return value and an error code, and the exports through px6_GetLastError, so
// the tests look at both. The pool tests need the library initialised first, which their fixture
// does.
constexpr uint32_t kNoPool = 0x100000;
using UnitProgressLog = pxtest::ScopedProgressLogWith<SetProgressCallback>;

// A range of 256 or 65536 fills the whole 8-bit or 16-bit type; a small range such as 4 makes most
// windows full of ties.
template <typename T>
std::vector<T> Noise(size_t n, uint32_t seed, uint32_t range) {
    std::mt19937 rng(seed);
    std::vector<T> v(n);
    for (T& s : v) s = static_cast<T>(rng() % range);
    return v;
}

// The medians of one channel by a given method, interleaved as the source.
template <typename T>
std::vector<T> MedianBy(px::MedianMethod method, const std::vector<T>& src, uint32_t w, uint32_t h, uint32_t ch,
                        uint32_t c, uint32_t k, bool sourceIntact = false) {
    // A new object for each call, so its choice of method and kernels is made afresh and nothing
    // carries over from an earlier run.
    px::ChannelMedian<T> median;
    EXPECT_TRUE(median.Prepare(w, h, k, method));
    // kAuto lets the class choose, so there is no fixed method to compare with; a method asked for
    // by name must not be replaced by another.
    if (method != px::MedianMethod::kAuto) {
        EXPECT_EQ(median.Method(), method);
    }
    std::vector<T> out(src.size());
    // The source starts at channel c and advances ch samples per pixel. Samples of the other
    // channels stay 0 in out, so two results can be compared as whole vectors.
    median.Run(
        src.data() + c, w * ch, ch,
        [&](uint32_t y, const T* m, const T* s) {
            for (uint32_t x = 0; x < w; ++x) {
                out[(size_t{y} * w + x) * ch + c] = m[x];
                // The callback also gets the source row, which has to hold the original samples of
                // the chosen channel whatever the method did with its working rows.
                EXPECT_EQ(s[x], src[(size_t{y} * w + x) * ch + c]);
            }
        },
        sourceIntact);
    return out;
}

TEST(Median, QuickSelectFindsTheLowerMiddle) {
    std::mt19937 rng(3);
    for (uint32_t n = 1; n <= 60; ++n)
        for (uint32_t range : {2u, 5u, 1000u}) {
            std::vector<int32_t> v(n);
            for (int32_t& x : v) x = static_cast<int32_t>(rng() % range);
            // Sorted from a copy taken before the call, since QuickSelectMedian gets a writable
            // pointer and may reorder v.
            std::vector<int32_t> sorted = v;
            std::sort(sorted.begin(), sorted.end());
            // For an even count the lower of the two middle samples is wanted: n = 10 gives index
            // 4, n = 9 also gives index 4.
            EXPECT_EQ(QuickSelectMedian(v.data(), n), sorted[(n - 1) / 2]) << n << " " << range;
        }
    std::vector<int32_t> descending = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    EXPECT_EQ(QuickSelectMedian(descending.data(), 10), 4);
}

// Network, histogram and running median agree on every window the faster
// methods take, at widths around the network's chunk and images smaller
// than the window.
template <typename T>
void CheckMethodsAgree() {
    struct Size {
        uint32_t w, h;
    } sizes[] = {{1, 1}, {2, 9}, {7, 3}, {8, 6}, {33, 5}, {255, 3}, {256, 5}, {257, 4}, {300, 2}, {1100, 3}, {5, 40}};
    uint32_t seed = 7;
    for (const Size& s : sizes)
        for (uint32_t k : {3u, 5u, 7u, 9u, 15u, 31u, 255u}) {
            // With seven windows per size the seed pattern shifts from one size to the next, so no
            // window stays tied to one channel count. The last channel is the one filtered, which
            // with three channels means a start offset of 2.
            const uint32_t ch = seed % 4 ? 1 : 3;
            // Two seeds in three give only four different values, the third the full range of the
            // type. Both this and the channel count must be read before seed++ below.
            const uint32_t range = seed % 3 ? 4 : uint32_t{SampleMax<T>::value} + 1;
            const auto src = Noise<T>(size_t{s.w} * s.h * ch, seed++, range);
            const auto plain = MedianBy(px::MedianMethod::kRunning, src, s.w, s.h, ch, ch - 1, k);
            // The network is added only up to its largest window and the histogram only for 8-bit
            // samples; MedianBy would fail if a method asked for were not the one in use.
            std::vector<px::MedianMethod> fast = {px::MedianMethod::kAuto};
            if (k <= px::kMaxNetworkWindow) fast.push_back(px::MedianMethod::kNetwork);
            if (std::is_same_v<T, unsigned char>) fast.push_back(px::MedianMethod::kHistogram);
            for (px::MedianMethod m : fast) {
                EXPECT_EQ(MedianBy(m, src, s.w, s.h, ch, ch - 1, k), plain)
                    << s.w << "x" << s.h << " k " << k << " method " << static_cast<int>(m);
                // Reading one-channel rows in place (and their padded ends).
                EXPECT_EQ(MedianBy(m, src, s.w, s.h, ch, ch - 1, k, true), plain)
                    << "in place " << s.w << "x" << s.h << " k " << k << " method " << static_cast<int>(m);
                // Declared after the two runs above, so those use whatever the processor offers.
                // It lasts until the end of this iteration, and the next method starts with AVX2
                // available again.
                px::ScopedCpuFeaturesOff off(kCpuAvx2);
                EXPECT_EQ(MedianBy(m, src, s.w, s.h, ch, ch - 1, k), plain)
                    << "baseline " << s.w << "x" << s.h << " k " << k << " method " << static_cast<int>(m);
            }
        }
}

TEST(Median, MethodsAndBuildsAgree8Bit) { CheckMethodsAgree<unsigned char>(); }
TEST(Median, MethodsAndBuildsAgree16Bit) { CheckMethodsAgree<unsigned short>(); }

TEST(Median, BaselineAndAvx2KernelsGiveTheSameRows) {
    if (!SimdAvailable(px::SimdKind::kAvx2)) GTEST_SKIP() << "no AVX2 on this processor";
    for (uint32_t k = 3; k <= px::kMaxNetworkWindow; k += 2)
        for (uint32_t w : {1u, 31u, 32u, 33u, 700u}) {
            // A window of k columns needs k - 1 samples more than there are results: 33 medians
            // with k = 5 read 37 samples per row. The row pointers are set to the start of this
            // padded row, so result x covers columns x to x + k - 1.
            const uint32_t pw = w + k - 1;
            const auto rows8 = Noise<unsigned char>(size_t{pw} * k, k + w, 256);
            const auto rows16 = Noise<unsigned short>(size_t{pw} * k, k + w, 65536);
            std::vector<const unsigned char*> r8(k);
            std::vector<const unsigned short*> r16(k);
            for (uint32_t r = 0; r < k; ++r) r8[r] = rows8.data() + size_t{r} * pw, r16[r] = rows16.data() + size_t{r} * pw;
            std::vector<unsigned char> a(w), b(w);
            px::BaselineMedianRowKernels<unsigned char>().networkRow(r8.data(), k, w, a.data());
            px::Avx2MedianRowKernels<unsigned char>().networkRow(r8.data(), k, w, b.data());
            EXPECT_EQ(a, b) << k << " " << w;
            std::vector<unsigned short> c(w), d(w);
            px::BaselineMedianRowKernels<unsigned short>().networkRow(r16.data(), k, w, c.data());
            px::Avx2MedianRowKernels<unsigned short>().networkRow(r16.data(), k, w, d.data());
            EXPECT_EQ(c, d) << k << " " << w;
        }
}

// The networks in the source are what their generator writes.
TEST(Median, NetworksAreInStepWithTheirGenerator) {
    if (!pxtest::HaveTool("/usr/bin/python3")) GTEST_SKIP() << "needs /usr/bin/python3";
    const std::string dir = std::string(PX6_TEST_DATA_DIR) + "/../../filters/median/";
    // The exit status of a pipeline is that of its last command, so this holds only when cmp finds
    // the generator's output and the file equal byte for byte.
    EXPECT_TRUE(pxtest::RunCommand("/usr/bin/python3 " + dir + "make_median_networks.py | cmp -s - " + dir +
                                   "median_networks.inc"));
}

TEST(Median, InPlaceEqualsASeparateDestination) {
    const uint32_t w = 41, h = 17, ch = 3;
    for (uint32_t k : {3u, 5u, 9u, 21u}) {
        const auto src8 = Noise<unsigned char>(size_t{w} * h * ch, k, 256);
        // The in-place run overwrites its own input, and windows further down still need the
        // original rows; any row read after being replaced would make the two results differ.
        std::vector<unsigned char> apart(src8.size()), inPlace = src8;
        CPXImgFilterT<unsigned char> a, b;
        // A threshold of 30 and an amount of 0.7 make the blend need the original sample as well
        // as the median. The 16-bit runs below use threshold 0, the plain median.
        ASSERT_TRUE(a.DustAndScratches(src8.data(), w, h, apart.data(), ch, w * ch, w * ch, k, 30, 0.7, 0x7));
        ASSERT_TRUE(b.DustAndScratches(inPlace.data(), w, h, inPlace.data(), ch, w * ch, w * ch, k, 30, 0.7, 0x7));
        EXPECT_EQ(inPlace, apart) << k;

        const auto src16 = Noise<unsigned short>(size_t{w} * h, k, 65536);
        std::vector<unsigned short> apart16(src16.size()), inPlace16 = src16;
        CPXImgFilterT<unsigned short> c, d;
        ASSERT_TRUE(c.DustAndScratches(src16.data(), w, h, apart16.data(), 1, w, w, k, 0, 0, 0x1));
        ASSERT_TRUE(d.DustAndScratches(inPlace16.data(), w, h, inPlace16.data(), 1, w, w, k, 0, 0, 0x1));
        EXPECT_EQ(inPlace16, apart16) << k;
    }
}

TEST(Median, ImpulseAndMajority) {
    std::vector<unsigned char> img(7 * 6, 40), out(img.size());
    // The pixel at x = 2, y = 3 is away from the border, so repeated edges never duplicate it: a
    // window holds it at most once, against eight samples of 40.
    img[3 * 7 + 2] = 250;
    CPXImgFilterT<unsigned char> f;
    ASSERT_TRUE(f.DustAndScratches(img.data(), 7, 6, out.data(), 1, 7, 7, 3, 0, 1.0, 0x1));
    EXPECT_EQ(out, std::vector<unsigned char>(img.size(), 40));

    // 3 x 3 image, the window of the centre pixel is the whole image: five
    // set bits give a set centre, four a clear one.
    for (auto [bits, want] : {std::pair<int, int>{0x1F, 1}, {0x0F, 0}, {0x1F0, 1}, {0x1E0, 0}, {0x155, 1}, {0x0AA, 0}}) {
        uint8_t packed[3] = {}, result[3] = {};
        // Bit i is pixel i in reading order, three to a row from the top bit down: 0x1F becomes
        // the rows 0xE0, 0xC0 and 0x00, five pixels set.
        for (int i = 0; i < 9; ++i)
            if (bits >> i & 1) packed[i / 3] |= 0x80 >> (i % 3);
        ASSERT_TRUE(f.MedianFilter1Bit(packed, 3, 3, 1, result, 1, 3, 0));
        // Row 1, column 1 is the centre, which is bit 6 of the second byte.
        EXPECT_EQ(result[1] >> 6 & 1, want) << std::hex << bits;
    }
}

// Dust and scratches on a 3 x 3 image whose centre window is the whole
// image: eight samples of m and the centre s, so the centre's median is m.
int CentreAfterBlend(int s, int m, uint32_t threshold, double amount) {
    std::vector<unsigned char> img(9, static_cast<unsigned char>(m)), out(9);
    img[4] = static_cast<unsigned char>(s);
    CPXImgFilterT<unsigned char> f;
    EXPECT_TRUE(f.DustAndScratches(img.data(), 3, 3, out.data(), 1, 3, 3, 3, threshold, amount, 0x1));
    return out[4];
}

TEST(Median, DustAndScratchesBlend) {
    struct Row {
        int s, m;
        uint32_t threshold;
        double amount;
        int want;
    } rows[] = {
        {200, 100, 20, 1.0, 100},  // a full amount gives the median from above ...
        {100, 200, 20, 1.0, 200},  // ... and from below
        {200, 100, 20, 0.5, 150},  // a = 127: 200 - (12700 + 128) / 255
        {100, 200, 20, 0.5, 150},
        {110, 100, 20, 1.0, 110},  // within the threshold: the source
        {120, 100, 20, 1.0, 120},  // at the threshold: the source
        {121, 100, 20, 1.0, 100},
        {200, 100, 20, 0.0, 200},  // amount 0: nothing moves (rounding never reaches 1)
        {200, 100, 20, -3.0, 200},
        {200, 100, 20, 7.0, 100},  // amounts are clamped to 0 .. 1
        {255, 0, 254, 1.0, 0},
        {255, 0, 255, 1.0, 255},   // a threshold at the maximum leaves the source
        {255, 0, 9000, 1.0, 255},
        {200, 100, 0, 0.0, 100},   // threshold 0: the plain median, whatever the amount
        {200, 100, 0, 0.3, 100},
    };
    // The source is kept unless it differs from the median by more than the threshold, in either
    // direction. Since 8-bit samples differ by 255 at most, 254 is the largest threshold that can
    // be exceeded. For 200 over 100 at amount 0.5 the step is 12828 / 255 = 50, which gives 150;
    // 100 under 200 moves up by the same 50.
    for (const Row& r : rows)
        EXPECT_EQ(CentreAfterBlend(r.s, r.m, r.threshold, r.amount), r.want)
            << r.s << " " << r.m << " " << r.threshold << " " << r.amount;
}

TEST(Median, SixteenBitBlendUsesItsOwnScale) {
    std::vector<unsigned short> img(9, 1000), out(9);
    img[4] = 61000;
    CPXImgFilterT<unsigned short> f;
    ASSERT_TRUE(f.DustAndScratches(img.data(), 3, 3, out.data(), 1, 3, 3, 3, 300, 1.0, 0x1));
    EXPECT_EQ(out[4], 1000);
    ASSERT_TRUE(f.DustAndScratches(img.data(), 3, 3, out.data(), 1, 3, 3, 3, 300, 0.25, 0x1));
    // The amount is scaled to 65535 and cut to a whole number: 0.25 gives 16383. The step is then
    // 983012768 / 65535 = 14999, so the centre becomes 46001. The 8-bit scale of 255 would give a
    // different step.
    EXPECT_EQ(out[4], 61000 - (60000LL * 16383 + 32768) / 65535);
}

TEST(Median, BodiesRefuseBadArguments) {
    unsigned char a[64] = {}, b[64] = {};
    double da[16] = {}, db[16] = {};
    CPXImgFilterT<unsigned char> f;
    struct Row {
        const unsigned char* src;
        unsigned char* dst;
        uint32_t w, h, ch, k;
        // The rows share one filter object, so the last one, which succeeds, also shows that an
        // earlier error code is cleared. Nine channels on a 2 x 2 image take only 36 of the 64
        // bytes, so that refusal is about the channel count. Windows that are too large report
        // PX_ERR_OUTOFMEMORY, not PX_ERR_BADARG, while 1001 on a 2 x 2 image is accepted.
        uint32_t want;
    } rows[] = {{nullptr, b, 4, 4, 1, 3, PX_ERR_BADARG}, {a, nullptr, 4, 4, 1, 3, PX_ERR_BADARG},
                {a, b, 0, 4, 1, 3, PX_ERR_BADARG},       {a, b, 4, 0, 1, 3, PX_ERR_BADARG},
                {a, b, 4, 4, 0, 3, PX_ERR_BADARG},       {a, b, 2, 2, 9, 3, PX_ERR_BADARG},
                {a, b, 4, 4, 1, 16384, PX_ERR_OUTOFMEMORY}, {a, b, 4, 4, 1, 0xFFFFFFFFu, PX_ERR_OUTOFMEMORY},
                {a, b, 2, 2, 8, 1001, 0}};
    for (const Row& r : rows) {
        // The mask 0xFF names more channels than most rows have; the extra bits must not lead to a
        // refusal.
        const bool ok = f.DustAndScratches(r.src, r.w, r.h, r.dst, r.ch, r.w * r.ch, r.w * r.ch, r.k, 0, 0, 0xFF);
        EXPECT_EQ(f.error, r.want) << r.w << "x" << r.h << "x" << r.ch << " k " << r.k;
        EXPECT_EQ(ok, r.want == 0);
    }
    EXPECT_FALSE(f.MedianFilter1Bit(nullptr, 8, 1, 1, b, 1, 3, 0));
    EXPECT_EQ(f.error, PX_ERR_BADARG);
    EXPECT_FALSE(f.MedianFilter1Bit(a, 8, 0, 1, b, 1, 3, 0));
    // An even window just below the 32-bit limit: rounding it up gives 0xFFFFFFFF, which still has
    // to be refused.
    EXPECT_FALSE(f.MedianFilter1Bit(a, 8, 1, 1, b, 1, 0xFFFFFFFEu, 0));
    EXPECT_EQ(f.error, PX_ERR_OUTOFMEMORY);
    uint32_t code = 0;
    // This function has no object to hold an error, so the code comes back through the last
    // pointer.
    EXPECT_FALSE(MedianFilterPlanes(da, 0, 4, db, 1, 4, 4, 3, 0, 0, 1, nullptr, &code));
    EXPECT_EQ(code, PX_ERR_BADARG);
    EXPECT_FALSE(MedianFilterPlanes(da, 4, 4, db, 1, 4, 4, 40000, 0, 0, 1, nullptr, &code));
    EXPECT_EQ(code, PX_ERR_OUTOFMEMORY);
}

TEST(Median, ProgressAndCancel) {
    const uint32_t w = 9, h = 6, ch = 3;
    const auto src = Noise<unsigned char>(size_t{w} * h * ch, 5, 256);
    std::vector<unsigned char> dst(src.size());
    pxtest::ScopedNesting depth;
    {
        UnitProgressLog progress;
        CPXImgFilterT<unsigned char> f;
        ASSERT_TRUE(f.DustAndScratches(src.data(), w, h, dst.data(), ch, w * ch, w * ch, 3, 0, 0, 0x5));
        // Only selected channels report, each with its index as the done count: mask 0x5 skips
        // channel 1, while the total remains the channel count of 3.
        EXPECT_EQ(progress.log.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 3}, {2, 3}}));
        progress.log.calls.clear();
        // A cancel at done count 0 is expected to take effect once channel 0 has been written,
        // before channel 2 is begun.
        progress.log.cancelAfter = 0;
        // Filled with 7 so that a channel which was not reached can be told from one that was
        // written.
        std::vector<unsigned char> partial(src.size(), 7);
        EXPECT_FALSE(f.DustAndScratches(src.data(), w, h, partial.data(), ch, w * ch, w * ch, 3, 0, 0, 0x5));
        EXPECT_EQ(f.error, PX_ERR_CANCELLED);
        EXPECT_EQ(partial[0], dst[0]);  // the first channel stays done
        EXPECT_EQ(partial[2], 7);
    }
    {
        UnitProgressLog progress(2);
        // Nine pixels need 2 bytes per row, for six rows. The 1-bit body reports rows, so the
        // cancel at 2 ends a run that would have gone on to row 5.
        uint8_t bits[6 * 2] = {0xF0, 0x0F}, out[6 * 2] = {};
        CPXImgFilterT<unsigned char> f;
        EXPECT_FALSE(f.MedianFilter1Bit(bits, 9, 6, 2, out, 2, 3, 0));
        EXPECT_EQ(f.error, PX_ERR_CANCELLED);
        EXPECT_EQ(progress.log.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 6}, {1, 6}, {2, 6}}));
    }
}

TEST(Median, ExportsPickTheBodyBySampleType) {
    const uint32_t w = 6, h = 5;
    auto src16 = Noise<unsigned short>(size_t{w} * h, 2, 65536);
    std::vector<unsigned short> out16(src16.size()), want16(src16.size());
    CPXImgFilterT<unsigned short> f16;
    ASSERT_TRUE(f16.DustAndScratches(src16.data(), w, h, want16.data(), 1, w, w, 3, 0, 0, 0x1));
    // The 0x200 in the flags goes with 16-bit samples and 0x400 further down with double; the low
    // bit selects channel 0. The result has to equal the body's plain median, so the 0.5 has no
    // influence here.
    EXPECT_TRUE(px6_MedianFilterImage(src16.data(), w, h, 1, w, out16.data(), w, 3, 0.5, 0x201));
    EXPECT_EQ(out16, want16);
    // Cleared so that the second export cannot pass on the values the first one left.
    std::fill(out16.begin(), out16.end(), 0);
    EXPECT_TRUE(px6_DustAndScratches(src16.data(), w, h, 1, w, out16.data(), w, 3, 0, 0.5, 0x201));
    EXPECT_EQ(out16, want16);

    std::vector<double> srcD(size_t{w} * h), outD(srcD.size());
    // Dividing by 7 keeps the order of the samples, so the same sample is the median in both types
    // and its quotient can be compared exactly.
    for (size_t i = 0; i < srcD.size(); ++i) srcD[i] = static_cast<double>(src16[i]) / 7;
    EXPECT_TRUE(px6_MedianFilterImage(srcD.data(), w, h, 1, w, outD.data(), w, 3, 0, 0x401));
    EXPECT_EQ(px6_GetLastError(), 0u);
    for (size_t i = 0; i < outD.size(); ++i) EXPECT_EQ(outD[i], static_cast<double>(want16[i]) / 7) << i;
    // Dust and scratches has no double body: refused, nothing written.
    std::vector<double> untouched(srcD.size(), -1.0);
    EXPECT_FALSE(px6_DustAndScratches(srcD.data(), w, h, 1, w, untouched.data(), w, 3, 0, 0, 0x401));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
    EXPECT_EQ(untouched, std::vector<double>(srcD.size(), -1.0));

    EXPECT_FALSE(px6_MedianFilterImage(nullptr, w, h, 1, w, outD.data(), w, 3, 0, 0x401));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
    EXPECT_FALSE(px6_MedianFilterImage(src16.data(), w, h, 9, w, out16.data(), w, 3, 0, 0x1));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
    uint8_t bits[2] = {0xFF, 0}, out[2] = {};
    EXPECT_TRUE(px6_MedianFilter1Bit(bits, 8, 2, 1, out, 1, 3, 0));
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_FALSE(px6_MedianFilter1Bit(bits, 8, 2, 1, nullptr, 1, 3, 0));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
}

TEST(Median, DoubleMapKeepsNaNInOrder) {
    // NaN samples sort above every number; the map stays ordered and the
    // median of a window with fewer than half NaNs is a number.
    const uint32_t w = 12, h = 9;
    std::vector<double> src(size_t{w} * h), out(src.size());
    std::mt19937 rng(9);
    // About one sample in five is NaN, which leaves most windows with a number in the middle and
    // lets some have five or more NaNs.
    for (double& v : src) v = rng() % 5 == 0 ? std::nan("") : static_cast<double>(rng() % 100);
    OperationStatus st;
    ASSERT_TRUE(MedianFilterDouble(src.data(), w, h, 1, w, out.data(), w, 3, 0, 0, 0x1 | kNoPool, st));
    // Only inner pixels are checked, so the expected window can be read straight from src without
    // repeating edges.
    for (uint32_t y = 1; y + 1 < h; ++y)
        for (uint32_t x = 1; x + 1 < w; ++x) {
            std::vector<double> win;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) win.push_back(src[(y + dy) * w + x + dx]);
            // Plain < is not a valid order for std::sort once NaN is present. Here (3, NaN) is
            // true, (NaN, 3) and (NaN, NaN) are false, so NaNs count as equal to each other and go
            // last.
            std::sort(win.begin(), win.end(), [](double a, double b) { return !std::isnan(a) && (std::isnan(b) || a < b); });
            const double want = win[4], got = out[y * w + x];
            // NaN compares unequal even to itself, so a wanted NaN has to be tested for by kind.
            EXPECT_TRUE(std::isnan(want) ? std::isnan(got) : got == want) << x << "," << y;
        }
}

class MedianPool : public ::testing::Test {
protected:
    // Runs once, before the first test of the fixture, because SetUp requires a pool that is
    // ready.
    static void SetUpTestSuite() { px6_Initialize(nullptr); }
    void SetUp() override {
        ASSERT_TRUE(GetWorkerPool().IsReady());
        px6_SetWorkerThreadCount(4);
    }
};

TEST_F(MedianPool, DoubleBandsEqualTheCallingThread) {
    const uint32_t w = 23, h = 200, ch = 2;
    std::vector<double> src(size_t{w} * h * ch);
    std::mt19937 rng(4);
    // The factor is 0 for about a third of the samples, which gives many ties at zero. All values
    // stay within -2 to 2, so the fill of 5.0 used below can never be a median.
    for (double& v : src) v = std::uniform_real_distribution<double>(-1, 1)(rng) * (rng() % 3);
    // Without this the image might be too small for bands, and the comparison would set the
    // calling thread against itself.
    ASSERT_TRUE(px::WouldUseBands(0x3, h));
    for (uint32_t k : {1u, 3u, 4u, 9u, 15u}) {
        std::vector<double> pooled(src.size(), 5.0), single(src.size(), 5.0);
        OperationStatus a, b;
        ASSERT_TRUE(MedianFilterDouble(src.data(), w, h, ch, w * ch, pooled.data(), w * ch, k, 0, 0, 0x2, a)) << a.error;
        // The same call with kNoPool added; equality shows that windows reaching across a band's
        // edge see the same rows as in an undivided run.
        ASSERT_TRUE(MedianFilterDouble(src.data(), w, h, ch, w * ch, single.data(), w * ch, k, 0, 0, 0x2 | kNoPool, b));
        EXPECT_EQ(pooled, single) << k;
        EXPECT_EQ(pooled[0], 5.0);  // channel 0 is not selected
    }
}

}  // namespace
