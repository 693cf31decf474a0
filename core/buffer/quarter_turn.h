// Rotation by multiples of 90 degrees without resampling: typed images of
// unsigned 8-bit, unsigned 16-bit, float and double samples (into a second
// buffer or in place) and 1-bit images (into a second buffer).
//
// Modes: 0 a quarter turn clockwise, 1 a half turn, 2 a quarter turn
// counter-clockwise. Source pixel (x, y) of a w x h image goes to
//   clockwise:          row x,         column h - 1 - y   (destination h wide, w high)
//   half turn:          row h - 1 - y, column w - 1 - x   (destination w wide, h high)
//   counter-clockwise:  row w - 1 - x, column y           (destination h wide, w high)
// All channels of a pixel move together. Typed strides count samples of T;
// 1-bit rows are most significant bit first and their strides count bytes.
#pragma once

#include <cstdint>

#include "core/operation_status.h"
#include "core/sample_type.h"

#include "core/thread_state.h"

namespace px {
constexpr uint32_t kTurnClockwise = 0;
constexpr uint32_t kTurnHalf = 1;
constexpr uint32_t kTurnCounterClockwise = 2;
}  // namespace px

// Rotates a typed image into a second buffer. Error 5 for NULL buffers, a
// mode above 2, no channels, a source stride below width * channels or a
// destination stride below the turned row (height * channels for quarter
// turns, width * channels for the half turn).
template <typename T>
bool QuickRotate(const T* src, uint32_t width, uint32_t height, uint32_t srcStride, T* dst, uint32_t dstStride,
                 uint32_t mode, uint32_t channels, OperationStatus& st);

// Rotates a typed image with packed rows (stride width * channels) in place.
// After a quarter turn the buffer holds an image height pixels wide and
// width rows high, rows packed. Error 1 when the scratch block (or its size)
// cannot be had; the buffer is then unchanged.
template <typename T>
bool QuickRotateInPlace(T* buf, uint32_t width, uint32_t height, uint32_t mode, uint32_t channels, OperationStatus& st);

// Rotates a 1-bit image into a second buffer. The destination holds width
// rows of at least (height + 7) / 8 bytes for quarter turns and height rows
// of (width + 7) / 8 bytes for the half turn; the used bytes of every
// destination row are written whole (padding bits after the last pixel
// become 0), bytes beyond them are not touched. Error 5 for NULL or equal
// buffers, a mode above 2 and row sizes below those.
bool QuickRotate1BitImage(uint32_t mode, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcRowBytes,
                          uint8_t* dst, uint32_t dstRowBytes, OperationStatus& st);

// The rotation operation object. Its members raise the operation depth for
// their run, so a quarter turn started from an export reports no progress.
class CPXImgRotate {
public:
    bool QuickRotate1Bit(uint32_t mode, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcRowBytes,
                         uint8_t* dst, uint32_t dstRowBytes);
    template <typename T>
    bool QuickRotateImage(const T* src, uint32_t width, uint32_t height, uint32_t srcStride, T* dst,
                          uint32_t dstStride, uint32_t mode, uint32_t channels) {
        OperationScope scope;
        OperationStatus st;
        const bool ok = QuickRotate(src, width, height, srcStride, dst, dstStride, mode, channels, st);
        error = st.error;
        return ok;
    }
    template <typename T>
    bool QuickRotateImageInPlace(T* buf, uint32_t width, uint32_t height, uint32_t mode, uint32_t channels) {
        OperationScope scope;
        OperationStatus st;
        const bool ok = QuickRotateInPlace(buf, width, height, mode, channels, st);
        error = st.error;
        return ok;
    }

    uint32_t error = 0;
};

namespace px {

// The kernels behind the turns, exposed for the tests and the benchmark
// (arguments already checked). All kernels write the same bytes; each turn
// uses the best level the feature flags allow: SSE2 for typed images, AVX2
// (else SSE2) for 1-bit quarter turns. Tests and benchmarks choose a lower
// level with px::ScopedCpuFeaturesOff (core/simd.h).
enum class TurnKernel { kScalar, kSse2, kAvx2 };

// The best level the live feature flags allow (typed turns treat kAvx2 as
// kSse2).
TurnKernel PickTurnKernel();

// Quarter or half turn of pixels of pixelBytes bytes, strides in bytes.
// streamStores: write the destination with non-temporal stores where rows
// allow it (for destinations much larger than the caches).
void TurnPixels(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, uint32_t width, uint32_t height,
                size_t pixelBytes, uint32_t mode, bool streamStores);

// Quarter turn of a 1-bit image (clockwise or counter-clockwise).
void QuarterTurn1Bit(bool clockwise, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcRowBytes,
                     uint8_t* dst, uint32_t dstRowBytes);

}  // namespace px

#define PX_DECLARE_QUICK_ROTATE(T)                                                                                \
    extern template bool QuickRotate<T>(const T*, uint32_t, uint32_t, uint32_t, T*, uint32_t, uint32_t, uint32_t, \
                                        OperationStatus&);                                                        \
    extern template bool QuickRotateInPlace<T>(T*, uint32_t, uint32_t, uint32_t, uint32_t, OperationStatus&);
PX_FOR_EACH_SAMPLE_TYPE(PX_DECLARE_QUICK_ROTATE)
#undef PX_DECLARE_QUICK_ROTATE
