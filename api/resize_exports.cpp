// Exports of the resizes: argument plumbing into geometry/resize/.
#include "api/export_path.h"
#include "core/sample_type.h"
#include "geometry/resize/resize_image.h"
#include "px6.h"

// The resize object, not the export, holds the operation depth.
PX6_EXPORT BOOL PX6_CALL px6_ResizeImage(const void* srcData, DWORD srcWidth, DWORD srcHeight, DWORD srcStride,
                                         void* dstData, DWORD dstWidth, DWORD dstHeight, DWORD dstStride,
                                         DWORD channels, DWORD method, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The sample type is chosen at run time from flags: the dispatcher calls this generic
        // lambda with a tag whose type becomes T, so the resize is compiled for each type it can
        // choose. The void pointers get their element type here, and the same flags still go on to
        // the resize.
        return px::DispatchSampleType(flags, [&](auto tag) {
            using T = typename decltype(tag)::type;
            // The parameter order differs from the export's: channels sits between the destination
            // pointer and its size, and both strides come after the sizes.
            return px::ResizeImageTyped<T>(static_cast<const T*>(srcData), srcWidth, srcHeight,
                                           static_cast<T*>(dstData), channels, dstWidth, dstHeight, srcStride,
                                           dstStride, method, flags, st)
                       ? TRUE
                       : FALSE;
        });
    });
}

// ---- 1-bit and palette images ----
// The routines and resize objects hold the operation depth themselves.

#include "core/palette_table.h"
#include "geometry/resize/bilinear_resize.h"
#include "geometry/resize/filter_resize.h"
#include "geometry/resize/one_bit_resize.h"
#include "geometry/resize/palette_resize.h"
#include "geometry/resize/simple_resize.h"

namespace {

// Rounds up to whole bytes: 8 pixels give 15 / 8 = 1 byte and 9 give 16 / 8 = 2. The width is
// widened before 7 is added, since a 32-bit sum would wrap for widths near the top of the range.
uint64_t PackedBytes(DWORD width) { return (static_cast<uint64_t>(width) + 7) / 8; }

// The filtered path of the 1-bit and palette exports: strides must hold
// their rows (the source in its packed or index form, the destination in
// channels bytes a pixel).
bool FilterResize1BitOrPalette(const BYTE* src, DWORD srcWidth, DWORD srcHeight, DWORD srcStride, uint64_t srcRowBytes,
                   BYTE* dst, DWORD dstWidth, DWORD dstHeight, DWORD dstStride, uint32_t channels, DWORD method,
                   const RGBQUAD* palette, DWORD flags, uint32_t inputKind, OperationStatus& st) {
    // A 1-bit source 10 pixels wide needs 2 bytes a row, so a stride of 1 fails; a destination of
    // 100 pixels in 3 channels needs 300. The product is formed in 64 bits because 3 times
    // 2,000,000,000 would wrap in 32 and let a short stride through.
    if (srcStride < srcRowBytes || dstStride < static_cast<uint64_t>(channels) * dstWidth)
        return px::SetError(st, PX_ERR_BADARG);
    px::CPXFilterResize resize;
    // The outcome is read from the object's error word afterwards, and px::SetError both records
    // it and supplies the BOOL. The palette is null for 1-bit input, with inputKind telling the
    // resize how to read the source.
    resize.Resize(src, srcWidth, srcHeight, dst, dstWidth, dstHeight, channels, method, srcStride, dstStride, palette,
                  flags, inputKind);
    return px::SetError(st, resize.error);
}

}  // namespace

PX6_EXPORT BOOL PX6_CALL px6_ResizeImage1(const BYTE* src, DWORD srcWidth, DWORD srcHeight, DWORD srcStride,
                                          BYTE* dst, DWORD dstWidth, DWORD dstHeight, DWORD dstStride,
                                          DWORD threshold, DWORD method, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The two methods use different arguments: the box path takes threshold and ignores flags,
        // the bilinear path takes flags and ignores threshold. Other methods are refused.
        if (method == px::kResizeBox)
            return px::AreaResize1Bit(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride,
                                      threshold, st);
        if (method != px::kResizeBilinear) return px::SetError(st, PX_ERR_BADARG);
        // The view type takes a non-const pointer, hence the cast; the source is handed over as
        // the input view and must stay unmodified. The fourth argument is 0 for these 1-bit views
        // and 1 for the index-byte views in px6_ResizeImage8.
        auto in = px::MakeView<unsigned char>(const_cast<BYTE*>(src), srcWidth, srcHeight, 0, srcStride);
        auto out = px::MakeView<unsigned char>(dst, dstWidth, dstHeight, 0, dstStride);
        px::CPXImgResizeBilinearT<unsigned char> resize;
        resize.ResizeOneBit(&in, &out, flags);
        return px::SetError(st, resize.error);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_ResizeImage1To8Gray(const BYTE* src, DWORD srcWidth, DWORD srcHeight, DWORD srcStride,
                                                 BYTE* dst, DWORD dstWidth, DWORD dstHeight, DWORD dstStride,
                                                 DWORD method, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The filters are recognised as a range, so the box and bilinear constants must lie above
        // px::kFilterCatmullRom, or their branches below would never be reached. The output has
        // one channel, so a destination row needs dstWidth bytes.
        if (method <= px::kFilterCatmullRom)
            return FilterResize1BitOrPalette(src, srcWidth, srcHeight, srcStride, PackedBytes(srcWidth), dst, dstWidth, dstHeight,
                                 dstStride, 1, method, nullptr, flags, px::kFilterInputOneBit, st);
        if (method == px::kResizeBox)
            return px::AreaResize1BitTo8Gray(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride,
                                             flags, st);
        if (method == px::kResizeBilinear)
            return px::BilinearResize1BitTo8Gray(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight,
                                                 dstStride, flags, st);
        return px::SetError(st, PX_ERR_BADARG);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_ResizeImage8(const BYTE* src, DWORD srcWidth, DWORD srcHeight, DWORD srcStride,
                                          BYTE* dst, DWORD dstWidth, DWORD dstHeight, DWORD dstStride,
                                          const RGBQUAD* palette, DWORD colourCount, DWORD method, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The result is still an index image, so box and bilinear get the palette and colourCount
        // to work on colours and must end in an index again. Neither receives flags.
        if (method == px::kResizeBox)
            return px::AreaResizePalette(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride,
                                         palette, colourCount, st);
        if (method == px::kResizeBilinear)
            return px::BilinearResizePalette(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight,
                                             dstStride, palette, colourCount, st);
        // The nearest path gets no palette or colourCount and is the only one here that uses
        // flags. Anything that reaches this test with another method is refused before the views
        // are made.
        if (method != px::kResizeNearest) return px::SetError(st, PX_ERR_BADARG);
        auto in = px::MakeView<unsigned char>(const_cast<BYTE*>(src), srcWidth, srcHeight, 1, srcStride);
        auto out = px::MakeView<unsigned char>(dst, dstWidth, dstHeight, 1, dstStride);
        px::CPXSimpleResize<unsigned char> resize;
        resize.Resize(&in, &out, flags);
        return px::SetError(st, resize.error);
    });
}

// The caller's palette is taken to hold an entry for every index byte.
PX6_EXPORT BOOL PX6_CALL px6_ResizeImage8To24(const BYTE* src, DWORD srcWidth, DWORD srcHeight, DWORD srcStride,
                                              BYTE* dst, DWORD dstWidth, DWORD dstHeight, DWORD dstStride,
                                              const RGBQUAD* palette, DWORD method, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // Bit 0 of flags chooses the output byte order for the box and bilinear paths. The
        // filtered path is given the whole flags word instead.
        const bool bgr = flags & 1;
        if (method <= px::kFilterCatmullRom) {
            // The shared filter helper also serves 1-bit input, where a null palette is normal, so
            // it cannot make this test itself.
            if (!palette) return px::SetError(st, PX_ERR_BADARG);
            // An index image has one byte a pixel, so srcWidth doubles as the source row size.
            // With 3 output channels a 100 pixel wide result needs a dstStride of at least 300.
            return FilterResize1BitOrPalette(src, srcWidth, srcHeight, srcStride, srcWidth, dst, dstWidth, dstHeight, dstStride, 3,
                                 method, palette, flags, px::kFilterInputPalette, st);
        }
        // There is no colourCount argument, so 256 is passed, covering the index values 0 to 255;
        // a shorter palette would be read past its end.
        if (method == px::kResizeBox)
            return px::AreaResizePaletteTo24(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride,
                                             palette, 256, bgr, st);
        if (method == px::kResizeBilinear)
            return px::BilinearResizePaletteTo24(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight,
                                                 dstStride, palette, 256, bgr, st);
        return px::SetError(st, PX_ERR_BADARG);
    });
}

// ---- masked resizes and Scale2x ----

#include "geometry/resize/masked_resize.h"
#include "geometry/resize/scale2x.h"

PX6_EXPORT BOOL PX6_CALL px6_Resize8Masked(const BYTE* src, DWORD srcWidth, DWORD srcHeight, DWORD srcStride,
                                           BYTE* dst, DWORD dstWidth, DWORD dstHeight, DWORD dstStride,
                                           const RGBQUAD* palette, DWORD colourCount, DWORD maskIndex) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The routine takes the destination size before the source size, the reverse of the
        // export. All four are DWORDs, so passing them in the export's order would compile and
        // turn an enlargement into a reduction.
        return px::ResizePaletteMasked(dstWidth, dstHeight, srcWidth, srcHeight, src, colourCount, palette, dst,
                                       srcStride, dstStride, maskIndex, st);
    });
}

// A failure records its code and returns FALSE.
PX6_EXPORT BOOL PX6_CALL px6_ResizeImageMasked(const BYTE* src, DWORD srcWidth, DWORD srcHeight, DWORD srcStride,
                                               BYTE* dst, DWORD dstWidth, DWORD dstHeight, DWORD dstStride,
                                               DWORD maskColour, DWORD channels, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // Bit 3 of flags selects the separable routine, but just for 3-channel images: flags 9
        // with 3 channels goes there, since 9 & 8 is 8, while flags 9 with 4 channels takes the
        // general path. The separable routine receives neither channels nor flags, so other flag
        // bits have no effect on it.
        if ((flags & 8) && channels == 3)
            return px::ResizeImageMaskedSeparable(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight,
                                                  dstStride, maskColour, st);
        return px::ResizeImageMasked(src, srcWidth, srcHeight, dst, dstWidth, dstHeight, srcStride, dstStride,
                                     maskColour, channels, flags, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_ResizeScale2X(const BYTE* src, DWORD width, DWORD height, DWORD srcStride,
                                           DWORD bytesPerPixel, BYTE* dst, DWORD dstStride, DWORD reserved) {
    (void)reserved;
    // The destination's size is not an argument because Scale2x doubles both sides: a 10 by 5
    // source gives 20 by 10, and at 3 bytes a pixel each output row fills 60 bytes. The caller
    // must provide that room. No px::Depth value is passed, so the wrapper's default applies.
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        return px::ScaleImage2X(src, width, height, srcStride, bytesPerPixel, dst, dstStride, st);
    });
}

// ---- packed DIBs ----

#include "geometry/resize/dib_resize.h"

// A failure records its code, leaves *result NULL and returns FALSE.
PX6_EXPORT BOOL PX6_CALL px6_ResizeDIB(const BITMAPINFOHEADER* dib, DWORD newWidth, DWORD newHeight, HGLOBAL* result,
                                       DWORD method, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The new DIB can reach the caller only through result, so without it there is no point in
        // starting. The dib pointer and the new size are left to px::ResizeDib.
        if (!result) return px::SetError(st, PX_ERR_BADARG);
        return px::ResizeDib(dib, newWidth, newHeight, result, method, flags, st);
    });
}
