#include "geometry/transform_base.h"

void DeleteTransforms(std::vector<CPXImgTransform::CXFormer*>& chain) {
    for (CPXImgTransform::CXFormer* t : chain) delete t;
    chain.clear();
}
