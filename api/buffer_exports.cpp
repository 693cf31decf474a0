// Exports of the buffer utilities: channel operations on typed buffers,
// byte and 1-bit buffers, bit packing and pixel-format conversions. Each is
// a thin wrapper over its body in core/buffer/; the bodies check their own
// arguments and raise the operation depth themselves (so that they report
// progress when called from here and stay silent inside other operations).
#include <cstdint>
#include <type_traits>

#include "api/export_path.h"
#include "core/buffer/bit_packing.h"
#include "core/buffer/byte_buffer_ops.h"
#include "core/buffer/channel_ops.h"
#include "core/buffer/pixel_format_conversion.h"
#include "core/img_util.h"
#include "core/sample_type.h"
#include "px6.h"

namespace {

// The two-type exports: unsigned 16-bit for 0x200, unsigned 8-bit for every
// other value of flags & 0x600 (the dispatcher never picks the floating
// point types here).
template <typename F>
BOOL DispatchU8OrU16(uint32_t flags, F&& f) {
    const uint32_t chosen = (flags & px::kSampleTypeMask) == px::kSampleU16 ? px::kSampleU16 : px::kSampleU8;
    return px::DispatchSampleType(chosen, [&](auto tag) -> BOOL {
        using T = typename decltype(tag)::type;
        // The dispatcher compiles this lambda for its floating types too, though chosen never
        // selects them at run time. The constexpr test keeps f from being instantiated for those
        // types, so callers need to support only the integer ones. The else branch just gives the
        // lambda a return value there.
        if constexpr (std::is_integral_v<T>) {
            return f(tag);
        } else {
            return FALSE;
        }
    });
}

// A crop rectangle (right and bottom exclusive) as left, top, width, height;
// false for a rectangle with negative sides.
bool CropFromRect(const RECT* rect, uint32_t* left, uint32_t* top, uint32_t* width, uint32_t* height) {
    // Widened to 64 bits before subtracting. With right -2147483648 and left 1, a 32-bit
    // difference would overflow and could wrap to a large positive width; here it is -2147483649
    // and the next test rejects it.
    const int64_t w = static_cast<int64_t>(rect->right) - rect->left;
    const int64_t h = static_cast<int64_t>(rect->bottom) - rect->top;
    // Runs before the outputs are written, so a failed call leaves them unset. Zero sides pass,
    // and nothing is compared with the image size, which the callers hand on to the crop body.
    // Example: left 10, top 20, right 110, bottom 70 gives 10, 20, width 100, height 50.
    if (rect->left < 0 || rect->top < 0 || w < 0 || h < 0) return false;
    *left = static_cast<uint32_t>(rect->left);
    *top = static_cast<uint32_t>(rect->top);
    *width = static_cast<uint32_t>(w);
    *height = static_cast<uint32_t>(h);
    return true;
}

}  // namespace

// ---- channel operations on typed buffers ----

PX6_EXPORT BOOL PX6_CALL px6_CombineImageChannels(void* const* planes, DWORD width, DWORD height, DWORD n,
                                                  DWORD planeStride, void* dst, DWORD dstStride, DWORD flags) {
    // Flags serve only to pick the sample type and are not forwarded. The planes array must hold n
    // pointers, all sharing one planeStride. Strides are passed on as given; nothing here
    // multiplies them by the sample size.
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        return px::DispatchSampleType(flags, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return px::RunMember<CPXImgUtilT<T>>(st, [&](CPXImgUtilT<T>& u) {
                return u.CombineImageChannels(reinterpret_cast<const T* const*>(planes), width, height, n,
                                              planeStride, static_cast<T*>(dst), dstStride);
            });
        });
    });
}

// The reverse direction of px6_CombineImageChannels. The pointer array is only read, but the
// samples behind its entries are written, hence the cast to T* const* rather than to const T*.
PX6_EXPORT BOOL PX6_CALL px6_SplitImage(const void* src, DWORD width, DWORD height, DWORD n, DWORD srcStride,
                                        void* const* planes, DWORD planeStride, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        return px::DispatchSampleType(flags, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return px::RunMember<CPXImgUtilT<T>>(st, [&](CPXImgUtilT<T>& u) {
                return u.SplitImage(static_cast<const T*>(src), width, height, n, srcStride,
                                    reinterpret_cast<T* const*>(planes), planeStride);
            });
        });
    });
}

// Takes one channel out of an interleaved image into a plane with its own stride. ChannelIndex is
// not compared with channels here; it goes to the member as given.
PX6_EXPORT BOOL PX6_CALL px6_CopyImageChannel(const void* src, DWORD width, DWORD height, DWORD channels,
                                              DWORD srcStride, void* plane, DWORD planeStride, DWORD channelIndex,
                                              DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        return px::DispatchSampleType(flags, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return px::RunMember<CPXImgUtilT<T>>(st, [&](CPXImgUtilT<T>& u) {
                return u.CopyImageChannel(static_cast<const T*>(src), width, height, channels, srcStride,
                                          static_cast<T*>(plane), planeStride, channelIndex);
            });
        });
    });
}

// The mirror of px6_CopyImageChannel: here channels and channelIndex describe the destination,
// since the source plane has a single channel. The plane's stride therefore follows the size, and
// the image's stride comes after dst.
PX6_EXPORT BOOL PX6_CALL px6_SetImageChannel(const void* plane, DWORD width, DWORD height, DWORD planeStride,
                                             void* dst, DWORD channels, DWORD dstStride, DWORD channelIndex,
                                             DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        return px::DispatchSampleType(flags, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return px::RunMember<CPXImgUtilT<T>>(st, [&](CPXImgUtilT<T>& u) {
                return u.SetImageChannel(static_cast<const T*>(plane), width, height, planeStride, static_cast<T*>(dst),
                                         channels, dstStride, channelIndex);
            });
        });
    });
}

// Map comes without a length, so the member can size it only from channels. px6_ReorderChannels
// differs in passing an explicit count.
PX6_EXPORT BOOL PX6_CALL px6_ShuffleImageChannels(const void* src, DWORD width, DWORD height, DWORD channels,
                                                  DWORD srcStride, void* dst, DWORD dstStride, const BYTE* map,
                                                  DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        return px::DispatchSampleType(flags, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return px::RunMember<CPXImgUtilT<T>>(st, [&](CPXImgUtilT<T>& u) {
                return u.ShuffleImageChannels(static_cast<const T*>(src), width, height, channels, srcStride,
                                              static_cast<T*>(dst), dstStride, map);
            });
        });
    });
}

// Src is not const, unlike in px6_ShuffleImageChannels, and is cast to a writable T*, so the
// member is free to write to it. Only 8-bit and 16-bit samples are supported: float data would be
// handled as bytes.
PX6_EXPORT BOOL PX6_CALL px6_ReorderChannels(void* src, DWORD width, DWORD height, DWORD channels, DWORD srcStride,
                                             void* dst, DWORD dstStride, const BYTE* order, DWORD count, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        return DispatchU8OrU16(flags, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return px::RunMember<CPXImgUtilT<T>>(st, [&](CPXImgUtilT<T>& u) {
                return u.ReorderChannels(static_cast<T*>(src), width, height, channels, srcStride, static_cast<T*>(dst),
                                         dstStride, order, count);
            });
        });
    });
}

// Takes no channel count because the layouts are fixed at three colour samples in and four samples
// out. Both an alpha plane and a single alphaValue are passed, and the member decides between
// them. AlphaValue stays a DWORD, so a 16-bit value such as 65535 arrives intact.
PX6_EXPORT BOOL PX6_CALL px6_CombineRGBAndAToRGBA(const void* rgb, DWORD width, DWORD height, DWORD rgbStride,
                                                  const void* alpha, DWORD alphaStride, void* dst, DWORD dstStride,
                                                  DWORD alphaValue, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        return DispatchU8OrU16(flags, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return px::RunMember<CPXImgUtilT<T>>(st, [&](CPXImgUtilT<T>& u) {
                return u.CombineRGBAndAToRGBA(static_cast<const T*>(rgb), width, height, rgbStride,
                                              static_cast<const T*>(alpha), alphaStride, static_cast<T*>(dst),
                                              dstStride, alphaValue);
            });
        });
    });
}

// Separates what px6_CombineRGBAndAToRGBA joins. The two outputs have separate strides, as one has
// three samples a pixel and the other has one.
PX6_EXPORT BOOL PX6_CALL px6_SplitRGBAToRGBPlusA(const void* src, DWORD width, DWORD height, DWORD srcStride,
                                                 void* rgb, DWORD rgbStride, void* alpha, DWORD alphaStride,
                                                 DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        return DispatchU8OrU16(flags, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return px::RunMember<CPXImgUtilT<T>>(st, [&](CPXImgUtilT<T>& u) {
                return u.SplitRGBAToRGBPlusA(static_cast<const T*>(src), width, height, srcStride, static_cast<T*>(rgb),
                                             rgbStride, static_cast<T*>(alpha), alphaStride);
            });
        });
    });
}

// Works in place, since there is no destination argument. It goes through the full dispatcher, so
// float images are mirrored as whole samples. Packed 1-bit rows need px6_FlipHorizontal1Bit
// instead.
PX6_EXPORT BOOL PX6_CALL px6_HorizontalFlipImage(void* buf, DWORD width, DWORD height, DWORD channels, DWORD stride,
                                                 DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        return px::DispatchSampleType(flags, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return px::RunMember<CPXImgUtilT<T>>(st, [&](CPXImgUtilT<T>& u) {
                return u.HorizontalFlipImage(static_cast<T*>(buf), width, height, channels, stride);
            });
        });
    });
}

// ---- byte buffers and 1-bit buffers ----

PX6_EXPORT BOOL PX6_CALL px6_CopyBuffer(const BYTE* src, DWORD srcRowBytes, DWORD rows, DWORD dstRowBytes, BYTE* dst) {
    // The byte-buffer bodies need no object or sample type: they take st directly as their last
    // argument and report their error through it. Source and destination have their own row
    // lengths but share the row count.
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return CopyBuffer(src, srcRowBytes, rows, dstRowBytes, dst, st);
    });
}

// Sees one flat run of bytes with no notion of rows, so row padding counts as data. For an image,
// byteCount is the row length times the height: 2 bytes by 5 rows gives 10.
PX6_EXPORT BOOL PX6_CALL px6_CopyInvertedBuffer(const BYTE* src, BYTE* dst, DWORD byteCount) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return CopyInvertedBuffer(src, dst, byteCount, st);
    });
}

// A single byteCount covers both inputs and the output, so all three must be at least that long.
// The same holds for px6_UnionBuffers and px6_XORBuffers.
PX6_EXPORT BOOL PX6_CALL px6_IntersectBuffers(const BYTE* a, const BYTE* b, BYTE* dst, DWORD byteCount) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body,
                               [&](OperationStatus& st) -> BOOL { return IntersectBuffers(a, b, dst, byteCount, st); });
}

PX6_EXPORT BOOL PX6_CALL px6_UnionBuffers(const BYTE* a, const BYTE* b, BYTE* dst, DWORD byteCount) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body,
                               [&](OperationStatus& st) -> BOOL { return UnionBuffers(a, b, dst, byteCount, st); });
}

PX6_EXPORT BOOL PX6_CALL px6_XORBuffers(const BYTE* a, const BYTE* b, BYTE* dst, DWORD byteCount) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body,
                               [&](OperationStatus& st) -> BOOL { return XORBuffers(a, b, dst, byteCount, st); });
}

// The in-place form of px6_CopyInvertedBuffer: the one buffer is both input and output.
PX6_EXPORT BOOL PX6_CALL px6_InvertBuffer(BYTE* buf, DWORD byteCount) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body,
                               [&](OperationStatus& st) -> BOOL { return InvertBuffer(buf, byteCount, st); });
}

PX6_EXPORT BOOL PX6_CALL px6_Crop1Bit(const BYTE* src, DWORD imageWidth, DWORD imageHeight, DWORD srcRowBytes,
                                      BYTE* dst, DWORD dstRowBytes, const RECT* rect) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        uint32_t left, top, w, h;
        // The null test has to stand first, because CropFromRect dereferences rect at once. The
        // four locals have values only after it returns true, so they must not be used on the
        // error path.
        if (!rect || !CropFromRect(rect, &left, &top, &w, &h)) return px::SetError(st, PX_ERR_BADARG);
        // The body takes dst straight after src and both row lengths at the end, while the export
        // keeps each row length beside its buffer.
        return Crop1Bit(src, dst, imageWidth, imageHeight, left, top, w, h, srcRowBytes, dstRowBytes, st);
    });
}

// The crop is described in whole bytes per pixel, so one export serves several formats: a 16-bit
// RGB pixel counts as 6. Images with less than a byte a pixel belong to px6_Crop1Bit.
PX6_EXPORT BOOL PX6_CALL px6_CropImage(const BYTE* src, DWORD imageWidth, DWORD imageHeight, DWORD srcRowBytes,
                                       BYTE* dst, DWORD dstRowBytes, const RECT* rect, DWORD bytesPerPixel) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        uint32_t left, top, w, h;
        if (!rect || !CropFromRect(rect, &left, &top, &w, &h)) return px::SetError(st, PX_ERR_BADARG);
        return CropImage(src, dst, imageWidth, imageHeight, bytesPerPixel, left, top, w, h, srcRowBytes, dstRowBytes,
                         st);
    });
}

// Takes no width or pixel format, only whole rows of rowBytes, so it suits packed and unpacked
// images alike. Note that rowBytes comes before height.
PX6_EXPORT BOOL PX6_CALL px6_VerticalFlipImage(BYTE* buf, DWORD rowBytes, DWORD height) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return VerticalFlipImage(buf, rowBytes, height, st);
    });
}

// Width is needed beside rowBytes because the last pixel of a row may lie inside a byte: 10 pixels
// fill one byte and two bits of the next, and the bits after them are padding, not image.
PX6_EXPORT BOOL PX6_CALL px6_FlipHorizontal1Bit(BYTE* buf, DWORD width, DWORD height, DWORD rowBytes) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return FlipHorizontal1Bit(buf, width, height, rowBytes, st);
    });
}

// ---- bit packing ----

PX6_EXPORT BOOL PX6_CALL px6_Pack8BitBuffer(const BYTE* src, DWORD width, DWORD height, DWORD srcRowBytes, BYTE* dst,
                                            DWORD bitsPerValue, BOOL rowAligned, DWORD dstRowBytes, DWORD /*reserved*/) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // BOOL is an int, so any nonzero rowAligned counts as true, 2 as well as 1. The last
        // argument of the export is ignored.
        return Pack8BitBuffer(src, width, height, srcRowBytes, dst, bitsPerValue, rowAligned != 0, dstRowBytes, st);
    });
}

// Has no rowAligned parameter, unlike px6_Pack8BitBuffer, so the caller can describe the packed
// rows only through srcRowBytes and bitsPerValue.
PX6_EXPORT BOOL PX6_CALL px6_UnpackBufferTo8Bit(const BYTE* src, DWORD width, DWORD height, DWORD srcRowBytes,
                                                DWORD bitsPerValue, BYTE* dst, DWORD dstRowBytes, DWORD /*reserved*/) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return UnpackBufferTo8Bit(src, width, height, srcRowBytes, bitsPerValue, dst, dstRowBytes, st);
    });
}

// Mask and image share width and height but have separate row lengths. Value is a single byte and
// no channel count is passed, so a multi-channel colour can't be given in one call.
PX6_EXPORT BOOL PX6_CALL px6_SetColorFrom1BitMask(const BYTE* mask, DWORD width, DWORD height, DWORD maskRowBytes,
                                                  BYTE* image, DWORD imageRowBytes, BYTE value, DWORD /*reserved*/) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return SetValueFrom1BitMask(mask, width, height, maskRowBytes, image, imageRowBytes, value, st);
    });
}

// ---- pixel-format and bit-depth conversions ----

PX6_EXPORT BOOL PX6_CALL px6_8BitToRGB(const BYTE* src, DWORD width, DWORD height, DWORD srcRowBytes, BYTE* dst,
                                       DWORD dstRowBytes, DWORD /*reserved*/, const RGBQUAD* palette, DWORD flags) {
    // The palette comes without an entry count. An 8-bit pixel can name 256 entries, so a shorter
    // table fits only when the pixel values stay below its length.
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return Convert8BitToRGB(src, width, height, srcRowBytes, dst, dstRowBytes, palette, flags, st);
    });
}

// Takes the same arguments as px6_8BitToRGB, but each output pixel needs four bytes: a row of 100
// pixels grows from 300 to 400, and dstRowBytes has to allow for that.
PX6_EXPORT BOOL PX6_CALL px6_8BitToRGBA(const BYTE* src, DWORD width, DWORD height, DWORD srcRowBytes, BYTE* dst,
                                        DWORD dstRowBytes, DWORD /*reserved*/, const RGBQUAD* palette, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return Convert8BitToRGBA(src, width, height, srcRowBytes, dst, dstRowBytes, palette, flags, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_RGBToRGBA(const BYTE* src, DWORD width, DWORD height, DWORD srcRowBytes, BYTE* dst,
                                       DWORD dstRowBytes, DWORD alpha) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // Only the low eight bits of alpha survive the cast: 255 stays 255, but 256 becomes 0 and
        // 300 becomes 44.
        return ExpandRGBToRGBA(src, width, height, srcRowBytes, dst, dstRowBytes, static_cast<uint8_t>(alpha), st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_RGB24ToRGB16(const BYTE* src, DWORD width, DWORD height, DWORD srcRowBytes, WORD* dst,
                                          DWORD dstRowBytes, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The output is typed as WORD for the caller but handed on as bytes, since dstRowBytes
        // counts bytes, not pixels: 100 pixels of 16 bits need 200.
        return PackRGB24To16(src, width, height, srcRowBytes, reinterpret_cast<uint8_t*>(dst), dstRowBytes, flags, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_Convert16bpcTo8bpc(const WORD* src, DWORD width, DWORD height, DWORD channels,
                                                DWORD bitsUsed, DWORD srcStride, BYTE* dst, DWORD dstRowBytes,
                                                DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The two paths use different arguments. With all 16 bits in use the samples are scaled
        // and flags matter; with any other value, 12 for example, they are shifted by a body that
        // gets bitsUsed but not flags. Odd values such as 0 or 17 also take the shift path.
        if (bitsUsed == 16)
            return ScaleSamples16To8(src, width, height, channels, srcStride, dst, dstRowBytes, flags, st);
        return ShiftSamples16To8(src, width, height, channels, bitsUsed, srcStride, dst, dstRowBytes, st);
    });
}

// The opposite of px6_Convert16bpcTo8bpc, but with no bitsUsed parameter, so the caller can't ask
// for a narrower range such as 12 bits. The last argument is ignored.
PX6_EXPORT BOOL PX6_CALL px6_Convert8bpcTo16bpc(const BYTE* src, DWORD width, DWORD height, DWORD channels,
                                                DWORD srcRowBytes, WORD* dst, DWORD dstStride, DWORD /*reserved*/) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return ScaleSamples8To16(src, width, height, channels, srcRowBytes, dst, dstStride, st);
    });
}

// Changes the caller's buffer itself, as there is no output argument; keep a copy if the old byte
// order is still needed.
PX6_EXPORT BOOL PX6_CALL px6_SwapByteOrderIn16bpcImage(WORD* buf, DWORD width, DWORD height, DWORD channels,
                                                       DWORD stride, DWORD /*reserved*/) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return SwapByteOrder16(buf, width, height, channels, stride, st);
    });
}

// Edits the buffer in place and takes no channel count, because a pixel is fixed at four samples.
// Flags choose between bytes and 16-bit words and are not passed on.
PX6_EXPORT BOOL PX6_CALL px6_RGBAToBGRA(void* buf, DWORD width, DWORD height, DWORD stride, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        return DispatchU8OrU16(flags, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return px::RunMember<CPXImgUtilT<T>>(
                st, [&](CPXImgUtilT<T>& u) { return u.SwapRGBAToBGRA(static_cast<T*>(buf), width, height, stride); });
        });
    });
}

// The three-sample version of px6_RGBAToBGRA. The two are not interchangeable: stepping through
// four-sample pixels three at a time would mix neighbouring pixels.
PX6_EXPORT BOOL PX6_CALL px6_RGBToBGR(void* buf, DWORD width, DWORD height, DWORD stride, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        return DispatchU8OrU16(flags, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return px::RunMember<CPXImgUtilT<T>>(
                st, [&](CPXImgUtilT<T>& u) { return u.SwapRGBToBGR(static_cast<T*>(buf), width, height, stride); });
        });
    });
}
