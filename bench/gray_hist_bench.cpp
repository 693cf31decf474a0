// Gray conversion, lookup tables, histograms, statistics and the 1-bit
// threshold on 4096 x 4096 images against OpenCV (single thread) in the
// same run: px6_ImageToGrayScaleSingle of RGB against cv::cvtColor
// (COLOR_RGB2GRAY), at 1 and 8 jobs; px6_ApplyLUTsToImage with three tables
// against cv::LUT; three channel histograms against cv::calcHist per
// channel; the mean and deviation of three channels against cv::meanStdDev;
// px6_GrayscaleTo1Bit with Otsu (method 4) against cv::threshold with
// THRESH_OTSU followed by packing the bytes to bits.
#include "bench_peer.h"

#include "px6.h"

#ifdef PX6_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace pxbench;

enum Op { kGray, kLut, kHistogram, kMeanStdDev, kOtsu1Bit };

// A gray image with two broad levels and noise, so that Otsu has a split to
// find, and an RGB image of random bytes.
std::vector<unsigned char> BimodalGray() {
    std::vector<unsigned char> g = RandomBytes(kPixels, 11);
    for (uint32_t i = 0; i < kPixels; ++i) g[i] = static_cast<unsigned char>((i / kSide < kSide / 3 ? 60 : 170) + g[i] % 48);
    return g;
}

struct Images {
    Images()
        : rgb(RandomBytes(size_t{kPixels} * 3, 5)),
          work(rgb),
          gray(BimodalGray()),
          out(kPixels),
          bits(size_t{kSide / 8} * kSide),
          tables(3, std::vector<unsigned char>(256)) {
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i) tables[c][i] = static_cast<unsigned char>(255 - i + 17 * c);
    }
    std::vector<unsigned char> rgb, work, gray, out, bits;
    std::vector<std::vector<unsigned char>> tables;
};

Images& Shared() {
    static Images images;
    return images;
}

#ifdef PX6_HAVE_OPENCV
// Packs a 0/255 image into rows of most-significant-first bits, as the
// 1-bit destination of px6 is laid out.
void PackBits(const cv::Mat& bytes, unsigned char* dst) {
    for (int y = 0; y < bytes.rows; ++y) {
        const unsigned char* s = bytes.ptr<unsigned char>(y);
        unsigned char* d = dst + static_cast<size_t>(y) * (kSide / 8);
        for (int x = 0; x < bytes.cols; x += 8) {
            unsigned b = 0;
            for (int k = 0; k < 8; ++k) b = (b << 1) | (s[x + k] >> 7);
            d[x / 8] = static_cast<unsigned char>(b);
        }
    }
}
#endif

double PeerMps(Op op) {
#ifdef PX6_HAVE_OPENCV
    cv::setNumThreads(1);
    Images& img = Shared();
    cv::Mat rgb(kSide, kSide, CV_8UC3, img.rgb.data());
    cv::Mat gray(kSide, kSide, CV_8UC1, img.gray.data());
    cv::Mat out(kSide, kSide, CV_8UC1, img.out.data());
    switch (op) {
        case kGray: return MeasureMps(kPixels, [&] { cv::cvtColor(rgb, out, cv::COLOR_RGB2GRAY); });
        case kLut: {
            cv::Mat work(kSide, kSide, CV_8UC3, img.work.data());
            cv::Mat table(1, 256, CV_8UC3);
            for (int i = 0; i < 256; ++i)
                for (int c = 0; c < 3; ++c) table.at<cv::Vec3b>(0, i)[c] = img.tables[c][i];
            return MeasureMps(kPixels, [&] { cv::LUT(work, table, work); });
        }
        case kHistogram: {
            cv::Mat hist[3];
            const int size = 256;
            const float range[] = {0, 256};
            const float* ranges[] = {range};
            return MeasureMps(kPixels, [&] {
                for (int c = 0; c < 3; ++c) cv::calcHist(&rgb, 1, &c, cv::Mat(), hist[c], 1, &size, ranges);
            });
        }
        case kMeanStdDev: {
            cv::Scalar mean, dev;
            return MeasureMps(kPixels, [&] { cv::meanStdDev(rgb, mean, dev); });
        }
        case kOtsu1Bit:
            return MeasureMps(kPixels, [&] {
                cv::threshold(gray, out, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
                PackBits(out, img.bits.data());
            });
    }
#endif
    (void)op;
    return 0;
}

// Arguments: the operation, jobs (the gray conversion only).
void BM_GrayHist(benchmark::State& state) {
    px6_Initialize(nullptr);
    const auto op = static_cast<Op>(state.range(0));
    px6_SetWorkerThreadCount(static_cast<DWORD>(state.range(1)));
    const double peer = PeerMps(op);
    Images& img = Shared();
    void* tables[3] = {img.tables[0].data(), img.tables[1].data(), img.tables[2].data()};
    DWORD h0[256], h1[256], h2[256];
    DWORD* counts[3] = {h0, h1, h2};
    double means[3], devs[3];
    RunAndReport(state, kPixels, peer, [&] {
        BOOL ok = FALSE;
        switch (op) {
            case kGray:
                ok = px6_ImageToGrayScaleSingle(img.rgb.data(), kSide, kSide, 3, kSide * 3, img.out.data(), kSide, 0);
                break;
            case kLut: ok = px6_ApplyLUTsToImage(img.work.data(), kSide, kSide, 3, kSide * 3, tables, 0); break;
            case kHistogram: ok = px6_GetImageChannelHistograms(img.rgb.data(), kSide, kSide, 3, kSide * 3, counts, 0); break;
            case kMeanStdDev:
                ok = px6_FindImageStandardDeviation(img.rgb.data(), kSide, kSide, 3, kSide * 3, devs, means, 7);
                break;
            case kOtsu1Bit:
                ok = px6_GrayscaleTo1Bit(img.gray.data(), kSide, kSide, kSide, img.bits.data(), kSide / 8, 4, 0, 0);
                break;
        }
        if (!ok) state.SkipWithError("px6 operation failed");
        benchmark::DoNotOptimize(img.out.data());
        benchmark::DoNotOptimize(img.bits.data());
        benchmark::DoNotOptimize(counts);
        benchmark::DoNotOptimize(devs);
    });
    px6_SetWorkerThreadCount(1);
}
BENCHMARK(BM_GrayHist)
    ->ArgNames({"op", "jobs"})
    ->Args({kGray, 1})
    ->Args({kGray, 8})
    ->Args({kLut, 1})
    ->Args({kHistogram, 1})
    ->Args({kMeanStdDev, 1})
    ->Args({kOtsu1Bit, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
