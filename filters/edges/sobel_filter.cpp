/*
 * Computes Sobel gradient magnitudes of interleaved images, either separately for the selected
 * channels or as one value per pixel from the mean gradient of the first three channels. Apply
 * picks the mode from the flags and either runs it on the calling thread or splits the rows into
 * bands, whose jobs enter the same two row loops through ThreadProc. Both loops place a three-row
 * window over the source, repeat the image's border samples, and turn the two differences into a
 * magnitude that is converted to the output type. A row's result depends on the source and its row
 * number alone, so splitting into bands does not change it. Failures are left as a code in error,
 * with false as the result.
 */
#include "filters/edges/sobel_filter.h"

#include <cmath>
#include <type_traits>

#include "core/banding.h"
#include "core/simd.h"
#include "core/thread_state.h"
#include "filters/edges/sobel_rows.h"
#include "filters/filter_frame.h"
#include "px6/px6_errors.h"

namespace px {

// Works on sample indices, not pixels: step is the channel count, so i - step and i + step are the
// same channel in the neighbouring pixels. There is no border handling, so begin must be at least
// step and end + step must not pass the row's samples. No clamp is needed for 16 bits: |gx| and
// |gy| are at most 4 * 255 = 1020, so the root stays below 1443.
void SobelRowU8Scalar(const uint8_t* up, const uint8_t* cur, const uint8_t* down, uint32_t begin, uint32_t end,
                      uint32_t step, uint16_t* out) {
    for (uint32_t i = begin; i < end; ++i) {
        const uint32_t l = i - step, r = i + step;
        const int gx = (up[r] + 2 * cur[r] + down[r]) - (up[l] + 2 * cur[l] + down[l]);
        const int gy = (down[l] + 2 * down[i] + down[r]) - (up[l] + 2 * up[i] + up[r]);
        out[i] = static_cast<uint16_t>(std::sqrt(static_cast<double>(gx * gx + gy * gy)));
    }
}

}  // namespace px

namespace {

// Sums of the differences: whole numbers in 64 bits for the integer
// instances, doubles for the real ones.
template <typename In>
using SobelSum = std::conditional_t<std::is_floating_point_v<In>, double, int64_t>;

// The neighbourhood of one pixel: three rows and three sample offsets,
// the edges already repeated.
template <typename In>
struct SobelWindow {
    // Row starts, not pixel positions. On the first or last image row two of them point to the
    // same row, which repeats the border.
    const In* up;
    const In* cur;
    const In* down;
    size_t left, mid, right;  // sample offsets of columns x - 1, x, x + 1 (clamped)

    // Samples are widened to S before any arithmetic, so differences of unsigned samples can go
    // negative. At column 0 left equals mid, so the missing column counts as a copy of the first
    // one.
    void Gradient(uint32_t c, SobelSum<In>& gx, SobelSum<In>& gy) const {
        using S = SobelSum<In>;
        const S ul = S(up[left + c]), um = S(up[mid + c]), ur = S(up[right + c]);
        const S cl = S(cur[left + c]), cr = S(cur[right + c]);
        const S dl = S(down[left + c]), dm = S(down[mid + c]), dr = S(down[right + c]);
        gx = (ur + 2 * cr + dr) - (ul + 2 * cl + dl);
        gy = (dl + 2 * dm + dr) - (ul + 2 * um + ur);
    }
};

// The output sample of a magnitude: truncated and clamped for the integer
// outputs, clamped for float, unchanged for double.
template <typename Out>
Out ToOutput(double magnitude, Out outputMax) {
    // Double output ignores outputMax, so infinities and NaN pass through.
    if constexpr (std::is_same_v<Out, double>) {
        (void)outputMax;
        return magnitude;
    } else if constexpr (std::is_same_v<Out, float>) {
        // The negated comparison also catches NaN, which becomes 0, while too large a magnitude,
        // infinity included, becomes outputMax.
        if (!(magnitude <= static_cast<double>(outputMax))) return magnitude == magnitude ? outputMax : 0.0f;
        return static_cast<float>(magnitude);
    } else {
        const double t = std::trunc(magnitude);
        // The clamp comes before the cast, because converting a double outside the range of Out is
        // undefined. With outputMax 1000, 1020.7 gives 1000 and 999.9 gives 999.
        if (!(t <= static_cast<double>(outputMax))) return outputMax;
        return static_cast<Out>(t);
    }
}

template <typename S>
double MagnitudeOf(S gx, S gy) {
    if constexpr (std::is_floating_point_v<S>) {
        return std::sqrt(gx * gx + gy * gy);
    } else {
        // |gx|, |gy| <= 4 * 65535: the sum of squares stays below 2^38,
        // exact in a double.
        return std::sqrt(static_cast<double>(gx * gx + gy * gy));
    }
}

// The row loops use just top and bottom of the result; columns run over the full width even in a
// band.
RECT WholeRows(uint32_t width, uint32_t height, const RECT* band) {
    if (band) return *band;
    return RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
}

}  // namespace

// Strides count samples, not bytes, as they are added to typed pointers. The source must not
// overlap dst: row y - 1 is still read after its output has been written.
template <typename In, typename Out, typename Acc>
bool CPXSobelFilter<In, Out, Acc>::Apply(const In* src, uint32_t width, uint32_t height, uint32_t channels,
                                         uint32_t srcStride, Out* dst, uint32_t dstStride, uint32_t flags) {
    error = 0;
    const bool plain = (flags & kSobelColour) == 0;
    if (px::WouldUseBands(flags, height)) {
        const RECT whole{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
        // The jobs get the full image size along with their band, so the borders are repeated at
        // the image's edges and not at the seams between bands.
        error = px::RunJobsOnBands<sobThreadData>(whole, false, &ThreadProc, [&](sobThreadData& job, const RECT& band) {
            job.src = src;
            job.width = width;
            job.height = height;
            job.channels = channels;
            job.srcStride = srcStride;
            job.dst = dst;
            job.dstStride = dstStride;
            job.flags = flags;
            // Kept as a pointer, so the rectangle has to stay alive until ThreadProc has run the
            // job.
            job.band = &band;
            job.plain = plain ? 1 : 0;
        });
        return error == 0;
    }
    if (plain) return ApplyChannels(src, width, height, channels, srcStride, dst, dstStride, nullptr, flags);
    return ApplyColor(src, width, height, channels, srcStride, dst, dstStride, nullptr, flags);
}

template <typename In, typename Out, typename Acc>
void WINAPI CPXSobelFilter<In, Out, Acc>::ThreadProc(CPXThreadData* data) {
    px::RunJobBody<sobThreadData>(data, [](sobThreadData& job) -> uint32_t {
        // A separate instance per job, since the row loops write error and parallel bands would
        // otherwise overwrite each other's code.
        CPXSobelFilter local;
        if (job.plain)
            local.ApplyChannels(job.src, job.width, job.height, job.channels, job.srcStride, job.dst, job.dstStride,
                                job.band, job.flags);
        else
            local.ApplyColor(job.src, job.width, job.height, job.channels, job.srcStride, job.dst, job.dstStride,
                             job.band, job.flags);
        return local.error;
    });
}

// Writes the selected channels at their own positions in dst and leaves the samples of the others
// as they were. Images of one row or column are accepted: the repeated border then makes the
// difference across that direction 0.
template <typename In, typename Out, typename Acc>
bool CPXSobelFilter<In, Out, Acc>::ApplyChannels(const In* src, uint32_t width, uint32_t height, uint32_t channels,
                                                 uint32_t srcStride, Out* dst, uint32_t dstStride,
                                                 const RECT* band, uint32_t flags) {
    error = 0;
    if (!src || !dst || width == 0 || height == 0) return Fail(PX_ERR_BADARG);
    OperationScope depth;
    const px::FilterProgress progress;
    const RECT rows = WholeRows(width, height, band);

    // Channels the mask selects; when it selects them all the 8-bit rows go
    // through the row kernel in one sweep over the interleaved samples.
    bool all = channels > 0;
    for (uint32_t c = 0; c < channels; ++c) all = all && px::ChannelSelected(flags, c);
    px::SobelRowU8Fn rowFn = nullptr;
    // The row kernel takes 8-bit input and 16-bit output, so other instances must not compile a
    // call to it. It also needs at least one column between the two border columns, hence the
    // width of 3.
    if constexpr (std::is_same_v<In, unsigned char> && std::is_same_v<Out, unsigned short>) {
        if (all && width >= 3) rowFn = px::PickRowFn(px::SimdKind::kAvx2, px::SobelRowU8Avx2, px::SobelRowU8Scalar);
    }

    const uint32_t lastRow = height - 1, lastCol = width - 1;
    for (LONG yl = rows.top; yl < rows.bottom; ++yl) {
        const auto y = static_cast<uint32_t>(yl);
        // The size_t factor keeps row offsets from wrapping at 32 bits on large images.
        SobelWindow<In> win{src + size_t(srcStride) * (y == 0 ? 0 : y - 1), src + size_t(srcStride) * y,
                            src + size_t(srcStride) * (y == lastRow ? lastRow : y + 1), 0, 0, 0};
        Out* out = dst + size_t(dstStride) * y;
        auto pixel = [&](uint32_t x) {
            win.left = size_t(x == 0 ? 0 : x - 1) * channels;
            win.mid = size_t(x) * channels;
            win.right = size_t(x == lastCol ? lastCol : x + 1) * channels;
            for (uint32_t c = 0; c < channels; ++c) {
                if (!px::ChannelSelected(flags, c)) continue;
                SobelSum<In> gx, gy;
                win.Gradient(c, gx, gy);
                out[win.mid + c] = ToOutput<Out>(MagnitudeOf(gx, gy), outputMax);
            }
        };
        if constexpr (std::is_same_v<In, unsigned char> && std::is_same_v<Out, unsigned short>) {
            if (rowFn) {
                // The border columns need clamped neighbours, so they go through pixel. With width
                // 4 and 3 channels, pixel(0) writes samples 0 to 2, the kernel 3 to 8 and pixel(3)
                // samples 9 to 11.
                pixel(0);
                rowFn(reinterpret_cast<const uint8_t*>(win.up), reinterpret_cast<const uint8_t*>(win.cur),
                      reinterpret_cast<const uint8_t*>(win.down), channels, lastCol * channels, channels, out);
                pixel(lastCol);
            } else {
                for (uint32_t x = 0; x < width; ++x) pixel(x);
            }
        } else {
            for (uint32_t x = 0; x < width; ++x) pixel(x);
        }
        // y is the row in the image, also inside a band. On cancelling, the rows already written
        // stay in dst.
        if (progress.Report(y, height)) return Fail(PX_ERR_CANCELLED);
    }
    return true;
}

// Writes one sample per pixel, so dst is a one-channel plane, and a fourth source channel is not
// read. It is stricter than ApplyChannels: both sides must be at least 3 and channels must be 3 or
// 4.
template <typename In, typename Out, typename Acc>
bool CPXSobelFilter<In, Out, Acc>::ApplyColor(const In* src, uint32_t width, uint32_t height, uint32_t channels,
                                              uint32_t srcStride, Out* dst, uint32_t dstStride, const RECT* band,
                                              uint32_t flags) {
    (void)flags;
    error = 0;
    if (!src || !dst || width < 3 || height < 3 || (channels != 3 && channels != 4)) return Fail(PX_ERR_BADARG);
    const px::FilterProgress progress;
    const RECT rows = WholeRows(width, height, band);
    const uint32_t lastRow = height - 1, lastCol = width - 1;
    for (LONG yl = rows.top; yl < rows.bottom; ++yl) {
        const auto y = static_cast<uint32_t>(yl);
        SobelWindow<In> win{src + size_t(srcStride) * (y == 0 ? 0 : y - 1), src + size_t(srcStride) * y,
                            src + size_t(srcStride) * (y == lastRow ? lastRow : y + 1), 0, 0, 0};
        Out* out = dst + size_t(dstStride) * y;
        for (uint32_t x = 0; x < width; ++x) {
            win.left = size_t(x == 0 ? 0 : x - 1) * channels;
            win.mid = size_t(x) * channels;
            win.right = size_t(x == lastCol ? lastCol : x + 1) * channels;
            // Signed gradients are added before the magnitude is taken, so opposite changes in two
            // channels cancel. Channel gx values of 100, -50 and 3 sum to 53 and give 17; a gy sum
            // of -8 gives -2; the root of 293 is stored as 17 in an integer output.
            SobelSum<In> sx = 0, sy = 0;
            for (uint32_t c = 0; c < 3; ++c) {
                SobelSum<In> gx, gy;
                win.Gradient(c, gx, gy);
                sx += gx;
                sy += gy;
            }
            // Integer division truncates toward zero; the real instances
            // divide exactly.
            out[x] = ToOutput<Out>(MagnitudeOf<SobelSum<In>>(sx / 3, sy / 3), outputMax);
        }
        if (progress.Report(y, height)) return Fail(PX_ERR_CANCELLED);
    }
    return true;
}

// The member bodies are defined in this source file, so another combination of types needs its own
// line here to link.
template class CPXSobelFilter<unsigned char, unsigned short, int>;
template class CPXSobelFilter<unsigned short, unsigned int, int>;
template class CPXSobelFilter<float, float, double>;
template class CPXSobelFilter<double, double, double>;
