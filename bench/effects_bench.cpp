// Effect throughput in megapixels per second, single thread (the worker
// pool is not started), with OpenCV's counterpart measured in the same run
// when it is found (PX6_HAVE_OPENCV, PX6_HAVE_XPHOTO):
//   invert of 4096 x 4096 RGB        against cv::bitwise_not
//   colour balance                   against cv::LUT with the same tables
//   mosaic, cells of 8               against cv::resize INTER_AREA, then INTER_NEAREST
//   emboss of a 4096 x 4096 height map against cv::filter2D with a 3 x 3 kernel
//   oil paint, radius 4, 20 levels   against cv::xphoto::oilPainting (size 4)
//   drop shadow of 1024 x 1024 RGBA  against the alpha placed, cv::GaussianBlur
//                                    and the image copied over it
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "bench_peer.h"
#include "px6.h"
#include "render/effects/tonal_effects.h"

#ifdef PX6_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef PX6_HAVE_XPHOTO
#include <opencv2/xphoto.hpp>
#endif

namespace {

using pxbench::kPixels;
using pxbench::kSide;

constexpr uint32_t kShadowSide = 1024;
// Used twice: px6_DropShadow gets these values as they are, and MakePeer works out its blur from
// the softness.
constexpr int32_t kShadowDistance = 12, kShadowSoftness = 50, kShadowAngle = 135;

// One shared set of buffers for all the effects. Invert, colour balance and mosaic write back into
// rgb, so an effect that runs later starts from the pixels they left; emboss and oil paint write
// to out instead.
struct Images : pxbench::RandomRgbGray {
    std::vector<unsigned char> out = std::vector<unsigned char>(size_t{kPixels} * 3);
    std::vector<unsigned char> rgba = pxbench::RandomBytes(size_t{kShadowSide} * kShadowSide * 4, 7);
};

Images& Shared() { return pxbench::SharedImages<Images>(); }

// These values are the benchmark's argument and select the case in both switches, where
// kDropShadow is handled by default. A new effect therefore needs its own case in each.
enum Op { kInvert, kBalance, kMosaic, kEmboss, kOilPaint, kDropShadow };

// Both sides read these ranges and kDarkening, the peer through its tables and px6 through its
// arguments, so the two do the same adjustment.
const px::ColorBalanceRanges kRanges{{20, -10, 5}, {-30, 10, 0}, {0, 15, -20}};
constexpr int32_t kDarkening = 1;

// Holds the peer's work and the matrices it reuses from run to run. The lambdas stored in run
// capture the Peer itself by reference, so it must not be moved or destroyed while run is in use.
// An empty run means that there is no peer.
struct Peer {
    std::function<void()> run;
#ifdef PX6_HAVE_OPENCV
    cv::Mat lut, small, out, kernel, alpha, canvas, blurred, shadow;
#endif
};

void MakePeer(int op, Peer& peer) {
#ifdef PX6_HAVE_OPENCV
    cv::setNumThreads(1);
    Images& img = Shared();
    // These are headers over the shared buffers. The lambdas copy the header and not the pixels,
    // so the in-place peers change the very bytes px6 works on.
    cv::Mat rgb(kSide, kSide, CV_8UC3, img.rgb.data());
    cv::Mat gray(kSide, kSide, CV_8UC1, img.gray.data());
    switch (op) {
        case kInvert: peer.run = [rgb]() mutable { cv::bitwise_not(rgb, rgb); }; break;
        case kBalance: {
            uint8_t tables[3][256];
            // The tables are local to this case, so they are copied into peer.lut, which is still
            // there when the lambda runs. With three channels in the table, cv::LUT looks up
            // channel c in tables[c].
            px::BuildColorBalanceTables(kRanges, kDarkening, tables);
            peer.lut.create(1, 256, CV_8UC3);
            for (int i = 0; i < 256; ++i)
                peer.lut.at<cv::Vec3b>(0, i) = cv::Vec3b(tables[0][i], tables[1][i], tables[2][i]);
            peer.run = [&peer, rgb]() mutable { cv::LUT(rgb, peer.lut, rgb); };
            break;
        }
        case kMosaic:
            peer.run = [&peer, rgb]() mutable {
                // Averages each 8 x 8 cell into one pixel of a 512 x 512 image; repeating the
                // nearest pixel then spreads it over the cell again. As 4096 is a multiple of 8,
                // there are no partial cells.
                cv::resize(rgb, peer.small, cv::Size(kSide / 8, kSide / 8), 0, 0, cv::INTER_AREA);
                cv::resize(peer.small, rgb, cv::Size(kSide, kSide), 0, 0, cv::INTER_NEAREST);
            };
            break;
        case kEmboss:
            // The weights add up to 0, so flat areas come out as 0 and only slopes show. Negative
            // sums are clamped to 0 by the CV_8U output.
            peer.kernel = (cv::Mat_<float>(3, 3) << 1, 1, 0, 1, 0, -1, 0, -1, -1);
            peer.run = [&peer, gray] { cv::filter2D(gray, peer.out, CV_8U, peer.kernel); };
            break;
        case kOilPaint:
#ifdef PX6_HAVE_XPHOTO
            peer.run = [&peer, rgb] { cv::xphoto::oilPainting(rgb, peer.out, 4, 1); };
#endif
            break;
        default: {
            cv::Mat rgba(kShadowSide, kShadowSide, CV_8UC4, img.rgba.data());
            // A softness of 50 gives sigma = 0.5 * 4 + 1 = 3.
            const double sigma = kShadowSoftness / 100.0 * 4.0 + 1.0;
            // Reaches 2.5 sigma to each side: ceil(7.5) = 8, so k = 17. The form 2 * n + 1 keeps
            // it odd, which cv::GaussianBlur requires.
            const int k = 2 * static_cast<int>(std::ceil(2.5 * sigma)) + 1;
            // Here 1024 + 9 + 17 = 1050. The alpha is placed at 8 + 8 = 16 and ends at 1040, which
            // leaves 10 pixels for the blur's reach of 8.
            const int side = kShadowSide + 9 + k;
            peer.run = [&peer, rgba, sigma, k, side] {
                cv::extractChannel(rgba, peer.alpha, 3);
                peer.canvas = cv::Mat::zeros(side, side, CV_8UC1);
                peer.alpha.copyTo(peer.canvas(cv::Rect(k / 2 + 8, k / 2 + 8, kShadowSide, kShadowSide)));
                cv::GaussianBlur(peer.canvas, peer.blurred, cv::Size(k, k), sigma);
                const cv::Mat zero = cv::Mat::zeros(side, side, CV_8UC1);
                // The colour planes are zero, so the shadow is black and only its blurred alpha
                // varies.
                const std::vector<cv::Mat> planes = {zero, zero, zero, peer.blurred};
                cv::merge(planes, peer.shadow);
                // The alpha acts as a mask: pixels where it is not zero replace the shadow whole,
                // without blending.
                rgba.copyTo(peer.shadow(cv::Rect(k / 2, k / 2, kShadowSide, kShadowSide)), peer.alpha);
            };
        }
    }
#else
    (void)op;
    (void)peer;
#endif
}

void BM_Effect(benchmark::State& state) {
    const int op = static_cast<int>(state.range(0));
    Peer peer;
    MakePeer(op, peer);
    Images& img = Shared();
    BYTE* rgb = img.rgb.data();
    // The shadow works on 1,048,576 pixels, a sixteenth of what the other effects process, so the
    // rates need their own count.
    const uint64_t pixels = op == kDropShadow ? uint64_t{kShadowSide} * kShadowSide : kPixels;
    const std::function<void()> px6 = [&] {
        BOOL ok = FALSE;
        switch (op) {
            case kInvert: ok = px6_InvertImage(rgb, kSide, kSide, 3, kSide * 3, 0); break;
            case kBalance: {
                const px::ColorBalanceRanges& r = kRanges;
                // The call takes midtones, then shadows, then highlights, three values each; keep
                // this order when editing the ranges.
                ok = px6_AdjustImageColorBalance(rgb, kSide, kSide, 3, kSide * 3, r.midtone[0], r.midtone[1],
                                                 r.midtone[2], r.shadow[0], r.shadow[1], r.shadow[2], r.highlight[0],
                                                 r.highlight[1], r.highlight[2], kDarkening, 0);
                break;
            }
            case kMosaic: ok = px6_MosaicImage(rgb, kSide, kSide, 3, kSide * 3, 8); break;
            case kEmboss:
                ok = px6_EmbossRGB(img.gray.data(), kSide, kSide, kSide, 0.8, 0.6, 2, nullptr, 0, img.out.data(),
                                   kSide * 3, nullptr, 0, 0);
                break;
            case kOilPaint:
                ok = px6_OilPaintRGB(rgb, kSide, kSide, kSide * 3, img.out.data(), kSide * 3, 4, 20, 0);
                break;
            default: {
                BYTE* block = nullptr;
                DWORD w = 0, h = 0;
                ok = px6_DropShadow(img.rgba.data(), kShadowSide, kShadowSide, 4, kShadowSide * 4, &block, &w, &h,
                                    kShadowDistance, kShadowSoftness, 0, 0, kShadowAngle, nullptr, nullptr, 1);
                // The block comes from px6_DropShadow and is the caller's to free. Without this
                // line every iteration would leave one behind; the test covers a call that
                // returned none.
                if (block) GlobalFree(block);
            }
        }
        if (!ok) state.SkipWithError("effect failed");
    };
    const int runs = op == kOilPaint ? 1 : 5;
    // Calling an empty std::function throws, so a missing peer is caught here and reported as 0.
    // The peer is measured before the px6 loop starts.
    const double peerMps = peer.run ? pxbench::MeasureMps(pixels, peer.run, runs) : 0.0;
    pxbench::RunAndReport(state, pixels, peerMps, px6);
}

BENCHMARK(BM_Effect)
    ->ArgName("op")
    ->Arg(kInvert)
    ->Arg(kBalance)
    ->Arg(kMosaic)
    ->Arg(kEmboss)
    ->Arg(kOilPaint)
    ->Arg(kDropShadow)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
