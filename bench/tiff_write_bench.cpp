// Writing a 5000 x 5000 RGB image as an uncompressed, LZW and Deflate TIFF
// in strips: px6_WriteTIFF from memory into a file, against tiffcp copying
// the same pixels (an uncompressed TIFF of them) with the same compression
// and libtiff's default strips, and against libtiff's scanline writing in
// this process. Reported as megapixels per second (MP/s).
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "px6.h"
#include "temp_dir.h"

namespace {

constexpr uint32_t kSide = 5000;
constexpr double kPixels = double(kSide) * kSide;

const std::string& Dir() {
    static const std::string dir = px_bench::MakeTempDir("px6tiffwbench");
    return dir;
}

// A photo-like image: smooth gradients with a little noise.
const std::vector<uint8_t>& Pixels() {
    static const std::vector<uint8_t> px = [] {
        std::vector<uint8_t> p(size_t{kSide} * kSide * 3);
        uint32_t seed = 1;
        for (uint32_t y = 0; y < kSide; ++y)
            for (uint32_t x = 0; x < kSide; ++x) {
                seed = seed * 214013u + 2531011u;
                const uint32_t n = (seed >> 16) & 7;
                uint8_t* q = &p[(size_t{y} * kSide + x) * 3];
                q[0] = static_cast<uint8_t>(x * 255 / kSide + n);
                q[1] = static_cast<uint8_t>(y * 255 / kSide + n);
                q[2] = static_cast<uint8_t>((x + y) * 127 / kSide + n);
            }
        return p;
    }();
    return px;
}

// The same pixels as an uncompressed TIFF, the input of tiffcp.
const std::string& SourceFile() {
    static const std::string path = [] {
        const std::string p = Dir() + "/source.tif";
        HPXIO dest = px6_OpenFileDest(p.c_str(), FALSE);
        px6_WriteTIFF(dest, Pixels().data(), kSide, kSide, 24, kSide * 3, nullptr, 1, nullptr, 0);
        px6_CloseDest(dest);
        return p;
    }();
    return path;
}

void SetRate(benchmark::State& state) {
    state.counters["MP/s"] =
        benchmark::Counter(kPixels * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// Argument: the TIFF compression code (1 none, 5 LZW, 8 Deflate).
void BM_Px6WriteTIFF(benchmark::State& state) {
    const DWORD compression = static_cast<DWORD>(state.range(0));
    const std::string out = Dir() + "/px6.tif";
    const std::vector<uint8_t>& px = Pixels();
    for (auto _ : state) {
        HPXIO dest = px6_OpenFileDest(out.c_str(), FALSE);
        if (!px6_WriteTIFF(dest, px.data(), kSide, kSide, 24, kSide * 3, nullptr, compression, nullptr, 0))
            state.SkipWithError("px6_WriteTIFF failed");
        px6_CloseDest(dest);
    }
    std::remove(out.c_str());
    SetRate(state);
}
BENCHMARK(BM_Px6WriteTIFF)->Arg(1)->Arg(5)->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// libtiff's own scanline writing from the same memory, default strips.
void BM_LibtiffWriteScanlines(benchmark::State& state) {
    const uint16_t compression = static_cast<uint16_t>(state.range(0));
    const std::string out = Dir() + "/libtiff.tif";
    const std::vector<uint8_t>& px = Pixels();
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(out.c_str(), "w");
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kSide);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kSide);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
        for (uint32_t y = 0; y < kSide; ++y)
            if (TIFFWriteScanline(tif, const_cast<uint8_t*>(&px[size_t{y} * kSide * 3]), y, 0) < 0)
                state.SkipWithError("libtiff failed");
        TIFFClose(tif);
    }
    std::remove(out.c_str());
    SetRate(state);
}
BENCHMARK(BM_LibtiffWriteScanlines)->Arg(1)->Arg(5)->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// tiffcp writing the same pixels with the compression (its time includes
// reading the uncompressed source).
void BM_Tiffcp(benchmark::State& state) {
    const char* tool = "/usr/bin/tiffcp";
    if (access(tool, X_OK) != 0) {
        state.SkipWithError("tiffcp not installed");
        return;
    }
    const char* scheme = state.range(0) == 5 ? "lzw" : state.range(0) == 8 ? "zip" : "none";
    const std::string out = Dir() + "/tiffcp.tif";
    const std::string cmd = std::string(tool) + " -c " + scheme + " " + SourceFile() + " " + out + " >/dev/null 2>&1";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("tiffcp failed");
    std::remove(out.c_str());
    SetRate(state);
}
BENCHMARK(BM_Tiffcp)->Arg(1)->Arg(5)->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(SourceFile().c_str());
    rmdir(Dir().c_str());
    return 0;
}
