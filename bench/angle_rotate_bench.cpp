// Rotation by 17 degrees of a 4096 x 4096 RGB and RGBA image, nearest and
// bilinear, on one thread and on the pool, next to cv::warpAffine with the
// same inverse map and a transparent border (one thread and eight) when
// OpenCV is installed (rates in wall-clock time); the 1-bit fast rotation; the horizontal shear next to
// cv::warpAffine with the shear matrix; and the push.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "px6.h"
#include "geometry/rotate.h"

#ifdef PX6_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Times rotation, one-bit rotation, horizontal shear and push, with OpenCV counterparts for
// rotation and shear. The benchmarks share one shape: Pattern fills the source, the destination is
// allocated before the loop, the loop repeats the call, and SetRate reports the rate.
// ClobberMemory keeps the optimiser from dropping the writes. Rates count destination pixels, so
// two results compare fairly only when both outputs have the same size.
constexpr uint32_t kSide = 4096;
// In radians, about 0.2967.
const double kAngle = 17.0 * 3.14159265358979323846 / 180.0;

std::vector<uint8_t> Pattern(size_t bytes) {
    std::vector<uint8_t> v(bytes);
    uint32_t s = 12345;
    for (auto& b : v) {
        // A linear congruential step that relies on unsigned wrap-around. The start value is
        // fixed, so px6 and OpenCV get identical bytes in every run.
        s = s * 214013u + 2531011u;
        // The low bits of such a generator have short periods, and bit 0 merely alternates, so
        // bits 16 to 23 are used.
        b = static_cast<uint8_t>(s >> 16);
    }
    return v;
}

void SetRate(benchmark::State& state, double pixels) {
    // kIsRate divides the total by the elapsed time, so this must be called after the loop, when
    // the iteration count is final. Ten passes over 16.78 million pixels in two seconds give about
    // 83.9.
    state.counters["MP/s"] = benchmark::Counter(pixels * static_cast<double>(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
}

// state.range(0): bytes a pixel; range(1): mode; range(2): 1 for the pool.
void BM_Px6Rotate(benchmark::State& state) {
    const auto bpp = static_cast<uint32_t>(state.range(0));
    const auto mode = static_cast<uint32_t>(state.range(1));
    // With pool at 0 the flag keeps the work on the calling thread; with 1 it is left out and
    // eight workers are asked for below.
    const uint32_t flags = mode | (state.range(2) ? 0u : PX6_NO_WORKER_THREADS);
    px6_Initialize(nullptr);
    if (state.range(2)) px6_SetWorkerThreadCount(8);
    const auto src = Pattern(size_t{kSide} * kSide * bpp);
    DWORD ow = 0, oh = 0;
    // The turned image needs a larger box, so the size is asked for before allocating. For 17
    // degrees it is about 4096 * (0.9563 + 0.2924), or roughly 5115 pixels a side.
    px6_GetRotatedPixelSize(kAngle, kSide, kSide, &ow, &oh);
    std::vector<uint8_t> dst(size_t{ow} * oh * bpp);
    for (auto _ : state) {
        px6_RotateImage(src.data(), kSide, kSide, bpp, kSide * bpp, dst.data(), ow * bpp, nullptr, 0, kAngle, flags);
        benchmark::ClobberMemory();
    }
    SetRate(state, double(ow) * oh);
}
BENCHMARK(BM_Px6Rotate)
    ->ArgsProduct({{3, 4}, {0, 1}, {0, 1}})
    ->ArgNames({"bpp", "mode", "pool"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

#ifdef PX6_HAVE_OPENCV
// The same inverse map: source = [c s tx; -s c ty] * destination, with
// the destination's origin at (trunc(minX), trunc(minY)).
void CvRotate(benchmark::State& state, int threads) {
    const auto bpp = static_cast<int>(state.range(0));
    const int interp = state.range(1) ? cv::INTER_LINEAR : cv::INTER_NEAREST;
    cv::setNumThreads(threads);
    const auto src = Pattern(size_t{kSide} * kSide * bpp);
    // Size, cosine and sine come from the library's own calculation, so OpenCV fills an output of
    // the same size with the same map.
    const px::RotatedSize sz = px::ComputeRotatedSize(kSide, kSide, kAngle);
    const double tx = std::trunc(sz.minX), ty = std::trunc(sz.minY);
    // Destination pixel (0, 0) stands for the point (tx, ty), so the last column is the rotation
    // applied to that point: c * tx + s * ty for x and c * ty - s * tx for y.
    const cv::Mat m = (cv::Mat_<double>(2, 3) << sz.c, sz.s, tx * sz.c + ty * sz.s, -sz.s, sz.c,
                       ty * sz.c - tx * sz.s);
    // cv::Mat takes a non-const pointer even for data it only reads; warpAffine does not write to
    // its input.
    const cv::Mat in(kSide, kSide, CV_8UC(bpp), const_cast<uint8_t*>(src.data()));
    cv::Mat out(static_cast<int>(sz.height), static_cast<int>(sz.width), CV_8UC(bpp), cv::Scalar::all(0));
    for (auto _ : state) {
        // The matrix already leads from destination to source, and WARP_INVERSE_MAP stops OpenCV
        // from inverting it. The transparent border leaves pixels outside the source as they are,
        // so they keep the zeros set above.
        cv::warpAffine(in, out, m, out.size(), interp | cv::WARP_INVERSE_MAP, cv::BORDER_TRANSPARENT);
        benchmark::ClobberMemory();
    }
    SetRate(state, double(sz.width) * sz.height);
}
void BM_CvRotate(benchmark::State& state) { CvRotate(state, 1); }
BENCHMARK(BM_CvRotate)->ArgsProduct({{3, 4}, {0, 1}})->ArgNames({"bpp", "mode"})->Unit(benchmark::kMillisecond);
void BM_CvRotateEightThreads(benchmark::State& state) { CvRotate(state, 8); }
// Processor time of the main thread would miss the work of the others, so this one is measured in
// wall-clock time.
BENCHMARK(BM_CvRotateEightThreads)
    ->ArgsProduct({{3, 4}, {0, 1}})
    ->ArgNames({"bpp", "mode"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
#endif

void BM_Px6RotateOneBitFast(benchmark::State& state) {
    px6_Initialize(nullptr);
    // One bit a pixel: 4096 / 8 = 512 bytes a row, with no remainder.
    const uint32_t stride = kSide / 8;
    const auto src = Pattern(size_t{stride} * kSide);
    DWORD ow = 0, oh = 0;
    px6_GetRotatedPixelSize(kAngle, kSide, kSide, &ow, &oh);
    // Rounded up to whole bytes, because the rotated width need not be a multiple of 8: 5115
    // pixels take 640 bytes.
    const uint32_t dstStride = (ow + 7) / 8;
    std::vector<uint8_t> dst(size_t{dstStride} * oh);
    for (auto _ : state) {
        px6_RotateOneBitImage(src.data(), kSide, kSide, stride, dst.data(), dstStride, kAngle,
                              PX6_ROTATE_ONEBIT_FAST | PX6_NO_WORKER_THREADS);
        benchmark::ClobberMemory();
    }
    SetRate(state, double(ow) * oh);
}
BENCHMARK(BM_Px6RotateOneBitFast)->Unit(benchmark::kMillisecond);

// Extra width in pixels, used by both shear benchmarks so that their outputs match.
constexpr int32_t kShear = 1024;

void BM_Px6ShearX(benchmark::State& state) {
    px6_Initialize(nullptr);
    // The output must hold the row that moves furthest: 2048 + 1024 = 3072 pixels.
    const uint32_t side = 2048, ow = side + kShear;
    const auto src = Pattern(size_t{side} * side * 3);
    std::vector<uint8_t> dst(size_t{ow} * side * 3);
    for (auto _ : state) {
        px6_ShearImageX(src.data(), side, side, 3, side * 3, dst.data(), kShear, ow * 3, 0, FALSE, nullptr, 0);
        benchmark::ClobberMemory();
    }
    SetRate(state, double(ow) * side);
}
BENCHMARK(BM_Px6ShearX)->Unit(benchmark::kMillisecond);

#ifdef PX6_HAVE_OPENCV
void BM_CvShearX(benchmark::State& state) {
    cv::setNumThreads(1);
    const int side = 2048, ow = side + kShear;
    const auto src = Pattern(size_t(side) * side * 3);
    // Destination x = source x + off(y) with off(y) = (h - y) S / h.
    const double k = -double(kShear) / side;
    // Solved for the source, x is destination x + 0.5 * y - 1024. Row 0 is therefore moved right
    // by 1024 pixels and row 1024 by 512, with y left unchanged.
    const cv::Mat m = (cv::Mat_<double>(2, 3) << 1, -k, -double(kShear), 0, 1, 0);
    const cv::Mat in(side, side, CV_8UC3, const_cast<uint8_t*>(src.data()));
    cv::Mat out(side, ow, CV_8UC3, cv::Scalar::all(0));
    for (auto _ : state) {
        cv::warpAffine(in, out, m, out.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT);
        benchmark::ClobberMemory();
    }
    SetRate(state, double(ow) * side);
}
BENCHMARK(BM_CvShearX)->Unit(benchmark::kMillisecond);
#endif

void BM_Px6Push(benchmark::State& state) {
    px6_Initialize(nullptr);
    const uint32_t side = 2048;
    const auto src = Pattern(size_t{side} * side * 4);
    std::vector<uint8_t> dst(src.size());
    // From the middle of the image to a point 300 pixels right and 100 down.
    const POINT p{1024, 1024}, q{1324, 1124};
    for (auto _ : state) {
        px6_PushImage(src.data(), side, side, 4, side * 4, dst.data(), nullptr, 0, &p, &q,
                      static_cast<DWORD>(state.range(0)));
        benchmark::ClobberMemory();
    }
    SetRate(state, double(side) * side);
}
// The argument goes straight into the last parameter of px6_PushImage, so the two runs differ only
// in that value.
BENCHMARK(BM_Px6Push)->Arg(0)->Arg(PX6_PUSH_BICUBIC)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
