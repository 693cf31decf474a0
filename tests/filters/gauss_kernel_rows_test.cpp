// The Gaussian blur's kernel path on its vector row steps: each SSE2 and
// AVX2 step gives its scalar twin's bits, and the whole path, at every
// level, with the plane or with the ring of rows, gives the bytes of a
// plain sample-by-sample evaluation of the kernel sums.
#include "filters/gauss_kernel_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "api/api_test_support.h"
#include "core/scratch_alloc.h"
#include "core/simd.h"
#include "filters/blur_reference.h"
#include "filters/filter_frame.h"
#include "filters/gaussian_blur.h"
#include "px6/px6_errors.h"
#include "support/test_support.h"

namespace {

using UnitProgressLog = pxtest::ScopedProgressLogWith<SetProgressCallback>;

// The tests work in two layers. The first calls the row functions in kLevels directly on random
// and edge data and compares them with the scalar versions. The second calls BlurByKernel as a
// whole, switching processor features off to reach each level and nesting an operation to turn
// progress reports on, and compares the bytes with PlainKernelBlur. The last two tests reuse that
// entry point for padded strides and for scratch allocations made to fail one after another.
// Comparisons are bitwise, so a change in the order of additions or in where a value is stored as
// float can show up as a failure.
struct Level {
    const char* name;
    px::SimdKind kind;
    px::GaussRowHFn horizontal;
    px::GaussRowVFn vertical;
    px::GaussRowVRoundFn verticalRound;
};

const Level kLevels[] = {
    {"sse2", px::SimdKind::kSse2, px::GaussRowHSse2, px::GaussRowVSse2, px::GaussRowVRoundSse2},
    {"avx2", px::SimdKind::kAvx2, px::GaussRowHAvx2, px::GaussRowVAvx2, px::GaussRowVRoundAvx2},
};

TEST(GaussKernelRows, VectorStepsEqualTheScalarTwins) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> d(-300.0, 300.0);
    for (const Level& level : kLevels) {
        // Calling a step the processor lacks would end in an illegal instruction, so the level is
        // passed over with a printed note.
        if (!px::SimdAvailable(level.kind)) {
            std::printf("no %s on this processor: step not checked\n", level.name);
            continue;
        }
        for (uint32_t n : {1u, 3u, 5u, 7u, 9u, 13u, 31u}) {
            std::vector<double> w(n);
            // The weights go through float because the blur's kernel is stored as float, and the
            // steps take them widened to double. Dividing by n keeps each near 1/n at most, so the
            // sums stay within about the range of the samples.
            for (auto& v : w) v = static_cast<double>(static_cast<float>(std::fabs(d(rng)) / 300.0 / n));
            // Counts just below, at and just above multiples of 4, 8, 16 and 32 exercise whole
            // vectors as well as the leftovers; 0 must write nothing.
            for (size_t count : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 19, 31, 32, 33, 47, 61, 64, 67, 100}) {
                for (size_t step : {1, 3, 4}) {
                    std::vector<double> line(count + n * step);
                    for (auto& v : line) v = d(rng);
                    // One element more than count, holding -1 in both buffers. The comparison
                    // includes it, so a vector step that writes past its end is caught.
                    std::vector<float> a(count + 1, -1.0f), b = a;
                    px::GaussRowHScalar(line.data(), w.data(), n, step, a.data(), count);
                    level.horizontal(line.data(), w.data(), n, step, b.data(), count);
                    // memcmp compares bits, which tells 0.0 from -0.0, unlike a comparison of
                    // values.
                    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0)
                        << level.name << " horizontal n " << n << " step " << step << " count " << count;
                }

                // The vertical step takes one row pointer per tap. The pointers lead into these
                // vectors, so the rows must not be resized after this.
                std::vector<std::vector<float>> plane(n, std::vector<float>(count + 1));
                std::vector<const float*> rows;
                for (auto& row : plane) {
                    for (auto& v : row) v = static_cast<float>(d(rng));
                    rows.push_back(row.data());
                }
                std::vector<double> s(count + 1, -1.0), t = s;
                px::GaussRowVScalar(rows.data(), w.data(), n, s.data(), count);
                level.vertical(rows.data(), w.data(), n, t.data(), count);
                EXPECT_EQ(std::memcmp(s.data(), t.data(), s.size() * sizeof(double)), 0)
                    << level.name << " vertical n " << n << " count " << count;

                // With the rounding: the random sums, then (one tap of
                // weight 1) values around 0 and both sample maxima, NaN,
                // infinities and halves, with and without the division.
                std::vector<float> edges(count);
                const float kEdges[] = {0.0f, -0.0f, -0.5f, 0.49f, 0.5f, 254.5f, 255.0f, 255.5f, 65534.5f, 65535.0f,
                                        3e38f, -3e38f, NAN, HUGE_VALF, -HUGE_VALF, 17.25f};
                // The 16 edge values repeat along the row, so counts from 16 up see them all and
                // shorter ones just the first few.
                for (size_t i = 0; i < count; ++i) edges[i] = kEdges[i % (sizeof(kEdges) / sizeof(kEdges[0]))];
                const float* edgeRows[] = {edges.data()};
                const double one = 1.0;
                // hi and r take the values PlainKernelBlur uses for 8-bit and 16-bit images: r is
                // 0.5 to round and 0 to truncate.
                for (double hi : {255.0, 65535.0})
                    for (double r : {0.0, 0.5})
                        for (bool divide : {false, true}) {
                            // The extra element holds -7 as the guard; p and q are reused for the
                            // edge values, so it must survive both pairs of calls.
                            std::vector<int32_t> p(count + 1, -7), q = p;
                            px::GaussRowVRoundScalar(rows.data(), w.data(), n, count, divide, 0.8125, r, hi, p.data());
                            level.verticalRound(rows.data(), w.data(), n, count, divide, 0.8125, r, hi, q.data());
                            EXPECT_EQ(p, q) << level.name << " vertical rounding n " << n << " count " << count
                                            << " hi " << hi << " r " << r << " divide " << divide;
                            px::GaussRowVRoundScalar(edgeRows, &one, 1, count, divide, 0.8125, r, hi, p.data());
                            level.verticalRound(edgeRows, &one, 1, count, divide, 0.8125, r, hi, q.data());
                            EXPECT_EQ(p, q) << level.name << " rounding of the edge values, count " << count;
                        }
            }
        }
    }
}

// The formula evaluated plainly: each output's kernel sum in tap order over
// the taps inside the line, divided by their weights at the ends; the
// horizontal sums stored as float, the vertical ones rounded (or not),
// clamped and converted toward zero.
template <typename T>
std::vector<T> PlainKernelBlur(const std::vector<T>& src, std::vector<T> dst, uint32_t w, uint32_t h, uint32_t ch,
                               double sigma, uint32_t flags) {
    // A negative sigma is treated as 0, which gives a single tap of weight 1.
    PXArray<float> kernel;
    MakeGaussianKernel(sigma >= 0 ? sigma : 0.0, kernel);
    // Signed 64-bit, so that i + j - half can fall below 0 and be tested instead of wrapping.
    const int64_t n = kernel.Count(), half = n / 2;
    // Serves both directions; the accessor decides whether k walks along a row of the source or
    // down a column of the plane.
    auto line = [&](auto at, int64_t i, int64_t count) {
        double sum = 0, used = 0;
        for (int64_t j = 0; j < n; ++j) {
            // With 5 taps half is 2, so output 1 of a line of 4 reads k from -1 to 3. The first
            // tap is skipped, and used holds the sum of the other four.
            const int64_t k = i + j - half;
            if (k < 0 || k >= count) continue;
            sum += static_cast<double>(kernel[static_cast<uint32_t>(j)]) * static_cast<double>(at(k));
            used += static_cast<double>(kernel[static_cast<uint32_t>(j)]);
        }
        // Divides just where taps fell outside. Float weights need not add up to exactly 1, so
        // dividing full sums as well would change their last bits.
        return (i - half >= 0 && i + half < count) ? sum : sum / used;
    };
    const double r = (flags & kGaussianTruncate) ? 0.0 : 0.5;
    const double hi = static_cast<double>(SampleMax<T>::value);
    std::vector<float> plane(static_cast<size_t>(w) * h);
    for (uint32_t c = 0; c < ch; ++c) {
        // Skipped channels keep what the caller passed in as dst.
        if (!px::ChannelSelected(flags, c)) continue;
        // The plane is filled for all rows before the vertical sums start, because those also read
        // rows below the current one. The cast to float is part of the expected result, not a
        // saving of space.
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                plane[y * w + x] = static_cast<float>(
                    line([&](int64_t k) { return src[(y * w + static_cast<uint32_t>(k)) * ch + c]; }, x, w));
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                // Adds r, clamps, then drops the fraction: 17.25 gives 17.75 and so 17, and 254.7
                // gives 255.2, which is clamped to 255 in 8 bits. The negated test also turns NaN
                // into 0.
                double v = line([&](int64_t k) { return plane[static_cast<uint32_t>(k) * w + x]; }, y, h) + r;
                if (!(v > 0)) v = 0;
                else if (v >= hi) v = hi;
                // The way through int32_t leaves whole numbers in float and double images too.
                dst[(y * w + x) * ch + c] = static_cast<T>(px::TruncSaturate<int32_t>(v));
            }
    }
    return dst;
}

// Reals with negative values, fractions and sums that reach past the
// sample ranges' ends; integers over their whole range.
template <typename T>
std::vector<T> Samples(uint32_t w, uint32_t h, uint32_t ch, uint32_t seed) {
    // For reals, each third sample is then scaled by -0.25, and those at multiples of 21 also get
    // 1e10, which is beyond the range of int32_t.
    auto v = blurtest::MakeImage<T>(w, h, ch, seed);
    if constexpr (std::is_floating_point_v<T>)
        for (size_t i = 0; i < v.size(); i += 3) v[i] = static_cast<T>(v[i] * -0.25 + (i % 7 == 0 ? 1e10 : 0.0));
    return v;
}

template <typename T>
void CheckKernelPath(uint32_t seed) {
    const struct {
        uint32_t w, h;
    } sizes[] = {{37, 23}, {5, 41}, {1, 9}, {19, 1}, {2, 3}, {67, 9}};
    // Sigma 7 makes 37 taps, 18 to each side. In the image 37 wide just column 18 has them all,
    // and in the narrower ones each output is divided by its partial weight.
    const double sigmas[] = {0.0, 0.3, 0.5, 1.0, 1.5, 2.0, 3.0, 7.0};
    // Switched-off bits for each level: none (the best there is), AVX2,
    // AVX2 and SSE2 (the scalar twins).
    const uint16_t levelsOff[] = {0, kCpuAvx2, kCpuAvx2 | kCpuSse2};
    for (const auto& size : sizes) {
        for (uint32_t ch = 1; ch <= 5; ++ch) {
            const auto src = Samples<T>(size.w, size.h, ch, seed++);
            // The value 77 marks samples that must stay untouched; the expected image and the
            // result both start from it.
            const std::vector<T> before(src.size(), static_cast<T>(77));
            const uint32_t stride = size.w * ch;
            for (double sigma : sigmas) {
                // Every channel rounded; then a mask with one channel left
                // out and truncation.
                for (uint32_t flags : {0x1Fu, 0x800u | (0x1Fu & ~(1u << (seed % ch)))}) {
                    // The second flags value depends on the seed after its increment: with 3
                    // channels and seed 103, channel 1 is dropped and the flags are 0x81D. With a
                    // single channel nothing is left selected, so the image must remain 77
                    // throughout. The result is worked out once and serves all levels.
                    const auto want = PlainKernelBlur(src, before, size.w, size.h, ch, sigma, flags);
                    for (uint16_t off : levelsOff) {
                        for (bool reporting : {false, true}) {
                            // These guards must be in place before BlurByKernel is called. They
                            // live for one pass of the loop, so each combination starts afresh.
                            px::ScopedCpuFeaturesOff scoped(off);
                            pxtest::ScopedNesting depth(reporting ? 1 : 0);
                            UnitProgressLog progress;
                            std::vector<T> got = before;
                            CPXGaussianBlur op;
                            // Calls the kernel path directly, so no choice between paths can send
                            // a small sigma elsewhere.
                            ASSERT_TRUE(BlurByKernel(src.data(), size.w, size.h, ch, stride, got.data(), stride, sigma,
                                                     flags, op));
                            uint32_t reports = 0;  // two per selected channel, one per other
                            // Three channels with one left out give 2 + 1 + 2 = 5 reports.
                            for (uint32_t c = 0; c < ch; ++c) reports += px::ChannelSelected(flags, c) ? 2 : 1;
                            EXPECT_EQ(progress.log.calls.size(), reporting ? reports : 0u);
                            // Ends the check for this sample type at the first difference; the
                            // other types still run.
                            ASSERT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(T)), 0)
                                << blurtest::TypeName<T>() << " " << size.w << "x" << size.h << "x" << ch
                                << " sigma " << sigma << " flags " << std::hex << flags << " off " << off
                                << (reporting ? " reporting" : "");
                        }
                    }
                }
            }
        }
    }
}

TEST(GaussKernelPath, EqualsThePlainSumsAtEveryLevel) {
    // A run uses 30 consecutive seeds, six sizes by five channel counts, so the starting points
    // keep the types' images apart.
    CheckKernelPath<unsigned char>(100);
    CheckKernelPath<unsigned short>(200);
    CheckKernelPath<float>(300);
    CheckKernelPath<double>(400);
}

// Strides wider than the rows: the samples past each row's end are
// neither read into the sums nor written.
TEST(GaussKernelPath, PaddedRows) {
    const uint32_t w = 29, h = 17, ch = 3, srcStride = w * ch + 5, dstStride = w * ch + 7;
    // Made as one channel of srcStride samples per row, so the padding holds random values that
    // would disturb the sums if they were read.
    const auto src = blurtest::MakeImage<unsigned char>(srcStride, h, 1, 9);
    std::vector<unsigned char> tight(static_cast<size_t>(w) * h * ch);
    // PlainKernelBlur knows no strides, so it gets a copy with the padding removed.
    for (uint32_t y = 0; y < h; ++y)
        std::memcpy(&tight[static_cast<size_t>(y) * w * ch], &src[static_cast<size_t>(y) * srcStride], w * ch);
    const auto want = PlainKernelBlur(tight, std::vector<unsigned char>(tight.size(), 0), w, h, ch, 1.2, 0x7);
    std::vector<unsigned char> got(static_cast<size_t>(dstStride) * h, 0xEE);
    CPXGaussianBlur op;
    ASSERT_TRUE(BlurByKernel(src.data(), w, h, ch, srcStride, got.data(), dstStride, 1.2, 0x7, op));
    for (uint32_t y = 0; y < h; ++y) {
        ASSERT_EQ(std::memcmp(&got[static_cast<size_t>(y) * dstStride], &want[static_cast<size_t>(y) * w * ch], w * ch),
                  0)
            << "row " << y;
        // Looks at all 7 padding bytes of each row, the last row included, for the 0xEE they were
        // filled with.
        for (uint32_t i = w * ch; i < dstStride; ++i) ASSERT_EQ(got[static_cast<size_t>(y) * dstStride + i], 0xEE);
    }
}

// Each scratch allocation of the path may fail: the call then ends with
// PX_ERR_OUTOFMEMORY before anything is written, on the ring and on the
// plane.
TEST(GaussKernelPath, EveryAllocationFailureWritesNothing) {
    const uint32_t w = 21, h = 15, ch = 3;
    const auto src = blurtest::MakeImage<unsigned short>(w, h, ch, 5);
    for (bool reporting : {false, true}) {
        pxtest::ScopedNesting depth(reporting ? 1 : 0);
        UnitProgressLog progress;
        // Fails the first allocation, then the second, and so on, until a run makes fewer than n
        // and gets through.
        for (int n = 1;; ++n) {
            std::vector<unsigned short> dst(src.size(), 3);
            CPXGaussianBlur op;
            px::gScratchAllocFailCountdown = n;
            const bool ok = BlurByKernel(src.data(), w, h, ch, w * ch, dst.data(), w * ch, 1.5, 0x7, op);
            // The countdown reaches 0 when the nth allocation is asked for; a remainder means the
            // call finished before that. It has to be read before the reset.
            const bool failed = px::gScratchAllocFailCountdown.load() == 0;
            // A leftover count would otherwise make some later scratch allocation fail.
            px::gScratchAllocFailCountdown = 0;
            if (!failed) {
                // With no failure injected the call must succeed; this also ends the loop.
                EXPECT_TRUE(ok);
                break;
            }
            EXPECT_FALSE(ok) << "allocation " << n;
            EXPECT_EQ(op.error, static_cast<uint32_t>(PX_ERR_OUTOFMEMORY)) << "allocation " << n;
            EXPECT_EQ(dst, std::vector<unsigned short>(src.size(), 3)) << "allocation " << n;
            // Bounds the loop: the test fails if a twelfth allocation is reached, so a path that
            // comes to need that many has to raise this limit.
            ASSERT_LT(n, 12);
        }
    }
}

}  // namespace
