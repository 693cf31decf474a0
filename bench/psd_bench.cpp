// Reading a 4096 x 4096 RGB PSD (raw and PackBits) and writing it raw with
// px6, against ImageMagick on the same files (convert x.psd[0] rgb:-,
// convert rgb:- x.psd), timed in alternation, and a plain memcpy of the
// pixel bytes. Reported as megapixels per second; the tool's times include
// its start-up.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "paired_timing.h"
#include "px6.h"
#include "temp_dir.h"

namespace {

// Measures reading and writing one generated picture as PSD, alternating px6 and convert through
// px_bench::RunPaired. main sets the order: MakeFiles must fill the temporary folder first,
// because the read benchmarks only open what is there, and the folder is removed after the last
// benchmark. The pixels from Rgb feed px6's writer, the raw input for convert and the memcpy
// baseline. Without convert no files are prepared and the paired benchmarks skip themselves, which
// leaves the memcpy one.
constexpr DWORD kSide = 4096;
constexpr double kMegapixels = double(kSide) * kSide / 1e6;
const char* const kConvert = "/usr/bin/convert";

const std::string& Dir() {
    static const std::string dir = px_bench::MakeTempDir("px6psdbench");
    return dir;
}
std::string Path(const std::string& name) { return Dir() + "/" + name; }

// A picture with flat areas and gradients (PackBits finds runs in it).
const std::vector<BYTE>& Rgb() {
    static const std::vector<BYTE> rgb = [] {
        std::vector<BYTE> p(3 * size_t(kSide) * kSide);
        for (DWORD y = 0; y < kSide; ++y)
            for (DWORD x = 0; x < kSide; ++x) {
                BYTE* q = &p[3 * (size_t(y) * kSide + x)];
                // The horizontal term changes every 16 pixels, which leaves short runs within a
                // row. The sum can reach 255 + 127 = 382 and wraps in the cast.
                q[0] = BYTE(x / 16 + y / 32);
                q[1] = BYTE(y / 16);
                // Clearing the low four bits makes the value constant over 16 pixels at a time.
                q[2] = BYTE((x ^ y) & 0xF0);
            }
        return p;
    }();
    return rgb;
}

bool WriteOurs(const std::string& path) {
    HPXIO d = px6_OpenFileDest(path.c_str(), FALSE);
    // Rows are 12288 bytes without padding. A size of zero means failure, and the destination is
    // closed in either case.
    const DWORD size = px6_WritePSD(d, Rgb().data(), kSide, kSide, 24, 3 * kSide, nullptr, 0);
    px6_CloseDest(d);
    return size != 0;
}

bool HaveConvert() { return access(kConvert, X_OK) == 0; }

// raw.psd written by px6; rle.psd by ImageMagick from it; in.rgb for the
// tool's writer.
bool MakeFiles() {
    if (!WriteOurs(Path("raw.psd"))) return false;
    FILE* f = std::fopen(Path("in.rgb").c_str(), "wb");
    if (!f) return false;
    std::fwrite(Rgb().data(), 1, Rgb().size(), f);
    std::fclose(f);
    // Needs raw.psd from the first step, as the RLE file is a recompressed copy of it. The exit
    // code of convert decides the result.
    const std::string cmd = std::string(kConvert) + " '" + Path("raw.psd") + "' -compress RLE '" + Path("rle.psd") +
                            "' 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
}

bool ReadOurs(const std::string& path) {
    HPXIO src = px6_OpenFileSource(path.c_str());
    DWORD w = 0, h = 0;
    HGLOBAL block = px6_ReadPSD(src, &w, &h, 24, nullptr, 0);
    px6_CloseSource(src);
    if (!block) return false;
    GlobalFree(block);
    // The block is already freed; only the reported size is checked, so a wrong size counts as a
    // failed pass.
    return w == kSide && h == kSide;
}

bool Run(const std::string& cmd) { return std::system(cmd.c_str()) == 0; }

// The file must be one of the names that MakeFiles creates.
void Read(benchmark::State& state, const char* file) {
    if (!HaveConvert()) {
        state.SkipWithError("ImageMagick is not installed");
        return;
    }
    const std::string path = Path(file);
    // Index 0 selects the merged picture of the PSD, and /dev/null keeps disk output out of the
    // tool's time.
    const std::string peer = std::string(kConvert) + " '" + path + "[0]' -depth 8 rgb:/dev/null";
    px_bench::RunPaired(state, kMegapixels, [&] { return ReadOurs(path); }, [&] { return Run(peer); });
}

void BM_ReadRawVsImageMagick(benchmark::State& state) { Read(state, "raw.psd"); }
void BM_ReadRleVsImageMagick(benchmark::State& state) { Read(state, "rle.psd"); }

void BM_WriteRawVsImageMagick(benchmark::State& state) {
    if (!HaveConvert()) {
        state.SkipWithError("ImageMagick is not installed");
        return;
    }
    const std::string ours = Path("out_px6.psd"), theirs = Path("out_im.psd");
    // The raw input has no header, so its size is spelled out here and must follow kSide.
    const std::string peer = std::string(kConvert) + " -size 4096x4096 -depth 8 'rgb:" + Path("in.rgb") +
                             "' -compress None '" + theirs + "'";
    px_bench::RunPaired(state, kMegapixels, [&] { return WriteOurs(ours); }, [&] { return Run(peer); });
}

// The floor: copying the pixel bytes once.
void BM_MemcpyPixels(benchmark::State& state) {
    // The vector is zero-filled here, so its memory is already touched before the timed copies
    // begin.
    std::vector<BYTE> out(Rgb().size());
    for (auto _ : state) {
        std::memcpy(out.data(), Rgb().data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["MP/s"] = benchmark::Counter(kMegapixels * 1e6 * double(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ReadRawVsImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ReadRleVsImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_WriteRawVsImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_MemcpyPixels)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The order of the tests matters: without convert MakeFiles is not called, and that is not an
    // error.
    if (HaveConvert() && !MakeFiles()) {
        std::fprintf(stderr, "cannot make the test files\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    // Names that were never created just fail to unlink. A new output file must be added to this
    // list, because rmdir removes only an empty folder.
    for (const char* f : {"raw.psd", "rle.psd", "in.rgb", "out_px6.psd", "out_im.psd"}) unlink(Path(f).c_str());
    rmdir(Dir().c_str());
    return 0;
}
