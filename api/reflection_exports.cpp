// The reflection effect's export.
#include "api/export_path.h"
#include "px6/px6_reflection.h"
#include "render/reflection.h"

// Copies its arguments into a px::ReflectionArgs by field name, which keeps the long run of DWORDs
// and doubles from being swapped unnoticed, and lets px::RenderReflection do the work and report
// through st. Pointers, sizes and fades are passed on untested.
PX6_EXPORT BOOL PX6_CALL px6_ReflectImage(const BYTE* src, DWORD width, DWORD height, DWORD channels,
                                          DWORD srcStride, BYTE* dst, DWORD dstStride, DWORD imageRows,
                                          DWORD reflectionRows, double fadeStart, double fadeEnd, DWORD colour,
                                          DWORD fadeCurve, double ripple, DWORD rippleScale, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // A field added to this struct needs an assignment here as well, or the export leaves it
        // at its initial state.
        px::ReflectionArgs a;
        a.source = src;
        a.width = width;
        a.height = height;
        a.channels = channels;
        a.sourceStride = srcStride;
        a.destination = dst;
        a.destinationStride = dstStride;
        a.imageRows = imageRows;
        a.reflectionRows = reflectionRows;
        a.fadeStart = fadeStart;
        a.fadeEnd = fadeEnd;
        a.colour = colour;
        a.fadeCurve = fadeCurve;
        a.ripple = ripple;
        a.rippleScale = rippleScale;
        a.flags = flags;
        return px::RenderReflection(a, st) ? TRUE : FALSE;
    });
}
