// Inpainting of a 1024 x 1024 RGB image with a 5 % mask (scattered blobs and
// scratches), radius 3, against OpenCV's cv::inpaint with the same estimator,
// single thread, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "paired_timing.h"
#include "px6.h"

#ifdef PX6_HAVE_OPENCV_PHOTO
#include <opencv2/core.hpp>
#include <opencv2/photo.hpp>
#endif

namespace {

// Times px6_InpaintImage against cv::inpaint on one synthetic picture and mask. The scene is built
// on the first call and kept for both registered runs, whose argument picks the estimator.
// px_bench::RunPaired gets the two passes as callbacks that return success; each writes to its own
// output, so the shared input stays the same from pass to pass.
constexpr uint32_t kSide = 1024;

struct Scene {
    std::vector<uint8_t> pixels, mask;
    Scene() : pixels(size_t{kSide} * kSide * 3), mask(size_t{kSide} * kSide) {
        std::mt19937 rng(4);
        // Each channel is a ramp with its own slope in x plus noise of 0 to 7, wrapped to a byte:
        // x = 100, y = 50, c = 2 and noise 5 give 300 + 100 + 5 = 405, stored as 149.
        for (uint32_t y = 0; y < kSide; ++y)
            for (uint32_t x = 0; x < kSide; ++x)
                for (uint32_t c = 0; c < 3; ++c)
                    pixels[(size_t{y} * kSide + x) * 3 + c] = static_cast<uint8_t>((x * (c + 1) + y * 2 + rng() % 8) & 0xFF);
        // Blobs of radius 4 until 5 % of the pixels are marked.
        size_t marked = 0;
        while (marked < mask.size() / 20) {
            const int cx = static_cast<int>(rng() % kSide), cy = static_cast<int>(rng() % kSide);
            for (int dy = -4; dy <= 4; ++dy)
                for (int dx = -4; dx <= 4; ++dx) {
                    const int x = cx + dx, y = cy + dy;
                    if (dx * dx + dy * dy > 16 || x < 0 || y < 0 || x >= int(kSide) || y >= int(kSide)) continue;
                    uint8_t& m = mask[size_t(y) * kSide + size_t(x)];
                    // Counts a pixel only the first time it is marked, so overlapping discs do not
                    // inflate the share. A whole disc has 49 pixels, so the loop ends between
                    // 52,428 and 52,476 marked.
                    marked += m == 0;
                    m = 255;
                }
        }
    }
};

void Inpaint(benchmark::State& state) {
    static const Scene scene;
    const bool telea = state.range(0) != 0;
    std::vector<uint8_t> dst(scene.pixels.size());
    const double mp = kSide * double(kSide) / 1e6;
    const auto ours = [&] {
        return px6_InpaintImage(scene.pixels.data(), kSide, kSide, 3, kSide * 3, dst.data(), kSide * 3,
                                scene.mask.data(), kSide, 3, telea ? PX6_INPAINT_TELEA : 0) != FALSE;
    };
#ifdef PX6_HAVE_OPENCV_PHOTO
    cv::setNumThreads(1);
    // cv::Mat wraps these bytes without copying them; the cast is there because its constructor
    // takes a non-const pointer.
    const cv::Mat in(kSide, kSide, CV_8UC3, const_cast<uint8_t*>(scene.pixels.data()));
    const cv::Mat mask(kSide, kSide, CV_8U, const_cast<uint8_t*>(scene.mask.data()));
    cv::Mat out;
    px_bench::RunPaired(state, mp, ours, [&] {
        cv::inpaint(in, mask, out, 3, telea ? cv::INPAINT_TELEA : cv::INPAINT_NS);
        return true;
    });
#else
    px_bench::RunPaired(state, mp, ours, [] { return true; });
#endif
#ifdef PX6_HAVE_OPENCV_PHOTO
    state.SetLabel(telea ? "Telea" : "Navier-Stokes");
#else
    state.SetLabel(telea ? "Telea; no OpenCV photo module: peer not measured"
                         : "Navier-Stokes; no OpenCV photo module: peer not measured");
#endif
}

}  // namespace

BENCHMARK(Inpaint)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
