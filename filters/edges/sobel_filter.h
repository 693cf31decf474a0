// The Sobel filter: a gradient-magnitude image from the 3 x 3 Sobel
// differences, edge samples repeated outside the image.
//
// CPXSobelFilter<In, Out, Acc> instances (flags & 0x600 picks one):
//   0      u8 in, u16 out, int sums
//   0x200  u16 in, u32 out, int sums (held in 64 bits: the squares pass 2^31)
//   0x600  float in, float out, double sums
//   0x400  double in, double out, double sums
// The object is an aggregate built in place by its user; its limits start
// at the instance's values and error at 0.
//
// Plain form (flags 0x100 clear): one magnitude per selected channel
// (flags bits 0-7), written at dst[y * dstStride + x * channels + c];
// channels whose bit is clear are left as they are. It raises the operation
// depth for its run and so reports (y, height) after each row when started
// at depth 0 (an export at top level, a pool worker).
//
// Colour form (flags 0x100): the differences of channels 0, 1 and 2 are
// summed and divided by 3 (truncating toward zero for the integer
// instances), then one magnitude per pixel goes to dst[y * dstStride + x].
// It needs 3 or 4 channels and at least 3 x 3 pixels, and does not raise
// the depth: it reports only when its caller already holds the depth at 1.
//
// Magnitudes are sqrt(gx^2 + gy^2), truncated and clamped to the output
// maximum for the integer outputs, clamped to FLT_MAX for float and kept as
// they are for double. Strides count samples of In (source) and Out
// (destination). Rows are split into bands on the worker pool when the
// image has more than five rows per job and flags lack 0x100000.
#pragma once

#include <windows.h>

#include <cfloat>
#include <cstdint>
#include <limits>

#include "core/worker_pool.h"

constexpr uint32_t kSobelColour = 0x100u;

template <typename T>
struct SobelLimit {
    static constexpr T value = std::numeric_limits<T>::max();
};

template <typename In, typename Out, typename Acc>
class CPXSobelFilter {
public:
    // The job record of one band on the pool.
    struct sobThreadData : CPXThreadData {
        const In* src = nullptr;
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t channels = 0;
        uint32_t srcStride = 0;
        Out* dst = nullptr;
        uint32_t dstStride = 0;
        uint32_t flags = 0;
        const RECT* band = nullptr;  // rows top .. bottom - 1
        uint8_t plain = 0;           // 1 when flags lack 0x100
    };

    // Filters the image, on the pool when it is tall enough. True with
    // error 0 on success; false with the code in error.
    bool Apply(const In* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride, Out* dst,
               uint32_t dstStride, uint32_t flags);
    // The bodies over the rows of band (NULL: every row).
    bool ApplyChannels(const In* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride,
                       Out* dst, uint32_t dstStride, const RECT* band, uint32_t flags);
    bool ApplyColor(const In* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride, Out* dst,
                    uint32_t dstStride, const RECT* band, uint32_t flags);
    static void WINAPI ThreadProc(CPXThreadData* data);

    Out outputMax = SobelLimit<Out>::value;
    In inputMax = SobelLimit<In>::value;
    uint32_t error = 0;

private:
    bool Fail(uint32_t code) {
        error = code;
        return false;
    }
};

extern template class CPXSobelFilter<unsigned char, unsigned short, int>;
extern template class CPXSobelFilter<unsigned short, unsigned int, int>;
extern template class CPXSobelFilter<float, float, double>;
extern template class CPXSobelFilter<double, double, double>;
