/*
 * Fills the fields the transforms share: SetImageSize refuses an empty image before storing
 * anything, and its centre and corner distance are what Map methods later measure from.
 */
#include "geometry/transform_base.h"

#include <cmath>

CPXImgTransformXFormer::CPXImgTransformXFormer() : pi(std::acos(-1.0)) {}

bool CPXImgTransformXFormer::SetImageSize(uint32_t w, uint32_t h) {
    if (w == 0 || h == 0) return false;
    width = w;
    height = h;
    centreX = (static_cast<double>(w) - 1.0) / 2.0;
    centreY = (static_cast<double>(h) - 1.0) / 2.0;
    radius = std::sqrt(centreX * centreX + centreY * centreY);
    return true;
}

void DeleteTransforms(std::vector<CPXImgTransform::CXFormer*>& chain) {
    for (CPXImgTransform::CXFormer* t : chain) delete t;
    chain.clear();
}
