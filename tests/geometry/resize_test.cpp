// The resize framework and its classes: routing by method and sample type,
// the worked positions of each method, argument errors, progress and
// cancel, the pool against the calling thread, and independent ports and
// OpenCV (resize_reference.py) on random images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "core/thread_state.h"
#include "core/worker_pool.h"
#include "geometry/resize/bilinear_resize.h"
#include "geometry/resize/decimate.h"
#include "geometry/resize/resize_image.h"
#include "geometry/resize/resize_rows.h"
#include "core/simd.h"
#include "px6.h"
#include "support/test_support.h"

namespace {

// Flag bit that keeps a resize on the calling thread. It is the default of the Resize helper
// below, so the tests run in a fixed row order unless they ask for the pool by passing 0.
constexpr uint32_t kNoThreads = 0x100000;

// The seed is fixed by the caller, so a failing case can be run again with the same image. Integer
// samples cover the type's whole range: the + 1 makes SampleMax itself reachable by the modulo.
// Real samples run from 0 to 300 and carry fractions, so a path that went through 8-bit values
// would show.
template <typename T>
std::vector<T> RandomImage(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<T> v(n);
    for (T& s : v) {
        if constexpr (std::is_floating_point_v<T>)
            s = static_cast<T>(std::uniform_real_distribution<double>(0.0, 300.0)(rng));
        else
            s = static_cast<T>(rng() % (uint32_t{SampleMax<T>::value} + 1));
    }
    return v;
}

// Resizes a packed image (stride = width * channels) and returns the code.
template <typename T>
uint32_t Resize(const std::vector<T>& src, uint32_t sw, uint32_t sh, std::vector<T>& dst, uint32_t dw, uint32_t dh,
                uint32_t ch, uint32_t method, uint32_t flags = kNoThreads) {
    // The output is sized here and set to zero, so whatever the caller had in dst is lost and a
    // result cannot be left over from an earlier call.
    dst.assign(static_cast<size_t>(dw) * dh * ch, T(0));
    OperationStatus st;
    // Strides count samples, not bytes, which is why sw * ch serves for all sample types. The
    // argument order also differs from px6_ResizeImage: here the channel count follows the
    // destination pointer and both strides come after the sizes.
    const bool ok = px::ResizeImageTyped<T>(src.data(), sw, sh, dst.data(), ch, dw, dh, sw * ch, dw * ch, method,
                                            flags, st);
    // The return value and the recorded code must tell the same story: true exactly when the error
    // is 0. EXPECT rather than ASSERT, because the function still has to return the code.
    EXPECT_EQ(ok, st.error == 0);
    return st.error;
}

// ---- routing ----

TEST(ResizeRouting, MethodsBySampleType) {
    // Expected code of a 8 x 8 to 4 x 4 resize by method and type
    // (u8, u16, float, double).
    struct Row {
        uint32_t method;
        uint32_t codes[4];
    };
    // Code 5 is the bad-argument error. The valid methods are 14, 15, 16 and 18, so 13 and 19
    // probe just outside the range and 17 the gap inside it. Method 14 is refused for real samples
    // when asked for directly, although method 15 runs the box mean on them at whole ratios.
    const Row rows[] = {
        {0, {5, 5, 5, 5}},   {13, {5, 5, 5, 5}},  {14, {0, 0, 5, 5}}, {15, {0, 0, 0, 0}},
        {16, {0, 0, 0, 0}},  {17, {5, 5, 5, 5}},  {18, {0, 0, 0, 0}}, {19, {5, 5, 5, 5}},
        {0xFFFFFFFF, {5, 5, 5, 5}},
    };
    // Sources are constant and the sizes valid, so the method and the sample type alone decide the
    // code. The streamed method number tells which table row failed.
    for (const Row& r : rows) {
        std::vector<uint8_t> b8(64, 7), o8;
        std::vector<uint16_t> b16(64, 7), o16;
        std::vector<float> bf(64, 7), of;
        std::vector<double> bd(64, 7), od;
        EXPECT_EQ(Resize(b8, 8, 8, o8, 4, 4, 1, r.method), r.codes[0]) << r.method;
        EXPECT_EQ(Resize(b16, 8, 8, o16, 4, 4, 1, r.method), r.codes[1]) << r.method;
        EXPECT_EQ(Resize(bf, 8, 8, of, 4, 4, 1, r.method), r.codes[2]) << r.method;
        EXPECT_EQ(Resize(bd, 8, 8, od, 4, 4, 1, r.method), r.codes[3]) << r.method;
    }
}

TEST(ResizeRouting, AreaMethodTakesTheBoxMeanAtWholeRatios) {
    // 8 x 8 to 4 x 2 (xs 2, ys 4): the box mean averages rows 4y and 4y+1
    // only; the area mean all four. 16-bit images always take the area mean.
    std::vector<uint8_t> src(64);
    std::vector<uint16_t> src16(64);
    // Each row holds one value, y * 10, so an output depends only on which rows were averaged and
    // not on the columns. The largest value is 70, which fits both sample types.
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) src[y * 8 + x] = src16[y * 8 + x] = static_cast<uint8_t>(y * 10);
    std::vector<uint8_t> out, box;
    std::vector<uint16_t> out16;
    ASSERT_EQ(Resize(src, 8, 8, out, 4, 2, 1, px::kResizeArea), 0u);
    ASSERT_EQ(Resize(src, 8, 8, box, 4, 2, 1, px::kResizeBox), 0u);
    EXPECT_EQ(out, box);
    EXPECT_EQ(out[0], 5);   // (0 + 10) / 2
    EXPECT_EQ(out[4], 45);  // (40 + 50) / 2
    ASSERT_EQ(Resize(src16, 8, 8, out16, 4, 2, 1, px::kResizeArea), 0u);
    EXPECT_EQ(out16[0], 15);  // (0 + 10 + 20 + 30) / 4
    // Not a whole ratio: the area mean.
    ASSERT_EQ(Resize(src, 8, 8, out, 3, 2, 1, px::kResizeArea), 0u);
    // 8 / 3 is not whole, so the width alone rules out the box mean even though 8 / 2 is. Rows 0
    // to 3 give (0 + 10 + 20 + 30) / 4 = 15; the column weights cancel because rows are constant.
    // A mean of rows 0 and 1 would give 5.
    EXPECT_EQ(out[0], 15);
}

// ---- worked positions ----

TEST(ResizeWorkedValues, NearestTakesTruncatedPositions) {
    // The source index is x * sw / dw, rounded down. From 4 to 2 that is 0 and 2, giving 10 and
    // 30. From 2 to 5 it is 0, 2/5, 4/5, 6/5 and 8/5, so three copies of the first sample and two
    // of the second.
    std::vector<uint8_t> row = {10, 20, 30, 40}, out;
    ASSERT_EQ(Resize(row, 4, 1, out, 2, 1, 1, px::kResizeNearest), 0u);
    EXPECT_EQ(out, (std::vector<uint8_t>{10, 30}));
    std::vector<uint8_t> two = {10, 20};
    ASSERT_EQ(Resize(two, 2, 1, out, 5, 1, 1, px::kResizeNearest), 0u);
    EXPECT_EQ(out, (std::vector<uint8_t>{10, 10, 10, 20, 20}));
    // Samples are copied exactly, whatever their type.
    std::vector<double> d = {0.1, -7.25, 1e300}, od;
    ASSERT_EQ(Resize(d, 3, 1, od, 6, 1, 1, px::kResizeNearest), 0u);
    EXPECT_EQ(od, (std::vector<double>{0.1, 0.1, -7.25, -7.25, 1e300, 1e300}));
}

TEST(ResizeWorkedValues, NearestMapsLargeImagesWithoutWrapping) {
    // 70000 x 1 to 65537 x 1: 70000 * 65536 passes 32 bits.
    std::vector<uint16_t> src(70000);
    // The cast wraps at 65536, so sample i holds i modulo 65536 and neighbouring positions can
    // still be told apart.
    for (uint32_t i = 0; i < 70000; ++i) src[i] = static_cast<uint16_t>(i);
    std::vector<uint16_t> out;
    ASSERT_EQ(Resize(src, 70000, 1, out, 65537, 1, 1, px::kResizeNearest), 0u);
    // The exact product 4587520000 / 65537 gives index 69998, whose sample is 69998 - 65536 =
    // 4462. A product wrapped to 32 bits would be 292552704 and give index 4463, whose sample is
    // 4463, so the two differ by just one.
    EXPECT_EQ(out[65536], static_cast<uint16_t>(70000ull * 65536 / 65537));
}

// These values pin the position rule. From 4 to 2 the outputs sit at source positions 0 and 2, not
// at pixel centres, which would be 0.5 and 2.5 and give 25 and 125. When enlarging, the second
// output is 37, where a plain x * 2 / 4 would give 50; the last output stays at the edge sample.
TEST(ResizeWorkedValues, BilinearPositions) {
    std::vector<uint8_t> out;
    ASSERT_EQ(Resize(std::vector<uint8_t>{0, 100}, 2, 1, out, 4, 1, 1, px::kResizeBilinear), 0u);
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 37, 75, 100}));
    ASSERT_EQ(Resize(std::vector<uint8_t>{0, 50, 100, 150}, 4, 1, out, 2, 1, 1, px::kResizeBilinear), 0u);
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 100}));
    std::vector<uint16_t> o16;
    // A full-scale constant image is the tightest check on the weights: a sum slightly above one
    // could overflow 16 bits, and one slightly below would truncate to 65534.
    ASSERT_EQ(Resize(std::vector<uint16_t>(6, 65535), 3, 2, o16, 5, 3, 1, px::kResizeBilinear), 0u);
    EXPECT_EQ(o16, std::vector<uint16_t>(15, 65535));
    // Float samples are blended as they are, like double ones.
    std::vector<float> of;
    ASSERT_EQ(Resize(std::vector<float>(6, 0.75f), 3, 2, of, 5, 3, 1, px::kResizeBilinear), 0u);
    EXPECT_EQ(of, std::vector<float>(15, 0.75f));
    // Double results are stored as computed (the weights sum to 1 within
    // rounding).
    std::vector<double> od;
    ASSERT_EQ(Resize(std::vector<double>(6, 0.75), 3, 2, od, 5, 3, 1, px::kResizeBilinear), 0u);
    for (double v : od) EXPECT_NEAR(v, 0.75, 1e-15);
}

TEST(ResizeWorkedValues, BoxMeanBoxes) {
    std::vector<uint8_t> out;
    // 4 x 4 to 2 x 2: each output is the floor of its 2 x 2 block's mean.
    const std::vector<uint8_t> four = {1, 2, 5, 5, 3, 4, 5, 6, 0, 0, 9, 9, 0, 1, 9, 9};
    // The block sums are 10, 21, 1 and 36; divided by 4 they are 2.5, 5.25, 0.25 and 9, which
    // truncate to 2, 5, 0 and 9. Rounding to nearest would turn the first into 3.
    ASSERT_EQ(Resize(four, 4, 4, out, 2, 2, 1, px::kResizeBox), 0u);
    EXPECT_EQ(out, (std::vector<uint8_t>{2, 5, 0, 9}));
    // 7 x 7 to 2 x 2: xs = ys = 3.5, n = 3, boxes at 0 and 3.
    std::vector<uint8_t> seven(49);
    // Columns 0 to 2 hold 10, columns 3 to 5 hold 40, and the last row and column hold 200. The
    // boxes at 0 and 3 end before index 6, so none of the 200s may be counted; a single one would
    // raise a mean above 10 or 40.
    for (uint32_t i = 0; i < 49; ++i) seven[i] = static_cast<uint8_t>(i % 7 == 6 || i / 7 == 6 ? 200 : (i % 7 < 3 ? 10 : 40));
    ASSERT_EQ(Resize(seven, 7, 7, out, 2, 2, 1, px::kResizeBox), 0u);
    EXPECT_EQ(out, (std::vector<uint8_t>{10, 40, 10, 40}));
    // 4200 x 4200 to 1 x 1: the sum passes 32 bits and is still exact.
    const std::vector<uint8_t> big(4200u * 4200u, 255);
    ASSERT_EQ(Resize(big, 4200, 4200, out, 1, 1, 1, px::kResizeBox), 0u);
    EXPECT_EQ(out[0], 255);
    // Real samples keep their fractions.
    std::vector<float> of;
    // The ratio is a whole 2, so this reaches the box mean for float through the area method, the
    // route left open since method 14 refuses real samples.
    ASSERT_EQ(Resize(std::vector<float>(16, 0.75f), 4, 4, of, 2, 2, 1, px::kResizeArea), 0u);
    EXPECT_EQ(of, std::vector<float>(4, 0.75f));
}

TEST(ResizeWorkedValues, AreaMeanWeightsPartlyCoveredCells) {
    std::vector<uint8_t> out;
    // The scale is 1.5, so the middle sample is shared half and half. Pixel 0 is (0 + 0.5 * 90) /
    // 1.5 = 30 and pixel 1 is (0.5 * 90 + 180) / 1.5 = 150.
    ASSERT_EQ(Resize(std::vector<uint8_t>{0, 90, 180}, 3, 1, out, 2, 1, 1, px::kResizeArea), 0u);
    EXPECT_EQ(out, (std::vector<uint8_t>{30, 150}));
    std::vector<double> od;
    ASSERT_EQ(Resize(std::vector<double>{0.5, 1.0, 2.0}, 3, 1, od, 2, 1, 1, px::kResizeArea), 0u);
    EXPECT_DOUBLE_EQ(od[0], (0.5 + 0.5 * 1.0) / 1.5);
}

TEST(ResizeWorkedValues, BoxCoverageTable) {
    // Output index covers source cells first to end - 1. The outer cells carry firstWeight and
    // lastWeight, and total is the divisor, equal to the scale in these rows.
    struct Row {
        uint32_t index;
        double scale;
        uint32_t first, end;
        double firstWeight, lastWeight, total;
    };
    // At scale 1.5, output 1 spans 1.5 to 3.0: half of cell 1 and the whole of cell 2, hence
    // weights 0.5 and 1. At scale 1.0 the span is a single cell, which is both first and last; its
    // weight counts once, so the total is 1 and not 2.
    const Row rows[] = {
        {1, 2.0, 2, 4, 1.0, 1.0, 2.0},
        {3, 1.0, 3, 4, 1.0, 1.0, 1.0},
        {0, 1.5, 0, 2, 1.0, 0.5, 1.5},
        {1, 1.5, 1, 3, 0.5, 1.0, 1.5},
    };
    for (const Row& r : rows) {
        PXArray<uint32_t> first, end;
        PXArray<double> fw, lw, total;
        // The tables are built just long enough for the wanted index to be their last entry. The
        // caller sizes the five arrays before BuildBoxCoverage fills them.
        const uint32_t n = r.index + 1;
        ASSERT_TRUE(first.Resize(n) && end.Resize(n) && fw.Resize(n) && lw.Resize(n) && total.Resize(n));
        px::BuildBoxCoverage(n, r.scale, &first, &end, &fw, &lw, &total);
        // Exact comparison is fine for the weights too: 0.5, 1, 1.5 and 2 have exact binary forms.
        EXPECT_EQ(first[r.index], r.first);
        EXPECT_EQ(end[r.index], r.end);
        EXPECT_EQ(fw[r.index], r.firstWeight);
        EXPECT_EQ(lw[r.index], r.lastWeight);
        EXPECT_EQ(total[r.index], r.total);
    }
}

TEST(ResizeWorkedValues, OneBitVote) {
    // [1, 0, 1] to 2 pixels (scale 1.5): pixel 0 sits on the set bit
    // (65536 > 32768); pixel 1 lies halfway between a clear and a set bit
    // (128 * 256 = 32768, not above the threshold).
    const uint8_t src[1] = {0xA0};
    // Starting from all ones shows what gets cleared. The expected 0x80 means that pixel 1 and the
    // six unused bits after it were written as zero.
    uint8_t dst[1] = {0xFF};
    CPXImgBufExternConst<unsigned char> s;
    s.data = src;
    s.width = 3;
    s.height = 1;
    s.stride = 1;
    // A 1-bit view has channel count 0 and a stride in bytes, here 1 byte for 2 pixels.
    CPXImgBufExtern<unsigned char> d = px::MakeView<unsigned char>(dst, 2, 1, 0, 1);
    px::CPXImgResizeBilinearT<unsigned char> r;
    ASSERT_TRUE(r.ResizeOneBit(&s, &d, kNoThreads)) << r.error;
    EXPECT_EQ(dst[0], 0x80);
    // The same buffer on both sides, and strides shorter than a packed row,
    // are refused.
    CPXImgBufExtern<unsigned char> same = px::MakeView<unsigned char>(const_cast<uint8_t*>(src), 2, 1, 0, 1);
    px::CPXImgResizeBilinearT<unsigned char> r2;
    EXPECT_FALSE(r2.ResizeOneBit(&s, &same, kNoThreads));
    EXPECT_EQ(r2.error, static_cast<uint32_t>(PX_ERR_BADARG));
    // 9 pixels need 2 bytes per row, one more than the stride of 1.
    s.width = 9;
    px::CPXImgResizeBilinearT<unsigned char> r3;
    EXPECT_FALSE(r3.ResizeOneBit(&s, &d, kNoThreads));
    EXPECT_EQ(r3.error, static_cast<uint32_t>(PX_ERR_BADARG));
}

TEST(ResizeWorkedValues, EqualGeometryCopiesAndOtherStridesInterpolate) {
    const std::vector<uint8_t> src = RandomImage<uint8_t>(6 * 4, 3);
    for (uint32_t method : {14u, 15u, 16u, 18u}) {
        std::vector<uint8_t> out;
        // Width 2 with 3 channels makes packed rows of 6 samples on both sides. At scale 1
        // positions fall on the samples themselves, so the result must equal the source exactly
        // for the four methods.
        ASSERT_EQ(Resize(src, 2, 4, out, 2, 4, 3, method), 0u) << method;
        EXPECT_EQ(out, src) << method;
        // Same size, wider destination rows: the same samples, row by row.
        std::vector<uint8_t> wide(8 * 4, 0xEE);
        OperationStatus st;
        ASSERT_TRUE(px::ResizeImageTyped<uint8_t>(src.data(), 2, 4, wide.data(), 3, 2, 4, 6, 8, method, kNoThreads, st));
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(wide[y * 8 + k], k < 6 ? src[y * 6 + k] : 0xEE) << method;
    }
}

// ---- errors ----

TEST(ResizeErrors, MalformedArgumentsWriteNothing) {
    std::vector<uint8_t> src(10 * 10 * 3, 9);
    // 11 * 10 * 3 = 330 samples are enough for the largest destinations in the table, 11 x 10 and
    // 10 x 11. A call that wrongly went ahead would therefore write inside the buffer and be seen
    // by the 0xCD check.
    std::vector<uint8_t> dst(11 * 10 * 3, 0xCD);
    struct Row {
        const char* what;
        const uint8_t* s;
        uint32_t sw, sh, ss;
        uint8_t* d;
        uint32_t dw, dh, ds, ch, method;
    };
    // Each entry breaks one rule and keeps the rest valid, so the refusal can be traced to that
    // rule. Short strides are one sample too small (29 for 30, 14 for 15), and the enlarging cases
    // grow one side by a single pixel while the other stays equal.
    const Row rows[] = {
        {"null source", nullptr, 10, 10, 30, dst.data(), 5, 5, 15, 3, 16},
        {"null destination", src.data(), 10, 10, 30, nullptr, 5, 5, 15, 3, 16},
        {"zero width", src.data(), 0, 10, 30, dst.data(), 5, 5, 15, 3, 18},
        {"zero destination height", src.data(), 10, 10, 30, dst.data(), 5, 0, 15, 3, 15},
        {"zero destination width (box)", src.data(), 10, 10, 30, dst.data(), 0, 5, 15, 3, 14},
        {"zero channels", src.data(), 10, 10, 30, dst.data(), 5, 5, 15, 0, 16},
        {"short source stride", src.data(), 10, 10, 29, dst.data(), 5, 5, 15, 3, 16},
        {"short destination stride", src.data(), 10, 10, 30, dst.data(), 5, 5, 14, 3, 14},
        {"box enlarges", src.data(), 10, 10, 30, dst.data(), 11, 10, 33, 3, 14},
        {"area enlarges", src.data(), 10, 10, 30, dst.data(), 10, 11, 30, 3, 15},
        {"unknown method", src.data(), 10, 10, 30, dst.data(), 5, 5, 15, 3, 19},
    };
    for (const Row& r : rows) {
        OperationStatus st;
        EXPECT_FALSE(px::ResizeImageTyped<uint8_t>(r.s, r.sw, r.sh, r.d, r.ch, r.dw, r.dh, r.ss, r.ds, r.method,
                                                   kNoThreads, st))
            << r.what;
        EXPECT_EQ(st.error, static_cast<uint32_t>(PX_ERR_BADARG)) << r.what;
        // The whole buffer is checked after each call, so a stray write is blamed on the entry
        // that made it.
        for (uint8_t v : dst) ASSERT_EQ(v, 0xCD) << r.what;
    }
    // The 16-bit area mean refuses a zero destination like the others.
    std::vector<uint16_t> s16(100, 1), d16;
    EXPECT_EQ(Resize(s16, 10, 10, d16, 0, 5, 1, px::kResizeArea), static_cast<uint32_t>(PX_ERR_BADARG));
    // Different channel counts in the views.
    CPXImgBufExternConst<unsigned char> sv;
    sv.data = src.data();
    sv.width = sv.height = 10;
    sv.channels = 3;
    sv.stride = 30;
    // Both views are well formed alone: 5 * 4 = 20 matches the destination stride and 10 * 3 = 30
    // the source stride. Only the 3 against 4 channels can cause the refusal.
    CPXImgBufExtern<unsigned char> dv = px::MakeView(dst.data(), 5, 5, 4, 20);
    px::CPXImgResizeBilinearT<unsigned char> r;
    EXPECT_FALSE(r.Resize(&sv, &dv, kNoThreads));
    EXPECT_EQ(r.error, static_cast<uint32_t>(PX_ERR_BADARG));
}

TEST(ResizeErrors, ExportChoosesTheTypeAndRecordsTheCode) {
    // The sample type travels in the flags argument and the strides count samples, so 8 pixels of
    // 2 channels give 16, not 64 bytes. The failing call differs only in the method, 14, which
    // does not take float.
    std::vector<float> src(8 * 8 * 2, 0.5f), dst(4 * 4 * 2);
    EXPECT_TRUE(px6_ResizeImage(src.data(), 8, 8, 16, dst.data(), 4, 4, 8, 2, 16, PX6_RESIZE_SAMPLE_FLOAT));
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_EQ(dst[0], 0.5f);
    EXPECT_FALSE(px6_ResizeImage(src.data(), 8, 8, 16, dst.data(), 4, 4, 8, 2, 14, PX6_RESIZE_SAMPLE_FLOAT));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
}

// ---- progress ----

struct ProgressLog {
    std::vector<std::pair<DWORD, DWORD>> calls;
    int answer = 1;
};

// The user value carries the log's address, so the log has to outlive the registration.
int PX6_CALL LogProgress(DWORD done, DWORD total, UINT_PTR user) {
    auto* log = reinterpret_cast<ProgressLog*>(user);
    log->calls.emplace_back(done, total);
    return log->answer;
}

TEST(ResizeProgress, RowsPerBandChannelsForNearestAndCancel) {
    ProgressLog log;
    SetProgressCallback(LogProgress, reinterpret_cast<UINT_PTR>(&log));
    const std::vector<uint8_t> src = RandomImage<uint8_t>(8 * 6 * 3, 5);
    // Destination height and channel count are both 3, so reports counted in rows and reports
    // counted in channels give the same list. Reports carry an index from 0 and stop at total - 1;
    // there is no closing (3, 3).
    std::vector<uint8_t> dst(4 * 3 * 3);
    EXPECT_TRUE(px6_ResizeImage(src.data(), 8, 6, 24, dst.data(), 4, 3, 12, 3, 16, kNoThreads));
    EXPECT_EQ(log.calls, (std::vector<std::pair<DWORD, DWORD>>{{0, 3}, {1, 3}, {2, 3}}));
    log.calls.clear();
    EXPECT_TRUE(px6_ResizeImage(src.data(), 8, 6, 24, dst.data(), 4, 3, 12, 3, 18, kNoThreads));
    EXPECT_EQ(log.calls, (std::vector<std::pair<DWORD, DWORD>>{{0, 3}, {1, 3}, {2, 3}}));
    // A three-channel area mean reports (row, destination height).
    log.calls.clear();
    // Here height 2 and 3 channels differ, so the total of 2 can only be the height. 8 / 3 is not
    // whole, which keeps this on the area mean.
    EXPECT_TRUE(px6_ResizeImage(src.data(), 8, 6, 24, dst.data(), 3, 2, 9, 3, 15, kNoThreads));
    EXPECT_EQ(log.calls, (std::vector<std::pair<DWORD, DWORD>>{{0, 2}, {1, 2}}));
    // Cancel at the first report: one row written, error 14.
    log.calls.clear();
    log.answer = 0;
    // The fill marks rows not yet written. Row 0 is reported after it is written, so cancelling
    // there must leave the first 12 samples changed and the other 24 at 0xAB.
    std::fill(dst.begin(), dst.end(), 0xAB);
    EXPECT_FALSE(px6_ResizeImage(src.data(), 8, 6, 24, dst.data(), 4, 3, 12, 3, 16, kNoThreads));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_CANCELLED));
    EXPECT_EQ(log.calls.size(), 1u);
    EXPECT_NE(std::vector<uint8_t>(dst.begin(), dst.begin() + 12), std::vector<uint8_t>(12, 0xAB));
    EXPECT_EQ(std::vector<uint8_t>(dst.begin() + 12, dst.end()), std::vector<uint8_t>(24, 0xAB));
    // Nested inside another operation, nothing is reported.
    log.calls.clear();
    log.answer = 1;
    {
        // The nesting guard sits in its own block so that it ends before the log is checked. The
        // callback is still registered, so an empty log comes from the nesting alone.
        pxtest::ScopedNesting nested;
        OperationStatus st;
        EXPECT_TRUE(px::ResizeImageTyped<uint8_t>(src.data(), 8, 6, dst.data(), 3, 4, 3, 24, 12, 16, kNoThreads, st));
    }
    EXPECT_TRUE(log.calls.empty());
    // The callback must be removed before log goes out of scope, or a later resize would write
    // through a dangling address. The checks above are EXPECTs, which do not return early, so this
    // line is reached even when one fails.
    SetProgressCallback(nullptr, 0);
}

// ---- the pool ----

class ResizePool : public ::testing::Test {
protected:
    // The count of four is set explicitly so that it does not depend on the machine. If the pool
    // is not ready, the fatal assertion here makes the framework skip the test body.
    void SetUp() override {
        px6_Initialize(nullptr);
        ASSERT_TRUE(GetWorkerPool().IsReady());
        px6_SetWorkerThreadCount(4);
    }
    void TearDown() override { px6_SetWorkerThreadCount(4); }
};

// Runs the same image with flags 0 and with kNoThreads and demands identical samples, real types
// included. A row's result may therefore depend only on its own index, not on where its band
// starts or on state carried from the row before.
template <typename T>
void ExpectBandsMatchCallingThread(uint32_t method, uint32_t ch, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh) {
    const std::vector<T> src = RandomImage<T>(static_cast<size_t>(sw) * sh * ch, sw * 31 + dh);
    std::vector<T> pooled, single;
    ASSERT_EQ(Resize(src, sw, sh, pooled, dw, dh, ch, method, 0), 0u);
    ASSERT_EQ(Resize(src, sw, sh, single, dw, dh, ch, method, kNoThreads), 0u);
    EXPECT_EQ(pooled, single) << "method " << method << " channels " << ch << " " << sw << "x" << sh << " -> " << dw
                              << "x" << dh;
}

TEST_F(ResizePool, BandsGiveTheSameSamplesAsTheCallingThread) {
    for (uint32_t ch : {1u, 3u, 4u}) {
        for (uint32_t method : {15u, 16u, 18u}) {
            // 37 rows do not divide evenly by four threads, and neither ratio is whole, so method
            // 15 takes the area mean here.
            ExpectBandsMatchCallingThread<uint8_t>(method, ch, 97, 83, 41, 37);
            ExpectBandsMatchCallingThread<uint16_t>(method, ch, 97, 83, 41, 37);
            ExpectBandsMatchCallingThread<float>(method, ch, 97, 83, 41, 37);
            ExpectBandsMatchCallingThread<double>(method, ch, 97, 83, 41, 37);
        }
        ExpectBandsMatchCallingThread<uint8_t>(16, ch, 40, 30, 113, 71);
        // Whole ratios for the box mean, 3 by 2 here and 2 by 4 below, so the two directions
        // differ.
        ExpectBandsMatchCallingThread<uint8_t>(14, ch, 96, 84, 32, 42);
        ExpectBandsMatchCallingThread<uint16_t>(14, ch, 96, 84, 48, 21);
    }
    // 1-bit images.
    const std::vector<uint8_t> bits = RandomImage<uint8_t>(13 * 60, 8);
    std::vector<uint8_t> pooled(5 * 45), single(5 * 45);
    CPXImgBufExternConst<unsigned char> s;
    s.data = bits.data();
    s.width = 100;
    s.height = 60;
    s.stride = 13;
    CPXImgBufExtern<unsigned char> p = px::MakeView(pooled.data(), 37, 45, 0, 5);
    CPXImgBufExtern<unsigned char> q = px::MakeView(single.data(), 37, 45, 0, 5);
    px::CPXImgResizeBilinearT<unsigned char> a, b;
    ASSERT_TRUE(a.ResizeOneBit(&s, &p, 0));
    ASSERT_TRUE(b.ResizeOneBit(&s, &q, kNoThreads));
    EXPECT_EQ(pooled, single);
}

// ---- references ----

const char* kPython = "/usr/bin/python3";

// The static makes the probe run once per process, however many tests ask. HaveTool comes first so
// that no command is started when the interpreter is absent.
bool HaveNumpy() {
    static const bool have =
        pxtest::HaveTool(kPython) && pxtest::RunCommand(std::string(kPython) + " -c 'import numpy' 2>/dev/null");
    return have;
}

bool HaveOpenCv() {
    static const bool have = HaveNumpy() && pxtest::RunCommand(std::string(kPython) + " -c 'import cv2' 2>/dev/null");
    return have;
}

std::string Script() { return std::string(PX6_TEST_DATA_DIR) + "/../geometry/resize_reference.py"; }

// These names are the type column of the batch list and must match what the script accepts. A type
// not tested for falls through to f64, so a new sample type needs its own line.
template <typename T>
const char* TypeName() {
    if constexpr (std::is_same_v<T, unsigned char>) return "u8";
    if constexpr (std::is_same_v<T, unsigned short>) return "u16";
    if constexpr (std::is_same_v<T, float>) return "f32";
    return "f64";
}

// Cases for the reference script, run in one process: Add writes a case's
// source, Run computes every result, Result reads one back.
class ReferenceBatch {
public:
    // Runs nothing yet: it stores the source as raw samples in native byte order, without a
    // header, and appends one line to the list. The returned index names the in and out files and
    // is the key for Result. Fields are separated by spaces, so the directory path must not
    // contain any.
    template <typename T>
    size_t Add(const char* op, const std::vector<T>& src, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh,
               uint32_t ch, size_t outCount) {
        const size_t i = sizes_.size();
        const std::string in = dir_.Path() + "/in" + std::to_string(i), out = dir_.Path() + "/out" + std::to_string(i);
        std::ofstream f(in, std::ios::binary);
        f.write(reinterpret_cast<const char*>(src.data()), static_cast<std::streamsize>(src.size() * sizeof(T)));
        list_ += std::string(op) + " " + TypeName<T>() + " " + std::to_string(sw) + " " + std::to_string(sh) + " " +
                 std::to_string(dw) + " " + std::to_string(dh) + " " + std::to_string(ch) + " " + in + " " + out + "\n";
        // The size is kept in bytes because the sample type is not stored; Result divides by
        // sizeof(T) again.
        sizes_.push_back(outCount * sizeof(T));
        return i;
    }
    bool Run() {
        const std::string listPath = dir_.Path() + "/list";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the list before the script opens it.
        std::ofstream(listPath) << list_;
        return pxtest::RunCommand(std::string(kPython) + " " + Script() + " --batch " + listPath);
    }
    // Call after Run, with the same T as in Add. The vector starts as zeros, so a missing or short
    // output file leaves zeros rather than an error.
    template <typename T>
    std::vector<T> Result(size_t i) const {
        std::vector<T> v(sizes_[i] / sizeof(T));
        std::ifstream f(dir_.Path() + "/out" + std::to_string(i), std::ios::binary);
        f.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(sizes_[i]));
        return v;
    }

private:
    pxtest::TempDir dir_;
    std::string list_;
    std::vector<size_t> sizes_;
};

struct Geometry {
    uint32_t sw, sh, dw, dh, ch;
};

// Shrinks and enlarges by whole and odd ratios, and 1 x 1 images.
const Geometry kGeometries[] = {
    {37, 29, 16, 11, 3}, {40, 30, 13, 30, 4}, {17, 23, 17, 7, 1}, {12, 9, 12, 9, 2},
    {9, 7, 23, 19, 3},   {1, 1, 1, 1, 4},     {31, 1, 7, 1, 1},   {64, 48, 21, 16, 5},
};

// The std::function hides the sample type, so that cases of four types can share one vector and
// one loop after the batch has run.
struct PortCase {
    std::string what;
    size_t index;
    std::function<bool(const ReferenceBatch&)> equal;
};

// Computes our results at once and queues the matching reference cases; the comparison waits in
// the closures until the batch has run. It returns void because ASSERT_EQ needs that.
template <typename T>
void AddPortCases(ReferenceBatch& batch, std::vector<PortCase>& cases) {
    for (const Geometry& g : kGeometries) {
        const std::vector<T> src = RandomImage<T>(static_cast<size_t>(g.sw) * g.sh * g.ch, g.sw + g.dw);
        struct Op {
            const char* name;
            uint32_t method;
            bool shrinkOnly;
        };
        for (const Op& op : {Op{"nearest", 18, false}, Op{"bilinear", 16, false}, Op{"area", 15, true},
                             Op{"box", 14, true}}) {
            // Equal sides are allowed, so 40 x 30 to 13 x 30 stays in for area and box; only a
            // side that grows drops the case.
            if (op.shrinkOnly && (g.dw > g.sw || g.dh > g.sh)) continue;
            if (op.method == 14 && !std::is_integral_v<T>) continue;
            // The area method at whole ratios is the box mean: compare the
            // class that runs with its port.
            const bool whole = g.sw % g.dw == 0 && g.sh % g.dh == 0 && !std::is_same_v<T, unsigned short>;
            const char* port = op.method == 15 && whole ? "box" : op.name;
            std::vector<T> ours;
            ASSERT_EQ(Resize(src, g.sw, g.sh, ours, g.dw, g.dh, g.ch, op.method), 0u) << op.name;
            const size_t i = batch.Add(port, src, g.sw, g.sh, g.dw, g.dh, g.ch, ours.size());
            // The closure copies ours, since the local vector is gone by the time the batch runs.
            cases.push_back({std::string(op.name) + " " + TypeName<T>() + " " + std::to_string(g.sw) + "x" +
                                 std::to_string(g.sh) + " -> " + std::to_string(g.dw) + "x" + std::to_string(g.dh) +
                                 " ch " + std::to_string(g.ch),
                             i, [ours, i](const ReferenceBatch& b) { return b.Result<T>(i) == ours; }});
        }
    }
}

TEST(ResizeReference, ClassesEqualTheirPorts) {
    if (!HaveNumpy()) GTEST_SKIP() << "needs /usr/bin/python3 with numpy";
    ReferenceBatch batch;
    std::vector<PortCase> cases;
    AddPortCases<uint8_t>(batch, cases);
    AddPortCases<uint16_t>(batch, cases);
    AddPortCases<float>(batch, cases);
    AddPortCases<double>(batch, cases);
    // Fatal on purpose: without the script's output the comparisons below would be against zeros.
    ASSERT_TRUE(batch.Run());
    for (const PortCase& c : cases) EXPECT_TRUE(c.equal(batch)) << c.what;
}

TEST(ResizeReference, OneBitEqualsItsPort) {
    if (!HaveNumpy()) GTEST_SKIP() << "needs /usr/bin/python3 with numpy";
    ReferenceBatch batch;
    std::vector<std::pair<size_t, std::vector<uint8_t>>> results;
    for (const Geometry& g : {Geometry{45, 20, 17, 33, 1}, Geometry{16, 16, 40, 9, 1}, Geometry{9, 3, 2, 2, 1}}) {
        // Bits round up to whole bytes: 45 pixels take 6 bytes and 17 take 3. The source is random
        // over whole bytes, so the unused bits at the end of its rows are random too.
        const uint32_t sRow = (g.sw + 7) / 8, dRow = (g.dw + 7) / 8;
        const std::vector<uint8_t> src = RandomImage<uint8_t>(static_cast<size_t>(sRow) * g.sh, g.sw);
        std::vector<uint8_t> dst(static_cast<size_t>(dRow) * g.dh);
        CPXImgBufExternConst<unsigned char> s;
        s.data = src.data();
        s.width = g.sw;
        s.height = g.sh;
        s.stride = sRow;
        CPXImgBufExtern<unsigned char> d = px::MakeView(dst.data(), g.dw, g.dh, 0, dRow);
        px::CPXImgResizeBilinearT<unsigned char> r;
        ASSERT_TRUE(r.ResizeOneBit(&s, &d, kNoThreads));
        // One list entry stands for the whole bit image: the samples go in as u8, and the output
        // count is in bytes, padding bits included.
        results.emplace_back(batch.Add("bilinear1", src, g.sw, g.sh, g.dw, g.dh, 1, dst.size()), dst);
    }
    ASSERT_TRUE(batch.Run());
    for (const auto& [i, ours] : results) EXPECT_EQ(ours, batch.Result<uint8_t>(i)) << i;
}

TEST(ResizeReference, OpenCvAgreesWithinItsRounding) {
    if (!HaveOpenCv()) GTEST_SKIP() << "needs /usr/bin/python3 with numpy and cv2";
    const Geometry geometries[] = {{64, 48, 32, 24, 3}, {97, 61, 40, 25, 4}, {33, 20, 70, 45, 1}, {50, 50, 19, 23, 3}};
    struct Ours {
        size_t nearest, bilinear, area;
        std::vector<uint8_t> n, b, a;
    };
    ReferenceBatch batch;
    std::vector<Ours> ours;
    for (const Geometry& g : geometries) {
        // A smooth image: OpenCV's bilinear positions are quantised to
        // 1/32 of a pixel, which noise would magnify.
        std::vector<uint8_t> src(static_cast<size_t>(g.sw) * g.sh * g.ch);
        for (uint32_t y = 0; y < g.sh; ++y)
            for (uint32_t x = 0; x < g.sw; ++x)
                for (uint32_t c = 0; c < g.ch; ++c)
                    src[(static_cast<size_t>(y) * g.sw + x) * g.ch + c] =
                        static_cast<uint8_t>(127.5 + 127.0 * std::sin(x * 0.11 + c) * std::cos(y * 0.07 + 2 * c));
        Ours o;
        ASSERT_EQ(Resize(src, g.sw, g.sh, o.n, g.dw, g.dh, g.ch, 18), 0u);
        ASSERT_EQ(Resize(src, g.sw, g.sh, o.b, g.dw, g.dh, g.ch, 16), 0u);
        o.nearest = batch.Add("cv-nearest", src, g.sw, g.sh, g.dw, g.dh, g.ch, o.n.size());
        o.bilinear = batch.Add("cv-bilinear", src, g.sw, g.sh, g.dw, g.dh, g.ch, o.b.size());
        // SIZE_MAX marks a geometry without an area case. Testing the width is enough here,
        // because the one geometry that widens, 33 x 20 to 70 x 45, also grows in height.
        o.area = SIZE_MAX;
        if (g.dw <= g.sw) {
            ASSERT_EQ(Resize(src, g.sw, g.sh, o.a, g.dw, g.dh, g.ch, 15), 0u);
            o.area = batch.Add("cv-area", src, g.sw, g.sh, g.dw, g.dh, g.ch, o.a.size());
        }
        ours.push_back(std::move(o));
    }
    ASSERT_TRUE(batch.Run());
    for (const Ours& o : ours) {
        // Nearest: identical.
        EXPECT_EQ(o.n, batch.Result<uint8_t>(o.nearest));
        // Bilinear at our positions: within 1 of OpenCV's fixed point.
        const std::vector<uint8_t> lin = batch.Result<uint8_t>(o.bilinear);
        for (size_t i = 0; i < o.b.size(); ++i) ASSERT_LE(std::abs(int(o.b[i]) - int(lin[i])), 1) << i;
        if (o.area == SIZE_MAX) continue;
        // Area: OpenCV rounds where we truncate.
        const std::vector<uint8_t> area = batch.Result<uint8_t>(o.area);
        for (size_t i = 0; i < o.a.size(); ++i) {
            // The two checks together allow only equality or one less on our side: a mean of 15.6
            // is 15 here and 16 there, while 15.3 is 15 in both. Our value may not be the larger
            // one.
            ASSERT_LE(o.a[i], area[i]) << i;
            ASSERT_LE(area[i], o.a[i] + 1) << i;
        }
    }
}

}  // namespace

namespace {

// ---- the AVX2 row kernels against the baseline build ----

template <typename T>
void ExpectAvx2MatchesBaseline(uint32_t method, uint32_t ch, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh) {
    const std::vector<T> src = RandomImage<T>(static_cast<size_t>(sw) * sh * ch, sw * 7 + ch);
    std::vector<T> fast, plain;
    ASSERT_EQ(Resize(src, sw, sh, fast, dw, dh, ch, method), 0u);
    {
        px::ScopedCpuFeaturesOff off(kCpuAvx2);
        // Compares the addresses of the two kernel tables to prove that the switch took effect.
        // Otherwise both runs could use the same kernels and agree without testing anything.
        ASSERT_EQ(&px::PickResizeRowKernels<T>(), &px::BaselineResizeRowKernels<T>());
        ASSERT_EQ(Resize(src, sw, sh, plain, dw, dh, ch, method), 0u);
    }
    EXPECT_EQ(fast, plain) << "method " << method << " channels " << ch << " " << sw << "x" << sh << " -> " << dw
                           << "x" << dh;
}

TEST(ResizeKernels, Avx2BuildGivesTheBaselineSamples) {
    // Without AVX2 both runs would use the baseline kernels, so the comparison would pass and say
    // nothing.
    if (!px::SimdAvailable(px::SimdKind::kAvx2)) GTEST_SKIP() << "needs AVX2";
    // Widths from 1 to 9 columns round the vector remainders, odd and whole
    // ratios, every channel count that has a kernel of its own.
    for (uint32_t ch : {1u, 2u, 3u, 4u, 5u}) {
        for (uint32_t dw = 1; dw <= 9; ++dw) {
            // 7 rows to 13 enlarges and 7 to 5 shrinks, so both vertical directions are met at
            // these widths.
            ExpectAvx2MatchesBaseline<uint8_t>(16, ch, 11, 7, dw, 13);
            ExpectAvx2MatchesBaseline<uint16_t>(16, ch, 11, 7, dw, 5);
            ExpectAvx2MatchesBaseline<float>(16, ch, 11, 7, dw, 13);
            ExpectAvx2MatchesBaseline<double>(16, ch, 11, 7, dw, 5);
            ExpectAvx2MatchesBaseline<uint8_t>(14, ch, 23, 17, dw, 4);
            ExpectAvx2MatchesBaseline<uint16_t>(14, ch, 23, 17, dw, 8);
            // 17 / 4 is not whole, so method 15 runs the area mean at each width, even at dw = 1
            // where the horizontal ratio is whole.
            ExpectAvx2MatchesBaseline<uint8_t>(15, ch, 23, 17, dw, 4);
        }
        // Wider rows, where full vectors do most of the work: first an exact halving, then an
        // enlargement by uneven ratios.
        ExpectAvx2MatchesBaseline<uint8_t>(16, ch, 64, 64, 32, 32);
        ExpectAvx2MatchesBaseline<uint8_t>(16, ch, 64, 64, 150, 97);
    }
}

}  // namespace
