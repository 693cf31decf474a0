// Tone exports: B-spline sampling, brightness/contrast and gamma, histogram
// equalisation and matching to a target histogram, and histogram stretch. Flags & 0x600 equal
// to 0x200 selects 16-bit samples where an operation has them; every other
// value means 8-bit samples.
#include <type_traits>

#include "api/export_path.h"
#include "colour/bspline_curve.h"
#include "colour/histogram.h"
#include "colour/histogram_tone.h"
#include "colour/tone_curves.h"
#include "px6.h"

namespace {

// Exported wrappers that run a tone operation inside px::RunExport and hand its result back as a
// BOOL. SixteenBit reads the sample type from the flags at run time, and RunHistogramMember turns
// that answer into one of two CPXImgHistogramT instantiations, so one generic lambda serves both
// depths. The void* image pointers are cast to the chosen type only inside that lambda. Nothing is
// kept between calls here; error codes travel through the OperationStatus that RunExport passes to
// the body.
bool SixteenBit(DWORD flags) { return (flags & 0x600u) == 0x200u; }

// Lambdas that return through this helper deduce BOOL as their type, which is why several below
// carry no explicit return type.
BOOL AsBool(bool ok) { return ok ? TRUE : FALSE; }

// A member of CPXImgHistogramT of the flags' sample type, run under the
// export's name; the members raise the depth themselves where they report.
template <typename Body>
BOOL RunHistogramMember(const char* name, DWORD flags, Body&& body) {
    return px::RunExport<BOOL>(name, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The body is compiled once for each of the two histogram types and learns the sample type
        // from its auto& parameter. Flags of 0x200 come here, while 0x000, 0x400 and 0x600 fall
        // through to unsigned char.
        if (SixteenBit(flags)) return px::RunMember<CPXImgHistogramT<unsigned short>>(st, body);
        return px::RunMember<CPXImgHistogramT<unsigned char>>(st, body);
    });
}

}  // namespace

PX6_EXPORT BOOL PX6_CALL px6_Get3DSplinePoints(DWORD outCount, DWORD controlCount, DWORD order, const double* xs,
                                               const double* ys, const double* zs, double* outX, double* outY,
                                               double* outZ) {
    // Coordinates are doubles on both sides, so there is no flags argument and no sample type to
    // choose.
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) {
        return AsBool(px::GetSplinePoints3D(outCount, controlCount, order, xs, ys, zs, outX, outY, outZ, st));
    });
}

PX6_EXPORT BOOL PX6_CALL px6_AdjustBrightnessContrast(BYTE* pixels, DWORD width, DWORD height, DWORD channels,
                                                      DWORD stride, double brightness, double contrast,
                                                      double knee, DWORD mode, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        // Only mode 0 takes the spline path, and only that path uses knee. Any other mode goes to
        // the linear function, which gets the mode itself and no knee. The two argument orders
        // differ: knee comes before channels in the first call, mode after stride in the second.
        if (mode == 0)
            return AsBool(px::AdjustBrightnessContrastSpline(pixels, width, height, brightness, contrast, knee,
                                                             channels, stride, flags, st));
        return AsBool(px::AdjustBrightnessContrastLinear(pixels, width, height, brightness, contrast, channels,
                                                         stride, mode, flags, st));
    });
}

PX6_EXPORT BOOL PX6_CALL px6_AdjustGamma(BYTE* pixels, DWORD width, DWORD height, DWORD channels, DWORD stride,
                                         double gamma, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        // The flags go on unmasked and the pointer stays a BYTE*, so the sample type is not chosen
        // here.
        return AsBool(px::ApplyGamma(pixels, width, height, channels, stride, gamma, flags, st));
    });
}

PX6_EXPORT BOOL PX6_CALL px6_HistogramEqualizeImage(void* pixels, DWORD width, DWORD height, DWORD channels,
                                                    DWORD stride, DWORD low, DWORD high, DWORD flags) {
    // The lambda is told nothing about the depth except through h, so the pixel type T is taken
    // from the declared type of h.sampleMax.
    return RunHistogramMember(__func__, flags, [&](auto& h) {
        using T = std::remove_reference_t<decltype(h.sampleMax)>;
        // The sample-type bits have done their work in choosing h, so only the low byte goes on:
        // flags of 0x203 reach the 16-bit member as 3. Stride comes before channels here, the
        // reverse of the export's own order. Both are DWORD, so the compiler would not notice a
        // swap.
        return h.EqualizeHistogram(static_cast<T*>(pixels), width, height, stride, channels, low, high,
                                   flags & 0xFFu);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_HistogramSpecification(void* pixels, DWORD width, DWORD height, DWORD channels,
                                                    DWORD stride, const DWORD* target, DWORD flags) {
    return RunHistogramMember(__func__, flags, [&](auto& h) {
        using T = std::remove_reference_t<decltype(h.sampleMax)>;
        // On Windows DWORD is unsigned long and uint32_t is unsigned int: the same 32 bits but
        // distinct types, so the pointer needs a reinterpret_cast. The counts are read in place,
        // without a copy made here.
        return h.SpecifyHistogram(static_cast<T*>(pixels), width, height, stride, channels,
                                  reinterpret_cast<const uint32_t*>(target), flags & 0xFFu);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_BrightnessHistogramEqualizeImage(BYTE* pixels, DWORD width, DWORD height,
                                                              DWORD channels, DWORD stride, DWORD low, DWORD high,
                                                              DWORD /*ignored*/) {
    // Samples are bytes whatever the last argument holds, since nothing reads it. Stride again
    // comes before channels.
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        return AsBool(px::EqualizeBrightnessHistogram(pixels, width, height, stride, channels, low, high, st));
    });
}

PX6_EXPORT BOOL PX6_CALL px6_GetStretchedHistogramLUT(const DWORD* counts, DWORD total, double lowPercent,
                                                      double highPercent, DWORD midLevel, void* table,
                                                      DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // The histogram objects below are plain locals that are not given st, so a null pointer
        // has to be recorded here, where st is at hand.
        if (!counts || !table) return AsBool(px::SetError(st, PX_ERR_BADARG));
        const auto* c = reinterpret_cast<const uint32_t*>(counts);
        auto build = [&](auto& h, auto* out) {
            // Bit 0x100 selects the build with a midpoint, the only one that uses midLevel. It
            // combines with the sample type: flags of 0x300 give a 16-bit table with a midpoint.
            if (flags & 0x100u)
                return h.BuildStretchLutWithMidpoint(total, lowPercent, static_cast<double>(midLevel), highPercent,
                                                     c, out);
            return h.BuildStretchLut(total, lowPercent, highPercent, c, out);
        };
        if (SixteenBit(flags)) {
            CPXImgHistogramT<unsigned short> h;
            // Entries are unsigned short here and unsigned char below, so the caller's table must
            // have the element size its flags ask for.
            return AsBool(build(h, static_cast<unsigned short*>(table)));
        }
        CPXImgHistogramT<unsigned char> h;
        return AsBool(build(h, static_cast<unsigned char*>(table)));
    });
}

PX6_EXPORT BOOL PX6_CALL px6_HistogramStretchImage(void* pixels, DWORD width, DWORD height, DWORD channels,
                                                   DWORD stride, double lowPercent, double highPercent,
                                                   DWORD midLevel, DWORD flags) {
    return RunHistogramMember(__func__, flags, [&](auto& h) {
        using T = std::remove_reference_t<decltype(h.sampleMax)>;
        // This mask is one bit wider than the 0xFF used for equalisation, so that 0x100 gets
        // through as well: flags of 0x305 arrive as 0x105. Channels come before stride in this
        // member, unlike in EqualizeHistogram.
        return h.StretchHistogram(static_cast<T*>(pixels), width, height, channels, stride, lowPercent,
                                  highPercent, flags & 0x1FFu, midLevel);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_BrightnessHistogramStretchImage(BYTE* pixels, DWORD width, DWORD height,
                                                             DWORD channels, DWORD stride, double lowPercent,
                                                             double highPercent, DWORD midLevel, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        // Here 0x200 does not mean 16-bit samples: the pixels are bytes, and the bit chooses
        // lightness over mean brightness. It is tested alone, so 0x600 also selects lightness,
        // although SixteenBit would answer false for it.
        if (flags & 0x200u)
            return AsBool(px::StretchLightness(pixels, width, height, channels, stride, lowPercent, highPercent,
                                               flags, midLevel, st));
        return AsBool(px::StretchMeanBrightness(pixels, width, height, channels, stride, lowPercent, highPercent,
                                                flags, midLevel, st));
    });
}

PX6_EXPORT BOOL PX6_CALL px6_SaturationHistogramStretchImage(BYTE* pixels, DWORD width, DWORD height,
                                                             DWORD channels, DWORD stride, double lowPercent,
                                                             double highPercent, DWORD midLevel, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        // There is a single method here, so no flag is tested and the whole flags value goes on.
        return AsBool(px::StretchSaturation(pixels, width, height, channels, stride, lowPercent, highPercent,
                                            flags, midLevel, st));
    });
}
