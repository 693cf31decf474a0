// Throughput of the transparent-colour overlay (px6_OverlayRGBTrans) and the
// palette-on-RGB overlay (px6_Overlay8BitOnImage) on 4096 x 4096 images, in
// megapixels per second. Each is measured beside a plain per-pixel loop of
// the same formula compiled in this program, as a baseline.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "px6.h"

namespace {

// Two pairs of benchmarks blend a top image into a bottom one, a library call beside a scalar
// loop, with the same argument sets registered for both sides of a pair. They share one Images
// object built on first use, and each pass writes its blend back into the shared bottom image, so
// later passes start from already blended pixels. Rates are per wall-clock second, as the
// registrations ask for real time.
constexpr DWORD kSide = 4096;
constexpr DWORD kKey = 0x000000;  // about one top pixel in eight is black

struct Images {
    // The size of top comes from bottom, so bottom must stay declared before it: members are
    // initialised in declaration order.
    Images() : bottom(size_t{kSide} * kSide * 3), top(bottom.size()), indices(size_t{kSide} * kSide), palette(256) {
        std::mt19937 rng(1);
        for (auto& v : bottom) v = static_cast<BYTE>(rng());
        for (size_t i = 0; i < top.size(); i += 3) {
            const bool key = rng() % 8 == 0;
            // Setting the low bit keeps each component of a non-key pixel at 1 or more, so such a
            // pixel cannot turn out black by chance and only the drawn eighth matches the key
            // exactly.
            for (int k = 0; k < 3; ++k) top[i + k] = key ? 0 : static_cast<BYTE>(rng() | 1);
        }
        for (auto& v : indices) v = static_cast<BYTE>(rng());
        for (auto& q : palette) q = RGBQUAD{BYTE(rng()), BYTE(rng()), BYTE(rng()), 0};
    }
    std::vector<BYTE> bottom, top, indices;
    std::vector<RGBQUAD> palette;
};

Images& Shared() {
    static Images images;
    return images;
}

void SetRate(benchmark::State& state) {
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kSide) * kSide / 1e6 * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

// Arguments: opacity in percent, tolerance.
void BM_px6_OverlayRGBTrans(benchmark::State& state) {
    const double opacity = state.range(0) / 100.0;
    const DWORD tolerance = static_cast<DWORD>(state.range(1));
    Images& img = Shared();
    for (auto _ : state) {
        if (!px6_OverlayRGBTrans(img.bottom.data(), kSide, kSide, kSide * 3, img.top.data(), kSide, kSide, kSide * 3,
                                 0, 0, opacity, kKey, tolerance, 0))
            state.SkipWithError("px6_OverlayRGBTrans failed");
        benchmark::DoNotOptimize(img.bottom.data());
    }
    SetRate(state);
}

void BM_baseline_RGBTrans(benchmark::State& state) {
    const double a = state.range(0) / 100.0;
    // The tolerance is held against a squared colour distance, so 100 means a radius of 10: (5, 5,
    // 5) at 75 is skipped while (7, 7, 7) at 147 is blended. At 0 only exact key pixels are
    // skipped.
    const int64_t tolerance = state.range(1);
    Images& img = Shared();
    for (auto _ : state) {
        BYTE* d = img.bottom.data();
        const BYTE* s = img.top.data();
        for (size_t i = 0; i < size_t{kSide} * kSide; ++i, d += 3, s += 3) {
            // The key's lowest byte is compared with a pixel's first byte and its third byte with
            // the last, so a key that is not grey must carry the first channel lowest.
            const int dr = s[0] - int(kKey & 0xFF), dg = s[1] - int((kKey >> 8) & 0xFF),
                      db = s[2] - int((kKey >> 16) & 0xFF);
            if (dr * dr + dg * dg + db * db <= tolerance) continue;
            // The cast truncates: 201 over 100 at opacity 0.5 gives 150.5 and stores 150.
            for (int k = 0; k < 3; ++k) d[k] = static_cast<BYTE>(s[k] * a + d[k] * (1 - a));
        }
        benchmark::DoNotOptimize(img.bottom.data());
    }
    SetRate(state);
}

// Argument: opacity in percent.
void BM_px6_Overlay8BitOnImage(benchmark::State& state) {
    const double opacity = state.range(0) / 100.0;
    Images& img = Shared();
    for (auto _ : state) {
        if (!px6_Overlay8BitOnImage(img.bottom.data(), kSide, kSide, 3, kSide * 3, img.indices.data(), kSide, kSide,
                                    kSide, img.palette.data(), 0, 0, opacity, 0, 0))
            state.SkipWithError("px6_Overlay8BitOnImage failed");
        benchmark::DoNotOptimize(img.bottom.data());
    }
    SetRate(state);
}

void BM_baseline_8BitOnImage(benchmark::State& state) {
    const double a = state.range(0) / 100.0;
    Images& img = Shared();
    for (auto _ : state) {
        BYTE* d = img.bottom.data();
        const BYTE* s = img.indices.data();
        for (size_t i = 0; i < size_t{kSide} * kSide; ++i, d += 3) {
            const RGBQUAD& q = img.palette[s[i]];
            // RGBQUAD stores blue first, so the members are taken by name to put red in the
            // pixel's first byte.
            d[0] = static_cast<BYTE>(q.rgbRed * a + d[0] * (1 - a));
            d[1] = static_cast<BYTE>(q.rgbGreen * a + d[1] * (1 - a));
            d[2] = static_cast<BYTE>(q.rgbBlue * a + d[2] * (1 - a));
        }
        benchmark::DoNotOptimize(img.bottom.data());
    }
    SetRate(state);
}

BENCHMARK(BM_px6_OverlayRGBTrans)->ArgNames({"opacity%", "tolerance"})->Args({100, 0})->Args({50, 0})->Args({50, 100})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_baseline_RGBTrans)->ArgNames({"opacity%", "tolerance"})->Args({100, 0})->Args({50, 0})->Args({50, 100})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_px6_Overlay8BitOnImage)->ArgNames({"opacity%"})->Arg(100)->Arg(50)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_baseline_8BitOnImage)->ArgNames({"opacity%"})->Arg(100)->Arg(50)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
