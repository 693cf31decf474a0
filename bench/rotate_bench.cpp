// Quarter turns of a 4096 x 4096 image on one thread, against a plain
// memcpy of the same bytes: RGBA (8-bit samples, 4 channels), 16-bit gray
// and 1-bit, each with both turning directions where they differ in code;
// the 1-bit turn with its AVX2 and SSE2 tiles and with the 8 x 8 scalar
// blocks.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/buffer/quarter_turn.h"
#include "core/simd.h"

namespace {

constexpr uint32_t kSide = 4096;

std::vector<uint8_t> Pattern(size_t bytes) {
    std::vector<uint8_t> v(bytes);
    uint32_t s = 12345;
    for (auto& b : v) {
        s = s * 214013u + 2531011u;
        b = static_cast<uint8_t>(s >> 16);
    }
    return v;
}

void SetBytes(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void BM_MemcpyRgba(benchmark::State& state) {
    const size_t bytes = size_t{kSide} * kSide * 4;
    auto src = Pattern(bytes);
    std::vector<uint8_t> dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::ClobberMemory();
    }
    SetBytes(state, bytes);
}

void BM_QuarterTurnRgba(benchmark::State& state) {
    const size_t bytes = size_t{kSide} * kSide * 4;
    auto src = Pattern(bytes);
    std::vector<uint8_t> dst(bytes);
    const uint32_t mode = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        OperationStatus st;
        QuickRotate<unsigned char>(src.data(), kSide, kSide, kSide * 4, dst.data(), kSide * 4, mode, 4, st);
        benchmark::ClobberMemory();
    }
    SetBytes(state, bytes);
}

void BM_QuarterTurnGray16(benchmark::State& state) {
    const size_t samples = size_t{kSide} * kSide;
    auto bytes = Pattern(samples * 2);
    std::vector<unsigned short> src(samples);
    std::memcpy(src.data(), bytes.data(), samples * 2);
    std::vector<unsigned short> dst(samples);
    for (auto _ : state) {
        OperationStatus st;
        QuickRotate<unsigned short>(src.data(), kSide, kSide, kSide, dst.data(), kSide, px::kTurnClockwise, 1, st);
        benchmark::ClobberMemory();
    }
    SetBytes(state, samples * 2);
}

void BM_Memcpy1Bit(benchmark::State& state) {
    const size_t bytes = size_t{kSide} * kSide / 8;
    auto src = Pattern(bytes);
    std::vector<uint8_t> dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::ClobberMemory();
    }
    SetBytes(state, bytes);
}

void BM_QuarterTurn1Bit(benchmark::State& state) {
    const size_t bytes = size_t{kSide} * kSide / 8;
    auto src = Pattern(bytes);
    std::vector<uint8_t> dst(bytes);
    const bool clockwise = state.range(0) == 0;
    // Kernel levels by the feature bits switched off: 0 scalar, 1 SSE2, 2 AVX2.
    const uint16_t off[] = {kCpuSse2 | kCpuAvx2, kCpuAvx2, 0};
    px::ScopedCpuFeaturesOff level(off[state.range(1)]);
    for (auto _ : state) {
        px::QuarterTurn1Bit(clockwise, src.data(), kSide, kSide, kSide / 8, dst.data(), kSide / 8);
        benchmark::ClobberMemory();
    }
    SetBytes(state, bytes);
}

}  // namespace

BENCHMARK(BM_MemcpyRgba)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuarterTurnRgba)->Arg(px::kTurnClockwise)->Arg(px::kTurnCounterClockwise)->Arg(px::kTurnHalf)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuarterTurnGray16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy1Bit)->Unit(benchmark::kMicrosecond);
// Args: direction (0 clockwise, 1 counter-clockwise), kernel (0 scalar, 1 SSE2, 2 AVX2).
BENCHMARK(BM_QuarterTurn1Bit)
    ->Args({0, 2})
    ->Args({1, 2})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
