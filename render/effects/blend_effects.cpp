// Contrast mask and gauze: grey, blur, sharpen and overlay services joined
// into effects, and the byte blend tables of the contrast mask.
#include "render/effects/blend_effects.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

#include "colour/grayscale.h"
#include "colour/histogram.h"
#include "core/buffer/pixel_format_conversion.h"
#include "core/progress.h"
#include "core/thread_state.h"
#include "compose/overlay_engine.h"
#include "core/containers.h"
#include "core/img_buf.h"
#include "core/row_loop.h"
#include "core/scratch_alloc.h"
#include "filters/gaussian_blur.h"
#include "filters/img_filter.h"
#include "px6/px6_errors.h"

namespace px {

namespace {

// Each table has 256 rows of 256 bytes. The row is the blending value and the column the image
// sample, so a caller fixes the row once per pixel and looks up its samples in it.
struct BlendTables {
    uint8_t soft[65536];
    uint8_t over[65536];
    BlendTables() {
        for (uint32_t a = 0; a < 256; ++a)
            for (uint32_t b = 0; b < 256; ++b) {
                soft[a * 256 + b] = SoftLightByte(a, b);
                over[a * 256 + b] = OverlayByte(a, b);
            }
    }
};

// The tables are computed on the first call and shared from then on. Initialization of a local
// static is thread-safe in C++11, and the const reference keeps callers from changing them.
const BlendTables& Tables() {
    static const BlendTables tables;
    return tables;
}

// Clamps to 0..1; NaN fails the first comparison and gives 0.
inline double Unit(double v) { return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0; }

// Sizes the plane to width x height with no row padding, so callers pass width as its stride and
// Count() as its pixel count. The product is checked in 64 bits before it is narrowed.
bool GreyPlane(const uint8_t* src, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
               PXArray<uint8_t>& plane, OperationStatus& st) {
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    if (pixels > 0xFFFFFFFFu || !ScratchResize(plane, static_cast<uint32_t>(pixels)))
        return SetError(st, PX_ERR_OUTOFMEMORY);
    return ImageToGrayScaleSingle<uint8_t>(src, width, height, bytesPerPixel, stride, plane.Data(), width, 0, st);
}

// Maps index i to the colour (i, i, i), so an 8-bit grey plane can be passed where an indexed
// image with a palette is expected.
void GreyPalette(RGBQUAD palette[256]) {
    for (uint32_t i = 0; i < 256; ++i) {
        palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = static_cast<BYTE>(i);
        palette[i].rgbReserved = 0;
    }
}

}  // namespace

const uint8_t* SoftLightTable() { return Tables().soft; }
const uint8_t* OverlayTable() { return Tables().over; }

// Blends the image in place with the inverse of its own blurred grey version, which lifts samples
// in dark surroundings and lowers them in bright ones. The fourth byte of 4-byte pixels is not
// touched.
bool ContrastMaskImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                       uint32_t mode, double sigma, OperationStatus& st) {
    if (!image || (bytesPerPixel != 3 && bytesPerPixel != 4)) return SetError(st, PX_ERR_BADARG);
    if (width == 0 || height == 0) return true;
    PXArray<uint8_t> grey, blurred;
    {
        // The grey and blur services stay silent; the blend rows report.
        OperationScope silent;
        if (!GreyPlane(image, width, height, bytesPerPixel, stride, grey, st)) return false;
        if (!ScratchResize(blurred, grey.Count())) return SetError(st, PX_ERR_OUTOFMEMORY);
        CPXGaussianBlur blur;
        if (!blur.Blur<uint8_t>(grey.Data(), width, height, 1, width, blurred.Data(), width, sigma, sigma, 1))
            return SetError(st, blur.error);
    }
    // The rows need only the blurred plane, so the grey one is given back before the loop.
    grey.Release();
    const uint8_t* table = mode == 0 ? SoftLightTable() : mode == 1 ? OverlayTable() : nullptr;
    const uint8_t* b = blurred.Data();
    return ForEachRow(height, st, [&](uint32_t y) {
        // A mode other than 0 or 1 has no table: the rows still run and report, but the image
        // stays as it was.
        if (!table) return;
        uint8_t* row = RowAt(image, stride, y);
        const uint8_t* m = b + static_cast<size_t>(y) * width;
        for (uint32_t x = 0; x < width; ++x, row += bytesPerPixel) {
            // The mask is inverted here and picks the table row for all three samples: a blurred
            // grey of 55 gives 200, which is offset 51200.
            const uint8_t* t = table + (static_cast<uint32_t>(255 - m[x]) << 8);
            row[0] = t[row[0]];
            row[1] = t[row[1]];
            row[2] = t[row[2]];
        }
    });
}

// Inputs up to 128 become 0, and above that the curve climbs towards 255, more slowly for a larger
// strength. Input 255 gives 249 at strength 0 and 243 at 0.2, the largest strength GauzyImage
// passes.
void GauzeCurve(double strength, uint8_t curve[256]) {
    const double base = 0.97 + 0.03 * strength;
    for (int i = 0; i < 256; ++i)
        curve[i] = static_cast<uint8_t>(std::trunc(255.0 - 255.0 * std::pow(base, std::max(i - 128, 0))));
}

// Blurs src into dst, then lays detail taken from the unblurred src over it. src is read again
// after dst has been written, so the two must not share memory.
bool GauzyImage(const uint8_t* src, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t srcStride,
                uint8_t* dst, uint32_t dstStride, double softness, double detail, double opacity, uint32_t mode,
                OperationStatus& st) {
    OperationScope silent;
    if (!src || !dst) return SetError(st, PX_ERR_BADARG);
    // The three settings are clamped to 0..1 and then scaled, so 0.5 for each gives a sigma of 15,
    // a strength of 0.1 and an alpha of 0.25.
    const double sigma = 30.0 * Unit(softness);
    const double strength = 0.2 * Unit(detail);
    const double alpha = 0.5 * Unit(opacity);
    CPXGaussianBlur blur;
    if (!blur.Blur<uint8_t>(src, width, height, bytesPerPixel, srcStride, dst, dstStride, sigma, sigma, 7))
        return SetError(st, blur.error);
    CPXImgOverlay overlay;
    // Modes 0 and 1 overlay a sharpened grey plane; mode 1 first sends the grey through the curve,
    // which blacks out its darker half. Modes 2 to 4 overlay src itself, and a higher mode adds no
    // overlay to the blur.
    if (mode == 0 || mode == 1) {
        PXArray<uint8_t> grey, sharp;
        if (!GreyPlane(src, width, height, bytesPerPixel, srcStride, grey, st)) return false;
        if (!ScratchResize(sharp, grey.Count())) return SetError(st, PX_ERR_OUTOFMEMORY);
        if (mode == 1) {
            uint8_t curve[256];
            GauzeCurve(strength, curve);
            uint8_t* g = grey.Data();
            for (uint32_t i = 0, n = grey.Count(); i < n; ++i) g[i] = curve[g[i]];
        }
        CPXImgFilterT<uint8_t> filter;
        if (!filter.Sharpen(grey.Data(), width, height, sharp.Data(), 1, width, width, 3, strength, 1))
            return SetError(st, filter.error);
        RGBQUAD palette[256];
        GreyPalette(palette);
        overlay.Overlay8BitOnImage(dst, width, height, dstStride, bytesPerPixel, sharp.Data(), width, height, width,
                                   palette, 0, 0, alpha, 0, 0);
    } else if (mode >= 2 && mode <= 4) {
        // Indexed by mode - 2, so mode 3 passes 5 to the overlay engine; the range test above
        // keeps the index within the three entries.
        static const uint32_t kModes[3] = {0, 5, 6};
        CPXImgBufExtern<unsigned char> bottom = MakeView<unsigned char>(dst, width, height, bytesPerPixel, dstStride);
        const CPXImgBufExternConst<unsigned char> top =
            MakeConstView<unsigned char>(src, width, height, bytesPerPixel, srcStride);
        overlay.OverlayImage8Bit(bottom, top, 0, 0, alpha, 0.0, kModes[mode - 2], 0);
    }
    // A failed overlay fails the effect with its code.
    if (overlay.error) return SetError(st, overlay.error);
    // Whatever the blur and the overlay left in the fourth sample, it ends equal to that of src.
    if (bytesPerPixel == 4)
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* s = RowAt(src, srcStride, y);
            uint8_t* d = RowAt(dst, dstStride, y);
            for (uint32_t x = 0; x < width; ++x) d[4 * x + 3] = s[4 * x + 3];
        }
    return true;
}

// Builds a detail layer in p and blends it onto a copy of src in dst. p is used twice: first as
// the inverted source that the bilateral filter smooths into q, then as a fresh copy of the source
// that q is blended onto.
bool EnhanceDetails(const uint8_t* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride,
                    uint8_t* dst, uint32_t dstStride, int32_t windowSize, double sigma, OperationStatus& st) {
    if (!src || !dst || channels != 3) return SetError(st, PX_ERR_BADARG);
    CPXImgBuf<unsigned char> p, q;
    if (!p.Allocate(width, height, 3) || !q.Allocate(width, height, 3)) return SetError(st, PX_ERR_OUTOFMEMORY);
    const CPXImgBufExternConst<unsigned char> source = MakeConstView<unsigned char>(src, width, height, 3, srcStride);
    CPXImgBufExtern<unsigned char> dest = MakeView<unsigned char>(dst, width, height, 3, dstStride);
    // pView and pConst look at the same memory, so pConst shows whatever the latest step left in
    // p. The strides come from the buffers and need not equal width * 3.
    CPXImgBufExtern<unsigned char> pView = MakeView<unsigned char>(p.Data(), width, height, 3, p.stride);
    const CPXImgBufExternConst<unsigned char> pConst =
        MakeConstView<unsigned char>(p.Data(), width, height, 3, p.stride);
    const CPXImgBufExternConst<unsigned char> qConst =
        MakeConstView<unsigned char>(q.Data(), width, height, 3, q.stride);
    {
        CPXImgOverlay copy;
        if (!copy.OverlayImage8Bit(dest, source, 0, 0, 1.0, 0.0, 0, 0)) return SetError(st, copy.error);
    }
    {
        CPXImgOverlay copy;
        if (!copy.OverlayImage8Bit(pView, source, 0, 0, 1.0, 0.0, 0, 0)) return SetError(st, copy.error);
    }
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = RowAt(p.Data(), p.stride, y);
        for (uint32_t i = 0; i < width * 3; ++i) row[i] = static_cast<uint8_t>(255 - row[i]);
    }
    // Zero and negative sigmas become 1e-6, and those above 1000 become 1000.
    const double s = std::min(std::max(sigma, 1e-6), 1000.0);
    CPXImgFilterT<uint8_t> filter;
    if (!filter.BilateralFilter(p.Data(), width, height, 3, p.stride, q.Data(), q.stride, windowSize, 0, s, 0x107))
        return SetError(st, filter.error);
    {
        CPXImgOverlay copy;
        // The inverted pixels now live on, smoothed, in q, so p can take the source again. This
        // must follow the filter, which reads p.
        if (!copy.OverlayImage8Bit(pView, source, 0, 0, 1.0, 0.0, 0, 0)) return SetError(st, copy.error);
    }
    {
        CPXImgOverlay vivid;
        if (!vivid.OverlayImage8Bit(pView, qConst, 0, 0, 1.0, 0.0, 31, 0)) return SetError(st, vivid.error);
    }
    CPXImgOverlay over;
    // dst still holds the plain copy made at the start; p, now the blended layer, goes on top.
    if (!over.OverlayImage8Bit(dest, pConst, 0, 0, 1.0, 0.0, 24, 0)) return SetError(st, over.error);
    return true;
}

// Turns src into a blurred grey tint and blends that over a copy of src in dst. dst is first
// written after step 3, so a failure or stop before then leaves it unchanged.
bool WatercolorTintRGB(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                       uint32_t dstStride, double amount, uint32_t flags, OperationStatus& st) {
    if (!src || !dst) return SetError(st, PX_ERR_BADARG);
    const double sigma = 30.0 * Unit(amount);
    PXArray<uint8_t> grey, blurred;
    CPXImgBuf<unsigned char> tint;
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    if (pixels > 0xFFFFFFFFu || !ScratchResize(grey, static_cast<uint32_t>(pixels)) ||
        !ScratchResize(blurred, static_cast<uint32_t>(pixels)) || !tint.Allocate(width, height, 3))
        return SetError(st, PX_ERR_OUTOFMEMORY);
    // Each service runs one level further in, so only the six steps report.
    bool ok;
    {
        OperationScope silent;
        ok = ImageToGrayScaleSingle<uint8_t>(src, width, height, 3, srcStride, grey.Data(), width, 0, st);
    }
    // The result is tested first, so a failed conversion reports no progress and keeps its own
    // error.
    if (!ok || !ReportProgress(0, 6, st)) return false;
    {
        OperationScope silent;
        CPXGaussianBlur blur;
        if (!blur.Blur<uint8_t>(grey.Data(), width, height, 1, width, blurred.Data(), width, sigma, sigma, 1))
            return SetError(st, blur.error);
    }
    if (!ReportProgress(1, 6, st)) return false;
    // Bit 0 stretches the histogram of the blurred plane in place. Step 2 is reported with or
    // without it, so the count does not depend on the flags.
    if (flags & 1) {
        OperationScope silent;
        CPXImgHistogramT<uint8_t> histogram;
        if (!histogram.StretchHistogram(blurred.Data(), width, height, 1, width, 5.0, 5.0, 1, 0))
            return SetError(st, histogram.error);
    }
    if (!ReportProgress(2, 6, st)) return false;
    {
        OperationScope silent;
        RGBQUAD palette[256];
        GreyPalette(palette);
        ok = Convert8BitToRGB(blurred.Data(), width, height, width, tint.Data(), tint.stride, palette, 0, st);
    }
    if (!ok || !ReportProgress(3, 6, st)) return false;
    CPXImgBufExtern<unsigned char> dest = MakeView<unsigned char>(dst, width, height, 3, dstStride);
    {
        CPXImgOverlay copy;
        if (!copy.OverlayImage8Bit(dest, MakeConstView<unsigned char>(src, width, height, 3, srcStride), 0, 0, 1.0,
                                   0.0, 0, 0))
            return SetError(st, copy.error);
    }
    if (!ReportProgress(4, 6, st)) return false;
    {
        CPXImgOverlay blend;
        // Bit 1 chooses between the two overlay modes that GauzyImage uses for its modes 3 and 4.
        if (!blend.OverlayImage8Bit(dest, MakeConstView<unsigned char>(tint.Data(), width, height, 3, tint.stride), 0,
                                    0, 1.0, 0.0, (flags & 2) ? 5 : 6, 0))
            return SetError(st, blend.error);
    }
    // A refusal at this last report makes the call return false although dst is already complete.
    return ReportProgress(5, 6, st);
}

}  // namespace px
