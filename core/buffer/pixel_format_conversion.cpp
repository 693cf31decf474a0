// Pixel-format and bit-depth conversions.
#include "core/buffer/pixel_format_conversion.h"

#include <cstring>

#include "core/buffer/buffer_checks.h"
#include "core/buffer/row_kernels.h"
#include "core/containers.h"
#include "core/img_util.h"
#include "core/progress.h"
#include "core/simd.h"
#include "core/row_loop.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"

namespace {

using SwapRowFn = void (*)(uint8_t*, uint32_t);
using CopySwapRowFn = void (*)(const uint8_t*, uint8_t*, uint32_t);

// The explicit SwapRowFn argument gives both kernels one pointer type, so the caller gets a plain
// function pointer that it can fetch once and reuse for every row of an image.
SwapRowFn PickSwap24() {
    return px::PickRowFn<SwapRowFn>(px::SimdKind::kRedBlueSwap, px::SwapRedBlue24RowSsse3, px::SwapRedBlue24RowScalar);
}
SwapRowFn PickSwap32() {
    return px::PickRowFn<SwapRowFn>(px::SimdKind::kRedBlueSwap, px::SwapRedBlue32RowSsse3, px::SwapRedBlue32RowScalar);
}
// The copying kernels take separate source and destination pointers, hence a pointer type of their
// own beside the in-place one.
CopySwapRowFn PickCopySwap24() {
    return px::PickRowFn<CopySwapRowFn>(px::SimdKind::kRedBlueSwap, px::CopySwapRedBlue24RowSsse3,
                                        px::CopySwapRedBlue24RowScalar);
}

// One row of palette indices to 3-byte pixels (BGR: blue first).
template <bool BGR>
void PaletteRowToRGB(const uint8_t* s, uint8_t* d, uint32_t width, const RGBQUAD* palette) {
    // The index is used unchecked, so the palette must have an entry for every value that occurs
    // in the row, which for arbitrary 8-bit data means all 256.
    for (uint32_t x = 0; x < width; ++x, d += 3) {
        const RGBQUAD& e = palette[s[x]];
        d[0] = BGR ? e.rgbBlue : e.rgbRed;
        d[1] = e.rgbGreen;
        d[2] = BGR ? e.rgbRed : e.rgbBlue;
    }
}

// The 4-byte counterpart of PaletteRowToRGB. Both switches are template arguments, so they are
// settled at compile time and cost no test per pixel.
template <bool BGR, bool Opaque>
void PaletteRowToRGBA(const uint8_t* s, uint8_t* d, uint32_t width, const RGBQUAD* palette) {
    for (uint32_t x = 0; x < width; ++x, d += 4) {
        const RGBQUAD& e = palette[s[x]];
        d[0] = BGR ? e.rgbBlue : e.rgbRed;
        d[1] = e.rgbGreen;
        d[2] = BGR ? e.rgbRed : e.rgbBlue;
        // Without Opaque the alpha is whatever rgbReserved holds. A palette that leaves that field
        // 0 therefore gives pixels with alpha 0, which is why callers can ask for a constant 255
        // instead.
        d[3] = Opaque ? 255 : e.rgbReserved;
    }
}

}  // namespace

namespace px {

// Works in place and leaves the middle byte alone, so it turns RGB into BGR and, run a second
// time, back again.
void SwapRedBlue24RowScalar(uint8_t* row, uint32_t pixelCount) {
    for (uint32_t x = 0; x < pixelCount; ++x, row += 3) {
        const uint8_t t = row[0];
        row[0] = row[2];
        row[2] = t;
    }
}

// The two rows must not be the same memory: dst[0] is written before src[0] is read, so in place
// the pixel 1 2 3 would become 3 2 3. SwapRedBlue24RowScalar is the in-place form.
void CopySwapRedBlue24RowScalar(const uint8_t* src, uint8_t* dst, uint32_t pixelCount) {
    for (uint32_t x = 0; x < pixelCount; ++x, src += 3, dst += 3) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
    }
}

// One 32-bit word per pixel.
void SwapRedBlue32RowScalar(uint8_t* row, uint32_t pixelCount) {
    for (uint32_t x = 0; x < pixelCount; ++x, row += 4) {
        uint32_t v;
        // Copying through memcpy lets the row start at any address; reading it through a uint32_t
        // pointer would require 4-byte alignment.
        std::memcpy(&v, row, 4);
        // Bytes 1 and 3 stay, bytes 0 and 2 trade places: 0xAABBCCDD keeps 0xAA00CC00, gains 0xBB
        // at the bottom and 0xDD at bit 16, and becomes 0xAADDCCBB. This relies on little-endian
        // words, where the low byte is the first in memory.
        v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
        std::memcpy(row, &v, 4);
    }
}

void ExpandRGBToRGBARowScalar(const uint8_t* src, uint8_t* dst, uint32_t pixelCount, uint8_t alpha) {
    // On a little-endian machine the top byte of the word is the fourth in memory, where the alpha
    // belongs.
    const uint32_t alphaWord = static_cast<uint32_t>(alpha) << 24;
    // The last pixel is left to the second loop because its word read would go one byte past the
    // row: with 4 pixels the row is 12 bytes, and a word at offset 9 would touch byte 12. Testing
    // x + 1 < pixelCount, not x < pixelCount - 1, keeps an empty row from wrapping to a huge
    // count.
    uint32_t x = 0;
    // Four source bytes per pixel are read while a whole word remains in the
    // row; the fourth is replaced by the alpha byte.
    for (; x + 1 < pixelCount; ++x, src += 3, dst += 4) {
        uint32_t v;
        std::memcpy(&v, src, 4);
        // The masked-off byte is the first byte of the next source pixel.
        v = (v & 0x00FFFFFFu) | alphaWord;
        std::memcpy(dst, &v, 4);
    }
    // Runs once for a non-empty row and not at all for an empty one.
    for (; x < pixelCount; ++x, src += 3, dst += 4) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = alpha;
    }
}

// The source is addressed as bytes, two per sample, so that the same memory can be read in either
// byte order, whatever that of the machine.
void Scale16To8RowScalar(const uint8_t* src, uint8_t* dst, uint32_t sampleCount, bool bigEndian) {
    if (bigEndian) {
        // Most significant byte first: the first byte is the result.
        for (uint32_t i = 0; i < sampleCount; ++i) dst[i] = src[2 * static_cast<size_t>(i)];
        return;
    }
    // sample / 257 rounded, one higher when low is more than 128 below high.
    for (uint32_t i = 0; i < sampleCount; ++i) {
        // The index is widened before it is used, since 2 * i would wrap in 32 bits from 2^31
        // samples on.
        const int low = src[2 * static_cast<size_t>(i)], high = src[2 * static_cast<size_t>(i) + 1];
        // A sample equals 257 * high + (low - high), so high is the quotient before rounding.
        // 0x0080 has a difference of 128 and gives 0, while 0x0081 has 129 and gives 1. The sum
        // cannot exceed 255, because with high at 255 the difference is never positive.
        dst[i] = static_cast<uint8_t>(high + (low - high > 128 ? 1 : 0));
    }
}

}  // namespace px

// ---- red/blue swaps ----

bool SwapRedBlue24SSE(uint8_t* row, uint32_t pixelCount, OperationStatus& st) {
    // The processor test comes before the argument test, so a NULL row is reported as
    // PX_ERR_NOSIMD when the kernel is unavailable. There is no scalar fallback here;
    // SwapRedBlue24 has one.
    if (!px::SimdAvailable(px::SimdKind::kRedBlueSwap)) return px::SetError(st, PX_ERR_NOSIMD);
    if (!row) return px::SetError(st, PX_ERR_BADARG);
    px::SwapRedBlue24RowSsse3(row, pixelCount);
    return true;
}

bool CopySwapRedBlue24SSE(const uint8_t* src, uint8_t* dst, uint32_t pixelCount, OperationStatus& st) {
    if (!px::SimdAvailable(px::SimdKind::kRedBlueSwap)) return px::SetError(st, PX_ERR_NOSIMD);
    if (!src || !dst) return px::SetError(st, PX_ERR_BADARG);
    px::CopySwapRedBlue24RowSsse3(src, dst, pixelCount);
    return true;
}

// Rows are taken as packed, width * 3 bytes with no padding between them. There is no status to
// report through, so a NULL buffer is simply ignored.
void SwapRedBlue24(uint8_t* buf, uint32_t width, uint32_t height) {
    if (!buf) return;
    const SwapRowFn swap = PickSwap24();
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    for (uint32_t y = 0; y < height; ++y) swap(buf + rowBytes * y, width);
}

void SwapRedBlue32(uint8_t* buf, uint32_t width, uint32_t height) {
    if (!buf) return;
    const SwapRowFn swap = PickSwap32();
    // The row size is a size_t so that the offset of a late row in a large image is not computed
    // in 32 bits.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (uint32_t y = 0; y < height; ++y) swap(buf + rowBytes * y, width);
}

// The kernel is looked up on each call; CopyRowsSwapRedBlue looks it up once for all its rows.
void CopyRowSwapRedBlue(const uint8_t* src, uint8_t* dst, uint32_t pixelCount) {
    if (!src || !dst) return;
    PickCopySwap24()(src, dst, pixelCount);
}

bool CopyRowsSwapRedBlue(const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t rows, uint32_t dstRowBytes,
                         bool srcIsBGR, bool srcIsBottomUp, uint32_t srcRowBytes, OperationStatus& st) {
    // An empty image is an error here, whereas SwapRedBlue24 accepts one and does nothing.
    if (width == 0 || rows == 0 || !src || !dst) return px::SetError(st, PX_ERR_BADARG);
    // Both row sizes must hold the row's pixels; nothing is ever written
    // past a destination row.
    if (!px::StrideCovers(srcRowBytes, width, 3) || !px::StrideCovers(dstRowBytes, width, 3))
        return px::SetError(st, PX_ERR_BADARG);
    // The destination is always filled bottom row first. A bottom-up source is therefore read in
    // order and a top-down one in reverse: with 3 rows, destination row 0 comes from source row 2.
    auto sourceRow = [&](uint32_t i) { return px::RowAt(src, srcRowBytes, srcIsBottomUp ? i : rows - 1 - i); };
    if (srcIsBGR) {
        // Copies as much as both rows can hold, padding included, and not just width * 3 bytes.
        // With source rows of 12 bytes and destination rows of 16, the last 4 bytes of each
        // destination row keep their old contents.
        const size_t n = srcRowBytes < dstRowBytes ? srcRowBytes : dstRowBytes;
        for (uint32_t i = 0; i < rows; ++i) std::memcpy(px::RowAt(dst, dstRowBytes, i), sourceRow(i), n);
        return true;
    }
    // The source is red first on this path, so the copy exchanges the outer bytes and the output
    // is blue first, as on the path above.
    const CopySwapRowFn copy = PickCopySwap24();
    for (uint32_t i = 0; i < rows; ++i) copy(sourceRow(i), px::RowAt(dst, dstRowBytes, i), width);
    return true;
}

template <typename T>
bool CPXImgUtilT<T>::SwapRGBToBGR(T* buf, uint32_t width, uint32_t height, uint32_t stride) {
    // The stride counts samples of T, not bytes, and must hold three per pixel.
    if (!buf || !px::StrideCovers(stride, width, 3)) return Fail(PX_ERR_BADARG);
    // The branch has to be resolved at compile time: the kernels take uint8_t pointers, so the
    // call would not compile for wider samples.
    if constexpr (sizeof(T) == 1) {
        const SwapRowFn swap = PickSwap24();
        for (uint32_t y = 0; y < height; ++y) swap(px::RowAt(buf, stride, y), width);
    } else {
        for (uint32_t y = 0; y < height; ++y) {
            T* p = px::RowAt(buf, stride, y);
            for (uint32_t x = 0; x < width; ++x, p += 3) {
                const T t = p[0];
                p[0] = p[2];
                p[2] = t;
            }
        }
    }
    return true;
}

template <typename T>
bool CPXImgUtilT<T>::SwapRGBAToBGRA(T* buf, uint32_t width, uint32_t height, uint32_t stride) {
    // Four samples per pixel; the fourth, the alpha, is left as it is by the swap below.
    if (!buf || !px::StrideCovers(stride, width, 4)) return Fail(PX_ERR_BADARG);
    if constexpr (sizeof(T) == 1) {
        const SwapRowFn swap = PickSwap32();
        for (uint32_t y = 0; y < height; ++y) swap(px::RowAt(buf, stride, y), width);
    } else {
        for (uint32_t y = 0; y < height; ++y) {
            T* p = px::RowAt(buf, stride, y);
            for (uint32_t x = 0; x < width; ++x, p += 4) {
                const T t = p[0];
                p[0] = p[2];
                p[2] = t;
            }
        }
    }
    return true;
}

// The two members are defined in a source file, so other translation units can link against them
// just for the sample types instantiated here.
#define PX_INSTANTIATE_SWAPS(T)                                                   \
    template bool CPXImgUtilT<T>::SwapRGBToBGR(T*, uint32_t, uint32_t, uint32_t); \
    template bool CPXImgUtilT<T>::SwapRGBAToBGRA(T*, uint32_t, uint32_t, uint32_t);
PX_FOR_EACH_INTEGER_SAMPLE_TYPE(PX_INSTANTIATE_SWAPS)
#undef PX_INSTANTIATE_SWAPS

// ---- palette and RGB expansions ----

bool Convert8BitToRGB(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcRowBytes, uint8_t* dst,
                      uint32_t dstRowBytes, const RGBQUAD* palette, uint32_t flags, OperationStatus& st) {
    OperationScope scope;
    if (!src || !dst || !palette) return px::SetError(st, PX_ERR_BADARG);
    if (!px::StrideCovers(srcRowBytes, width, 1) || !px::StrideCovers(dstRowBytes, width, 3))
        return px::SetError(st, PX_ERR_BADARG);
    // The flag is tested once per image, and the chosen instantiation then serves every row.
    auto row = (flags & kPaletteToBGR) ? PaletteRowToRGB<true> : PaletteRowToRGB<false>;
    return px::ForEachRow(height, st, [&](uint32_t y) {
        row(px::RowAt(src, srcRowBytes, y), px::RowAt(dst, dstRowBytes, y), width, palette);
    });
}

bool Convert8BitToRGBA(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcRowBytes, uint8_t* dst,
                       uint32_t dstRowBytes, const RGBQUAD* palette, uint32_t flags, OperationStatus& st) {
    OperationScope scope;
    if (!src || !dst || !palette) return px::SetError(st, PX_ERR_BADARG);
    if (!px::StrideCovers(srcRowBytes, width, 1) || !px::StrideCovers(dstRowBytes, width, 4))
        return px::SetError(st, PX_ERR_BADARG);
    void (*row)(const uint8_t*, uint8_t*, uint32_t, const RGBQUAD*);
    // Converting to bool turns any nonzero mask result into true, whichever bit the flag occupies.
    const bool bgr = flags & kPaletteToBGR, opaque = flags & kPaletteOpaqueAlpha;
    if (bgr)
        row = opaque ? PaletteRowToRGBA<true, true> : PaletteRowToRGBA<true, false>;
    else
        row = opaque ? PaletteRowToRGBA<false, true> : PaletteRowToRGBA<false, false>;
    return px::ForEachRow(height, st, [&](uint32_t y) {
        row(px::RowAt(src, srcRowBytes, y), px::RowAt(dst, dstRowBytes, y), width, palette);
    });
}

bool Convert1BitToRGB(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcRowBytes, const RGBQUAD* palette,
                      uint8_t* dst, uint32_t dstRowBytes, OperationStatus& st) {
    OperationScope scope;
    if (!src || !dst || !palette) return px::SetError(st, PX_ERR_BADARG);
    if (srcRowBytes < px::PackedRowBytes(width, 1) || !px::StrideCovers(dstRowBytes, width, 3))
        return px::SetError(st, PX_ERR_BADARG);
    // Each row is first unpacked to one index byte per pixel, so that the 8-bit palette expander
    // can do the rest. One scratch row is reused for the whole image.
    PXArray<uint8_t> scratch;
    // Width 0 is tested before the allocation and reports code 0, so an empty image is not
    // mistaken for a lack of memory.
    if (width == 0 || !scratch.Resize(width)) return px::SetError(st, width == 0 ? 0 : PX_ERR_OUTOFMEMORY);
    uint8_t* indices = scratch.Data();
    for (uint32_t y = 0; y < height; ++y) {
        // SetError passes on the code of the unpacking and is false for a failure, which ends the
        // loop; rows already converted stay in dst.
        if (!px::SetError(st, UnpackRowTo8Bit(px::RowAt(src, srcRowBytes, y), width, 1, indices))) return false;
        // The output is red first; this conversion has no flag for the other order.
        PaletteRowToRGB<false>(indices, px::RowAt(dst, dstRowBytes, y), width, palette);
    }
    return true;
}

bool ExpandRGBToRGBA(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcRowBytes, uint8_t* dst,
                     uint32_t dstRowBytes, uint8_t alpha, OperationStatus& st) {
    OperationScope scope;
    if (!src || !dst) return px::SetError(st, PX_ERR_BADARG);
    if (!px::StrideCovers(srcRowBytes, width, 3) || !px::StrideCovers(dstRowBytes, width, 4))
        return px::SetError(st, PX_ERR_BADARG);
    // The scalar, SSSE3 and streaming kernels share this signature, so the row loop below is the
    // same for all three.
    void (*row)(const uint8_t*, uint8_t*, uint32_t, uint8_t) = px::ExpandRGBToRGBARowScalar;
    bool streaming = false;
    if (px::SimdAvailable(px::SimdKind::kRedBlueSwap)) {
        // Large outputs whose rows all start on 4-byte boundaries bypass the
        // caches.
        streaming = static_cast<uint64_t>(width) * 4 * height >= px::kStreamingStoreBytes &&
                    (reinterpret_cast<uintptr_t>(dst) & 3) == 0 && (dstRowBytes & 3) == 0;
        row = streaming ? px::ExpandRGBToRGBARowSsse3Streaming : px::ExpandRGBToRGBARowSsse3;
    }
    // The result is held back, not returned at once, because the fence must still follow the last
    // row.
    const bool done = px::ForEachRow(height, st, [&](uint32_t y) {
        row(px::RowAt(src, srcRowBytes, y), px::RowAt(dst, dstRowBytes, y), width, alpha);
    });
    // Streaming stores are weakly ordered, so without the fence another thread could be told the
    // image is ready before it sees the pixels. It is issued even when the row loop returned
    // false, as some rows may have been written.
    if (streaming) px::StreamingStoreFence();
    return done;
}

bool PackRGB24To16(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcRowBytes, uint8_t* dst,
                   uint32_t dstRowBytes, uint32_t flags, OperationStatus& st) {
    OperationScope scope;
    if (!src || !dst) return px::SetError(st, PX_ERR_BADARG);
    if (!px::StrideCovers(srcRowBytes, width, 3) || !px::StrideCovers(dstRowBytes, width, 2))
        return px::SetError(st, PX_ERR_BADARG);
    const bool is555 = flags & kPack555;
    // The extra bit applies to 5-5-5 pixels alone. In 5-6-5 the top bit belongs to red, so
    // kPack555TopBit is ignored there.
    const uint16_t topBit = (is555 && (flags & kPack555TopBit)) ? 0x8000 : 0;
    return px::ForEachRow(height, st, [&](uint32_t y) {
        const uint8_t* s = px::RowAt(src, srcRowBytes, y);
        uint8_t* d = px::RowAt(dst, dstRowBytes, y);
        for (uint32_t x = 0; x < width; ++x, s += 3, d += 2) {
            const uint32_t r = s[0], g = s[1], b = s[2];
            // Low bits are dropped, not rounded. For r 255, g 128, b 8 the 5-6-5 form is 0xF800 |
            // 0x0400 | 0x0001 = 0xFC01, and the 5-5-5 form is 0x7C00 | 0x0200 | 0x0001 = 0x7E01,
            // or 0xFE01 with the top bit.
            const uint16_t v = is555 ? static_cast<uint16_t>(((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3) | topBit)
                                     : static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
            // Stored in the machine's byte order; memcpy allows a destination row at an odd
            // address.
            std::memcpy(d, &v, 2);
        }
    });
}

// ---- bit depths ----

bool ScaleSamples16To8(const uint16_t* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride,
                       uint8_t* dst, uint32_t dstRowBytes, uint32_t flags, OperationStatus& st) {
    OperationScope scope;
    // The casts let pointers to different sample types be compared; converting an image onto
    // itself is refused.
    if (!src || !dst || static_cast<const void*>(src) == static_cast<const void*>(dst))
        return px::SetError(st, PX_ERR_BADARG);
    if (!px::StrideCovers(srcStride, width, channels) || !px::StrideCovers(dstRowBytes, width, channels))
        return px::SetError(st, PX_ERR_BADARG);
    // Rows of width * channels samples; the check above keeps the count
    // within 32 bits.
    const uint32_t n = width * channels;
    const bool bigEndian = flags & kSamplesBigEndian;
    const auto row = px::PickRowFn(px::SimdKind::kSse2Rows, px::Scale16To8RowSse2, px::Scale16To8RowScalar);
    // RowAt steps the source in 16-bit samples and the destination in bytes. The cast to bytes
    // comes after that step, so the source stride must not be doubled.
    for (uint32_t y = 0; y < height; ++y)
        row(reinterpret_cast<const uint8_t*>(px::RowAt(src, srcStride, y)), px::RowAt(dst, dstRowBytes, y), n,
            bigEndian);
    return true;
}

bool ShiftSamples16To8(const uint16_t* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t bitsUsed,
                       uint32_t srcStride, uint8_t* dst, uint32_t dstRowBytes, OperationStatus& st) {
    OperationScope scope;
    // Keeps the shift below between 1 and 8. A value under 8 would wrap the unsigned subtraction.
    if (bitsUsed < 9 || bitsUsed > 16) return px::SetError(st, PX_ERR_BADARG);
    if (!src || !dst || static_cast<const void*>(src) == static_cast<const void*>(dst))
        return px::SetError(st, PX_ERR_BADARG);
    if (!px::StrideCovers(srcStride, width, channels) || !px::StrideCovers(dstRowBytes, width, channels))
        return px::SetError(st, PX_ERR_BADARG);
    const size_t n = static_cast<size_t>(width) * channels;
    const uint32_t shift = bitsUsed - 8;
    for (uint32_t y = 0; y < height; ++y) {
        const uint16_t* s = px::RowAt(src, srcStride, y);
        uint8_t* d = px::RowAt(dst, dstRowBytes, y);
        // With 12 bits used the shift is 4, so 4095 becomes 255 and 4079 becomes 254. Samples are
        // expected to stay within bitsUsed bits: nothing is clamped, and 4096 would shift to 256
        // and be stored as 0.
        for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(s[i] >> shift);
    }
    return true;
}

bool ScaleSamples8To16(const uint8_t* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcRowBytes,
                       uint16_t* dst, uint32_t dstStride, OperationStatus& st) {
    OperationScope scope;
    if (!src || !dst || static_cast<const void*>(src) == static_cast<const void*>(dst))
        return px::SetError(st, PX_ERR_BADARG);
    if (!px::StrideCovers(srcRowBytes, width, channels) || !px::StrideCovers(dstStride, width, channels))
        return px::SetError(st, PX_ERR_BADARG);
    const size_t n = static_cast<size_t>(width) * channels;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* s = px::RowAt(src, srcRowBytes, y);
        uint16_t* d = px::RowAt(dst, dstStride, y);
        // Multiplying by 257 repeats the byte in both halves: 0 stays 0, 128 becomes 0x8080 and
        // 255 becomes 65535, so the full range is reached. As both halves are equal,
        // ScaleSamples16To8 returns the original byte with either byte order.
        for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint16_t>(s[i] * 257u);
    }
    return true;
}

bool SwapByteOrder16(uint16_t* buf, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                     OperationStatus& st) {
    if (!buf) return px::SetError(st, PX_ERR_BADARG);
    if (!px::StrideCovers(stride, width, channels)) return px::SetError(st, PX_ERR_BADARG);
    const size_t n = static_cast<size_t>(width) * channels;
    for (uint32_t y = 0; y < height; ++y) {
        uint16_t* p = px::RowAt(buf, stride, y);
        // The sample is promoted to int before the shift, so the cast has to cut off the excess:
        // 0x1234 gives 0x123400 | 0x12, stored as 0x3412. A second call restores the original.
        for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint16_t>((p[i] << 8) | (p[i] >> 8));
    }
    return true;
}
