// Decode and encode of a 4000 x 3000 RGB JPEG (quality 90, 4:2:0) through
// our line reader and writer against djpeg and cjpeg on the same file, timed
// in alternation in the same run; megapixels per second and their ratio.
// The tools run as processes (start-up included: a few milliseconds of a
// pass of about 100); cjpeg also parses its PPM input, where our writer
// takes the pixels from memory. A second pair measures libjpeg called
// directly in this process, so that the ratio shows what our glue adds.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "paired_timing.h"
#include "px6.h"
#include "test_images.h"

namespace {

constexpr DWORD kWidth = 4000;
constexpr DWORD kHeight = 3000;
constexpr double kMegapixels = kWidth * double(kHeight) / 1e6;

std::string g_dir, g_ppm, g_jpeg;
std::vector<uint8_t> g_pixels;

bool HaveTools() { return access("/usr/bin/djpeg", X_OK) == 0 && access("/usr/bin/cjpeg", X_OK) == 0; }

// The photo-like test image as PPM and as JPEG.
bool MakeFiles() {
    char pattern[] = "/tmp/px6_jpeg_bench_XXXXXX";
    if (!mkdtemp(pattern)) return false;
    g_dir = pattern;
    g_ppm = g_dir + "/in.ppm";
    g_jpeg = g_dir + "/in.jpg";
    g_pixels = px_bench::GradientRgbImage(kWidth, kHeight);
    FILE* f = fopen(g_ppm.c_str(), "wb");
    if (!f) return false;
    fprintf(f, "P6\n%u %u\n255\n", unsigned(kWidth), unsigned(kHeight));
    fwrite(g_pixels.data(), 1, g_pixels.size(), f);
    fclose(f);
    const std::string cmd = "/usr/bin/cjpeg -quality 90 -sample 2x2 -outfile '" + g_jpeg + "' '" + g_ppm + "'";
    return std::system(cmd.c_str()) == 0;
}

// Our decode: file source, line reader, every row.
bool Px6Decode(std::vector<BYTE>& row) {
    HPXIO src = px6_OpenFileSource(g_jpeg.c_str());
    DWORD w = 0, h = 0, index = 0;
    JpegReadHandle* r = px6_InitReadJPGLines(src, &w, &h, 24, 0);
    bool ok = r != nullptr;
    if (ok) {
        row.resize(size_t(w) * 3);
        for (DWORD y = 0; y < h && ok; ++y) ok = px6_ReadNextJPGLine(r, row.data(), &index);
        ok = px6_DestroyReadJPGLines(r) && ok;
    }
    px6_CloseSource(src);
    return ok;
}

bool DjpegDecode() {
    const std::string cmd = "/usr/bin/djpeg -pnm -outfile /dev/null '" + g_jpeg + "'";
    return std::system(cmd.c_str()) == 0;
}

// libjpeg called directly over stdio, the same rows: what our glue adds.
bool PlainLibjpegDecode(std::vector<BYTE>& row) {
    FILE* f = fopen(g_jpeg.c_str(), "rb");
    if (!f) return false;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    row.resize(size_t(cinfo.output_width) * 3);
    JSAMPROW p = row.data();
    while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, &p, 1);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    fclose(f);
    return true;
}

bool PlainLibjpegEncode() {
    FILE* f = fopen("/dev/null", "wb");
    if (!f) return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    for (DWORD y = 0; y < kHeight; ++y) {
        JSAMPROW p = g_pixels.data() + size_t(y) * kWidth * 3;
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    fclose(f);
    return true;
}

// Our encode: the whole buffer into a counting sink.
bool Px6Encode() {
    HPXIO dest = px6_OpenNullDest(0);
    DWORD size = px6_WriteJPG(dest, g_pixels.data(), kWidth, kHeight, 24, kWidth * 3, 90, nullptr, 0);
    px6_CloseDest(dest);
    return size != 0;
}

bool CjpegEncode() {
    const std::string cmd = "/usr/bin/cjpeg -quality 90 -sample 2x2 -outfile /dev/null '" + g_ppm + "'";
    return std::system(cmd.c_str()) == 0;
}

// One pass of each per iteration, order alternating, timed apart.
template <typename Ours, typename Peer>
void Paired(benchmark::State& state, Ours&& ours, Peer&& peer) {
    if (!HaveTools()) {
        state.SkipWithError("djpeg/cjpeg are not installed");
        return;
    }
    px_bench::RunPaired(state, kMegapixels, ours, peer);
}

void BM_DecodePx6VsDjpeg(benchmark::State& state) {
    std::vector<BYTE> row;
    Paired(state, [&] { return Px6Decode(row); }, DjpegDecode);
}

void BM_EncodePx6VsCjpeg(benchmark::State& state) { Paired(state, Px6Encode, CjpegEncode); }

void BM_DecodePx6VsPlainLibjpeg(benchmark::State& state) {
    std::vector<BYTE> row, row2;
    Paired(state, [&] { return Px6Decode(row); }, [&] { return PlainLibjpegDecode(row2); });
}

void BM_EncodePx6VsPlainLibjpeg(benchmark::State& state) { Paired(state, Px6Encode, PlainLibjpegEncode); }

BENCHMARK(BM_DecodePx6VsDjpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Repetitions(3);
BENCHMARK(BM_EncodePx6VsCjpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Repetitions(3);
BENCHMARK(BM_DecodePx6VsPlainLibjpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Repetitions(3);
BENCHMARK(BM_EncodePx6VsPlainLibjpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Repetitions(3);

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
