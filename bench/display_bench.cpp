// Drawing onto a memory DC over a 32-bit DIB section: px6_DrawRGB and
// px6_DrawRGBA of 1920 x 1080 against memcpy of the same pixels, and
// px6_StretchDrawRGB doubling 1920 x 1080 to 3840 x 2160 in COLORONCOLOR and
// halving in HALFTONE against OpenCV's cv::resize (INTER_NEAREST,
// INTER_AREA) on one thread, in megapixels per second of output.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "px6.h"

#ifdef PX6_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr DWORD kWidth = 1920, kHeight = 1080;

// The seed is fixed, so each call with the same size returns the same bytes; the low byte of each
// draw is kept.
std::vector<uint8_t> Noise(size_t n) {
    std::vector<uint8_t> v(n);
    std::mt19937 rng(7);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

// Built on the first call and then shared by the RGB draws, the stretches and the OpenCV peer. It
// is handed out as const because they all have to read the same picture.
const std::vector<uint8_t>& Rgb() {
    static const std::vector<uint8_t> v = Noise(size_t{kWidth} * kHeight * 3);
    return v;
}
const std::vector<uint8_t>& Rgba() {
    static const std::vector<uint8_t> v = Noise(size_t{kWidth} * kHeight * 4);
    return v;
}

// A memory DC over a top-down 32-bit section.
struct Target {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    void* bits = nullptr;
    Target(int32_t w, int32_t h) {
        BITMAPINFO bi;
        std::memset(&bi, 0, sizeof bi);
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        // The minus sign makes the section top-down, so its first row in memory is the top row of
        // the picture.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        // The pixel memory behind bits belongs to the section: it goes away with DeleteObject and
        // must not be freed or used on its own after that.
        bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        // Keeps the bitmap the new DC came with, which the destructor has to select back.
        old = SelectObject(dc, bitmap);
    }
    ~Target() {
        // The order matters: GDI does not delete a bitmap that is still selected into a DC, so the
        // old one goes back in first, and only then are the DC and the section deleted.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

void Rate(benchmark::State& state, double pixels) {
    // kIsRate divides the total by the elapsed time, which is wall time where the benchmark asks
    // for UseRealTime. For 1920 x 1080 each iteration adds 2.0736 megapixels.
    state.counters["MP/s"] = benchmark::Counter(pixels / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
}

// Argument: the thread's bitmap-creation method (0 device-dependent
// bitmaps, 1 DIB sections).
void BM_DrawRGB(benchmark::State& state) {
    // The method is a setting of the thread and outlives this function, so it is set before the
    // draws and put back to PX6_HBITMAP_CREATE_DDB after them. Otherwise the benchmarks that
    // follow would inherit the last argument.
    px6_SetHBITMAPCreateMethod(static_cast<DWORD>(state.range(0)));
    Target t(kWidth, kHeight);
    for (auto _ : state)
        if (!px6_DrawRGB(t.dc, Rgb().data(), kWidth, kHeight, kWidth * 3, 0, 0, nullptr))
            state.SkipWithError("px6_DrawRGB failed");
    Rate(state, double{kWidth} * kHeight);
    px6_SetHBITMAPCreateMethod(PX6_HBITMAP_CREATE_DDB);
}
BENCHMARK(BM_DrawRGB)->ArgName("method")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer of the unscaled draws: copying the 32-bit pixels once.
void BM_MemcpyPeer(benchmark::State& state) {
    // Four bytes per pixel as in the section, 8,294,400 in all, not the three per pixel of the RGB
    // source.
    std::vector<uint8_t> from(size_t{kWidth} * kHeight * 4, 1), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    Rate(state, double{kWidth} * kHeight);
}
BENCHMARK(BM_MemcpyPeer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawRGBA(benchmark::State& state) {
    px6_SetHBITMAPCreateMethod(static_cast<DWORD>(state.range(0)));
    Target t(kWidth, kHeight);
    for (auto _ : state)
        if (!px6_DrawRGBA(t.dc, Rgba().data(), kWidth, kHeight, kWidth * 4, 0, 0, nullptr, 0x100000))
            state.SkipWithError("px6_DrawRGBA failed");
    Rate(state, double{kWidth} * kHeight);
    px6_SetHBITMAPCreateMethod(PX6_HBITMAP_CREATE_DDB);
}
BENCHMARK(BM_DrawRGBA)->ArgName("method")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arguments: destination width and height, stretch mode.
void BM_StretchDrawRGB(benchmark::State& state) {
    const int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
    Target t(w, h);
    // The stretch mode is state of the DC, so setting it once before the loop holds for all the
    // iterations.
    SetStretchBltMode(t.dc, static_cast<int>(state.range(2)));
    for (auto _ : state)
        if (!px6_StretchDrawRGB(t.dc, Rgb().data(), kWidth, kHeight, kWidth * 3, 0, 0, w, h))
            state.SkipWithError("px6_StretchDrawRGB failed");
    // Counts destination pixels: 8,294,400 when doubling but 518,400 when halving, though both
    // read the same 1920 x 1080 source.
    Rate(state, double(w) * h);
}
BENCHMARK(BM_StretchDrawRGB)
    ->ArgNames({"w", "h", "mode"})
    ->Args({3840, 2160, COLORONCOLOR})
    ->Args({960, 540, HALFTONE})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#ifdef PX6_HAVE_OPENCV
// Arguments: destination width and height, OpenCV interpolation.
void BM_OpenCvResizePeer(benchmark::State& state) {
    // This is a setting of the whole OpenCV library, not of this benchmark, and it stays in force
    // afterwards.
    cv::setNumThreads(1);
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    // Wraps the shared noise without copying it, rows before columns. The constructor takes a
    // non-const pointer, hence the cast; resize only reads from this Mat.
    cv::Mat source(static_cast<int>(kHeight), static_cast<int>(kWidth), CV_8UC3, const_cast<uint8_t*>(Rgb().data()));
    // Has the final size and type already, so resize writes into this buffer and does not allocate
    // one in the loop.
    cv::Mat resized(h, w, CV_8UC3);
    for (auto _ : state) {
        // The two zeros are the scale factors; OpenCV then derives them from the given size.
        cv::resize(source, resized, cv::Size(w, h), 0, 0, static_cast<int>(state.range(2)));
        benchmark::DoNotOptimize(resized.data);
    }
    Rate(state, double(w) * h);
}
BENCHMARK(BM_OpenCvResizePeer)
    ->ArgNames({"w", "h", "interp"})
    ->Args({3840, 2160, cv::INTER_NEAREST})
    ->Args({960, 540, cv::INTER_AREA})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
