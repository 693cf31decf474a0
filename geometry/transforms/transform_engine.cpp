/*
 * Resamples an image by walking the destination pixels and reading the source where the chain
 * sends each one. ApplyTransforms chooses between row bands and one run on the calling thread.
 * Each run enters xformer, which copies the chain without NULLs and turns the mode into a template
 * argument; RunMode does the same for the channel count, and RunRows maps, clamps and samples
 * pixel by pixel. Bands share the source and the transform objects but write separate rows and
 * report their own result.
 */
#include "geometry/transforms/transform_engine.h"

#include <cmath>
#include <cstring>

#include "core/banding.h"
#include "core/progress.h"
#include "geometry/bicubic_eval.h"

namespace px {

namespace {

// What one band needs; the chain is copied without its NULL entries.
template <typename T>
struct XFormJob {
    const T* source;
    uint32_t width, height;
    ptrdiff_t sourceStride;
    uint32_t channels;
    bool keep, clamp;
    const T* fill;  // the caller's fill colour (band copy); unused with keep
    // fill and list point into vectors of the xformer call that made the job, so a job must not
    // outlive that call.
    CPXImgTransform::CXFormer* const* list;
    size_t count;
};

// floor of a value already known to lie well inside the int64 range.
inline ptrdiff_t FloorOf(double v) {
    // The cast cuts toward zero: -0.25 becomes 0, which is above -0.25, so the result drops to -1.
    auto i = static_cast<ptrdiff_t>(v);
    return v < static_cast<double>(i) ? i - 1 : i;
}

template <typename T>
inline T StoreBilinear(double v) {
    return static_cast<T>(v);  // bytes: truncated toward zero; doubles as computed
}

// block holds one channel of a 4 x 4 neighbourhood, row by row. There is no general body, so a new
// T needs its own specialisation.
template <typename T>
inline T StoreBicubic(double fx, double fy, const T* block);

template <>
inline uint8_t StoreBicubic<uint8_t>(double fx, double fy, const uint8_t* block) {
    return BiCubicInterpolateByte(fx, fy, block);
}

template <>
inline double StoreBicubic<double>(double fx, double fy, const double* block) {
    return BiCubicInterpolateDouble(fx, fy, block);
}

// One pixel, mode by Mode, N channels (0: job.channels). out is the
// destination pixel; fillPixel the fill colour of this pixel (out itself
// with keep).
template <typename T, uint32_t Mode, uint32_t N>
inline void SamplePixel(const XFormJob<T>& job, bool inside, double sx, double sy, T* out, const T* fillPixel) {
    // A nonzero N gives the channel loops a constant length; 0 serves the counts RunMode has no
    // case for.
    const uint32_t n = N ? N : job.channels;
    const double w = job.width, h = job.height;
    if (Mode == kTransformNearest) {
        if (inside && sx >= 0 && sx <= w && sy >= 0 && sy <= h) {
            // A whole position stays and a fraction moves up: 2.0 gives 2, 2.25 gives 3. In a
            // width of 10, both 9.5 and 10.0 give 10, which the next lines bring back to 9. NaN
            // has failed the range test and is not cast.
            auto col = static_cast<uint32_t>(sx + kTransformNearestBias);
            auto row = static_cast<uint32_t>(sy + kTransformNearestBias);
            if (col >= job.width) col = job.width - 1;
            if (row >= job.height) row = job.height - 1;
            const T* in = job.source + job.sourceStride * static_cast<ptrdiff_t>(row) + static_cast<size_t>(col) * n;
            for (uint32_t c = 0; c < n; ++c) out[c] = in[c];
        } else if (!job.keep) {
            for (uint32_t c = 0; c < n; ++c) out[c] = fillPixel[c];
        }
        return;
    }
    if (Mode == kTransformBilinear) {
        // Comparisons first: a NaN or huge position has no usable neighbour
        // and is never converted to an integer.
        const bool c0 = inside && sx >= 0 && sx < w, c1 = inside && sx > -1 && sx < w - 1;
        // The flags ending in 0 say that the floor column or row is in the image, those ending in
        // 1 that the next one is. With w = 10, sx = -0.25 has c1 only and sx = 9.5 has c0 only.
        const bool r0 = inside && sy >= 0 && sy < h, r1 = inside && sy > -1 && sy < h - 1;
        if (!((c0 || c1) && (r0 || r1))) {
            if (!job.keep)
                for (uint32_t c = 0; c < n; ++c) out[c] = fillPixel[c];
            return;
        }
        const ptrdiff_t x0 = FloorOf(sx), y0 = FloorOf(sy);
        const double fx = sx - static_cast<double>(x0), fy = sy - static_cast<double>(y0);
        // The four weights add up to 1: fx = 0.25 and fy = 0.5 give 0.375, 0.125, 0.125 and 0.375
        // in this order.
        const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w11 = fx * fy, w01 = (1 - fx) * fy;
        const T* row0 = job.source + job.sourceStride * y0;
        const T* row1 = row0 + job.sourceStride;
        // A corner outside the image is replaced by the fill pixel, so borders fade into the fill
        // colour, or into the pixel's present value with keep.
        const T* p00 = (c0 && r0) ? row0 + x0 * static_cast<ptrdiff_t>(n) : fillPixel;
        const T* p10 = (c1 && r0) ? row0 + (x0 + 1) * static_cast<ptrdiff_t>(n) : fillPixel;
        const T* p01 = (c0 && r1) ? row1 + x0 * static_cast<ptrdiff_t>(n) : fillPixel;
        const T* p11 = (c1 && r1) ? row1 + (x0 + 1) * static_cast<ptrdiff_t>(n) : fillPixel;
        // This branch is compiled for N = 0 too, though not run, so the array length below must
        // not be 0.
        if (N) {
            // Into a local pixel first: out may be one of the corners (keep).
            T v[N ? N : 1];
#pragma GCC unroll 4
            for (uint32_t c = 0; c < N; ++c)
                v[c] = StoreBilinear<T>(double(p00[c]) * w00 + double(p10[c]) * w10 + double(p11[c]) * w11 +
                                        double(p01[c]) * w01);
            std::memcpy(out, v, sizeof v);
        } else {
            // No local pixel is needed here: out[c] is written after channel c of every corner is
            // read, and later channels do not look at it.
            for (uint32_t c = 0; c < n; ++c)
                out[c] = StoreBilinear<T>(double(p00[c]) * w00 + double(p10[c]) * w10 + double(p11[c]) * w11 +
                                          double(p01[c]) * w01);
        }
        return;
    }
    if (Mode == kTransformBicubic) {
        bool rows[4], cols[4];
        rows[0] = inside && sy >= 1 && sy < h;
        rows[1] = inside && sy >= 0 && sy < h;
        rows[2] = inside && sy >= -1 && sy < h - 1;
        rows[3] = inside && sy >= -2 && sy < h - 2;
        cols[0] = inside && sx >= 1 && sx < w;
        cols[1] = inside && sx >= 0 && sx < w;
        cols[2] = inside && sx >= -1 && sx < w - 1;
        cols[3] = inside && sx >= -2 && sx < w - 2;
        const bool anyRow = rows[0] || rows[1] || rows[2] || rows[3];
        const bool anyCol = cols[0] || cols[1] || cols[2] || cols[3];
        if (!(anyRow && anyCol)) {
            if (!job.keep)
                for (uint32_t c = 0; c < n; ++c) out[c] = fillPixel[c];
            return;
        }
        const ptrdiff_t x0 = FloorOf(sx), y0 = FloorOf(sy);
        const double fx = sx - static_cast<double>(x0), fy = sy - static_cast<double>(y0);
        // The sixteen addresses are worked out once per pixel and serve all channels; a null one
        // marks a tap outside the image.
        const T* taps[16];
        for (int r = 0; r < 4; ++r) {
            const T* line = job.source + job.sourceStride * (y0 - 1 + r);
            for (int k = 0; k < 4; ++k)
                taps[4 * r + k] =
                    (rows[r] && cols[k]) ? line + (x0 - 1 + k) * static_cast<ptrdiff_t>(n) : nullptr;
        }
        T block[16];
        for (uint32_t c = 0; c < n; ++c) {
            // With keep, fillPixel is out itself, so the block of channel c has to be gathered
            // before out[c] is stored.
            for (int i = 0; i < 16; ++i) block[i] = taps[i] ? taps[i][c] : fillPixel[c];
            out[c] = StoreBicubic<T>(fx, fy, block);
        }
    }
}

template <typename T, uint32_t Mode, uint32_t N>
bool RunRows(const XFormJob<T>& job, T* destination, ptrdiff_t destinationStride, const RECT& band,
             uint32_t* result) {
    const uint32_t n = N ? N : job.channels;
    const auto rows = static_cast<uint32_t>(band.bottom - band.top);
    RowProgress progress(rows);
    OperationStatus st;
    for (uint32_t i = 0; i < rows; ++i) {
        const auto y = static_cast<uint32_t>(band.top) + i;
        T* line = destination + destinationStride * static_cast<ptrdiff_t>(y);
        for (auto x = static_cast<uint32_t>(band.left); x < static_cast<uint32_t>(band.right); ++x) {
            // Positions count from the whole image's corner, not the band's, so a band's pixels
            // are mapped as they would be in one run.
            double sx = x, sy = y;
            const bool inside = MapThroughChain(job.list, job.count, sx, sy);
            if (job.clamp) {
                // The clamp does not help a point the chain refused, since inside stays false. NaN
                // passes through unchanged and is turned away by the comparisons in SamplePixel.
                sx = sx < 0 ? 0 : (sx > job.width - 1.0 ? job.width - 1.0 : sx);
                sy = sy < 0 ? 0 : (sy > job.height - 1.0 ? job.height - 1.0 : sy);
            }
            T* out = line + static_cast<size_t>(x) * n;
            SamplePixel<T, Mode, N>(job, inside, sx, sy, out, job.keep ? out : job.fill);
        }
        // Progress is asked after a row is written, so cancelling leaves whole rows behind.
        if (!progress.Continue(i, st)) {
            *result = st.error;
            return false;
        }
    }
    return true;
}

template <typename T, uint32_t Mode>
bool RunMode(const XFormJob<T>& job, T* destination, ptrdiff_t destinationStride, const RECT& band,
             uint32_t* result) {
    switch (job.channels) {
        case 1: return RunRows<T, Mode, 1>(job, destination, destinationStride, band, result);
        case 3: return RunRows<T, Mode, 3>(job, destination, destinationStride, band, result);
        case 4: return RunRows<T, Mode, 4>(job, destination, destinationStride, band, result);
        default: return RunRows<T, Mode, 0>(job, destination, destinationStride, band, result);
    }
}

}  // namespace

bool ChainNeedsCallingThread(const TransformChain& chain) {
    for (const CPXImgTransform::CXFormer* t : chain)
        if (t && t->callingThreadOnly) return true;
    return false;
}

template <typename T>
bool xformer(const T* source, uint32_t width, uint32_t height, ptrdiff_t sourceStride, T* destination,
             ptrdiff_t destinationStride, uint32_t channels, uint32_t options, const TransformChain& chain,
             const T* fill, const RECT* band, uint32_t* result) {
    *result = 0;
    const RECT whole{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    const RECT& area = band ? *band : whole;
    const uint32_t mode = options & kTransformModeMask;
    std::vector<CPXImgTransform::CXFormer*> list;
    list.reserve(chain.size());
    for (CPXImgTransform::CXFormer* t : chain)
        if (t) list.push_back(t);
    const bool keep = (options & kTransformKeep) != 0;
    std::vector<T> fillCopy;
    if (!keep && fill) fillCopy.assign(fill, fill + channels);  // mode 3 needs no fill

    XFormJob<T> job{source, width, height, sourceStride, channels, keep, (options & kTransformClamp) != 0,
                    fillCopy.data(), list.data(), list.size()};
    // An empty image must stop here: the nearest sampler forms width - 1 and height - 1 in
    // unsigned arithmetic, which would wrap.
    if (width == 0 || height == 0) return true;
    switch (mode) {
        case kTransformNearest: return RunMode<T, kTransformNearest>(job, destination, destinationStride, area, result);
        case kTransformBilinear:
            return RunMode<T, kTransformBilinear>(job, destination, destinationStride, area, result);
        case kTransformBicubic: return RunMode<T, kTransformBicubic>(job, destination, destinationStride, area, result);
        default: {
            // Nothing is written; progress still runs row by row.
            OperationStatus st;
            RowProgress progress(static_cast<uint32_t>(area.bottom - area.top));
            for (uint32_t i = 0; i < static_cast<uint32_t>(area.bottom - area.top); ++i) {
                if (!progress.Continue(i, st)) {
                    *result = st.error;
                    return false;
                }
            }
            return true;
        }
    }
}

template <typename T>
uint32_t ApplyTransforms(const T* source, uint32_t width, uint32_t height, ptrdiff_t sourceStride, T* destination,
                         ptrdiff_t destinationStride, uint32_t channels, uint32_t options, const T* fill,
                         const TransformChain& chain, uint32_t flags) {
    // With bands, several threads may call Map on the same transform objects at once, so a single
    // entry marked callingThreadOnly keeps the whole run on this thread.
    const bool useBands = !ChainNeedsCallingThread(chain) && WouldUseBands(flags, height);
    return RunBandedIf(useBands, width, height, [&](const RECT& band) -> uint32_t {
        uint32_t result = 0;
        xformer<T>(source, width, height, sourceStride, destination, destinationStride, channels, options, chain,
                   fill, &band, &result);
        return result;
    });
}

// The template bodies are visible in this file only, so callers elsewhere can link just the types
// instantiated here.
#define PX_INSTANTIATE_XFORMER(T)                                                                                  \
    template bool xformer<T>(const T*, uint32_t, uint32_t, ptrdiff_t, T*, ptrdiff_t, uint32_t, uint32_t,          \
                             const TransformChain&, const T*, const RECT*, uint32_t*);                            \
    template uint32_t ApplyTransforms<T>(const T*, uint32_t, uint32_t, ptrdiff_t, T*, ptrdiff_t, uint32_t,        \
                                         uint32_t, const T*, const TransformChain&, uint32_t);
PX_INSTANTIATE_XFORMER(uint8_t)
PX_INSTANTIATE_XFORMER(double)
#undef PX_INSTANTIATE_XFORMER

}  // namespace px
