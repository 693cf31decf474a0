// Reading a 5000 x 5000 RGB TIFF, LZW-compressed in strips and uncompressed
// in 256 x 256 tiles, with px6_ReadTIFF at 24 and 32 bits against libtiff's
// own RGBA reading of the same file (what tiff2rgba runs) in this process,
// and against the tiff2rgba and tiffcp programs on the same file. Reported
// as megapixels per second (MP/s).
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

// The side is a multiple of neither 256 nor 16, so edge blocks are covered too: 20 tiles span each
// side, the last holding 5000 - 4864 = 136 real columns or rows, and the last of 313 strips has 8
// rows.
constexpr uint32_t kSide = 5000;
constexpr double kPixels = double(kSide) * kSide;

// The directory is made on the first call and stays the same for the whole run, so main can find
// it again for removal.
const std::string& Dir() {
    static const std::string dir = px_bench::MakeTempDir("px6tiffbench");
    return dir;
}

// A photo-like image: smooth gradients with a little noise.
bool WriteImage(const std::string& path, bool tiled) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kSide);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kSide);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    std::vector<uint8_t> row(size_t{kSide} * 3);
    // The noise state carries over from row to row, so the pixels depend on the order of the
    // calls. Both layouts ask for rows 0 to 4999 once each in ascending order, which gives the two
    // files the same image.
    uint32_t seed = 1;
    auto pixelRow = [&](uint32_t y) {
        for (uint32_t x = 0; x < kSide; ++x) {
            seed = seed * 214013u + 2531011u;
            const uint32_t n = (seed >> 16) & 7;
            // Multiplying before the integer division keeps the ramp: x = 2500 gives 2500 * 255 /
            // 5000 = 127, while dividing first would give 0.
            row[x * 3] = static_cast<uint8_t>(x * 255 / kSide + n);
            row[x * 3 + 1] = static_cast<uint8_t>(y * 255 / kSide + n);
            row[x * 3 + 2] = static_cast<uint8_t>((x + y) * 127 / kSide + n);
        }
    };
    bool ok = true;
    if (tiled) {
        constexpr uint32_t kTile = 256;
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, kTile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, kTile);
        // Pixels are generated by whole rows but written by tiles, so 256 full rows are gathered
        // here before they are cut into tiles.
        std::vector<uint8_t> band(size_t{kSide} * 3 * kTile);
        std::vector<uint8_t> tile(size_t{kTile} * kTile * 3);
        for (uint32_t ty = 0; ty < kSide && ok; ty += kTile) {
            for (uint32_t y = 0; y < kTile; ++y) {
                // Below the image no new row is generated and the last one is repeated as padding:
                // the band at 4864 has 136 real rows and 120 copies of row 4999.
                if (ty + y < kSide) pixelRow(ty + y);
                std::copy(row.begin(), row.end(), band.begin() + size_t{y} * kSide * 3);
            }
            for (uint32_t tx = 0; tx < kSide && ok; tx += kTile) {
                // The tile buffer is reused, so clearing it keeps the previous tile's pixels out
                // of the padding columns at the right edge.
                std::fill(tile.begin(), tile.end(), 0);
                const uint32_t cols = std::min(kTile, kSide - tx);
                for (uint32_t y = 0; y < kTile; ++y)
                    std::copy_n(band.begin() + (size_t{y} * kSide + tx) * 3, cols * 3, tile.begin() + size_t{y} * kTile * 3);
                ok = TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0) >= 0;
            }
        }
    } else {
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
        for (uint32_t y = 0; y < kSide && ok; ++y) {
            pixelRow(y);
            ok = TIFFWriteScanline(tif, row.data(), y, 0) >= 0;
        }
    }
    // Closing writes out the buffered data and the directory, and it also runs after a failed
    // write, when ok is already false.
    TIFFClose(tif);
    return ok;
}

// The first call writes both files, whichever is asked for. The benchmarks call this before their
// loops, so the writing is not timed.
const std::string& File(bool tiled) {
    static const std::string lzw = [] {
        const std::string p = Dir() + "/rgb_lzw.tif";
        WriteImage(p, false);
        return p;
    }();
    static const std::string tiles = [] {
        const std::string p = Dir() + "/rgb_tiled.tif";
        WriteImage(p, true);
        return p;
    }();
    return tiled ? tiles : lzw;
}

// Call this after the timing loop, when the iteration count is final. The library divides by the
// elapsed time: 10 iterations in 2 seconds give 250 / 2 = 125 MP/s.
void SetRate(benchmark::State& state) {
    state.counters["MP/s"] = benchmark::Counter(kPixels * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// Arguments: tiled (0/1), depth (24/32).
void BM_Px6ReadTIFF(benchmark::State& state) {
    const std::string& path = File(state.range(0) != 0);
    const DWORD depth = static_cast<DWORD>(state.range(1));
    // One source serves all iterations, so opening the file is not timed here, whereas the libtiff
    // benchmark opens it in each iteration.
    HPXIO src = px6_OpenFileSource(path.c_str());
    for (auto _ : state) {
        DWORD w = 0, h = 0;
        HGLOBAL block = px6_ReadTIFF(src, &w, &h, depth, nullptr, 0, 0);
        if (!block) state.SkipWithError("px6_ReadTIFF failed");
        benchmark::DoNotOptimize(block);
        // Each read hands back its own block; freeing it inside the loop keeps the images from
        // piling up in memory.
        GlobalFree(block);
    }
    px6_CloseSource(src);
    SetRate(state);
}
BENCHMARK(BM_Px6ReadTIFF)->Args({0, 24})->Args({0, 32})->Args({1, 24})->Args({1, 32})->Unit(benchmark::kMillisecond)->UseRealTime();

// libtiff's RGBA reading of the whole image, as tiff2rgba does it.
void BM_LibtiffReadRGBAImage(benchmark::State& state) {
    const std::string& path = File(state.range(0) != 0);
    std::vector<uint32_t> raster(size_t{kSide} * kSide);
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        // The top-left orientation puts the first row at the start of the raster, where libtiff's
        // default is bottom-left. The final 1 makes it stop at the first read error.
        if (!tif || !TIFFReadRGBAImageOriented(tif, kSide, kSide, raster.data(), ORIENTATION_TOPLEFT, 1))
            state.SkipWithError("libtiff failed");
        if (tif) TIFFClose(tif);
        benchmark::DoNotOptimize(raster.data());
    }
    SetRate(state);
}
BENCHMARK(BM_LibtiffReadRGBAImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The programs, writing an uncompressed copy (their time includes writing).
void BM_Tool(benchmark::State& state, const char* tool) {
    const std::string& path = File(state.range(0) != 0);
    if (access(tool, X_OK) != 0) {
        state.SkipWithError("tool not installed");
        return;
    }
    const std::string out = Dir() + "/out.tif";
    // The command runs through the shell, so process start-up is timed as well. The redirection
    // keeps the tool's messages out of the benchmark report.
    const std::string cmd = std::string(tool) + " -c none " + path + " " + out + " >/dev/null 2>&1";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("tool failed");
    std::remove(out.c_str());
    SetRate(state);
}
BENCHMARK_CAPTURE(BM_Tool, tiff2rgba, "/usr/bin/tiff2rgba")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Tool, tiffcp, "/usr/bin/tiffcp")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // These come before rmdir, which removes only an empty directory. If no benchmark has used the
    // files, the first call creates them and they are then deleted.
    std::remove(File(false).c_str());
    std::remove(File(true).c_str());
    rmdir(Dir().c_str());
    return 0;
}
