// CPXImgMorphoUtils: morphology of packed 1-bit images and of 8-bit
// one-channel images. The object is one error word (0 when made); every
// method returns true on success and leaves PX_ERR_BADARG,
// PX_ERR_OUTOFMEMORY, PX_ERR_CANCELLED or a pool code in `error` on
// failure.
//
// 1-bit rows: pixel x is bit 7 - (x mod 8) of byte x / 8, a set bit is
// foreground, strides in bytes. Elements: elemW x elemH 32-bit entries
// row by row, both sizes odd and at least 1; entry (i, j) stands for the
// offset (i - elemW / 2, j - elemH / 2) and is not mirrored. Dilation
// counts the entries equal to 1, erosion those that are not 0. Pixels
// outside the image read the nearest edge pixel. Dilation and erosion
// write only the width bits of each destination row.
//
// Gray: size x size entries; flags bit 0 set makes the element flat (the
// non-zero entries belong to it), clear makes it additive (every entry
// belongs, its value added by dilation and subtracted by erosion, the
// result kept in 0 .. 255). Top-hat: flags bit 1 chooses closing - src
// instead of src - opening.
//
// Flags bit 0x100000 forbids the worker pool. Dilation and erosion split
// their rows into bands on the pool when the image is tall enough; the
// composite operations run their steps one after the other.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/img_buf.h"
#include "core/worker_pool.h"

class CPXImgMorphoUtils {
public:
    CPXImgMorphoUtils() : error(0) {}

    // The job record of the banded dilation and erosion (1-bit and gray).
    class morphoBaseParams : public CPXThreadData {
    public:
        const uint8_t* src = nullptr;
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t srcStride = 0;
        uint8_t* dst = nullptr;
        uint32_t dstStride = 0;
        const int32_t* element = nullptr;
        int32_t elemW = 0;
        int32_t elemH = 0;
        uint32_t flags = 0;
        const RECT* band = nullptr;  // rows top .. bottom - 1
        uint8_t operation = 0;       // 1 dilate, 0 erode
    };

    // ---- 1-bit ----
    bool Dilate1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                    uint32_t dstStride, const int32_t* element, int32_t elemW, int32_t elemH, uint32_t flags);
    bool Erode1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                   uint32_t dstStride, const int32_t* element, int32_t elemW, int32_t elemH, uint32_t flags);
    // Erosion then dilation, and dilation then erosion, through a scratch
    // image.
    bool Open1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                  uint32_t dstStride, const int32_t* element, int32_t elemW, int32_t elemH, uint32_t flags);
    bool Close1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                   uint32_t dstStride, const int32_t* element, int32_t elemW, int32_t elemH, uint32_t flags);
    // src AND NOT erosion(src); reports (y, height) after each row.
    bool ExtractBoundary1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                             uint32_t dstStride, const int32_t* element, int32_t elemW, int32_t elemH, uint32_t flags);
    // erosion(src, hit) AND erosion(NOT src, miss), written over whole
    // bytes of each row (the bits after width become 0).
    bool HitOrMiss1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                       uint32_t dstStride, const int32_t* hitElement, int32_t hitW, int32_t hitH,
                       const int32_t* missElement, int32_t missW, int32_t missH, uint32_t flags);
    // Removes the hit-or-miss matches of each pair in turn, pass after pass,
    // until a pass changes nothing or maxPasses have run. The lists hold
    // `pairs` square elements each, one after the other. All images share
    // the one stride; dst is compared and written over height x stride
    // bytes. No pairs copies src; maxPasses 0 leaves dst as it is.
    bool Thinning1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t stride, uint8_t* dst,
                      const int32_t* hitElements, int32_t hitSize, const int32_t* missElements, int32_t missSize,
                      uint32_t pairs, uint32_t maxPasses, uint32_t flags);

    // Band workers: the rows of `band` (NULL: all rows) on the calling
    // thread. Dilation reports (y, height) after each row, erosion (rows
    // done in the band, rows of the band), both only at depth 1.
    bool DilateRows1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                        uint32_t dstStride, const int32_t* element, int32_t elemW, int32_t elemH, uint32_t flags,
                        const RECT* band);
    bool ErodeRows1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                       uint32_t dstStride, const int32_t* element, int32_t elemW, int32_t elemH, uint32_t flags,
                       const RECT* band);
    static void WINAPI ThreadProc1Bit(CPXThreadData* data);

    // ---- gray ----
    bool DilateGray(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, const int32_t* element,
                    int32_t size, uint8_t* dst, uint32_t dstStride, uint32_t flags);
    bool ErodeGray(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, const int32_t* element,
                   int32_t size, uint8_t* dst, uint32_t dstStride, uint32_t flags);
    bool MorphGray(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, const int32_t* element,
                   int32_t size, uint8_t* dst, uint32_t dstStride, uint32_t flags, bool dilate);
    bool OpenGray(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, const int32_t* element,
                  int32_t size, uint8_t* dst, uint32_t dstStride, uint32_t flags);
    bool CloseGray(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, const int32_t* element,
                   int32_t size, uint8_t* dst, uint32_t dstStride, uint32_t flags);
    // dilation - erosion, kept in 0 .. 255; reports (y, height) after each
    // row.
    bool GradientGray(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, const int32_t* element,
                      int32_t size, uint8_t* dst, uint32_t dstStride, uint32_t flags);
    // src - opening (flags bit 1 clear) or closing - src (bit 1 set), both
    // at least 0, put together by the overlay engine.
    bool TopHatGray(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, const int32_t* element,
                    int32_t size, uint8_t* dst, uint32_t dstStride, uint32_t flags);
    // Dilation of one-channel buffers of equal size, each with its own
    // stride.
    bool DilateGrayImage(const CPXImgBuf<unsigned char>& src, const int32_t* element, int32_t size,
                         CPXImgBuf<unsigned char>& dst, uint32_t flags);

    bool DilateRowsGray(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, const int32_t* element,
                        int32_t size, uint8_t* dst, uint32_t dstStride, uint32_t flags, const RECT* band);
    bool ErodeRowsGray(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, const int32_t* element,
                       int32_t size, uint8_t* dst, uint32_t dstStride, uint32_t flags, const RECT* band);
    static void WINAPI ThreadProcGray(CPXThreadData* data);

    uint32_t error;

private:
    bool Fail(uint32_t code) {
        error = code;
        return false;
    }
    bool Morph1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                   uint32_t dstStride, const int32_t* element, int32_t elemW, int32_t elemH, uint32_t flags,
                   bool dilate);
    bool Chain1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                   uint32_t dstStride, const int32_t* element, int32_t elemW, int32_t elemH, uint32_t flags,
                   bool dilateFirst);
    bool ChainGray(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, const int32_t* element,
                   int32_t size, uint8_t* dst, uint32_t dstStride, uint32_t flags, bool dilateFirst);
};

// dst = rowA AND rowB over the first width pixels; the other bits of the
// last byte keep their values. NULL rows: PX_ERR_BADARG in error.
bool IntersectRow1Bit(uint32_t& error, const uint8_t* rowA, const uint8_t* rowB, uint8_t* dst, uint32_t width);

namespace px {

constexpr uint32_t kMorphoGrayFlat = 0x1u;       // gray: flat element
constexpr uint32_t kMorphoTopHatClosing = 0x2u;  // top-hat: closing - src

// The plain sweeps of the band workers, pixel by pixel over every entry
// with early exits: the twins against which the fast paths are tested.
// The arguments have passed the band workers' tests; band rows only.
void MorphRows1BitSweep(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                        uint32_t dstStride, const int32_t* element, int32_t elemW, int32_t elemH, bool dilate,
                        const RECT& band);
void MorphRowsGraySweep(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, const int32_t* element,
                        int32_t size, uint8_t* dst, uint32_t dstStride, uint32_t flags, bool dilate, const RECT& band);

}  // namespace px
