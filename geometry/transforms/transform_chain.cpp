/*
 * Finds the reach of a transform chain by sending every pixel through it, and empties the calling
 * thread's chain.
 */
#include "geometry/transforms/transform_chain.h"

namespace px {

bool GetTransformDimensions(const TransformChain& chain, int32_t width, int32_t height, double* minX, double* minY,
                            double* maxX, double* maxY, OperationStatus& st) {
    if (!minX || !minY || !maxX || !maxY) return SetError(st, PX_ERR_BADARG);
    // These start values also bound the result: when every point lands right of width, minX stays
    // at width. A NaN position fails the comparisons and leaves the box alone.
    double x0 = width, y0 = height, x1 = 0, y1 = 0;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            double sx = x, sy = y;
            for (CPXImgTransform::CXFormer* t : chain)
                if (t) t->Map(sx, sy, &sx, &sy);
            if (sx < x0) x0 = sx;
            if (sy < y0) y0 = sy;
            if (sx > x1) x1 = sx;
            if (sy > y1) y1 = sy;
        }
    }
    *minX = x0;
    *minY = y0;
    *maxX = x1;
    *maxY = y1;
    return true;
}

void ClearTransformChain() {
    if (ThreadState* ts = GetThreadState()) DeleteTransforms(ts->transforms);
}

}  // namespace px
