// Bitmap resources of a module to bitmap handles.
#include "core/bitmap/bitmap_handles.h"
#include "core/bitmap/gdi_scope.h"
#include "core/dib/dib_layout.h"

namespace {

// The pixel data of a resource's packed DIB, checked against the resource's
// size; NULL when the header or the data do not fit in it.
const uint8_t* ResourcePixels(const BITMAPINFOHEADER* h, uint64_t size) {
    // The order matters: biSize may be read only once the resource is known to hold a whole
    // BITMAPINFOHEADER.
    if (size < sizeof(BITMAPINFOHEADER) || h->biSize < sizeof(BITMAPINFOHEADER) || h->biSize > size) return nullptr;
    // A negative height marks a top-down DIB and is accepted; INT32_MIN is refused because its
    // magnitude does not fit in a LONG.
    if (h->biWidth <= 0 || h->biHeight == 0 || h->biHeight == INT32_MIN) return nullptr;
    uint64_t offset = h->biSize;
    // Masks that follow a 40-byte header (larger headers hold them inside).
    if (h->biCompression == BI_BITFIELDS && h->biSize == px::kDibHeaderBytes) offset += px::kDibMaskBytes;
    offset += 4ull * px::DibTableEntries(*h);
    uint32_t rowBytes = 0;
    if (!px::DibRowBytes(static_cast<uint32_t>(h->biWidth), h->biBitCount, &rowBytes)) return nullptr;
    const uint64_t rows = h->biHeight < 0 ? -static_cast<int64_t>(h->biHeight) : h->biHeight;
    uint64_t image = static_cast<uint64_t>(rowBytes) * rows;
    // The row size says nothing about the length of compressed data, so the header's own figure is
    // used.
    if (h->biCompression != BI_RGB && h->biCompression != BI_BITFIELDS) image = h->biSizeImage;
    // Testing offset first keeps size - offset from wrapping. A 10 x 10 image at 24 bits without a
    // table has 32-byte rows, so it needs 40 + 320 = 360 bytes.
    if (offset > size || image > size - offset) return nullptr;
    return reinterpret_cast<const uint8_t*>(h) + offset;
}

HBITMAP BitmapFromResource(OperationStatus& st, HMODULE module, HRSRC resource, HPALETTE palette) {
    HGLOBAL loaded = LoadResource(module, resource);
    const BITMAPINFOHEADER* h = loaded ? static_cast<const BITMAPINFOHEADER*>(LockResource(loaded)) : nullptr;
    if (!h) return px::FailNull(st, PX_ERR_BADARG);
    // Runs on every return path below, and after the DC and palette are gone, since locals are
    // destroyed in reverse order. The pixels stay readable until the bitmap is made.
    struct ResourceRelease {
        HGLOBAL h;
        ~ResourceRelease() { FreeResource(h); }
    } release{loaded};
    const uint8_t* pixels = ResourcePixels(h, SizeofResource(module, resource));
    if (!pixels) return px::FailNull(st, PX_ERR_BADARG);
    px::DeviceContext screen = px::DeviceContext::Screen();
    if (!screen) return px::FailNull(st, PX_ERR_CREATEDC);
    uint32_t count = 0;
    px::GdiObject<HPALETTE> ownPalette(palette ? nullptr : PaletteFromDIBHeader(st, h, &count));
    // A NULL palette alone is no failure, as images above 8 bits have no table to make one from.
    // Only st.error tells the two apart, so it has to be clear on entry.
    if (st.error) return nullptr;
    // Declared after the DC and the palette, so that the selection is undone before either of them
    // is released.
    px::PaletteSelection selection;
    selection.Select(screen.Get(), palette ? palette : ownPalette.Get());
    HBITMAP b = CreateDIBitmap(screen.Get(), h, CBM_INIT, pixels, reinterpret_cast<const BITMAPINFO*>(h),
                               DIB_RGB_COLORS);
    if (!b) st.error = PX_ERR_CREATEBITMAP;
    return b;
}

}  // namespace

HBITMAP LoadResourceBitmap(OperationStatus& st, HMODULE module, const char* name, HPALETTE palette) {
    if (!module || !name) return px::FailNull(st, PX_ERR_BADARG);
    HRSRC r = FindResourceA(module, name, RT_BITMAP);
    if (!r) return px::FailNull(st, PX_ERR_NORESOURCE);
    return BitmapFromResource(st, module, r, palette);
}

HBITMAP LoadResourceBitmap(OperationStatus& st, HMODULE module, const WCHAR* name, HPALETTE palette) {
    // A NULL module is let through here, unlike in the narrow overload: FindResourceW then
    // searches the executable of the process.
    if (!name) return px::FailNull(st, PX_ERR_BADARG);
    HRSRC r = FindResourceW(module, name, MAKEINTRESOURCEW(2))  /* RT_BITMAP */;
    if (!r) return px::FailNull(st, PX_ERR_NORESOURCE);
    return BitmapFromResource(st, module, r, palette);
}
