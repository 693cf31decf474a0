// The generic reader against each format's own reader on the same 4000 x 3000
// file held in memory (the cost of the probe and of the conversion), and
// against ImageMagick's reading of the file into R, G, B bytes (report),
// measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "paired_timing.h"
#include "px6.h"
#include "temp_dir.h"

namespace {

// With 4000 pixels a row, a 24-bit row takes 12000 bytes, which is already a multiple of four, so
// kW * 3 serves as the stride everywhere with no padding.
constexpr DWORD kW = 4000, kH = 3000;

// Builds tightly packed R, G, B rows from formulas alone, so every run encodes the same picture.
// The divisors fit the size: x / 16 and y / 12 both peak at 249, so neither ramp wraps in a byte;
// a picture wider than 4096 would make the red one wrap.
std::vector<uint8_t> Picture() {
    std::vector<uint8_t> rgb(size_t{kW} * kH * 3);
    for (DWORD y = 0; y < kH; ++y)
        for (DWORD x = 0; x < kW; ++x) {
            uint8_t* p = &rgb[(size_t{y} * kW + x) * 3];
            p[0] = static_cast<uint8_t>(x / 16);
            p[1] = static_cast<uint8_t>(y / 12);
            // The mask keeps bits 4 to 7, so blue changes only at 16-pixel block edges: x = 20, y
            // = 3 gives 23, which becomes 16.
            p[2] = static_cast<uint8_t>((x ^ y) & 0xF0);
        }
    return rgb;
}

// The picture written by one writer into memory.
std::vector<uint8_t> Encode(const std::function<DWORD(HPXIO, const std::vector<uint8_t>&)>& write) {
    // Made on the first call and shared by every later one, so all formats encode identical
    // pixels.
    static const std::vector<uint8_t> rgb = Picture();
    HPXIO dest = px6_OpenDynamicMemoryDest(FALSE);
    write(dest, rgb);
    DWORD size = 0;
    px6_GetSize(dest, &size);
    std::vector<uint8_t> out(size);
    // Writing has moved the position, so it goes back to the start before the bytes are copied
    // out. The copy must be finished before the destination is closed.
    px6_Seek(dest, 0, 0);
    if (size) px6_Read(dest, out.data(), size);
    px6_CloseDest(dest);
    return out;
}

struct Format {
    const char* name;
    const char* extension;
    std::function<DWORD(HPXIO, const std::vector<uint8_t>&)> write;
    // The format's own reading at 24 bits (and at 32, where it has one).
    std::function<HGLOBAL(HPXIO, DWORD bits)> read;
    bool has32;
};

// The order is part of the interface: the benchmarks registered below pick a format by its index
// here, 0 for BMP to 4 for GIF.
const std::vector<Format>& Formats() {
    static const std::vector<Format> formats = {
        {"BMP", ".bmp", [](HPXIO d, const std::vector<uint8_t>& p) { return px6_WriteBMP(d, p.data(), kW, kH, 24, kW * 3, 0, nullptr, nullptr, 0); },
         [](HPXIO s, DWORD bits) { DWORD w, h; return px6_ReadBMP(s, &w, &h, bits, nullptr, 0); }, true},
        {"PNG", ".png", [](HPXIO d, const std::vector<uint8_t>& p) { return px6_WritePNG(d, p.data(), kW, kH, kW * 3, 8, 0, nullptr, PX6_PNG_RGB, 0.45455, nullptr, 0); },
         [](HPXIO s, DWORD bits) { DWORD w, h; return px6_ReadPNG(s, &w, &h, bits, nullptr, 0); }, true},
        {"JPEG", ".jpg", [](HPXIO d, const std::vector<uint8_t>& p) { return px6_WriteJPG(d, p.data(), kW, kH, 24, kW * 3, 85, nullptr, 0); },
         [](HPXIO s, DWORD bits) { DWORD w, h; return px6_ReadJPG(s, &w, &h, bits, PX6_JPGREAD_ORIENT); }, false},
        {"TIFF", ".tif", [](HPXIO d, const std::vector<uint8_t>& p) { return px6_WriteTIFF(d, p.data(), kW, kH, 24, kW * 3, nullptr, 1, nullptr, 0); },
         [](HPXIO s, DWORD bits) { DWORD w, h; return px6_ReadTIFF(s, &w, &h, bits, nullptr, 0, 0); }, true},
        {"GIF", ".gif",
         [](HPXIO d, const std::vector<uint8_t>& p) {
             std::vector<uint8_t> idx(size_t{kW} * kH);
             RGBQUAD pal[256] = {};
             for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
             // The red byte becomes the palette index, so x = 1600 gives index 100 and the colour
             // {100, 155, 50, 0}. The GIF therefore shows different colours from the RGB picture,
             // and indices above 249 never occur.
             for (size_t i = 0; i < idx.size(); ++i) idx[i] = p[3 * i];
             return px6_WriteGIF(d, idx.data(), kW, kH, kW, 0, -1, 8, pal, 0);
         },
         [](HPXIO s, DWORD) { DWORD w, h; RGBQUAD pal[256]; return px6_ReadGIF(s, &w, &h, nullptr, pal, 0); }, false},
    };
    return formats;
}

void AgainstOwnReader(benchmark::State& state) {
    const Format& f = Formats()[static_cast<size_t>(state.range(0))];
    const bool rgba = state.range(1) != 0;
    const std::vector<uint8_t> file = Encode(f.write);
    HPXIO src = px6_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
    // Turns a reader's block into a success flag, null meaning failure, and frees it. Both
    // callbacks go through it, so both bear the cost of the free.
    const auto run = [](HGLOBAL b) {
        if (!b) return false;
        GlobalFree(b);
        return true;
    };
    px_bench::RunPaired(
        state, kW * double(kH) / 1e6,
        [&] {
            DWORD w, h;
            return run(px6_ReadImage(src, &w, &h, rgba ? PX6_READIMAGE_RGBA : PX6_READIMAGE_RGB, 0));
        },
        [&] {
            // The two callbacks share one source and earlier reads have moved its position, so it
            // is rewound first.
            px6_Seek(src, 0, 0);
            // For GIF the bit count is ignored and the result is palette indices, so that ratio
            // also includes the generic reader's expansion to RGB.
            return run(f.read(src, rgba ? 32 : 24));
        });
    px6_CloseSource(src);
    // "ratio" is the own reader's time over the generic reader's: 0.95 is a 5 % overhead.
    state.SetLabel(std::string(f.name) + (rgba ? " RGBA" : " RGB") + ", peer: the format's own reader");
}

// The encoded file goes to disk because the peer is a separate process that takes a path; px6
// opens the same path, so both sides read from a file.
void AgainstImageMagick(benchmark::State& state) {
    const Format& f = Formats()[static_cast<size_t>(state.range(0))];
    const std::string dir = px_bench::MakeTempDir("px6_generic_bench");
    const std::string path = dir + "/picture" + f.extension;
    const std::vector<uint8_t> file = Encode(f.write);
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }
    const std::string command = "/usr/bin/convert '" + path + "' rgb:- > /dev/null 2>&1";
    px_bench::RunPaired(
        state, kW * double(kH) / 1e6,
        [&] {
            HPXIO src = px6_OpenFileSource(path.c_str());
            DWORD w, h;
            HGLOBAL b = px6_ReadImage(src, &w, &h, PX6_READIMAGE_RGB, 0);
            px6_CloseSource(src);
            if (b) GlobalFree(b);
            // Only the pointer's value is tested here; the block itself is already freed.
            return b != nullptr;
        },
        [&] { return std::system(command.c_str()) == 0; });
    std::remove(path.c_str());
    state.SetLabel(std::string(f.name) + ", peer: /usr/bin/convert file rgb:- (process start included)");
}

}  // namespace

// Each pair is the format index, then 1 for RGBA. Indices 2 and 4, JPEG and GIF, have no RGBA run,
// matching has32 in the table.
BENCHMARK(AgainstOwnReader)
    ->Args({0, 0})->Args({1, 0})->Args({2, 0})->Args({3, 0})->Args({4, 0})
    ->Args({0, 1})->Args({1, 1})->Args({3, 1})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
// DenseRange includes both ends, so all five formats run; a new table entry needs this range and
// the pairs above extended.
BENCHMARK(AgainstImageMagick)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK_MAIN();
