// Retinex enhancement of a one-channel image: in the logarithmic domain the
// image is split into a slowly varying illumination and a reflectance, and
// recombined with the illumination compressed. Method 0 is a three-scale
// Gaussian Retinex with a restoration gain and a statistical stretch; the
// working object's methods estimate illumination and smooth reflectance with
// two guided filters, or with two cross-bilateral filters (the first in
// upper-envelope mode), and recombine with a gamma. Outputs lie in 0..255
// for every sample type (8-bit outputs truncated).
#pragma once

#include <cstdint>

#include "core/img_buf.h"

namespace px {

// T = unsigned char, float, double. 0 or the error: 5 for the argument test
// (one channel each, equal sizes, data), a restoration factor not above 0;
// 1 for working planes; the blur's code.
template <typename T>
uint32_t MultiScaleRetinex(const CPXImgBufBase<T>* src, CPXImgBufBase<T>* dst, double gain, double spread,
                           double offset, double alpha, uint32_t flags);

class CPXRetinexFilter {
public:
    CPXRetinexFilter() = default;
    ~CPXRetinexFilter();
    CPXRetinexFilter(const CPXRetinexFilter&) = delete;
    CPXRetinexFilter& operator=(const CPXRetinexFilter&) = delete;

    template <typename T>
    bool GuidedRetinex(const CPXImgBufBase<T>* src, CPXImgBufBase<T>* dst, int32_t radius, double eps, double gamma);
    template <typename T>
    bool BilateralRetinex(const CPXImgBufBase<T>* src, CPXImgBufBase<T>* dst, double sigmaS1, double sigmaR1,
                          double sigmaS2, double sigmaR2, double gamma);

    bool AllocatePlanes(uint32_t width, uint32_t height);
    template <typename T>
    void LoadLogPlane(const CPXImgBufBase<T>* src);
    void ExtractReflectance();
    template <typename T>
    void WriteOutput(CPXImgBufBase<T>* dst, double gamma);
    void ReleasePlanes();

    uint32_t error = 0;

private:
    template <typename T>
    bool Prepare(const CPXImgBufBase<T>* src, CPXImgBufBase<T>* dst, double gamma);

    CPXImgBuf<double> p0_, p1_, p2_;
};

}  // namespace px
