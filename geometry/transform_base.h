// The polymorphic base of the distortion transforms. Every calling thread
// keeps an ordered chain of them in its ThreadState (the thread state
// deletes each through the virtual destructor, DeleteTransforms). The base
// is declared at namespace scope so that the thread state can name it
// without this header; CPXImgTransform is the namespace of the kinds.
//
// Adding a kind (geometry/transforms/ holds the engine and the kinds):
//  1. Derive a class from CPXImgTransform::CXFormer, in CPXImgTransform.
//     Its set-up calls SetImageSize(width, height) first (false for a zero
//     size) and then stores and checks its own parameters; it returns
//     false to refuse them.
//  2. Override Map. It must not change the object: with worker threads the
//     engine calls it from several threads at once. A kind whose Map calls
//     caller code or draws random numbers sets callingThreadOnly in its
//     constructor, and chains holding it run unbanded on the calling
//     thread.
//  3. Write the export with px::AddTransformBody<Kind> (transform_chain.h),
//     which allocates, runs the set-up and appends the object to the
//     thread's chain (codes 1 and 5), inside px::RunExport with no name.
#pragma once

#include <cstdint>
#include <vector>

class CPXImgTransformXFormer {
public:
    CPXImgTransformXFormer();
    virtual ~CPXImgTransformXFormer() = default;

    // The source position that destination point (x, y) shows. False: the
    // point shows nothing (the pixel is outside). A Map that returns false
    // may leave srcX and srcY as they were.
    virtual bool Map(double x, double y, double* srcX, double* srcY) const = 0;

    // False, storing nothing, when width or height is 0; otherwise stores
    // the size, the centre ((w - 1) / 2, (h - 1) / 2) and the distance from
    // the centre to a corner.
    bool SetImageSize(uint32_t w, uint32_t h);

    double pi;
    uint32_t width = 0;
    uint32_t height = 0;
    double centreX = 0;
    double centreY = 0;
    double radius = 0;
    // Set by kinds that must run on the thread that called the export (see
    // above). Not a virtual slot: read once per chain, before the pixels.
    bool callingThreadOnly = false;
};

namespace CPXImgTransform {
using CXFormer = CPXImgTransformXFormer;
}  // namespace CPXImgTransform

// Deletes every transform of the chain, in list order, and empties it.
void DeleteTransforms(std::vector<CPXImgTransform::CXFormer*>& chain);
