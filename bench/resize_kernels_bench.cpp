// Bicubic and filter-kernel resizes of a 4096 x 4096 8-bit image (RGB and
// RGBA) to 0.5 and 1.7 times its side, single thread, in source megapixels
// per second: method 17 on the AVX2, SSE3 and double paths next to
// cv::resize(INTER_CUBIC) and libvips vips_reduce (cubic kernel); method 8
// (Lanczos3) next to vips_reduce (Lanczos3) and cv::resize(INTER_LANCZOS4);
// and both on 8 pool jobs. The peers are measured when they are installed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/settings.h"
#include "core/simd.h"
#include "px6.h"
#include "test_images.h"

#ifdef PX6_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef PX6_HAVE_VIPS
#include <vips/vips.h>
#endif

namespace {

constexpr DWORD kSide = 4096;
const double kScales[] = {0.5, 1.7};

DWORD Scaled(double scale) { return static_cast<DWORD>(kSide * scale); }

const std::vector<uint8_t>& Source(DWORD channels) {
    return px_bench::PhotoLikeImage<uint8_t>(kSide, channels);
}

void SetRate(benchmark::State& state) {
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kSide) * kSide / 1e6 * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

// Arguments: channels, method, scale index, path (0 best, 1 SSE3 only,
// 2 no SIMD), jobs.
void BM_Px6Resize(benchmark::State& state) {
    px6_Initialize(nullptr);
    const DWORD ch = static_cast<DWORD>(state.range(0));
    const DWORD method = static_cast<DWORD>(state.range(1));
    const DWORD w = Scaled(kScales[state.range(2)]);
    const DWORD jobs = static_cast<DWORD>(state.range(4));
    px6_SetWorkerThreadCount(jobs);
    const uint16_t off = state.range(3) == 1 ? kCpuAvx2 : state.range(3) == 2 ? (kCpuAvx2 | kCpuSse3) : 0;
    px::ScopedCpuFeaturesOff features(off);
    const std::vector<uint8_t>& src = Source(ch);
    std::vector<uint8_t> dst(size_t{w} * w * ch);
    for (auto _ : state) {
        if (!px6_ResizeImage(src.data(), kSide, kSide, kSide * ch, dst.data(), w, w, w * ch, ch, method,
                             jobs > 1 ? 0 : PX6_RESIZE_NO_THREADS))
            state.SkipWithError("px6_ResizeImage failed");
        benchmark::DoNotOptimize(dst.data());
    }
    SetRate(state);
    px6_SetWorkerThreadCount(4);
}

void Px6Args(benchmark::internal::Benchmark* b) {
    for (int ch : {3, 4})
        for (int s = 0; s < 2; ++s) {
            for (int path = 0; path < 3; ++path) b->Args({ch, 17, s, path, 1});
            b->Args({ch, 17, s, 0, 8});
            b->Args({ch, 8, s, 0, 1});
            b->Args({ch, 8, s, 0, 8});
        }
}
BENCHMARK(BM_Px6Resize)->Apply(Px6Args)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef PX6_HAVE_OPENCV
// Arguments: channels, interpolation (2 cubic, 4 Lanczos4), scale index.
void BM_OpenCvResize(benchmark::State& state) {
    cv::setNumThreads(1);
    const int ch = static_cast<int>(state.range(0));
    const std::vector<uint8_t>& src = Source(static_cast<DWORD>(ch));
    const cv::Mat s(kSide, kSide, CV_8UC(ch), const_cast<uint8_t*>(src.data()));
    const int w = static_cast<int>(Scaled(kScales[state.range(2)]));
    cv::Mat d(w, w, CV_8UC(ch));
    for (auto _ : state) {
        cv::resize(s, d, cv::Size(w, w), 0, 0, static_cast<int>(state.range(1)));
        benchmark::DoNotOptimize(d.data);
    }
    SetRate(state);
}
BENCHMARK(BM_OpenCvResize)
    ->ArgsProduct({{3, 4}, {cv::INTER_CUBIC, cv::INTER_LANCZOS4}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

#ifdef PX6_HAVE_VIPS
// Arguments: channels, kernel (0 cubic, 1 Lanczos3), scale index; shrinks
// with vips_reduce, enlargements with vips_resize on the same kernel.
void BM_VipsReduce(benchmark::State& state) {
    static const bool started = [] {
        VIPS_INIT("resize_kernels_bench");
        vips_concurrency_set(1);
        vips_cache_set_max(0);
        return true;
    }();
    (void)started;
    const int ch = static_cast<int>(state.range(0));
    const VipsKernel kernel = state.range(1) == 0 ? VIPS_KERNEL_CUBIC : VIPS_KERNEL_LANCZOS3;
    const double scale = kScales[state.range(2)];
    const std::vector<uint8_t>& src = Source(static_cast<DWORD>(ch));
    VipsImage* in = vips_image_new_from_memory(src.data(), src.size(), kSide, kSide, ch, VIPS_FORMAT_UCHAR);
    for (auto _ : state) {
        VipsImage* out = nullptr;
        const int r = scale < 1 ? vips_reduce(in, &out, 1 / scale, 1 / scale, "kernel", kernel, nullptr)
                                : vips_resize(in, &out, scale, "kernel", kernel, nullptr);
        size_t size = 0;
        void* mem = r == 0 ? vips_image_write_to_memory(out, &size) : nullptr;
        if (!mem) state.SkipWithError("vips failed");
        benchmark::DoNotOptimize(mem);
        g_free(mem);
        if (out) g_object_unref(out);
    }
    g_object_unref(in);
    SetRate(state);
}
BENCHMARK(BM_VipsReduce)->ArgsProduct({{3, 4}, {0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
