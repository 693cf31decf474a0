// Filtered resampling of 8-bit images (resize methods 0 to 13): separable
// convolution with one of fourteen kernels. Destination index i sits at
// source coordinate i / scale; when shrinking the kernel is widened by
// 1 / scale; source indices past an edge are reflected once (and then kept
// inside the source); each list of weights is normalised to sum 1. The
// horizontal results are rounded to bytes before the vertical pass; a sum
// whose samples are all equal gives that sample exactly, so flat areas
// stay flat under kernels with negative lobes.
//
// Input kinds: 0 n-channel 8-bit; 1 packed 1-bit rows (a clear bit is 255
// and a set bit 0, the reverse with flags bit 0), giving one gray channel;
// 2 one palette index a pixel, giving three channels (red, green, blue;
// blue, green, red with flags bit 0).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "core/thread_state.h"
#include "geometry/resize/resize_base.h"

namespace px {

enum ResizeFilterKind : uint32_t {
    kFilterBox = 0,
    kFilterTriangle = 1,
    kFilterHamming = 2,
    kFilterGaussian = 3,
    kFilterQuadratic = 4,
    kFilterBSpline = 5,
    kFilterHermite = 6,
    kFilterBSpline2 = 7,
    kFilterLanczos3 = 8,
    kFilterMitchell = 9,
    kFilterSinc = 10,
    kFilterHermite2 = 11,
    kFilterHanning = 12,
    kFilterCatmullRom = 13,
};

enum FilterInputKind : uint32_t { kFilterInputChannels = 0, kFilterInputOneBit = 1, kFilterInputPalette = 2 };

using ResizeKernel = double (*)(double);

double BoxFilter(double x);
double TriangleFilter(double x);
double HammingFilter(double x);
double GaussianFilter(double x);
double QuadraticFilter(double x);
double BSplineFilter(double x);
double HermiteFilter(double x);
double Lanczos3Filter(double x);
double MitchellFilter(double x);
double SincFilter(double x);
double HanningFilter(double x);
double CatmullRomFilter(double x);

// The kernel and support of a kind; 5 when kind > 13 (the outputs are
// then left as they were).
uint32_t SelectResizeFilter(ResizeKernel* kernel, double* support, uint32_t kind);

// The least destination width and height a kernel accepts:
// int(support + 0.999999999).
int32_t LeastFilterSize(double support);

// One weighted source sample of a destination index.
struct ResizeContribution {
    int32_t offset;    // index * channels
    int32_t index;     // the source index, inside the source
    double weight;
    uint32_t bitMask;  // horizontal lists: 0x80 >> (index & 7)
    int32_t byteIndex; // horizontal lists: index >> 3
};

struct ResizeContributionList {
    int32_t count = 0;
    std::vector<ResizeContribution> items;
};

// The contributions of destination index i of a line of srcLength source
// samples resized to dstLength (scale = dstLength / srcLength).
void BuildContributions(ResizeContributionList& list, uint32_t i, double scale, double support, ResizeKernel kernel,
                        uint32_t srcLength, uint32_t channels);

// One list per destination row; 0 or 1 (no memory).
uint32_t BuildRowContributions(ResizeKernel kernel, double support, std::vector<ResizeContributionList>& lists,
                               uint32_t srcHeight, uint32_t dstHeight, uint32_t channels);

class CPXFilterResize {
public:
    CPXFilterResize();
    ~CPXFilterResize();
    CPXFilterResize(const CPXFilterResize&) = delete;
    CPXFilterResize& operator=(const CPXFilterResize&) = delete;

    // Strides in bytes. True when the object's error is 0 afterwards.
    bool Resize(const uint8_t* srcData, uint32_t srcWidth, uint32_t srcHeight, uint8_t* dstData, uint32_t dstWidth,
                uint32_t dstHeight, uint32_t channels, uint32_t filterKind, uint32_t srcStride, uint32_t dstStride,
                const RGBQUAD* palette, uint32_t flags, uint32_t inputKind);

    void Setup(const uint8_t* srcData, uint32_t srcWidth, uint32_t srcHeight, uint8_t* dstData, uint32_t dstWidth,
               uint32_t dstHeight, uint32_t channels, uint32_t srcStride, uint32_t dstStride, const RGBQUAD* palette,
               uint32_t flags, uint32_t inputKind);

    // Destination columns first .. end - 1; the error code. It keeps its
    // working memory to itself, so bands on the pool share the object.
    uint32_t ResizeColumns(ResizeKernel kernel, double support, const std::vector<ResizeContributionList>& rowLists,
                           uint32_t first, uint32_t end) const;

    uint32_t error = 0;

private:
    OperationScope scope_;
    const uint8_t* srcData_ = nullptr;
    uint32_t srcWidth_ = 0, srcHeight_ = 0;
    uint8_t* dstData_ = nullptr;
    uint32_t dstWidth_ = 0, dstHeight_ = 0;
    uint32_t channels_ = 0;
    uint32_t srcStride_ = 0, dstStride_ = 0;
    uint32_t inputKind_ = 0;
    uint32_t flags_ = 0;
    const RGBQUAD* palette_ = nullptr;
    uint8_t bitToSample_[256] = {};
};

// The 8-bit resize class of methods 0 to 13 (the depth is held by its
// CPXFilterResize). Different channel counts are 17.
class CPXImgFilterResizeT : public CPXResizeBaseT<unsigned char> {
public:
    explicit CPXImgFilterResizeT(uint32_t kind);
    bool Resize(const CPXImgBufBase<unsigned char>* src, CPXImgBufBase<unsigned char>* dst, uint32_t flags) override;
    uint32_t filterKind;
};

}  // namespace px
