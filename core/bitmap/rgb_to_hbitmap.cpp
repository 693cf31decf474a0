// Pixel rows and images to bitmap handles.
#include <algorithm>

#include "core/bitmap/bitmap_handles.h"
#include "core/bitmap/gdi_scope.h"
#include "core/buffer/row_ops.h"
#include "core/checked_size.h"
#include "core/dib/dib_builders.h"
#include "core/dib/dib_layout.h"

namespace {

// Turns pixel rows into GDI bitmaps by two routes: through a packed DIB in global memory that
// DIBToHBITMAP converts, or by writing straight into the bits of a 24-bit DIB section.
// RGBToHBITMAP chooses by the thread's setting and takes the DIB route when there is no thread
// state. ImageToHBITMAP clips the image to the wanted area first and then goes through a DIB.
// Intermediate DIBs are freed on return, while the bitmap passes to the caller.
uint32_t CreationMethod() {
    ThreadState* ts = GetThreadState();
    return ts ? ts->bitmapCreationMethod : kCreateMethodDDB;
}

}  // namespace

HBITMAP RGBToHBITMAP(OperationStatus& st, const uint8_t* rgb, uint32_t width, uint32_t height, uint32_t rowBytes,
                     HPALETTE palette, uint32_t flags, HDC dc) {
    if (!rgb) return px::FailNull(st, PX_ERR_BADARG);
    if (CreationMethod() == kCreateMethodDIBSection)
        return RGBToDIBSection(st, rgb, width, height, rowBytes, palette, dc, flags);
    px::GlobalBlock dib(RGBToDIB(st, rgb, width, height, rowBytes, nullptr, flags));
    // No error is set here; st keeps what RGBToDIB left in it.
    if (!dib.Get()) return nullptr;
    return DIBToHBITMAP(st, dib.Get(), palette, dc);
}

HBITMAP RGBToDIBSection(OperationStatus& st, const uint8_t* rgb, uint32_t width, uint32_t height,
                        uint32_t rowBytes, HPALETTE palette, HDC dc, uint32_t flags) {
    uint32_t dibRowBytes = 0;
    uint32_t imageBytes = 0;
    // Width and height go into signed LONG fields, hence the 0x7FFFFFFF limit, and the image size
    // must fit the 32-bit biSizeImage. DIB rows are padded to 4 bytes: 5 pixels take 15 bytes,
    // stored as 16, so 3 rows give 48.
    if (!rgb || width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu ||
        !px::DibRowBytes(width, 24, &dibRowBytes) || !px::CheckedProduct32(dibRowBytes, height, 1, &imageBytes)) {
        return px::FailNull(st, PX_ERR_BADARG);
    }
    // Stays empty when the caller passes a DC, which is then never released here. It precedes the
    // selection so that the palette is selected out before an own DC goes.
    px::DeviceContext ownDc;
    if (!dc) {
        ownDc = px::DeviceContext::Screen();
        if (!ownDc) return px::FailNull(st, PX_ERR_CREATEDC);
        dc = ownDc.Get();
    }
    px::PaletteSelection selection;
    if (palette) selection.Select(dc, palette);

    BITMAPINFO bi{};
    bi.bmiHeader.biSize = px::kDibHeaderBytes;
    bi.bmiHeader.biWidth = static_cast<LONG>(width);
    // A positive height makes the section bottom-up: the first row in memory is the bottom row of
    // the image.
    bi.bmiHeader.biHeight = static_cast<LONG>(height);
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    bi.bmiHeader.biSizeImage = imageBytes;
    void* bits = nullptr;
    // GDI allocates the bits and they belong to the bitmap, so they are not freed separately. If
    // the copy below fails, the wrapper deletes both.
    px::GdiObject<HBITMAP> section(CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!section || !bits) return px::FailNull(st, PX_ERR_DIBSECTION);
    if (!CopyRowsSwapRedBlue(rgb, static_cast<uint8_t*>(bits), width, height, dibRowBytes, (flags & kRgbSourceBgr) != 0,
                             (flags & kRgbSourceBottomUp) != 0, rowBytes, st))
        return nullptr;
    return section.Release();
}

HBITMAP ImageToHBITMAP(OperationStatus& st, const uint8_t* pixels, uint32_t width, uint32_t height,
                       uint32_t rowBytes, uint32_t bitsPerPixel, const RGBQUAD* palette, uint32_t colours,
                       const RECT* area, HPALETTE hpal, HDC dc) {
    const bool indexed = bitsPerPixel == 1 || bitsPerPixel == 8;
    if (!pixels || !dc || width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu ||
        (!indexed && bitsPerPixel != 24 && bitsPerPixel != 32) || (indexed && !palette)) {
        return px::FailNull(st, PX_ERR_BADARG);
    }
    // The part of the image to use. The area's right and bottom edges are
    // inclusive, and so are the image's own bounds {0, 0, width - 1,
    // height - 1} it is clipped to: {x, y, x, y} is one pixel.
    int64_t left = 0, top = 0, right = static_cast<int64_t>(width) - 1, bottom = static_cast<int64_t>(height) - 1;
    if (area) {
        // Clipping is done in 64 bits so that negative edges compare correctly with the unsigned
        // sizes. In an image 100 wide, an area from -5 to 200 becomes 0 to 99, a part of 100
        // columns.
        left = std::max<int64_t>(left, area->left);
        top = std::max<int64_t>(top, area->top);
        right = std::min<int64_t>(right, area->right);
        bottom = std::min<int64_t>(bottom, area->bottom);
        if (left > right || top > bottom) return px::FailNull(st, PX_ERR_BADARG);
        if (bitsPerPixel == 1 && (left % 8 != 0 || right % 8 != 0)) return px::FailNull(st, PX_ERR_BADARG);
    }
    const uint32_t partWidth = static_cast<uint32_t>(right - left + 1);
    const uint32_t partHeight = static_cast<uint32_t>(bottom - top + 1);
    // Whole bytes are skipped: left 16 starts 48 bytes into the row at 24 bits and 2 bytes in at 1
    // bit, where left is a multiple of 8. The builders below still get the full rowBytes, as the
    // part's rows lie that far apart.
    const uint8_t* start = pixels + static_cast<size_t>(top) * rowBytes +
                           static_cast<size_t>(left) * bitsPerPixel / 8;

    HGLOBAL dib = nullptr;
    switch (bitsPerPixel) {
    case 1:
        dib = OneBitToDIB(st, start, partWidth, partHeight, rowBytes, palette, nullptr);
        break;
    case 8:
        dib = IndexedToDIB(st, start, partWidth, partHeight, rowBytes, colours, 8, palette, nullptr);
        break;
    case 24:
        dib = RGBToDIB(st, start, partWidth, partHeight, rowBytes, nullptr, 0);
        break;
    default:
        dib = RGBAToDIB(st, start, partWidth, partHeight, rowBytes, nullptr);
        break;
    }
    px::GlobalBlock block(dib);
    if (!block.Get()) return nullptr;
    return DIBToHBITMAP(st, block.Get(), hpal, dc);
}
