/*
 * Removes interlacing from byte images in place, or extracts one field into a separate buffer.
 * Both entry points first pass ImageUsable, which also yields the packed row length, so padding
 * between that length and the stride is neither read nor written. The low two flag bits choose
 * between copying a field, averaging neighbours of the kept field, resizing and blending both
 * fields, and averaging row pairs. Only the resizing method needs temporary buffers and can fail
 * after the checks.
 */
#include "geometry/deinterlace.h"

#include <cstring>
#include <vector>

#include "compose/overlay_engine.h"
#include "core/checked_size.h"
#include "core/img_buf.h"
#include "core/row_loop.h"
#include "geometry/resize/bicubic_resize.h"
#include "geometry/resize/bilinear_resize.h"
#include "geometry/resize/filter_resize.h"
#include "px6.h"

namespace px {

namespace {

void MeanRow(const uint8_t* a, const uint8_t* b, uint8_t* out, uint32_t n) {
    // The sum is formed in int, so it cannot overflow, and the shift rounds down: 254 and 255 give
    // 254. Each byte is read before it is written, so out may be the same row as a or b.
    for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>((a[i] + b[i]) >> 1);
}

// Resizes a packed field (width x rows) to the full image with the method
// chosen by flags & 0x1c.
bool ResizeField(const CPXImgBufExtern<unsigned char>& field, CPXImgBufExtern<unsigned char>& full, uint32_t choice,
                 OperationStatus& st) {
    uint32_t code;
    // Bit 4 belongs to the method number here: 4 is bicubic, 8 Hanning, 0x0C Lanczos3, and every
    // other value, including 0 and those with 0x10 set, is bilinear.
    if (choice == 4) {
        CPXBicubicResizeT<unsigned char> r;
        r.Resize(&field, &full, 0);
        code = r.error;
    } else if (choice == 8 || choice == 0x0C) {
        CPXImgFilterResizeT r(choice == 8 ? kFilterHanning : kFilterLanczos3);
        r.Resize(&field, &full, 0);
        code = r.error;
    } else {
        CPXImgResizeBilinearT<unsigned char> r;
        r.Resize(&field, &full, 0);
        code = r.error;
    }
    return SetError(st, code);
}

// Splits the image into two packed half-height fields, stretches each back to full height and
// mixes the two. The buffers together take three times the packed image size. The caller must rule
// out empty images, since the buffers are indexed from their first element.
bool FieldResizeAndBlend(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bpp, uint32_t stride,
                         uint32_t rowBytes, uint32_t flags, OperationStatus& st) {
    const uint32_t half = height / 2;
    std::vector<uint8_t> even, odd, fullEven, fullOdd;
    try {
        even.resize(static_cast<size_t>(rowBytes) * half);
        odd.resize(static_cast<size_t>(rowBytes) * half);
        fullEven.resize(static_cast<size_t>(rowBytes) * height);
        fullOdd.resize(static_cast<size_t>(rowBytes) * height);
    } catch (...) {
        // Allocation exceptions become an error code here, before any pixel has changed.
        return SetError(st, PX_ERR_OUTOFMEMORY);
    }
    for (uint32_t i = 0; i < half; ++i) {
        std::memcpy(&even[static_cast<size_t>(i) * rowBytes], RowAt(pixels, stride, 2 * static_cast<size_t>(i)), rowBytes);
        std::memcpy(&odd[static_cast<size_t>(i) * rowBytes], RowAt(pixels, stride, 2 * static_cast<size_t>(i) + 1), rowBytes);
    }
    const uint32_t choice = flags & 0x1c;
    auto evenView = MakeView<unsigned char>(even.data(), width, half, bpp, rowBytes);
    auto oddView = MakeView<unsigned char>(odd.data(), width, half, bpp, rowBytes);
    auto fullEvenView = MakeView<unsigned char>(fullEven.data(), width, height, bpp, rowBytes);
    auto fullOddView = MakeView<unsigned char>(fullOdd.data(), width, height, bpp, rowBytes);
    if (!ResizeField(evenView, fullEvenView, choice, st) || !ResizeField(oddView, fullOddView, choice, st))
        return false;
    CPXImgBufExternConst<unsigned char> top;
    top.data = fullEven.data();
    top.width = width;
    top.height = height;
    top.channels = bpp;
    top.stride = rowBytes;
    CPXImgOverlay overlay;
    // The overlay mixes the even field into fullOdd, which is why the copy back reads that buffer.
    overlay.OverlayImage8Bit(fullOddView, top, 0, 0, 0.5, 0.0, 0, 0);
    if (!SetError(st, overlay.error)) return false;
    // Only a complete result reaches the caller's image.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(RowAt(pixels, stride, y), &fullOdd[static_cast<size_t>(y) * rowBytes], rowBytes);
    return true;
}

// The shared checks: pixels, an even height and rows that fit the stride.
bool ImageUsable(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bpp, uint32_t stride,
                 uint32_t* rowBytes) {
    // Rows are handled in pairs, so an odd height is refused. A height of 0 passes whatever the
    // stride, but null pixels are refused even then.
    if (!pixels || height % 2) return false;
    if (!CheckedMul(width, bpp, rowBytes)) return false;
    return height == 0 || *rowBytes <= stride;
}

}  // namespace

bool DeinterlaceImage(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                      uint32_t flags, OperationStatus& st) {
    uint32_t rowBytes = 0;
    if (!ImageUsable(pixels, width, height, bytesPerPixel, stride, &rowBytes)) return SetError(st, PX_ERR_BADARG);
    const uint32_t pairs = height / 2;
    // Set, this bit keeps the even rows and rebuilds the odd ones. Only methods 0 and 1 use it so;
    // method 2 reads the same bit as part of its resize choice.
    const bool keepEven = flags & 4;
    const auto row = [&](uint32_t y) { return RowAt(pixels, stride, y); };
    switch (flags & 3) {
        case 0:
            for (uint32_t i = 0; i < pairs; ++i) {
                if (keepEven)
                    std::memcpy(row(2 * i + 1), row(2 * i), rowBytes);
                else
                    std::memcpy(row(2 * i), row(2 * i + 1), rowBytes);
            }
            return true;
        case 1:
            // Writing i + 2 <= pairs avoids the unsigned wrap that pairs - 2 would give for fewer
            // than two pairs. With height 8, i takes 1 and 2, so rows 3 and 5 are rebuilt when
            // even rows are kept, otherwise rows 2 and 4. The sources belong to the kept field and
            // are never rewritten, so working in place is sound. Heights below 6 leave the image
            // unchanged.
            for (uint32_t i = 1; i + 2 <= pairs; ++i) {  // the first and last pair keep theirs
                if (keepEven)
                    MeanRow(row(2 * i), row(2 * i + 2), row(2 * i + 1), rowBytes);
                else
                    MeanRow(row(2 * i - 1), row(2 * i + 1), row(2 * i), rowBytes);
            }
            return true;
        case 2:
            if (height == 0 || width == 0 || bytesPerPixel == 0) return true;
            return FieldResizeAndBlend(pixels, width, height, bytesPerPixel, stride, rowBytes, flags, st);
        default:
            for (uint32_t i = 0; i < pairs; ++i) {
                // The mean goes into the even row first and is then copied down; values 10 and 13
                // become 11 in both rows.
                MeanRow(row(2 * i), row(2 * i + 1), row(2 * i), rowBytes);
                std::memcpy(row(2 * i + 1), row(2 * i), rowBytes);
            }
            return true;
    }
}

// Writes height / 2 rows to dest without padding, so dest must hold that many times the packed row
// length and must not overlap the source. A zero height succeeds even with a null dest.
bool CollapseFields(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                    uint8_t* dest, uint32_t flags, OperationStatus& st) {
    uint32_t rowBytes = 0;
    if (!ImageUsable(pixels, width, height, bytesPerPixel, stride, &rowBytes)) return SetError(st, PX_ERR_BADARG);
    if (height == 0) return true;
    if (!dest) return SetError(st, PX_ERR_BADARG);
    // Bit 4 has the opposite sense to DeinterlaceImage: set, it picks the odd rows 1, 3, 5; clear,
    // the even rows.
    const uint32_t first = (flags & 4) ? 1 : 0;
    for (uint32_t i = 0; i < height / 2; ++i)
        std::memcpy(dest + static_cast<size_t>(i) * rowBytes, RowAt(pixels, stride, 2 * static_cast<size_t>(i) + first),
                    rowBytes);
    return true;
}

}  // namespace px
