// Text throughput: a 60-character line at a 24-pixel em drawn into a
// 1920 x 1080 RGB image, by px6_DrawTextOnRGB (the 1-bit mask path) and by
// the measured smooth method (factor 4), against cairo drawing the same line
// in the same face (DejaVu Sans through fontconfig) into an image surface.
// MP/s counts the image's pixels per drawn line, the same for every side.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "px6.h"

#ifdef PX6_HAVE_CAIRO
#include <cairo.h>
#endif

namespace {

constexpr DWORD kWidth = 1920, kHeight = 1080;
const char kLine[] = "The quick brown fox jumps over the lazy dog 0123456789 ABCDE";  // 60 characters
static_assert(sizeof(kLine) == 61, "a 60-character line");
const RECT kRect{40, 500, 1880, 540};

void Counters(benchmark::State& state) {
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight / 1e6 * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

void BM_Px6DrawTextOnRGB(benchmark::State& state) {
    px6_Initialize(nullptr);
    std::vector<uint8_t> image(size_t{kWidth} * kHeight * 3, 200);
    for (auto _ : state) {
        if (!px6_DrawTextOnRGB(image.data(), kWidth, kHeight, kWidth * 3, kLine, "DejaVu Sans", -24, &kRect,
                               DT_SINGLELINE, 0, 0x102030))
            state.SkipWithError("px6_DrawTextOnRGB failed");
        benchmark::DoNotOptimize(image.data());
    }
    Counters(state);
}
BENCHMARK(BM_Px6DrawTextOnRGB)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Px6SmoothTextMeasured(benchmark::State& state) {
    px6_Initialize(nullptr);
    std::vector<uint8_t> image(size_t{kWidth} * kHeight * 3, 200);
    for (auto _ : state) {
        if (!px6_DrawSmoothTextOnRGB(image.data(), kWidth, kHeight, kWidth * 3, kLine, "DejaVu Sans", -24, 4, &kRect,
                                     DT_SINGLELINE, 0x80, 0x102030))
            state.SkipWithError("px6_DrawSmoothTextOnRGB failed");
        benchmark::DoNotOptimize(image.data());
    }
    Counters(state);
}
BENCHMARK(BM_Px6SmoothTextMeasured)->Unit(benchmark::kMicrosecond)->UseRealTime();

#ifdef PX6_HAVE_CAIRO
void BM_CairoShowText(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
    cairo_paint(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 24.0);
    cairo_set_source_rgb(cr, 0x30 / 255.0, 0x20 / 255.0, 0x10 / 255.0);
    for (auto _ : state) {
        cairo_move_to(cr, kRect.left, kRect.top + 24);
        cairo_show_text(cr, kLine);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    Counters(state);
}
BENCHMARK(BM_CairoShowText)->Unit(benchmark::kMicrosecond)->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
