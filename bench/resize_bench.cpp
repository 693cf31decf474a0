// Resize throughput of a 4096 x 4096 8-bit image (RGB and RGBA, and grey
// for the bilinear rows) to 0.5, 0.37 and 1.7 times its side, in source
// megapixels per second: px6_ResizeImage by bilinear, area, box and nearest
// sample, single thread and on 8 pool jobs, next to cv::resize
// (INTER_LINEAR, INTER_AREA, INTER_NEAREST, cv::setNumThreads(1)) when
// OpenCV is installed and libvips (vips_resize with the linear kernel,
// vips_shrink; one thread) when libvips is. 16-bit and float bilinear and
// area figures are reported alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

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
const double kScales[] = {0.5, 0.37, 1.7};

DWORD Scaled(double scale) { return static_cast<DWORD>(kSide * scale); }

template <typename T>
const std::vector<T>& Source(DWORD channels) {
    return px_bench::PhotoLikeImage<T>(kSide, channels);
}

void SetRate(benchmark::State& state) {
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kSide) * kSide / 1e6 * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

DWORD TypeFlag(int type) {
    switch (type) {
        case 1: return PX6_RESIZE_SAMPLE_U16;
        case 2: return PX6_RESIZE_SAMPLE_FLOAT;
        default: return PX6_RESIZE_SAMPLE_U8;
    }
}

template <typename T>
void RunPx6(benchmark::State& state, DWORD channels, DWORD method, double scale, DWORD jobs, DWORD typeFlag) {
    px6_Initialize(nullptr);
    px6_SetWorkerThreadCount(jobs);
    const std::vector<T>& src = Source<T>(channels);
    const DWORD w = Scaled(scale);
    std::vector<T> dst(size_t{w} * w * channels);
    const DWORD flags = typeFlag | (jobs > 1 ? 0 : PX6_RESIZE_NO_THREADS);
    for (auto _ : state) {
        if (!px6_ResizeImage(src.data(), kSide, kSide, kSide * channels, dst.data(), w, w, w * channels, channels,
                             method, flags))
            state.SkipWithError("px6_ResizeImage failed");
        benchmark::DoNotOptimize(dst.data());
    }
    SetRate(state);
    px6_SetWorkerThreadCount(4);
}

// Arguments: channels, method, scale index, jobs.
void BM_Px6Resize(benchmark::State& state) {
    RunPx6<uint8_t>(state, static_cast<DWORD>(state.range(0)), static_cast<DWORD>(state.range(1)),
                    kScales[state.range(2)], static_cast<DWORD>(state.range(3)), PX6_RESIZE_SAMPLE_U8);
}

// Arguments: type (1 u16, 2 float), method, scale index; RGB, one job.
void BM_Px6ResizeDeep(benchmark::State& state) {
    const DWORD method = static_cast<DWORD>(state.range(1));
    const double scale = kScales[state.range(2)];
    if (state.range(0) == 1)
        RunPx6<uint16_t>(state, 3, method, scale, 1, TypeFlag(1));
    else
        RunPx6<float>(state, 3, method, scale, 1, TypeFlag(2));
}

void Px6Args(benchmark::internal::Benchmark* b) {
    // Grey images: the bilinear rows only.
    for (int s = 0; s < 3; ++s)
        for (int jobs : {1, 8}) b->Args({1, 16, s, jobs});
    for (int ch : {3, 4})
        for (int method : {16, 15, 14, 18})
            for (int s = 0; s < 3; ++s) {
                if ((method == 14 || method == 15) && kScales[s] > 1) continue;
                for (int jobs : {1, 8}) b->Args({ch, method, s, jobs});
            }
}
BENCHMARK(BM_Px6Resize)->Apply(Px6Args)->Unit(benchmark::kMillisecond)->UseRealTime();

void DeepArgs(benchmark::internal::Benchmark* b) {
    for (int type : {1, 2})
        for (int method : {16, 15})
            for (int s = 0; s < 2; ++s) b->Args({type, method, s});
}
BENCHMARK(BM_Px6ResizeDeep)->Apply(DeepArgs)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef PX6_HAVE_OPENCV
// Arguments: channels, method (16 linear, 15 and 14 area, 18 nearest),
// scale index.
void BM_OpenCvResize(benchmark::State& state) {
    cv::setNumThreads(1);
    const int channels = static_cast<int>(state.range(0));
    const int method = static_cast<int>(state.range(1));
    const int interpolation = method == 16 ? cv::INTER_LINEAR : method == 18 ? cv::INTER_NEAREST : cv::INTER_AREA;
    const std::vector<uint8_t>& src = Source<uint8_t>(static_cast<DWORD>(channels));
    const cv::Mat s(kSide, kSide, CV_8UC(channels), const_cast<uint8_t*>(src.data()));
    const int w = static_cast<int>(Scaled(kScales[state.range(2)]));
    cv::Mat d(w, w, CV_8UC(channels));
    for (auto _ : state) {
        cv::resize(s, d, cv::Size(w, w), 0, 0, interpolation);
        benchmark::DoNotOptimize(d.data);
    }
    SetRate(state);
}

void OpenCvArgs(benchmark::internal::Benchmark* b) {
    for (int s = 0; s < 3; ++s) b->Args({1, 16, s});
    for (int ch : {3, 4})
        for (int method : {16, 15, 18})
            for (int s = 0; s < 3; ++s) {
                if (method == 15 && kScales[s] > 1) continue;
                b->Args({ch, method, s});
            }
}
BENCHMARK(BM_OpenCvResize)->Apply(OpenCvArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

#ifdef PX6_HAVE_VIPS
// Arguments: channels, method (16 vips_resize linear, 14 vips_shrink),
// scale index. The result is written to memory, as px6 writes the caller's
// buffer.
void BM_VipsResize(benchmark::State& state) {
    static const bool started = [] {
        VIPS_INIT("resize_bench");
        vips_concurrency_set(1);
        vips_cache_set_max(0);
        return true;
    }();
    (void)started;
    const int channels = static_cast<int>(state.range(0));
    const double scale = kScales[state.range(2)];
    const std::vector<uint8_t>& src = Source<uint8_t>(static_cast<DWORD>(channels));
    VipsImage* in = vips_image_new_from_memory(src.data(), src.size(), kSide, kSide, channels, VIPS_FORMAT_UCHAR);
    for (auto _ : state) {
        VipsImage* out = nullptr;
        const int r = state.range(1) == 16
                          ? vips_resize(in, &out, scale, "kernel", VIPS_KERNEL_LINEAR, nullptr)
                          : vips_shrink(in, &out, 1.0 / scale, 1.0 / scale, nullptr);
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

void VipsArgs(benchmark::internal::Benchmark* b) {
    for (int ch : {3, 4}) {
        for (int s = 0; s < 3; ++s) b->Args({ch, 16, s});
        for (int s = 0; s < 2; ++s) b->Args({ch, 14, s});
    }
}
BENCHMARK(BM_VipsResize)->Apply(VipsArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
