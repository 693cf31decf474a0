// The a trous decomposition, recomposition and denoise. One smoothing step
// filters the rows into a small ring of lines just ahead of the column
// pass, which works on three whole lines at a time, so both passes run
// along memory and the row-filtered image never leaves the cache; each
// finished row of S_{j+1} is handed at once to the caller's row step
// (detail output or shrinkage) and then replaces S_j's row, so one float
// plane serves every scale.
#include "filters/multiscale.h"

#include <cmath>
#include <cstring>

#include "core/checked_size.h"
#include "core/containers.h"
#include "core/img_util.h"
#include "core/row_loop.h"
#include "core/scratch_alloc.h"
#include "px6/px6_errors.h"

namespace px {

namespace {

// Mirrors an index into 0 .. n - 1 without repeating the edge (needs the
// distance to be at most n - 1).
inline uint32_t MirrorIndex(int64_t i, uint32_t n) {
    if (i < 0) return static_cast<uint32_t>(-i);
    const int64_t last = static_cast<int64_t>(n) - 1;
    if (i > last) return static_cast<uint32_t>(2 * last - i);
    return static_cast<uint32_t>(i);
}

// 2 in[i] + in[i - d] + in[i + d] in this order, then times `scale` (1 for
// FilterWithHoles itself, 0.25 for the smoothing).
template <uint32_t Step>
void HolesLine(float* out, const float* in, uint32_t step, uint32_t n, uint32_t d, float scale) {
    const uint32_t s = Step ? Step : step;
    auto at = [&](uint32_t i) { return in[static_cast<size_t>(i) * s]; };
    const uint32_t interiorEnd = n > d ? n - d : 0;  // i + d <= n - 1 for i < interiorEnd
    uint32_t i = 0;
    for (; i < d && i < n; ++i)
        out[i] = (2.0f * at(i) + at(MirrorIndex(static_cast<int64_t>(i) - d, n)) +
                  at(MirrorIndex(static_cast<int64_t>(i) + d, n))) *
                 scale;
    if constexpr (Step == 1) {
        const float* c = in;
        for (; i < interiorEnd; ++i) out[i] = (2.0f * c[i] + c[i - d] + c[i + d]) * scale;
    } else {
        for (; i < interiorEnd; ++i) out[i] = (2.0f * at(i) + at(i - d) + at(i + d)) * scale;
    }
    for (; i < n; ++i)
        out[i] = (2.0f * at(i) + at(MirrorIndex(static_cast<int64_t>(i) - d, n)) +
                  at(MirrorIndex(static_cast<int64_t>(i) + d, n))) *
                 scale;
}

// The working storage of one transform: the smooth plane S_j, replaced
// row by row by S_{j+1}; a ring of row-filtered lines; one line for the row
// of S_{j+1} being made (and the denoise's sum plane).
struct ScalePlanes {
    // maxDistance: the largest tap distance the transform will use.
    // withSmooth false: the caller supplies the smooth plane (a float
    // decomposition keeps it in its residual plane).
    bool Allocate(uint32_t width, uint32_t height, uint32_t maxDistance, bool withSmooth, bool withSum) {
        uint32_t n = 0, ring = 0;
        if (!CheckedMul(width, height, &n) || !CheckedMul(width, 2 * maxDistance + 1, &ring)) return false;
        if (withSmooth && !ScratchResize(smooth, n)) return false;
        return ScratchResize(rows, ring) && ScratchResize(line, width) && (!withSum || ScratchResize(sum, n));
    }
    PXArray<float> smooth, rows, line, sum;
};

// S_{j+1} = smooth(S_j) with the taps d apart, in place:
// rowStep(y, S_j row, S_{j+1} row) after each finished row, which then
// replaces the S_j row. Output row y needs the row-filtered rows y - d ..
// y + d (mirrored ones fall inside that span too), so the ring of 2d + 1
// lines holds all of them once the rows up to y + d have been filtered;
// rows up to y are no longer read when row y is replaced.
template <typename RowStep>
void SmoothStep(ScalePlanes& p, float* plane, uint32_t planeStride, uint32_t width, uint32_t height, uint32_t d,
                RowStep&& rowStep) {
    float* next = p.line.Data();
    const uint32_t ringRows = 2 * d + 1;
    auto ring = [&](uint32_t r) { return RowAt(p.rows.Data(), width, r % ringRows); };
    uint32_t filtered = 0;
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t needed = y + d < height ? y + d : height - 1;
        for (; filtered <= needed; ++filtered)
            HolesLine<1>(ring(filtered), RowAt(static_cast<const float*>(plane), planeStride, filtered), 1, width, d,
                         0.25f);
        const float* mid = ring(y);
        const float* up = ring(MirrorIndex(static_cast<int64_t>(y) - d, height));
        const float* down = ring(MirrorIndex(static_cast<int64_t>(y) + d, height));
        for (uint32_t x = 0; x < width; ++x) next[x] = (2.0f * mid[x] + up[x] + down[x]) * 0.25f;
        float* row = RowAt(plane, planeStride, y);
        rowStep(y, static_cast<const float*>(row), static_cast<const float*>(next));
        std::memcpy(row, next, sizeof(float) * width);
    }
}

// A float result as a sample of T: 8-bit limited to 0 .. 255 and truncated.
template <typename T>
inline T ToSample(float v) {
    if constexpr (std::is_same_v<T, unsigned char>) {
        // Selects rather than branches, so that the row loops vectorise; a
        // value that is not a number goes to 0.
        v = v > 0.0f ? v : 0.0f;
        v = v < 255.0f ? v : 255.0f;
        return static_cast<unsigned char>(static_cast<int32_t>(v));
    } else {
        return v;
    }
}

template <typename T>
void LoadPlane(const T* src, uint32_t width, uint32_t height, uint32_t srcStride, float* plane, uint32_t planeStride) {
    for (uint32_t y = 0; y < height; ++y) {
        const T* s = RowAt(src, srcStride, y);
        float* o = RowAt(plane, planeStride, y);
        if (static_cast<const void*>(s) == static_cast<const void*>(o)) continue;
        for (uint32_t x = 0; x < width; ++x) o[x] = static_cast<float>(s[x]);
    }
}

}  // namespace

void FilterWithHoles(float* out, const float* in, uint32_t step, uint32_t n, uint32_t d) {
    if (step == 1)
        HolesLine<1>(out, in, 1, n, d, 1.0f);
    else
        HolesLine<0>(out, in, step, n, d, 1.0f);
}

}  // namespace px

template <typename T>
bool CPXImgMultiscaleT<T>::Decompose(const T* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                     uint32_t levels, T* const* planes, uint32_t planeStride, uint32_t /*flags*/) {
    if (!src || !planes || levels < 1 || levels > px::kMaxMultiscaleLevels) return Fail(PX_ERR_BADARG);
    for (uint32_t j = 0; j <= levels; ++j)
        if (!planes[j]) return Fail(PX_ERR_BADARG);
    if (width < (1u << levels) || height < (1u << levels)) return Fail(PX_ERR_BADARG);
    error = 0;
    // Float planes keep S_j in the residual plane, which holds S_levels at
    // the end; 8-bit planes need a float plane of their own.
    const bool ownPlane = !std::is_same_v<T, float>;
    px::ScalePlanes p;
    if (!p.Allocate(width, height, 1u << (levels - 1), ownPlane, false)) return Fail(PX_ERR_OUTOFMEMORY);
    float* smooth = ownPlane ? p.smooth.Data() : reinterpret_cast<float*>(planes[levels]);
    const uint32_t smoothStride = ownPlane ? width : planeStride;
    px::LoadPlane(src, width, height, srcStride, smooth, smoothStride);

    const float offset = offsetDetails ? static_cast<float>(sampleMax / 2) : 0.0f;
    for (uint32_t j = 0; j < levels; ++j) {
        T* plane = planes[j];
        // The last scale of an 8-bit transform also writes the residual
        // S_levels, its next plane.
        T* residual = ownPlane && j + 1 == levels ? planes[levels] : nullptr;
        px::SmoothStep(p, smooth, smoothStride, width, height, 1u << j,
                       [&](uint32_t y, const float* cur, const float* next) {
                           T* out = px::RowAt(plane, planeStride, y);
                           if (offsetDetails) {
                               for (uint32_t x = 0; x < width; ++x)
                                   out[x] = px::ToSample<T>(offset + (cur[x] - next[x]));
                           } else {
                               for (uint32_t x = 0; x < width; ++x) out[x] = px::ToSample<T>(cur[x] - next[x]);
                           }
                           if (residual) {
                               T* r = px::RowAt(residual, planeStride, y);
                               for (uint32_t x = 0; x < width; ++x) r[x] = px::ToSample<T>(next[x]);
                           }
                       });
    }
    return true;
}

template <typename T>
bool CPXImgMultiscaleT<T>::Recompose(const T* const* planes, uint32_t width, uint32_t height, uint32_t planeStride,
                                     uint32_t count, T* dst, uint32_t dstStride, uint32_t /*flags*/) {
    if (!planes || !dst || count == 0) return Fail(PX_ERR_BADARG);
    for (uint32_t i = 0; i < count; ++i)
        if (!planes[i]) return Fail(PX_ERR_BADARG);
    error = 0;
    if (height == 0 || width == 0) return true;
    PXArray<float> line;
    if (!px::ScratchResize(line, width)) return Fail(PX_ERR_OUTOFMEMORY);
    float* sum = line.Data();
    const float offset =
        offsetDetails ? static_cast<float>(static_cast<uint64_t>(sampleMax / 2) * (count - 1)) : 0.0f;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) sum[x] = 0.0f;
        for (uint32_t i = count; i-- > 0;) {
            const T* r = px::RowAt(planes[i], planeStride, y);
            for (uint32_t x = 0; x < width; ++x) sum[x] += static_cast<float>(r[x]);
        }
        T* out = px::RowAt(dst, dstStride, y);
        if (offsetDetails) {
            for (uint32_t x = 0; x < width; ++x) out[x] = px::ToSample<T>(sum[x] - offset);
        } else {
            for (uint32_t x = 0; x < width; ++x) out[x] = px::ToSample<T>(sum[x]);
        }
    }
    return true;
}

template <typename T>
bool CPXImgMultiscaleT<T>::DenoisePlane(const T* src, uint32_t width, uint32_t height, uint32_t srcStride, T* dst,
                                        uint32_t dstStride, float noise, float decay) {
    if (!src || !dst || width < px::kDenoiseMinSize || height < px::kDenoiseMinSize) return Fail(PX_ERR_BADARG);
    error = 0;
    float thresholds[px::kDenoiseScales];
    for (uint32_t j = 0; j < px::kDenoiseScales; ++j)
        thresholds[j] =
            noise * 0.8002f * std::exp(-2.5f * decay * (std::sqrt(static_cast<float>(j + 1)) - 1.0f));
    px::ScalePlanes p;
    if (!p.Allocate(width, height, 1u << (px::kDenoiseScales - 1), true, true)) return Fail(PX_ERR_OUTOFMEMORY);
    px::LoadPlane(src, width, height, srcStride, p.smooth.Data(), width);

    float* sum = p.sum.Data();
    for (uint32_t j = 0; j < px::kDenoiseScales; ++j) {
        const float t = thresholds[j];
        const bool first = j == 0;
        px::SmoothStep(p, p.smooth.Data(), width, width, height, 1u << j,
                       [&](uint32_t y, const float* cur, const float* next) {
            float* s = px::RowAt(sum, width, y);
            for (uint32_t x = 0; x < width; ++x) {
                const float w = cur[x] - next[x];
                const float shrunk = w > t ? w - t : (w < -t ? w + t : 0.0f);
                s[x] = first ? shrunk : s[x] + shrunk;
            }
        });
    }
    const float* residual = p.smooth.Data();
    for (uint32_t y = 0; y < height; ++y) {
        const float* s = px::RowAt(static_cast<const float*>(sum), width, y);
        const float* r = px::RowAt(residual, width, y);
        T* out = px::RowAt(dst, dstStride, y);
        for (uint32_t x = 0; x < width; ++x) out[x] = px::ToSample<T>(s[x] + r[x]);
    }
    return true;
}

template <typename T>
bool CPXImgMultiscaleT<T>::Denoise(const T* src, uint32_t width, uint32_t height, uint32_t channels,
                                   uint32_t srcStride, T* dst, uint32_t dstStride, float noise, float decay,
                                   uint32_t flags) {
    if (channels <= 1) return DenoisePlane(src, width, height, srcStride, dst, dstStride, noise, decay);
    if (!src || !dst || channels > px::kDenoiseMaxChannels) return Fail(PX_ERR_BADARG);
    error = 0;
    uint32_t planeSamples = 0;
    if (!px::CheckedMul(width, height, &planeSamples)) return Fail(PX_ERR_OUTOFMEMORY);
    PXArray<T> storage[px::kDenoiseMaxChannels];
    T* planes[px::kDenoiseMaxChannels] = {};
    for (uint32_t c = 0; c < channels; ++c) {
        if (!px::ScratchResize(storage[c], planeSamples)) return Fail(PX_ERR_OUTOFMEMORY);
        planes[c] = storage[c].Data();
    }
    CPXImgUtilT<T> util;
    if (!util.SplitImage(src, width, height, channels, srcStride, planes, width)) return Fail(util.error);
    for (uint32_t c = 0; c < channels; ++c)
        if ((flags >> c) & 1u)
            if (!DenoisePlane(planes[c], width, height, width, planes[c], width, noise, decay)) return false;
    if (!util.CombineImageChannels(planes, width, height, channels, width, dst, dstStride)) return Fail(util.error);
    return true;
}

template class CPXImgMultiscaleT<unsigned char>;
template class CPXImgMultiscaleT<float>;
