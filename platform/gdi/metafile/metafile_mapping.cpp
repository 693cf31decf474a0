// GDI's logical to device mapping, replayed over metafile records.
#include "gdi/metafile/metafile_mapping.h"

#include <cmath>

namespace w32meta {

// Tracks the map mode, origins and extents that a metafile's records set, so that callers can turn
// logical coordinates into reference device pixels. Apply changes the state record by record, in
// file order, through SetMode and FixIsotropic, and the header's X and Y read the result. Sizes of
// zero or less become 1 here because these sizes end up in divisors.
Mapping::Mapping(SIZE pixels, SIZE millimetres) : pixels_(pixels), mm_(millimetres) {
    if (pixels_.cx <= 0) pixels_.cx = 1;
    if (pixels_.cy <= 0) pixels_.cy = 1;
    if (mm_.cx <= 0) mm_.cx = 1;
    if (mm_.cy <= 0) mm_.cy = 1;
}

void Mapping::SetMode(int mode) {
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return;
    if (mode == s_.mode && (mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC)) return;
    // Logical units per millimetre of the fixed modes.
    double perMm = 0;
    switch (mode) {
    case MM_LOMETRIC: perMm = 10; break;
    case MM_HIMETRIC: perMm = 100; break;
    case MM_LOENGLISH: perMm = 100 / 25.4; break;
    case MM_HIENGLISH: perMm = 1000 / 25.4; break;
    case MM_TWIPS: perMm = 1440 / 25.4; break;
    default: break;
    }
    if (mode == MM_TEXT) {
        s_.windowExtX = s_.windowExtY = s_.viewExtX = s_.viewExtY = 1;
    } else if (perMm > 0) {
        // The whole device spans the window extent: 320 mm in MM_LOMETRIC is 3200 units, which
        // over 1280 pixels gives 0.4 pixel per unit. The negative viewport height makes y grow
        // upwards.
        s_.windowExtX = mm_.cx * perMm;
        s_.windowExtY = mm_.cy * perMm;
        s_.viewExtX = pixels_.cx;
        s_.viewExtY = -static_cast<double>(pixels_.cy);
    } else if (mode == MM_ISOTROPIC && s_.mode != MM_ANISOTROPIC && s_.mode != MM_ISOTROPIC) {
        // From a fixed mode the extents carry over; isotropic fixes them.
        s_.mode = mode;
        FixIsotropic();
    }
    s_.mode = mode;
}

// Shrinks the viewport extent on the axis with the larger unit so that a
// logical unit measures the same on both axes (keeping the signs).
void Mapping::FixIsotropic() {
    // Millimetres per logical unit on each axis. With 1000 pixels over 500 mm both ways, a window
    // of 100 by 100 and a viewport of 200 by 100 give 1 and 0.5, so the x extent shrinks to 100.
    double xdim = std::fabs(s_.viewExtX * mm_.cx / (pixels_.cx * s_.windowExtX));
    double ydim = std::fabs(s_.viewExtY * mm_.cy / (pixels_.cy * s_.windowExtY));
    if (xdim == 0 || ydim == 0) return;
    if (xdim > ydim) {
        s_.viewExtX = std::trunc(s_.viewExtX * ydim / xdim);
        if (s_.viewExtX == 0) s_.viewExtX = s_.viewExtX < 0 ? -1 : 1;
    } else if (ydim > xdim) {
        s_.viewExtY = std::trunc(s_.viewExtY * xdim / ydim);
        if (s_.viewExtY == 0) s_.viewExtY = 1;
    }
}

bool Mapping::Apply(const Record& r) {
    const bool scalable = s_.mode == MM_ISOTROPIC || s_.mode == MM_ANISOTROPIC;
    switch (r.op) {
    case Op::SetMapMode: SetMode(r.v[0]); return true;
    case Op::SetWindowOrg: s_.windowOrgX = r.v[0]; s_.windowOrgY = r.v[1]; return true;
    case Op::SetViewportOrg: s_.viewOrgX = r.v[0]; s_.viewOrgY = r.v[1]; return true;
    case Op::SetWindowExt:
        // Zero extents are refused since X and Y divide by the window extent. An ignored record
        // still returns true, as it is a mapping record.
        if (scalable && r.v[0] != 0 && r.v[1] != 0) {
            s_.windowExtX = r.v[0];
            s_.windowExtY = r.v[1];
            if (s_.mode == MM_ISOTROPIC) FixIsotropic();
        }
        return true;
    case Op::SetViewportExt:
        if (scalable && r.v[0] != 0 && r.v[1] != 0) {
            s_.viewExtX = r.v[0];
            s_.viewExtY = r.v[1];
            if (s_.mode == MM_ISOTROPIC) FixIsotropic();
        }
        return true;
    case Op::SaveDC: saved_.push_back(s_); return true;
    case Op::RestoreDC: {
        int64_t level = r.v[0];
        int64_t depth = static_cast<int64_t>(saved_.size());
        // With three saved states, level -1 gives 2, the newest, and level 2 gives 1, the second;
        // level 0 gives -1 and is ignored.
        int64_t keep = level < 0 ? depth + level : level - 1;  // states left below the one restored
        if (keep >= 0 && keep < depth) {
            s_ = saved_[static_cast<size_t>(keep)];
            saved_.resize(static_cast<size_t>(keep));
        }
        return true;
    }
    default: return false;
    }
}

}  // namespace w32meta
