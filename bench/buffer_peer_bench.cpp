// Per-pixel buffer operations on 4096 x 4096 RGBA bytes against OpenCV
// (single thread) in the same run: px6_HorizontalFlipImage in place against
// cv::flip, px6_SplitImage into four planes against cv::split, and
// px6_IntegerToFloatingPoint to floats against Mat::convertTo; each with
// SIMD on and off.
#include "bench_peer.h"

#include "px6.h"

#ifdef PX6_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {

using namespace pxbench;

// Runs one of three operations over a shared random image, first through OpenCV for the peer rate
// and then through px6 in the reported loop. The image and planes are created once and reused, so
// an in-place flip leaves its result for the next run. The SIMD switch is library-wide: it is set
// after the peer measurement and turned on again at the end.
struct Images {
    Images() : rgba(RandomBytes(size_t{kPixels} * 4, 7)), planes(4, std::vector<unsigned char>(kPixels)) {}
    std::vector<unsigned char> rgba;
    std::vector<std::vector<unsigned char>> planes;
    std::vector<float> floats;
};

Images& Shared() {
    static Images images;
    return images;
}

enum Op { kFlip, kSplit, kToFloat };

// Gives the peer's rate, or 0 when built without OpenCV, in which case RunAndReport leaves out the
// peer counters.
double PeerMps(Op op) {
#ifdef PX6_HAVE_OPENCV
    cv::setNumThreads(1);
    Images& img = Shared();
    cv::Mat m(kSide, kSide, CV_8UC4, img.rgba.data());
    switch (op) {
        // Flip code 1 mirrors left to right. One warm-up and five timed runs make six flips, so
        // the image ends as it began.
        case kFlip: return MeasureMps(kPixels, [&] { cv::flip(m, m, 1); });
        case kSplit: {
            std::vector<cv::Mat> out;
            // These headers wrap the existing planes without copying, and since size and type
            // already match, cv::split writes straight into them.
            for (auto& p : img.planes) out.emplace_back(kSide, kSide, CV_8UC1, p.data());
            return MeasureMps(kPixels, [&] { cv::split(m, out.data()); });
        }
        case kToFloat: {
            cv::Mat f(kSide, kSide, CV_32FC4);
            return MeasureMps(kPixels, [&] { m.convertTo(f, CV_32F, 1.0 / 255.0); });
        }
    }
#endif
    (void)op;
    return 0;
}

void BM_BufferOp(benchmark::State& state) {
    px6_Initialize(nullptr);
    const auto op = static_cast<Op>(state.range(0));
    const double peer = PeerMps(op);
    px6_EnableSIMDFunctions(state.range(1) != 0);
    Images& img = Shared();
    // Allocated before timing and just for this operation, as the floats take 256 MiB.
    if (op == kToFloat) img.floats.resize(size_t{kPixels} * 4);
    void* planes[4] = {img.planes[0].data(), img.planes[1].data(), img.planes[2].data(), img.planes[3].data()};
    RunAndReport(state, kPixels, peer, [&] {
        BOOL ok = FALSE;
        switch (op) {
            case kFlip: ok = px6_HorizontalFlipImage(img.rgba.data(), kSide, kSide, 4, kSide * 4, 0); break;
            case kSplit: ok = px6_SplitImage(img.rgba.data(), kSide, kSide, 4, kSide * 4, planes, kSide, 0); break;
            case kToFloat:
                // The float stride is 16384 elements, not bytes; the factor maps 255 to 1.0, as in
                // the peer.
                ok = px6_IntegerToFloatingPoint(img.rgba.data(), kSide, kSide, 4, kSide * 4, img.floats.data(),
                                                kSide * 4, 1.0 / 255.0, 0);
                break;
        }
        if (!ok) state.SkipWithError("px6 operation failed");
        benchmark::DoNotOptimize(img.rgba.data());
    });
    px6_EnableSIMDFunctions(TRUE);
}
BENCHMARK(BM_BufferOp)
    ->ArgNames({"op", "simd"})
    ->Args({kFlip, 1})
    ->Args({kFlip, 0})
    ->Args({kSplit, 1})
    ->Args({kSplit, 0})
    ->Args({kToFloat, 1})
    ->Args({kToFloat, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
