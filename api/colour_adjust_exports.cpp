// Colour-adjustment exports: saturation, vibrance, white point, red eye,
// normalised difference and solid-colour blend, each TRUE on success.
#include "api/export_path.h"
#include "colour/colour_adjust.h"
#include "px6.h"

namespace {

// Turning bool into BOOL here gives both returns of the white-point lambda the same type, which
// its deduced return type requires.
BOOL AsBool(bool ok) { return ok ? TRUE : FALSE; }

}  // namespace

PX6_EXPORT BOOL PX6_CALL px6_ModifyImageSaturation(BYTE* pixels, DWORD width, DWORD height, DWORD channels,
                                                   DWORD stride, double saturation) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        return AsBool(px::ModifyImageSaturation(pixels, width, height, channels, stride, saturation, st));
    });
}

PX6_EXPORT BOOL PX6_CALL px6_Vibrance(BYTE* pixels, DWORD width, DWORD height, DWORD channels, DWORD stride,
                                      double amount, DWORD flags) {
    // Vibrance, white point and red eye run without Depth::Body, while the other three exports in
    // this group pass it.
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) {
        return AsBool(px::Vibrance(pixels, width, height, channels, stride, amount, flags, st));
    });
}

PX6_EXPORT BOOL PX6_CALL px6_SimpleWhitePointCorrection(void* pixels, DWORD width, DWORD height, DWORD channels,
                                                        DWORD stride, DWORD whiteR, DWORD whiteG, DWORD whiteB,
                                                        DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) {
        // Of the four values the two masked bits can take, only 0x200 means 16-bit samples; 0,
        // 0x400 and 0x600 all fall through to 8-bit. So flags 0x201 reads words and 0x601 reads
        // bytes. The whole flags value still goes on to the correction.
        if ((flags & 0x600u) == 0x200u)
            return AsBool(px::SimpleWhitePointCorrection<uint16_t>(static_cast<uint16_t*>(pixels), width, height,
                                                                   channels, stride, whiteR, whiteG, whiteB, flags,
                                                                   st));
        return AsBool(px::SimpleWhitePointCorrection<uint8_t>(static_cast<uint8_t*>(pixels), width, height,
                                                              channels, stride, whiteR, whiteG, whiteB, flags, st));
    });
}

PX6_EXPORT BOOL PX6_CALL px6_ApplyRedEyeFilter(BYTE* pixels, DWORD width, DWORD height, const RECT* area,
                                               DWORD saturationPercent, DWORD hueLevel) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) {
        // The area pointer is passed on even when null, so its handling is left to the filter.
        return AsBool(px::ApplyRedEyeFilter(pixels, width, height, area, saturationPercent, hueLevel, st));
    });
}

PX6_EXPORT BOOL PX6_CALL px6_NormalizedDifferenceImage(const BYTE* a, const BYTE* b, DWORD width, DWORD height,
                                                       DWORD channels, DWORD stride, BYTE* dst, DWORD /*flags*/) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        // One stride is passed for both sources and the destination, so the three buffers must
        // share a row layout. The flags argument is accepted but has no effect.
        return AsBool(px::ComputeNormalizedDifference(a, b, width, height, channels, stride, dst, st));
    });
}

PX6_EXPORT BOOL PX6_CALL px6_BlendSolidColor(BYTE* pixels, DWORD width, DWORD height, DWORD stride, DWORD color,
                                             double opacity, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        // The opacity goes on as given, with no clamping at this level.
        return AsBool(px::BlendWithSolidColor(pixels, width, height, stride, color, opacity, flags, st));
    });
}
