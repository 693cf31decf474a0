// Noise and window exports, then the noise volumes and the value noise.
// The noise and window exports have 8-bit and 16-bit bodies: flags 0x200
// choose 16-bit, every other sample type runs the 8-bit body over the
// buffer's bytes. Neither export nor body raises the operation depth, so a
// direct call reports no progress. An unknown kind is PX_ERR_BADARG.
#include "api/export_path.h"
#include "core/sample_type.h"
#include "filters/noise.h"
#include "filters/window_apply.h"
#include "filters/window_functions.h"
#include "geometry/noise/noise_volume.h"
#include "geometry/noise/perlin_base.h"
#include "geometry/noise/value_noise.h"
#include "px6.h"

namespace {

// Chooses the sample type at run time and passes it to f as a tag value, from which the generic
// lambda takes its type. Both bodies are compiled for every caller, so f must be valid for
// unsigned short and for unsigned char.
template <typename F>
BOOL DispatchByteOrWord(uint32_t flags, F&& f) {
    // Only the bits under the mask decide. Flag bits outside it do not affect the choice, and f's
    // callers still pass the full flags on.
    if ((flags & px::kSampleTypeMask) == px::kSampleU16) return f(px::SampleTag<unsigned short>{});
    return f(px::SampleTag<unsigned char>{});
}

}  // namespace

// Recorded under "px6_AddGaussianNoise" for every kind, the name callers
// look the error up by.
PX6_EXPORT BOOL PX6_CALL px6_AddNoise(void* data, DWORD width, DWORD height, DWORD channels, DWORD stride, DWORD kind,
                                      double variance, double mean, DWORD mono, DWORD flags) {
    return px::RunExport<BOOL>("px6_AddGaussianNoise", FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The range test comes before the switch, whose default branch would otherwise accept any
        // number as uniform noise. A kind added below kNoiseKindCount needs its own case for the
        // same reason.
        if (kind >= px::kNoiseKindCount) return px::SetError(st, PX_ERR_BADARG);
        return DispatchByteOrWord(flags, [&](auto tag) -> BOOL {
            using T = typename decltype(tag)::type;
            T* samples = static_cast<T*>(data);
            // This lambda declares no return type, so every branch of the switch must return the
            // same type or the code will not compile.
            return px::RunMember<CPXImgFilterT<T>>(st, [&](CPXImgFilterT<T>& filter) {
                switch (kind) {
                    case px::kNoiseGaussian:
                        return px::AddGaussianNoise(filter, samples, width, height, channels, stride, variance, mean,
                                                    mono, flags);
                    // The negative exponential and Rayleigh calls take no mean, so the caller's
                    // mean has no effect for those two kinds. Gaussian and uniform noise use both
                    // variance and mean.
                    case px::kNoiseNegativeExponential:
                        return px::AddNegativeExponentialNoise(filter, samples, width, height, channels, stride,
                                                               variance, mono, flags);
                    case px::kNoiseRayleigh:
                        return px::AddRayleighNoise(filter, samples, width, height, channels, stride, variance, mono,
                                                    flags);
                    default:
                        return px::AddUniformNoise(filter, samples, width, height, channels, stride, variance, mean,
                                                   mono, flags);
                }
            });
        });
    });
}

PX6_EXPORT BOOL PX6_CALL px6_ApplyWindow(void* data, DWORD width, DWORD height, DWORD channels, DWORD stride,
                                         DWORD kind, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // Checked first so that the default branch below receives only window kinds that exist.
        if (kind >= px::kWindowKindCount) return px::SetError(st, PX_ERR_BADARG);
        return DispatchByteOrWord(flags, [&](auto tag) -> BOOL {
            using T = typename decltype(tag)::type;
            T* samples = static_cast<T*>(data);
            return px::RunMember<CPXImgFilterT<T>>(st, [&](CPXImgFilterT<T>& filter) {
                switch (kind) {
                    case px::kWindowHamming:
                        return px::HammingWindow(filter, samples, width, height, channels, stride, flags);
                    case px::kWindowHann:
                        return px::HannWindow(filter, samples, width, height, channels, stride, flags);
                    case px::kWindowExactBlackman:
                        return px::BlackmanWindow(filter, samples, width, height, channels, stride, flags);
                    default:
                        // The remaining windows share one function and are told apart by an index
                        // counted from kWindowNuttall: that kind gives 0, the next one 1. This
                        // relies on them being numbered consecutively from kWindowNuttall, with
                        // the three kinds above handled by their own cases. A smaller kind
                        // reaching this line would wrap to a huge index.
                        return px::FourTermWindow(filter, samples, width, height, channels, stride,
                                                  static_cast<uint32_t>(kind - px::kWindowNuttall), flags);
                }
            });
        });
    });
}

// ---- noise volumes and value noise ----
// The slices and the value noise raise the operation depth themselves, so
// that their progress reaches the caller.

PX6_EXPORT HPXNOISEVOLUME PX6_CALL px6_InitializePerlinNoiseVolume(DWORD flags) {
    // The handle type is given explicitly because a bare nullptr as the failure value does not
    // name it.
    return px::RunExport<HPXNOISEVOLUME>(__func__, nullptr, [&](OperationStatus& st) {
        // Creation reports its error through st, and a NULL volume stays NULL through the cast, so
        // the caller can test the handle itself.
        return reinterpret_cast<HPXNOISEVOLUME>(px::CreateNoiseVolume(flags, st));
    });
}

PX6_EXPORT BOOL PX6_CALL px6_DestroyPerlinNoiseVolume(HPXNOISEVOLUME volume) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        return px::DestroyNoiseVolume(volume, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_GetPerlinNoiseSlice(HPXNOISEVOLUME volume, void* image, DWORD width, DWORD height,
                                                 DWORD reserved, double scale, double z, double xOffset,
                                                 double yOffset, double angle, double centreX, double centreY,
                                                 DWORD flags) {
    // The error is recorded under this fixed name and not under the export's own, so a caller must
    // look it up as "px6_GetPerlinNoiseSlice8Bit". Changing it to __func__ would break that
    // lookup.
    return px::RunExport<BOOL>("px6_GetPerlinNoiseSlice8Bit", FALSE, px::Depth::Body,
                               [&](OperationStatus& st) -> BOOL {
                                   // The reserved argument is handed on to the slice function
                                   // here, not discarded, so the value the caller passes does
                                   // reach it.
                                   return px::GetNoiseVolumeSlice(volume, image, width, height, reserved, scale, z,
                                                                  xOffset, yOffset, angle, centreX, centreY, flags,
                                                                  st);
                               });
}

PX6_EXPORT BOOL PX6_CALL px6_GenerateHugoNoise(BYTE* image, DWORD width, DWORD height, INT stride, INT octaves,
                                               double persistence, double scale) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The generator exists only for this call and keeps its own error word, which is copied to
        // st before the object is destroyed. The stride is a signed INT here, whereas the noise
        // and window exports above take a DWORD.
        CPXValueNoise noise;
        const bool ok = noise.FillImage(image, width, height, stride, octaves, persistence, scale);
        st.error = noise.error;
        return ok;
    });
}
