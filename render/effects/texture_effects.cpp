// Crackle, fingerprint, scribble and stipple: grey, morphology, sharpen,
// emboss, convolution, edge, noise, filter, overlay and histogram services
// joined into texture effects.
#include "render/effects/texture_effects.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "colour/grayscale.h"
#include "compose/overlay_engine.h"
#include "core/buffer/pixel_format_conversion.h"
#include "core/buffer/row_ops.h"
#include "core/settings.h"
#include "filters/crimmins_hull.h"
#include "filters/edges/canny_edges.h"
#include "colour/histogram.h"
#include "colour/histogram_tone.h"
#include "core/containers.h"
#include "core/scratch_alloc.h"
#include "core/thread_state.h"
#include "filters/gaussian_blur.h"
#include "filters/img_filter.h"
#include "core/img_buf.h"
#include "core/row_loop.h"
#include "filters/morphology/morpho_utils.h"
#include "geometry/noise/perlin_noise.h"
#include "px6/px6_errors.h"
#include "render/effects/layer_effects.h"
#include "render/effects/tonal_effects.h"

namespace px {

namespace {

// Builds four texture effects by passing whole images through shared services, with scratch planes
// between the steps. Crackle and fingerprint alternate between two one-byte planes; scribble holds
// a grey and an edge plane, and stipple a noise plane and a working copy. Each step reads what an
// earlier one left, so the order of calls matters. An error goes into st and ends the effect at
// once, which can leave dst partly processed. TwoPlanes refuses a pixel count beyond 32 bits
// before it sizes both planes, because the scratch size is a 32-bit value.
bool TwoPlanes(uint32_t width, uint32_t height, PXArray<uint8_t>& a, PXArray<uint8_t>& b) {
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    return pixels <= 0xFFFFFFFFu && ScratchResize(a, static_cast<uint32_t>(pixels)) &&
           ScratchResize(b, static_cast<uint32_t>(pixels));
}

// The lower bound is a parameter because stipple needs two: 0 for finished output and 1 for bytes
// that are still to be filtered.
inline uint8_t ClampTo(int32_t v, int32_t lo) { return static_cast<uint8_t>(v < lo ? lo : v > 255 ? 255 : v); }

// The stipple's filter of kind 0..4 over k x k on channels 0..2.
bool StippleFilter(uint32_t kind, const CPXImgBufExternConst<unsigned char>& from, CPXImgBufExtern<unsigned char>& to,
                   int32_t k, OperationStatus& st) {
    // The depth is raised for the length of this helper, so the filter reports nothing and only
    // Stipple's own row loop does.
    OperationScope silent;
    CPXImgFilterT<uint8_t> filter;
    bool ok = false;
    switch (kind) {
        case 0: ok = filter.MeanFilter(from, to, k, 7); break;
        case 1: ok = filter.MinFilter(from, to, k, 7); break;
        case 2: ok = filter.MaxFilter(from, to, k, 7); break;
        case 3: ok = filter.GeometricMeanFilter(from, to, k, 7); break;
        // Any kind above 3 lands here, so Stipple rejects kinds above 4 before calling. A power
        // mean of order 1 is arithmetically the plain mean.
        default: ok = filter.PowerMeanFilter(from, to, k, 1, 7); break;
    }
    // A filter may fail with its error still 0; PX_ERR_BADARG then takes its place, so that a
    // failure carries a code.
    return ok || SetError(st, filter.error ? filter.error : PX_ERR_BADARG);
}

// The scribble's filter of style 0..3 from src into dst.
bool ScribbleFilter(uint32_t style, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                    uint8_t* dst, uint32_t dstStride, bool twice, OperationStatus& st) {
    // Blur and midpoint read src and write dst directly. Posterise and despeckle work in place, so
    // src has to be copied into dst first. Scribble has already limited style to 3, so default
    // means despeckle.
    switch (style) {
        case 0: {
            CPXGaussianBlur gauss;
            return gauss.Blur<uint8_t>(src, width, height, 3, srcStride, dst, dstStride, 2.5, 2.5, 7) ||
                   SetError(st, gauss.error);
        }
        case 1: {
            CPXImgFilterT<uint8_t> filter;
            CPXImgBufExtern<unsigned char> to = MakeView<unsigned char>(dst, width, height, 3, dstStride);
            return filter.MidpointFilter(MakeConstView<unsigned char>(src, width, height, 3, srcStride), to, 5, 7) ||
                   SetError(st, filter.error ? filter.error : PX_ERR_BADARG);
        }
        case 2:
            return CopyBuffer(src, srcStride, height, dstStride, dst, st) &&
                   PosterizeImage(dst, width, height, 3, dstStride, 0, st);
        default: {
            if (!CopyBuffer(src, srcStride, height, dstStride, dst, st)) return false;
            CPXDespeckle despeckle;
            // The second pass works on the output of the first, since both run in place on dst.
            for (int pass = twice ? 2 : 1; pass > 0; --pass)
                if (!despeckle.DespeckleImage(dst, width, height, 3, dstStride, 7))
                    return SetError(st, despeckle.error);
            return true;
        }
    }
}

}  // namespace

bool Scribble(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
              uint32_t dstStride, uint32_t style, uint32_t filterFirst, double opacity, OperationStatus& st) {
    OperationScope silent;
    if (!src || !dst || width == 0 || height == 0 || style > 3) return SetError(st, PX_ERR_BADARG);
    PXArray<uint8_t> grey, edges;
    CPXImgBuf<unsigned char> strokes;
    // All scratch memory is claimed before the first write to dst, so running out here leaves dst
    // as it was.
    if (!TwoPlanes(width, height, grey, edges) || !strokes.Allocate(width, height, 3))
        return SetError(st, PX_ERR_OUTOFMEMORY);
    const bool first = filterFirst != 0;
    // With filterFirst the filtered picture in dst becomes the source of the edges, so the grey
    // conversion below must switch pointer and stride together.
    if (first && !ScribbleFilter(style, src, width, height, srcStride, dst, dstStride, true, st)) return false;
    if (!ImageToGrayScaleSingle<uint8_t>(first ? dst : src, width, height, 3, first ? dstStride : srcStride,
                                         grey.Data(), width, 0, st))
        return false;
    uint32_t code = 0;
    // The detector returns its error through code instead of st, so it is carried over by hand.
    if (!DetectCannyEdges(&code, grey.Data(), width, height, width, edges.Data(), width, 0.1, 0.5, 0.9, 0))
        return SetError(st, code ? code : PX_ERR_BADARG);
    // The edges were already taken from src, so dst is filled only now. In either order dst holds
    // the filtered picture before the strokes are laid over it.
    if (!first && !ScribbleFilter(style, src, width, height, srcStride, dst, dstStride, false, st)) return false;
    // Black strokes on white; the white is the overlay's transparent colour.
    if (!Convert8BitToRGB(edges.Data(), width, height, width, strokes.Data(), strokes.stride, GrayPalette, 0, st))
        return false;
    CPXImgOverlay overlay;
    // opacity is a percentage here and a fraction for the overlay: 40 becomes 0.4. It is passed on
    // without clamping.
    if (!overlay.OverlayRGBTrans(dst, width, height, dstStride, strokes.Data(), width, height, strokes.stride, 0, 0,
                                 opacity / 100.0, 0xFFFFFFu, 2, 0))
        return SetError(st, overlay.error);
    return true;
}

// Adds one noise value per pixel equally to its three channels, after the filter or, with flags
// bit 0, before it. Both branches share the noise plane, work and k; they differ in which step
// writes dst, the row loop or the filter.
bool Stipple(const uint8_t* src, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t srcStride,
             uint8_t* dst, uint32_t dstStride, uint32_t density, uint32_t filterKind, uint32_t flags,
             OperationStatus& st) {
    if (!src || !dst || width == 0 || height == 0 || bytesPerPixel != 3 || filterKind > 4)
        return SetError(st, PX_ERR_BADARG);
    PXArray<uint8_t> noise;
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    // The division by 3 also keeps rowBytes within 32 bits: height is at least 1, so width cannot
    // exceed the pixel count.
    if (pixels > 0xFFFFFFFFu / 3 || !ScratchResize(noise, static_cast<uint32_t>(pixels)))
        return SetError(st, PX_ERR_OUTOFMEMORY);
    const uint32_t d = std::min<uint32_t>(density, 100);
    // Density 0 gives 1.0, 50 gives 0.55 and 100 gives 0.1, so the scale stays above 0.
    const double scale = 1.0 - 0.9 * d / 100.0;
    {
        // The scope ends with this block, because the row loops further down must run at the
        // caller's depth to report their rows.
        OperationScope silent;
        CPXPerlinNoise perlin;
        const bool ok = perlin.GetSlice8Bit(noise.Data(), width, height, width, scale, 0, 0, 0, 0, 0, 0, 0);
        if (perlin.error || !ok) return SetError(st, perlin.error ? perlin.error : PX_ERR_BADARG);
    }
    CPXImgBuf<unsigned char> work;
    if (!work.Allocate(width, height, 3)) return SetError(st, PX_ERR_OUTOFMEMORY);
    // The limits are exclusive: density 50 still gives 3, 51 gives 5, 80 gives 5 and 81 gives 7.
    const int32_t k = d > 80 ? 7 : d > 50 ? 5 : 3;
    const uint32_t rowBytes = width * 3;
    const uint8_t* n = noise.Data();
    CPXImgBufExtern<unsigned char> workView = MakeView<unsigned char>(work.Data(), width, height, 3, work.stride);
    const CPXImgBufExternConst<unsigned char> workConst =
        MakeConstView<unsigned char>(work.Data(), width, height, 3, work.stride);
    if (!(flags & 1)) {
        // Zero bytes raised to 1, filtered, then the noise added.
        CPXImgBuf<unsigned char> raised;
        if (!raised.Allocate(width, height, 3)) return SetError(st, PX_ERR_OUTOFMEMORY);
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* s = RowAt(src, srcStride, y);
            uint8_t* r = RowAt(raised.Data(), raised.stride, y);
            // A geometric mean is built on a product, so a single 0 in the window would pull the
            // whole result to 0.
            for (uint32_t i = 0; i < rowBytes; ++i) r[i] = s[i] ? s[i] : 1;
        }
        if (!StippleFilter(filterKind, MakeConstView<unsigned char>(raised.Data(), width, height, 3, raised.stride),
                           workView, k, st))
            return false;
        return ForEachRow(height, st, [&](uint32_t y) {
            const uint8_t* w = RowAt(work.Data(), work.stride, y);
            const uint8_t* ny = n + static_cast<size_t>(y) * width;
            uint8_t* o = RowAt(dst, dstStride, y);
            for (uint32_t x = 0; x < width; ++x) {
                // The noise is centred on 128, so the offset runs from -128 to 127. A noise byte
                // of 100 gives -28: a filtered 90 becomes 62, and 20 becomes -8, which is clamped
                // to 0.
                const int32_t add = static_cast<int32_t>(ny[x]) - 128;
                for (int c = 0; c < 3; ++c) o[3 * x + c] = ClampTo(w[3 * x + c] + add, 0);
            }
        });
    }
    // If this loop fails or is cancelled, dst is still unwritten, because only work has been
    // filled.
    if (!ForEachRow(height, st, [&](uint32_t y) {
            const uint8_t* s = RowAt(src, srcStride, y);
            const uint8_t* ny = n + static_cast<size_t>(y) * width;
            uint8_t* w = RowAt(work.Data(), work.stride, y);
            for (uint32_t x = 0; x < width; ++x) {
                const int32_t add = static_cast<int32_t>(ny[x]) - 128;
                // The filter still follows here, so the floor is 1, as for the raised bytes in the
                // other branch: 20 - 28 ends at 1.
                for (int c = 0; c < 3; ++c) w[3 * x + c] = ClampTo(s[3 * x + c] + add, 1);
            }
        }))
        return false;
    CPXImgBufExtern<unsigned char> out = MakeView<unsigned char>(dst, width, height, 3, dstStride);
    return StippleFilter(filterKind, workConst, out, k, st);
}

bool CrackleRGB(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                uint32_t dstStride, uint32_t morphology, int32_t sharpen, uint32_t flags, OperationStatus& st) {
    OperationScope silent;
    if (!src || !dst || morphology > 4) return SetError(st, PX_ERR_BADARG);
    PXArray<uint8_t> a, b;
    if (!TwoPlanes(width, height, a, b)) return SetError(st, PX_ERR_OUTOFMEMORY);
    if (!ImageToGrayScaleSingle<uint8_t>(src, width, height, 3, srcStride, a.Data(), width, 0, st)) return false;
    // A flat 7 x 7 element of ones. Each case below reads the grey plane a and leaves its result
    // in b.
    std::vector<int32_t> element(49, 1);
    CPXImgMorphoUtils morph;
    bool ok = false;
    switch (morphology) {
        case 0: ok = morph.OpenGray(a.Data(), width, height, width, element.data(), 7, b.Data(), width, 0); break;
        case 1: ok = morph.TopHatGray(a.Data(), width, height, width, element.data(), 7, b.Data(), width, 0); break;
        case 2: ok = morph.CloseGray(a.Data(), width, height, width, element.data(), 7, b.Data(), width, 0); break;
        case 3: ok = morph.DilateGray(a.Data(), width, height, width, element.data(), 7, b.Data(), width, 0); break;
        default: ok = morph.ErodeGray(a.Data(), width, height, width, element.data(), 7, b.Data(), width, 0); break;
    }
    if (!ok) return SetError(st, morph.error);
    // sharpen is held to 0..100 and becomes a fraction: 150 gives 1.0 and -5 gives 0.0.
    const double amount = std::min(std::max(sharpen, 0), 100) / 100.0;
    CPXImgFilterT<uint8_t> filter;
    // The result goes back into a, whose grey values are no longer needed once b holds the shaped
    // plane.
    if (!filter.Sharpen(b.Data(), width, height, a.Data(), 1, width, width, 5, amount, 1))
        return SetError(st, filter.error);
    // The relief comes from the sharpened plane, while the colour image goes in beside it. Nothing
    // has been written to dst before this call.
    if (!EmbossImage(a.Data(), width, height, width, 0.5, 0.5, 5, src, srcStride, dst, dstStride, nullptr, 0, 0, st))
        return false;
    const bool wide = (flags & 1) != 0;
    return EqualizeBrightnessHistogram(dst, width, height, dstStride, 3, wide ? 20 : 50, wide ? 230 : 200, st);
}

// k must be odd for n / 2 to be the centre: with k = 3, index 4 is row 1, column 1. The entries
// sum to 0 (eight times -1 against 8), so an area of one constant value gives 0. The caller
// provides room for k * k entries.
void FingerprintKernel(int32_t k, double* kernel) {
    const int32_t n = k * k;
    for (int32_t i = 0; i < n; ++i) kernel[i] = -1.0;
    kernel[n / 2] = static_cast<double>(n - 1);
}

bool Fingerprint(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                 uint32_t dstStride, double blur, int32_t kernelSize, uint32_t flags, OperationStatus& st) {
    OperationScope silent;
    if (!src || !dst) return SetError(st, PX_ERR_BADARG);
    // Setting bit 0 makes the size odd: 4 becomes 5 and 7 stays. Zero and negative sizes end at 3.
    const int32_t k = std::max(kernelSize | 1, 3);
    PXArray<uint8_t> a, b;
    if (!TwoPlanes(width, height, a, b)) return SetError(st, PX_ERR_OUTOFMEMORY);
    std::vector<double> kernel;
    try {
        kernel.resize(static_cast<size_t>(k) * static_cast<size_t>(k));
    } catch (...) {
        return SetError(st, PX_ERR_OUTOFMEMORY);
    }
    FingerprintKernel(k, kernel.data());
    // blur 8 gives a sigma of 1.0 and 100 gives 12.5; negative values count as 0.
    const double sigma = std::max(blur, 0.0) * 12.5 / 100.0;
    CPXGaussianBlur gauss;
    if (!gauss.Blur<uint8_t>(src, width, height, 1, srcStride, a.Data(), width, sigma, sigma, 1))
        return SetError(st, gauss.error);
    // A vertical line of five, weight 10.
    int32_t element[25] = {};
    // Column 2 is the middle of each row of five, so entries 2, 7, 12, 17 and 22 are set.
    for (int i = 0; i < 5; ++i) element[i * 5 + 2] = 10;
    CPXImgMorphoUtils morph;
    const bool ok = (flags & 1) ? morph.DilateGray(a.Data(), width, height, width, element, 5, b.Data(), width, 0)
                                : morph.ErodeGray(a.Data(), width, height, width, element, 5, b.Data(), width, 0);
    if (!ok) return SetError(st, morph.error);
    CPXImgFilterT<uint8_t> filter;
    if (!filter.Convolve(b.Data(), dst, width, height, 1, width, dstStride, k, k, kernel.data(), 1.0, 0, 1))
        return SetError(st, filter.error);
    CPXImgHistogramT<uint8_t> histogram;
    // Works in place on the ridges the convolution left in dst, so it has to come last.
    if (!histogram.StretchHistogram(dst, width, height, 1, dstStride, 5.0, 5.0, 1, 0))
        return SetError(st, histogram.error);
    return true;
}

}  // namespace px
