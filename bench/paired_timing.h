// Timing of one px6 pass against one peer pass per benchmark iteration, the
// order alternating so that neither side always runs on a warm cache; the
// two are timed apart and reported as megapixels per second and their ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace px_bench {

inline double SecondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// `ours` and `peer` return false when a pass fails; the benchmark then stops
// with an error. `megapixels` is the image size one pass handles.
template <typename Ours, typename Peer>
void RunPaired(benchmark::State& state, double megapixels, Ours&& ours, Peer&& peer) {
    double oursSeconds = 0, peerSeconds = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const bool isOurs = (k == 0) == oursFirst;
            auto t0 = std::chrono::steady_clock::now();
            const bool ok = isOurs ? ours() : peer();
            (isOurs ? oursSeconds : peerSeconds) += SecondsSince(t0);
            if (!ok) {
                state.SkipWithError("a pass failed");
                return;
            }
        }
        oursFirst = !oursFirst;
    }
    const double n = double(state.iterations());
    state.counters["px6_MP/s"] = oursSeconds > 0 ? megapixels * n / oursSeconds : 0;
    state.counters["peer_MP/s"] = peerSeconds > 0 ? megapixels * n / peerSeconds : 0;
    state.counters["ratio"] = oursSeconds > 0 ? peerSeconds / oursSeconds : 0;
}

}  // namespace px_bench
