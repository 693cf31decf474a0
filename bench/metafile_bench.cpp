// Metafiles: writing a 4000 x 3000 image as EMF and as placeable WMF and
// reading it back, against memcpy of the image's DIB bytes; and playback of
// a WMF of 10,000 shapes (tests/data/metafile/many.wmf) against libwmf's
// wmf2gd on the same file, both to 400 x 300 pixels. Each pair is timed in
// alternation in the same run (paired_timing.h).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "paired_timing.h"
#include "temp_dir.h"
#include "px6.h"

namespace {

// Times two kinds of metafile work, each against a peer through px_bench::RunPaired. The round
// trip writes a generated image to a file and reads it back at full size, with a memory copy as
// its yardstick. The playback draws a stored fixture at a small size, with an external tool as its
// peer. Both keep their files in one temporary folder, made on first use.
constexpr DWORD kWidth = 4000, kHeight = 3000;

const std::string& Folder() {
    static const std::string dir = px_bench::MakeTempDir("px6-metafile-bench");
    return dir;
}

std::vector<uint8_t> Image() {
    std::vector<uint8_t> px(static_cast<size_t>(kWidth) * kHeight * 3);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
    return px;
}

void WriteAndReadBack(benchmark::State& state, DWORD kind) {
    const std::vector<uint8_t> rgb = Image();
    const std::string path = Folder() + (kind == PX6_METAFILE_EMF ? "/big.emf" : "/big.wmf");
    // DIB rows are padded to a multiple of 4 bytes. Here 12,000 is already one, so the total is
    // 36,000,000; a width of 4001 would need 12,003 bytes and take 12,004.
    const size_t dibBytes = static_cast<size_t>((kWidth * 3 + 3) & ~3u) * kHeight;
    std::vector<uint8_t> from(dibBytes, 1), to(dibBytes);
    px_bench::RunPaired(
        state, kWidth * kHeight / 1e6,
        [&] {
            HPXIO dest = px6_OpenFileDest(path.c_str(), FALSE);
            if (!dest) return false;
            const DWORD size = px6_WriteRGBToMetafile(dest, rgb.data(), kWidth, kHeight, kWidth * 3, kind, 0);
            // The file must be closed before px6_ReadMetafile opens it again by name.
            px6_CloseDest(dest);
            DWORD w = 0, h = 0;
            HGLOBAL block = px6_ReadMetafile(path.c_str(), &w, &h, kWidth, kHeight, 0, PX6_METAFILE_SIZE);
            if (!block) return false;
            GlobalFree(block);
            // A file left by an earlier pass could still be read after a failed write, so the
            // written size is checked as well as the block.
            return size != 0;
        },
        [&] {
            std::memcpy(to.data(), from.data(), dibBytes);
            // Makes the copy count as used, so the compiler cannot drop it.
            benchmark::DoNotOptimize(to.data());
            return true;
        });
}

void BM_WriteReadEmf(benchmark::State& state) { WriteAndReadBack(state, PX6_METAFILE_EMF); }
void BM_WriteReadPlaceableWmf(benchmark::State& state) { WriteAndReadBack(state, PX6_METAFILE_PLACEABLE_WMF); }

void BM_PlayWmf10000Shapes(benchmark::State& state) {
    // __FILE__ is fixed when compiling, so the source tree must still be there at run time:
    // /src/bench/metafile_bench.cpp leads to /src/bench/../tests/data/metafile/many.wmf.
    std::string wmf = __FILE__;  // the fixture beside this program's source
    wmf = wmf.substr(0, wmf.find_last_of('/')) + "/../tests/data/metafile/many.wmf";
    const std::string png = Folder() + "/many.png";
    if (std::system("test -x /usr/bin/wmf2gd") != 0) {
        state.SkipWithError("needs wmf2gd (libwmf-bin)");
        return;
    }
    const std::string cmd = "/usr/bin/wmf2gd --maxwidth=400 --maxheight=300 --maxsize -o " + png + " " + wmf +
                            " >/dev/null 2>&1";
    px_bench::RunPaired(
        state, 400 * 300 / 1e6,
        [&] {
            DWORD w = 0, h = 0;
            HGLOBAL block = px6_ReadMetafile(wmf.c_str(), &w, &h, 400, 300, 0xFFFFFF, PX6_METAFILE_SIZE);
            if (!block) return false;
            GlobalFree(block);
            return true;
        },
        [&] { return std::system(cmd.c_str()) == 0; });
}

}  // namespace

BENCHMARK(BM_WriteReadEmf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteReadPlaceableWmf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlayWmf10000Shapes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
