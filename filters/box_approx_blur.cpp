// Three box filters per direction in place of a Gaussian. The passes run
// over one-channel planes; the first pass reads the source channel in place
// and the last writes the destination channel in place, so a channel is
// copied no more often than the passes need.
#include "filters/box_approx_blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "core/scratch_alloc.h"
#include "core/sample_type.h"
#include "filters/filter_frame.h"
#include "px6/px6_errors.h"

namespace {

constexpr int32_t kBoxPasses = 3;

// Running sums of integer samples are whole numbers: they are kept in an
// integer accumulator, which gives the same values as a double one (every
// sum stays far below 2^53) at a lower cost. Real samples sum in double.
template <typename T>
using BoxAccumulator = std::conditional_t<std::is_floating_point_v<T>, double, int64_t>;

template <typename T>
inline T BoxOutput(double mean) {
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(mean);
    } else {
        return static_cast<T>(static_cast<int64_t>(mean + 0.5));
    }
}

template <typename T>
inline BoxAccumulator<T> Diff(T a, T b) {
    return static_cast<BoxAccumulator<T>>(a) - static_cast<BoxAccumulator<T>>(b);
}

// Adds `times` copies of v: one product for whole numbers, one addition
// after another for reals (as a running sum would).
template <typename T>
inline void AddRepeated(BoxAccumulator<T>& val, T v, int64_t times) {
    if (times <= 0) return;
    if constexpr (std::is_floating_point_v<T>) {
        for (int64_t i = 0; i < times; ++i) val += static_cast<double>(v);
    } else {
        val += static_cast<int64_t>(v) * times;
    }
}

// Radius of an odd width held in a double: (w - 1) / 2.
uint32_t RadiusOf(double width) {
    const double r = (width - 1) * 0.5;
    if (!(r > 0)) return 0;
    return r >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(r);
}

}  // namespace

namespace {

// The mean of a window sum: acc * (1 / d), rounded (halves upward) for
// integer samples. VerticalSums below says why Real may be float.
template <typename T, typename Real, typename Acc>
inline T MeanOf(Acc acc, Real iarr) {
    if constexpr (std::is_floating_point_v<T>)
        return static_cast<T>(static_cast<Real>(acc) * iarr);
    else
        return static_cast<T>(static_cast<int32_t>(static_cast<Real>(acc) * iarr + Real(0.5)));
}

// Horizontal box filter with window sums of type Acc and means in Real.
// Four rows run side by side through the middle of the row, where the
// window lies inside it, so that their running sums overlap in time.
// The mean of a window sum worked out in Real.
template <typename T, typename Real>
struct RealMean {
    explicit RealMean(uint32_t r) : iarr(static_cast<Real>(1.0 / (static_cast<double>(r) + r + 1))) {}
    template <typename Acc>
    T operator()(Acc acc) const {
        return MeanOf<T>(acc, iarr);
    }
    Real iarr;
};

// The rounded means of 8-bit window sums 0 .. 255 * d looked up in a table
// worked out with the double formula (small windows only).
struct TableMean {
    const unsigned char* table;
    unsigned char operator()(int32_t acc) const { return table[acc]; }
};
constexpr uint32_t kMaxTableRadius = 128;  // 255 * 257 + 1 entries at most

template <typename T, typename Acc, typename Mean>
void HorizontalSums(const T* src, size_t srcRowStride, size_t srcStep, T* dst, size_t dstRowStride, size_t dstStep,
                    uint32_t width, uint32_t height, uint32_t r, const Mean& mean) {
    constexpr uint32_t kRowsTogether = 4;
    const int64_t w = width, last = w - 1, ri = r;
    const int64_t headEnd = std::min<int64_t>(ri + 1, w);    // j - r - 1 < 0 below this
    const int64_t tailStart = std::max<int64_t>(w - ri, 0);  // j + r > last from here
    const int64_t split1 = std::min(headEnd, tailStart);
    const int64_t preload = std::min<int64_t>(ri, w);        // samples 0 .. r - 1 that lie in the row
    for (uint32_t y0 = 0; y0 < height; y0 += kRowsTogether) {
        const uint32_t rows = std::min(kRowsTogether, height - y0);
        const T* in[kRowsTogether];
        T* out[kRowsTogether];
        Acc val[kRowsTogether];
        for (uint32_t k = 0; k < rows; ++k) {
            in[k] = src + srcRowStride * (y0 + k);
            out[k] = dst + dstRowStride * (y0 + k);
            const T first = in[k][0];
            Acc v = (static_cast<Acc>(r) + 1) * static_cast<Acc>(first);
            for (int64_t i = 0; i < preload; ++i) v += static_cast<Acc>(in[k][i * srcStep]);
            const T lastSample = in[k][last * srcStep];
            for (int64_t i = preload; i < ri; ++i) v += static_cast<Acc>(lastSample);
            for (int64_t j = 0; j < split1; ++j) {  // the left end of the window lies before the row
                v += static_cast<Acc>(in[k][(j + ri) * srcStep]) - static_cast<Acc>(first);
                out[k][j * dstStep] = mean(v);
            }
            if (headEnd > tailStart) {
                for (int64_t j = split1; j < headEnd; ++j) {  // the window covers the whole row
                    v += static_cast<Acc>(lastSample) - static_cast<Acc>(first);
                    out[k][j * dstStep] = mean(v);
                }
            }
            val[k] = v;
        }
        if (headEnd < tailStart) {
            if (rows == kRowsTogether) {
                Acc v0 = val[0], v1 = val[1], v2 = val[2], v3 = val[3];
                const T *i0 = in[0], *i1 = in[1], *i2 = in[2], *i3 = in[3];
                T *o0 = out[0], *o1 = out[1], *o2 = out[2], *o3 = out[3];
                for (int64_t j = headEnd; j < tailStart; ++j) {
                    const size_t a = static_cast<size_t>(j + ri) * srcStep, b = static_cast<size_t>(j - ri - 1) * srcStep;
                    const size_t o = static_cast<size_t>(j) * dstStep;
                    v0 += static_cast<Acc>(i0[a]) - static_cast<Acc>(i0[b]);
                    v1 += static_cast<Acc>(i1[a]) - static_cast<Acc>(i1[b]);
                    v2 += static_cast<Acc>(i2[a]) - static_cast<Acc>(i2[b]);
                    v3 += static_cast<Acc>(i3[a]) - static_cast<Acc>(i3[b]);
                    o0[o] = mean(v0);
                    o1[o] = mean(v1);
                    o2[o] = mean(v2);
                    o3[o] = mean(v3);
                }
                val[0] = v0;
                val[1] = v1;
                val[2] = v2;
                val[3] = v3;
            } else {
                for (uint32_t k = 0; k < rows; ++k) {
                    Acc v = val[k];
                    for (int64_t j = headEnd; j < tailStart; ++j) {
                        v += static_cast<Acc>(in[k][(j + ri) * srcStep]) - static_cast<Acc>(in[k][(j - ri - 1) * srcStep]);
                        out[k][j * dstStep] = mean(v);
                    }
                    val[k] = v;
                }
            }
        }
        for (uint32_t k = 0; k < rows; ++k) {
            Acc v = val[k];
            const T lastSample = in[k][last * srcStep];
            for (int64_t j = std::max(headEnd, tailStart); j < w; ++j) {
                v += static_cast<Acc>(lastSample) - static_cast<Acc>(in[k][(j - ri - 1) * srcStep]);
                out[k][j * dstStep] = mean(v);
            }
        }
    }
}

}  // namespace

template <typename T>
void BoxBlurHorizontal(const T* src, size_t srcRowStride, size_t srcStep, T* dst, size_t dstRowStride,
                       size_t dstStep, uint32_t width, uint32_t height, uint32_t r) {
    const auto run = [&](auto acc, const auto& mean) {
        HorizontalSums<T, decltype(acc)>(src, srcRowStride, srcStep, dst, dstRowStride, dstStep, width, height, r,
                                         mean);
    };
    if constexpr (std::is_floating_point_v<T>) {
        run(double{}, RealMean<T, double>(r));
    } else {
        const double largest = (2.0 * r + 2.0) * SampleMax<T>::value;
        if (largest >= 2147483647.0) {
            run(int64_t{}, RealMean<T, double>(r));
            return;
        }
        if constexpr (std::is_same_v<T, unsigned char>) {
            PXArray<unsigned char> table;
            const uint32_t d = 2 * r + 1;
            if (r <= kMaxTableRadius && px::ScratchResize(table, 255 * d + 1)) {
                const double iarr = 1.0 / d;
                for (uint32_t acc = 0; acc <= 255 * d; ++acc) table[acc] = MeanOf<T>(static_cast<int32_t>(acc), iarr);
                run(int32_t{}, TableMean{table.Data()});
                return;
            }
            if (r < 500) {
                run(int32_t{}, RealMean<T, float>(r));
                return;
            }
        }
        run(int32_t{}, RealMean<T, double>(r));
    }
}

namespace {

// One vertical box filter with column sums of type Acc and the mean worked
// out in Real. Integer samples: the exact mean plus one half, acc / d + 1/2
// (d = 2r + 1 odd), is never a whole number and lies at least 1 / (2d)
// from one, so any rounding of acc * (1 / d) + 0.5 that errs by less than
// that truncates to the same value; float does for 8-bit sums with
// d <= 1000 (error below 1e-4), and lets the loop run four samples at a
// time. Everything else uses double, as the running sum is defined.
template <typename T, typename Acc, typename Real>
void VerticalSums(const T* src, size_t srcRowStride, size_t srcStep, T* dst, size_t dstRowStride, size_t dstStep,
                  uint32_t width, uint32_t height, uint32_t r, Acc* acc) {
    const Real iarr = static_cast<Real>(1.0 / (static_cast<double>(r) + r + 1));
    const int64_t h = height, last = h - 1, ri = r;
    const T* firstRow = src;
    const T* lastRow = src + srcRowStride * static_cast<size_t>(last);
    for (uint32_t x = 0; x < width; ++x) acc[x] = (static_cast<Acc>(r) + 1) * static_cast<Acc>(firstRow[x * srcStep]);
    const int64_t preload = std::min<int64_t>(ri, h);
    for (int64_t i = 0; i < preload; ++i) {
        const T* row = src + srcRowStride * static_cast<size_t>(i);
        for (uint32_t x = 0; x < width; ++x) acc[x] += static_cast<Acc>(row[x * srcStep]);
    }
    for (uint32_t x = 0; x < width; ++x) {
        for (int64_t i = preload; i < ri; ++i) acc[x] += static_cast<Acc>(lastRow[x * srcStep]);
    }
    for (int64_t j = 0; j < h; ++j) {
        const T* add = src + srcRowStride * static_cast<size_t>(std::min(j + ri, last));
        const T* drop = j - ri - 1 < 0 ? firstRow : src + srcRowStride * static_cast<size_t>(j - ri - 1);
        T* out = dst + dstRowStride * static_cast<size_t>(j);
        if (srcStep == 1 && dstStep == 1) {
            for (uint32_t x = 0; x < width; ++x) {
                acc[x] += static_cast<Acc>(add[x]) - static_cast<Acc>(drop[x]);
                if constexpr (std::is_floating_point_v<T>)
                    out[x] = static_cast<T>(static_cast<Real>(acc[x]) * iarr);
                else
                    out[x] = static_cast<T>(static_cast<int32_t>(static_cast<Real>(acc[x]) * iarr + Real(0.5)));
            }
        } else {
            for (uint32_t x = 0; x < width; ++x) {
                acc[x] += static_cast<Acc>(add[x * srcStep]) - static_cast<Acc>(drop[x * srcStep]);
                if constexpr (std::is_floating_point_v<T>)
                    out[x * dstStep] = static_cast<T>(static_cast<Real>(acc[x]) * iarr);
                else
                    out[x * dstStep] =
                        static_cast<T>(static_cast<int32_t>(static_cast<Real>(acc[x]) * iarr + Real(0.5)));
            }
        }
    }
}

template <typename Acc>
bool WithSums(uint32_t width, PXArray<Acc>& sums) {
    return px::ScratchResize(sums, width);
}

}  // namespace

template <typename T>
bool BoxBlurVertical(const T* src, size_t srcRowStride, size_t srcStep, T* dst, size_t dstRowStride,
                     size_t dstStep, uint32_t width, uint32_t height, uint32_t r) {
    if constexpr (std::is_floating_point_v<T>) {
        PXArray<double> sums;
        if (!WithSums(width, sums)) return false;
        VerticalSums<T, double, double>(src, srcRowStride, srcStep, dst, dstRowStride, dstStep, width, height, r,
                                        sums.Data());
        return true;
    } else {
        // Column sums reach (r + 1 + r) * sampleMax at most.
        const double largest = (2.0 * r + 2.0) * SampleMax<T>::value;
        if (largest < 2147483647.0) {
            PXArray<int32_t> sums;
            if (!WithSums(width, sums)) return false;
            if (std::is_same_v<T, unsigned char> && r < 500)
                VerticalSums<T, int32_t, float>(src, srcRowStride, srcStep, dst, dstRowStride, dstStep, width, height,
                                                r, sums.Data());
            else
                VerticalSums<T, int32_t, double>(src, srcRowStride, srcStep, dst, dstRowStride, dstStep, width,
                                                 height, r, sums.Data());
            return true;
        }
        PXArray<int64_t> sums;
        if (!WithSums(width, sums)) return false;
        VerticalSums<T, int64_t, double>(src, srcRowStride, srcStep, dst, dstRowStride, dstStep, width, height, r,
                                         sums.Data());
        return true;
    }
}

bool ComputeGaussBoxSizes(double sigma, int32_t n, PXArray<double>& widths) {
    if (n < 1 || !px::ScratchResize(widths, static_cast<uint32_t>(n))) return false;
    const double s2 = sigma * sigma;
    const double wIdeal = std::sqrt(12.0 * s2 / n + 1.0);
    int64_t wl = px::TruncSaturate<int32_t>(wIdeal);
    if (wl % 2 == 0) wl -= 1;
    const int64_t wu = wl + 2;
    const double dwl = static_cast<double>(wl);
    const double mIdeal = (12.0 * s2 - n * dwl * dwl - 4.0 * n * dwl - 3.0 * n) / (-4.0 * dwl - 4.0);
    const int64_t m = px::TruncSaturate<int32_t>(mIdeal + 0.5);
    for (int32_t i = 0; i < n; ++i) widths[i] = static_cast<double>(i < m ? wl : wu);
    return true;
}

namespace {

// Three box filters over a one-channel image: from the source (read with
// its own stride and step) to the destination (likewise), through two
// planes. A pass of radius 0 leaves its input unchanged and is skipped.
template <typename T>
struct BoxScratch {
    // The box widths of both directions and two planes of `samples` each.
    bool Make(uint32_t& error, uint32_t rowSamples, uint32_t height, double sigmaX, double sigmaY) {
        uint32_t samples = 0;
        if (!ComputeGaussBoxSizes(sigmaX, kBoxPasses, wx) || !ComputeGaussBoxSizes(sigmaY, kBoxPasses, wy) ||
            !px::CheckedMul(rowSamples, height, &samples) || !px::ScratchResize(a, samples) ||
            !px::ScratchResize(b, samples)) {
            error = PX_ERR_OUTOFMEMORY;
            return false;
        }
        return true;
    }
    PXArray<double> wx, wy;
    PXArray<T> a, b;
};

// The three passes over `lanes` interleaved one-channel images: a row holds
// width * lanes samples, lane c at c, c + lanes, ... (lanes > 1 only with
// steps of 1). Row passes run lane by lane; column passes treat the row as
// width * lanes independent columns, which is the same per lane.
template <typename T>
bool RunThreePasses(uint32_t& error, BoxScratch<T>& scratch, const T* src, size_t srcRowStride, size_t srcStep,
                    T* dst, size_t dstRowStride, size_t dstStep, uint32_t width, uint32_t height, uint32_t lanes) {
    PXArray<double>& wx = scratch.wx;
    PXArray<double>& wy = scratch.wy;
    const uint32_t rowSamples = width * lanes;
    // cur names the image that holds the result so far. The last pass
    // writes the destination itself unless it reads the source (which may
    // be the destination) or is a column pass over a strided destination
    // (the plane's whole rows vectorise; it is copied out instead).
    int passes = 0;
    for (int k = 0; k < kBoxPasses; ++k) passes += (RadiusOf(wx[k]) != 0) + (RadiusOf(wy[k]) != 0);
    const T* cur = src;
    size_t curStride = srcRowStride, curStep = srcStep;
    T* planes[2] = {scratch.a.Data(), scratch.b.Data()};
    int next = 0, done = 0;
    for (int k = 0; k < kBoxPasses; ++k) {
        const uint32_t radii[2] = {RadiusOf(wx[k]), RadiusOf(wy[k])};
        for (int dir = 0; dir < 2; ++dir) {
            if (radii[dir] == 0) continue;
            const bool final = ++done == passes && cur != src && (dir == 0 || dstStep == 1);
            T* out = final ? dst : planes[next];
            const size_t outStride = final ? dstRowStride : rowSamples, outStep = final ? dstStep : 1;
            next ^= 1;
            if (dir == 0) {
                for (uint32_t c = 0; c < lanes; ++c)
                    BoxBlurHorizontal(cur + c * curStep, curStride, curStep * lanes, out + c * outStep, outStride,
                                      outStep * lanes, width, height, radii[dir]);
            } else if (!BoxBlurVertical(cur, curStride, curStep, out, outStride, outStep, rowSamples, height,
                                        radii[dir])) {
                error = PX_ERR_OUTOFMEMORY;
                return false;
            }
            if (final) return true;
            cur = out;
            curStride = rowSamples;
            curStep = 1;
        }
    }
    // The result into the destination (also when no pass ran: a copy).
    for (uint32_t y = 0; y < height; ++y) {
        const T* in = cur + curStride * y;
        T* out = dst + dstRowStride * y;
        if (curStep == 1 && dstStep == 1) {
            if (in != out) std::memmove(out, in, rowSamples * sizeof(T));
        } else {
            for (uint32_t x = 0; x < rowSamples; ++x) out[x * dstStep] = in[x * curStep];
        }
    }
    return true;
}

}  // namespace

template <typename T>
bool RunBoxPasses(uint32_t& error, const CPXImgBufBase<T>& src, CPXImgBufBase<T>& dst, double sigmaX,
                  double sigmaY, uint32_t /*flags*/) {
    if (src.channels != 1 || dst.channels != 1 || !src.ConstData() || !dst.Data() || src.width != dst.width ||
        src.height != dst.height) {
        error = PX_ERR_BADARG;
        return false;
    }
    BoxScratch<T> scratch;
    if (!scratch.Make(error, src.width, src.height, sigmaX, sigmaY)) return false;
    return RunThreePasses(error, scratch, src.ConstData(), src.stride, 1, dst.Data(), dst.stride, 1, src.width,
                          src.height, 1);
}

template <typename T>
bool BlurByBoxes(uint32_t& error, const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, double sigmaX,
                 double sigmaY, uint32_t flags) {
    if (src.width != dst.width || src.height != dst.height || !src.data || !dst.data ||
        !(src.width > 2.0 * sigmaX) || !(src.height > 2.0 * sigmaY) || src.channels != dst.channels) {
        error = PX_ERR_BADARG;
        return false;
    }
    if (src.channels < 2) return RunBoxPasses<T>(error, src, dst, sigmaX, sigmaY, flags);
    // With every channel selected the channels run together as interleaved
    // lanes; otherwise each selected channel runs alone, and the others are
    // neither read nor written.
    bool all = src.channels <= 8;
    for (uint32_t c = 0; c < src.channels && all; ++c) all = px::ChannelSelected(flags, c);
    uint32_t rowSamples = 0;
    if (all && px::CheckedMul(src.width, src.channels, &rowSamples)) {
        BoxScratch<T> scratch;
        if (!scratch.Make(error, rowSamples, src.height, sigmaX, sigmaY)) return false;
        return RunThreePasses(error, scratch, src.data, src.stride, 1, dst.data, dst.stride, 1, src.width,
                              src.height, src.channels);
    }
    BoxScratch<T> scratch;
    if (!scratch.Make(error, src.width, src.height, sigmaX, sigmaY)) return false;
    for (uint32_t c = 0; c < src.channels; ++c) {
        if (!px::ChannelSelected(flags, c)) continue;
        if (!RunThreePasses(error, scratch, src.data + c, src.stride, src.channels, dst.data + c, dst.stride,
                            dst.channels, src.width, src.height, 1))
            return false;
    }
    return true;
}

#define PX_INSTANTIATE_BOX_APPROX(T)                                                                               \
    template bool BlurByBoxes<T>(uint32_t&, const CPXImgBufExternConst<T>&, CPXImgBufExtern<T>&, double, double,  \
                                 uint32_t);                                                                        \
    template bool RunBoxPasses<T>(uint32_t&, const CPXImgBufBase<T>&, CPXImgBufBase<T>&, double, double, uint32_t); \
    template void BoxBlurHorizontal<T>(const T*, size_t, size_t, T*, size_t, size_t, uint32_t, uint32_t, uint32_t);  \
    template bool BoxBlurVertical<T>(const T*, size_t, size_t, T*, size_t, size_t, uint32_t, uint32_t, uint32_t);
PX_FOR_EACH_SAMPLE_TYPE(PX_INSTANTIATE_BOX_APPROX)
#undef PX_INSTANTIATE_BOX_APPROX
