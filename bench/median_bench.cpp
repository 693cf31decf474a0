// Median and hulling (px6_DespeckleImage) throughput in megapixels per second, peers measured
// in the same run:
//   px6_MedianFilterImage on a 4096 x 4096 8-bit gray image at k = 3, 5, 9,
//     15 against cv::medianBlur, both single thread;
//   the double median (2048 x 2048, k = 3) on the pool with 8 jobs against
//     the calling thread alone (x_peer is then the scaling);
//   px6_DespeckleImage on a 2048 x 2048 gray image against ImageMagick's
//     `/usr/bin/convert -despeckle` on the same image as a PGM file (the
//     tool's figure includes reading and writing the file).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_peer.h"
#include "paired_timing.h"
#include "px6.h"
#include "temp_dir.h"

#ifdef PX6_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr DWORD kSide = pxbench::kSide;
constexpr uint64_t kPixels = pxbench::kPixels;
constexpr DWORD kSingle = 0x1 | PX6_FILTER_NO_THREADS;

// Noise smoothed along the rows, so that windows hold both runs of close
// values and jumps.
std::vector<unsigned char> GrayImage(DWORD side) {
    std::vector<unsigned char> v = pxbench::RandomBytes(size_t{side} * side, 5);
    for (size_t i = 1; i < v.size(); ++i) v[i] = static_cast<unsigned char>((v[i] + v[i - 1] * 3) / 4);
    return v;
}

const std::vector<unsigned char>& Gray() {
    static const std::vector<unsigned char> img = GrayImage(kSide);
    return img;
}

void BM_Median8Bit(benchmark::State& state) {
    const std::vector<unsigned char>& src = Gray();
    std::vector<unsigned char> dst(src.size());
    const auto k = static_cast<DWORD>(state.range(0));
    double peer = 0;
#ifdef PX6_HAVE_OPENCV
    cv::setNumThreads(1);
    cv::Mat in(kSide, kSide, CV_8UC1, const_cast<unsigned char*>(src.data())), out;
    peer = pxbench::MeasureMps(kPixels, [&] { cv::medianBlur(in, out, static_cast<int>(k)); }, 2);
#endif
    pxbench::RunAndReport(state, kPixels, peer, [&] {
        if (!px6_MedianFilterImage(src.data(), kSide, kSide, 1, kSide, dst.data(), kSide, k, 0, kSingle))
            state.SkipWithError("px6_MedianFilterImage failed");
    });
}
BENCHMARK(BM_Median8Bit)->Arg(3)->Arg(5)->Arg(9)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr DWORD kDoubleSide = 2048;

void BM_MedianDoublePool8(benchmark::State& state) {
    std::vector<double> src(size_t{kDoubleSide} * kDoubleSide), dst(src.size());
    const std::vector<unsigned char> bytes = GrayImage(kDoubleSide);
    for (size_t i = 0; i < src.size(); ++i) src[i] = bytes[i] / 7.0;
    px6_Initialize(nullptr);
    px6_SetWorkerThreadCount(8);
    const uint64_t pixels = uint64_t{kDoubleSide} * kDoubleSide;
    const double single = pxbench::MeasureMps(pixels, [&] {
        px6_MedianFilterImage(src.data(), kDoubleSide, kDoubleSide, 1, kDoubleSide, dst.data(), kDoubleSide, 3, 0,
                              0x400 | kSingle);
    }, 1);
    pxbench::RunAndReport(state, pixels, single, [&] {
        if (!px6_MedianFilterImage(src.data(), kDoubleSide, kDoubleSide, 1, kDoubleSide, dst.data(), kDoubleSide, 3,
                                   0, 0x401))
            state.SkipWithError("px6_MedianFilterImage failed");
    });
    px6_SetWorkerThreadCount(4);
}
BENCHMARK(BM_MedianDoublePool8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

constexpr DWORD kHullSide = 2048;

void BM_DespeckleImage(benchmark::State& state) {
    const std::vector<unsigned char> src = GrayImage(kHullSide);
    std::vector<unsigned char> img = src;
    static const std::string dir = px_bench::MakeTempDir("median_bench");
    const std::string in = dir + "/in.pgm", out = dir + "/out.pgm";
    {
        std::ofstream f(in, std::ios::binary);
        f << "P5\n" << kHullSide << " " << kHullSide << "\n255\n";
        f.write(reinterpret_cast<const char*>(src.data()), static_cast<std::streamsize>(src.size()));
    }
    const std::string command = "/usr/bin/convert " + in + " -despeckle " + out + " 2>/dev/null";
    const double megapixels = double(kHullSide) * kHullSide / 1e6;
    px_bench::RunPaired(
        state, megapixels,
        [&] {
            img = src;
            return px6_DespeckleImage(img.data(), kHullSide, kHullSide, 1, kHullSide, 0x1) != FALSE;
        },
        [&] { return std::system(command.c_str()) == 0; });
    std::remove(in.c_str());
    std::remove(out.c_str());
}
BENCHMARK(BM_DespeckleImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
