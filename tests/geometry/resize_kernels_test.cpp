// The bicubic resize and the fourteen filter kernels: worked values, the
// taps of tiny sources, errors, the pool against the calling thread, and
// independent ports (resize_reference.py) byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <tuple>
#include <string>
#include <vector>

#include "core/worker_pool.h"
#include "geometry/resize/bicubic_resize.h"
#include "geometry/resize/filter_resize.h"
#include "geometry/resize/resize_image.h"
#include "geometry/resize/simd_bicubic.h"
#include "core/simd.h"
#include "geometry/resize_test_support.h"
#include "px6.h"

using pxtest::Geometry;
using pxtest::HaveNumpy;
using pxtest::kNoThreads;
using pxtest::RandomImage;
using pxtest::ReferenceBatch;
using pxtest::Resize;
using pxtest::TypeName;

namespace {

TEST(BicubicResize, TablesAndFallBacks) {
    // 4 columns to 8: positions 0, 0.5, ..., 3.5 clamped to 3.
    px::BicubicColumnTables t;
    ASSERT_EQ(px::BuildBicubicTables(4, 1, 8, 1, 2, &t), 0u);
    // Column 1 (x = 0.5): taps 0 (x < 1), 0, 1, 2; weights at t = 0.5.
    EXPECT_EQ(t.o0[1], 0u);
    EXPECT_EQ(t.o1[1], 0u);
    EXPECT_EQ(t.o2[1], 2u);
    EXPECT_EQ(t.o3[1], 4u);
    EXPECT_DOUBLE_EQ(t.w0[1], -0.125);
    EXPECT_DOUBLE_EQ(t.w1[1], 0.625);
    EXPECT_DOUBLE_EQ(t.w2[1], 0.625);
    EXPECT_DOUBLE_EQ(t.w3[1], 0.125);  // stored as a magnitude
    // Column 3 (x = 1.5): the fourth tap falls back one column early.
    EXPECT_EQ(t.o3[3] / 2, 2u);
    // Column 5 (x = 2.5): x >= width - 2, the third tap reads column 2.
    EXPECT_EQ(t.o2[5] / 2, 2u);
    // Columns 6 and 7 clamp to x = 3, every tap on the last column but o0.
    for (uint32_t i : {6u, 7u}) {
        EXPECT_EQ(t.o1[i] / 2, 3u);
        EXPECT_EQ(t.o2[i] / 2, 3u);
        EXPECT_EQ(t.o3[i] / 2, 3u);
        EXPECT_DOUBLE_EQ(t.w1[i], 1.0);
    }
}

TEST(BicubicResize, OvershootIsClampedForIntegersAndKeptForReals) {
    px::ScopedCpuFeaturesOff off(kCpuSse3 | kCpuAvx2);  // the double resize for 8-bit too
    std::vector<uint8_t> edge8 = {0, 0, 255, 255}, o8;
    ASSERT_EQ(Resize(edge8, 4, 1, o8, 9, 1, 1, px::kResizeBicubic), 0u);
    std::vector<uint16_t> edge16 = {0, 0, 65535, 65535}, o16;
    ASSERT_EQ(Resize(edge16, 4, 1, o16, 9, 1, 1, px::kResizeBicubic), 0u);
    std::vector<double> edgeD = {0, 0, 255, 255}, oD, edgeD16 = {0, 0, 65535, 65535}, oD16;
    ASSERT_EQ(Resize(edgeD, 4, 1, oD, 9, 1, 1, px::kResizeBicubic), 0u);
    ASSERT_EQ(Resize(edgeD16, 4, 1, oD16, 9, 1, 1, px::kResizeBicubic), 0u);
    bool under = false, over = false;
    for (size_t i = 0; i < oD.size(); ++i) {
        under = under || oD[i] < 0;
        over = over || oD[i] > 255;
        EXPECT_EQ(o8[i], std::min(255.0, std::max(0.0, std::trunc(oD[i])))) << i;
        EXPECT_EQ(o16[i], std::min(65535.0, std::max(0.0, std::trunc(oD16[i])))) << i;
    }
    EXPECT_TRUE(under && over);
    // Three-channel float images store what the general worker stores.
    std::vector<float> f3 = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}, o3;
    ASSERT_EQ(Resize(f3, 4, 1, o3, 9, 1, 3, px::kResizeBicubic), 0u);
    std::vector<float> f1 = {0, 0, 1, 1}, o1;
    ASSERT_EQ(Resize(f1, 4, 1, o1, 9, 1, 1, px::kResizeBicubic), 0u);
    for (size_t i = 0; i < o1.size(); ++i) EXPECT_EQ(o3[i * 3], o1[i]) << i;
    EXPECT_LT(*std::min_element(o1.begin(), o1.end()), 0.0f);
}

TEST(BicubicResize, TinySourcesReadInsideAndErrors) {
    // 1 and 2 samples wide or high (ASan sees any read outside).
    for (uint32_t sw : {1u, 2u, 3u})
        for (uint32_t sh : {1u, 2u, 3u}) {
            const std::vector<uint8_t> src = RandomImage<uint8_t>(static_cast<size_t>(sw) * sh * 3, sw * sh);
            std::vector<uint8_t> out;
            ASSERT_EQ(Resize(src, sw, sh, out, 7, 5, 3, px::kResizeBicubic), 0u);
        }
    std::vector<uint8_t> buf(64, 1);
    OperationStatus st;
    EXPECT_FALSE(px::ResizeImageTyped<uint8_t>(buf.data(), 8, 8, buf.data(), 1, 4, 4, 8, 4, 17, kNoThreads, st));
    EXPECT_EQ(st.error, static_cast<uint32_t>(PX_ERR_BADARG));
}

// ---- the single-precision bicubic ----

TEST(SimdBicubic, WorkersEqualTheirScalarModels) {
    struct Kind {
        px::SimdBicubicWorker worker;
        uint32_t channels;
        bool avx2;
    };
    const Kind kinds[] = {{px::SimdBicubicWorker::kSse1, 1, false},
                          {px::SimdBicubicWorker::kSse3, 3, false},
                          {px::SimdBicubicWorker::kSse4, 4, false},
                          {px::SimdBicubicWorker::kAvx2_3, 3, true},
                          {px::SimdBicubicWorker::kAvx2_4, 4, true}};
    for (const Kind& k : kinds) {
        if (!px::SimdAvailable(k.avx2 ? px::SimdKind::kAvx2 : px::SimdKind::kSse2) ||
            (!k.avx2 && !px::HasCpuFeature(kCpuSse3)))
            continue;
        for (uint32_t dw = 1; dw <= 67; dw += (dw < 9 ? 1 : 11)) {
            for (const uint32_t sw : {1u, 2u, 5u, 40u}) {
                const uint32_t sh = 9, dh = 13, pad = 3;  // strides not a multiple of the pixel
                const uint32_t ss = sw * k.channels + pad, ds = dw * k.channels + pad;
                const std::vector<uint8_t> src = RandomImage<uint8_t>(static_cast<size_t>(ss) * sh, dw * sw);
                std::vector<uint8_t> vec(static_cast<size_t>(ds) * dh, 0), model(vec);
                CPXImgBufExternConst<unsigned char> s;
                s.data = src.data();
                s.width = sw;
                s.height = sh;
                s.channels = k.channels;
                s.stride = ss;
                CPXImgBufExtern<unsigned char> a = px::MakeView(vec.data(), dw, dh, k.channels, ds);
                CPXImgBufExtern<unsigned char> b = px::MakeView(model.data(), dw, dh, k.channels, ds);
                px::SimdBicubicTables t;
                ASSERT_EQ(px::BuildSimdBicubicTables(sw, dw, k.channels, &t), 0u);
                ASSERT_EQ(px::RunSimdBicubicBand(k.worker, false, &s, &a, t, 0, dh), 0u);
                ASSERT_EQ(px::RunSimdBicubicBand(k.worker, true, &s, &b, t, 0, dh), 0u);
                EXPECT_EQ(vec, model) << "worker " << static_cast<int>(k.worker) << " " << sw << " -> " << dw;
            }
        }
    }
}

TEST(SimdBicubic, NearTheDoubleResizeAndRouting) {
    if (!px::HasCpuFeature(kCpuSse3)) GTEST_SKIP() << "needs SSE3";
    for (uint32_t ch : {1u, 3u, 4u}) {
        const std::vector<uint8_t> src = RandomImage<uint8_t>(53 * 41 * ch, ch);
        std::vector<uint8_t> simd, dbl, sse;
        ASSERT_EQ(Resize(src, 53, 41, simd, 97, 30, ch, px::kResizeBicubic), 0u);
        {
            px::ScopedCpuFeaturesOff off(kCpuSse3 | kCpuAvx2);
            ASSERT_EQ(Resize(src, 53, 41, dbl, 97, 30, ch, px::kResizeBicubic), 0u);
        }
        {
            px::ScopedCpuFeaturesOff off(kCpuAvx2);
            ASSERT_EQ(Resize(src, 53, 41, sse, 97, 30, ch, px::kResizeBicubic), 0u);
        }
        for (size_t i = 0; i < simd.size(); ++i) {
            ASSERT_LE(std::abs(int(simd[i]) - int(dbl[i])), 1) << ch << " " << i;
            ASSERT_LE(std::abs(int(sse[i]) - int(dbl[i])), 1) << ch << " " << i;
        }
    }
    // Two channels never take it.
    const std::vector<uint8_t> two = RandomImage<uint8_t>(20 * 10 * 2, 9);
    std::vector<uint8_t> a, b;
    ASSERT_EQ(Resize(two, 20, 10, a, 31, 7, 2, px::kResizeBicubic), 0u);
    {
        px::ScopedCpuFeaturesOff off(kCpuSse3 | kCpuAvx2);
        ASSERT_EQ(Resize(two, 20, 10, b, 31, 7, 2, px::kResizeBicubic), 0u);
    }
    EXPECT_EQ(a, b);
    // 1 channel rounds, 3 and 4 truncate: column 3 of 4 -> 8 sits at 1.5
    // with taps 0, 1, 2, 2 and gives 127.5 from 127, 127, 128, 128.
    const std::vector<uint8_t> half1 = {127, 127, 128, 128};
    std::vector<uint8_t> half3;
    for (uint8_t v : half1) half3.insert(half3.end(), {v, v, v});
    std::vector<uint8_t> o1, o3;
    ASSERT_EQ(Resize(half1, 4, 1, o1, 8, 1, 1, px::kResizeBicubic), 0u);
    ASSERT_EQ(Resize(half3, 4, 1, o3, 8, 1, 3, px::kResizeBicubic), 0u);
    EXPECT_EQ(o1[3], 128);
    EXPECT_EQ(o3[9], 127);
}

// ---- filter kernels ----

TEST(FilterResize, WorkedValues) {
    std::vector<uint8_t> out;
    // Box 2:1: index i is the truncated mean of 2i - 1 and 2i (-1 reflected
    // to 1).
    ASSERT_EQ(Resize(std::vector<uint8_t>{10, 11, 20, 30}, 4, 1, out, 2, 1, 1, px::kFilterBox), 0u);
    EXPECT_EQ(out, (std::vector<uint8_t>{10, 15}));
    // Equal sizes: box and triangle copy, Hamming blurs.
    const std::vector<uint8_t> row = {0, 100, 0, 100, 0, 100};
    for (uint32_t kind : {0u, 1u}) {
        ASSERT_EQ(Resize(row, 6, 1, out, 6, 1, 1, kind), 0u);
        EXPECT_EQ(out, row) << kind;
    }
    ASSERT_EQ(Resize(row, 6, 1, out, 6, 1, 1, px::kFilterHamming), 0u);
    EXPECT_NE(out, row);
    // Flat areas stay flat under every kernel, negative lobes included.
    const std::vector<uint8_t> flat(40 * 30 * 3, 77);
    for (uint32_t kind = 0; kind <= 13; ++kind)
        for (uint32_t dw : {13u, 97u}) {
            ASSERT_EQ(Resize(flat, 40, 30, out, dw, 21, 3, kind), 0u) << kind;
            for (uint8_t v : out) ASSERT_EQ(v, 77) << kind;
        }
}

TEST(FilterResize, LeastSizesAndErrors) {
    const std::vector<uint8_t> src(100 * 100, 9);
    std::vector<uint8_t> out;
    struct Row {
        uint32_t kind, dw, dh, code;
    };
    const Row rows[] = {
        {8, 3, 5, 0},  {8, 2, 5, 68}, {8, 5, 2, 68}, {10, 4, 4, 0}, {10, 3, 4, 68}, {3, 2, 2, 0}, {3, 1, 2, 68},
        {0, 1, 1, 0},  {1, 1, 1, 0},  {2, 1, 1, 0},  {6, 1, 1, 0},  {12, 1, 1, 0},  {13, 1, 2, 68},
    };
    for (const Row& r : rows) EXPECT_EQ(Resize(src, 100, 100, out, r.dw, r.dh, 1, r.kind), r.code) << r.kind;
    // Different channel counts are 17; a kind above 13 reaching the
    // operation is 5; unknown input kinds 17.
    CPXImgBufExternConst<unsigned char> s;
    s.data = src.data();
    s.width = s.height = 10;
    s.channels = 1;
    s.stride = 10;
    std::vector<uint8_t> d(100);
    CPXImgBufExtern<unsigned char> dv = px::MakeView(d.data(), 5, 5, 3, 15);
    px::CPXImgFilterResizeT k(8);
    EXPECT_FALSE(k.Resize(&s, &dv, kNoThreads));
    EXPECT_EQ(k.error, static_cast<uint32_t>(PX_ERR_UNSUPPORTED));
    px::CPXFilterResize fr;
    EXPECT_FALSE(fr.Resize(src.data(), 10, 10, d.data(), 5, 5, 1, 14, 10, 5, nullptr, kNoThreads, 0));
    EXPECT_EQ(fr.error, static_cast<uint32_t>(PX_ERR_BADARG));
    px::CPXFilterResize unknown;
    EXPECT_FALSE(unknown.Resize(src.data(), 10, 10, d.data(), 5, 5, 1, 1, 10, 5, nullptr, kNoThreads, 3));
    EXPECT_EQ(unknown.error, static_cast<uint32_t>(PX_ERR_UNSUPPORTED));
}

TEST(FilterResize, OneBitAndPaletteInputs) {
    // 1-bit: a clear bit is 255, a set bit 0; flags bit 0 reverses. Box
    // 2:1 averages pixels 2i - 1 and 2i (pixel -1 reflected to 1).
    const uint8_t bits[2] = {0xF0, 0x0F};  // 8 x 2
    uint8_t out[8];
    px::CPXFilterResize a;
    ASSERT_TRUE(a.Resize(bits, 8, 2, out, 4, 2, 1, px::kFilterBox, 1, 4, nullptr, kNoThreads, px::kFilterInputOneBit));
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{0, 0, 127, 255, 255, 255, 127, 0}));
    px::CPXFilterResize b;
    ASSERT_TRUE(b.Resize(bits, 8, 2, out, 4, 2, 1, px::kFilterBox, 1, 4, nullptr, kNoThreads | 1,
                         px::kFilterInputOneBit));
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{255, 255, 127, 0, 0, 0, 127, 255}));
    // Palette: red, green, blue, or blue, green, red with flags bit 0.
    RGBQUAD pal[256] = {};
    pal[1] = RGBQUAD{10, 20, 30, 0};  // blue, green, red
    const uint8_t idx[2] = {1, 1};
    uint8_t rgb[6];
    px::CPXFilterResize c;
    ASSERT_TRUE(c.Resize(idx, 2, 1, rgb, 2, 1, 3, px::kFilterTriangle, 2, 6, pal, kNoThreads, px::kFilterInputPalette));
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 3), (std::vector<uint8_t>{30, 20, 10}));
    px::CPXFilterResize e;
    ASSERT_TRUE(e.Resize(idx, 2, 1, rgb, 2, 1, 3, px::kFilterTriangle, 2, 6, pal, kNoThreads | 1,
                         px::kFilterInputPalette));
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 3), (std::vector<uint8_t>{10, 20, 30}));
}

TEST(FilterResize, Avx2RowsGiveTheBaselineBytes) {
    if (!px::SimdAvailable(px::SimdKind::kAvx2)) GTEST_SKIP() << "needs AVX2";
    for (uint32_t kind : {0u, 3u, 8u, 13u})
        for (uint32_t ch : {1u, 2u, 3u, 4u, 5u})
            for (uint32_t dw : {1u, 7u, 70u}) {
                const std::vector<uint8_t> src = RandomImage<uint8_t>(41 * 37 * ch, kind * 7 + ch + dw);
                std::vector<uint8_t> fast, plain;
                if (Resize(src, 41, 37, fast, dw, 23, ch, kind) != 0) continue;  // below the least size
                {
                    px::ScopedCpuFeaturesOff off(kCpuAvx2);
                    ASSERT_EQ(Resize(src, 41, 37, plain, dw, 23, ch, kind), 0u);
                }
                EXPECT_EQ(fast, plain) << kind << " " << ch << " " << dw;
            }
}

struct ProgressLog {
    std::vector<std::pair<DWORD, DWORD>> calls;
};

int PX6_CALL LogProgress(DWORD done, DWORD total, UINT_PTR user) {
    reinterpret_cast<ProgressLog*>(user)->calls.emplace_back(done, total);
    return 1;
}

TEST(FilterResize, ProgressPerColumn) {
    ProgressLog log;
    SetProgressCallback(LogProgress, reinterpret_cast<UINT_PTR>(&log));
    const std::vector<uint8_t> src = RandomImage<uint8_t>(20 * 10, 1);
    std::vector<uint8_t> dst(7 * 4);
    EXPECT_TRUE(px6_ResizeImage(src.data(), 20, 10, 20, dst.data(), 7, 4, 7, 1, px::kFilterCatmullRom, kNoThreads));
    SetProgressCallback(nullptr, 0);
    ASSERT_EQ(log.calls.size(), 7u);
    EXPECT_EQ(log.calls.front(), (std::pair<DWORD, DWORD>{0, 7}));
    EXPECT_EQ(log.calls.back(), (std::pair<DWORD, DWORD>{6, 7}));
    // Without a callback the columns go in blocks: the same samples.
    std::vector<uint8_t> again(7 * 4);
    EXPECT_TRUE(px6_ResizeImage(src.data(), 20, 10, 20, again.data(), 7, 4, 7, 1, px::kFilterCatmullRom, kNoThreads));
    EXPECT_EQ(again, dst);
}

// ---- the pool ----

class ResizeKernelsPool : public ::testing::Test {
protected:
    void SetUp() override {
        px6_Initialize(nullptr);
        ASSERT_TRUE(GetWorkerPool().IsReady());
        px6_SetWorkerThreadCount(4);
    }
};

TEST_F(ResizeKernelsPool, ColumnBandsGiveTheSameSamples) {
    // The single-precision bicubic runs row bands, chosen by the width.
    for (uint32_t ch : {1u, 3u, 4u}) {
        const std::vector<uint8_t> src = RandomImage<uint8_t>(90 * 70 * ch, ch);
        std::vector<uint8_t> pooled, single;
        ASSERT_EQ(Resize(src, 90, 70, pooled, 150, 131, ch, 17, 0), 0u);
        ASSERT_EQ(Resize(src, 90, 70, single, 150, 131, ch, 17, kNoThreads), 0u);
        EXPECT_EQ(pooled, single) << ch;
    }
    for (uint32_t method : {17u, 8u, 13u, 3u}) {
        for (uint32_t dw : {20u, 21u, 150u}) {
            const std::vector<uint8_t> src = RandomImage<uint8_t>(90 * 70 * 3, dw + method);
            std::vector<uint8_t> pooled, single;
            ASSERT_EQ(Resize(src, 90, 70, pooled, dw, 33, 3, method, 0), 0u);
            ASSERT_EQ(Resize(src, 90, 70, single, dw, 33, 3, method, kNoThreads), 0u);
            EXPECT_EQ(pooled, single) << method << " " << dw;
        }
    }
    const std::vector<float> f = RandomImage<float>(90 * 70 * 4, 2);
    std::vector<float> pooled, single;
    ASSERT_EQ(Resize(f, 90, 70, pooled, 131, 40, 4, 17, 0), 0u);
    ASSERT_EQ(Resize(f, 90, 70, single, 131, 40, 4, 17, kNoThreads), 0u);
    EXPECT_EQ(pooled, single);
}

// ---- references ----

const Geometry kGeometries[] = {
    {37, 29, 16, 11, 3}, {20, 30, 53, 41, 4}, {17, 23, 17, 23, 1}, {9, 7, 23, 19, 3}, {3, 2, 11, 9, 1},
    {64, 48, 21, 16, 2}, {100, 6, 4, 5, 1},
};

template <typename T>
void AddBicubicCases(ReferenceBatch& batch, std::vector<std::pair<size_t, std::vector<T>>>& cases) {
    // 8-bit images of 1, 3 and 4 channels take the single-precision resize
    // while SSE3 or AVX2 is on: these compare the double one.
    px::ScopedCpuFeaturesOff off(kCpuSse3 | kCpuAvx2);
    for (const Geometry& g : kGeometries) {
        const std::vector<T> src = RandomImage<T>(static_cast<size_t>(g.sw) * g.sh * g.ch, g.sw * 3 + g.dh);
        std::vector<T> ours;
        ASSERT_EQ(Resize(src, g.sw, g.sh, ours, g.dw, g.dh, g.ch, px::kResizeBicubic), 0u);
        cases.emplace_back(batch.Add("bicubic", src, g.sw, g.sh, g.dw, g.dh, g.ch, ours.size()), ours);
    }
}

TEST(ResizeKernelsReference, BicubicEqualsItsPort) {
    if (!HaveNumpy()) GTEST_SKIP() << "needs /usr/bin/python3 with numpy";
    ReferenceBatch batch;
    std::vector<std::pair<size_t, std::vector<uint8_t>>> c8;
    std::vector<std::pair<size_t, std::vector<uint16_t>>> c16;
    std::vector<std::pair<size_t, std::vector<float>>> cf;
    std::vector<std::pair<size_t, std::vector<double>>> cd;
    AddBicubicCases(batch, c8);
    AddBicubicCases(batch, c16);
    AddBicubicCases(batch, cf);
    AddBicubicCases(batch, cd);
    ASSERT_TRUE(batch.Run());
    for (const auto& [i, ours] : c8) EXPECT_EQ(ours, batch.Result<uint8_t>(i)) << "u8 case " << i;
    for (const auto& [i, ours] : c16) EXPECT_EQ(ours, batch.Result<uint16_t>(i)) << "u16 case " << i;
    for (const auto& [i, ours] : cf) EXPECT_EQ(ours, batch.Result<float>(i)) << "float case " << i;
    for (const auto& [i, ours] : cd) EXPECT_EQ(ours, batch.Result<double>(i)) << "double case " << i;
}

TEST(ResizeKernelsReference, EveryKernelEqualsItsPort) {
    if (!HaveNumpy()) GTEST_SKIP() << "needs /usr/bin/python3 with numpy";
    ReferenceBatch batch;
    std::vector<std::tuple<size_t, std::vector<uint8_t>, std::string>> cases;
    for (uint32_t kind = 0; kind <= 13; ++kind) {
        for (const Geometry& g : kGeometries) {
            double support = 0;
            px::ResizeKernel kernel = nullptr;
            ASSERT_EQ(px::SelectResizeFilter(&kernel, &support, kind), 0u);
            const int32_t least = px::LeastFilterSize(support);
            if (static_cast<int32_t>(g.dw) < least || static_cast<int32_t>(g.dh) < least) continue;
            const std::vector<uint8_t> src = RandomImage<uint8_t>(static_cast<size_t>(g.sw) * g.sh * g.ch, kind + g.dw);
            std::vector<uint8_t> ours;
            ASSERT_EQ(Resize(src, g.sw, g.sh, ours, g.dw, g.dh, g.ch, kind), 0u) << kind;
            const std::string op = "filter" + std::to_string(kind);
            cases.emplace_back(batch.Add(op.c_str(), src, g.sw, g.sh, g.dw, g.dh, g.ch, ours.size()), ours,
                               op + " " + std::to_string(g.sw) + "x" + std::to_string(g.sh) + " -> " +
                                   std::to_string(g.dw) + "x" + std::to_string(g.dh));
        }
    }
    // 1-bit and palette inputs.
    const std::vector<uint8_t> bits = RandomImage<uint8_t>(5 * 20, 4);  // 37 x 20, 5 bytes a row
    std::vector<uint8_t> gray(16 * 9);
    px::CPXFilterResize one;
    ASSERT_TRUE(one.Resize(bits.data(), 37, 20, gray.data(), 16, 9, 1, px::kFilterMitchell, 5, 16, nullptr, kNoThreads,
                           px::kFilterInputOneBit));
    cases.emplace_back(batch.Add("filter9-bit", bits, 37, 20, 16, 9, 1, gray.size()), gray, "1-bit");
    std::vector<uint8_t> indices = RandomImage<uint8_t>(23 * 17, 5);
    std::vector<uint8_t> palette = RandomImage<uint8_t>(1024, 6);
    for (bool bgr : {false, true}) {
        std::vector<uint8_t> rgb(30 * 11 * 3);
        px::CPXFilterResize pal;
        ASSERT_TRUE(pal.Resize(indices.data(), 23, 17, rgb.data(), 30, 11, 3, px::kFilterLanczos3, 23, 90,
                               reinterpret_cast<const RGBQUAD*>(palette.data()), kNoThreads | (bgr ? 1 : 0),
                               px::kFilterInputPalette));
        std::vector<uint8_t> in = indices;
        in.insert(in.end(), palette.begin(), palette.end());
        cases.emplace_back(batch.Add(bgr ? "filter8-palbgr" : "filter8-pal", in, 23, 17, 30, 11, 3, rgb.size()), rgb,
                           bgr ? "palette bgr" : "palette");
    }
    ASSERT_TRUE(batch.Run());
    for (const auto& [i, ours, what] : cases) EXPECT_EQ(ours, batch.Result<uint8_t>(i)) << what;
}

TEST(ResizeKernelsReference, LanczosNearImageMagickOnRamps) {
    if (!pxtest::HaveTool("/usr/bin/convert")) GTEST_SKIP() << "needs /usr/bin/convert";
    // A smooth ramp shrunk 3:1: ImageMagick centres its samples half a
    // pixel apart from ours, so the check is loose.
    const uint32_t sw = 96, sh = 8, dw = 32, dh = 8;
    std::vector<uint8_t> src(static_cast<size_t>(sw) * sh);
    for (uint32_t y = 0; y < sh; ++y)
        for (uint32_t x = 0; x < sw; ++x) src[y * sw + x] = static_cast<uint8_t>(x * 2);
    std::vector<uint8_t> ours;
    ASSERT_EQ(Resize(src, sw, sh, ours, dw, dh, 1, px::kFilterLanczos3), 0u);
    pxtest::TempDir dir;
    const std::string in = dir.Path() + "/in.gray", out = dir.Path() + "/out.gray";
    {
        std::ofstream f(in, std::ios::binary);
        f.write(reinterpret_cast<const char*>(src.data()), static_cast<std::streamsize>(src.size()));
    }
    ASSERT_TRUE(pxtest::RunCommand("/usr/bin/convert -size 96x8 -depth 8 gray:" + in +
                                   " -filter Lanczos -resize 32x8! -depth 8 gray:" + out));
    std::vector<uint8_t> im(ours.size());
    std::ifstream f(out, std::ios::binary);
    f.read(reinterpret_cast<char*>(im.data()), static_cast<std::streamsize>(im.size()));
    for (uint32_t x = 2; x + 2 < dw; ++x) EXPECT_NEAR(ours[x], im[x], 4) << x;  // interior columns
}

}  // namespace
