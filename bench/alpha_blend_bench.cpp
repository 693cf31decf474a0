// px6_AlphaBlendRGBA of a 4096 x 4096 RGBA source onto an RGBA and an RGB
// destination, 1 and 8 jobs, SIMD on and off, with the ratio to the same
// blend written with OpenCV's arithmetic (single thread) in the same run.
#include "bench_peer.h"

#include "px6.h"

#ifdef PX6_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {

using namespace pxbench;

// Times px6_AlphaBlendRGBA and compares it with the same blend done in OpenCV. BM_AlphaBlendRGBA
// gets the peer's rate from PeerMps before its own timing starts, then passes it to RunAndReport
// with the call to measure. Both blends write into the destinations held by Shared(), so a run
// starts from the pixels the previous one left. Without OpenCV the peer rate is 0.
struct Images {
    Images()
        : source(RandomBytes(size_t{kPixels} * 4, 3)),
          rgba(RandomBytes(size_t{kPixels} * 4, 4)),
          rgb(RandomBytes(size_t{kPixels} * 3, 5)) {}
    std::vector<unsigned char> source, rgba, rgb;
};

Images& Shared() {
    // Built on the first call and then reused, so the large buffers are filled once for all cases.
    static Images images;
    return images;
}

// d = (s*A + d*(255 - A)) / 255 per channel with OpenCV's arithmetic.
double PeerMps(int channels) {
#ifdef PX6_HAVE_OPENCV
    cv::setNumThreads(1);
    Images& img = Shared();
    // These Mats are headers over the shared vectors, so no pixels are copied and the blend works
    // in place.
    cv::Mat src(kSide, kSide, CV_8UC4, img.source.data());
    cv::Mat dst(kSide, kSide, channels == 4 ? CV_8UC4 : CV_8UC3, channels == 4 ? img.rgba.data() : img.rgb.data());
    cv::Mat colour, alpha, inverse, t1, t2;
    const int toColour[] = {0, 0, 1, 1, 2, 2};
    // Pairs of source and destination channel: alpha, channel 3, is spread over the colour
    // channels. The call below passes channels as the number of pairs, so an RGB destination uses
    // only the first three.
    const int toAlpha[] = {3, 0, 3, 1, 3, 2, 3, 3};
    return MeasureMps(
        kPixels,
        [&] {
            alpha.create(kSide, kSide, CV_MAKETYPE(CV_8U, channels));
            cv::mixChannels(&src, 1, &alpha, 1, toAlpha, channels);
            if (channels == 3) {
                colour.create(kSide, kSide, CV_8UC3);
                cv::mixChannels(&src, 1, &colour, 1, toColour, 3);
            } else {
                colour = src;
            }
            cv::subtract(cv::Scalar::all(255), alpha, inverse);
            // Products reach 255 * 255 = 65025, which needs 16 bits. The two weights add up to
            // 255, so the sum of both products also stays within 65025.
            cv::multiply(colour, alpha, t1, 1.0, CV_16U);
            cv::multiply(dst, inverse, t2, 1.0, CV_16U);
            cv::add(t1, t2, t1);
            // With s = 200, d = 100 and A = 51 the sum is 10200 + 20400 = 30600, which gives 120.
            // The destination already has this size and type, so its buffer is reused.
            t1.convertTo(dst, CV_8U, 1.0 / 255.0);
        },
        3);
#else
    (void)channels;
    return 0;
#endif
}

// Arguments: destination channels, opacity in percent, jobs, SIMD on/off.
void BM_AlphaBlendRGBA(benchmark::State& state) {
    px6_Initialize(nullptr);
    const auto channels = static_cast<DWORD>(state.range(0));
    const double opacity = static_cast<double>(state.range(1)) / 100.0;
    px6_SetWorkerThreadCount(static_cast<DWORD>(state.range(2)));
    const double peer = PeerMps(static_cast<int>(channels));
    px6_EnableSIMDFunctions(state.range(3) != 0);
    Images& img = Shared();
    BYTE* dst = channels == 4 ? img.rgba.data() : img.rgb.data();
    RunAndReport(state, kPixels, peer, [&] {
        if (!px6_AlphaBlendRGBA(dst, kSide, kSide, channels, kSide * channels, img.source.data(), kSide, kSide,
                                kSide * 4, 0, 0, opacity, 0, 0))
            state.SkipWithError("px6_AlphaBlendRGBA failed");
        benchmark::DoNotOptimize(dst);
    });
    // The switch outlives this function, so it is turned on again for whatever runs next.
    px6_EnableSIMDFunctions(TRUE);
}
BENCHMARK(BM_AlphaBlendRGBA)
    ->ArgNames({"channels", "opacity%", "jobs", "simd"})
    ->Args({4, 100, 1, 1})
    ->Args({4, 100, 8, 1})
    ->Args({4, 100, 1, 0})
    ->Args({3, 100, 1, 1})
    ->Args({3, 100, 8, 1})
    ->Args({3, 100, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
