// The undecimated wavelet transform with holes (a trous) of one-channel
// images, its recomposition and a soft-threshold denoise on it.
//
// Smoothing at scale j: S_{j+1} = the rows of S_j filtered by
// FilterWithHoles with d = 2^j and scaled by 0.25, then the columns of that
// likewise: the separable [1 2 1] / 4 kernel with its taps d samples apart
// (mirrored at the edges without repeating the edge sample). The detail of
// scale j is W_j = S_j - S_{j+1}; S_0 is the image. All arithmetic is in
// float. 8-bit planes store details as 127 + W_j, and every 8-bit result is
// limited to 0 .. 255 and truncated; float planes hold the values as they
// are.
#pragma once

#include <cfloat>
#include <cstdint>
#include <type_traits>

namespace px {

// out[i] = 2 in[i] + in[i - d] + in[i + d] over the n samples in[0],
// in[step], ... of a line, an index below 0 taken as its negative and one
// above n - 1 mirrored about n - 1. Needs n >= 2d.
void FilterWithHoles(float* out, const float* in, uint32_t step, uint32_t n, uint32_t d);

constexpr uint32_t kMaxMultiscaleLevels = 7;
constexpr uint32_t kDenoiseScales = 7;
constexpr uint32_t kDenoiseMinSize = 128;
constexpr uint32_t kDenoiseMaxChannels = 5;

}  // namespace px

// T = unsigned char or float; strides count samples of T. Every member
// returns true on success and leaves the code in `error` otherwise
// (PX_ERR_BADARG as stated, PX_ERR_OUTOFMEMORY without working storage).
// No member reports progress.
template <typename T>
class CPXImgMultiscaleT {
public:
    CPXImgMultiscaleT()
        : offsetDetails(std::is_same_v<T, unsigned char> ? 1 : 0),
          sampleMax(std::is_same_v<T, unsigned char> ? T(255) : T(FLT_MAX)),
          error(0) {}

    // planes[0 .. levels - 1] receive W_0 .. W_{levels-1}, planes[levels]
    // the residual S_levels; all width x height with planeStride.
    // PX_ERR_BADARG for NULL src, planes or any of the levels + 1 plane
    // pointers, levels outside 1 .. 7, or a width or height below 2^levels.
    bool Decompose(const T* src, uint32_t width, uint32_t height, uint32_t srcStride, uint32_t levels,
                   T* const* planes, uint32_t planeStride, uint32_t flags);

    // dst = the sum of the count planes (from the last to the first), less
    // 127 (count - 1) for 8-bit planes. PX_ERR_BADARG for NULL planes, any
    // NULL plane pointer, NULL dst or count 0; height 0 succeeds.
    bool Recompose(const T* const* planes, uint32_t width, uint32_t height, uint32_t planeStride, uint32_t count,
                   T* dst, uint32_t dstStride, uint32_t flags);

    // Seven scales; each detail w shrunk toward 0 by
    // t_j = noise 0.8002 exp(-2.5 decay (sqrt(j + 1) - 1)) (w - t above t,
    // w + t below -t, else 0); dst = the sum of the shrunk details plus
    // S_7. src may be dst. PX_ERR_BADARG for NULL pointers or a width or
    // height below 128.
    bool DenoisePlane(const T* src, uint32_t width, uint32_t height, uint32_t srcStride, T* dst, uint32_t dstStride,
                      float noise, float decay);

    // Several channels (at most 5): each selected one (flags bits 0 to 7)
    // denoised as a plane; the others copied.
    bool Denoise(const T* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride, T* dst,
                 uint32_t dstStride, float noise, float decay, uint32_t flags);

    uint8_t offsetDetails;
    T sampleMax;
    uint32_t error;

private:
    bool Fail(uint32_t code) {
        error = code;
        return false;
    }
};
