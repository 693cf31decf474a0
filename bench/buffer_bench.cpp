// Throughput of the buffer utilities on a 4096 x 4096 image, single thread:
// red/blue swaps (24 and 32 bit), RGB to RGBA, RGBA split into planes,
// 16-to-8 conversion, against a plain memcpy of the same bytes.
//
// bytes_per_second counts the bytes of the source image (the image being
// swapped or converted); the memcpy baselines copy images of 3, 4 and 6
// bytes per pixel (the 24-bit, 32-bit and 16-bit RGB images). Argument 1 of
// an operation runs its SIMD path, 0 switches the SIMD paths off (scalar
// twins).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/buffer/pixel_format_conversion.h"
#include "core/img_util.h"
#include "core/settings.h"

namespace {

// Times the library's buffer routines directly on tightly packed rows, with a SIMD and a scalar
// row for each operation. Source data comes from a fixed formula, so both rows see identical
// bytes. A SimdChoice at the top of an operation edits the CPU flags in the global library
// settings and restores them when the benchmark function returns. Buffers are allocated before the
// loop, so allocating them is not part of the time.
constexpr uint32_t kWidth = 4096;
constexpr uint32_t kHeight = 4096;
constexpr size_t kPixels = static_cast<size_t>(kWidth) * kHeight;

// Fills n bytes with a repeatable pattern. The product alone would repeat every 256 bytes; the
// shifted term adds 1 for each 512 bytes passed, so v[0] is 0 while v[512] is 67072 + 1, which is
// 1 after the cast.
std::vector<uint8_t> Filled(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
    return v;
}

// Switches the SIMD kernels off for one benchmark when its argument is 0.
class SimdChoice {
public:
    // Copies the flags before changing them, so the destructor can restore exactly what was there.
    // The object must be a named local that lives until the loop has ended; a temporary would put
    // the flags back at once.
    explicit SimdChoice(const benchmark::State& state) : saved_(GetLibrarySettings().features) {
        // Clears the SSE2 and SSE4.1 bits together and leaves the other bits of the word as they
        // were. With argument 1 nothing is changed, so the SIMD row still depends on what the CPU
        // flags allow.
        if (state.range(0) == 0) GetLibrarySettings().features.word1 = static_cast<uint16_t>(saved_.word1 & ~(kCpuSse41 | kCpuSse2));
    }
    ~SimdChoice() { GetLibrarySettings().features = saved_; }

private:
    CpuFeatureFlags saved_;
};

void Memcpy(benchmark::State& state) {
    // The argument here is bytes per pixel, not the SIMD switch, so no SimdChoice is made: 3 gives
    // 50331648 bytes.
    const size_t n = kPixels * static_cast<size_t>(state.range(0));
    const std::vector<uint8_t> src = Filled(n);
    std::vector<uint8_t> dst(n);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), n);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}
BENCHMARK(Memcpy)->Arg(3)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond);

void SwapRedBlue24InPlace(benchmark::State& state) {
    SimdChoice simd(state);
    std::vector<uint8_t> buf = Filled(kPixels * 3);
    for (auto _ : state) {
        // Swapping twice restores the order, so the buffer needs no reset between iterations.
        SwapRedBlue24(buf.data(), kWidth, kHeight);
        // Makes the compiler treat the written pixels as read, so the stores of an iteration
        // cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buf.size()));
}
BENCHMARK(SwapRedBlue24InPlace)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void CopyRowsSwapRedBlue24(benchmark::State& state) {
    SimdChoice simd(state);
    const std::vector<uint8_t> src = Filled(kPixels * 3);
    std::vector<uint8_t> dst(src.size());
    OperationStatus st;
    for (auto _ : state) {
        CopyRowsSwapRedBlue(src.data(), dst.data(), kWidth, kHeight, kWidth * 3, false, true, kWidth * 3, st);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
}
BENCHMARK(CopyRowsSwapRedBlue24)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void SwapRedBlue32InPlace(benchmark::State& state) {
    SimdChoice simd(state);
    std::vector<uint8_t> buf = Filled(kPixels * 4);
    for (auto _ : state) {
        SwapRedBlue32(buf.data(), kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buf.size()));
}
BENCHMARK(SwapRedBlue32InPlace)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void RgbToRgba(benchmark::State& state) {
    SimdChoice simd(state);
    const std::vector<uint8_t> src = Filled(kPixels * 3);
    std::vector<uint8_t> dst(kPixels * 4);
    OperationStatus st;
    for (auto _ : state) {
        // Writes 4 bytes per pixel with alpha 255, but the rate below counts the 3 source bytes,
        // so 64 MiB of output are reported as 48 MiB processed.
        ExpandRGBToRGBA(src.data(), kWidth, kHeight, kWidth * 3, dst.data(), kWidth * 4, 255, st);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
}
BENCHMARK(RgbToRgba)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void SplitRgbaIntoPlanes(benchmark::State& state) {
    SimdChoice simd(state);
    const std::vector<uint8_t> src = Filled(kPixels * 4);
    std::vector<uint8_t> planes[4];
    for (auto& p : planes) p.resize(kPixels);
    // The routine takes a table of plane pointers; the planes are sized first because a later
    // resize could move their storage and leave these pointers dangling.
    uint8_t* out[4] = {planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data()};
    for (auto _ : state) {
        CPXImgUtilT<uint8_t> util;
        util.SplitImage(src.data(), kWidth, kHeight, 4, kWidth * 4, out, kWidth);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
}
BENCHMARK(SplitRgbaIntoPlanes)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void SplitRgbaToRgbPlusA(benchmark::State& state) {
    SimdChoice simd(state);
    const std::vector<uint8_t> src = Filled(kPixels * 4);
    std::vector<uint8_t> rgb(kPixels * 3), alpha(kPixels);
    for (auto _ : state) {
        CPXImgUtilT<uint8_t> util;
        util.SplitRGBAToRGBPlusA(src.data(), kWidth, kHeight, kWidth * 4, rgb.data(), kWidth * 3, alpha.data(), kWidth);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
}
BENCHMARK(SplitRgbaToRgbPlusA)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void Convert16To8(benchmark::State& state) {
    SimdChoice simd(state);
    const size_t samples = kPixels * 3;
    std::vector<uint16_t> src(samples);
    // Scatters the samples over the 16-bit range by taking bits 7 to 22 of the product: i = 1
    // gives 2654435761 >> 7 = 20737779, whose low 16 bits are 28403.
    for (size_t i = 0; i < samples; ++i) src[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
    std::vector<uint8_t> dst(samples);
    OperationStatus st;
    for (auto _ : state) {
        // Both strides are 12288, the samples in a row, although a source row takes 24576 bytes;
        // passing bytes for the 16-bit image would be a different unit.
        ScaleSamples16To8(src.data(), kWidth, kHeight, 3, kWidth * 3, dst.data(), kWidth * 3, 0, st);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(samples * 2));
}
BENCHMARK(Convert16To8)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
