// Resizes of 1-bit, palette and DIB images, Scale2x and deinterlacing,
// single thread: an 8192 x 8192 1-bit image to 2048 x 2048 gray by the box
// (source megapixels per second) next to cv::resize INTER_AREA on the same
// image unpacked to 8-bit; Scale2x of a 2048 x 2048 RGBA image next to
// memcpy of its output size; px6_ResizeDIB of a 4000 x 3000 24-bit DIB to
// half size; the deinterlace methods on a 4096 x 4096 RGBA image.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench_peer.h"
#include "px6.h"

#ifdef PX6_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr uint32_t kBitSide = 8192, kGraySide = 2048;

void OneBitToGray(benchmark::State& state) {
    static const std::vector<unsigned char> bits = pxbench::RandomBytes(size_t{kBitSide} / 8 * kBitSide, 1);
    std::vector<unsigned char> out(size_t{kGraySide} * kGraySide);
    double peer = 0;
#ifdef PX6_HAVE_OPENCV
    cv::setNumThreads(1);
    cv::Mat unpacked(kBitSide, kBitSide, CV_8UC1), small;
    for (uint32_t y = 0; y < kBitSide; ++y)
        for (uint32_t x = 0; x < kBitSide; ++x)
            unpacked.at<uint8_t>(y, x) = (bits[size_t{y} * (kBitSide / 8) + x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
    peer = pxbench::MeasureMps(uint64_t{kBitSide} * kBitSide, [&] {
        cv::resize(unpacked, small, cv::Size(kGraySide, kGraySide), 0, 0, cv::INTER_AREA);
    });
#endif
    pxbench::RunAndReport(state, uint64_t{kBitSide} * kBitSide, peer, [&] {
        px6_ResizeImage1To8Gray(bits.data(), kBitSide, kBitSide, kBitSide / 8, out.data(), kGraySide, kGraySide,
                                kGraySide, PX6_RESIZE_BOX, 1);
    });
}
BENCHMARK(OneBitToGray)->Unit(benchmark::kMillisecond)->UseRealTime();

void Scale2x(benchmark::State& state) {
    const uint32_t side = 2048;
    static const std::vector<unsigned char> src = pxbench::RandomBytes(size_t{side} * side * 4, 2);
    std::vector<unsigned char> dst(src.size() * 4), copy(src.size() * 4);
    // Peer: memcpy of the output size, reported in source pixels per second.
    const double peer = pxbench::MeasureMps(uint64_t{side} * side, [&] { std::memcpy(copy.data(), dst.data(), dst.size()); });
    pxbench::RunAndReport(state, uint64_t{side} * side, peer,
                          [&] { px6_ResizeScale2X(src.data(), side, side, side * 4, 4, dst.data(), side * 8, 0); });
}
BENCHMARK(Scale2x)->Unit(benchmark::kMillisecond)->UseRealTime();

void ResizeDib24(benchmark::State& state) {
    const uint32_t w = 4000, h = 3000, row = (w * 3 + 3) / 4 * 4;
    static std::vector<unsigned char> dib;
    if (dib.empty()) {
        dib = pxbench::RandomBytes(40 + size_t{row} * h, 3);
        BITMAPINFOHEADER hd{};
        hd.biSize = 40;
        hd.biWidth = w;
        hd.biHeight = h;
        hd.biPlanes = 1;
        hd.biBitCount = 24;
        hd.biCompression = BI_RGB;
        std::memcpy(dib.data(), &hd, 40);
    }
    pxbench::RunAndReport(state, uint64_t{w} * h, 0, [&] {
        HGLOBAL out = nullptr;
        px6_ResizeDIB(reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()), w / 2, h / 2, &out,
                      static_cast<DWORD>(state.range(0)), PX6_RESIZE_NO_THREADS);
        GlobalFree(out);
    });
}
BENCHMARK(ResizeDib24)->Arg(PX6_RESIZE_BILINEAR)->Arg(PX6_RESIZE_AREA)->Unit(benchmark::kMillisecond)->UseRealTime();

void Deinterlace(benchmark::State& state) {
    std::vector<unsigned char> image = pxbench::RandomBytes(size_t{pxbench::kPixels} * 4, 4);
    pxbench::RunAndReport(state, pxbench::kPixels, 0, [&] {
        px6_Deinterlace(image.data(), pxbench::kSide, pxbench::kSide, 4, pxbench::kSide * 4,
                        static_cast<DWORD>(state.range(0)));
    });
}
BENCHMARK(Deinterlace)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
