/*
 * Bends the image so that its centre line follows a curve, such as a slanted line, a wave or a
 * zigzag. Setup stores the parameters and then calls BuildShiftTable, which reads them and writes
 * one entry for each column or row: where the centre line goes. Map picks MapColumns or MapRows by
 * orientation, and these look up the entry and let Bend stretch the two sides to fit. The
 * orientation that sized the table must therefore be the one Map uses.
 */
#include "geometry/transforms/shift_transforms.h"

#include <cmath>
#include <new>

namespace CPXImgTransform {

namespace {

// One axis of the bend: position v along the bent axis, its shift s, the
// centre c of that axis and its length n.
inline double Bend(double v, double s, double c, uint32_t n) {
    // Position s shows the centre, and each side is scaled to fill its half. With n = 101, c = 50
    // and s = 20, v = 10 gives 25, 20 gives 50, 60 gives 75 and 100 gives 100. When s is 0, only a
    // negative v gets here, and it is returned as it is to avoid dividing by zero.
    if (v < s) return s == 0 ? v : v * c / s;
    const double rest = static_cast<double>(n) - 1 - s;
    // rest is 0 when s is the last position, which leaves no far side to scale.
    return rest == 0 ? v : c + (v - s) / rest * c;
}

bool SizeTable(std::vector<double>& table, uint32_t n) {
    // Running out of memory becomes a refused Setup instead of an exception leaving it.
    try {
        table.assign(n, 0.0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

bool CCenterShiftPoints::MapColumns(double x, double y, double* srcX, double* srcY) const {
    const double n = static_cast<double>(shift.size());
    // Both range tests must come before the lookup, as they keep the index inside the table;
    // points beyond it are pinned to an edge.
    if (x >= n) {
        *srcX = width;
        *srcY = y;
    } else if (x < 0) {
        *srcX = 0;
        *srcY = y;
    } else {
        *srcX = x;
        *srcY = Bend(y, shift[static_cast<size_t>(x)], centreY, height);
    }
    return true;
}

bool CCenterShiftPoints::MapRows(double x, double y, double* srcX, double* srcY) const {
    const double n = static_cast<double>(shift.size());
    if (y >= n) {
        *srcY = height;
        *srcX = x;
    } else if (y < 0) {
        *srcY = 0;
        *srcX = x;
    } else {
        *srcY = y;
        *srcX = Bend(x, shift[static_cast<size_t>(y)], centreX, width);
    }
    return true;
}

bool CLineSlicePoints::Setup(uint32_t w, uint32_t h, int32_t sliceStart, int32_t sliceEnd, uint32_t orient) {
    if (!SetImageSize(w, h)) return false;
    start = sliceStart;
    end = sliceEnd;
    orientation = orient;
    return BuildShiftTable();
}

bool CLineSlicePoints::BuildShiftTable() {
    const uint32_t n = orientation == 1 ? height : width;
    if (!SizeTable(shift, n)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        // Entries run evenly from start to end: 10 to 50 over 5 columns gives 10, 20, 30, 40, 50.
        // A single entry would divide by n - 1 = 0, and the 64-bit difference can't overflow for
        // distant ends.
        shift[i] = (n == 1 || start == end)
                       ? start
                       : start + static_cast<double>(static_cast<int64_t>(end) - start) * i / (n - 1.0);
    }
    return true;
}

bool CLineSlicePoints::Map(double x, double y, double* srcX, double* srcY) const {
    if (orientation == 0) return MapColumns(x, y, srcX, srcY);
    if (orientation == 1) return MapRows(x, y, srcX, srcY);
    *srcX = x;
    *srcY = y;
    return true;
}

bool CWavePoints::Setup(uint32_t w, uint32_t h, double amplitudePercent, double waveCount, uint32_t orient) {
    if (!SetImageSize(w, h)) return false;
    orientation = orient;
    waves = waveCount;
    // Columns move vertically, so their percentage is of the height: 10 percent of 200 is 20
    // pixels. This must be set before the table is built.
    if (orient == 0 || orient == 2) amplitude = amplitudePercent / 100 * height;
    if (orient == 1 || orient == 3) amplitude = amplitudePercent / 100 * width;
    return BuildShiftTable();
}

bool CWavePoints::BuildShiftTable() {
    const bool columns = orientation == 0 || orientation == 2;
    const uint32_t n = columns ? width : height;
    const double base = columns ? centreY : centreX;
    if (!SizeTable(shift, n)) return false;
    // A one-entry table has no step: its only entry sits at phase 0.
    const double step = n > 1 ? pi * waves / (n - 1.0) : 0.0;
    const bool cosine = orientation == 2 || orientation == 3;
    for (uint32_t i = 0; i < n; ++i) {
        // waves counts half periods over the whole table: with n = 101 and waves = 2, the sine
        // peaks at entry 25 and is back on the centre line at entry 100.
        const double phase = i * step;
        shift[i] = base + amplitude * (cosine ? std::cos(phase) : std::sin(phase));
    }
    return true;
}

bool CWavePoints::Map(double x, double y, double* srcX, double* srcY) const {
    if (orientation == 0 || orientation == 2) return MapColumns(x, y, srcX, srcY);
    if (orientation == 1 || orientation == 3) return MapRows(x, y, srcX, srcY);
    *srcX = x;
    *srcY = y;
    return true;
}

bool CZigZagPoints::Setup(uint32_t w, uint32_t h, double amplitudePercent, int32_t teeth, int32_t orient) {
    if (!SetImageSize(w, h)) return false;
    if (teeth < 1) return false;
    orientation = static_cast<uint32_t>(orient);
    amplitude = amplitudePercent / 100;
    if (orient != 0 && orient != 1) {
        // Map leaves every point alone: the cycle is the whole table, whose
        // entries all hold the centre line.
        cycleLength = 0;
        return BuildShiftTable();
    }
    const uint32_t along = orient == 0 ? width : height;
    // teeth is at least 1 here, so the cast keeps its value and the division below is valid.
    if (along < static_cast<uint32_t>(teeth)) return false;
    // The division rounds down: 103 columns and 5 teeth give cycles of 20, and the last 3 columns
    // begin another cycle.
    cycleLength = static_cast<int32_t>(along / static_cast<uint32_t>(teeth));
    // half - 1 must not be 0: a cycle under 4 pixels has no slope.
    if (cycleLength / 2 - 1 < 1) return false;
    return BuildShiftTable();
}

bool CZigZagPoints::BuildShiftTable() {
    const uint32_t n = orientation == 0 ? width : height;
    const double base = orientation == 0 ? centreY : centreX;
    if (!SizeTable(shift, n)) return false;
    // Also keeps a cycle length of 0 away from the remainder below.
    if (cycleLength < 4) {
        for (uint32_t i = 0; i < n; ++i) shift[i] = base;
        return true;
    }
    const int32_t half = cycleLength / 2;
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t m = static_cast<int32_t>(i % static_cast<uint32_t>(cycleLength));
        // Climbs through the first half and comes back down: for a cycle of 20, m = 0 to 9 gives 0
        // to 9 and m = 10 to 19 gives 9 to 0. With amplitude 0.1 and n = 100 the entries swing
        // from base - 5 to base + 5.
        const int32_t u = m < half ? m : cycleLength - m - 1;
        shift[i] = base + (static_cast<double>(u) / (half - 1) - 0.5) * amplitude * n;
    }
    return true;
}

bool CZigZagPoints::Map(double x, double y, double* srcX, double* srcY) const {
    if (orientation == 0) return MapColumns(x, y, srcX, srcY);
    if (orientation == 1) return MapRows(x, y, srcX, srcY);
    *srcX = x;
    *srcY = y;
    return true;
}

}  // namespace CPXImgTransform
