// Export of the deskew angle finder (filters/deskew.cpp).
#include "api/export_path.h"
#include "filters/deskew.h"
#include "px6.h"

// The scans raise the operation depth themselves, so that they report
// progress on a direct call.
PX6_EXPORT BOOL PX6_CALL px6_FindDeskewAngleOneBit(const BYTE* src, DWORD width, DWORD height, DWORD stride,
                                                   double* angle, DWORD steps, DWORD maxAngle, DWORD sampleLimit,
                                                   DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        if (!angle) return px::SetError(st, PX_ERR_BADARG);
        int32_t rhoIndex = 0;
        uint32_t votes = 0;
        const bool ok = px::FindDeskewAngle1Bit(src, width, height, stride, 0, steps, maxAngle, angle, &rhoIndex,
                                                &votes, sampleLimit, flags, st);
        if (!ok) *angle = 0.0;
        return ok;
    });
}
