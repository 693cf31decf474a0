// The SIMD overlay path: the choice of blend object, the driver that runs
// the overlap on the calling thread or in bands on the pool, and the row
// loops that hand each row to the blend object's operation for the mode.
#include "compose/overlay_simd_path.h"

#include <type_traits>

#include "compose/overlay_clip.h"
#include "compose/overlay_engine.h"
#include "compose/overlay_typed_blend.h"
#include "core/banding.h"
#include "core/row_loop.h"
#include "core/settings.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"

namespace {

// Modes the 8-bit operations serve at opacity exactly 1.
bool IsFullOpacityByteMode(uint32_t mode) {
    // Each mode accepted here needs an entry in ByteOpOf: without one it would pass UseAvxBlend or
    // UseSseBlend and then end in SimdRows with PX_ERR_BADARG. Mode 0 is absent because
    // ObjectServes admits it at every opacity.
    switch (mode) {
        case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 11: case 14: case 17: case 18: case 19: case 39:
            return true;
        default:
            return false;
    }
}

// Float modes need no opacity test, since each operation that FloatOpOf returns takes the opacity
// as an argument. The two switches must list the same modes.
bool IsFloatMode(uint32_t mode) {
    switch (mode) {
        case 0: case 5: case 6: case 7: case 8: case 11: case 39: return true;
        default: return false;
    }
}

bool ObjectServes(uint32_t mode, double opacity, uint32_t sampleKind, uint16_t byteFeature, uint16_t floatFeature) {
    // Apart from mode 0, the byte operations have no opacity argument, so they can only give the
    // full-strength result. The comparison is exact: mode 5 is served at 1.0, but refused at 0.5
    // and also at 1.5, although SimdRows would clamp the latter to 1.
    if (sampleKind == px::kSimdSampleKind8Bit)
        return (mode == 0 || (opacity == 1.0 && IsFullOpacityByteMode(mode))) && px::HasCpuFeature(byteFeature);
    if (sampleKind == px::kSimdSampleKindFloat) return IsFloatMode(mode) && px::HasCpuFeature(floatFeature);
    return false;
}

// The 8-bit operation of a mode, or none.
using ByteOp = bool (CPXSIMDLogicalBufBlend::*)(unsigned char*, const unsigned char*, uint32_t);
using FloatOp = bool (CPXSIMDLogicalBufBlend::*)(float*, const float*, uint32_t, double);

// Mode 0 has no entry because BlendBytes also needs the opacity and so does not fit ByteOp.
// SimdRows takes a null result as an error for every mode except 0.
ByteOp ByteOpOf(uint32_t mode) {
    switch (mode) {
        case 2: return &CPXSIMDLogicalBufBlend::AndBytes;
        case 3: return &CPXSIMDLogicalBufBlend::OrBytes;
        case 4: return &CPXSIMDLogicalBufBlend::XorBytes;
        case 5: return &CPXSIMDLogicalBufBlend::LightenBytes;
        case 6: return &CPXSIMDLogicalBufBlend::DarkenBytes;
        case 7: return &CPXSIMDLogicalBufBlend::AddBytes;
        case 8: return &CPXSIMDLogicalBufBlend::SubtractBytes;
        case 11: return &CPXSIMDLogicalBufBlend::DifferenceBytes;
        case 14: return &CPXSIMDLogicalBufBlend::ScreenBytes;
        case 17: return &CPXSIMDLogicalBufBlend::NandBytes;
        case 18: return &CPXSIMDLogicalBufBlend::NorBytes;
        case 19: return &CPXSIMDLogicalBufBlend::XnorBytes;
        case 39: return &CPXSIMDLogicalBufBlend::ReverseSubtractBytes;
        default: return nullptr;
    }
}

FloatOp FloatOpOf(uint32_t mode) {
    switch (mode) {
        case 0: return &CPXSIMDLogicalBufBlend::BlendFloat;
        case 5: return &CPXSIMDLogicalBufBlend::LightenFloat;
        case 6: return &CPXSIMDLogicalBufBlend::DarkenFloat;
        case 7: return &CPXSIMDLogicalBufBlend::AddFloat;
        case 8: return &CPXSIMDLogicalBufBlend::SubtractFloat;
        case 11: return &CPXSIMDLogicalBufBlend::DifferenceFloat;
        case 39: return &CPXSIMDLogicalBufBlend::ReverseSubtractFloat;
        default: return nullptr;
    }
}

inline bool IsEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// The negated test also catches a value that is not a number, which becomes 0 instead of reaching
// the blend operations.
inline double ClampUnit(double a) {
    if (!(a > 0.0)) return 0.0;
    return a >= 1.0 ? 1.0 : a;
}

// The row loop of both sample types.
template <typename T>
uint32_t SimdRows(CPXImgBufExtern<T>* destination, const CPXImgBufExternConst<T>* source, int32_t x, int32_t y,
                  CPXSIMDLogicalBufBlend* object, double opacity, uint32_t mode, uint32_t flags, const RECT* band) {
    if (!object) return PX_ERR_BADARG;
    OperationScope scope;
    // One column count and one channel count serve both rows below, so the images must agree in
    // channels. They must also not start at the same sample data.
    if (!destination || !source || !destination->data || !source->data ||
        static_cast<const void*>(destination->data) == static_cast<const void*>(source->data) ||
        destination->channels != source->channels)
        return PX_ERR_BADARG;
    const RECT overlap =
        ClipOverlayRect(destination->width, destination->height, source->width, source->height, x, y);
    RECT rect = overlap;
    // A band outside the overlap is an error, whereas an empty overlap without a band is success
    // with nothing to do. IntersectRect returns FALSE for an empty intersection, so with a band
    // the emptiness test below is never what ends the call.
    if (band && !IntersectRect(&rect, band, &overlap)) return PX_ERR_BADARG;
    if (IsEmpty(rect)) return 0;

    const double a = ClampUnit(opacity);
    ByteOp byteOp = nullptr;
    FloatOp floatOp = nullptr;
    if constexpr (std::is_same_v<T, unsigned char>) {
        // For bytes a null operation stays valid in mode 0 alone, and the row loop reads it as the
        // sign to call BlendBytes.
        if (mode != 0 && !(byteOp = ByteOpOf(mode))) return PX_ERR_BADARG;
    } else {
        if (!(floatOp = FloatOpOf(mode))) return PX_ERR_BADARG;
    }

    const size_t channels = destination->channels;
    // The operations count samples, not pixels: a 10 pixel wide overlap with 4 channels gives 40.
    const auto count = static_cast<uint32_t>(static_cast<size_t>(rect.right - rect.left) * channels);
    // Offset in samples of the first source column under the rectangle. With x = -3, rect.left = 0
    // and 4 channels it is 12, which skips the three source pixels left of the destination. The
    // subtraction is done in 64 bits so that it cannot overflow.
    const size_t sourceColumn = static_cast<size_t>(static_cast<int64_t>(rect.left) - x) * channels;
    // The generic driver reads the top bottom-up only where it copies rows
    // (mode 0 at full opacity); the same here, so that the result never
    // depends on the path.
    const bool bottomUp = (flags & px::kOverlayTopBottomUp) != 0 && mode == 0 && a == 1.0;
    OperationStatus st;
    px::ForEachRow(static_cast<uint32_t>(rect.bottom - rect.top), st, [&](uint32_t i) {
        const int64_t Y = rect.top + static_cast<int64_t>(i);
        int64_t sourceRow = Y - y;
        // Counts the row from the other end: with y = 10 and a source 8 rows high, destination row
        // 12 lies over source row 2, which becomes row 5.
        if (bottomUp) sourceRow = static_cast<int64_t>(source->height) - 1 - sourceRow;
        T* d = px::RowAt(destination->data, destination->stride, static_cast<size_t>(Y)) + channels * rect.left;
        const T* s = px::RowAt(source->data, source->stride, static_cast<size_t>(sourceRow)) + sourceColumn;
        if constexpr (std::is_same_v<T, unsigned char>) {
            if (byteOp)
                (object->*byteOp)(d, s, count);
            else
                object->BlendBytes(d, s, count, a);
        } else {
            (object->*floatOp)(d, s, count, a);
        }
    });
    return st.error;
}

// Fills one record per band; the records share the images and the blend object, and differ in
// their band. The object's row operations must therefore bear being called from several threads at
// once.
template <typename Record, typename T>
uint32_t SimdOnPool(CPXImgBufExtern<T>* destination, const CPXImgBufExternConst<T>* source, int32_t x, int32_t y,
                    CPXSIMDLogicalBufBlend* object, double opacity, double parameter, uint32_t mode, uint32_t flags,
                    const RECT& overlap, JobProc proc) {
    // Outermost while the jobs run, so that the pool's progress is relayed.
    OperationScope scope;
    return px::RunJobsOnBands<Record>(overlap, false, proc, [&](Record& job, const RECT& band) {
        job.destination = destination;
        job.source = source;
        job.x = x;
        job.y = y;
        job.opacity = opacity;
        // The 8-bit record has no parameter member, so this must be a compile-time choice for the
        // template to build with both records.
        if constexpr (std::is_same_v<Record, overlaySIMDfloatThreadData>) job.parameter = parameter;
        job.mode = mode;
        job.flags = flags;
        // Only the address is kept, so the rectangle has to stay alive until the job has run.
        job.band = &band;
        job.object = object;
    });
}

// The driver of both sample types; *handled false when the overlap is
// empty (nothing to do, error word untouched).
template <typename Record, typename T>
bool SimdDriver(uint32_t& error, CPXImgBufExtern<T>* destination, const CPXImgBufExternConst<T>* source, int32_t x,
                int32_t y, CPXSIMDLogicalBufBlend* object, double opacity, double parameter, uint32_t mode,
                uint32_t flags, JobProc proc, uint32_t (*rows)(CPXImgBufExtern<T>*, const CPXImgBufExternConst<T>*,
                                                              int32_t, int32_t, CPXSIMDLogicalBufBlend*, double,
                                                              uint32_t, uint32_t, const RECT*)) {
    // The pointers are tested here because the clipping below already reads the image sizes. The
    // data pointers, channels and blend object are left to SimdRows.
    if (!destination || !source) {
        error = PX_ERR_BADARG;
        return false;
    }
    const RECT overlap =
        ClipOverlayRect(destination->width, destination->height, source->width, source->height, x, y);
    // An empty overlap succeeds before the remaining arguments are looked at, even with a null
    // blend object, and the error word keeps its earlier value.
    if (IsEmpty(overlap)) return true;
    // Both branches end in SimdRows: the jobs pass their own band, while the calling thread passes
    // none and so covers the whole overlap in one run.
    if (px::WouldUseBands(flags, static_cast<uint32_t>(overlap.bottom - overlap.top)))
        error = SimdOnPool<Record>(destination, source, x, y, object, opacity, parameter, mode, flags, overlap, proc);
    else
        error = rows(destination, source, x, y, object, opacity, mode, flags, nullptr);
    return error == 0;
}

// Returns the code instead of storing it in an overlay object, because SimdDriver writes the error
// word itself.
template <typename T>
uint32_t SimdRowsEntry(CPXImgBufExtern<T>* destination, const CPXImgBufExternConst<T>* source, int32_t x, int32_t y,
                       CPXSIMDLogicalBufBlend* object, double opacity, uint32_t mode, uint32_t flags,
                       const RECT* band) {
    return SimdRows(destination, source, x, y, object, opacity, mode, flags, band);
}

}  // namespace

// AVX brought 256-bit arithmetic for floats only, and the integer forms came with AVX2. A
// processor with AVX but not AVX2 therefore gets true for float modes and false for 8-bit ones.
bool UseAvxBlend(uint32_t mode, double opacity, double, uint32_t sampleKind) {
    return ObjectServes(mode, opacity, sampleKind, kCpuAvx2, kCpuAvx);
}

// SSE2 covers both integer and float samples, so one feature decides for both kinds.
bool UseSseBlend(uint32_t mode, double opacity, double, uint32_t sampleKind) {
    return ObjectServes(mode, opacity, sampleKind, kCpuSse2, kCpuSse2);
}

// Overwrites the error word on every call, so a success also clears an earlier code.
BOOL CPXImgOverlay::OverlaySimdRows8Bit(CPXImgBufExtern<unsigned char>* destination,
                                        const CPXImgBufExternConst<unsigned char>* source, int32_t x, int32_t y,
                                        CPXSIMDLogicalBufBlend* object, double opacity, uint32_t mode, uint32_t flags,
                                        const RECT* band) {
    error = SimdRows(destination, source, x, y, object, opacity, mode, flags, band);
    return error == 0;
}

// The parameter is accepted to match the job record but has no effect, as no float operation takes
// one.
BOOL CPXImgOverlay::OverlaySimdRowsFloat(CPXImgBufExtern<float>* destination, const CPXImgBufExternConst<float>* source,
                                         int32_t x, int32_t y, CPXSIMDLogicalBufBlend* object, double opacity,
                                         double /*parameter*/, uint32_t mode, uint32_t flags, const RECT* band) {
    error = SimdRows(destination, source, x, y, object, opacity, mode, flags, band);
    return error == 0;
}

// The error word goes to SimdDriver by reference and is set there. The 0.0 fills the parameter
// that the 8-bit record does not carry.
BOOL CPXImgOverlay::OverlaySimd8Bit(CPXImgBufExtern<unsigned char>* destination,
                                    const CPXImgBufExternConst<unsigned char>* source, int32_t x, int32_t y,
                                    CPXSIMDLogicalBufBlend* object, double opacity, uint32_t mode, uint32_t flags) {
    return SimdDriver<overlaySIMDBYTEThreadData>(error, destination, source, x, y, object, opacity, 0.0, mode, flags,
                                                 &RunOverlaySimd8BitJob, &SimdRowsEntry<unsigned char>);
}

BOOL CPXImgOverlay::OverlaySimdFloat(CPXImgBufExtern<float>* destination, const CPXImgBufExternConst<float>* source,
                                     int32_t x, int32_t y, CPXSIMDLogicalBufBlend* object, double opacity,
                                     double parameter, uint32_t mode, uint32_t flags) {
    return SimdDriver<overlaySIMDfloatThreadData>(error, destination, source, x, y, object, opacity, parameter, mode,
                                                  flags, &RunOverlaySimdFloatJob, &SimdRowsEntry<float>);
}

void WINAPI RunOverlaySimd8BitJob(CPXThreadData* data) {
    px::RunJobBody<overlaySIMDBYTEThreadData>(data, [](overlaySIMDBYTEThreadData& job) {
        // Each job uses an overlay object of its own, so that bands running side by side do not
        // write the same error word; the code is handed back as the job's result.
        CPXImgOverlay overlay;
        overlay.OverlaySimdRows8Bit(job.destination, job.source, job.x, job.y, job.object, job.opacity, job.mode,
                                    job.flags, job.band);
        return overlay.error;
    });
}

// The data must be an overlaySIMDfloatThreadData, as filled in by SimdOnPool for OverlaySimdFloat.
void WINAPI RunOverlaySimdFloatJob(CPXThreadData* data) {
    px::RunJobBody<overlaySIMDfloatThreadData>(data, [](overlaySIMDfloatThreadData& job) {
        CPXImgOverlay overlay;
        overlay.OverlaySimdRowsFloat(job.destination, job.source, job.x, job.y, job.object, job.opacity,
                                     job.parameter, job.mode, job.flags, job.band);
        return overlay.error;
    });
}
