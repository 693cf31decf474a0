// Inner and outer glows of RGBA images: the alpha channel, blurred and
// shaped by a table, becomes the strength with which the glow colour is
// laid inside the opaque part (inner) or round it (outer).
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "colour/lut.h"
#include "compose/overlay_engine.h"
#include "core/buffer/byte_buffer_ops.h"
#include "core/buffer/row_ops.h"
#include "core/img_buf.h"
#include "core/img_util.h"
#include "core/row_loop.h"
#include "core/scratch_alloc.h"
#include "core/thread_state.h"
#include "filters/gaussian_blur.h"
#include "px6/px6_errors.h"
#include "render/effects/layer_effects.h"

namespace px {

namespace {

// The opacity clamped to 0..1 (NaN gives 0).
double UnitOpacity(double opacity) { return opacity > 0.0 ? (opacity < 1.0 ? opacity : 1.0) : 0.0; }

// The built-in shaping curve 256 (i / 256)^(5/9), times `scale`.
uint8_t GlowCurve(uint32_t i, double scale) {
    // The largest input stays within a byte: 255 gives 256 * (255 / 256)^(5/9), about 255.4, cut
    // to 255. At scale 1, i = 64 gives 118, so weak values are lifted. The scale must stay within
    // 0..1, or the cast could overflow.
    return static_cast<uint8_t>(256.0 * std::pow(i * 0.00390625, 0.5555555555555556) * scale);
}

// One-channel scratch planes of width x height bytes (n of them).
bool Planes(uint32_t width, uint32_t height, std::initializer_list<PXArray<uint8_t>*> planes, uint32_t bytes = 1) {
    // The product is taken in 64 bits because 65536 x 65536 would wrap to 0 in 32 and pass as a
    // tiny plane. Callers rely on this limit when they later multiply width and height in 32 bits.
    const uint64_t n = static_cast<uint64_t>(width) * height * bytes;
    if (n > 0xFFFFFFFFu) return false;
    for (PXArray<uint8_t>* p : planes)
        if (!ScratchResize(*p, static_cast<uint32_t>(n))) return false;
    return true;
}

// plane = the blurred alpha of the image, inverted first when `invert`.
bool BlurredAlpha(const uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t size, bool invert,
                  PXArray<uint8_t>& plane, PXArray<uint8_t>& scratch, OperationStatus& st) {
    CPXImgUtilT<uint8_t> util;
    if (!util.SplitRGBAToRGBPlusA(image, width, height, stride, nullptr, 0, plane.Data(), width))
        return SetError(st, util.error);
    // Cannot wrap: both callers have sized their planes through Planes first.
    const uint32_t count = width * height;
    // With the alpha inverted the outside is the bright part, so the blur carries it inwards
    // across the edge of the opaque area.
    if (invert && !InvertBuffer(plane.Data(), count, st)) return false;
    // A size of 10 gives a sigma of 4.
    const double sigma = size / 2.5;
    // 0x401: channel 0 (bit 0x400 means nothing to the 8-bit blur).
    CPXGaussianBlur blur;
    if (!blur.Blur<uint8_t>(plane.Data(), width, height, 1, width, scratch.Data(), width, sigma, sigma, 0x401))
        return SetError(st, blur.error);
    // The blur wrote into scratch, so the swap puts the result in plane. Scratch is left with the
    // unblurred values, which the callers have no use for and release.
    plane.SwapStorage(scratch);
    return true;
}

}  // namespace

// The image is written only in the last loop, so a failure before it leaves the pixels as they
// were. The alpha bytes are read but not changed, which keeps the outline of the shape.
bool InnerGlowRGBA(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t size, double opacity,
                   uint32_t colour, const uint8_t* table, OperationStatus& st) {
    OperationScope silent;
    if (!image) return SetError(st, PX_ERR_BADARG);
    if (width == 0 || height == 0) return true;
    const double t = UnitOpacity(opacity);
    uint32_t strength[256];
    // The opacity is folded into a table once instead of being multiplied in for each pixel; at
    // 0.5 a level of 255 becomes 127.
    for (uint32_t i = 0; i < 256; ++i) strength[i] = static_cast<uint32_t>(i * t);
    PXArray<uint8_t> a, b;
    if (!Planes(width, height, {&a, &b})) return SetError(st, PX_ERR_OUTOFMEMORY);
    if (!BlurredAlpha(image, width, height, stride, size, true, a, b, st)) return false;
    b.Release();
    uint8_t curve[256];
    // The curve is built at full scale because strength applies the opacity afterwards.
    if (!table) {
        for (uint32_t i = 0; i < 256; ++i) curve[i] = GlowCurve(i, 1.0);
        table = curve;
    }
    uint8_t* const tables[1] = {const_cast<uint8_t*>(table)};
    if (!ApplyChannelLuts<uint8_t>(a.Data(), width, height, 1, width, tables, st)) return false;
    const uint32_t c[3] = {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF};
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* p = RowAt(image, stride, y);
        const uint8_t* glow = a.Data() + static_cast<size_t>(y) * width;
        for (uint32_t x = 0; x < width; ++x, p += 4) {
            const uint32_t alpha = p[3];
            // Fully transparent pixels keep their colour bytes.
            if (alpha == 0) continue;
            const uint32_t g = strength[glow[x]];
            // m is the joint coverage of glow and pixel, and k the glow's share of it in 0..255.
            // With alpha 128 and g 100, m = 77 + 100 = 177 and k = 144. For an opaque pixel m is
            // 255 and k is simply g.
            const uint32_t m = (255 - g) * alpha / 255 + g;
            const uint32_t k = m ? g * 255 / m : 0;
            for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>((c[i] * k + p[i] * (255 - k)) / 255);
        }
    }
    return true;
}

// The work is done on planes of its own and the image is only read until the final copy, so an
// earlier failure leaves it unchanged.
bool OuterGlowRGBA(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t size, double opacity,
                   uint32_t colour, const uint8_t* table, OperationStatus& st) {
    OperationScope silent;
    if (!image) return SetError(st, PX_ERR_BADARG);
    if (width == 0 || height == 0) return true;
    const double t = UnitOpacity(opacity);
    PXArray<uint8_t> a, b, c, d;
    // a takes the glow, b the sharp alpha, c serves the blur and d is the RGBA canvas. The check
    // on d also guarantees that width * 4 below fits in 32 bits.
    if (!Planes(width, height, {&a, &b, &c}) || !Planes(width, height, {&d}, 4))
        return SetError(st, PX_ERR_OUTOFMEMORY);
    CPXImgUtilT<uint8_t> util;
    if (!util.SplitRGBAToRGBPlusA(image, width, height, stride, nullptr, 0, b.Data(), width))
        return SetError(st, util.error);
    if (!BlurredAlpha(image, width, height, stride, size, false, a, c, st)) return false;
    c.Release();
    uint8_t shaped[256];
    for (uint32_t i = 0; i < 256; ++i)
        shaped[i] = table ? static_cast<uint8_t>(table[i] * t) : GlowCurve(i, t);
    uint8_t* const tables[1] = {shaped};
    if (!ApplyChannelLuts<uint8_t>(a.Data(), width, height, 1, width, tables, st)) return false;
    CPXImgOverlay overlay;
    // Lighten: the glow never lies below the image's own alpha.
    CPXImgBufExtern<uint8_t> glow = MakeView(a.Data(), width, height, 1, width);
    const CPXImgBufExternConst<uint8_t> own = MakeConstView<uint8_t>(b.Data(), width, height, 1, width);
    // The result lands in a, through the glow view, and serves as the strength of the colour in
    // the next step.
    if (!overlay.OverlayImage8Bit(glow, own, 0, 0, 1.0, 1.0, 5, 0)) return SetError(st, overlay.error);
    b.Release();
    const uint32_t dStride = width * 4;
    if (!overlay.AlphaBlendColor(d.Data(), width, height, 4, dStride, a.Data(), width, height, width, colour, 0, 0,
                                 16))
        return SetError(st, overlay.error);
    CPXImgBufExtern<uint8_t> canvas = MakeView(d.Data(), width, height, 4, dStride);
    const CPXImgBufExternConst<uint8_t> top = MakeConstView<uint8_t>(image, width, height, 4, stride);
    // The original goes on top of the coloured canvas, so the glow shows only where the image is
    // not opaque.
    if (!overlay.AlphaBlendRGBA(&canvas, &top, 0, 0, 1.0, 0, 0)) return SetError(st, overlay.error);
    return CopyBuffer(d.Data(), dStride, height, stride, image, st);
}

}  // namespace px
