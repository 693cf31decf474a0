// Exports of deinterlacing: argument plumbing into geometry/deinterlace.
#include "api/export_path.h"
#include "geometry/deinterlace.h"
#include "px6.h"

// Passes deinterlacing calls to the px bodies through px::RunExport at Depth::Body, with FALSE as
// the fallback. One export takes a single writable buffer; the other reads a const source and has
// a separate destination.
PX6_EXPORT BOOL PX6_CALL px6_Deinterlace(BYTE* pixels, DWORD width, DWORD height, DWORD bytesPerPixel, DWORD stride,
                                         DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return px::DeinterlaceImage(pixels, width, height, bytesPerPixel, stride, flags, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_DeinterlaceCollapse(const BYTE* pixels, DWORD width, DWORD height, DWORD bytesPerPixel,
                                                 DWORD stride, BYTE* dest, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // No stride is taken for dest, so its row layout is up to the body.
        return px::CollapseFields(pixels, width, height, bytesPerPixel, stride, dest, flags, st);
    });
}
