// Packed DIBs to bitmap handles, by either creation method.
#include <algorithm>
#include <cstring>

#include "core/bitmap/bitmap_handles.h"
#include "core/bitmap/gdi_scope.h"
#include "core/dib/dib_layout.h"

namespace {

uint32_t CreationMethod() {
    ThreadState* ts = GetThreadState();
    return ts ? ts->bitmapCreationMethod : kCreateMethodDDB;
}

// Copies the DIB's pixel data into a new section. The copy takes
// biSizeImage bytes (row bytes * rows when 0) but never more than the
// section holds, so a header that claims more data than its rows need cannot
// make the copy run past the section's memory.
HBITMAP MakeSection(OperationStatus& st, HDC dc, const BITMAPINFOHEADER* h, const uint8_t* pixels) {
    GdiFlush();
    void* bits = nullptr;
    px::GdiObject<HBITMAP> section(
        CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(h), DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!section) return px::FailNull(st, PX_ERR_CREATEBITMAP);
    DIBSECTION ds{};
    if (!bits || GetObject(section.Get(), sizeof ds, &ds) != static_cast<int>(sizeof ds)) {
        return px::FailNull(st, PX_ERR_DIBSECTION);
    }
    uint64_t bytes = h->biSizeImage;
    if (bytes == 0) {
        uint32_t rowBytes = 0;
        if (!px::DibRowBytes(static_cast<uint32_t>(h->biWidth), h->biBitCount, &rowBytes)) {
            return px::FailNull(st, PX_ERR_BADARG);
        }
        const uint64_t rows = h->biHeight < 0 ? -static_cast<int64_t>(h->biHeight) : h->biHeight;
        bytes = static_cast<uint64_t>(rowBytes) * rows;
    }
    bytes = std::min<uint64_t>(bytes, ds.dsBmih.biSizeImage);
    std::memcpy(bits, pixels, static_cast<size_t>(bytes));
    return section.Release();
}

}  // namespace

HBITMAP DIBToHBITMAP(OperationStatus& st, const void* dib, HPALETTE palette, HDC dc) {
    const BITMAPINFOHEADER* h = static_cast<const BITMAPINFOHEADER*>(dib);
    if (!h || h->biSize != px::kDibHeaderBytes) return px::FailNull(st, PX_ERR_BADARG);
    px::DeviceContext ownDc;
    if (!dc) {
        ownDc = h->biBitCount == 1 ? px::DeviceContext::Memory(nullptr) : px::DeviceContext::Screen();
        if (!ownDc) return px::FailNull(st, PX_ERR_CREATEDC);
        dc = ownDc.Get();
    }
    const uint32_t method = CreationMethod();
    const int caps = GetDeviceCaps(dc, RASTERCAPS);
    if (method == kCreateMethodDDB && !(caps & RC_DI_BITMAP)) return px::FailNull(st, PX_ERR_DEVICECAPS);
    const uint8_t* pixels = GetDIBPixelStart(st, dib);
    if (!pixels) return nullptr;

    // Declared after the DC and before the selection, so that the palette is
    // selected out before it is deleted and both before the DC goes.
    px::GdiObject<HPALETTE> ownPalette;
    px::PaletteSelection selection;
    if (palette) {
        selection.Select(dc, palette);
    } else if (caps & RC_PALETTE) {
        const uint32_t entries = px::DibTableEntries(*h);
        if (entries > 0 && entries <= 256) {
            const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(pixels) - entries;
            ownPalette.Reset(RGBQUADToHPALETTE(st, table, entries));
            if (!ownPalette) return nullptr;
            selection.Select(dc, ownPalette.Get());
        }
    }

    if (method == kCreateMethodDIBSection) return MakeSection(st, dc, h, pixels);
    HBITMAP b = CreateDIBitmap(dc, h, CBM_INIT, pixels, static_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS);
    if (!b) st.error = PX_ERR_CREATEBITMAP;
    return b;
}
