// DIB to red-green-blue row conversion of 4096 x 4096 DIBs (8-bit palette,
// 24-bit and 32-bit) in MB/s of output, against memcpy of the same number of
// bytes. Add "scalar" runs to see the rows without their SIMD twins.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/dib/dib_layout.h"
#include "core/dib/dib_reader.h"
#include "core/dib/dib_rows.h"
#include "core/simd.h"

namespace {

// A multiple of 4, so 24-bit rows of 4096 * 3 = 12288 bytes already end on the 4-byte boundary a
// DIB row needs.
constexpr uint32_t kSide = 4096;

// Builds a packed DIB in one block: the 40-byte header, for 8 bits a palette of 256 entries of 4
// bytes, then the rows.
std::vector<uint8_t> MakeDib(uint16_t bits) {
    uint32_t rowBytes = 0;
    px::DibRowBytes(kSide, bits, &rowBytes);
    const size_t table = bits == 8 ? 1024 : 0;
    std::vector<uint8_t> dib(40 + table + static_cast<size_t>(rowBytes) * kSide);
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = kSide;
    // A positive height makes the DIB bottom-up: the first row in memory is the lowest of the
    // picture.
    h.biHeight = kSide;
    h.biPlanes = 1;
    h.biBitCount = bits;
    h.biClrUsed = bits == 8 ? 256 : 0;
    std::memcpy(dib.data(), &h, 40);
    uint32_t seed = 12345;
    // Palette and pixels alike get pseudo-random bytes from a fixed seed, so each run converts the
    // same data. The unsigned product wraps, which is well defined.
    for (size_t i = 40; i < dib.size(); ++i) {
        seed = seed * 214013 + 2531011;
        dib[i] = static_cast<uint8_t>(seed >> 16);
    }
    return dib;
}

void SetBytes(benchmark::State& state, size_t bytes) {
    // Reads the iteration count, so it has to be called after the timing loop.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void BM_DibToRgb(benchmark::State& state) {
    const uint16_t bits = static_cast<uint16_t>(state.range(0));
    const std::vector<uint8_t> dib = MakeDib(bits);
    std::vector<uint8_t> out(static_cast<size_t>(kSide) * kSide * 3);
    for (auto _ : state) {
        OperationStatus st;
        benchmark::DoNotOptimize(DIBToRGB(st, dib.data(), out.data(), dib.size()));
        benchmark::ClobberMemory();
    }
    SetBytes(state, out.size());
}
BENCHMARK(BM_DibToRgb)->Arg(8)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);

// The same rows through the scalar procedures only.
void BM_DibToRgbScalar(benchmark::State& state) {
    const uint16_t bits = static_cast<uint16_t>(state.range(0));
    const std::vector<uint8_t> dib = MakeDib(bits);
    std::vector<uint8_t> out(static_cast<size_t>(kSide) * kSide * 3);
    px::DibLayout l;
    px::ReadDibLayout(reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()), &l);
    px::DibRowConverter conv;
    {
        // The scope covers Init alone and ends before the timing, so the choice of scalar
        // procedures has to be made in Init and kept by the converter.
        px::ScopedCpuFeaturesOff scalarOnly(kCpuSsse3);
        conv.Init(bits, reinterpret_cast<const RGBQUAD*>(dib.data() + 40), l.paletteCount, nullptr, false, 0, false);
    }
    for (auto _ : state) {
        // Turns the bottom-up rows over: row 0 of the DIB goes to output row 4095, row 4095 to
        // output row 0.
        for (uint32_t k = 0; k < kSide; ++k)
            conv.Convert(dib.data() + l.pixelOffset + static_cast<size_t>(k) * l.rowBytes,
                         out.data() + static_cast<size_t>(kSide - 1 - k) * kSide * 3, kSide);
        benchmark::ClobberMemory();
    }
    SetBytes(state, out.size());
}
BENCHMARK(BM_DibToRgbScalar)->Arg(8)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_MemcpyBaseline(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(kSide) * kSide * 3;
    std::vector<uint8_t> src(bytes, 1), dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::ClobberMemory();
    }
    SetBytes(state, bytes);
}
BENCHMARK(BM_MemcpyBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
