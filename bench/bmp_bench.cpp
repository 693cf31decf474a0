// Reading and writing 4096 x 4096 BMP files (24-bit, 8-bit palette, RLE8)
// with px6 against netpbm (bmptopnm, ppmtobmp) and ImageMagick (convert) on
// the same files, and a plain memcpy of the pixel bytes. Reported as
// megapixels per second (MP/s); the tools' times include their start-up.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "px6.h"
#include "test_images.h"
#include "temp_dir.h"

namespace {

// Measures BMP decoding and encoding by px6 and by command-line tools that work on the same files
// in one temporary directory. The first benchmark to run writes the three inputs from one shared
// picture and converts two of them to PPM for the tools' writers; later ones find them ready. The
// first benchmark argument is an index into kKinds throughout: it picks the file name, the
// encoding and the label of the row. The px6 cases open and close their file in the timed loop,
// and the tool cases start a shell command there, so file handling counts for both.
constexpr DWORD kSide = 4096;
constexpr double kPixels = double(kSide) * kSide;
const char* const kKinds[] = {"24", "8", "rle8"};

// The directory is made on the first call and its name kept for the whole process, so the paths
// built by different benchmarks agree.
const std::string& Dir() {
    static const std::string dir = px_bench::MakeTempDir("px6bmpbench");
    return dir;
}

std::string Path(const std::string& name) { return Dir() + "/" + name; }

// A picture with flat areas and gradients, as indices (16 levels) and RGB.
struct Picture : px_bench::FlatAreaPicture {
    RGBQUAD palette[256] = {};
    Picture() : FlatAreaPicture(kSide) {
        // RGBQUAD is ordered blue, green, red, and the BYTE cast wraps at 256: entry 40 gets blue
        // 40, green 215 and red 280 - 256 = 24.
        for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
    }
};

const Picture& Pic() {
    static const Picture p;
    return p;
}

// Encodes the shared picture as kind 0 (24-bit from the RGB bytes), 1 (8-bit with palette) or 2
// (the same indices as RLE8). Both row lengths, 12288 and 4096 bytes, are multiples of 4, so the
// rows need no padding. EnsureFiles uses it for the inputs and BM_Px6Write for the timed output,
// so both write the same content.
DWORD WriteKind(HPXIO dest, int kind) {
    const Picture& p = Pic();
    if (kind == 0) return px6_WriteBMP(dest, p.rgb.data(), kSide, kSide, 24, 3 * kSide, 0, nullptr, nullptr, 0);
    return px6_WriteBMP(dest, p.idx.data(), kSide, kSide, 8, kSide, 256, p.palette, nullptr,
                        kind == 2 ? PX6_BMP_RLE8 : 0);
}

// The input files, written once.
void EnsureFiles() {
    static bool done = false;
    if (done) return;
    // Set before the work, so a tool that fails is reported once and not tried again by later
    // benchmarks.
    done = true;
    for (int k = 0; k < 3; ++k) {
        HPXIO d = px6_OpenFileDest(Path(std::string("in") + kKinds[k] + ".bmp").c_str(), FALSE);
        WriteKind(d, k);
        px6_CloseDest(d);
    }
    // PPM sources for the tools' writers.
    for (int k = 0; k < 2; ++k) {
        const std::string cmd = "/usr/bin/bmptopnm " + Path(std::string("in") + kKinds[k] + ".bmp") + " > " +
                                Path(std::string("in") + kKinds[k] + ".ppm") + " 2>/dev/null";
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "bmptopnm failed\n");
    }
}

// Hands over the total of megapixels, 16.78 per iteration, and lets the library divide it by the
// elapsed time. The benchmarks are registered with UseRealTime because the work of a child process
// does not appear in this process's CPU time. Needs a first argument that is a valid index into
// kKinds.
void SetRate(benchmark::State& state) {
    state.counters["MP/s"] = benchmark::Counter(kPixels * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    state.SetLabel(kKinds[state.range(0)]);
}

void BM_Px6Read(benchmark::State& state) {
    EnsureFiles();
    const int k = int(state.range(0));
    const std::string path = Path(std::string("in") + kKinds[k] + ".bmp");
    RGBQUAD pal[256];
    for (auto _ : state) {
        HPXIO src = px6_OpenFileSource(path.c_str());
        DWORD w, h;
        // Asks for the depth the file was written with, so no depth conversion is timed. The
        // returned block belongs to the caller and is freed in the same iteration.
        HGLOBAL block = px6_ReadBMP(src, &w, &h, k == 0 ? 24 : 8, pal, 0);
        if (!block) state.SkipWithError("read failed");
        GlobalFree(block);
        px6_CloseSource(src);
    }
    SetRate(state);
}
BENCHMARK(BM_Px6Read)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Px6Write(benchmark::State& state) {
    // Besides writing the inputs, this builds the shared picture, which would otherwise be
    // generated inside the first timed write.
    EnsureFiles();
    const int k = int(state.range(0));
    const std::string path = Path(std::string("out_px6_") + kKinds[k] + ".bmp");
    for (auto _ : state) {
        HPXIO d = px6_OpenFileDest(path.c_str(), FALSE);
        if (!WriteKind(d, k)) state.SkipWithError("write failed");
        px6_CloseDest(d);
    }
    SetRate(state);
}
BENCHMARK(BM_Px6Write)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs cmd through the shell once per iteration; a non-zero exit status marks the benchmark as
// failed. Callers must have run EnsureFiles first, as the commands name its files.
void RunTool(benchmark::State& state, const std::string& cmd) {
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("tool failed");
    SetRate(state);
}

void BM_BmptopnmRead(benchmark::State& state) {
    EnsureFiles();
    const int k = int(state.range(0));
    RunTool(state, "/usr/bin/bmptopnm " + Path(std::string("in") + kKinds[k] + ".bmp") + " > /dev/null 2>&1");
}
// netpbm does not decode run-length data with moves but does read plain RLE8.
BENCHMARK(BM_BmptopnmRead)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PpmtobmpWrite(benchmark::State& state) {
    EnsureFiles();
    const int k = int(state.range(0));
    RunTool(state, "/usr/bin/ppmtobmp " + Path(std::string("in") + kKinds[k] + ".ppm") + " > " +
                       Path("out_netpbm.bmp") + " 2>/dev/null");
}
// Ends at kind 1 because EnsureFiles makes no PPM for rle8.
BENCHMARK(BM_PpmtobmpWrite)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertRead(benchmark::State& state) {
    EnsureFiles();
    const int k = int(state.range(0));
    RunTool(state, "/usr/bin/convert " + Path(std::string("in") + kKinds[k] + ".bmp") + " ppm:/dev/null 2>/dev/null");
}
BENCHMARK(BM_ConvertRead)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertWrite(benchmark::State& state) {
    EnsureFiles();
    const int k = int(state.range(0));
    // Kinds 1 and 2 both read in8.ppm and differ in the compression option below; kind 0 reads
    // in24.ppm.
    const std::string in = Path(std::string("in") + kKinds[k == 0 ? 0 : 1] + ".ppm");
    const std::string opts = k == 0 ? "" : (k == 1 ? "-type Palette -compress None" : "-type Palette -compress RLE");
    RunTool(state, "/usr/bin/convert " + in + " " + opts + " bmp3:" + Path("out_im.bmp") + " 2>/dev/null");
}
BENCHMARK(BM_ConvertWrite)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: copying the pixel bytes of the 24-bit and 8-bit pictures.
void BM_Memcpy(benchmark::State& state) {
    const int k = int(state.range(0));
    // Kind 0 copies three bytes per pixel and kind 1 one byte, yet both are reported per pixel, so
    // each gives the ceiling for the reader and writer of its own depth.
    const std::vector<BYTE>& from = k == 0 ? Pic().rgb : Pic().idx;
    std::vector<BYTE> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    SetRate(state);
}
BENCHMARK(BM_Memcpy)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
