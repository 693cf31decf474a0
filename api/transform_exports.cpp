// The distortion-transform exports: the engine (process, clear, dimensions)
// and the kinds' Add exports. All record their codes without a name.
#include "api/export_path.h"
#include "geometry/transforms/point_transforms.h"
#include "geometry/transforms/polygon_transform.h"
#include "geometry/transforms/radial_transforms.h"
#include "geometry/transforms/shift_transforms.h"
#include "geometry/transforms/texture_transforms.h"
#include "geometry/transforms/transform_chain.h"
#include "px6/px6_transform.h"

using namespace CPXImgTransform;

namespace {

// Builds a chain of distortions through the Add exports and applies it to an image with
// px6_TransformProcess. An Add export supplies a lambda that calls Setup on one kind of transform,
// and px::AddTransformBody runs the add and reports through the status. The chain is not an
// argument: processing and the size query both read it from GetThreadState(), so the order of
// calls matters. Add the transforms first, then ask for dimensions or process, and clear the chain
// when it is no longer wanted.
constexpr uint32_t kDoubleSamples = 0x400u;
// Both bits are compared together, so only 0x400 means doubles. A value of 0x600 has the double
// bit set but does not match, and is handled as 8-bit.
constexpr uint32_t kSampleTypeMask = 0x600u;

// Kind appears in no parameter, so callers must name it, while Setup is deduced from the lambda.
// The lambda takes a Kind&, which means it can run only once an object exists. Exports that must
// refuse an argument before that point write this wrapper out themselves.
template <typename Kind, typename Setup>
BOOL AddExport(Setup&& setup) {
    return px::RunExport<BOOL>(nullptr, FALSE, [&](OperationStatus& st) -> BOOL {
        return px::AddTransformBody<Kind>(setup, st) ? TRUE : FALSE;
    });
}

// One T covers source, destination and fill, so all three must hold the same sample type.
template <typename T>
bool ProcessBody(const void* source, uint32_t width, uint32_t height, uint32_t channels, int32_t sourceStride,
                 void* destination, int32_t destinationStride, uint32_t options, const void* fill, uint32_t flags,
                 OperationStatus& st) {
    // Taken by const reference: nothing is copied, and processing does not empty the chain, so the
    // same transforms can be run over another image.
    const px::TransformChain& chain = GetThreadState()->transforms;
    // ApplyTransforms returns a code, and SetError both records it in st and turns it into the
    // bool returned here, so the success code passes through it too. The argument order changes on
    // the way: channels moves behind the destination stride.
    return px::SetError(st, px::ApplyTransforms<T>(static_cast<const T*>(source), width, height, sourceStride,
                                                   static_cast<T*>(destination), destinationStride, channels,
                                                   options, static_cast<const T*>(fill), chain, flags));
}

}  // namespace

PX6_EXPORT BOOL PX6_CALL px6_TransformProcess(const void* source, DWORD width, DWORD height, DWORD channels,
                                              LONG sourceStride, void* destination, LONG destinationStride,
                                              DWORD options, const void* fill, DWORD flags) {
    return px::RunExport<BOOL>(nullptr, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!source || !destination) return px::SetError(st, PX_ERR_BADARG);
        // A missing fill is accepted in two cases only: the keep bit is set, or the mode bits
        // equal kTransformNone. Otherwise the call ends here, before the null pointer can reach
        // ApplyTransforms.
        if (!fill && !(options & px::kTransformKeep) && (options & px::kTransformModeMask) != px::kTransformNone)
            return px::SetError(st, PX_ERR_BADARG);
        // T is named explicitly because the buffers arrive as void* and give nothing to deduce it
        // from. Any sample-type bits other than 0x400, including 0x200, take the uint8_t branch.
        const bool ok = (flags & kSampleTypeMask) == kDoubleSamples
                            ? ProcessBody<double>(source, width, height, channels, sourceStride, destination,
                                                  destinationStride, options, fill, flags, st)
                            : ProcessBody<uint8_t>(source, width, height, channels, sourceStride, destination,
                                                   destinationStride, options, fill, flags, st);
        return ok ? TRUE : FALSE;
    });
}

PX6_EXPORT void PX6_CALL px6_ClearAllTransforms(void) {
    // The status parameter is unnamed because this body records no code. Processing reads the
    // chain without emptying it, so this call is the way to start again with a new set of
    // transforms.
    px::RunExportVoid(nullptr, [&](OperationStatus&) { px::ClearTransformChain(); });
}

PX6_EXPORT BOOL PX6_CALL px6_GetTransformDimensions(LONG width, LONG height, double* minX, double* minY, double* maxX,
                                                    double* maxY) {
    return px::RunExport<BOOL>(nullptr, FALSE, [&](OperationStatus& st) -> BOOL {
        // Works on the same chain that px6_TransformProcess runs, so the answer covers the
        // transforms added up to this moment. Ask again after adding another.
        return px::GetTransformDimensions(GetThreadState()->transforms, static_cast<int32_t>(width),
                                          static_cast<int32_t>(height), minX, minY, maxX, maxY, st)
                   ? TRUE
                   : FALSE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_AddLensTransform(DWORD width, DWORD height, double radius, LONG offsetX, LONG offsetY) {
    // The arguments are captured by reference and live only as long as this call, so the setup
    // lambda must be run during the call and not be stored. The same holds for the other Add
    // exports.
    return AddExport<CLensPoints>([&](CLensPoints& t) {
        return t.Setup(width, height, radius, static_cast<int32_t>(offsetX), static_cast<int32_t>(offsetY));
    });
}

PX6_EXPORT BOOL PX6_CALL px6_AddPinchTransform(DWORD width, DWORD height, double radius, double amount, LONG offsetX,
                                               LONG offsetY) {
    return AddExport<CPinchPoints>([&](CPinchPoints& t) {
        return t.Setup(width, height, radius, amount, static_cast<int32_t>(offsetX), static_cast<int32_t>(offsetY));
    });
}

PX6_EXPORT BOOL PX6_CALL px6_AddPointAttractorTransform(DWORD width, DWORD height, double strength, LONG offsetX,
                                                        LONG offsetY, DWORD curve, double factor) {
    return AddExport<CPointAttractor>([&](CPointAttractor& t) {
        // Curve and factor follow the offsets here, while the pinch amount comes before them.
        return t.Setup(width, height, strength, static_cast<int32_t>(offsetX), static_cast<int32_t>(offsetY), curve,
                       factor);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_AddSpinTransform(DWORD width, DWORD height, double radius, double degrees, LONG offsetX,
                                              LONG offsetY) {
    return AddExport<CSpinPoints>([&](CSpinPoints& t) {
        // The angle is handed to Setup as the caller gave it, with no conversion on the way.
        return t.Setup(width, height, radius, degrees, static_cast<int32_t>(offsetX), static_cast<int32_t>(offsetY));
    });
}

PX6_EXPORT BOOL PX6_CALL px6_AddSpinWaveTransform(DWORD width, DWORD height, double radius, double degrees,
                                                  double frequency, LONG offsetX, LONG offsetY) {
    return AddExport<CSpinWavePoints>([&](CSpinWavePoints& t) {
        return t.Setup(width, height, radius, degrees, frequency, static_cast<int32_t>(offsetX),
                       static_cast<int32_t>(offsetY));
    });
}

PX6_EXPORT BOOL PX6_CALL px6_AddWowTransform(DWORD width, DWORD height, double radius, DWORD curve) {
    // This kind has no offset arguments, unlike the lens, pinch and spin kinds.
    return AddExport<CWowPoints>([&](CWowPoints& t) { return t.Setup(width, height, radius, curve); });
}

PX6_EXPORT BOOL PX6_CALL px6_AddRippleTransform(DWORD width, DWORD height, double radius, double amplitude,
                                                double frequency, double offsetX, double offsetY, DWORD damping) {
    return px::RunExport<BOOL>(nullptr, FALSE, [&](OperationStatus& st) -> BOOL {
        // The comparison catches 0.0 and -0.0 alike; other values go on to Setup.
        if (radius == 0) return px::SetError(st, PX_ERR_BADARG);  // refused before allocating
        // AddExport leaves no room for a test that needs st before the add, so its wrapper is
        // spelled out here. The offsets are doubles in this kind and need no cast.
        return px::AddTransformBody<CRipplePoints>(
                   [&](CRipplePoints& t) {
                       return t.Setup(width, height, radius, amplitude, frequency, offsetX, offsetY, damping);
                   },
                   st)
                   ? TRUE
                   : FALSE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_AddEllipticalTransform(DWORD width, DWORD height, double a, double b, LONG offsetX,
                                                    LONG offsetY, LONG mode) {
    return px::RunExport<BOOL>(nullptr, FALSE, [&](OperationStatus& st) -> BOOL {
        // One zero among the two is enough to refuse the call, and nothing is then added to the
        // chain.
        if (a == 0 || b == 0) return px::SetError(st, PX_ERR_BADARG);  // refused before allocating
        return px::AddTransformBody<CEllipsePoints>(
                   [&](CEllipsePoints& t) {
                       return t.Setup(width, height, a, b, static_cast<int32_t>(offsetX),
                                      static_cast<int32_t>(offsetY), static_cast<int32_t>(mode));
                   },
                   st)
                   ? TRUE
                   : FALSE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_AddOffsetTransform(DWORD width, DWORD height, double dx, double dy, DWORD wrap) {
    // The shifts are doubles and are not rounded here, so a fractional shift reaches Setup intact.
    return AddExport<COffsetPoints>([&](COffsetPoints& t) { return t.Setup(width, height, dx, dy, wrap); });
}

PX6_EXPORT BOOL PX6_CALL px6_AddRandomTransform(DWORD width, DWORD height, double amount) {
    return AddExport<CRandomPoints>([&](CRandomPoints& t) { return t.Setup(width, height, amount); });
}

PX6_EXPORT BOOL PX6_CALL px6_AddUserTransform(DWORD width, DWORD height, PX6_USER_TRANSFORM callback,
                                              UINT_PTR userValue) {
    (void)width;  // the caller's transform has no size of its own
    (void)height;
    // Setup gets only the callback and the caller's value. UINT_PTR is wide enough to hold a
    // pointer, so the value can carry the address of the caller's own data.
    return AddExport<CUserPoints>([&](CUserPoints& t) { return t.Setup(callback, userValue); });
}

// ---- shift-table and texture kinds ----

PX6_EXPORT BOOL PX6_CALL px6_AddLineSliceTransform(DWORD width, DWORD height, LONG start, LONG end,
                                                   DWORD orientation) {
    return AddExport<CLineSlicePoints>([&](CLineSlicePoints& t) {
        // Start and end keep their sign through the casts, so negative values arrive as negative.
        return t.Setup(width, height, static_cast<int32_t>(start), static_cast<int32_t>(end), orientation);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_AddWaveTransform(DWORD width, DWORD height, double amplitudePercent, double waves,
                                              DWORD orientation) {
    return AddExport<CWavePoints>(
        [&](CWavePoints& t) { return t.Setup(width, height, amplitudePercent, waves, orientation); });
}

PX6_EXPORT BOOL PX6_CALL px6_AddZigZagTransform(DWORD width, DWORD height, double amplitudePercent, LONG teeth,
                                                LONG orientation) {
    return AddExport<CZigZagPoints>([&](CZigZagPoints& t) {
        // Teeth is a whole number, whereas the wave export takes its count as a double.
        // Orientation is signed here and a DWORD there.
        return t.Setup(width, height, amplitudePercent, static_cast<int32_t>(teeth),
                       static_cast<int32_t>(orientation));
    });
}

PX6_EXPORT BOOL PX6_CALL px6_AddMarbleTransform(DWORD width, DWORD height, double turbulence, double xScale,
                                                double yScale) {
    return px::RunExport<BOOL>(nullptr, FALSE, [&](OperationStatus& st) -> BOOL {
        // Both scales must be non-zero. The test comes before AddTransformBody, so a refused call
        // leaves the chain as it was.
        if (xScale == 0 || yScale == 0) return px::SetError(st, PX_ERR_OUTOFMEMORY);
        return px::AddTransformBody<CMarblePoints>(
                   [&](CMarblePoints& t) { return t.Setup(width, height, turbulence, xScale, yScale); }, st)
                   ? TRUE
                   : FALSE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_AddPerlinDisplacementTransform(DWORD width, DWORD height, double amount, double xScale,
                                                            double yScale) {
    return px::RunExport<BOOL>(nullptr, FALSE, [&](OperationStatus& st) -> BOOL {
        // The same guard as in the marble export. Only the scales are tested here; an amount of
        // zero goes on to Setup.
        if (xScale == 0 || yScale == 0) return px::SetError(st, PX_ERR_OUTOFMEMORY);
        return px::AddTransformBody<CPerlinDispPoints>(
                   [&](CPerlinDispPoints& t) { return t.Setup(width, height, amount, xScale, yScale); }, st)
                   ? TRUE
                   : FALSE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_AddBumpMapDisplacementTransform(DWORD width, DWORD height, double strength,
                                                             const BYTE* map, DWORD mapWidth, DWORD mapHeight) {
    return AddExport<CBumpMapDispPoints>([&](CBumpMapDispPoints& t) {
        // The map has its own width and height, separate from those of the image. There is no
        // stride or channel count for it among the arguments.
        return t.Setup(width, height, strength, map, mapWidth, mapHeight);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_AddGlassBlockTransform(DWORD width, DWORD height, DWORD blockWidth, DWORD blockHeight,
                                                    DWORD edgeWidth, DWORD edgeShift, BOOL plainEdges, double zoom,
                                                    double noiseScale, double noiseStrength) {
    return px::RunExport<BOOL>(nullptr, FALSE, [&](OperationStatus& st) -> BOOL {
        // The block sizes are unsigned, so this test leaves values of 1 and up. Edge, zoom and
        // noise values go to Setup untested.
        if (blockWidth == 0 || blockHeight == 0) return px::SetError(st, PX_ERR_BADARG);
        return px::AddTransformBody<CGlassBlock>(
                   [&](CGlassBlock& t) {
                       // A BOOL is an int and may hold any value, so comparing with 0 turns 2 or
                       // -1 into true as well as 1.
                       return t.Setup(width, height, blockWidth, blockHeight, edgeWidth, edgeShift, plainEdges != 0,
                                      zoom, noiseScale, noiseStrength);
                   },
                   st)
                   ? TRUE
                   : FALSE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_AddPolygonTransform(DWORD width, DWORD height, const LONG* points, LONG count,
                                                 DWORD mode) {
    return AddExport<CPolygonPoints>([&](CPolygonPoints& t) {
        // LONG has 32 bits on Windows but is a different type from int32_t, hence the pointer
        // cast. The array is read in place, so it must be valid for as many entries as count
        // implies.
        return t.Setup(width, height, reinterpret_cast<const int32_t*>(points), static_cast<int32_t>(count), mode);
    });
}
