// The unsharp mask: blurs src into dst with CPXGaussianBlur (sigma in both
// directions, the whole flags word handed on, so 0x100 and 0x800 act there)
// and then pushes every selected sample away from its blurred value:
// where |o - b| > threshold, o + trunc((o - b) * amount) clamped to the
// sample range, else o. 8-bit samples go through a table of the 65536
// (blurred, source) pairs.
//
// The body raises the operation depth for its run, so a direct call of the
// export also lets the blur report its progress, followed by
// (counter / channels, height) after every third row of the selected
// channels. src and dst must be different buffers (PX_ERR_BADARG).
#pragma once

#include <cstdint>

namespace px {

template <typename T>  // unsigned char, unsigned short
bool ApplyUnsharpMask(uint32_t& error, const T* src, T* dst, uint32_t width, uint32_t height, uint32_t channels,
                      uint32_t srcStride, uint32_t dstStride, uint32_t threshold, double amount, double sigma,
                      uint32_t flags);

}  // namespace px
