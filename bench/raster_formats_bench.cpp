// Reading and writing 4096 x 4096 PCX, TGA and WBMP files (24-bit and
// 8-bit; WBMP 1-bit from 8-bit pixels) with px6 against netpbm (pcxtoppm /
// ppmtopcx, tgatoppm / ppmtotga, wbmptopbm / pbmtowbmp) and ImageMagick
// (convert) on the same files, and PNM (PPM and PGM) through px6's bridge
// against a direct libnetpbm row loop on a FILE. Reported as megapixels per
// second (MP/s); the tools' times include their start-up.
#include <benchmark/benchmark.h>
#include <netpbm/pnm.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "px6.h"
#include "test_images.h"
#include "temp_dir.h"

namespace {

// Times five file kinds and two PNM kinds through px6, the netpbm programs, convert and direct
// libnetpbm loops. The benchmark argument k is the common key for the five kinds: it picks the row
// of kKinds, the case in WriteKind and ReadKind and the tool name, so those tables and switches
// must keep the same order. Each benchmark first calls EnsureFiles, which once per process writes
// the files that the readers open and the PNM files that the tools' writers convert. SetRate
// reports the results, and RunTool wraps the external programs.
constexpr DWORD kSide = 4096;
constexpr double kPixels = double(kSide) * kSide;

// The files of the benchmark: format, depth, extension.
struct Kind {
    const char* name;
    // Serves both as the file extension and as the format prefix in the convert command.
    const char* ext;
    // Also selects the source: 24 means the RGB pixels, and other values mean the index bytes.
    // WBMP has 1 here although px6_WriteWBMP is given one byte per pixel.
    DWORD bits;
};
const Kind kKinds[] = {{"pcx24", "pcx", 24}, {"pcx8", "pcx", 8}, {"tga24", "tga", 24},
                       {"tga8", "tga", 8},   {"wbmp", "wbmp", 1}};
// Must equal the number of entries in kKinds and in the two netpbm tool lists, since the
// benchmarks run k from 0 to kKindCount - 1.
constexpr int kKindCount = 5;

const std::string& Dir() {
    static const std::string dir = px_bench::MakeTempDir("px6rasterbench");
    return dir;
}
std::string Path(const std::string& name) { return Dir() + "/" + name; }
// Puts the kind's name in the file name, so that kinds with the same extension stay apart:
// in_pcx24.pcx and in_pcx8.pcx.
std::string InPath(int k) { return Path(std::string("in_") + kKinds[k].name + "." + kKinds[k].ext); }

// A picture with flat areas and gradients, as indices and RGB.
struct Picture : px_bench::FlatAreaPicture {
    RGBQUAD palette[256] = {};
    Picture() : FlatAreaPicture(kSide) {
        // Entry i is grey level i, so the index bytes written as a PGM show the same picture as
        // the files with a palette.
        for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    }
};
const Picture& Pic() {
    static const Picture p;
    return p;
}

// Writes the shared picture as kind k and returns the writer's result, where zero means failure.
// Row spacing is 12288 bytes for RGB and 4096 for indices.
DWORD WriteKind(HPXIO d, int k) {
    const Picture& p = Pic();
    const bool rgb = kKinds[k].bits == 24;
    const BYTE* px = rgb ? p.rgb.data() : p.idx.data();
    const DWORD row = rgb ? 3 * kSide : kSide;
    switch (k) {
        case 0:
        case 1: return px6_WritePCX(d, px, kSide, kSide, kKinds[k].bits, row, p.palette, nullptr, 0);
        case 2:
        case 3: return px6_WriteTGA(d, px, kSide, kSide, kKinds[k].bits, row, p.palette, 0, 0);
        default: return px6_WriteWBMP(d, px, kSide, kSide, row, 0);
    }
}

// The returned block belongs to the caller, who must free it. The size and palette are local and
// are dropped.
HGLOBAL ReadKind(HPXIO s, int k) {
    RGBQUAD pal[256];
    DWORD w, h;
    switch (k) {
        case 0:
        case 1: return px6_ReadPCX(s, &w, &h, kKinds[k].bits, pal, 0);
        case 2:
        case 3: return px6_ReadTGA(s, &w, &h, kKinds[k].bits, pal, 0);
        default: return px6_ReadWBMP(s, &w, &h, pal, 1, 0);
    }
}

void EnsureFiles() {
    // The files are made inside whichever benchmark runs first, ahead of its timed loop; later
    // calls return at once.
    static bool done = false;
    if (done) return;
    done = true;
    for (int k = 0; k < kKindCount; ++k) {
        HPXIO d = px6_OpenFileDest(InPath(k).c_str(), FALSE);
        WriteKind(d, k);
        px6_CloseDest(d);
    }
    // PNM sources for the tools' writers and the PNM benchmarks.
    HPXIO d = px6_OpenFileDest(Path("in24.ppm").c_str(), FALSE);
    px6_WritePNM(d, Pic().rgb.data(), kSide, kSide, 24, 3 * kSide, 255, 0);
    px6_CloseDest(d);
    d = px6_OpenFileDest(Path("in8.pgm").c_str(), FALSE);
    px6_WritePNM(d, Pic().idx.data(), kSide, kSide, 8, kSide, 255, 0);
    px6_CloseDest(d);
    // The WBMP picture as a PBM for pbmtowbmp: a set bit where the WBMP has
    // black, the index 0.
    std::vector<BYTE> bits(size_t(kSide / 8) * kSide, 0);
    // The running index works across rows because a row is a whole number of bytes: pixel 4096,
    // the first of the second row, lands in byte 512.
    for (size_t i = 0; i < Pic().idx.size(); ++i)
        if (!Pic().idx[i]) bits[i / 8] |= BYTE(0x80 >> (i % 8));
    d = px6_OpenFileDest(Path("in1.pbm").c_str(), FALSE);
    // One bit per pixel, so a row takes 4096 / 8 = 512 bytes and the largest sample value is 1.
    px6_WritePNM(d, bits.data(), kSide, kSide, 1, kSide / 8, 1, 0);
    px6_CloseDest(d);
}

void SetRate(benchmark::State& state, const char* label) {
    // A pass counts as 16.78 megapixels, and kIsRate divides the total by the elapsed time: ten
    // passes in one second give about 167.8.
    state.counters["MP/s"] = benchmark::Counter(kPixels * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    state.SetLabel(label);
}

void BM_Px6Read(benchmark::State& state) {
    EnsureFiles();
    const int k = int(state.range(0));
    const std::string path = InPath(k);
    for (auto _ : state) {
        // Opening, reading, freeing and closing are all inside the pass, so the figure covers the
        // whole job from file to block.
        HPXIO src = px6_OpenFileSource(path.c_str());
        HGLOBAL block = ReadKind(src, k);
        // A block can come back with an error set, so both are tested.
        if (!block || px6_GetLastError()) state.SkipWithError("read failed");
        GlobalFree(block);
        px6_CloseSource(src);
    }
    SetRate(state, kKinds[k].name);
}
BENCHMARK(BM_Px6Read)->DenseRange(0, kKindCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Px6Write(benchmark::State& state) {
    EnsureFiles();
    const int k = int(state.range(0));
    const std::string path = Path(std::string("out_px6.") + kKinds[k].ext);
    for (auto _ : state) {
        HPXIO d = px6_OpenFileDest(path.c_str(), FALSE);
        // The write goes to a real file that each pass replaces, so disk output is part of the
        // time.
        if (!WriteKind(d, k)) state.SkipWithError("write failed");
        px6_CloseDest(d);
    }
    SetRate(state, kKinds[k].name);
}
BENCHMARK(BM_Px6Write)->DenseRange(0, kKindCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime();

// std::system starts a shell that starts the tool, and both fall within the measured pass. A
// non-zero exit code marks the benchmark as failed.
void RunTool(benchmark::State& state, const std::string& cmd, const char* label) {
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("tool failed");
    SetRate(state, label);
}

// Indexed by k. The PCX and TGA readers appear twice because the same program handles both depths.
const char* const kNetpbmReaders[] = {"pcxtoppm", "pcxtoppm", "tgatoppm", "tgatoppm", "wbmptopbm"};
// The options fix the depth to match the kind, and -norle asks for TGA data without run-length
// coding.
const char* const kNetpbmWriters[] = {"ppmtopcx -24bit", "ppmtopcx -8bit", "ppmtotga -norle -rgb",
                                      "ppmtotga -norle -cmap", "pbmtowbmp"};
std::string ToolInput(int k) {
    // Matches the source to the depth of the kind; WBMP, with 1 bit, gets the PBM.
    return Path(kKinds[k].bits == 24 ? "in24.ppm" : kKinds[k].bits == 8 ? "in8.pgm" : "in1.pbm");
}

void BM_NetpbmRead(benchmark::State& state) {
    EnsureFiles();
    const int k = int(state.range(0));
    // The order of the redirections matters: standard output goes to /dev/null first, and the
    // error output then follows it there.
    RunTool(state, std::string("/usr/bin/") + kNetpbmReaders[k] + " " + InPath(k) + " > /dev/null 2>&1",
            kKinds[k].name);
}
BENCHMARK(BM_NetpbmRead)->DenseRange(0, kKindCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_NetpbmWrite(benchmark::State& state) {
    EnsureFiles();
    const int k = int(state.range(0));
    // The commands write to one shared output name, which is fine because the benchmarks run one
    // after another.
    RunTool(state,
            std::string("/usr/bin/") + kNetpbmWriters[k] + " " + ToolInput(k) + " > " + Path("out_netpbm") +
                " 2>/dev/null",
            kKinds[k].name);
}
BENCHMARK(BM_NetpbmWrite)->DenseRange(0, kKindCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ConvertRead(benchmark::State& state) {
    EnsureFiles();
    const int k = int(state.range(0));
    RunTool(state, "/usr/bin/convert " + InPath(k) + " ppm:/dev/null 2>/dev/null", kKinds[k].name);
}
BENCHMARK(BM_ConvertRead)->DenseRange(0, kKindCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ConvertWrite(benchmark::State& state) {
    EnsureFiles();
    const int k = int(state.range(0));
    // The 8-bit source is a grey PGM, so a palette type is requested explicitly to get a
    // colour-mapped file like px6's.
    const char* opts = kKinds[k].bits == 8 ? "-type Palette -compress None " : "-compress None ";
    RunTool(state,
            "/usr/bin/convert " + ToolInput(k) + " " + opts + kKinds[k].ext + ":" + Path("out_im") + " 2>/dev/null",
            kKinds[k].name);
}
BENCHMARK(BM_ConvertWrite)->DenseRange(0, kKindCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// ---- PNM: px6's bridge against a direct libnetpbm row loop ----

const char* const kPnmNames[] = {"ppm24", "pgm8"};
// Index 0 is the 24-bit PPM and 1 the 8-bit PGM, the same order as kPnmNames. Both files are
// written by EnsureFiles.
std::string PnmPath(int k) { return Path(k == 0 ? "in24.ppm" : "in8.pgm"); }

void BM_Px6PnmRead(benchmark::State& state) {
    EnsureFiles();
    const int k = int(state.range(0));
    for (auto _ : state) {
        HPXIO src = px6_OpenFileSource(PnmPath(k).c_str());
        DWORD w, h;
        // The depth asked for equals that of the file, so 24 goes with the PPM and 8 with the PGM.
        HGLOBAL block = px6_ReadPNM(src, &w, &h, k == 0 ? 24 : 8, 0);
        if (!block || px6_GetLastError()) state.SkipWithError("read failed");
        GlobalFree(block);
        px6_CloseSource(src);
    }
    SetRate(state, kPnmNames[k]);
}
BENCHMARK(BM_Px6PnmRead)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Px6PnmWrite(benchmark::State& state) {
    EnsureFiles();
    const int k = int(state.range(0));
    for (auto _ : state) {
        HPXIO d = px6_OpenFileDest(Path("out_px6.pnm").c_str(), FALSE);
        // Both branches pass tightly packed rows and 255 as the largest sample value; a result of
        // zero means failure.
        const DWORD n = k == 0 ? px6_WritePNM(d, Pic().rgb.data(), kSide, kSide, 24, 3 * kSide, 255, 0)
                               : px6_WritePNM(d, Pic().idx.data(), kSide, kSide, 8, kSide, 255, 0);
        if (!n) state.SkipWithError("write failed");
        px6_CloseDest(d);
    }
    SetRate(state, kPnmNames[k]);
}
BENCHMARK(BM_Px6PnmWrite)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same work straight on libnetpbm: header, rows into netpbm's row type,
// converted to and from bytes.
void BM_LibnetpbmRead(benchmark::State& state) {
    EnsureFiles();
    const int k = int(state.range(0));
    // libnetpbm wants this call before its other functions; the name appears in its messages.
    pm_init("bench", 0);
    for (auto _ : state) {
        // A fresh zero-filled block per image, as a reader hands back.
        std::vector<BYTE> out((k == 0 ? 3 : 1) * size_t(kSide) * kSide);
        FILE* f = std::fopen(PnmPath(k).c_str(), "rb");
        int cols, rows, format;
        xelval maxval;
        // Reads the header and leaves the file at the first row. The row readers need the maxval
        // and format found here.
        pnm_readpnminit(f, &cols, &rows, &maxval, &format);
        if (k == 0) {
            // The row type holds samples wider than a byte, so rows are read into this buffer
            // first and then narrowed.
            pixel* row = ppm_allocrow(cols);
            for (int y = 0; y < rows; ++y) {
                ppm_readppmrow(f, row, cols, maxval, format);
                // The offset uses the width from the file, which matches the size of the output
                // because EnsureFiles wrote these files with kSide columns and rows.
                BYTE* o = &out[size_t(y) * cols * 3];
                for (int x = 0; x < cols; ++x) {
                    // The cast loses nothing, because the files were written with a largest value
                    // of 255.
                    o[3 * x] = BYTE(PPM_GETR(row[x]));
                    o[3 * x + 1] = BYTE(PPM_GETG(row[x]));
                    o[3 * x + 2] = BYTE(PPM_GETB(row[x]));
                }
            }
            // Rows from ppm_allocrow must go back through ppm_freerow, and those of the grey
            // branch through pgm_freerow.
            ppm_freerow(row);
        } else {
            gray* row = pgm_allocrow(cols);
            for (int y = 0; y < rows; ++y) {
                pgm_readpgmrow(f, row, cols, maxval, format);
                BYTE* o = &out[size_t(y) * cols];
                for (int x = 0; x < cols; ++x) o[x] = BYTE(row[x]);
            }
            pgm_freerow(row);
        }
        std::fclose(f);
        benchmark::DoNotOptimize(out.data());
    }
    SetRate(state, kPnmNames[k]);
}
BENCHMARK(BM_LibnetpbmRead)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibnetpbmWrite(benchmark::State& state) {
    EnsureFiles();
    const int k = int(state.range(0));
    pm_init("bench", 0);
    for (auto _ : state) {
        FILE* f = std::fopen(Path("out_direct.pnm").c_str(), "wb");
        if (k == 0) {
            // The header has to precede the rows. The final 0 here and in the row calls selects
            // the binary form instead of plain text.
            ppm_writeppminit(f, kSide, kSide, 255, 0);
            // One row buffer is allocated per pass and reused for each of the 4096 rows.
            pixel* row = ppm_allocrow(kSide);
            for (DWORD y = 0; y < kSide; ++y) {
                const BYTE* s = &Pic().rgb[size_t(y) * kSide * 3];
                for (DWORD x = 0; x < kSide; ++x) PPM_ASSIGN(row[x], s[3 * x], s[3 * x + 1], s[3 * x + 2]);
                ppm_writeppmrow(f, row, kSide, 255, 0);
            }
            ppm_freerow(row);
        } else {
            pgm_writepgminit(f, kSide, kSide, 255, 0);
            gray* row = pgm_allocrow(kSide);
            for (DWORD y = 0; y < kSide; ++y) {
                const BYTE* s = &Pic().idx[size_t(y) * kSide];
                // Widens each byte to netpbm's grey type, the reverse of the narrowing in the read
                // loop.
                for (DWORD x = 0; x < kSide; ++x) row[x] = s[x];
                pgm_writepgmrow(f, row, kSide, 255, 0);
            }
            pgm_freerow(row);
        }
        // Closing flushes the remaining output inside the timed pass, as px6_CloseDest is also
        // timed in the px6 writer.
        std::fclose(f);
    }
    SetRate(state, kPnmNames[k]);
}
BENCHMARK(BM_LibnetpbmWrite)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
