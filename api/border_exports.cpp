// Export of border detection.
#include "api/export_path.h"
#include "core/border.h"
#include "px6.h"

// Guards the signed sizes, then lets GetImageBorder do the detection with rect as its output.
PX6_EXPORT BOOL PX6_CALL px6_GetBorder(const BYTE* buf, INT width, INT height, DWORD bitsPerPixel, DWORD rowBytes,
                                       const RGBQUAD* palette, DWORD tolerance, DWORD colour, RECT* rect, DWORD flags) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // Must come before the casts: as uint32_t, a width of -1 would turn into 4294967295.
        if (width <= 0 || height <= 0) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        return GetImageBorder(st, buf, static_cast<uint32_t>(width), static_cast<uint32_t>(height), bitsPerPixel,
                              rowBytes, palette, tolerance, colour, rect, flags);
    });
}
