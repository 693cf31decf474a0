// The four-point warp: one projective transform maps the
// quadrilateral of four destination points onto that of four source
// points, and every destination pixel is carried into the source and
// sampled there (nearest, bilinear, bicubic or elliptical weighted
// average; the samplers are in warp_samplers.cpp).
//
// Point sets are four (x, y) pairs of i32. They are walked in the order
// point 0, 2, 3, 1 (a rectangle's corners given as top-left, bottom-left,
// top-right, bottom-right), which must turn clockwise on the screen (y
// down); that walk is matched to the unit square (0,0), (1,0), (1,1),
// (0,1). Matrices are 3 x 3 row-major, applied to row vectors:
// [x y 1] . M = (X, Y, W).
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/img_buf.h"
#include "core/operation_status.h"

struct WarpVertex {
    double sx, sy;  // the source point (the polygon point for the convexity test)
    double dx, dy;  // the destination point (0 for the convexity test)
};

// The arguments of px6_PolygonWarpImage. Strides in bytes; source and
// destination share bitsPerPixel (8, 24 or 32); palette for the 8-bit
// bilinear mode of palette images.
struct WarpArgs {
    const uint8_t* source = nullptr;
    uint32_t sourceWidth = 0, sourceHeight = 0, sourceStride = 0;
    uint8_t* destination = nullptr;
    uint32_t destinationWidth = 0, destinationHeight = 0, destinationStride = 0;
    const int32_t* sourcePoints = nullptr;
    const int32_t* destinationPoints = nullptr;
    uint32_t bitsPerPixel = 0;
    const RGBQUAD* palette = nullptr;
    uint32_t paletteCount = 0;
    uint32_t mode = 0;
    uint32_t flags = 0;
};

namespace px {

// The matrix sending the unit-square corners (0,0), (1,0), (1,1), (0,1) to
// q[0..3] (x, y pairs). Returns 0 (affine), 1 (projective) or -1 (failure).
int SquareToQuadMatrix(const double q[8], double m[9]);
// The matrix sending the quadrilateral q onto the rectangle (ra, sa) -
// (rb, sb), up to scale; false for an empty rectangle or a failed square.
bool QuadToRectMatrix(double ra, double sa, double rb, double sb, const double q[8], double m[9]);
// The matrix sending quadrilateral from onto quadrilateral to (up to scale).
bool QuadToQuadMatrix(const double from[8], const double to[8], double m[9]);
// b = the adjugate of a (det(a) * inverse); returns det(a).
double AdjointMatrix3(const double a[9], double b[9]);
// c = a . b.
void MultiplyMatrix3(const double a[9], const double b[9], double c[9]);

// out = (X / W, Y / W, W); for W exactly 0, out = (X, -1, -1) and false
// (the point has no image).
bool ProjectPoint(const double m[9], double x, double y, double out[3]);

// The turn and extreme-vertex tests on the source pairs (and the
// destination pairs unless sourceOnly). Zero turns and NaN pass.
bool IsConvexVertexList(const WarpVertex* vertices, uint32_t count, bool sourceOnly);

}  // namespace px

class CPXImgPolygonWarp {
public:
    CPXImgPolygonWarp();

    // weights[i] = exp(-2 i / 1023): the Gaussian of the elliptical average.
    void BuildWeightTable();

    // TRUE when the polygon of count points turns clockwise on the screen
    // and winds once; false with PX_ERR_NOTCONVEX, or PX_ERR_BADARG for NULL.
    bool PolygonIsConvex(const int32_t* points, uint32_t count, bool sourceOnly);
    // The matrix from destination to source coordinates: PX_ERR_NOTCONVEX or
    // PX_ERR_NOSOLUTION on failure.
    bool ProjectiveFromPoints(const int32_t sourcePoints[8], const int32_t destinationPoints[8], double m[9]);
    // in from fromPoints' space into toPoints' space; out (-1, -1) on failure
    // (PX_ERR_UNSUPPORTED when the point has no image).
    bool GetPoint(const int32_t fromPoints[8], const int32_t toPoints[8], const double in[2], double out[2]);

    // The whole warp: the matrix, then row bands on the pool or one run.
    bool WarpImage(const WarpArgs& a);
    // The argument checks and the mode dispatch for one band (NULL: whole).
    bool WarpRegion(const WarpArgs& a, const double m[9], const RECT* band);

    bool WarpNearest(const WarpArgs& a, const double m[9], const RECT& band);
    bool WarpBilinear(const WarpArgs& a, const double m[9], const RECT& band);
    bool WarpBicubic(const WarpArgs& a, const double m[9], const RECT& band);
    bool WarpEWA(const WarpArgs& a, const double m[9], const RECT& band);
    // Filters one destination pixel in place from the footprint of the
    // derivative vectors first and second about centre.
    void EWAFilterPixel(const CPXImgBufExternConst<unsigned char>& source, const double centre[2],
                        const double first[2], const double second[2], uint32_t channels, uint8_t* destinationPixel);

    uint32_t error = 0;
    double weights[1024];

private:
    bool Fail(uint32_t code) {
        error = code;
        return false;
    }
};

// Export bodies (TRUE only when no code is left in st).
bool PolygonIsConvexBody(const int32_t* points, uint32_t count, OperationStatus& st);
bool PolygonWarpGetPointBody(const int32_t fromPoints[8], const int32_t toPoints[8], const double in[2],
                             double out[2], OperationStatus& st);
bool PolygonWarpImageBody(const WarpArgs& a, OperationStatus& st);
