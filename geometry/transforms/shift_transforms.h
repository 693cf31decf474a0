// The shift-table transforms: each column (orientation 0) or row
// (orientation 1) has a shift s, the row (column) where its centre line
// lies. Rows 0 .. s of the column show source rows 0 .. centreY and rows
// s .. height - 1 show centreY .. height - 1; MapRows is the same with the
// axes exchanged. The kinds differ only in how they build the table.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/transform_base.h"

namespace CPXImgTransform {

class CCenterShiftPoints : public CXFormer {
public:
    // Fills shift from the kind's parameters (called at the end of set-up).
    virtual bool BuildShiftTable() = 0;
    bool MapColumns(double x, double y, double* srcX, double* srcY) const;
    bool MapRows(double x, double y, double* srcX, double* srcY) const;

    std::vector<double> shift;
    uint32_t orientation = 0;
};

// The straight line from start at the first column (row) to end at the last.
class CLineSlicePoints : public CCenterShiftPoints {
public:
    bool Setup(uint32_t w, uint32_t h, int32_t sliceStart, int32_t sliceEnd, uint32_t orient);
    bool BuildShiftTable() override;
    bool Map(double x, double y, double* srcX, double* srcY) const override;

    int32_t start = 0;
    int32_t end = 0;
};

// A sine (orientations 0, 1) or cosine (2, 3) about the centre line;
// 0 and 2 bend columns, 1 and 3 rows.
class CWavePoints : public CCenterShiftPoints {
public:
    bool Setup(uint32_t w, uint32_t h, double amplitudePercent, double waveCount, uint32_t orient);
    bool BuildShiftTable() override;
    bool Map(double x, double y, double* srcX, double* srcY) const override;

    double amplitude = 0;
    double waves = 0;
};

// A triangle wave of teeth cycles across the image.
class CZigZagPoints : public CCenterShiftPoints {
public:
    bool Setup(uint32_t w, uint32_t h, double amplitudePercent, int32_t teeth, int32_t orient);
    bool BuildShiftTable() override;
    bool Map(double x, double y, double* srcX, double* srcY) const override;

    double amplitude = 0;
    int32_t cycleLength = 0;
};

}  // namespace CPXImgTransform
