// Morphology throughput on 4096 x 4096 images, in megapixels per second,
// next to OpenCV measured in the same run when it is installed (edges
// replicated, cv::setNumThreads(1)):
//   px6_MorphoDilation1Bit / px6_MorphoErosion1Bit with square elements of
//     ones (k = 3, 7) on packed rows against cv::dilate / cv::erode on the
//     unpacked 8-bit image, single thread;
//   px6_MorphoDilationGray / px6_MorphoErosionGray with flat squares
//     (k = 3, 7, 15) against cv::dilate / cv::erode, single thread;
//   the same on the pool with 8 jobs (x_peer is then the scaling against
//     our single-thread run).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_peer.h"
#include "px6.h"

#ifdef PX6_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Measures dilation and erosion on 1-bit and 8-bit images that are built once and shared by all
// the benchmarks here. Each benchmark first measures a reference rate, then hands it with our own
// call to pxbench::RunAndReport. The reference is OpenCV for the single-thread runs and our own
// unthreaded call for the pooled ones. Run1Bit and RunGray hide the choice of function, so the
// benchmarks differ only in element size, flags and reference.
constexpr DWORD kSide = pxbench::kSide;
// Eight pixels to a byte with no row padding, which is exact only while kSide is a multiple of 8.
constexpr DWORD kPackedStride = kSide / 8;
constexpr uint64_t kPixels = pxbench::kPixels;

// Holds the inputs and the output buffers together. The packed and unpacked images show the same
// picture, so both libraries work on equal content; the outputs are overwritten by each run.
struct Images {
    Images() : gray(pxbench::RandomBytes(size_t{kSide} * kSide, 5)), grayOut(gray.size()) {
        // Blobs rather than noise for the 1-bit image: a pixel is set where
        // a smoothed random field is above the middle.
        packed.assign(size_t{kPackedStride} * kSide, 0);
        packedOut.assign(packed.size(), 0);
        unpacked.assign(size_t{kSide} * kSide, 0);
        for (uint32_t y = 0; y < kSide; ++y)
            for (uint32_t x = 0; x < kSide; ++x) {
                const size_t i = size_t{y} * kSide + x;
                // Averages a pixel with the next one and the one below, and the modulo wraps the
                // last indices to the start. Values 200, 150 and 40 give 390 / 3 = 130, above 128,
                // so the pixel is set.
                const unsigned v = (gray[i] + gray[(i + 1) % gray.size()] + gray[(i + kSide) % gray.size()]) / 3;
                if (v > 128) {
                    // The leftmost pixel is the highest bit: x = 10 falls in byte 1 with mask 0x80
                    // >> 2 = 0x20.
                    packed[size_t{y} * kPackedStride + x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
                    unpacked[i] = 255;
                }
            }
    }
    // Members are initialised in this order, so gray must stay before grayOut, which takes its
    // size from it.
    std::vector<unsigned char> gray, grayOut, packed, packedOut, unpacked;
};

Images& Shared() {
    static Images images;
    return images;
}

// Parentheses matter here: k = 3 gives nine ones, while braces would make a list of the two
// values.
std::vector<INT> Ones(int k) { return std::vector<INT>(static_cast<size_t>(k) * k, 1); }

bool Run1Bit(bool dilate, const std::vector<INT>& e, int k, DWORD flags) {
    Images& img = Shared();
    return dilate ? px6_MorphoDilation1Bit(img.packed.data(), kSide, kSide, kPackedStride, img.packedOut.data(),
                                           kPackedStride, e.data(), k, k, flags)
                  : px6_MorphoErosion1Bit(img.packed.data(), kSide, kSide, kPackedStride, img.packedOut.data(),
                                          kPackedStride, e.data(), k, k, flags);
}

// Adds PX6_MORPHO_FLAT to whatever flags come in, so the single-thread and pooled runs ask for the
// same operation. The element is square, so k is passed once.
bool RunGray(bool dilate, const std::vector<INT>& e, int k, DWORD flags) {
    Images& img = Shared();
    return dilate ? px6_MorphoDilationGray(img.gray.data(), kSide, kSide, kSide, e.data(), k, img.grayOut.data(),
                                           kSide, flags | PX6_MORPHO_FLAT)
                  : px6_MorphoErosionGray(img.gray.data(), kSide, kSide, kSide, e.data(), k, img.grayOut.data(),
                                          kSide, flags | PX6_MORPHO_FLAT);
}

// Returns OpenCV's rate for the same operation, or 0 when it is not built in. The data is wrapped,
// not copied, and is only read.
double PeerMps(bool dilate, const unsigned char* data, int k) {
    double peer = 0;
#ifdef PX6_HAVE_OPENCV
    cv::setNumThreads(1);
    cv::Mat in(kSide, kSide, CV_8UC1, const_cast<unsigned char*>(data)), out;
    // A k x k rectangle of ones, the same shape that Ones builds for our calls.
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(k, k));
    peer = pxbench::MeasureMps(
        kPixels,
        [&] {
            if (dilate)
                cv::dilate(in, out, kernel, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
            else
                cv::erode(in, out, kernel, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
        },
        3);
#else
    (void)dilate, (void)data, (void)k;
#endif
    return peer;
}

template <bool Dilate>
void BM_Morpho1Bit(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    const std::vector<INT> e = Ones(k);
    // The peer gets the image with one byte per pixel, ours the packed one. Both rates count
    // pixels, not bytes, so they can be compared.
    const double peer = PeerMps(Dilate, Shared().unpacked.data(), k);
    pxbench::RunAndReport(state, kPixels, peer, [&] {
        if (!Run1Bit(Dilate, e, k, PX6_FILTER_NO_THREADS)) state.SkipWithError("1-bit morphology failed");
    });
}
// Name replaces the template spelling in the report, so dilation and erosion appear as separate
// plain names.
BENCHMARK_TEMPLATE(BM_Morpho1Bit, true)->Name("BM_Dilate1Bit")->Arg(3)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Morpho1Bit, false)->Name("BM_Erode1Bit")->Arg(3)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();

template <bool Dilate>
void BM_MorphoGray(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    const std::vector<INT> e = Ones(k);
    const double peer = PeerMps(Dilate, Shared().gray.data(), k);
    pxbench::RunAndReport(state, kPixels, peer, [&] {
        if (!RunGray(Dilate, e, k, PX6_FILTER_NO_THREADS)) state.SkipWithError("gray morphology failed");
    });
}
BENCHMARK_TEMPLATE(BM_MorphoGray, true)
    ->Name("BM_DilateGray")
    ->Arg(3)
    ->Arg(7)
    ->Arg(15)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_MorphoGray, false)
    ->Name("BM_ErodeGray")
    ->Arg(3)
    ->Arg(7)
    ->Arg(15)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// x_peer here is the scaling: pooled MP/s over our single-thread MP/s.
template <bool Gray>
void BM_MorphoPool8(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    const std::vector<INT> e = Ones(k);
    px6_Initialize(nullptr);
    px6_SetWorkerThreadCount(8);
    // Only dilation is run on the pool. The flags alone decide the threading:
    // PX6_FILTER_NO_THREADS gives the reference and 0 leaves the pool in use.
    const auto run = [&](DWORD flags) { return Gray ? RunGray(true, e, k, flags) : Run1Bit(true, e, k, flags); };
    // Taken on the same data and element as the pooled run, so the quotient shows the threading
    // alone: 400 MP/s here and 2400 on the pool would be a scaling of 6.
    const double single = pxbench::MeasureMps(kPixels, [&] { run(PX6_FILTER_NO_THREADS); }, 3);
    pxbench::RunAndReport(state, kPixels, single, [&] {
        if (!run(0)) state.SkipWithError("pooled morphology failed");
    });
    // The count belongs to the library, not to this benchmark, so it is set to 4 here, or later
    // benchmarks would run with 8.
    px6_SetWorkerThreadCount(4);
}
BENCHMARK_TEMPLATE(BM_MorphoPool8, true)->Name("BM_DilateGrayPool8")->Arg(7)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_MorphoPool8, false)->Name("BM_Dilate1BitPool8")->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
