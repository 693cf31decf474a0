// Four-point warp and distortion-transform throughput on a 4096 x 4096 RGBA
// image, in megapixels per second: px6_PolygonWarpImage by mode on one
// thread and on the pool (8 jobs) next to cv::warpPerspective (one thread
// and eight, the same matrix, inverse map, transparent border); px6_TransformProcess
// with a lens transform (bilinear) next to cv::remap with the same map,
// the map's building timed on both sides.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "geometry/quad_warp.h"
#include "px6.h"

#ifdef PX6_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr DWORD kSide = 4096;
constexpr DWORD kChannels = 4;
constexpr double kLensRadius = 1800;

// Read as x, y pairs, the corners run top left, bottom left, top right, bottom right. kDestination
// must keep the same order, since corners are matched by index.
const INT kSource[8] = {0, 0, 0, kSide - 1, kSide - 1, 0, kSide - 1, kSide - 1};
// The quadrilateral is not a parallelogram: opposite corners sum to (4300, 3850) and (3860, 4320).
// The mapping therefore needs a true perspective matrix, not just an affine one.
const INT kDestination[8] = {300, 150, 60, 3900, 3800, 420, 4000, 3700};

struct Images {
    // The destination takes its size from source, which works because source is declared first and
    // members are initialised in declaration order. Each buffer is 4096 * 4096 * 4 bytes, or 64
    // MiB.
    Images() : source(size_t{kSide} * kSide * kChannels), destination(source.size(), 0) {
        // The fixed seed gives the same pixels in every run, so results can be compared between
        // runs.
        std::mt19937 rng(1);
        for (auto& v : source) v = static_cast<unsigned char>(rng());
    }
    std::vector<unsigned char> source, destination;
};

// The images are built on the first call, ahead of the caller's timing loop. All benchmarks share
// them: the source must stay unchanged, while the destination may hold an earlier benchmark's
// output.
Images& SharedImages() {
    static Images images;
    return images;
}

void Rate(benchmark::State& state) {
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kSide) * kSide / 1e6 * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

// Arguments: mode (0 nearest, 1 bilinear, 2 bicubic, 3 EWA), jobs.
void BM_Px6PolygonWarp(benchmark::State& state) {
    px6_Initialize(nullptr);
    px6_SetWorkerThreadCount(static_cast<DWORD>(state.range(1)));
    // With one job the call is also flagged to use no worker threads, besides the count set above.
    const DWORD flags = state.range(1) == 1 ? PX6_NO_WORKER_THREADS : 0;
    Images& img = SharedImages();
    for (auto _ : state) {
        if (!px6_PolygonWarpImage(img.source.data(), kSide, kSide, kSide * kChannels, img.destination.data(), kSide,
                                  kSide, kSide * kChannels, kSource, kDestination, 32, nullptr, 0,
                                  static_cast<DWORD>(state.range(0)), flags))
            state.SkipWithError("px6_PolygonWarpImage failed");
        benchmark::DoNotOptimize(img.destination.data());
    }
    Rate(state);
}
// Wall time is used because the default CPU time covers only the calling thread and would leave
// out work done on the pool.
BENCHMARK(BM_Px6PolygonWarp)
    ->ArgNames({"mode", "jobs"})
    ->Args({0, 1})
    ->Args({0, 8})
    ->Args({1, 1})
    ->Args({1, 8})
    ->Args({2, 1})
    ->Args({2, 8})
    ->Args({3, 1})
    ->Args({3, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The lens of the transform benchmark as a map: the source position of
// every destination pixel.
void LensPoint(double x, double y, double* sx, double* sy) {
    // c is the centre, 2047.5, and r0 the distance from there to a corner, about 2895.6.
    const double c = (kSide - 1) / 2.0, r0 = std::sqrt(2 * c * c);
    const double dx = x - c, dy = y - c, r = std::sqrt(dx * dx + dy * dy);
    // Outside the lens each pixel maps to itself. The exact centre also takes that branch, which
    // gives the same point.
    if (r > 0 && r <= kLensRadius) {
        // acos(-1) is pi, so k rises from near 0 at the centre towards 1 at r0. At r = 100 it is
        // about 0.054, so the source lies only 5.4 pixels from the centre and the middle is
        // magnified; at r = 1800 it is about 0.83, giving 1491.
        const double k = std::sin(r * std::acos(-1.0) / (2 * r0));
        *sx = c + dx * k;
        *sy = c + dy * k;
    } else {
        *sx = x;
        *sy = y;
    }
}

// Arguments: jobs. Adding the transform is timed with the processing.
void BM_Px6TransformLens(benchmark::State& state) {
    px6_Initialize(nullptr);
    px6_SetWorkerThreadCount(static_cast<DWORD>(state.range(0)));
    const DWORD flags = state.range(0) == 1 ? PX6_NO_WORKER_THREADS : 0;
    Images& img = SharedImages();
    const BYTE fill[4] = {0, 0, 0, 0};
    for (auto _ : state) {
        // Clearing first leaves one lens per iteration instead of a growing chain of them; the
        // clear after the loop keeps the last one from reaching a later benchmark.
        px6_ClearAllTransforms();
        px6_AddLensTransform(kSide, kSide, kLensRadius, 0, 0);
        if (!px6_TransformProcess(img.source.data(), kSide, kSide, kChannels, kSide * kChannels,
                                  img.destination.data(), kSide * kChannels, PX6_TRANSFORM_BILINEAR, fill, flags))
            state.SkipWithError("px6_TransformProcess failed");
        benchmark::DoNotOptimize(img.destination.data());
    }
    px6_ClearAllTransforms();
    Rate(state);
}
BENCHMARK(BM_Px6TransformLens)->ArgNames({"jobs"})->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef PX6_HAVE_OPENCV

// Arguments: 0 nearest, 1 bilinear.
void OpenCvWarp(benchmark::State& state, int threads) {
    // The thread count is a global OpenCV setting that outlasts this benchmark, so each OpenCV
    // benchmark sets its own.
    cv::setNumThreads(threads);
    CPXImgPolygonWarp warp;
    double m[9];
    if (!warp.ProjectiveFromPoints(kSource, kDestination, m)) {
        state.SkipWithError("no matrix");
        return;
    }
    // The matrix is transposed on the way in: m[0], m[3], m[6] form the first row, because OpenCV
    // multiplies a row by the column vector (x, y, 1).
    const cv::Mat h = (cv::Mat_<double>(3, 3) << m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]);
    Images& img = SharedImages();
    const cv::Mat in(kSide, kSide, CV_8UC4, img.source.data());
    // The header wraps the shared buffer without copying. Its size and type already match the
    // result, so OpenCV writes in place and allocates nothing.
    cv::Mat out(kSide, kSide, CV_8UC4, img.destination.data());
    const int interp = state.range(0) ? cv::INTER_LINEAR : cv::INTER_NEAREST;
    for (auto _ : state) {
        // The inverse-map flag makes OpenCV use h directly as destination to source; without it h
        // would be inverted first. Pixels whose source falls outside the image keep their old
        // contents.
        cv::warpPerspective(in, out, h, out.size(), interp | cv::WARP_INVERSE_MAP, cv::BORDER_TRANSPARENT);
        benchmark::DoNotOptimize(out.data);
    }
    Rate(state);
}
void BM_OpenCvWarp(benchmark::State& state) { OpenCvWarp(state, 1); }
BENCHMARK(BM_OpenCvWarp)->ArgNames({"bilinear"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_OpenCvWarpEightThreads(benchmark::State& state) { OpenCvWarp(state, 8); }
BENCHMARK(BM_OpenCvWarpEightThreads)
    ->ArgNames({"bilinear"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_CvRemapLens(benchmark::State& state) {
    cv::setNumThreads(1);
    Images& img = SharedImages();
    const cv::Mat in(kSide, kSide, CV_8UC4, img.source.data());
    cv::Mat out(kSide, kSide, CV_8UC4, img.destination.data());
    // The maps are allocated once, but filling them is part of each timed iteration, as adding the
    // lens is in BM_Px6TransformLens.
    cv::Mat mapX(kSide, kSide, CV_32FC1), mapY(kSide, kSide, CV_32FC1);
    for (auto _ : state) {
        for (DWORD y = 0; y < kSide; ++y) {
            float* mx = mapX.ptr<float>(static_cast<int>(y));
            float* my = mapY.ptr<float>(static_cast<int>(y));
            for (DWORD x = 0; x < kSide; ++x) {
                double sx, sy;
                LensPoint(x, y, &sx, &sy);
                mx[x] = static_cast<float>(sx);
                my[x] = static_cast<float>(sy);
            }
        }
        // The zero border colour matches the fill passed to px6_TransformProcess.
        cv::remap(in, out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
        benchmark::DoNotOptimize(out.data);
    }
    Rate(state);
}
BENCHMARK(BM_CvRemapLens)->Unit(benchmark::kMillisecond)->UseRealTime();

#endif

}  // namespace

BENCHMARK_MAIN();
