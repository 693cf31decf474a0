// Bitmap handles and device contexts to packed DIBs and pixel rows.
#include <cstring>

#include "core/bitmap/bitmap_handles.h"
#include "core/bitmap/gdi_scope.h"
#include "core/checked_size.h"
#include "core/dib/dib_layout.h"
#include "core/dib/dib_reader.h"

namespace {

constexpr uint32_t kSystemPaletteEntries = 255;

// On a palette device without a palette of the caller's: one made of the
// system palette's entries.
HPALETTE SystemPaletteCopy(HDC dc) {
    struct {
        WORD version;
        WORD count;
        PALETTEENTRY entries[kSystemPaletteEntries];
    } buf;
    buf.version = 0x300;
    buf.count = static_cast<WORD>(GetSystemPaletteEntries(dc, 0, kSystemPaletteEntries, buf.entries));
    if (buf.count == 0) return nullptr;
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&buf));
}

template <typename Convert>
BOOL BitmapToRows(OperationStatus& st, HBITMAP bitmap, HDC dc, HPALETTE palette, uint8_t* out, Convert convert) {
    if (!out) {
        st.error = PX_ERR_BADARG;
        return FALSE;
    }
    const int caps = dc ? GetDeviceCaps(dc, RASTERCAPS) : 0;
    if (!(caps & RC_DI_BITMAP)) {
        st.error = PX_ERR_DEVICECAPS;
        return FALSE;
    }
    px::GdiObject<HPALETTE> ownPalette;
    if (!palette && (caps & RC_PALETTE)) {
        ownPalette.Reset(SystemPaletteCopy(dc));
        palette = ownPalette.Get();
    }
    px::GlobalBlock dib(HBITMAPToDIB(st, bitmap, BI_RGB, palette));
    if (!dib.Get()) return FALSE;
    return convert(dib.Get());
}

}  // namespace

HGLOBAL HBITMAPToDIB(OperationStatus& st, HBITMAP bitmap, uint32_t compression, HPALETTE palette) {
    if (compression == BI_BITFIELDS) {
        st.error = PX_ERR_UNSUPPORTED;
        return nullptr;
    }
    BITMAP bm{};
    if (!bitmap || GetObject(bitmap, sizeof bm, &bm) < static_cast<int>(sizeof bm)) {
        st.error = PX_ERR_BADARG;
        return nullptr;
    }
    px::DeviceContext screen = px::DeviceContext::Screen();
    if (!screen) {
        st.error = PX_ERR_CREATEDC;
        return nullptr;
    }
    px::PaletteSelection selection;
    selection.Select(screen.Get(), palette ? palette : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)));

    const uint32_t bitCount = static_cast<uint32_t>(bm.bmPlanes) * bm.bmBitsPixel;
    const uint32_t colours = bitCount <= 8 ? (1u << bitCount) : 0;
    const uint32_t headerBytes = px::kDibHeaderBytes + 4 * colours;

    // Let GDI complete the header (biSizeImage) and the colour table.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD table[256];
    } info{};
    info.header.biSize = px::kDibHeaderBytes;
    info.header.biWidth = bm.bmWidth;
    info.header.biHeight = bm.bmHeight;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(bitCount);
    info.header.biCompression = compression;
    if (!GetDIBits(screen.Get(), bitmap, 0, static_cast<UINT>(bm.bmHeight), nullptr,
                   reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS)) {
        st.error = PX_ERR_GETDIBITS;
        return nullptr;
    }
    uint64_t imageBytes = info.header.biSizeImage;
    if (imageBytes == 0) {
        imageBytes = ((static_cast<uint64_t>(bitCount) * static_cast<uint32_t>(bm.bmWidth) + 31) & ~31ull) / 8 *
                     static_cast<uint32_t>(bm.bmHeight);
        if (compression != BI_RGB) imageBytes = imageBytes * 3 / 2;
    }
    px::GlobalBlock block(px::AllocGlobalZeroed(headerBytes + imageBytes));
    if (!block.Get()) {
        st.error = PX_ERR_OUTOFMEMORY;
        return nullptr;
    }
    uint8_t* p = static_cast<uint8_t*>(block.Get());
    std::memcpy(p, &info, headerBytes);
    if (!GetDIBits(screen.Get(), bitmap, 0, static_cast<UINT>(bm.bmHeight), p + headerBytes,
                   reinterpret_cast<BITMAPINFO*>(p), DIB_RGB_COLORS)) {
        st.error = PX_ERR_GETDIBITS;
        return nullptr;
    }
    return block.Release();
}

BOOL HBITMAPToRGB(OperationStatus& st, HBITMAP bitmap, HDC dc, HPALETTE palette, uint8_t* out) {
    return BitmapToRows(st, bitmap, dc, palette, out, [&](HGLOBAL dib) { return DIBToRGB(st, dib, out, GlobalSize(dib)); });
}

BOOL HBITMAPToRGBA(OperationStatus& st, HBITMAP bitmap, HDC dc, HPALETTE palette, uint32_t alpha, uint8_t* out) {
    return BitmapToRows(st, bitmap, dc, palette, out,
                        [&](HGLOBAL dib) { return DIBToRGBA(st, dib, static_cast<uint8_t>(alpha), out, GlobalSize(dib)); });
}

BOOL DCToRGB(OperationStatus& st, HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out) {
    if (!dc || !out || width <= 0 || height <= 0) {
        st.error = PX_ERR_BADARG;
        return FALSE;
    }
    const int caps = GetDeviceCaps(dc, RASTERCAPS);
    if ((caps & (RC_BITBLT | RC_BITMAP64)) != (RC_BITBLT | RC_BITMAP64)) {
        st.error = PX_ERR_DEVICECAPS;
        return FALSE;
    }
    px::DeviceContext mem = px::DeviceContext::Memory(dc);
    if (!mem) {
        st.error = PX_ERR_CREATEDC;
        return FALSE;
    }
    px::GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(dc, width, height));
    if (!bitmap) {
        st.error = PX_ERR_CREATECOMPATBITMAP;
        return FALSE;
    }
    HGDIOBJ old = SelectObject(mem.Get(), bitmap.Get());
    if (!old) {
        st.error = PX_ERR_SELECTOBJECT;
        return FALSE;
    }
    const BOOL copied = BitBlt(mem.Get(), 0, 0, width, height, dc, x, y, SRCCOPY);
    SelectObject(mem.Get(), old);
    if (!copied) {
        st.error = PX_ERR_BITBLT;
        return FALSE;
    }
    return HBITMAPToRGB(st, bitmap.Get(), dc, nullptr, out);
}
