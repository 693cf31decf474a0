#include "filters/edges/canny_edges.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "core/checked_size.h"
#include "core/progress.h"
#include "core/scratch_alloc.h"
#include "core/simd.h"
#include "core/thread_state.h"
#include "filters/edges/canny_rows.h"
#define PX_CANNY_ROWS_NAMESPACE canny_base
#include "filters/edges/canny_smooth_rows.h"
#undef PX_CANNY_ROWS_NAMESPACE
#include "filters/gaussian_blur.h"
#include "px6/px6_errors.h"

namespace {

constexpr double kMaxCannyTaps = 1073741823.0;
constexpr uint32_t kCannyScale = 90;  // the smoothed plane holds 90 x the smoothed image
constexpr uint8_t kCandidate = 128;
constexpr uint8_t kNoEdge = 255;
constexpr uint8_t kEdge = 0;

}  // namespace

void MakeCannyKernel(float sigma, PXArray<float>& kernel) {
    if (!(sigma > 0)) {
        if (!px::ScratchResize(kernel, 1)) return;
        kernel[0] = 1.0f;
        return;
    }
    const double s = sigma;
    const double taps = 2.0 * std::ceil(2.5 * s) + 1.0;
    if (!(taps <= kMaxCannyTaps)) {
        kernel.Release();
        return;
    }
    const auto n = static_cast<uint32_t>(taps);
    if (!px::ScratchResize(kernel, n)) return;
    const int64_t half = n / 2;
    const double norm = std::sqrt(6.2831853) * s;
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(static_cast<int64_t>(i) - half);
        kernel[i] = static_cast<float>(std::pow(2.71828, -0.5 * x * x / (s * s)) / norm);
        sum += kernel[i];
    }
    for (uint32_t i = 0; i < n; ++i) kernel[i] = kernel[i] / sum;
}

namespace {

// The own smoothing, one output row at a time in ascending order: a ring of
// horizontal rows (the taps of the vertical pass need rows y - half ..
// y + half), then the vertical pass of the row.
class CannyRowSmoother {
public:
    // PX_ERR_OUTOFMEMORY without the kernel or the ring.
    uint32_t Init(const uint8_t* src, uint32_t height, uint32_t width, uint32_t srcStride, float sigma) {
        src_ = src;
        height_ = height;
        width_ = width;
        srcStride_ = srcStride;
        MakeCannyKernel(sigma, kernel_);
        if (!kernel_.Data()) return PX_ERR_OUTOFMEMORY;
        const uint32_t n = kernel_.Count();
        ringRows_ = n < height ? n : height;
        uint32_t ringSamples = 0;
        if (!px::CheckedMul(ringRows_, width, &ringSamples) || !px::ScratchResize(ring_, ringSamples) ||
            !px::ScratchResize(scratch_, 2 * width) || !px::ScratchResize(rows_, n) || !px::ScratchResize(weights_, n))
            return PX_ERR_OUTOFMEMORY;
        full_ = 0.0f;
        for (uint32_t j = 0; j < n; ++j) full_ += kernel_[j];
        const bool avx2 = px::SimdAvailable(px::SimdKind::kAvx2);
        rowH_ = avx2 ? px::canny_avx2::SmoothRowH : px::canny_base::SmoothRowH;
        rowV_ = avx2 ? px::canny_avx2::SmoothRowV : px::canny_base::SmoothRowV;
        made_ = 0;
        return 0;
    }

    // Row y of the smoothed image times 90, rounded.
    void Make(uint32_t y, uint16_t* out) {
        const float* k = kernel_.Data();
        const uint32_t n = kernel_.Count(), half = n / 2;
        float* rowF = scratch_.Data();
        float* acc = scratch_.Data() + width_;
        const uint32_t last = y + half < height_ ? y + half : height_ - 1;
        for (; made_ <= last; ++made_)
            rowH_(src_ + static_cast<size_t>(srcStride_) * made_, width_, k, n, full_, rowF, acc, RingRow(made_));
        // The taps inside the image, in tap order, and the sum of their weights.
        uint32_t count = 0;
        float weight = 0.0f;
        for (uint32_t j = 0; j < n; ++j) {
            const int64_t at = static_cast<int64_t>(y) + j - half;
            if (at < 0 || at >= static_cast<int64_t>(height_)) continue;
            rows_[count] = RingRow(static_cast<uint32_t>(at));
            weights_[count] = k[j];
            weight += k[j];
            ++count;
        }
        rowV_(rows_.Data(), weights_.Data(), count, weight, width_, acc, out);
    }

private:
    float* RingRow(uint32_t r) { return ring_.Data() + static_cast<size_t>(r % ringRows_) * width_; }

    const uint8_t* src_ = nullptr;
    uint32_t height_ = 0, width_ = 0, srcStride_ = 0, ringRows_ = 0, made_ = 0;
    float full_ = 0.0f;
    PXArray<float> kernel_, ring_, scratch_, weights_;
    PXArray<const float*> rows_;
    decltype(&px::canny_base::SmoothRowH) rowH_ = nullptr;
    decltype(&px::canny_base::SmoothRowV) rowV_ = nullptr;
};

}  // namespace

uint32_t CannySmoothByBlur(const uint8_t* src, uint32_t height, uint32_t width, uint32_t srcStride, float sigma,
                           uint16_t* smoothed) {
    PXArray<uint8_t> blurred;
    if (!px::ScratchResize(blurred, width * height)) return PX_ERR_OUTOFMEMORY;
    CPXGaussianBlur blur;
    if (!blur.Blur<unsigned char>(src, width, height, 1, srcStride, blurred.Data(), width, sigma, sigma, 1))
        return blur.error ? blur.error : PX_ERR_OUTOFMEMORY;
    const uint8_t* b = blurred.Data();
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i) smoothed[i] = static_cast<uint16_t>(b[i] * kCannyScale);
    return 0;
}

namespace px {

void CannyMagnitudeColumns(const uint16_t* up, const uint16_t* cur, const uint16_t* down, uint32_t width,
                           uint32_t begin, uint32_t end, uint16_t* out, float* outF) {
    for (uint32_t x = begin; x < end; ++x) {
        // One-sided differences on the first and last column.
        const uint32_t l = x == 0 ? 0 : x - 1, r = x + 1 == width ? x : x + 1;
        const int32_t dx = static_cast<int32_t>(cur[r]) - cur[l];
        const int32_t dy = static_cast<int32_t>(down[x]) - up[x];
        const float m = std::sqrt(static_cast<float>(dx * dx) + static_cast<float>(dy * dy));
        const int32_t rounded = static_cast<int32_t>(m + 0.5f);
        out[x] = static_cast<uint16_t>(rounded);
        outF[x] = static_cast<float>(rounded);
    }
}

void CannyMagnitudeRowScalar(const uint16_t* up, const uint16_t* cur, const uint16_t* down, uint32_t width,
                             uint16_t* out, float* outF) {
    CannyMagnitudeColumns(up, cur, down, width, 0, width, out, outF);
}

}  // namespace px

namespace {

// The octant of a gradient: bit 2 gx < 0, bit 1 gy < 0, bit 0 the gradient
// is steeper than the diagonal (|gy| > |gx|; |gy| >= |gx| when both are
// negative).
inline uint32_t OctantOf(int32_t gx, int32_t gy) {
    const uint32_t sx = gx < 0, sy = gy < 0;
    const int32_t ax = gx < 0 ? -gx : gx, ay = gy < 0 ? -gy : gy;
    const uint32_t steep = (sx & sy) ? (ay >= ax) : (ay > ax);
    return sx * 4 + sy * 2 + steep;
}

// Neighbours of a pixel by number: 0 UL, 1 U, 2 UR, 3 L, 4 the pixel, 5 R,
// 6 DL, 7 D, 8 DR. Per octant the two interpolated comparisons are
// (n[a] - n[b]) * xperp + (n[c] - n[d]) * yperp with (a, b, c, d) below,
// first for mag1, then for mag2.
constexpr uint8_t kOctantTerms[8][8] = {
    {4, 3, 0, 3, 4, 5, 8, 5},  // gx >= 0, gy >= 0, gx >= gy
    {1, 0, 1, 4, 7, 8, 7, 4},  // gx >= 0, gy >= 0, gx < gy
    {4, 3, 3, 6, 4, 5, 5, 2},  // gx >= 0, gy < 0, gx >= -gy
    {7, 6, 4, 7, 1, 2, 4, 1},  // gx >= 0, gy < 0, gx < -gy
    {5, 4, 2, 5, 3, 4, 6, 3},  // gx < 0, gy >= 0, -gx >= gy
    {2, 1, 1, 4, 6, 7, 7, 4},  // gx < 0, gy >= 0, -gx < gy
    {5, 4, 5, 8, 3, 4, 3, 0},  // gx < 0, gy < 0, -gx > -gy
    {8, 7, 4, 7, 0, 1, 4, 1},  // gx < 0, gy < 0, -gx <= -gy
};

}  // namespace

namespace px {

void CannySuppressRowScalar(const CannyRows& rows, uint32_t width, uint32_t begin, uint32_t end, uint8_t* out,
                            uint32_t* hist) {
    const uint16_t* mag = rows.mag;
    const uint16_t* sUp = rows.sUp;
    const uint16_t* sCur = rows.sCur;
    const uint16_t* sDown = rows.sDown;
    const auto w = static_cast<ptrdiff_t>(width);
    // Element offsets of the terms of each octant.
    ptrdiff_t offsets[8][8];
    const ptrdiff_t neighbour[9] = {-w - 1, -w, -w + 1, -1, 0, 1, w - 1, w, w + 1};
    for (int o = 0; o < 8; ++o)
        for (int t = 0; t < 8; ++t) offsets[o][t] = neighbour[kOctantTerms[o][t]];
    for (uint32_t x = begin; x < end; ++x) {
        const uint16_t m00 = mag[x];
        if (m00 == 0) {
            out[x] = kNoEdge;
            continue;
        }
        const int32_t gx = static_cast<int32_t>(sCur[x + 1]) - sCur[x - 1];
        const int32_t gy = static_cast<int32_t>(sDown[x]) - sUp[x];
        const float mf = static_cast<float>(m00);
        const float xperp = -static_cast<float>(gx) / mf;
        const float yperp = static_cast<float>(gy) / mf;
        const ptrdiff_t* o = offsets[OctantOf(gx, gy)];
        const uint16_t* c = mag + x;
        const float mag1 = (static_cast<float>(c[o[0]]) - static_cast<float>(c[o[1]])) * xperp +
                           (static_cast<float>(c[o[2]]) - static_cast<float>(c[o[3]])) * yperp;
        const float mag2 = (static_cast<float>(c[o[4]]) - static_cast<float>(c[o[5]])) * xperp +
                           (static_cast<float>(c[o[6]]) - static_cast<float>(c[o[7]])) * yperp;
        const bool reject = mag1 > 0.0f || mag2 > 0.0f || mag2 == 0.0f;
        out[x] = reject ? kNoEdge : kCandidate;
        if (!reject) ++hist[m00];
    }
}

}  // namespace px

namespace {

// Magnitudes and suppression of the whole image from its smoothed rows,
// taken in ascending order from next(y, row): smoothed row r, then the
// magnitudes of row r - 1 (its neighbours r - 2 and r now known), then the
// suppression of row r - 2 (its magnitudes r - 3 .. r - 1 now known). A ring
// of four smoothed rows is all the pass keeps of the smoothed image.
template <typename Next>
uint32_t GradientPass(Next&& next, uint32_t height, uint32_t width, uint16_t* magnitude, uint8_t* suppression,
                      uint32_t* hist) {
    PXArray<uint16_t> ring;
    PXArray<float> ringF;  // float copies of the last magnitude rows
    if (!px::ScratchResize(ring, 4 * width) || !px::ScratchResize(ringF, 4 * width)) return PX_ERR_OUTOFMEMORY;
    auto smoothed = [&](uint32_t r) { return ring.Data() + static_cast<size_t>(r & 3) * width; };
    auto magF = [&](uint32_t r) { return ringF.Data() + static_cast<size_t>(r & 3) * width; };
    const auto magRow = px::PickRowFn(px::SimdKind::kAvx2, px::CannyMagnitudeRowAvx2, px::CannyMagnitudeRowScalar);
    const auto nmsRow = px::PickRowFn(px::SimdKind::kAvx2, px::CannySuppressRowAvx2, px::CannySuppressRowScalar);
    // One-sided differences on the first and last row.
    auto magnitudes = [&](uint32_t y) {
        const uint16_t* cur = smoothed(y);
        magRow(y == 0 ? cur : smoothed(y - 1), cur, y + 1 == height ? cur : smoothed(y + 1), width,
               magnitude + static_cast<size_t>(width) * y, magF(y));
    };
    // Rows 0 and height - 1 and columns 0 and width - 1 are 0; rows 1 ..
    // height - 3 and columns 1 .. width - 3 are examined; the rest is 255.
    auto suppress = [&](uint32_t y) {
        uint8_t* out = suppression + static_cast<size_t>(width) * y;
        if (y == 0 || y == height - 1) {
            std::memset(out, 0, width);
            return;
        }
        std::memset(out, kNoEdge, width);
        out[0] = 0;
        out[width - 1] = 0;
        if (y > height - 3 || width < 4) return;
        const px::CannyRows rows{magnitude + static_cast<size_t>(width) * y, magF(y - 1), magF(y), magF(y + 1),
                                 smoothed(y - 1), smoothed(y), smoothed(y + 1)};
        nmsRow(rows, width, 1, width - 2, out, hist);
    };
    for (uint32_t r = 0; r < height; ++r) {
        next(r, smoothed(r));
        if (r >= 1) magnitudes(r - 1);
        if (r >= 2) suppress(r - 2);
    }
    magnitudes(height - 1);
    suppress(height - 2);
    suppress(height - 1);
    return 0;
}

}  // namespace

uint32_t CannyCandidates(const uint8_t* src, uint32_t height, uint32_t width, uint32_t srcStride, float sigma,
                         uint8_t options, uint16_t* magnitude, uint8_t* suppression, uint32_t* hist) {
    std::memset(hist, 0, kCannyHistogramSize * sizeof(uint32_t));
    if (options & 1u) {
        uint32_t count = 0;
        PXArray<uint16_t> plane;
        if (!px::CheckedMul(width, height, &count) || !px::ScratchResize(plane, count)) return PX_ERR_OUTOFMEMORY;
        if (const uint32_t code = CannySmoothByBlur(src, height, width, srcStride, sigma, plane.Data())) return code;
        const uint16_t* p = plane.Data();
        return GradientPass(
            [&](uint32_t y, uint16_t* row) { std::memcpy(row, p + static_cast<size_t>(width) * y, width * 2); },
            height, width, magnitude, suppression, hist);
    }
    CannyRowSmoother smoother;
    if (const uint32_t code = smoother.Init(src, height, width, srcStride, sigma)) return code;
    return GradientPass([&](uint32_t y, uint16_t* row) { smoother.Make(y, row); }, height, width, magnitude,
                        suppression, hist);
}

void CannyFindThresholds(const uint32_t* hist, float low, float high, CannyThresholds* out) {
    int32_t maxMag = 0;
    uint32_t total = 0;
    for (uint32_t v = 1; v < kCannyLevels; ++v) {
        if (hist[v]) maxMag = static_cast<int32_t>(v);
        total += hist[v];
    }
    const float scaledHigh = static_cast<float>(total) * high;
    const auto highCount = static_cast<uint32_t>(static_cast<int64_t>(static_cast<double>(scaledHigh) + 0.5));
    int32_t r = 1;
    uint32_t count = hist[1];
    while (r < maxMag - 1 && count < highCount) {
        ++r;
        count += hist[r];
    }
    out->high = r;
    const float scaledLow = static_cast<float>(r) * low;
    out->low = static_cast<int32_t>(static_cast<double>(scaledLow) + 0.5);
}

namespace {

// The candidate bytes (128) of eight map bytes, each of them 0, 128 or 255:
// bit 7 of a byte is set for a candidate (high bit set, low bit clear).
inline uint64_t CandidateBits(uint64_t v) { return v & ~(v << 7) & 0x8080808080808080ull; }

inline uint64_t Load8Bytes(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline uint32_t LowestByte(uint64_t bits) { return static_cast<uint32_t>(__builtin_ctzll(bits)) >> 3; }

}  // namespace

namespace {

// The tracing stack: pairs of a destination pixel and its magnitude.
using TraceStack = std::vector<std::pair<uint8_t*, const uint16_t*>>;

// Marks every candidate joined to the seed by 8-connected candidates whose
// magnitude is above the threshold. The map's frame is never a candidate,
// so the neighbours looked at always lie inside the image.
void CannyFollowEdges(uint8_t* edge, const uint16_t* magnitude, int16_t lowThreshold, uint32_t width,
                      uint32_t dstStride, TraceStack& stack) {
    const auto w = static_cast<ptrdiff_t>(width), s = static_cast<ptrdiff_t>(dstStride);
    // East, north-east, north, north-west, west, south-west, south, south-east.
    const ptrdiff_t dOff[8] = {1, -s + 1, -s, -s - 1, -1, s - 1, s, s + 1};
    const ptrdiff_t mOff[8] = {1, -w + 1, -w, -w - 1, -1, w - 1, w, w + 1};
    stack.clear();
    stack.emplace_back(edge, magnitude);
    while (!stack.empty()) {
        const auto [d, m] = stack.back();
        stack.pop_back();
        for (int i = 0; i < 8; ++i) {
            uint8_t* nd = d + dOff[i];
            const uint16_t* nm = m + mOff[i];
            if (*nd == kCandidate && static_cast<int32_t>(*nm) > lowThreshold) {
                *nd = kEdge;
                stack.emplace_back(nd, nm);
            }
        }
    }
}

}  // namespace

uint32_t CannyHysteresis(uint32_t* error, const uint16_t* magnitude, const uint8_t* suppression, const uint32_t* hist,
                         uint32_t height, uint32_t width, float low, float high, uint8_t* dst, uint32_t dstStride) {
    // The map: 128 candidate, 255 not, the frame 255 (the suppression
    // plane's frame is 0, never a candidate), eight pixels at a time.
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = dst + static_cast<size_t>(dstStride) * y;
        const uint8_t* s = suppression + static_cast<size_t>(width) * y;
        uint32_t x = 0;
        for (; x + 8 <= width; x += 8) {
            const uint64_t mapped = ~0ull ^ ((CandidateBits(Load8Bytes(s + x)) >> 7) * 0x7F);
            std::memcpy(row + x, &mapped, 8);
        }
        for (; x < width; ++x) row[x] = s[x] == kCandidate ? kCandidate : kNoEdge;
    }
    CannyThresholds t{};
    CannyFindThresholds(hist, low, high, &t);
    const auto lowThreshold = static_cast<int16_t>(t.low > 32767 ? 32767 : (t.low < -32768 ? -32768 : t.low));
    try {
        TraceStack stack;
        constexpr uint64_t kLaneTops = 0x8000800080008000ull;
        const uint64_t seedBias = static_cast<uint64_t>(0x8000 - t.high) * 0x0001000100010001ull;
        // Seeds in raster order; tracing may turn later candidates of the
        // same eight bytes into edges, so each is looked at again.
        auto seed = [&](uint8_t* row, const uint16_t* m, uint32_t x) {
            if (row[x] != kCandidate || static_cast<int32_t>(m[x]) < t.high) return;
            row[x] = kEdge;
            CannyFollowEdges(row + x, m + x, lowThreshold, width, dstStride, stack);
        };
        for (uint32_t y = 1; y + 1 < height; ++y) {
            uint8_t* row = dst + static_cast<size_t>(dstStride) * y;
            const uint16_t* m = magnitude + static_cast<size_t>(width) * y;
            uint32_t x = 0;
            for (; x + 8 <= width; x += 8) {
                uint64_t c = CandidateBits(Load8Bytes(row + x));
                if (!c) continue;
                // Bit 15 of a 16-bit lane of m + 0x8000 - high is set when
                // m >= high (m < 32768, 1 <= high < 32768): a group of four
                // pixels without such a magnitude holds no seed.
                uint64_t m0, m1;
                std::memcpy(&m0, m + x, 8);
                std::memcpy(&m1, m + x + 4, 8);
                if (!((m0 + seedBias) & kLaneTops)) c &= 0xFFFFFFFF00000000ull;
                if (!((m1 + seedBias) & kLaneTops)) c &= 0x00000000FFFFFFFFull;
                for (; c; c &= c - 1) seed(row, m, x + LowestByte(c));
            }
            for (; x < width; ++x) seed(row, m, x);
        }
    } catch (const std::bad_alloc&) {
        *error = PX_ERR_OUTOFMEMORY;
        return PX_ERR_OUTOFMEMORY;
    }
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = dst + static_cast<size_t>(dstStride) * y;
        for (uint32_t x = 0; x < width; ++x) row[x] = row[x] == kEdge ? kEdge : kNoEdge;
    }
    return 0;
}

bool DetectCannyEdges(uint32_t* error, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                      uint8_t* dst, uint32_t dstStride, double sigma, double low, double high, uint8_t options) {
    uint32_t ignored = 0;
    uint32_t& err = error ? *error : ignored;
    err = 0;
    OperationScope depth;
    if (!src || !dst) {
        err = PX_ERR_BADARG;
        return false;
    }
    // Too small for a single examined pixel: no edges, nothing read.
    if (width < 3 || height < 3) {
        for (uint32_t y = 0; y < height; ++y) std::memset(dst + static_cast<size_t>(dstStride) * y, kNoEdge, width);
        return true;
    }
    auto fail = [&](uint32_t code) {
        err = code;
        return false;
    };
    uint32_t count = 0;
    if (!px::CheckedMul(width, height, &count)) return fail(PX_ERR_OUTOFMEMORY);
    const auto sigmaF = static_cast<float>(sigma), lowF = static_cast<float>(low), highF = static_cast<float>(high);

    // Smoothing, differences, magnitudes and suppression run as one pass
    // over the rows; their four reports follow it.
    PXArray<uint16_t> magnitude;
    PXArray<uint8_t> suppression;
    PXArray<uint32_t> hist;
    if (!px::ScratchResize(magnitude, count) || !px::ScratchResize(suppression, count) ||
        !px::ScratchResize(hist, kCannyHistogramSize))
        return fail(PX_ERR_OUTOFMEMORY);
    if (const uint32_t code = CannyCandidates(src, height, width, srcStride, sigmaF, options, magnitude.Data(),
                                              suppression.Data(), hist.Data()))
        return fail(code);
    for (uint32_t stage = 1; stage <= 4; ++stage)
        if (const uint32_t code = px::ReportProgress(stage, 5)) return fail(code);

    uint32_t hysteresisError = 0;
    if (CannyHysteresis(&hysteresisError, magnitude.Data(), suppression.Data(), hist.Data(), height, width, lowF,
                        highF, dst, dstStride))
        return fail(hysteresisError);
    if (const uint32_t code = px::ReportProgress(5, 5)) return fail(code);
    return true;
}
