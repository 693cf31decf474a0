// The 1-bit operations built from dilation and erosion: opening, closing,
// boundary extraction, hit-or-miss and thinning, and the row intersection.
// Each raises the operation depth for its run and chains its steps through
// zero-filled scratch images.
#include <cstring>

#include "core/buffer/byte_buffer_ops.h"
#include "core/progress.h"
#include "core/thread_state.h"
#include "filters/filter_frame.h"
#include "filters/morphology/morpho_scratch.h"
#include "filters/morphology/morpho_utils.h"
#include "px6/px6_errors.h"

namespace {

// The size test of the composite operations: data present, no zero size,
// and a row of (width + 7) / 8 bytes that fits both strides.
bool CompositeArgsValid(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, const uint8_t* dst,
                        uint32_t dstStride) {
    // For a width of 17 this is (17 + 7) / 8 = 3 bytes, so strides of 3 pass and a stride of 2 on
    // either image is refused.
    const uint64_t rowBytes = px::PackedRowBytes(width);
    return src && dst && width && height && rowBytes <= srcStride && rowBytes <= dstStride;
}

}  // namespace

// Runs both halves of an opening or a closing with the same element. src is read by the first step
// alone and dst is written by the second alone; the scratch image carries the result between them.
bool CPXImgMorphoUtils::Chain1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                                  uint32_t dstStride, const int32_t* element, int32_t elemW, int32_t elemH,
                                  uint32_t flags, bool dilateFirst) {
    OperationScope scope;
    error = 0;
    if (!CompositeArgsValid(src, width, height, srcStride, dst, dstStride)) return Fail(PX_ERR_BADARG);
    // The narrowing loses nothing: the check above has shown that rowBytes is no larger than the
    // 32-bit srcStride.
    const auto rowBytes = static_cast<uint32_t>(px::PackedRowBytes(width));
    PXArray<uint8_t> scratch;
    if (!px::ScratchZeroed(scratch, static_cast<uint64_t>(rowBytes) * height)) return Fail(PX_ERR_OUTOFMEMORY);
    // The intermediate image is tightly packed, so the first step gets rowBytes as its destination
    // stride and the second gets it as its source stride, whatever strides the caller uses.
    uint8_t* mid = scratch.Data();
    if (dilateFirst) {
        // The second step runs only if the first succeeded. A failure returns false without going
        // through Fail, so error stays as the failing step left it.
        return Dilate1Bit(src, width, height, srcStride, mid, rowBytes, element, elemW, elemH, flags) &&
               Erode1Bit(mid, width, height, rowBytes, dst, dstStride, element, elemW, elemH, flags);
    }
    return Erode1Bit(src, width, height, srcStride, mid, rowBytes, element, elemW, elemH, flags) &&
           Dilate1Bit(mid, width, height, rowBytes, dst, dstStride, element, elemW, elemH, flags);
}

bool CPXImgMorphoUtils::Open1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                                 uint32_t dstStride, const int32_t* element, int32_t elemW, int32_t elemH,
                                 uint32_t flags) {
    return Chain1Bit(src, width, height, srcStride, dst, dstStride, element, elemW, elemH, flags, false);
}

bool CPXImgMorphoUtils::Close1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                                  uint32_t dstStride, const int32_t* element, int32_t elemW, int32_t elemH,
                                  uint32_t flags) {
    return Chain1Bit(src, width, height, srcStride, dst, dstStride, element, elemW, elemH, flags, true);
}

// The boundary is the source minus its erosion, computed as src AND NOT eroded. src is read again
// after the erosion, so it has to stay intact until the row loop has used it.
bool CPXImgMorphoUtils::ExtractBoundary1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                            uint8_t* dst, uint32_t dstStride, const int32_t* element, int32_t elemW,
                                            int32_t elemH, uint32_t flags) {
    OperationScope scope;
    error = 0;
    if (!CompositeArgsValid(src, width, height, srcStride, dst, dstStride)) return Fail(PX_ERR_BADARG);
    const auto rowBytes = static_cast<uint32_t>(px::PackedRowBytes(width));
    PXArray<uint8_t> scratch;
    const uint64_t total = static_cast<uint64_t>(rowBytes) * height;
    if (!px::ScratchZeroed(scratch, total)) return Fail(PX_ERR_OUTOFMEMORY);
    uint8_t* eroded = scratch.Data();
    if (!Erode1Bit(src, width, height, srcStride, eroded, rowBytes, element, elemW, elemH, flags)) return false;
    OperationStatus st;
    // If a source byte 01111100 erodes to 00111000, the inverse is 11000111, and the intersection
    // with the source leaves the two rim pixels, 01000100. The inversion also sets the unused bits
    // after the last pixel; they don't reach dst because IntersectRow1Bit writes just the first
    // width bits of a row.
    InvertBuffer(eroded, static_cast<uint32_t>(total), st);
    const px::FilterProgress progress;
    for (uint32_t y = 0; y < height; ++y) {
        if (!IntersectRow1Bit(error, eroded + static_cast<size_t>(rowBytes) * y,
                              src + static_cast<size_t>(srcStride) * y, dst + static_cast<size_t>(dstStride) * y,
                              width))
            return false;
        // A nonzero code from the progress report ends the run early; the rows up to y are already
        // in dst by then.
        if (const uint32_t code = progress.Report(y, height)) return Fail(code);
    }
    return true;
}

// A pixel is set in the result when the hit element fits the set pixels around it and the miss
// element fits the clear ones. The second condition is tested as an erosion of the inverted
// source.
bool CPXImgMorphoUtils::HitOrMiss1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                      uint8_t* dst, uint32_t dstStride, const int32_t* hitElement, int32_t hitW,
                                      int32_t hitH, const int32_t* missElement, int32_t missW, int32_t missH,
                                      uint32_t flags) {
    OperationScope scope;
    error = 0;
    if (!CompositeArgsValid(src, width, height, srcStride, dst, dstStride)) return Fail(PX_ERR_BADARG);
    const auto rowBytes = static_cast<uint32_t>(px::PackedRowBytes(width));
    // The inverted copy keeps the caller's row layout, so it is sized by srcStride and not by
    // rowBytes.
    const uint64_t srcBytes = static_cast<uint64_t>(srcStride) * height;
    // The length is cast to 32 bits for the inversion below. A stride of 65536 with 65536 rows
    // gives 2^32 bytes, which the cast would turn into 0.
    if (srcBytes > 0xFFFFFFFFull) return Fail(PX_ERR_OUTOFMEMORY);
    PXArray<uint8_t> a, b, c;
    if (!px::ScratchZeroed(a, static_cast<uint64_t>(rowBytes) * height) ||
        !px::ScratchZeroed(b, static_cast<uint64_t>(rowBytes) * height) || !px::ScratchZeroed(c, srcBytes))
        return Fail(PX_ERR_OUTOFMEMORY);
    if (!Erode1Bit(src, width, height, srcStride, a.Data(), rowBytes, hitElement, hitW, hitH, flags)) return false;
    OperationStatus st;
    CopyInvertedBuffer(src, c.Data(), static_cast<uint32_t>(srcBytes), st);
    if (!Erode1Bit(c.Data(), width, height, srcStride, b.Data(), rowBytes, missElement, missW, missH, flags))
        return false;
    // Whole bytes are combined here, so the last byte of each dst row is replaced completely,
    // including bits after the last pixel.
    for (uint32_t y = 0; y < height; ++y)
        IntersectBuffers(a.Data() + static_cast<size_t>(rowBytes) * y, b.Data() + static_cast<size_t>(rowBytes) * y,
                         dst + static_cast<size_t>(dstStride) * y, rowBytes, st);
    return true;
}

// Applies the element pairs in turn, each one removing the pixels it matches, and repeats the
// sequence until a pass changes nothing or maxPasses is reached. src and dst share one stride
// because the images are copied and compared as single blocks. src is last read by the first pair
// of the first pass, before dst is written.
bool CPXImgMorphoUtils::Thinning1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t stride, uint8_t* dst,
                                     const int32_t* hitElements, int32_t hitSize, const int32_t* missElements,
                                     int32_t missSize, uint32_t pairs, uint32_t maxPasses, uint32_t flags) {
    OperationScope scope;
    error = 0;
    if (!CompositeArgsValid(src, width, height, stride, dst, stride) || hitSize < 0 || missSize < 0)
        return Fail(PX_ERR_BADARG);
    const uint64_t bytes = static_cast<uint64_t>(stride) * height;
    if (bytes > 0xFFFFFFFFull) return Fail(PX_ERR_OUTOFMEMORY);
    if (maxPasses == 0) return true;
    // memmove permits src and dst to overlap or be the same buffer.
    if (pairs == 0) {
        // Nothing to remove: the image stays as it is.
        std::memmove(dst, src, static_cast<size_t>(bytes));
        return true;
    }
    if (!hitElements || !missElements) return Fail(PX_ERR_BADARG);
    PXArray<uint8_t> thin, hits;
    // The zero fill of hits matters beyond the first use: HitOrMiss1Bit writes only the packed
    // bytes of each row. With a stride of 8 and 3 packed bytes, bytes 3 to 7 stay zero, so the
    // removal step carries them over from the source unchanged.
    if (!px::ScratchZeroed(thin, bytes) || !px::ScratchZeroed(hits, bytes)) return Fail(PX_ERR_OUTOFMEMORY);
    // The elements are square and stored one after another: with a side of 3, the element of pair
    // k = 2 starts at value 18.
    const size_t hitStep = static_cast<size_t>(hitSize) * static_cast<size_t>(hitSize);
    const size_t missStep = static_cast<size_t>(missSize) * static_cast<size_t>(missSize);
    uint8_t* t = thin.Data();
    uint8_t* h = hits.Data();
    const size_t n = static_cast<size_t>(bytes);
    for (uint32_t pass = 0; pass < maxPasses; ++pass) {
        // Once the first pair is done, cur points to t, so each later pair works on an image
        // already thinned by the pairs before it.
        const uint8_t* cur = pass == 0 ? src : t;
        for (uint32_t k = 0; k < pairs; ++k) {
            if (!HitOrMiss1Bit(cur, width, height, stride, h, stride, hitElements + hitStep * k, hitSize, hitSize,
                               missElements + missStep * k, missSize, missSize, flags))
                return false;
            for (size_t i = 0; i < n; ++i) t[i] = static_cast<uint8_t>(cur[i] & ~h[i]);
            cur = t;
        }
        // From the second pass on, dst holds the previous pass's image, so equality means that
        // this pass removed nothing and further passes would repeat it.
        if (std::memcmp(dst, t, n) == 0) break;
        std::memcpy(dst, t, n);
    }
    return true;
}

// Writes exactly width bits of dst and keeps the rest of a partly used last byte. A width of 0
// writes no pixels and succeeds.
bool IntersectRow1Bit(uint32_t& error, const uint8_t* rowA, const uint8_t* rowB, uint8_t* dst, uint32_t width) {
    error = 0;
    if (!rowA || !rowB || !dst) {
        error = PX_ERR_BADARG;
        return false;
    }
    const uint32_t whole = width / 8;
    OperationStatus st;
    IntersectBuffers(rowA, rowB, dst, whole, st);
    // Skipped when width is a multiple of 8, since rowA[whole] would then lie past the last byte
    // of the row.
    if (width & 7) {
        // Pixels fill a byte from its top bit. For a width of 19, whole is 2 and 3 bits remain:
        // 0xFF << 5, cut to a byte, is 0xE0, so the low five bits of dst[2] are kept.
        const auto mask = static_cast<uint8_t>(0xFFu << (8 - (width & 7)));
        const auto both = static_cast<uint8_t>(rowA[whole] & rowB[whole]);
        dst[whole] = static_cast<uint8_t>((dst[whole] & ~mask) | (both & mask));
    }
    return true;
}
