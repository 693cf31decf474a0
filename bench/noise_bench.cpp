// Noise fields: a 2048 x 2048 8-bit slice of the improved gradient noise
// (px6_GetPerlinNoiseSlice) against libvips' vips_perlin (a two-dimensional
// gradient noise of similar cost, written as bytes, one thread) when libvips
// is installed, and the value noise with 4 octaves (px6_GenerateHugoNoise),
// in megapixels per second on the calling thread.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "px6.h"

#ifdef PX6_HAVE_VIPS
#include <vips/vips.h>
#endif

namespace {

// Each benchmark fills a 2048 x 2048 byte image once per iteration and reports its rate through
// SetRate after the loop. The two gradient slice runs pass the same arguments and differ only in
// the flag their volume is created with, so their rates show what that flag costs. Volumes and px6
// output buffers are made before the timed loop, while the libvips pass allocates and frees its
// result inside it.
constexpr DWORD kSide = 2048;

void SetRate(benchmark::State& state) {
    // One iteration counts as 2048 * 2048 / 1e6 = 4.19 megapixels, so 10 ms per slice gives about
    // 419 MP/s. The leading double keeps the whole product out of integer arithmetic.
    state.counters["MP/s"] = benchmark::Counter(double(kSide) * kSide * state.iterations() / 1e6,
                                                benchmark::Counter::kIsRate);
}

void BM_ImprovedNoiseSlice_px6(benchmark::State& state) {
    HPXNOISEVOLUME volume = px6_InitializePerlinNoiseVolume(PX6_NOISE_VOLUME_IMPROVED);
    std::vector<uint8_t> image(size_t{kSide} * kSide);
    for (auto _ : state) {
        if (!px6_GetPerlinNoiseSlice(volume, image.data(), kSide, kSide, kSide, 1.0 / 256, 0.5, 0, 0, 0, 0, 0, 0))
            state.SkipWithError("slice failed");
        benchmark::DoNotOptimize(image.data());
    }
    px6_DestroyPerlinNoiseVolume(volume);
    SetRate(state);
}
BENCHMARK(BM_ImprovedNoiseSlice_px6)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_ReferenceNoiseSlice_px6(benchmark::State& state) {
    HPXNOISEVOLUME volume = px6_InitializePerlinNoiseVolume(0);
    std::vector<uint8_t> image(size_t{kSide} * kSide);
    for (auto _ : state) {
        if (!px6_GetPerlinNoiseSlice(volume, image.data(), kSide, kSide, kSide, 1.0 / 256, 0.5, 0, 0, 0, 0, 0, 0))
            state.SkipWithError("slice failed");
        benchmark::DoNotOptimize(image.data());
    }
    px6_DestroyPerlinNoiseVolume(volume);
    SetRate(state);
}
BENCHMARK(BM_ReferenceNoiseSlice_px6)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

#ifdef PX6_HAVE_VIPS
void BM_PerlinNoise_vips(benchmark::State& state) {
    static const bool started = [] {
        VIPS_INIT("noise_bench");
        vips_concurrency_set(1);
        // libvips remembers recent operations and could hand back the earlier result for identical
        // arguments; with a cache of zero, each iteration computes the noise again.
        vips_cache_set_max(0);
        return true;
    }();
    (void)started;
    for (auto _ : state) {
        VipsImage* out = nullptr;
        size_t size = 0;
        void* mem = nullptr;
        // vips_perlin only sets up the operation; the pixels are computed when the image is
        // written to memory, so both calls belong in the timed loop.
        if (vips_perlin(&out, kSide, kSide, "cell_size", 256, "uchar", TRUE, nullptr) == 0)
            mem = vips_image_write_to_memory(out, &size);
        if (!mem) state.SkipWithError("vips failed");
        benchmark::DoNotOptimize(mem);
        g_free(mem);
        if (out) g_object_unref(out);
    }
    SetRate(state);
}
BENCHMARK(BM_PerlinNoise_vips)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
#endif

void BM_ValueNoise4Octaves_px6(benchmark::State& state) {
    std::vector<uint8_t> image(size_t{kSide} * kSide);
    for (auto _ : state) {
        if (!px6_GenerateHugoNoise(image.data(), kSide, kSide, kSide, 4, 0.5, 1.0 / 64))
            state.SkipWithError("value noise failed");
        benchmark::DoNotOptimize(image.data());
    }
    SetRate(state);
}
BENCHMARK(BM_ValueNoise4Octaves_px6)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
