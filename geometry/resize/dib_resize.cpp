/*
 * Resizes a packed, uncompressed DIB: the header is checked, both row strides are worked out, a
 * blank DIB of the same depth and palette is allocated, and the two pixel areas go to the resizer
 * for the bit count. A Plane carries those areas to the helpers, which pick a resizer by method.
 * Four-bit images pass through byte buffers and then share the 8-bit path. Resizer errors end up
 * in the caller's OperationStatus, and ResizeDib owns the new block until its last step hands it
 * over.
 */
#include "geometry/resize/dib_resize.h"

#include <cstring>
#include <vector>

#include "core/buffer/bit_packing.h"
#include "core/buffer/row_ops.h"
#include "core/dib/dib_builders.h"
#include "core/dib/dib_layout.h"
#include "core/img_buf.h"
#include "geometry/resize/bicubic_resize.h"
#include "geometry/resize/bilinear_resize.h"
#include "geometry/resize/decimate.h"
#include "geometry/resize/filter_resize.h"
#include "geometry/resize/one_bit_resize.h"
#include "geometry/resize/palette_resize.h"
#include "geometry/resize/resize_image.h"
#include "geometry/resize/simple_resize.h"
#include "px6.h"

namespace px {

namespace {

// Takes the outcome from the resizer's error field, not from the bool that Resize returns. It is
// separate from Run because CPXImgFilterResizeT needs a constructor argument and cannot be
// default-built.
template <typename Resizer>
bool RunOn(Resizer& resizer, CPXImgBufExtern<unsigned char>& src, CPXImgBufExtern<unsigned char>& dst,
           uint32_t flags, OperationStatus& st) {
    resizer.Resize(&src, &dst, flags);
    return SetError(st, resizer.error);
}

template <typename Resizer>
bool Run(CPXImgBufExtern<unsigned char>& src, CPXImgBufExtern<unsigned char>& dst, uint32_t flags,
         OperationStatus& st) {
    Resizer resizer;
    return RunOn(resizer, src, dst, flags, st);
}

// Borrowed pixel areas of one resize. Widths are in pixels and strides in bytes.
struct Plane {
    const uint8_t* src;
    uint32_t srcWidth, srcHeight, srcStride;
    uint8_t* dst;
    uint32_t dstWidth, dstHeight, dstStride;
};

// Indices are labels, so averaging them as numbers would give unrelated colours. Nearest therefore
// treats them as plain one-channel samples without the palette, while the blending routes are
// given the palette and its colour count. Methods without a branch here, such as bicubic and the
// filter kinds, end in the bilinear palette resize.
bool ResizeIndices(const Plane& p, const RGBQUAD* palette, uint32_t colours, uint32_t method, bool shrinking,
                   uint32_t flags, OperationStatus& st) {
    if (method == kResizeNearest) {
        auto in = MakeView<unsigned char>(const_cast<uint8_t*>(p.src), p.srcWidth, p.srcHeight, 1, p.srcStride);
        auto out = MakeView<unsigned char>(p.dst, p.dstWidth, p.dstHeight, 1, p.dstStride);
        return Run<CPXSimpleResize<unsigned char>>(in, out, flags, st);
    }
    if ((method == kResizeBox || method == kResizeArea) && shrinking)
        return AreaResizePalette(p.src, p.srcWidth, p.srcHeight, p.srcStride, p.dst, p.dstWidth, p.dstHeight,
                                 p.dstStride, palette, colours, st);
    return BilinearResizePalette(p.src, p.srcWidth, p.srcHeight, p.srcStride, p.dst, p.dstWidth, p.dstHeight,
                                 p.dstStride, palette, colours, st);
}

bool ResizeColour(const Plane& p, uint32_t channels, uint32_t method, bool shrinking, uint32_t flags,
                  OperationStatus& st) {
    auto in = MakeView<unsigned char>(const_cast<uint8_t*>(p.src), p.srcWidth, p.srcHeight, channels, p.srcStride);
    auto out = MakeView<unsigned char>(p.dst, p.dstWidth, p.dstHeight, channels, p.dstStride);
    // The method number doubles as the kernel kind, so kFilterCatmullRom (13) has to stay the
    // highest kind for this range test to hold.
    if (method <= kFilterCatmullRom) {
        CPXImgFilterResizeT resizer(method);
        return RunOn(resizer, in, out, flags, st);
    }
    if (method == kResizeBicubic) return Run<CPXBicubicResizeT<unsigned char>>(in, out, flags, st);
    if (method == kResizeBox && shrinking) return Run<CPXImgDecimateT<unsigned char>>(in, out, flags, st);
    if (method == kResizeArea && shrinking) return Run<CPXImgDecimateExT<unsigned char>>(in, out, flags, st);
    if (method == kResizeNearest) return Run<CPXSimpleResize<unsigned char>>(in, out, flags, st);
    // Also reached by box and area when either side does not shrink, and by method numbers not
    // matched above.
    return Run<CPXImgResizeBilinearT<unsigned char>>(in, out, flags, st);
}

// Widens the nibbles to one index a byte, resizes those as 8-bit indices and packs the result back
// to 4 bits.
bool ResizeFourBit(const Plane& p, const RGBQUAD* palette, uint32_t colours, uint32_t method, bool shrinking,
                   uint32_t flags, OperationStatus& st) {
    std::vector<uint8_t> in, out;
    try {
        // The product is formed in size_t, since two 32-bit sides can exceed 32 bits.
        in.resize(static_cast<size_t>(p.srcWidth) * p.srcHeight);
        out.resize(static_cast<size_t>(p.dstWidth) * p.dstHeight);
    } catch (...) {
        return SetError(st, PX_ERR_OUTOFMEMORY);
    }
    for (uint32_t y = 0; y < p.srcHeight; ++y)
        if (!SetError(st, UnpackRowTo8Bit(p.src + static_cast<size_t>(y) * p.srcStride, p.srcWidth, 4,
                                          in.data() + static_cast<size_t>(y) * p.srcWidth)))
            return false;
    // The byte buffers have no row padding, so their strides equal their widths; the padded DIB
    // strides matter only when unpacking and packing.
    const Plane bytes{in.data(), p.srcWidth, p.srcHeight, p.srcWidth, out.data(), p.dstWidth, p.dstHeight, p.dstWidth};
    if (!ResizeIndices(bytes, palette, colours, method, shrinking, flags, st)) return false;
    return Pack8BitBuffer(out.data(), p.dstWidth, p.dstHeight, p.dstWidth, p.dst, 4, true, p.dstStride, st);
}

// Row bytes of a DIB row, false when they do not fit 32 bits.
bool DibRowBytes(uint32_t width, uint32_t bits, uint32_t* rowBytes) {
    // DIB rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // = 4 units, 16 bytes. The product is 64-bit so that a large width cannot wrap before the
    // range check.
    const uint64_t b = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    if (b > 0xFFFFFFFFull) return false;
    *rowBytes = static_cast<uint32_t>(b);
    return true;
}

}  // namespace

bool ResizeDib(const BITMAPINFOHEADER* dib, uint32_t newWidth, uint32_t newHeight, HGLOBAL* result, uint32_t method,
               uint32_t flags, OperationStatus& st) {
    *result = nullptr;
    BITMAPINFOHEADER h;
    if (!LoadDibHeader(dib, &h) || h.biCompression != BI_RGB) return SetError(st, PX_ERR_BADARG);
    const uint32_t bits = h.biBitCount;
    if (h.biWidth <= 0 || h.biHeight == 0) return SetError(st, PX_ERR_BADARG);
    const auto srcWidth = static_cast<uint32_t>(h.biWidth);
    const bool topDown = h.biHeight < 0;
    // Subtracting from unsigned zero gives the magnitude even for the most negative height, where
    // negating the signed value would overflow. A height of -480 gives 480.
    const uint32_t srcHeight = topDown ? 0u - static_cast<uint32_t>(h.biHeight) : static_cast<uint32_t>(h.biHeight);
    const uint8_t* srcBits = GetDIBPixelStart(st, dib);
    if (!srcBits) return false;
    const RGBQUAD* palette = nullptr;
    uint32_t colours = 0;
    // Up to 8 bits the colour table directly follows the 40-byte header; deeper images keep a null
    // palette and zero colours. More than 256 entries could not be addressed by a byte index.
    if (bits <= 8) {
        colours = DibTableEntries(h);
        palette = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(dib) + sizeof(BITMAPINFOHEADER));
        if (colours > 256) return SetError(st, PX_ERR_BADARG);
    }
    uint32_t srcRowBytes, dstRowBytes;
    if (!DibRowBytes(srcWidth, bits, &srcRowBytes) || !DibRowBytes(newWidth, bits, &dstRowBytes))
        return SetError(st, PX_ERR_BADARG);
    // Only the success of the size computation is used here, to stop before allocating.
    if (!GetDIBSize(st, newWidth, newHeight, bits, colours)) return false;
    HGLOBAL block = CreateBlankDIB(st, newWidth, newHeight, bits, palette, colours);
    if (!block) return false;
    auto* newDib = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    uint8_t* dstBits = newDib ? GetDIBPixelStart(st, newDib) : nullptr;
    bool ok = dstBits != nullptr;
    if (!newDib) SetError(st, PX_ERR_OUTOFMEMORY);
    if (ok) {
        // The block was created with a positive height, so the sign is put back here. Pixel rows
        // need no flipping because both images use the same row order.
        if (topDown) newDib->biHeight = -static_cast<LONG>(newHeight);
        // Both sides must be strictly smaller: 100 x 100 to 50 x 100 does not count as shrinking.
        const bool shrinking = srcWidth > newWidth && srcHeight > newHeight;
        const Plane p{srcBits, srcWidth, srcHeight, srcRowBytes, dstBits, newWidth, newHeight, dstRowBytes};
        switch (bits) {
            case 1:
                if ((method == kResizeBox || method == kResizeArea) && shrinking) {
                    ok = AreaResize1Bit(p.src, p.srcWidth, p.srcHeight, p.srcStride, p.dst, p.dstWidth, p.dstHeight,
                                        p.dstStride, 128, st);
                } else {
                    // Packed 1-bit rows are described by a channel count of 0, unlike byte
                    // indices, which use 1. Methods other than a shrinking box or area all come
                    // here.
                    auto in = MakeView<unsigned char>(const_cast<uint8_t*>(p.src), srcWidth, srcHeight, 0, srcRowBytes);
                    auto out = MakeView<unsigned char>(dstBits, newWidth, newHeight, 0, dstRowBytes);
                    CPXImgResizeBilinearT<unsigned char> resizer;
                    resizer.ResizeOneBit(&in, &out, flags);
                    ok = SetError(st, resizer.error);
                }
                break;
            case 4: ok = ResizeFourBit(p, palette, colours, method, shrinking, flags, st); break;
            case 8: ok = ResizeIndices(p, palette, colours, method, shrinking, flags, st); break;
            case 24:
            case 32: ok = ResizeColour(p, bits / 8, method, shrinking, flags, st); break;
            // The block already exists at this point, so an unsupported depth must leave through
            // the cleanup below and not return directly.
            default: ok = SetError(st, PX_ERR_BADARG); break;
        }
    }
    // The lock is released before the block is either freed or handed to the caller.
    if (newDib) GlobalUnlock(block);
    if (!ok) {
        GlobalFree(block);
        return false;
    }
    *result = block;
    return true;
}

}  // namespace px
