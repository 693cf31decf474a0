// Colour overlays: the bottom image keeps its own colour except for the HSL
// component(s) named by the mode, which it takes from the top image (hue,
// saturation, both, or lightness).
#include "colour/colour_converters.h"
#include "compose/overlay_engine.h"
#include "compose/overlay_rows.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"

namespace {

enum ColourMode : uint32_t { kHue = 0, kSaturation = 1, kColour = 2, kLuminosity = 3 };

// Mode is a template argument, so the tests in the loop are settled for each instance. Both pixels
// go to HSL in double precision, the named components of the bottom one are replaced, and the mix
// is converted back in place. A fourth byte in dst is never written.
template <uint32_t Mode>
void ColourRow(uint8_t* dst, const uint8_t* src, uint32_t count, uint32_t step) {
    const CPXColorConversion::Conv_RGB_byte_To_HSL_dbl toHsl;
    const CPXColorConversion::Conv_HSL_dbl_To_RGB_byte toRgb;
    // One step serves both pointers, so top and bottom must have the same number of bytes per
    // pixel.
    for (uint32_t i = 0; i < count; ++i, dst += step, src += step) {
        double bh, bs, bl, th, ts, tl;
        toHsl.Convert(dst[0], dst[1], dst[2], &bh, &bs, &bl);
        toHsl.Convert(src[0], src[1], src[2], &th, &ts, &tl);
        if (Mode == kHue || Mode == kColour) bh = th;
        if (Mode == kSaturation || Mode == kColour) bs = ts;
        if (Mode == kLuminosity) bl = tl;
        toRgb.Convert(bh, bs, bl, &dst[0], &dst[1], &dst[2]);
    }
}

using ColourRowFn = void (*)(uint8_t*, const uint8_t*, uint32_t, uint32_t);

// Gives null for a mode outside the enum, which the caller turns into PX_ERR_BADARG.
ColourRowFn SelectColourRow(uint32_t mode) {
    switch (mode) {
        case kHue: return &ColourRow<kHue>;
        case kSaturation: return &ColourRow<kSaturation>;
        case kColour: return &ColourRow<kColour>;
        case kLuminosity: return &ColourRow<kLuminosity>;
        default: return nullptr;
    }
}

}  // namespace

BOOL CPXImgOverlay::OverlayImageColor(uint8_t* bottom, uint32_t bottomWidth, uint32_t bottomHeight,
                                      const uint8_t* top, uint32_t topWidth, uint32_t topHeight, int32_t x,
                                      int32_t y, double /*opacity*/, uint32_t bytesPerPixel, uint32_t bottomStride,
                                      uint32_t topStride, uint32_t mode, uint32_t /*flags*/) {
    error = 0;
    OperationScope scope;
    if (!bottom || !top || static_cast<const void*>(bottom) == top || (bytesPerPixel != 3 && bytesPerPixel != 4)) {
        error = PX_ERR_BADARG;
        return FALSE;
    }
    const px::OverlayArea area = px::OverlapOf(bottomWidth, bottomHeight, topWidth, topHeight, x, y);
    // No overlap counts as success and is answered before the mode is looked up.
    if (area.Empty()) return TRUE;
    const ColourRowFn row = SelectColourRow(mode);
    if (!row) {
        error = PX_ERR_BADARG;
        return FALSE;
    }
    const size_t dstOffset = static_cast<size_t>(area.left) * bytesPerPixel;
    // The area is in bottom coordinates, so subtracting x gives the top column: with x = -5 and
    // left = 0 the row starts at top column 5. Widening to 64 bits first keeps the difference from
    // overflowing.
    const size_t srcOffset = static_cast<size_t>(static_cast<int64_t>(area.left) - x) * bytesPerPixel;
    error = px::ForEachAreaRow(area, [&](int32_t Y) {
        row(px::RowAt(bottom, bottomStride, Y) + dstOffset,
            px::RowAt(top, topStride, static_cast<int64_t>(Y) - y) + srcOffset, area.Columns(), bytesPerPixel);
    });
    return error == 0;
}
