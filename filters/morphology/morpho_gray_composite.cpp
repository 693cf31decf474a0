// The gray operations built from dilation and erosion: opening, closing,
// gradient and top-hat, and the dilation of owned buffers. Each raises the
// operation depth for its run; scratch images have stride width.
#include <cstring>

#include "compose/overlay_engine.h"
#include "core/thread_state.h"
#include "filters/filter_frame.h"
#include "filters/morphology/morpho_scratch.h"
#include "filters/morphology/morpho_utils.h"
#include "px6/px6_errors.h"

namespace {

// Blend modes of the overlay engine used by the top-hat.
constexpr uint32_t kBlendSubtract = 8;          // max(bottom - top, 0)
// The top-hat picks the mode by which side its scratch image is on: src is always the bottom and
// the opening or closing the top. With src 90 and opening 60, subtract gives 30; with closing 120
// over src 90, reverse subtract gives 30.
constexpr uint32_t kBlendReverseSubtract = 39;  // max(top - bottom, 0)
constexpr uint32_t kNoPoolFlag = 0x100000u;

// Tests only pointers and dimensions; the element size and the strides pass on to the dilation and
// erosion steps untested.
bool CompositeArgsValid(const uint8_t* src, uint32_t width, uint32_t height, const int32_t* element,
                        const uint8_t* dst) {
    return src && dst && element && width && height;
}

}  // namespace

// Runs two steps through one scratch image, since each output pixel depends on a neighbourhood of
// finished first-step pixels. dst is written only by the second step, when src has already been
// read in full.
bool CPXImgMorphoUtils::ChainGray(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                  const int32_t* element, int32_t size, uint8_t* dst, uint32_t dstStride,
                                  uint32_t flags, bool dilateFirst) {
    OperationScope scope;
    error = 0;
    if (!CompositeArgsValid(src, width, height, element, dst)) return Fail(PX_ERR_BADARG);
    PXArray<uint8_t> scratch;
    // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits, but here it
    // reaches ScratchZeroed as 4294967296 and is refused, which is reported as out of memory.
    if (!px::ScratchZeroed(scratch, static_cast<uint64_t>(width) * height)) return Fail(PX_ERR_OUTOFMEMORY);
    uint8_t* mid = scratch.Data();
    // The scratch rows lie width bytes apart, so width is the destination stride of the first step
    // and the source stride of the second. If the first step fails, && skips the second and its
    // code stays in error.
    if (dilateFirst)
        return DilateGray(src, width, height, srcStride, element, size, mid, width, flags) &&
               ErodeGray(mid, width, height, width, element, size, dst, dstStride, flags);
    return ErodeGray(src, width, height, srcStride, element, size, mid, width, flags) &&
           DilateGray(mid, width, height, width, element, size, dst, dstStride, flags);
}

// Erosion first: with a flat 3 x 3 element of ones, a lone pixel of 200 on a ground of 10 erodes
// to 10 and the dilation cannot bring it back.
bool CPXImgMorphoUtils::OpenGray(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                 const int32_t* element, int32_t size, uint8_t* dst, uint32_t dstStride,
                                 uint32_t flags) {
    return ChainGray(src, width, height, srcStride, element, size, dst, dstStride, flags, false);
}

// Dilation first: with the same kind of element, a lone pixel of 10 on a ground of 200 is filled
// to 200 and stays so after the erosion.
bool CPXImgMorphoUtils::CloseGray(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                  const int32_t* element, int32_t size, uint8_t* dst, uint32_t dstStride,
                                  uint32_t flags) {
    return ChainGray(src, width, height, srcStride, element, size, dst, dstStride, flags, true);
}

bool CPXImgMorphoUtils::GradientGray(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                     const int32_t* element, int32_t size, uint8_t* dst, uint32_t dstStride,
                                     uint32_t flags) {
    OperationScope scope;
    error = 0;
    if (!CompositeArgsValid(src, width, height, element, dst)) return Fail(PX_ERR_BADARG);
    const uint64_t bytes = static_cast<uint64_t>(width) * height;
    PXArray<uint8_t> dilated, eroded;
    if (!px::ScratchZeroed(dilated, bytes) || !px::ScratchZeroed(eroded, bytes)) return Fail(PX_ERR_OUTOFMEMORY);
    // Both steps read the untouched src, not each other's result. A failed step has already set
    // error, so false is returned without Fail, and dst is still unwritten.
    if (!DilateGray(src, width, height, srcStride, element, size, dilated.Data(), width, flags) ||
        !ErodeGray(src, width, height, srcStride, element, size, eroded.Data(), width, flags))
        return false;
    const px::FilterProgress progress;
    // On an even area of 100 with every additive entry 20, the dilation is 120 and the erosion 80,
    // giving 40; with entries of -20 they are 80 and 120, giving 0.
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* a = dilated.Data() + static_cast<size_t>(width) * y;
        const uint8_t* b = eroded.Data() + static_cast<size_t>(width) * y;
        uint8_t* d = dst + static_cast<size_t>(dstStride) * y;
        // An additive element can leave the erosion above the dilation:
        // the difference stops at 0.
        for (uint32_t x = 0; x < width; ++x) d[x] = static_cast<uint8_t>(a[x] > b[x] ? a[x] - b[x] : 0);
        // A non-zero code ends the run with rows 0 to y already written to dst.
        if (const uint32_t code = progress.Report(y, height)) return Fail(code);
    }
    return true;
}

bool CPXImgMorphoUtils::TopHatGray(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                   const int32_t* element, int32_t size, uint8_t* dst, uint32_t dstStride,
                                   uint32_t flags) {
    OperationScope scope;
    error = 0;
    if (!CompositeArgsValid(src, width, height, element, dst)) return Fail(PX_ERR_BADARG);
    PXArray<uint8_t> scratch;
    if (!px::ScratchZeroed(scratch, static_cast<uint64_t>(width) * height)) return Fail(PX_ERR_OUTOFMEMORY);
    // dst first receives src as the bottom layer of the blend. This happens before the opening or
    // closing reads src, so the two buffers must not overlap.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(dst + static_cast<size_t>(dstStride) * y, src + static_cast<size_t>(srcStride) * y, width);
    const bool closing = (flags & px::kMorphoTopHatClosing) != 0;
    const bool stepDone = closing
                              ? CloseGray(src, width, height, srcStride, element, size, scratch.Data(), width, flags)
                              : OpenGray(src, width, height, srcStride, element, size, scratch.Data(), width, flags);
    if (!stepDone) return false;
    auto bottom = px::MakeView(dst, width, height, 1, dstStride);
    const auto top = px::MakeConstView(static_cast<const uint8_t*>(scratch.Data()), width, height, 1, width);
    CPXImgOverlay overlay;
    // The blend works in place on dst. Only the pool bit is handed on, because the low bits of
    // flags have morphology meanings.
    const BOOL placed = overlay.OverlayImage8Bit(bottom, top, 0, 0, 1.0, 0.0,
                                                 closing ? kBlendReverseSubtract : kBlendSubtract, flags & kNoPoolFlag);
    // The overlay keeps its own error word; the fallback code ensures that a false return never
    // leaves error at 0.
    if (!placed) return Fail(overlay.error ? overlay.error : PX_ERR_UNSUPPORTED);
    return true;
}

// Takes pointers and strides from the buffers and goes straight to MorphGray, without raising the
// depth here.
bool CPXImgMorphoUtils::DilateGrayImage(const CPXImgBuf<unsigned char>& src, const int32_t* element, int32_t size,
                                        CPXImgBuf<unsigned char>& dst, uint32_t flags) {
    error = 0;
    if (src.channels != 1 || dst.channels != 1 || src.width != dst.width || src.height != dst.height)
        return Fail(PX_ERR_BADARG);
    return MorphGray(src.ConstData(), src.width, src.height, src.stride, element, size, dst.Data(), dst.stride, flags,
                     true);
}
