// Colour-space exports and the colour difference. Each conversion is
// argument plumbing plus one call into colour/; the conversions leave the
// operation depth as it is (they report no progress of their own).
#include "api/export_path.h"
#include "colour/colour_difference.h"
#include "colour/colour_space_images.h"
#include "core/thread_state.h"
#include "px6.h"

namespace {

// Shared by the conversion exports below. They pass their own __func__, because inside this helper
// it would name RunConversion instead of the export that was called. The body takes the status and
// returns something testable as a truth value.
template <typename Body>
BOOL RunConversion(const char* name, Body&& body) {
    return px::RunExport<BOOL>(name, FALSE, px::Depth::Body,
                               [&](OperationStatus& st) -> BOOL { return body(st) ? TRUE : FALSE; });
}

}  // namespace

PX6_EXPORT BOOL PX6_CALL px6_RGBToHSL(const void* src, DWORD width, DWORD height, DWORD srcStride, void* dst,
                                      DWORD dstStride, DWORD flags) {
    return RunConversion(__func__, [&](OperationStatus& st) {
        // Source and destination are untyped and flags is not read here, so the sample format is
        // settled inside px::RgbToHslImage.
        return px::RgbToHslImage(src, width, height, srcStride, dst, dstStride, flags, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_HSLToRGB(const void* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                      DWORD dstStride, DWORD flags) {
    return RunConversion(__func__, [&](OperationStatus& st) {
        // The RGB side is typed as bytes here, as it is in px6_YCCToRGB, while the source stays
        // untyped and is described by flags.
        return px::HslToRgbImage(src, width, height, srcStride, dst, dstStride, flags, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_RGBToYCC(const void* src, DWORD width, DWORD height, DWORD srcStride, void* dst,
                                      DWORD dstStride, DWORD flags) {
    return RunConversion(__func__, [&](OperationStatus& st) {
        return px::RgbToYccImage(src, width, height, srcStride, dst, dstStride, flags, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_YCCToRGB(const void* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                      DWORD dstStride, DWORD flags) {
    return RunConversion(__func__, [&](OperationStatus& st) {
        return px::YccToRgbImage(src, width, height, srcStride, dst, dstStride, flags, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_RGBToXYZ(const void* src, DWORD width, DWORD height, DWORD srcChannels,
                                      DWORD srcStride, double* dst, DWORD dstStride, const double* matrix,
                                      INT companding, double gamma, DWORD flags) {
    return RunConversion(__func__, [&](OperationStatus& st) {
        // The XYZ side is always double, so only the RGB side needs a channel count. The matrix,
        // companding and gamma are passed on unchecked and have to match those used on the way
        // back for a round trip to restore the colours.
        return px::RgbToXyzImage(src, width, height, srcChannels, srcStride, dst, dstStride, matrix, companding,
                                 gamma, flags, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_XYZToRGB(const double* src, DWORD width, DWORD height, DWORD srcStride, void* dst,
                                      DWORD dstChannels, DWORD dstStride, const double* matrix, INT companding,
                                      double gamma, DWORD flags) {
    return RunConversion(__func__, [&](OperationStatus& st) {
        // This mirrors px6_RGBToXYZ, with the channel count moving to the destination: it precedes
        // dstStride here as it precedes srcStride there.
        return px::XyzToRgbImage(src, width, height, srcStride, dst, dstChannels, dstStride, matrix, companding,
                                 gamma, flags, st);
    });
}

// Body names the px function to call and Space the CieSpace enumerator. The expansion is a
// complete exported function, so __func__ inside it yields that export's own name.
#define PX6_XYZ_CIE_EXPORT(Name, Body, Space)                                                                   \
    PX6_EXPORT BOOL PX6_CALL Name(const double* src, DWORD width, DWORD height, DWORD srcStride, double* dst,  \
                                  DWORD dstStride, const double* whitePoint, DWORD flags) {                    \
        return RunConversion(__func__, [&](OperationStatus& st) {                                              \
            return px::Body(px::CieSpace::Space, src, width, height, srcStride, dst, dstStride, whitePoint,    \
                            flags, st);                                                                        \
        });                                                                                                    \
    }
// The function sets the direction and the enumerator the colour space: px6_LabToXYZ is
// CieToXyzImage with CieSpace::Lab. Both functions accept the same argument list, so a swapped
// pair would still compile.
PX6_XYZ_CIE_EXPORT(px6_XYZToLab, XyzToCieImage, Lab)
PX6_XYZ_CIE_EXPORT(px6_XYZToLuv, XyzToCieImage, Luv)
PX6_XYZ_CIE_EXPORT(px6_LabToXYZ, CieToXyzImage, Lab)
PX6_XYZ_CIE_EXPORT(px6_LuvToXYZ, CieToXyzImage, Luv)
#undef PX6_XYZ_CIE_EXPORT

#define PX6_LCH_EXPORT(Name, ToPolar)                                                                          \
    PX6_EXPORT BOOL PX6_CALL Name(const double* src, DWORD width, DWORD height, DWORD srcStride, double* dst,  \
                                  DWORD dstStride, DWORD flags) {                                              \
        return RunConversion(__func__, [&](OperationStatus& st) {                                              \
            return px::LchImage(ToPolar, src, width, height, srcStride, dst, dstStride, flags, st);            \
        });                                                                                                    \
    }
PX6_LCH_EXPORT(px6_LabToLCH, true)
PX6_LCH_EXPORT(px6_LuvToLCH, true)
PX6_LCH_EXPORT(px6_LCHToLab, false)
PX6_LCH_EXPORT(px6_LCHToLuv, false)
#undef PX6_LCH_EXPORT

#define PX6_RGB_TO_CIE_EXPORT(Name, Target)                                                                     \
    PX6_EXPORT BOOL PX6_CALL Name(const void* src, DWORD width, DWORD height, DWORD srcStride, double* dst,     \
                                  DWORD dstStride, const double* whitePoint, const double* matrix,             \
                                  INT companding, double gamma, DWORD flags) {                                 \
        return RunConversion(__func__, [&](OperationStatus& st) {                                              \
            return px::RgbToCieImage(px::RgbCieTarget::Target, src, width, height, srcStride, dst, dstStride,  \
                                     whitePoint, matrix, companding, gamma, flags, st);                        \
        });                                                                                                    \
    }
PX6_RGB_TO_CIE_EXPORT(px6_RGBToLab, Lab)
PX6_RGB_TO_CIE_EXPORT(px6_RGBToLuv, Luv)
PX6_RGB_TO_CIE_EXPORT(px6_RGBToLCH, Lch)
#undef PX6_RGB_TO_CIE_EXPORT

#define PX6_CIE_TO_RGB_EXPORT(Name, Source)                                                                     \
    PX6_EXPORT BOOL PX6_CALL Name(const double* src, DWORD width, DWORD height, DWORD srcStride, void* dst,     \
                                  DWORD dstStride, const double* whitePoint, const double* matrix,             \
                                  INT companding, double gamma, DWORD flags) {                                 \
        return RunConversion(__func__, [&](OperationStatus& st) {                                              \
            return px::CieToRgbImage(px::RgbCieTarget::Source, src, width, height, srcStride, dst, dstStride,  \
                                     whitePoint, matrix, companding, gamma, flags, st);                        \
        });                                                                                                    \
    }
PX6_CIE_TO_RGB_EXPORT(px6_LabToRGB, Lab)
PX6_CIE_TO_RGB_EXPORT(px6_LuvToRGB, Luv)
PX6_CIE_TO_RGB_EXPORT(px6_LCHToRGB, Lch)
#undef PX6_CIE_TO_RGB_EXPORT

// Identical colours in a known space give 0.0 and record nothing; an unknown
// space is an error whatever the colours.
PX6_EXPORT double PX6_CALL px6_CompareColorsDeltaE(double a1, double b1, double c1, double a2, double b2, double c2,
                                                   DWORD colorSpace) {
    // The bound must keep in step with the cases of the switch below, since a space it doesn't
    // admit loses this shortcut. DWORD is unsigned, so no lower bound is needed. Equality is
    // exact, and a NaN component never equals itself, so such input takes the full path.
    if (colorSpace <= 3 && a1 == a2 && b1 == b2 && c1 == c2)
        return px::WithThreadState(0.0, [](ThreadState&) { return 0.0; });
    return px::RunExport<double>(__func__, 0.0, [&](OperationStatus& st) -> double {
        switch (colorSpace) {
            // The components are packed with the first in the low byte, as in a COLORREF: bytes
            // 255, 128 and 0 make 0x000080FF. Inputs that differ by less than a byte step can
            // therefore pack to the same colour even though the shortcut above did not catch them.
            case 0: {
                const uint32_t colour1 = px::DeltaEComponentByte(a1) | (px::DeltaEComponentByte(b1) << 8) |
                                         (px::DeltaEComponentByte(c1) << 16);
                const uint32_t colour2 = px::DeltaEComponentByte(a2) | (px::DeltaEComponentByte(b2) << 8) |
                                         (px::DeltaEComponentByte(c2) << 16);
                return px::DeltaEFromRGB(colour1, colour2);
            }
            case 1: return px::DeltaEFromXYZ(a1, b1, c1, a2, b2, c2);
            case 2: return px::DeltaEFromLab(a1, b1, c1, a2, b2, c2);
            case 3: return px::DeltaEFromLCH(a1, b1, c1, a2, b2, c2);
            // The 0.0 returned here looks the same as the result for identical colours, so only
            // the recorded error tells the two apart.
            default: px::SetError(st, PX_ERR_BADARG); return 0.0;
        }
    });
}

// ---- Grayscale conversion: flags & 0x600 == 0x200 selects 16-bit samples,
// every other value 8-bit.
#include <type_traits>

#include "colour/grayscale.h"

namespace {

// Chooses the sample type for the grayscale exports. The body is a generic lambda compiled for
// both types, and it gets the type as the first argument's pointer type.
template <typename Body>
BOOL RunGray(const char* name, DWORD flags, Body&& body) {
    return px::RunExport<BOOL>(name, FALSE, [&](OperationStatus& st) -> BOOL {
        // The null pointers are mere type tags: the bodies below look only at their type and never
        // read through them. Just one of the two calls runs, and both must return the same type
        // for the conditional expression to compile.
        const bool ok = (flags & 0x600u) == 0x200u ? body(static_cast<unsigned short*>(nullptr), st)
                                                   : body(static_cast<unsigned char*>(nullptr), st);
        return ok ? TRUE : FALSE;
    });
}

}  // namespace

PX6_EXPORT BOOL PX6_CALL px6_ImageToGrayScale(void* pixels, DWORD width, DWORD height, DWORD channels, DWORD stride,
                                              DWORD flags) {
    // The tag arrives as unsigned short* or unsigned char*, and removing the pointer gives the
    // sample type T. The same step opens each body passed to RunGray.
    return RunGray(__func__, flags, [&](auto tag, OperationStatus& st) {
        using T = std::remove_pointer_t<decltype(tag)>;
        // The result is written over the source pixels. The whole flags value goes along too, so
        // bits other than the two that chose T still reach the conversion.
        return px::ImageToGrayScale(static_cast<T*>(pixels), width, height, channels, stride, flags, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_ImageToGrayScaleWeighted(void* pixels, DWORD width, DWORD height, DWORD channels,
                                                      DWORD stride, double wR, double wG, double wB, DWORD flags) {
    return RunGray(__func__, flags, [&](auto tag, OperationStatus& st) {
        using T = std::remove_pointer_t<decltype(tag)>;
        // The weights are passed on as given; nothing here scales them to a sum of 1 or rejects
        // negative ones.
        return px::ImageToGrayScaleWeighted(static_cast<T*>(pixels), width, height, channels, stride, wR, wG, wB,
                                            flags, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_ImageToGrayScaleSingle(const void* src, DWORD width, DWORD height, DWORD channels,
                                                    DWORD srcStride, void* dst, DWORD dstStride, DWORD flags) {
    return RunGray(__func__, flags, [&](auto tag, OperationStatus& st) {
        using T = std::remove_pointer_t<decltype(tag)>;
        // Source and destination are cast to the same T, so this export changes the number of
        // channels but not the sample depth. The source stays const and each side has its own
        // stride.
        return px::ImageToGrayScaleSingle(static_cast<const T*>(src), width, height, channels, srcStride,
                                          static_cast<T*>(dst), dstStride, flags, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_ImageToGrayScaleSingleWeighted(const void* src, DWORD width, DWORD height,
                                                            DWORD channels, DWORD srcStride, void* dst,
                                                            DWORD dstStride, double wR, double wG, double wB,
                                                            DWORD flags) {
    return RunGray(__func__, flags, [&](auto tag, OperationStatus& st) {
        using T = std::remove_pointer_t<decltype(tag)>;
        // Joins the two variants above: a separate destination with its own stride, and weights
        // chosen by the caller.
        return px::ImageToGrayScaleSingleWeighted(static_cast<const T*>(src), width, height, channels, srcStride,
                                                  static_cast<T*>(dst), dstStride, wR, wG, wB, flags, st);
    });
}

// ---- Histograms.
#include "colour/histogram.h"

namespace {

// Works like RunGray, but the body gets a histogram object made for the sample type instead of a
// type tag. The body has no access to the status, so it can report failure only through the object
// or its return value.
template <typename Body>
BOOL RunHistogram(const char* name, DWORD flags, Body&& body) {
    return px::RunExport<BOOL>(name, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The same body is named in both returns but runs once. It must compile for both histogram
        // classes, hence the auto& parameter in the callers.
        if ((flags & 0x600u) == 0x200u) return px::RunMember<CPXImgHistogramT<unsigned short>>(st, body);
        return px::RunMember<CPXImgHistogramT<unsigned char>>(st, body);
    });
}

}  // namespace

PX6_EXPORT BOOL PX6_CALL px6_GetBrightnessHistogram(const void* pixels, DWORD width, DWORD height, DWORD ignored,
                                                    DWORD stride, DWORD* counts, DWORD flags) {
    // The sample type is recovered from the declared type of the object's sampleMax member. If
    // that member were given a wider type, the pixel cast below would silently change with it.
    return RunHistogram(__func__, flags, [&](auto& h) {
        using T = std::remove_reference_t<decltype(h.sampleMax)>;
        // On Windows DWORD and uint32_t are distinct types of the same 32-bit size, so the counts
        // pointer needs a cast although the memory layout is the same.
        return h.GetBrightnessHistogramT(static_cast<const T*>(pixels), width, height, ignored, stride, flags,
                                         reinterpret_cast<uint32_t*>(counts));
    });
}

PX6_EXPORT BOOL PX6_CALL px6_GetImageChannelHistograms(const void* pixels, DWORD width, DWORD height,
                                                       DWORD channels, DWORD stride, DWORD** counts, DWORD flags) {
    return RunHistogram(__func__, flags, [&](auto& h) {
        using T = std::remove_reference_t<decltype(h.sampleMax)>;
        // Here counts is an array of pointers to tables, so the cast changes the type two levels
        // down. The pointers themselves must already lead to storage owned by the caller.
        return h.GetChannelHistograms(static_cast<const T*>(pixels), width, height, channels, stride,
                                      reinterpret_cast<uint32_t**>(counts));
    });
}

// Floating-point samples have no fixed set of values to count one by one, so the caller supplies
// the number of bins, and no flags argument is needed to pick a type.
PX6_EXPORT BOOL PX6_CALL px6_GetImageChannelHistogramsDouble(const double* pixels, DWORD width, DWORD height,
                                                             DWORD channels, DWORD stride, DWORD bins,
                                                             DWORD** counts, double* minimums, double* maximums,
                                                             DWORD mode) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The argument order differs from the export's: the status leads, and bins moves behind
        // the two range arrays. The minimums and maximums go in as writable pointers.
        return px::GetChannelHistogramsDouble(st, pixels, width, height, channels, stride,
                                              reinterpret_cast<uint32_t**>(counts), minimums, maximums, bins,
                                              mode)
                   ? TRUE
                   : FALSE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_GetOneBitHistogram(const BYTE* bits, DWORD width, DWORD height, DWORD stride,
                                                DWORD* counts, DWORD /*flags*/) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The status comes first in this call too, and the unnamed flags argument is ignored.
        return px::CountOneBitPixels(st, bits, width, height, stride, reinterpret_cast<uint32_t*>(counts)) ? TRUE
                                                                                                         : FALSE;
    });
}

// ---- Lookup tables.
#include "colour/lut.h"

PX6_EXPORT BOOL PX6_CALL px6_ApplyBrightnessLUT(BYTE* pixels, DWORD width, DWORD height, DWORD channels,
                                                DWORD stride, const BYTE* table) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // One byte table is passed for the whole image, whereas px6_ApplyLUTsToImage below takes
        // an array of tables.
        return px::ApplyMeanBrightnessLut(pixels, width, height, channels, stride, table, st) ? TRUE : FALSE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_ApplyLUTsToImage(void* pixels, DWORD width, DWORD height, DWORD channels, DWORD stride,
                                              void** tables, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The flags fix the element type of pixels and tables together, so 16-bit pixels need
        // 16-bit tables; byte tables passed with 0x200 would be read as words. The flags are used
        // up here and are not passed on.
        const bool ok = (flags & 0x600u) == 0x200u
                            ? px::ApplyChannelLuts<uint16_t>(static_cast<uint16_t*>(pixels), width, height,
                                                             channels, stride,
                                                             reinterpret_cast<uint16_t* const*>(tables), st)
                            : px::ApplyChannelLuts<uint8_t>(static_cast<uint8_t*>(pixels), width, height, channels,
                                                            stride, reinterpret_cast<uint8_t* const*>(tables), st);
        return ok ? TRUE : FALSE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_ApplyLUTAndCrossoverMatrixToRGB(BYTE* pixels, DWORD width, DWORD height, DWORD stride,
                                                             const BYTE* tables, const double* matrix) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The tables come as one block of bytes, not as an array of pointers, and no channel count
        // is taken.
        return px::ApplyLutAndCrossoverMatrix(pixels, width, height, stride, tables, matrix, st) ? TRUE : FALSE;
    });
}

// ---- Grayscale to 1-bit.
#include "colour/threshold_1bit.h"

PX6_EXPORT BOOL PX6_CALL px6_GrayscaleTo1Bit(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                             DWORD dstStride, DWORD method, DWORD threshold, DWORD extra) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The callee wants both buffers before the sizes. The false and nullptr ask for a real
        // conversion with no threshold reported back; the export below makes the opposite choice
        // through the same function.
        return px::ThresholdGrayscaleTo1Bit(src, dst, width, height, srcStride, dstStride, method, threshold, extra,
                                            false, nullptr, st)
                   ? TRUE
                   : FALSE;
    });
}

PX6_EXPORT DWORD PX6_CALL px6_GetGrayscaleTo1BitThreshold(const BYTE* src, DWORD width, DWORD height,
                                                          DWORD srcStride, DWORD method, DWORD threshold,
                                                          DWORD extra) {
    return px::RunExport<DWORD>(__func__, 0, px::Depth::Body, [&](OperationStatus& st) -> DWORD {
        uint8_t t = 0;
        // Passing true with &t asks only for the threshold, which is why the destination is null
        // and its stride 0. Sharing the function means a given method, threshold and extra are
        // read the same way here as in px6_GrayscaleTo1Bit.
        if (!px::ThresholdGrayscaleTo1Bit(src, nullptr, width, height, srcStride, 0, method, threshold, extra, true,
                                          &t, st))
            return 0;
        // The byte widens to a DWORD between 0 and 255. A computed threshold of 0 looks just like
        // the failure value above, so a caller who gets 0 has to check the last error.
        return t;
    });
}
