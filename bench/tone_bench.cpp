// Tone and colour-adjustment throughput on a 4096 x 4096 8-bit image, in
// megapixels per second, single thread, with OpenCV's counterpart measured
// in the same run when it is found (PX6_HAVE_OPENCV): brightness/contrast
// and gamma (table building included) against cv::LUT with the same table,
// equalisation of one channel against cv::equalizeHist, saturation against
// cv::transform with the same 3 x 3 matrix, and vibrance and red eye against
// a cv::cvtColor HSV round trip.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "bench_peer.h"
#include "colour/colour_adjust.h"
#include "colour/tone_curves.h"
#include "px6.h"

#ifdef PX6_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using pxbench::kPixels;
using pxbench::kSide;

using Images = pxbench::RandomRgbGray;

Images& Shared() { return pxbench::SharedImages<Images>(); }

enum Op { kBrightnessContrast, kGamma, kEqualize, kSaturation, kVibrance, kRedEye };

constexpr double kBrightness = 0.1, kContrast = 0.3, kGammaValue = 1.8, kSaturationValue = 1.4;

// The peer's run of an operation, or an empty function without OpenCV.
// Its tables and matrices are made once, outside the timed runs.
struct Peer {
    std::function<void()> run;
#ifdef PX6_HAVE_OPENCV
    cv::Mat lut, out, hsv;
    cv::Matx33f matrix;
#endif
};

void MakePeer(int op, Peer& peer) {
#ifdef PX6_HAVE_OPENCV
    cv::setNumThreads(1);
    Images& img = Shared();
    cv::Mat rgb(kSide, kSide, CV_8UC3, img.rgb.data());
    cv::Mat gray(kSide, kSide, CV_8UC1, img.gray.data());
    switch (op) {
        case kBrightnessContrast:
        case kGamma:
            peer.lut.create(1, 256, CV_8UC1);
            if (op == kGamma)
                px::BuildGammaTable(kGammaValue, peer.lut.ptr<uint8_t>());
            else
                px::BuildLinearToneTable(kBrightness, kContrast, 2, peer.lut.ptr<uint8_t>());
            peer.run = [&peer, rgb]() mutable { cv::LUT(rgb, peer.lut, rgb); };
            break;
        case kEqualize: peer.run = [&peer, gray] { cv::equalizeHist(gray, peer.out); }; break;
        case kSaturation: {
            const double s = kSaturationValue;
            const double w[3] = {(1 - s) * px::kSaturationWeightR, (1 - s) * px::kSaturationWeightG,
                                 (1 - s) * px::kSaturationWeightB};
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) peer.matrix(r, c) = static_cast<float>(w[c] + (r == c ? s : 0.0));
            peer.run = [&peer, rgb]() mutable { cv::transform(rgb, rgb, peer.matrix); };
            break;
        }
        default:
            peer.run = [&peer, rgb]() mutable {
                cv::cvtColor(rgb, peer.hsv, cv::COLOR_RGB2HSV);
                cv::cvtColor(peer.hsv, rgb, cv::COLOR_HSV2RGB);
            };
    }
#else
    (void)op;
    (void)peer;
#endif
}

double Seconds(const std::function<void()>& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Tone(benchmark::State& state) {
    const int op = static_cast<int>(state.range(0));
    Peer peer;
    MakePeer(op, peer);
    Images& img = Shared();
    BYTE* rgb = img.rgb.data();
    const RECT all = {0, 0, static_cast<LONG>(kSide), static_cast<LONG>(kSide)};
    const std::function<void()> px6 = [&] {
        BOOL ok = FALSE;
        switch (op) {
            case kBrightnessContrast:
                ok = px6_AdjustBrightnessContrast(rgb, kSide, kSide, 3, kSide * 3, kBrightness, kContrast, 0, 2, 0);
                break;
            case kGamma: ok = px6_AdjustGamma(rgb, kSide, kSide, 3, kSide * 3, kGammaValue, 0); break;
            case kEqualize:
                ok = px6_HistogramEqualizeImage(img.gray.data(), kSide, kSide, 1, kSide, 0, 255, 1);
                break;
            case kSaturation: ok = px6_ModifyImageSaturation(rgb, kSide, kSide, 3, kSide * 3, kSaturationValue); break;
            case kVibrance: ok = px6_Vibrance(rgb, kSide, kSide, 3, kSide * 3, 0.5, 0); break;
            default: ok = px6_ApplyRedEyeFilter(rgb, kSide, kSide, &all, 40, 80); break;
        }
        if (!ok) state.SkipWithError("operation failed");
        benchmark::DoNotOptimize(rgb);
    };
    // px6 and the peer alternate, so that both see the same machine load.
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours += Seconds(px6);
        if (peer.run) theirs += Seconds(peer.run);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["MP/s"] = ours > 0 ? kPixels * runs / ours / 1e6 : 0;
    if (theirs > 0) {
        state.counters["peer_MP/s"] = kPixels * runs / theirs / 1e6;
        state.counters["x_peer"] = theirs / ours;
    }
}
BENCHMARK(BM_Tone)
    ->ArgName("op")
    ->Arg(kBrightnessContrast)
    ->Arg(kGamma)
    ->Arg(kEqualize)
    ->Arg(kSaturation)
    ->Arg(kVibrance)
    ->Arg(kRedEye)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
