// Whole-image JPEG reading and the lossless quarter turn on a 4000 x 3000
// RGB JPEG (quality 90, 4:2:0): px6_ReadJPG into 24-bit rows against djpeg
// of the same file, and px6_JPGTransform rotate 90 against jpegtran -rotate
// 90, timed in alternation in the same run; megapixels per second and their
// ratio. The tools run as processes, so their start-up (a few milliseconds
// of a pass of about 100) is inside their figures.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "paired_timing.h"
#include "px6.h"
#include "test_images.h"

namespace {

constexpr DWORD kWidth = 4000;
constexpr DWORD kHeight = 3000;
constexpr double kMegapixels = kWidth * double(kHeight) / 1e6;

std::string g_dir, g_ppm, g_jpeg;

bool HaveTools() {
    return access("/usr/bin/djpeg", X_OK) == 0 && access("/usr/bin/cjpeg", X_OK) == 0 &&
           access("/usr/bin/jpegtran", X_OK) == 0;
}

// The photo-like test image as PPM and as JPEG.
bool MakeFiles() {
    char pattern[] = "/tmp/px6_jpeg_whole_bench_XXXXXX";
    if (!mkdtemp(pattern)) return false;
    g_dir = pattern;
    g_ppm = g_dir + "/in.ppm";
    g_jpeg = g_dir + "/in.jpg";
    const std::vector<uint8_t> pixels = px_bench::GradientRgbImage(kWidth, kHeight);
    FILE* f = fopen(g_ppm.c_str(), "wb");
    if (!f) return false;
    fprintf(f, "P6\n%u %u\n255\n", unsigned(kWidth), unsigned(kHeight));
    fwrite(pixels.data(), 1, pixels.size(), f);
    fclose(f);
    const std::string cmd = "/usr/bin/cjpeg -quality 90 -sample 2x2 -outfile '" + g_jpeg + "' '" + g_ppm + "'";
    return std::system(cmd.c_str()) == 0;
}

bool Px6ReadWhole() {
    HPXIO src = px6_OpenFileSource(g_jpeg.c_str());
    DWORD w = 0, h = 0;
    HGLOBAL block = px6_ReadJPG(src, &w, &h, 24, 0);
    px6_CloseSource(src);
    if (!block) return false;
    GlobalFree(block);
    return w == kWidth && h == kHeight;
}

bool DjpegDecode() {
    const std::string cmd = "/usr/bin/djpeg -pnm -outfile /dev/null '" + g_jpeg + "'";
    return std::system(cmd.c_str()) == 0;
}

bool Px6Rotate90() {
    HPXIO src = px6_OpenFileSource(g_jpeg.c_str());
    HPXIO dest = px6_OpenFileDest("/dev/null", FALSE);
    const BOOL ok = px6_JPGTransform(src, dest, PX6_JPGXFORM_ROT90);
    px6_CloseDest(dest);
    px6_CloseSource(src);
    return ok != FALSE;
}

bool JpegtranRotate90() {
    const std::string cmd = "/usr/bin/jpegtran -copy all -rotate 90 -outfile /dev/null '" + g_jpeg + "'";
    return std::system(cmd.c_str()) == 0;
}

// One pass of each per iteration, order alternating, timed apart.
template <typename Ours, typename Peer>
void Paired(benchmark::State& state, Ours&& ours, Peer&& peer) {
    if (!HaveTools()) {
        state.SkipWithError("djpeg/cjpeg/jpegtran are not installed");
        return;
    }
    px_bench::RunPaired(state, kMegapixels, ours, peer);
}

void BM_ReadJPGVsDjpeg(benchmark::State& state) { Paired(state, Px6ReadWhole, DjpegDecode); }
void BM_Rotate90VsJpegtran(benchmark::State& state) { Paired(state, Px6Rotate90, JpegtranRotate90); }

BENCHMARK(BM_ReadJPGVsDjpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Repetitions(3);
BENCHMARK(BM_Rotate90VsJpegtran)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (HaveTools() && !MakeFiles()) {
        fprintf(stderr, "cannot make the test files\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    if (!g_dir.empty()) {
        unlink(g_ppm.c_str());
        unlink(g_jpeg.c_str());
        rmdir(g_dir.c_str());
    }
    benchmark::Shutdown();
    return 0;
}
