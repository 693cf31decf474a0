/*
 * Builds a mirrored, faded copy of an RGB image's top rows and places it directly below them.
 * RenderReflection copies the image rows to the destination at once, but prepares the reflection
 * in a private buffer that goes through ripple or plain resize, flip and colour fade before it is
 * copied out. The fade must follow the flip, because row 0 of the ramp belongs to the row that
 * touches the image. Two scope guards alter the calling thread's ThreadState and undo that on
 * every return path.
 */
#include "render/reflection.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "compose/overlay_engine.h"
#include "core/buffer/row_ops.h"
#include "core/thread_state.h"
#include "geometry/resize/resize_image.h"
#include "geometry/transforms/texture_transforms.h"
#include "geometry/transforms/transform_chain.h"
#include "geometry/transforms/transform_engine.h"
#include "px6/px6_errors.h"

namespace px {

namespace {

constexpr uint32_t kRippleOn = 1u;
constexpr uint32_t kLanczos3 = 8u;

// The caller's chain set aside for the life of the object: the thread's
// chain is empty meanwhile, and whatever is left in it at the end (the
// ripple) is deleted before the caller's transforms come back in order.
class ChainSetAside {
public:
    explicit ChainSetAside(ThreadState& ts) : ts_(ts) { saved_.swap(ts_.transforms); }
    ~ChainSetAside() {
        // Clearing has to come before the swap: the other way round the caller's transforms would
        // be the ones deleted.
        ClearTransformChain();
        ts_.transforms.swap(saved_);
    }
    // A copy would swap the chain a second time on destruction, so copying is ruled out.
    ChainSetAside(const ChainSetAside&) = delete;
    ChainSetAside& operator=(const ChainSetAside&) = delete;

private:
    ThreadState& ts_;
    TransformChain saved_;
};

// One level less of operation depth while it lives, so that a stage run
// inside the effect reports progress as the caller's operation.
class DepthLowered {
public:
    // lowered_ records whether the depth was really reduced, so a depth of 0 stays 0 and the
    // destructor adds back only what was taken.
    explicit DepthLowered(ThreadState& ts) : ts_(ts), lowered_(ts.operationDepth > 0) {
        if (lowered_) --ts_.operationDepth;
    }
    ~DepthLowered() {
        if (lowered_) ++ts_.operationDepth;
    }
    DepthLowered(const DepthLowered&) = delete;
    DepthLowered& operator=(const DepthLowered&) = delete;

private:
    ThreadState& ts_;
    bool lowered_;
};

bool Allocate(std::vector<uint8_t>& buf, uint64_t bytes, OperationStatus& st) {
    // The size arrives in 64 bits and is checked before the cast, which would otherwise cut it
    // short where size_t has 32 bits.
    if (bytes > static_cast<uint64_t>(SIZE_MAX)) return SetError(st, PX_ERR_OUTOFMEMORY);
    try {
        buf.assign(static_cast<size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
        return SetError(st, PX_ERR_OUTOFMEMORY);
    }
    return true;
}

}  // namespace

void FillFadeRamp(uint8_t* mask, uint32_t width, uint32_t rows, uint32_t stride, double a, double b,
                  uint32_t curve) {
    if (rows == 0 || width == 0) return;
    const double pi = std::acos(-1.0);
    for (uint32_t r = 0; r < rows; ++r) {
        const double y = r;
        double v;
        // The division below is reached only for a <= y < b, so b - a is above zero there. With a
        // = b or a > b the ramp becomes a step from 0 to 255 at row a.
        if (y < a) {
            v = 0;
        } else if (y >= b) {
            v = 1;
        } else {
            const double t = (y - a) / (b - a);
            // At t = 0.25 the linear curve stores 63, curve 1 stores 37 (v = 0.146) and curve 2
            // stores 97 (v = 0.383). Curve numbers other than 1 and 2 fall back to linear.
            v = curve == 1 ? 0.5 + 0.5 * std::sin(pi * (t - 0.5)) : curve == 2 ? std::sin(pi * t / 2) : t;
        }
        std::memset(mask + static_cast<size_t>(r) * stride, static_cast<int>(255 * v), width);
    }
}

bool RenderReflection(const ReflectionArgs& a, OperationStatus& st) {
    ThreadState* ts = GetThreadState();
    if (!ts) return SetError(st, PX_ERR_UNSUPPORTED);
    // The pixel size of 3 is built into the row sizes and the fill colour below, and imageRows may
    // not exceed the rows the source has.
    if (!a.source || !a.destination || a.channels != 3 || a.imageRows > a.height) return SetError(st, PX_ERR_BADARG);
    const uint64_t rowBytes64 = static_cast<uint64_t>(a.width) * 3;
    // Rows shorter than the pixels would make the resize and the copies
    // read and write past each row.
    if (rowBytes64 > UINT32_MAX || a.sourceStride < rowBytes64 || a.destinationStride < rowBytes64)
        return SetError(st, PX_ERR_BADARG);
    const uint32_t rowBytes = static_cast<uint32_t>(rowBytes64);

    std::vector<uint8_t> reflection;
    // Allocated before the first write, so running out of memory here leaves the destination
    // untouched. A failure after the next line leaves the image rows already copied.
    if (!Allocate(reflection, rowBytes64 * a.reflectionRows, st)) return false;
    if (!CopyBuffer(a.source, a.sourceStride, a.imageRows, a.destinationStride, a.destination, st)) return false;

    if ((a.flags & kRippleOn) && a.ripple > 0) {
        // Strength is capped at 1, so the value handed to Setup is at most 20: a ripple of 0.5
        // gives 10, a ripple of 3 gives 20.
        const double r = a.ripple > 1 ? 1 : a.ripple;
        std::vector<uint8_t> rippled;
        // Sized for the full height, since the transform runs over the whole source; the resize
        // afterwards reads only the first imageRows rows of the result.
        if (!Allocate(rippled, rowBytes64 * a.height, st)) return false;
        ChainSetAside aside(*ts);
        // A scale of 0 adds no ripple: the pass then copies the source.
        if (a.rippleScale != 0) {
            const double scale = a.rippleScale;
            if (!AddTransformBody<CPXImgTransform::CPerlinDispPoints>(
                    [&](CPXImgTransform::CPerlinDispPoints& t) {
                        return t.Setup(a.width, a.height, 20.0 * r, scale, scale);
                    },
                    st))
                return false;
        }
        // Low byte first, matching 0x00BBGGRR: the colour 0x00C08040 gives 0x40, 0x80, 0xC0.
        const uint8_t fill[3] = {static_cast<uint8_t>(a.colour), static_cast<uint8_t>(a.colour >> 8),
                                 static_cast<uint8_t>(a.colour >> 16)};
        if (!SetError(st, ApplyTransforms<uint8_t>(a.source, a.width, a.height, a.sourceStride, rippled.data(),
                                                   rowBytes, 3, kTransformBicubic | kTransformClamp, fill,
                                                   ts->transforms, 0)))
            return false;
        // The rippled rows are packed, so the source stride is rowBytes here and not
        // a.sourceStride. A resize that fails without setting a code is reported as unsupported,
        // so a false return carries an error.
        if (!ResizeImageTyped<uint8_t>(rippled.data(), a.width, a.imageRows, reflection.data(), 3, a.width,
                                       a.reflectionRows, rowBytes, rowBytes, kLanczos3, 0, st))
            return st.error ? false : SetError(st, PX_ERR_UNSUPPORTED);
    } else {
        DepthLowered lowered(*ts);
        if (!ResizeImageTyped<uint8_t>(a.source, a.width, a.imageRows, reflection.data(), 3, a.width,
                                       a.reflectionRows, a.sourceStride, rowBytes, kLanczos3, 0, st))
            return st.error ? false : SetError(st, PX_ERR_UNSUPPORTED);
    }
    if (st.error) return false;
    // After the flip, row 0 comes from the bottom of the image part and meets the image's last row
    // at the seam.
    if (!VerticalFlipImage(reflection.data(), rowBytes, a.reflectionRows, st)) return false;

    std::vector<uint8_t> ramp;
    if (!Allocate(ramp, static_cast<uint64_t>(a.width) * a.reflectionRows, st)) return false;
    const double rows = static_cast<double>(a.reflectionRows);
    // A positive fadeStart moves the ramp's start above the reflection, so the seam row is already
    // tinted. With 100 rows, fadeStart 0.2 and fadeEnd 0.8, a is -20 and b is 80: on the linear
    // curve row 0 gets 51, and rows from 80 on get 255.
    FillFadeRamp(ramp.data(), a.width, a.reflectionRows, a.width, -(a.fadeStart * rows), a.fadeEnd * rows,
                 a.fadeCurve);
    CPXImgOverlay overlay;
    if (!overlay.AlphaBlendColor(reflection.data(), a.width, a.reflectionRows, 3, rowBytes, ramp.data(), a.width,
                                 a.reflectionRows, a.width, a.colour, 0, 0, 0))
        return SetError(st, overlay.error ? overlay.error : PX_ERR_UNSUPPORTED);

    // Multiplied in 64 bits because imageRows times the stride can exceed 32 bits; the check below
    // covers platforms with a narrower size_t.
    const uint64_t offset = static_cast<uint64_t>(a.imageRows) * a.destinationStride;
    if (offset > static_cast<uint64_t>(SIZE_MAX)) return SetError(st, PX_ERR_BADARG);
    return CopyBuffer(reflection.data(), rowBytes, a.reflectionRows, a.destinationStride,
                      a.destination + static_cast<size_t>(offset), st);
}

}  // namespace px
