// Colour reduction throughput on a 4096 x 4096 photograph-like image
// (smooth gradients plus noise), in megapixels per second, each against its
// peer in the same run:
//   px6_QuantizeRGBTo8Bit to 256 colours with Floyd-Steinberg (cube and
//   octree) and px6_QuantizeRGBATo8Bit with diffusion against libimagequant
//   (liq_image_quantize + liq_write_remapped_image, speed 10, dithering 1);
//   the cube quantiser against ImageMagick `convert -colors 256` (file to
//   file, reported only);
//   px6_CountImageColors against a sort and unique of the packed pixels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/paired_timing.h"
#include "bench/temp_dir.h"
#include "px6.h"

#if defined(PX6_HAVE_LIBIMAGEQUANT)
#include <libimagequant.h>
#endif

namespace {

// Times px6's colour reduction and colour counting on one shared picture, each beside a peer:
// libimagequant when it is built in, convert for the cube reducer, and a sort for the counting.
// Photo holds the same pixels as RGB and RGBA, because the reducers differ in the layout they
// take. The in-process reducers all write to the global gIndices, and the px6 ones to gPalette as
// well, so they must run one after another. Each benchmark calls px6_Initialize before its first
// use of px6.
constexpr DWORD kSide = 4096;
constexpr double kMegapixels = double(kSide) * kSide / 1e6;

struct Photo {
    Photo() : rgb(size_t{kSide} * kSide * 3), rgba(size_t{kSide} * kSide * 4) {
        uint32_t noise = 12345;
        for (DWORD y = 0; y < kSide; ++y)
            for (DWORD x = 0; x < kSide; ++x) {
                noise = noise * 1103515245u + 12345u;
                // Five bits of the generator give an offset from -16 to 15, added equally to the
                // three colour channels.
                const int n = int((noise >> 16) & 31) - 16;
                // Two smooth ramps from 0 to 254 and a third channel of flat blocks, 64 by 96
                // pixels, with seven levels from 128 to 236.
                const int v[3] = {int(x * 255 / kSide), int(y * 255 / kSide),
                                  int(128 + 127 * ((x / 64 + y / 96) % 7) / 7)};
                const size_t i = size_t(y) * kSide + x;
                for (int c = 0; c < 3; ++c) {
                    // Clamped instead of wrapped, so noise at the ends of a ramp does not jump to
                    // the opposite extreme: 0 - 16 becomes 0, and 254 + 15 becomes 255.
                    const int s = v[c] + n;
                    rgb[3 * i + c] = rgba[4 * i + c] = uint8_t(s < 0 ? 0 : s > 255 ? 255 : s);
                }
                rgba[4 * i + 3] = 255;
            }
    }
    std::vector<uint8_t> rgb, rgba;
};

Photo& SharedPhoto() {
    static Photo photo;
    return photo;
}

std::vector<uint8_t> gIndices(size_t{kSide} * kSide);
RGBQUAD gPalette[256];

// The flags select the method: CubeFS passes 0 and OctreeFS passes 4. The rest of the call is the
// same for both.
bool Px6Quantize(DWORD flags) {
    const Photo& p = SharedPhoto();
    return px6_QuantizeRGBTo8Bit(p.rgb.data(), kSide, kSide, kSide * 3, gIndices.data(), kSide, 256, gPalette, 1, 20,
                                 flags) != FALSE;
}

bool Px6MedianCut() {
    const Photo& p = SharedPhoto();
    DWORD used = 0;
    return px6_QuantizeRGBATo8Bit(p.rgba.data(), kSide, kSide, kSide * 4, gIndices.data(), kSide, 256, gPalette, 1,
                                  &used, 0) != FALSE;
}

#if defined(PX6_HAVE_LIBIMAGEQUANT)
bool LiqQuantize() {
    const Photo& p = SharedPhoto();
    // Everything is created and destroyed within a pass, so no state carries over to the next one.
    liq_attr* attr = liq_attr_create();
    liq_set_speed(attr, 10);
    liq_set_max_colors(attr, 256);
    // libimagequant keeps a pointer to these pixels, so they must outlive the image; the shared
    // photo is static. The last argument, 0, selects the default gamma.
    liq_image* image = liq_image_create_rgba(attr, p.rgba.data(), int(kSide), int(kSide), 0);
    liq_result* result = nullptr;
    bool ok = image && liq_image_quantize(image, attr, &result) == LIQ_OK;
    if (ok) {
        // The dithering level applies to the remapping, so it has to be set before the call below.
        liq_set_dithering_level(result, 1.0f);
        ok = liq_write_remapped_image(result, image, gIndices.data(), gIndices.size()) == LIQ_OK;
        liq_result_destroy(result);
    }
    // The result exists only after a successful quantisation and is destroyed there; the image may
    // be null; the attributes go last.
    if (image) liq_image_destroy(image);
    liq_attr_destroy(attr);
    return ok;
}
#endif

void BM_Reduce(benchmark::State& state, bool (*ours)()) {
    px6_Initialize(nullptr);
    // Builds the picture here, so that the first timed pass does not include it.
    SharedPhoto();
#if defined(PX6_HAVE_LIBIMAGEQUANT)
    px_bench::RunPaired(state, kMegapixels, ours, LiqQuantize);
#else
    for (auto _ : state)
        if (!ours()) state.SkipWithError("a pass failed");
    state.counters["MP/s"] = benchmark::Counter(kMegapixels * 1e6 * double(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
    state.SetLabel("libimagequant not found: px6 only");
#endif
}

bool CubeFS() { return Px6Quantize(0); }
bool OctreeFS() { return Px6Quantize(4); }
BENCHMARK_CAPTURE(BM_Reduce, cube_fs_vs_libimagequant, CubeFS)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Reduce, octree_fs_vs_libimagequant, OctreeFS)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Reduce, median_cut_vs_libimagequant, Px6MedianCut)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_CubeVsImageMagick(benchmark::State& state) {
    px6_Initialize(nullptr);
    const Photo& p = SharedPhoto();
    const std::string dir = px_bench::MakeTempDir("px6_quantize_bench");
    const std::string in = dir + "/photo.ppm", out = dir + "/photo256.ppm";
    if (FILE* f = std::fopen(in.c_str(), "wb")) {
        // A binary PPM is this short text header followed directly by the packed RGB bytes.
        std::fprintf(f, "P6\n%u %u\n255\n", unsigned(kSide), unsigned(kSide));
        std::fwrite(p.rgb.data(), 1, p.rgb.size(), f);
        std::fclose(f);
    }
    const std::string cmd = "/usr/bin/convert '" + in + "' -dither FloydSteinberg -colors 256 '" + out + "'";
    px_bench::RunPaired(state, kMegapixels, CubeFS, [&] { return std::system(cmd.c_str()) == 0; });
    std::remove(in.c_str());
    std::remove(out.c_str());
    // Removes the folder itself, which works only once both files are gone.
    std::remove(dir.c_str());
}
BENCHMARK(BM_CubeVsImageMagick)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CountColours(benchmark::State& state) {
    px6_Initialize(nullptr);
    const Photo& p = SharedPhoto();
    // The benchmark argument, 0 or 1, goes straight to px6_CountImageColors as its flags.
    const DWORD flags = static_cast<DWORD>(state.range(0));
    std::vector<uint32_t> packed(size_t{kSide} * kSide);
    DWORD ours = 0;
    size_t theirs = 0;
    px_bench::RunPaired(
        state, kMegapixels,
        [&] {
            ours = px6_CountImageColors(p.rgb.data(), kSide, kSide, 3, kSide * 3, flags);
            return ours != 0;
        },
        [&] {
            // Packs a pixel into one integer, so (1, 2, 3) becomes 0x010203 and equal colours
            // become equal keys.
            for (size_t i = 0; i < packed.size(); ++i)
                packed[i] = uint32_t(p.rgb[3 * i]) << 16 | uint32_t(p.rgb[3 * i + 1]) << 8 | p.rgb[3 * i + 2];
            // std::unique drops only neighbouring duplicates, so the keys must be sorted first.
            std::sort(packed.begin(), packed.end());
            theirs = size_t(std::unique(packed.begin(), packed.end()) - packed.begin());
            return theirs != 0;
        });
    // Also checks the result: the counts from the last pass of both methods must agree.
    if (ours != theirs) state.SkipWithError("the counts differ");
}
BENCHMARK(BM_CountColours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
