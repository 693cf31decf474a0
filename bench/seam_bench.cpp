// Seam carving throughput: px6_SeamCarve removing and inserting 200 seams
// of a 1920 x 1080 RGB image, the cumulative energy on one thread and on
// two, in source megapixels per second; ImageMagick's liquid rescale of the
// same image to the same width (a command-line run, file reading and
// writing included) is timed in the same program for scale. Its energy and
// seam rules differ from ours, so only the order of magnitude compares.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "geometry/seam_carve.h"
#include "px6.h"
#include "temp_dir.h"

namespace {

constexpr DWORD kWidth = 1920, kHeight = 1080, kBpp = 3;
constexpr LONG kSeams = 200;

// Smooth shading with a few hard-edged shapes and light noise, so that the
// energy has both low valleys and edges to avoid.
const std::vector<BYTE>& Image() {
    static const std::vector<BYTE> image = [] {
        std::vector<BYTE> v(size_t{kWidth} * kHeight * kBpp);
        std::mt19937 rng(7);
        for (DWORD y = 0; y < kHeight; ++y)
            for (DWORD x = 0; x < kWidth; ++x) {
                BYTE* p = &v[(size_t{y} * kWidth + x) * kBpp];
                const bool disc = (x % 480 - 240) * (x % 480 - 240) + (y % 360 - 180) * (y % 360 - 180) < 90 * 90;
                for (DWORD c = 0; c < kBpp; ++c) {
                    const int base = disc ? 40 + 60 * int(c) : int(x / 8 + y / 6 + 30 * c) % 256;
                    p[c] = static_cast<BYTE>(std::min(255, base + int(rng() % 6)));
                }
            }
        return v;
    }();
    return image;
}

void SetRate(benchmark::State& state) {
    state.counters["MP/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6 * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
}

// Arguments: delta sign (-1 removes, 1 inserts), threads (1 or 2).
void BM_SeamCarve(benchmark::State& state) {
    const LONG delta = state.range(0) < 0 ? -kSeams : kSeams;
    const DWORD flags = state.range(1) == 1 ? PX6_SEAM_ONE_THREAD : 0;
    const DWORD outWidth = DWORD(LONG(kWidth) + delta);
    const std::vector<BYTE>& src = Image();
    std::vector<BYTE> dst(size_t{outWidth} * kHeight * kBpp);
    for (auto _ : state) {
        if (!px6_SeamCarve(src.data(), kWidth, kHeight, kBpp, kWidth * kBpp, nullptr, 0, dst.data(), outWidth * kBpp,
                           delta, 0, flags)) {
            state.SkipWithError("px6_SeamCarve failed");
            return;
        }
        benchmark::DoNotOptimize(dst.data());
    }
    SetRate(state);
}
BENCHMARK(BM_SeamCarve)
    ->ArgNames({"delta", "threads"})
    ->Args({-1, 1})
    ->Args({-1, 2})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The cumulative energy alone (one seam's M of the whole image), on the
// calling thread and on the two row-synchronised threads: what the two
// threads gain before the per-seam work that stays on the calling thread.
void BM_CumulativeEnergy(benchmark::State& state) {
    CPXImgBuf<unsigned short> energy(kWidth, kHeight, 1);
    CPXImgBuf<int> priority, cumulative(kWidth, kHeight, 1);
    const std::vector<BYTE>& src = Image();
    for (DWORD y = 0; y < kHeight; ++y)
        for (DWORD x = 0; x < kWidth; ++x) energy.Row(y)[x] = src[(size_t{y} * kWidth + x) * kBpp];
    SeamCarveContext context(state.range(0) == 1);
    for (auto _ : state) {
        const uint32_t code = state.range(0) == 1 ? ComputeSeamEnergy(energy, priority, cumulative)
                                                  : context.ComputeSeamEnergyTwoThreads(energy, priority, cumulative);
        if (code) {
            state.SkipWithError("the computation failed");
            return;
        }
        benchmark::DoNotOptimize(cumulative.Data());
    }
    SetRate(state);
}
BENCHMARK(BM_CumulativeEnergy)->ArgNames({"threads"})->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// /usr/bin/convert IN -liquid-rescale WxH! OUT, the image as a binary PPM.
void BM_ImageMagickLiquidRescale(benchmark::State& state) {
    const char* convert = "/usr/bin/convert";
    FILE* probe = std::fopen(convert, "rb");
    if (!probe) {
        state.SkipWithError("no /usr/bin/convert");
        return;
    }
    std::fclose(probe);
    static const std::string dir = px_bench::MakeTempDir("px6_seam_bench");
    const std::string in = dir + "/in.ppm", out = dir + "/out.ppm";
    {
        FILE* f = std::fopen(in.c_str(), "wb");
        if (!f) {
            state.SkipWithError("cannot write the image");
            return;
        }
        std::fprintf(f, "P6\n%lu %lu\n255\n", static_cast<unsigned long>(kWidth), static_cast<unsigned long>(kHeight));
        std::fwrite(Image().data(), 1, Image().size(), f);
        std::fclose(f);
    }
    const LONG delta = state.range(0) < 0 ? -kSeams : kSeams;
    const std::string command = std::string(convert) + " " + in + " -liquid-rescale " +
                                std::to_string(LONG(kWidth) + delta) + "x" + std::to_string(kHeight) + "! " + out;
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("convert failed");
            return;
        }
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    SetRate(state);
}
BENCHMARK(BM_ImageMagickLiquidRescale)
    ->ArgNames({"delta"})
    ->Arg(-1)
    ->Arg(1)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
