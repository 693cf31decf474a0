// Channel operations on typed buffers: interleaving planes and back, single
// channel copies, channel shuffles and reorders, RGB + alpha joins and
// splits, and the in-place horizontal mirror.
#include "core/buffer/channel_ops.h"

#include <algorithm>
#include <cstring>

#include "core/buffer/buffer_checks.h"
#include "core/buffer/row_kernels.h"
#include "core/buffer/row_ops.h"
#include "core/containers.h"
#include "core/progress.h"
#include "core/row_loop.h"
#include "core/sample_type.h"
#include "core/settings.h"
#include "core/simd.h"
#include "px6/px6_errors.h"

namespace px {

// Either output may be null and is then skipped. The choice is made once per row, outside the
// pixel loops, and with both null nothing is written. SplitRGBAToRGBPlusA swaps this function with
// the SSSE3 kernel, so both must treat null outputs alike.
void SplitRGBARowScalar(const uint8_t* src, uint8_t* rgb, uint8_t* alpha, uint32_t pixelCount) {
    if (rgb && alpha) {
        for (uint32_t x = 0; x < pixelCount; ++x, src += 4, rgb += 3) {
            rgb[0] = src[0];
            rgb[1] = src[1];
            rgb[2] = src[2];
            alpha[x] = src[3];
        }
    } else if (rgb) {
        for (uint32_t x = 0; x < pixelCount; ++x, src += 4, rgb += 3) {
            rgb[0] = src[0];
            rgb[1] = src[1];
            rgb[2] = src[2];
        }
    } else if (alpha) {
        // The alpha sample is the last of each four bytes, so pixel 2 is read from byte 4 * 2 + 3
        // = 11.
        for (uint32_t x = 0; x < pixelCount; ++x) alpha[x] = src[4 * x + 3];
    }
}

// planes must hold four entries, though any of them may be null to drop that channel. The row is
// walked once per wanted plane.
void SplitRGBAToPlanesRowScalar(const uint8_t* src, uint8_t* const* planes, uint32_t pixelCount) {
    for (uint32_t c = 0; c < 4; ++c) {
        uint8_t* p = planes[c];
        if (!p) continue;
        // Starting at byte c and stepping by 4 stays on one channel: c = 1 reads bytes 1, 5, 9 and
        // so on.
        const uint8_t* s = src + c;
        for (uint32_t x = 0; x < pixelCount; ++x, s += 4) p[x] = *s;
    }
}

}  // namespace px

// Runs the SSSE3 kernel or fails; there is no scalar fallback here, unlike in SplitRGBAToRGBPlusA.
// A caller that gets PX_ERR_NOSIMD has had nothing written and must take another path. Arguments
// are checked first, so bad ones give PX_ERR_BADARG whether or not the kernel is available.
bool SplitRGBARowSSE(const uint8_t* src, uint8_t* rgb, uint8_t* alpha, uint32_t pixelCount, OperationStatus& st) {
    if (!src || (!rgb && !alpha)) return px::SetError(st, PX_ERR_BADARG);
    if (!px::SimdAvailable(px::SimdKind::kSplitRgba)) return px::SetError(st, PX_ERR_NOSIMD);
    px::SplitRGBARowSsse3(src, rgb, alpha, pixelCount);
    return true;
}

namespace {

// Writes the pixels of one row in reverse order from `from` to `to`, each
// pixel's C samples kept in their order.
template <typename T, uint32_t C>
void ReversePixels(const T* from, T* to, uint32_t width) {
    // s starts one past the last pixel and steps back before each read. With width 3 and C = 2 it
    // starts at sample 6 and reads pixels at 4, 2 and 0. The two rows must not overlap, since
    // writing the front of to would destroy samples still to be read from the end of from.
    const T* s = from + static_cast<size_t>(width) * C;
    for (uint32_t x = 0; x < width; ++x) {
        s -= C;
        for (uint32_t c = 0; c < C; ++c) to[c] = s[c];
        to += C;
    }
}

// The same walk with the channel count known only at run time, for counts that have no fixed
// version in PickReverse.
template <typename T>
void ReversePixelsAny(const T* from, T* to, uint32_t width, uint32_t channels) {
    const T* s = from + static_cast<size_t>(width) * channels;
    for (uint32_t x = 0; x < width; ++x) {
        s -= channels;
        for (uint32_t c = 0; c < channels; ++c) to[c] = s[c];
        to += channels;
    }
}

// One signature for both kinds of reversal, so that HorizontalFlipImage can hold either in a
// single pointer.
template <typename T>
using ReverseRowFn = void (*)(const T*, T*, uint32_t, uint32_t);

// Adapts ReversePixels to ReverseRowFn. The unnamed last argument is the channel count, which C
// already fixes.
template <typename T, uint32_t C>
void ReverseFixed(const T* from, T* to, uint32_t width, uint32_t) {
    ReversePixels<T, C>(from, to, width);
}

// True when every non-NULL plane row starts at the same address modulo 16,
// on every row.
template <typename T>
bool SharePlaneAlignment(T* const* planes, uint32_t planeStride) {
    // Only a stride that is a multiple of 16 keeps the remainder of the first row on all later
    // rows; a stride of 24 would alternate between two remainders.
    if (planeStride % 16 != 0) return false;
    // -1 means that no plane has been seen yet; real remainders are 0 to 15. Planes at remainders
    // 4, null, 4, 4 pass, while 4 and 8 together fail.
    int common = -1;
    for (uint32_t c = 0; c < 4; ++c) {
        if (!planes[c]) continue;
        const int a = static_cast<int>(reinterpret_cast<uintptr_t>(planes[c]) & 15);
        if (common >= 0 && a != common) return false;
        common = a;
    }
    // With four null planes common is still -1, and the answer is false, so SplitImage does not
    // choose streaming.
    return common >= 0;
}

// Fixes the channel count at compile time for 1 to 4 channels, which gives the inner copy loop a
// constant bound. The choice is made once per image, not per row.
template <typename T>
ReverseRowFn<T> PickReverse(uint32_t channels) {
    switch (channels) {
        case 1: return ReverseFixed<T, 1>;
        case 2: return ReverseFixed<T, 2>;
        case 3: return ReverseFixed<T, 3>;
        case 4: return ReverseFixed<T, 4>;
        default: return ReversePixelsAny<T>;
    }
}

}  // namespace

// Interleaves n planes, one plane at a time within each row. A null plane is skipped, and its
// channel in dst keeps the values it had, so a caller can fill some channels now and others later.
// Strides count samples of T, not bytes.
template <typename T>
bool CPXImgUtilT<T>::CombineImageChannels(const T* const* planes, uint32_t width, uint32_t height, uint32_t n,
                                          uint32_t planeStride, T* dst, uint32_t dstStride) {
    if (!planes || !dst || n == 0) return Fail(PX_ERR_BADARG);
    if (!px::StrideCovers(planeStride, width, 1) || !px::StrideCovers(dstStride, width, n)) return Fail(PX_ERR_BADARG);
    for (uint32_t y = 0; y < height; ++y) {
        T* d = px::RowAt(dst, dstStride, y);
        for (uint32_t c = 0; c < n; ++c) {
            if (!planes[c]) continue;
            const T* p = px::RowAt(planes[c], planeStride, y);
            // dc begins at the plane's own channel and moves one pixel per step: with n = 3 and c
            // = 1 it writes samples 1, 4, 7.
            T* dc = d + c;
            for (uint32_t x = 0; x < width; ++x, dc += n) *dc = p[x];
        }
    }
    return true;
}

// The reverse of CombineImageChannels: null planes are skipped here too. Four-channel byte images
// go through a row kernel, everything else through the plain loop at the end, and both must give
// the same planes.
template <typename T>
bool CPXImgUtilT<T>::SplitImage(const T* src, uint32_t width, uint32_t height, uint32_t n, uint32_t srcStride,
                                T* const* planes, uint32_t planeStride) {
    if (!src || !planes || n == 0) return Fail(PX_ERR_BADARG);
    if (!px::StrideCovers(srcStride, width, n) || !px::StrideCovers(planeStride, width, 1)) return Fail(PX_ERR_BADARG);
    // The kernels take uint8_t pointers, so this block must be left out at compile time for wider
    // sample types; an ordinary if would not compile for them.
    if constexpr (sizeof(T) == 1) {
        if (n == 4) {
            // RGBA bytes: a row kernel (AVX2, else SSSE3 when its path is
            // available; with SSSE3, large planes that share their
            // alignment bypass the caches).
            void (*row)(const uint8_t*, uint8_t* const*, uint32_t) = px::SplitRGBAToPlanesRowScalar;
            bool streaming = false;
            if (px::SimdAvailable(px::SimdKind::kAvx2)) {
                row = px::SplitRGBAToPlanesRowAvx2;
            } else if (px::SimdAvailable(px::SimdKind::kSplitRgba)) {
                // Streaming needs both a shared alignment and a large enough image. The size is
                // the whole RGBA image in bytes, worked out in 64 bits: 40000 x 30000 pixels give
                // 4,800,000,000, which would not fit in 32.
                streaming = SharePlaneAlignment(planes, planeStride) &&
                            static_cast<uint64_t>(width) * height * 4 >= px::kStreamingStoreBytes;
                row = streaming ? px::SplitRGBAToPlanesRowSsse3Streaming : px::SplitRGBAToPlanesRowSsse3;
            }
            for (uint32_t y = 0; y < height; ++y) {
                uint8_t* rows[4];
                // A null plane must stay null on every row, because the kernels recognise a
                // skipped channel by it; adding a row offset to it would hide that.
                for (uint32_t c = 0; c < 4; ++c) rows[c] = planes[c] ? px::RowAt(planes[c], planeStride, y) : nullptr;
                row(px::RowAt(src, srcStride, y), rows, width);
            }
            // Streaming stores are weakly ordered on x86. One fence after the last row puts them
            // ahead of later stores, so another thread told that the image is ready does not see
            // old plane data. Ordinary stores do not need it.
            if (streaming) px::StreamingStoreFence();
            return true;
        }
    }
    for (uint32_t y = 0; y < height; ++y) {
        const T* s = px::RowAt(src, srcStride, y);
        for (uint32_t c = 0; c < n; ++c) {
            if (!planes[c]) continue;
            T* p = px::RowAt(planes[c], planeStride, y);
            const T* sc = s + c;
            for (uint32_t x = 0; x < width; ++x, sc += n) p[x] = *sc;
        }
    }
    return true;
}

// Extracts one channel into a plane. Unlike SplitImage it needs no array of planes, and
// channelIndex must be below channels, or the first read would already belong to the next pixel.
template <typename T>
bool CPXImgUtilT<T>::CopyImageChannel(const T* src, uint32_t width, uint32_t height, uint32_t channels,
                                      uint32_t srcStride, T* plane, uint32_t planeStride, uint32_t channelIndex) {
    if (!src || !plane || channels == 0 || channelIndex >= channels) return Fail(PX_ERR_BADARG);
    if (!px::StrideCovers(srcStride, width, channels) || !px::StrideCovers(planeStride, width, 1))
        return Fail(PX_ERR_BADARG);
    for (uint32_t y = 0; y < height; ++y) {
        const T* s = px::RowAt(src, srcStride, y) + channelIndex;
        T* p = px::RowAt(plane, planeStride, y);
        for (uint32_t x = 0; x < width; ++x, s += channels) p[x] = *s;
    }
    return true;
}

// Writes one plane into an interleaved image and leaves the other channels alone; the counterpart
// of CopyImageChannel.
template <typename T>
bool CPXImgUtilT<T>::SetImageChannel(const T* plane, uint32_t width, uint32_t height, uint32_t planeStride, T* dst,
                                     uint32_t channels, uint32_t dstStride, uint32_t channelIndex) {
    // channels == 0 has to be tested before channels - 1 is formed: the subtraction would wrap to
    // 4294967295 and let any index through.
    if (!plane || !dst || channels == 0 || dstStride == 0 || channelIndex > channels - 1) return Fail(PX_ERR_BADARG);
    if (!px::StrideCovers(planeStride, width, 1) || !px::StrideCovers(dstStride, width, channels))
        return Fail(PX_ERR_BADARG);
    for (uint32_t y = 0; y < height; ++y) {
        const T* p = px::RowAt(plane, planeStride, y);
        T* d = px::RowAt(dst, dstStride, y) + channelIndex;
        for (uint32_t x = 0; x < width; ++x, d += channels) *d = p[x];
    }
    return true;
}

// map[i] names the source channel for destination channel i, and 255 leaves that destination
// sample alone. The map (2, 1, 0, 255) swaps the first and third channels and keeps the fourth of
// dst. Samples are copied directly, so src and dst must be separate images: in place, d[0] = s[2]
// would overwrite the value that d[2] needs.
template <typename T>
bool CPXImgUtilT<T>::ShuffleImageChannels(const T* src, uint32_t width, uint32_t height, uint32_t channels,
                                          uint32_t srcStride, T* dst, uint32_t dstStride, const uint8_t* map) {
    if (!src || !dst || !map || channels == 0 || dstStride == 0 || srcStride == 0) return Fail(PX_ERR_BADARG);
    if (!px::StrideCovers(srcStride, width, channels) || !px::StrideCovers(dstStride, width, channels))
        return Fail(PX_ERR_BADARG);
    // Every map entry names a source channel or keeps the destination's.
    for (uint32_t i = 0; i < channels; ++i)
        if (map[i] != 255 && map[i] >= channels) return Fail(PX_ERR_BADARG);
    for (uint32_t y = 0; y < height; ++y) {
        const T* s = px::RowAt(src, srcStride, y);
        T* d = px::RowAt(dst, dstStride, y);
        for (uint32_t x = 0; x < width; ++x, s += channels, d += channels)
            for (uint32_t i = 0; i < channels; ++i)
                if (map[i] != 255) d[i] = s[map[i]];
    }
    return true;
}

// Puts source channel order[i] into channel i for the first count channels of each pixel; channels
// from count on are not written. A null dst asks for the in-place form. Passing src as dst does
// not: it takes the direct copy, which has no protection against overwriting.
template <typename T>
bool CPXImgUtilT<T>::ReorderChannels(T* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride,
                                     T* dst, uint32_t dstStride, const uint8_t* order, uint32_t count) {
    OperationScope scope;
    if (!src || !order || count == 0 || count > channels) return Fail(PX_ERR_BADARG);
    // The whole order is checked before any pixel is touched, so a bad entry leaves the image
    // unchanged. Repeated entries are allowed and duplicate a channel.
    for (uint32_t i = 0; i < count; ++i)
        if (order[i] >= channels) return Fail(PX_ERR_BADARG);
    if (!px::StrideCovers(srcStride, width, channels)) return Fail(PX_ERR_BADARG);
    if (dst) {
        if (!px::StrideCovers(dstStride, width, channels)) return Fail(PX_ERR_BADARG);
        for (uint32_t y = 0; y < height; ++y) {
            const T* s = px::RowAt(src, srcStride, y);
            T* d = px::RowAt(dst, dstStride, y);
            for (uint32_t x = 0; x < width; ++x, s += channels, d += channels)
                for (uint32_t i = 0; i < count; ++i) d[i] = s[order[i]];
        }
        return true;
    }
    // In place: gather the selected samples of a pixel first so that an
    // order such as (2, 1, 0) exchanges channels instead of copying one over
    // the other.
    PXArray<T> scratch;
    // One pixel's worth of samples is enough, as the buffer is refilled for every pixel.
    if (!scratch.Resize(count)) return Fail(PX_ERR_OUTOFMEMORY);
    T* tmp = scratch.Data();
    for (uint32_t y = 0; y < height; ++y) {
        T* p = px::RowAt(src, srcStride, y);
        for (uint32_t x = 0; x < width; ++x, p += channels) {
            // For order (2, 1, 0) and pixel (10, 20, 30), tmp becomes (30, 20, 10) before anything
            // is written back.
            for (uint32_t i = 0; i < count; ++i) tmp[i] = p[order[i]];
            for (uint32_t i = 0; i < count; ++i) p[i] = tmp[i];
        }
    }
    return true;
}

// Joins an RGB image with an alpha plane or, when alpha is null, with one constant for all pixels.
// alphaStride is ignored in the second case.
template <typename T>
bool CPXImgUtilT<T>::CombineRGBAndAToRGBA(const T* rgb, uint32_t width, uint32_t height, uint32_t rgbStride,
                                          const T* alpha, uint32_t alphaStride, T* dst, uint32_t dstStride,
                                          uint32_t alphaValue) {
    if (!rgb || !dst) return Fail(PX_ERR_BADARG);
    if (!px::StrideCovers(rgbStride, width, 3) || !px::StrideCovers(dstStride, width, 4) ||
        (alpha && !px::StrideCovers(alphaStride, width, 1)))
        return Fail(PX_ERR_BADARG);
    // The constant is cast, not scaled: 255 stays 255 in a 16-bit image, and for unsigned 8-bit
    // samples only the low byte remains, so 256 becomes 0.
    const T constantAlpha = static_cast<T>(alphaValue);
    for (uint32_t y = 0; y < height; ++y) {
        const T* s = px::RowAt(rgb, rgbStride, y);
        T* d = px::RowAt(dst, dstStride, y);
        if (alpha) {
            const T* a = px::RowAt(alpha, alphaStride, y);
            for (uint32_t x = 0; x < width; ++x, s += 3, d += 4) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = a[x];
            }
        } else {
            for (uint32_t x = 0; x < width; ++x, s += 3, d += 4) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = constantAlpha;
            }
        }
    }
    return true;
}

// Separates RGBA into an RGB image, an alpha plane or both. At least one output is required, and
// the stride of a null output is not checked.
template <typename T>
bool CPXImgUtilT<T>::SplitRGBAToRGBPlusA(const T* src, uint32_t width, uint32_t height, uint32_t srcStride, T* rgb,
                                         uint32_t rgbStride, T* alpha, uint32_t alphaStride) {
    if (!src || (!rgb && !alpha)) return Fail(PX_ERR_BADARG);
    if (!px::StrideCovers(srcStride, width, 4) || (rgb && !px::StrideCovers(rgbStride, width, 3)) ||
        (alpha && !px::StrideCovers(alphaStride, width, 1)))
        return Fail(PX_ERR_BADARG);
    if constexpr (sizeof(T) == 1) {
        // One decision per call: the SSSE3 row kernel or its scalar twin.
        const auto row = px::PickRowFn(px::SimdKind::kSplitRgba, px::SplitRGBARowSsse3, px::SplitRGBARowScalar);
        for (uint32_t y = 0; y < height; ++y)
            row(px::RowAt(src, srcStride, y), rgb ? px::RowAt(rgb, rgbStride, y) : nullptr,
                alpha ? px::RowAt(alpha, alphaStride, y) : nullptr, width);
    } else {
        // Samples wider than a byte have no kernel here. The null tests sit inside the pixel loop,
        // and r advances only when it is in use.
        for (uint32_t y = 0; y < height; ++y) {
            const T* s = px::RowAt(src, srcStride, y);
            T* r = rgb ? px::RowAt(rgb, rgbStride, y) : nullptr;
            T* a = alpha ? px::RowAt(alpha, alphaStride, y) : nullptr;
            for (uint32_t x = 0; x < width; ++x, s += 4) {
                if (r) {
                    r[0] = s[0];
                    r[1] = s[1];
                    r[2] = s[2];
                    r += 3;
                }
                if (a) a[x] = s[3];
            }
        }
    }
    return true;
}

// Mirrors each row in place, keeping the sample order inside a pixel. FlipHorizontal1Bit also
// calls it with one channel to reverse the packed bytes of a row. A stop part way does not undo
// the work: finished rows stay mirrored and the rest stay as they were.
template <typename T>
bool CPXImgUtilT<T>::HorizontalFlipImage(T* buf, uint32_t width, uint32_t height, uint32_t channels,
                                         uint32_t stride) {
    OperationScope scope;
    if (!buf) return Fail(PX_ERR_BADARG);
    // A stride of 0 asks for an empty scratch row, which cannot be had.
    if (stride == 0) return Fail(PX_ERR_OUTOFMEMORY);
    if (!px::StrideCovers(stride, width, channels)) return Fail(PX_ERR_BADARG);
    // The row helpers report through a status object, while this method reports through Fail, so
    // the code is handed over from st at each failing exit.
    OperationStatus st;
    // The pixel size decides, not the sample type: moving whole 32-bit units never changes the
    // order of the samples within one.
    if (static_cast<size_t>(channels) * sizeof(T) == 4) {
        // 4-byte pixels (RGBA bytes, 16-bit pairs, floats): reversed in place,
        // a group of rows at a time (their memory streams run in parallel).
        const auto reverse4 = px::PickRowFn(
            px::SimdKind::kAvx2, px::ReversePixels32RowsInPlaceAvx2,
            px::PickRowFn(px::SimdKind::kSse2, px::ReversePixels32RowsInPlaceSse2,
                          px::ReversePixels32RowsInPlaceScalar));
        // The kernels take a byte stride, while stride counts samples: 1000 floats become 4000
        // bytes.
        const size_t strideBytes = static_cast<size_t>(stride) * sizeof(T);
        px::RowProgress progress(height);
        for (uint32_t y = 0; y < height; y += px::kReverseRowGroup) {
            // The last group may be short, and the kernel must not be given rows beyond height.
            const uint32_t rows = std::min(px::kReverseRowGroup, height - y);
            reverse4(reinterpret_cast<uint8_t*>(px::RowAt(buf, stride, y)), strideBytes, rows, width);
            // Progress is still counted row by row, but only after the group is done, so a stop
            // takes effect between groups.
            for (uint32_t k = 0; k < rows; ++k)
                if (!progress.Continue(y + k, st)) return Fail(st.error);
        }
        return true;
    }
    PXArray<T> scratch;
    if (!scratch.Resize(stride)) return Fail(PX_ERR_OUTOFMEMORY);
    T* tmp = scratch.Data();
    const ReverseRowFn<T> reverse = PickReverse<T>(channels);
    // Only the pixels are copied and rewritten; samples between width * channels and stride keep
    // their values. Five 3-channel pixels of 16 bits use 30 bytes.
    const size_t usedBytes = static_cast<size_t>(width) * channels * sizeof(T);
    // All rows share tmp, so this body relies on rows being handled one after another. Running
    // them in parallel would need a scratch row for each thread.
    const bool done = px::ForEachRow(height, st, [&](uint32_t y) {
        T* row = px::RowAt(buf, stride, y);
        std::memcpy(tmp, row, usedBytes);
        reverse(tmp, row, width, channels);
    });
    return done || Fail(st.error);
}

// The template bodies live in this source file, so other sources can link only to the
// instantiations listed here. A new method, or a changed signature, has to be matched in these
// lists.
#define PX_CHANNEL_OPS_ALL_TYPES(T)                                                                                \
    template bool CPXImgUtilT<T>::CombineImageChannels(const T* const*, uint32_t, uint32_t, uint32_t, uint32_t, T*, \
                                                       uint32_t);                                                  \
    template bool CPXImgUtilT<T>::SplitImage(const T*, uint32_t, uint32_t, uint32_t, uint32_t, T* const*, uint32_t); \
    template bool CPXImgUtilT<T>::CopyImageChannel(const T*, uint32_t, uint32_t, uint32_t, uint32_t, T*, uint32_t,  \
                                                   uint32_t);                                                      \
    template bool CPXImgUtilT<T>::SetImageChannel(const T*, uint32_t, uint32_t, uint32_t, T*, uint32_t, uint32_t,   \
                                                  uint32_t);                                                       \
    template bool CPXImgUtilT<T>::ShuffleImageChannels(const T*, uint32_t, uint32_t, uint32_t, uint32_t, T*,       \
                                                       uint32_t, const uint8_t*);                                  \
    template bool CPXImgUtilT<T>::HorizontalFlipImage(T*, uint32_t, uint32_t, uint32_t, uint32_t);

// These three are instantiated for the integer sample types only; using them with another type
// compiles against the declaration but fails at link time.
#define PX_CHANNEL_OPS_INTEGER_TYPES(T)                                                                           \
    template bool CPXImgUtilT<T>::ReorderChannels(T*, uint32_t, uint32_t, uint32_t, uint32_t, T*, uint32_t,        \
                                                  const uint8_t*, uint32_t);                                      \
    template bool CPXImgUtilT<T>::CombineRGBAndAToRGBA(const T*, uint32_t, uint32_t, uint32_t, const T*, uint32_t, \
                                                       T*, uint32_t, uint32_t);                                   \
    template bool CPXImgUtilT<T>::SplitRGBAToRGBPlusA(const T*, uint32_t, uint32_t, uint32_t, T*, uint32_t, T*,    \
                                                      uint32_t);

PX_FOR_EACH_SAMPLE_TYPE(PX_CHANNEL_OPS_ALL_TYPES)
PX_FOR_EACH_INTEGER_SAMPLE_TYPE(PX_CHANNEL_OPS_INTEGER_TYPES)
#undef PX_CHANNEL_OPS_ALL_TYPES
#undef PX_CHANNEL_OPS_INTEGER_TYPES
