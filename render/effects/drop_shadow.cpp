// The drop shadow: a result image larger than the source by the shadow's
// offset and the blur kernel, holding the blurred shadow (a rectangle, or
// the image's alpha) with the image laid over it.
#include <windows.h>

#include <cmath>
#include <cstring>

#include "compose/overlay_engine.h"
#include "core/buffer/row_ops.h"
#include "core/checked_size.h"
#include "core/containers.h"
#include "core/errors.h"
#include "core/img_buf.h"
#include "core/img_util.h"
#include "core/scratch_alloc.h"
#include "core/thread_state.h"
#include "filters/gaussian_blur.h"
#include "px6/px6_errors.h"
#include "render/effects/layer_effects.h"

namespace px {

// Works out offsets, blur strength and result size from a distance and an angle in degrees. Angle
// 0 puts the shadow straight above the image and 90 to its right, because offsetX follows the sine
// and offsetY, counted upwards, the cosine.
DropShadowLayout DropShadowGeometry(uint32_t width, uint32_t height, int64_t distance, int32_t softness,
                                    int32_t angle) {
    DropShadowLayout g{};
    const double a = std::acos(-1.0) * angle / 180.0;
    // The cast truncates towards zero, so distance 10 at 45 degrees gives 7 and not 7.07.
    g.offsetX = static_cast<int64_t>(static_cast<double>(distance) * std::sin(a));
    g.offsetY = static_cast<int64_t>(static_cast<double>(distance) * std::cos(a));
    // Softness 0 gives sigma 1 and softness 100 gives sigma 5.
    g.sigma = softness / 100.0 * 4.0 + 1.0;
    // The size is always odd, with 2.5 sigma rounded up on each side of the centre: sigma 1 gives
    // 7 and sigma 5 gives 27.
    g.kernelSize = static_cast<uint32_t>(2.0 * std::ceil(2.5 * g.sigma) + 1.0);
    // The kernel size adds a margin of half a kernel on both sides plus one spare pixel. A width
    // of 100 with offset 7 and kernel 27 gives 134.
    g.resultWidth = width + static_cast<uint64_t>(g.offsetX < 0 ? -g.offsetX : g.offsetX) + g.kernelSize;
    g.resultHeight = height + static_cast<uint64_t>(g.offsetY < 0 ? -g.offsetY : g.offsetY) + g.kernelSize;
    return g;
}

namespace {

// Top-left corners of the image and of the shadow, in result pixels.
struct Placement {
    int64_t imageX, imageY, shadowX, shadowY;
};

// Where the image and the shadow go in the result: the shadow lies offsetX
// right of the image and offsetY above it, both inside the result.
Placement PlaceByAngle(int32_t angle, const DropShadowLayout& g) {
    // No corner lies closer than half a kernel to the left or top edge, which leaves the blur room
    // to fade out.
    const int64_t half = g.kernelSize / 2;
    const int64_t dx = g.offsetX, dy = g.offsetY;
    // The quadrant fixes the signs of dx and dy, so each return adds only non-negative amounts to
    // half. At distance 10 and angle 135, dx is 7 and dy is -7: the image goes to (half, half) and
    // the shadow to (half + 7, half + 7). The angle must already be within 0..359.
    if (angle <= 90) return {half, half + dy, half + dx, half};
    if (angle <= 180) return {half, half, half + dx, half - dy};
    if (angle <= 270) return {half - dx, half, half, half - dy};
    return {half - dx, half + dy, half, half};
}

// The result block freed on every early return unless released.
class ResultBlock {
public:
    explicit ResultBlock(uint64_t bytes) : block_(AllocGlobalZeroed(bytes)) {}
    ~ResultBlock() {
        if (block_) GlobalFree(block_);
    }
    ResultBlock(const ResultBlock&) = delete;
    ResultBlock& operator=(const ResultBlock&) = delete;
    // The handle itself serves as the address, which holds for fixed global memory.
    uint8_t* Data() const { return static_cast<uint8_t*>(block_); }
    // Hands the block over: clearing the handle keeps the destructor from freeing memory the
    // caller now owns.
    uint8_t* Release() {
        uint8_t* p = Data();
        block_ = nullptr;
        return p;
    }

private:
    HGLOBAL block_;
};

// A one-channel scratch plane of width x height bytes.
bool Plane(PXArray<uint8_t>& plane, uint32_t width, uint32_t height) {
    const uint64_t n = static_cast<uint64_t>(width) * height;
    return n <= 0xFFFFFFFFu && ScratchResize(plane, static_cast<uint32_t>(n));
}

// The shadow shaped like the image's alpha (4-channel images).
bool SilhouetteShadow(const uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint8_t* result,
                      uint32_t rw, uint32_t rh, const Placement& at, double sigma, uint32_t shadowColour,
                      uint32_t flags, OperationStatus& st) {
    CPXImgUtilT<uint8_t> util;
    CPXImgOverlay overlay;
    PXArray<uint8_t> plane, blurred;
    {
        // The inner scope ends the life of alpha before the blurred plane is allocated, which
        // lowers the peak memory use. The overlay reads alpha through a view, so it has to finish
        // inside the scope.
        PXArray<uint8_t> alpha;
        if (!Plane(alpha, width, height) || !Plane(plane, rw, rh)) return SetError(st, PX_ERR_OUTOFMEMORY);
        // The colour output is NULL because only the alpha channel shapes the shadow.
        if (!util.SplitRGBAToRGBPlusA(image, width, height, stride, nullptr, 0, alpha.Data(), width))
            return SetError(st, util.error);
        // Everything outside the image's alpha must count as no shadow, so the plane is cleared
        // before the alpha is laid in.
        std::memset(plane.Data(), 0, static_cast<size_t>(rw) * rh);
        CPXImgBufExtern<uint8_t> bottom = MakeView(plane.Data(), rw, rh, 1, rw);
        const CPXImgBufExternConst<uint8_t> top = MakeConstView<uint8_t>(alpha.Data(), width, height, 1, width);
        if (!overlay.OverlayImage8Bit(bottom, top, static_cast<int32_t>(at.shadowX), static_cast<int32_t>(at.shadowY),
                                      1.0, 0.0, 0, 0))
            return SetError(st, overlay.error);
    }
    if (!Plane(blurred, rw, rh)) return SetError(st, PX_ERR_OUTOFMEMORY);
    CPXGaussianBlur blur;
    if (!blur.Blur<uint8_t>(plane.Data(), rw, rh, 1, rw, blurred.Data(), rw, sigma, sigma, 1))
        return SetError(st, blur.error);
    // The blur has its own output, so the unblurred plane can go before the colour steps start.
    plane.Release();
    const uint32_t resultStride = rw * 4;
    // With bit 1 the blurred plane acts as the mask through which shadowColour is blended into the
    // result. Without it the plane becomes the result's alpha channel, no colour planes are
    // supplied and shadowColour has no effect.
    if (flags & 2) {
        if (!overlay.AlphaBlendColor(result, rw, rh, 4, resultStride, blurred.Data(), rw, rh, rw, shadowColour, 0, 0,
                                     16))
            return SetError(st, overlay.error);
    } else {
        const uint8_t* const planes[4] = {nullptr, nullptr, nullptr, blurred.Data()};
        if (!util.CombineImageChannels(planes, rw, rh, 4, rw, result, resultStride)) return SetError(st, util.error);
    }
    CPXImgBufExtern<uint8_t> bottom = MakeView(result, rw, rh, 4, resultStride);
    const CPXImgBufExternConst<uint8_t> top = MakeConstView(image, width, height, 4, stride);
    // The image is blended last and by its own alpha, so the shadow shows through its translucent
    // parts.
    if (!overlay.AlphaBlendRGBA(&bottom, &top, static_cast<int32_t>(at.imageX), static_cast<int32_t>(at.imageY), 1.0,
                                4, 0))
        return SetError(st, overlay.error);
    return true;
}

// A blurred rectangle of the shadow colour over the background, the image
// copied on top (3- and 4-byte pixels; the fills refuse other sizes).
bool BoxShadow(const uint8_t* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
               uint8_t* result, uint32_t rw, uint32_t rh, const Placement& at, double sigma,
               uint32_t backgroundColour, uint32_t shadowColour, OperationStatus& st) {
    // The 32-bit products here and in the allocation rely on DropShadow having held rw * channels
    // * rh below kGlobalAllocLimit.
    const uint32_t rowBytes = rw * channels;
    PXArray<uint8_t> canvas;
    if (!ScratchResize(canvas, rowBytes * rh)) return SetError(st, PX_ERR_OUTOFMEMORY);
    // The background must be filled first, since it covers the whole canvas. Both fills come
    // before the blur, so that the rectangle's edge fades from the shadow colour into the
    // background.
    if (!FillRectColor(canvas.Data(), rw, rh, rowBytes, 0, 0, rw, rh, backgroundColour, channels, 0, st) ||
        !FillRectColor(canvas.Data(), rw, rh, rowBytes, static_cast<uint32_t>(at.shadowX),
                       static_cast<uint32_t>(at.shadowY), width, height, shadowColour, channels, 0, st))
        return false;
    CPXGaussianBlur blur;
    if (!blur.Blur<uint8_t>(canvas.Data(), rw, rh, channels, rowBytes, result, rowBytes, sigma, sigma, 0xF))
        return SetError(st, blur.error);
    canvas.Release();
    CPXImgOverlay overlay;
    CPXImgBufExtern<uint8_t> bottom = MakeView(result, rw, rh, channels, rowBytes);
    const CPXImgBufExternConst<uint8_t> top = MakeConstView(image, width, height, channels, stride);
    // Laying the image down after the blur keeps it sharp.
    if (!overlay.OverlayImage8Bit(bottom, top, static_cast<int32_t>(at.imageX), static_cast<int32_t>(at.imageY), 1.0,
                                  0.0, 0, 0))
        return SetError(st, overlay.error);
    return true;
}

}  // namespace

// On success the caller owns *result, a global memory block whose rows are resultWidth * channels
// bytes without padding. Once the arguments pass, *result is NULL and both sizes are 0 until the
// very end, so a later failure never leaves a half-made image behind them.
bool DropShadow(const uint8_t* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                uint8_t** result, uint32_t* resultWidth, uint32_t* resultHeight, int32_t distance, int32_t softness,
                uint32_t backgroundColour, uint32_t shadowColour, int32_t angle, POINT* imagePosition,
                POINT* shadowPosition, uint32_t flags, OperationStatus& st) {
    // The steps run one level deeper than the export, so none reports.
    OperationScope depth;
    if (!image || !result || !resultWidth || !resultHeight || channels < 1 || channels > 4 ||
        ((flags & 1) && channels != 4) || softness < 0 || width == 0 || height == 0)
        return SetError(st, PX_ERR_BADARG);
    *result = nullptr;
    *resultWidth = *resultHeight = 0;
    // A negative distance casts the shadow the opposite way; the angle is
    // brought into 0..359 so that the placement keeps the shadow in view.
    int64_t reach = distance;
    // Both values are widened to 64 bits because negating the smallest int32_t, or adding 180 to a
    // large angle, would overflow. Distance -10 at angle 30 becomes 10 at 210.
    int64_t turn = angle;
    if (reach < 0) {
        reach = -reach;
        turn += 180;
    }
    // The remainder keeps the sign of turn, hence the added 360 and the second remainder: -30
    // becomes 330 and 390 becomes 30.
    const auto degrees = static_cast<int32_t>(((turn % 360) + 360) % 360);
    const DropShadowLayout g = DropShadowGeometry(width, height, reach, softness, degrees);
    const Placement at = PlaceByAngle(degrees, g);
    uint64_t bytes = 0;
    // The side checks come first: with both sides within 32 bits, resultWidth * channels cannot
    // wrap before CheckedMul sees it. An enormous distance therefore ends as PX_ERR_OUTOFMEMORY,
    // not as a bad argument.
    if (g.resultWidth > 0xFFFFFFFFu || g.resultHeight > 0xFFFFFFFFu ||
        !CheckedMul<uint64_t>(g.resultWidth * channels, g.resultHeight, &bytes) || bytes >= kGlobalAllocLimit)
        return SetError(st, PX_ERR_OUTOFMEMORY);
    const auto rw = static_cast<uint32_t>(g.resultWidth), rh = static_cast<uint32_t>(g.resultHeight);
    // Inside a result of this size every position fits a LONG.
    if (imagePosition) {
        // The positions are stored before the block is allocated, so they stay set even if a later
        // step fails.
        imagePosition->x = static_cast<LONG>(at.imageX);
        imagePosition->y = static_cast<LONG>(at.imageY);
    }
    if (shadowPosition) {
        shadowPosition->x = static_cast<LONG>(at.shadowX);
        shadowPosition->y = static_cast<LONG>(at.shadowY);
    }
    ResultBlock block(bytes);
    if (!block.Data()) return SetError(st, PX_ERR_OUTOFMEMORY);
    // Any non-zero flags select the silhouette for 4 channels, and backgroundColour is then
    // unused. Fewer channels always take the box, even with bit 1 set.
    const bool ok = (channels == 4 && flags != 0)
                        ? SilhouetteShadow(image, width, height, stride, block.Data(), rw, rh, at, g.sigma,
                                           shadowColour, flags, st)
                        : BoxShadow(image, width, height, channels, stride, block.Data(), rw, rh, at, g.sigma,
                                    backgroundColour, shadowColour, st);
    // Returning here lets the destructor of block free the unfinished result.
    if (!ok) return false;
    *result = block.Release();
    *resultWidth = rw;
    *resultHeight = rh;
    return true;
}

}  // namespace px
