// Throughput of the bitmap-handle conversions on a 4096 x 4096 image against
// memcpy of the same bytes (the image as 24-bit RGB, 48 MiB). Bytes per
// second in the report are those RGB bytes for every case.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/bitmap/bitmap_handles.h"
#include "core/thread_state.h"

namespace {

// Times three things on the same 48 MiB of pixels: a plain copy, a bitmap handle read back to RGB,
// and a handle built from a packed DIB. The last two cases start from the synthetic DIB of
// MakeDib24 and borrow the screen DC for the length of the run. The creation method is per-thread
// library state, so the case that changes it puts it back to 0 before it returns.
constexpr uint32_t kSide = 4096;
constexpr size_t kRgbBytes = size_t{kSide} * kSide * 3;

// Builds a packed DIB: a 40-byte header with the pixel rows directly behind it. The positive
// height makes it bottom-up. Fields not set here, such as the compression, stay zero from the
// vector, which means uncompressed.
std::vector<uint8_t> MakeDib24() {
    // DIB rows must be multiples of 4 bytes; 4096 * 3 = 12288 already is, so no padding is added.
    const uint32_t stride = kSide * 3;
    std::vector<uint8_t> d(40 + size_t{stride} * kSide);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(d.data());
    h->biSize = 40;
    h->biWidth = kSide;
    h->biHeight = kSide;
    h->biPlanes = 1;
    h->biBitCount = 24;
    h->biSizeImage = stride * kSide;
    for (size_t i = 40; i < d.size(); ++i) d[i] = static_cast<uint8_t>(i * 7);
    return d;
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint8_t> a(kRgbBytes, 1), b(kRgbBytes, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), kRgbBytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRgbBytes);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

void BM_HBITMAPToRGB(benchmark::State& state) {
    std::vector<uint8_t> dib = MakeDib24();
    OperationStatus st;
    HDC screen = GetDC(nullptr);
    // Made once before the loop, so the time covers the handle-to-RGB direction alone.
    HBITMAP b = DIBToHBITMAP(st, dib.data(), nullptr, screen);
    std::vector<uint8_t> out(kRgbBytes);
    for (auto _ : state) {
        if (!HBITMAPToRGB(st, b, screen, nullptr, out.data())) state.SkipWithError("HBITMAPToRGB failed");
        benchmark::DoNotOptimize(out.data());
    }
    DeleteObject(b);
    ReleaseDC(nullptr, screen);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRgbBytes);
}
BENCHMARK(BM_HBITMAPToRGB)->Unit(benchmark::kMillisecond);

// Argument: the creation method (0 device bitmap, 1 DIB section).
void BM_DIBToHBITMAP(benchmark::State& state) {
    std::vector<uint8_t> dib = MakeDib24();
    GetThreadState()->bitmapCreationMethod = static_cast<uint32_t>(state.range(0));
    OperationStatus st;
    HDC screen = GetDC(nullptr);
    for (auto _ : state) {
        HBITMAP b = DIBToHBITMAP(st, dib.data(), nullptr, screen);
        if (!b) state.SkipWithError("DIBToHBITMAP failed");
        // Deleted inside the loop, so the time includes freeing the bitmap; otherwise a GDI handle
        // would pile up per iteration.
        DeleteObject(b);
    }
    ReleaseDC(nullptr, screen);
    GetThreadState()->bitmapCreationMethod = 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRgbBytes);
}
BENCHMARK(BM_DIBToHBITMAP)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
