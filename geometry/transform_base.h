// The polymorphic base of the distortion transforms. The thread state keeps
// a chain of them and deletes each through its virtual destructor
// (DeleteTransforms). The base is declared at namespace scope so that the
// thread state can name it without this header.
#pragma once

#include <vector>

class CPXImgTransformXFormer {
public:
    virtual ~CPXImgTransformXFormer() = default;
};

class CPXImgTransform {
public:
    using CXFormer = CPXImgTransformXFormer;
};

// Deletes every transform of the chain, in list order, and empties it.
void DeleteTransforms(std::vector<CPXImgTransform::CXFormer*>& chain);
