// Noise-texture transforms and the reflection, in megapixels per second:
// px6_TransformProcess with a marble and a glass-block transform (bilinear,
// 2048 x 2048 RGBA) on one thread and on the pool (8 jobs), next to
// cv::remap (one thread) with the same map, made once outside the timing;
// and px6_ReflectImage of a 1920 x 1080 RGB image with and without ripple.
#include <benchmark/benchmark.h>
#include <px6.h>

#include <cstdint>
#include <vector>

#include "bench_peer.h"
#include "geometry/transforms/texture_transforms.h"

#ifdef PX6_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr uint32_t kSize = 2048;
constexpr uint32_t kChannels = 4;

const std::vector<unsigned char>& Source() {
    static const std::vector<unsigned char> v = pxbench::RandomBytes(size_t{kSize} * kSize * kChannels, 5);
    return v;
}

bool AddKind(int kind) {
    return kind == 0 ? !!px6_AddMarbleTransform(kSize, kSize, 1.0, 40, 8)
                     : !!px6_AddGlassBlockTransform(kSize, kSize, 64, 64, 6, 4, FALSE, 0.8, 0.05, 0.02);
}

#ifdef PX6_HAVE_OPENCV
// The peer's rate for the same map, built from the same kind of object.
double PeerMps(int kind) {
    CPXImgTransform::CMarblePoints marble;
    CPXImgTransform::CGlassBlock glass;
    const CPXImgTransform::CXFormer* t = nullptr;
    if (kind == 0) {
        marble.Setup(kSize, kSize, 1.0, 40, 8);
        t = &marble;
    } else {
        glass.Setup(kSize, kSize, 64, 64, 6, 4, false, 0.8, 0.05, 0.02);
        t = &glass;
    }
    cv::Mat mapX(kSize, kSize, CV_32FC1), mapY(kSize, kSize, CV_32FC1);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            double sx, sy;
            t->Map(x, y, &sx, &sy);
            mapX.at<float>(static_cast<int>(y), static_cast<int>(x)) = static_cast<float>(sx);
            mapY.at<float>(static_cast<int>(y), static_cast<int>(x)) = static_cast<float>(sy);
        }
    cv::setNumThreads(1);
    const cv::Mat in(kSize, kSize, CV_8UC4, const_cast<unsigned char*>(Source().data()));
    cv::Mat out(kSize, kSize, CV_8UC4);
    return pxbench::MeasureMps(uint64_t{kSize} * kSize, [&] {
        cv::remap(in, out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    });
}
#else
double PeerMps(int) { return 0; }
#endif

// Arguments: kind (0 marble, 1 glass block), jobs.
void BM_Px6NoiseTransform(benchmark::State& state) {
    px6_Initialize(nullptr);
    const int kind = static_cast<int>(state.range(0));
    px6_SetWorkerThreadCount(static_cast<DWORD>(state.range(1)));
    const DWORD flags = state.range(1) == 1 ? PX6_NO_WORKER_THREADS : 0;
    const double peer = PeerMps(kind);
    px6_ClearAllTransforms();
    if (!AddKind(kind)) state.SkipWithError("Add failed");
    std::vector<unsigned char> dst(Source().size());
    const BYTE fill[4] = {0, 0, 0, 0};
    pxbench::RunAndReport(state, uint64_t{kSize} * kSize, peer, [&] {
        px6_TransformProcess(Source().data(), kSize, kSize, kChannels, kSize * kChannels, dst.data(),
                             kSize * kChannels, PX6_TRANSFORM_BILINEAR, fill, flags);
        benchmark::DoNotOptimize(dst.data());
    });
    px6_ClearAllTransforms();
}
BENCHMARK(BM_Px6NoiseTransform)
    ->ArgNames({"kind", "jobs"})
    ->Args({0, 1})
    ->Args({0, 8})
    ->Args({1, 1})
    ->Args({1, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Arguments: ripple on (1) or off (0).
void BM_Px6Reflection(benchmark::State& state) {
    px6_Initialize(nullptr);
    const uint32_t w = 1920, h = 1080, rows = 400, stride = w * 3;
    static const std::vector<unsigned char> src = pxbench::RandomBytes(size_t{stride} * h, 9);
    std::vector<unsigned char> dst(size_t{stride} * (h + rows));
    const DWORD flags = state.range(0) ? PX6_REFLECT_RIPPLE : 0;
    pxbench::RunAndReport(state, uint64_t{w} * (h + rows), 0, [&] {
        if (!px6_ReflectImage(src.data(), w, h, 3, stride, dst.data(), stride, h, rows, 0, 1, 0x404040, 1, 0.5,
                              30, flags))
            state.SkipWithError("px6_ReflectImage failed");
        benchmark::DoNotOptimize(dst.data());
    });
}
BENCHMARK(BM_Px6Reflection)->ArgNames({"ripple"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
