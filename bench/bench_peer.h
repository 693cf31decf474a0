// Shared by the per-pixel benchmarks: 4096 x 4096 RGBA images, the random
// RGB and gray images of the tone and effect programs, a timer for a peer
// measured in the same run, and the counters (MP/s and the ratio to the
// peer).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace pxbench {

constexpr uint32_t kSide = 4096;
constexpr uint32_t kPixels = kSide * kSide;

inline std::vector<unsigned char> RandomBytes(size_t n, uint32_t seed) {
    std::vector<unsigned char> v(n);
    std::mt19937 rng(seed);
    for (size_t i = 0; i < n; i += 4) {
        const uint32_t r = rng();
        std::memcpy(&v[i], &r, n - i < 4 ? n - i : 4);
    }
    return v;
}

// The random side x side RGB (seed 5) and gray (seed 6) images of the tone
// and effect benchmarks; a program that needs more images derives from it.
struct RandomRgbGray {
    std::vector<unsigned char> rgb = RandomBytes(size_t{kPixels} * 3, 5);
    std::vector<unsigned char> gray = RandomBytes(kPixels, 6);
};

// One instance of a program's images, made on first use.
template <typename Images>
Images& SharedImages() {
    static Images images;
    return images;
}

// Megapixels per second of fn over `pixels`: the mean of a few runs after
// one warm-up run, as the benchmark loop measures px6.
template <typename Fn>
double MeasureMps(uint64_t pixels, Fn&& fn, int runs = 5) {
    fn();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) fn();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return s > 0 ? static_cast<double>(pixels) * runs / s / 1e6 : 0;
}

// Runs fn in the benchmark loop and sets MP/s; when peerMps > 0 also the
// ratio px6 / peer ("x_peer").
template <typename Fn>
void RunAndReport(benchmark::State& state, uint64_t pixels, double peerMps, Fn&& fn) {
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double mps = seconds > 0 ? pixels * static_cast<double>(state.iterations()) / seconds / 1e6 : 0;
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(pixels) / 1e6 * state.iterations(),
                                                benchmark::Counter::kIsRate);
    if (peerMps > 0) {
        state.counters["peer_MP/s"] = peerMps;
        state.counters["x_peer"] = mps / peerMps;
    }
}

}  // namespace pxbench
