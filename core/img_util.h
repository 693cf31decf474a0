// The buffer-utility operation object: the sample maximum of T and an error
// word. Its constructor raises and lowers the thread's operation depth at
// once (net 0).
//
// The members work on interleaved images of samples of T (sample c of pixel
// (x, y) at y * stride + x * channels + c, strides counted in samples of T)
// and on single-channel planes. Each returns true on success; on failure the
// error word holds the code (PX_ERR_BADARG, PX_ERR_OUTOFMEMORY,
// PX_ERR_CANCELLED) and the result is false. Every stride must cover the
// samples of a row (width * channels); a shorter one is refused.
//
// The member bodies live in core/buffer/ (channel_ops.cpp, and the red/blue
// swaps in pixel_format_conversion.cpp) and are instantiated there for the
// sample types each operation supports:
//   unsigned char, unsigned short, float, double: CombineImageChannels,
//       SplitImage, CopyImageChannel, SetImageChannel, ShuffleImageChannels,
//       HorizontalFlipImage
//   unsigned char, unsigned short: ReorderChannels, CombineRGBAndAToRGBA,
//       SplitRGBAToRGBPlusA, SwapRGBAToBGRA, SwapRGBToBGR
#pragma once

#include <cfloat>
#include <cstdint>

#include "core/img_buf.h"
#include "core/sample_type.h"
#include "core/thread_state.h"

template <typename T>
class CPXImgUtilT {
public:
    CPXImgUtilT() : maximum(SampleMax<T>::value), error(0) {
        OperationStatus st;
        BeginOperation(st);
        LeaveOperation();
    }

    // Interleaves n planes into an n-channel image; a NULL plane leaves its
    // channel of the destination as it was.
    bool CombineImageChannels(const T* const* planes, uint32_t width, uint32_t height, uint32_t n,
                              uint32_t planeStride, T* dst, uint32_t dstStride);
    // Splits an n-channel image into planes; NULL planes are skipped.
    bool SplitImage(const T* src, uint32_t width, uint32_t height, uint32_t n, uint32_t srcStride,
                    T* const* planes, uint32_t planeStride);
    // Copies one channel of an image into a plane.
    bool CopyImageChannel(const T* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride,
                          T* plane, uint32_t planeStride, uint32_t channelIndex);
    // The same over views: the source's size, channels and stride, the
    // plane's data and stride.
    bool CopyImageChannel(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& plane, uint32_t channelIndex) {
        return CopyImageChannel(src.ConstData(), src.width, src.height, src.channels, src.stride, plane.Data(),
                                plane.stride, channelIndex);
    }
    // Writes a plane into one channel of an image; other channels untouched.
    bool SetImageChannel(const T* plane, uint32_t width, uint32_t height, uint32_t planeStride, T* dst,
                         uint32_t channels, uint32_t dstStride, uint32_t channelIndex);
    // dst channel i = src channel map[i] for every pixel; 255 keeps dst
    // channel i. Source and destination are distinct buffers.
    bool ShuffleImageChannels(const T* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride,
                              T* dst, uint32_t dstStride, const uint8_t* map);
    // Channel i = source channel order[i] for i < count, into dst, or in
    // place when dst is NULL.
    bool ReorderChannels(T* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride, T* dst,
                         uint32_t dstStride, const uint8_t* order, uint32_t count);
    // RGB plus an alpha plane (or the constant alphaValue when alpha is
    // NULL) into RGBA.
    bool CombineRGBAndAToRGBA(const T* rgb, uint32_t width, uint32_t height, uint32_t rgbStride, const T* alpha,
                              uint32_t alphaStride, T* dst, uint32_t dstStride, uint32_t alphaValue);
    // RGBA into RGB and an alpha plane; either output may be NULL.
    bool SplitRGBAToRGBPlusA(const T* src, uint32_t width, uint32_t height, uint32_t srcStride, T* rgb,
                             uint32_t rgbStride, T* alpha, uint32_t alphaStride);
    // Mirrors every row in place (pixels keep their channel order); reports
    // progress per row when called from an export.
    bool HorizontalFlipImage(T* buf, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride);

    // Exchange samples 0 and 2 of every 4-sample (3-sample) pixel in place.
    bool SwapRGBAToBGRA(T* buf, uint32_t width, uint32_t height, uint32_t stride);
    bool SwapRGBToBGR(T* buf, uint32_t width, uint32_t height, uint32_t stride);

    T maximum;
    uint32_t error;

private:
    bool Fail(uint32_t code) {
        error = code;
        return false;
    }
};
