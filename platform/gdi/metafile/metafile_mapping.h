// Logical to device mapping of a metafile's records: the map mode, window
// and viewport origins and extents as GDI keeps them, with a stack for
// SaveDC / RestoreDC, over a reference device of known pixels and
// millimetres. The converters and the player walk the records through it.
#pragma once

#include <cstdint>
#include <vector>

#include "gdi/metafile/metafile_model.h"

namespace w32meta {

struct MapState {
    int mode = MM_TEXT;
    double windowOrgX = 0, windowOrgY = 0, windowExtX = 1, windowExtY = 1;
    double viewOrgX = 0, viewOrgY = 0, viewExtX = 1, viewExtY = 1;
};

class Mapping {
public:
    Mapping(SIZE pixels, SIZE millimetres);

    // Applies a mapping record (map mode, extents, origins, SaveDC,
    // RestoreDC); false for other records.
    bool Apply(const Record& r);

    double X(double x) const { return (x - s_.windowOrgX) * s_.viewExtX / s_.windowExtX + s_.viewOrgX; }
    double Y(double y) const { return (y - s_.windowOrgY) * s_.viewExtY / s_.windowExtY + s_.viewOrgY; }
    double ScaleX() const { return s_.viewExtX / s_.windowExtX; }
    double ScaleY() const { return s_.viewExtY / s_.windowExtY; }
    const MapState& State() const { return s_; }

private:
    void SetMode(int mode);
    void FixIsotropic();

    SIZE pixels_;
    SIZE mm_;
    MapState s_;
    std::vector<MapState> saved_;
};

}  // namespace w32meta
