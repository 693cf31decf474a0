// Exports of the nearest-palette-colour matcher and colour comparison.
#include <new>

#include "api/export_path.h"
#include "core/color_match.h"
#include "px6.h"

namespace {

// A matcher handle is a global block holding the matcher's pointer.
CPXImgColorMatch* MatcherOf(HGLOBAL handle) {
    // The handle is read as an address, so the block must be fixed memory. Any non-null handle is
    // taken to be a live one from px6_CreateColorMatcher.
    return handle ? *static_cast<CPXImgColorMatch**>(handle) : nullptr;
}

}  // namespace

PX6_EXPORT HGLOBAL PX6_CALL px6_CreateColorMatcher(const RGBQUAD* palette, DWORD count) {
    return px::RunExport(__func__, HGLOBAL{nullptr}, [&](OperationStatus& st) -> HGLOBAL {
        HGLOBAL handle = px::AllocGlobalZeroed(sizeof(CPXImgColorMatch*));
        CPXImgColorMatch* matcher = nullptr;
        if (handle) {
            // The exception is caught here because the block already exists and must be freed
            // below.
            try {
                matcher = new CPXImgColorMatch;
            } catch (const std::bad_alloc&) {
                matcher = nullptr;
            }
        }
        // One test covers both failures, since without a block the matcher was never created.
        if (!matcher) {
            if (handle) GlobalFree(handle);
            return px::FailNull(st, PX_ERR_OUTOFMEMORY);
        }
        matcher->SetPalette(palette, count);
        *static_cast<CPXImgColorMatch**>(handle) = matcher;
        return handle;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_DestroyColorMatcher(HGLOBAL matcher) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!matcher) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        // The matcher goes first, because its pointer is stored in the block freed next. The
        // handle must not be used afterwards.
        delete MatcherOf(matcher);
        GlobalFree(matcher);
        return TRUE;
    });
}

PX6_EXPORT DWORD PX6_CALL px6_FindClosestColor(HGLOBAL matcher, DWORD red, DWORD green, DWORD blue) {
    return px::RunExport(__func__, DWORD{0}, [&](OperationStatus& st) -> DWORD {
        CPXImgColorMatch* m = MatcherOf(matcher);
        if (!m) {
            st.error = PX_ERR_BADARG;
            // A null handle gives 0xFFFFFFFF, not the 0 handed to RunExport, so callers must not
            // test for zero.
            return 0xFFFFFFFFu;
        }
        return m->FindClosestColor(red, green, blue);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_ColorCompare(DWORD colour1, DWORD colour2, DWORD tolerance) {
    // No status is used: FALSE means the colours differ, not that the call failed.
    return px::RunExport(__func__, FALSE, [&](OperationStatus&) -> BOOL {
        return CompareColorsWithTolerance(colour1, colour2, tolerance) ? TRUE : FALSE;
    });
}
