// Bitmap handles and device contexts to packed DIBs and pixel rows.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/bitmap/bitmap_handles.h"
#include "core/bitmap/gdi_scope.h"
#include "core/checked_size.h"
#include "core/dib/dib_layout.h"
#include "core/dib/dib_rows.h"

namespace {

constexpr uint32_t kSystemPaletteEntries = 255;
// Rows are read from GDI in strips of about this many bytes, so that each
// strip is converted while it is still in the cache.
constexpr uint32_t kStripBytes = 256 * 1024;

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

// What HBITMAPToDIB and the row conversions share: the bitmap's
// description, the screen DC with the palette selected and realized, and the
// header (with colour table) of a DIB of the bitmap's own depth, completed by
// GDI. Members are released in reverse order: the palette is selected out
// before the DC goes.
class BitmapDibReader {
public:
    uint32_t Open(HBITMAP bitmap, uint32_t compression, HPALETTE palette) {
        if (compression == BI_BITFIELDS) return PX_ERR_UNSUPPORTED;
        if (!bitmap || GetObject(bitmap, sizeof bm_, &bm_) < static_cast<int>(sizeof bm_) || bm_.bmWidth <= 0 ||
            bm_.bmHeight <= 0)
            return PX_ERR_BADARG;
        bitmap_ = bitmap;
        screen_ = px::DeviceContext::Screen();
        if (!screen_) return PX_ERR_CREATEDC;
        selection_.Select(screen_.Get(),
                          palette ? palette : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)));
        bitCount_ = static_cast<uint32_t>(bm_.bmPlanes) * bm_.bmBitsPixel;
        colours_ = bitCount_ <= 8 ? (1u << bitCount_) : 0;
        info_.header.biSize = px::kDibHeaderBytes;
        info_.header.biWidth = bm_.bmWidth;
        info_.header.biHeight = bm_.bmHeight;
        info_.header.biPlanes = 1;
        info_.header.biBitCount = static_cast<WORD>(bitCount_);
        info_.header.biCompression = compression;
        if (!GetDIBits(screen_.Get(), bitmap, 0, Height(), nullptr, Info(), DIB_RGB_COLORS)) return PX_ERR_GETDIBITS;
        imageBytes_ = info_.header.biSizeImage;
        if (imageBytes_ == 0) {
            imageBytes_ = ((static_cast<uint64_t>(bitCount_) * Width() + 31) & ~31ull) / 8 * Height();
            if (compression != BI_RGB) imageBytes_ = imageBytes_ * 3 / 2;
        }
        return 0;
    }

    // Lines [start, start + lines) counted from the bottom, into `bits`.
    bool ReadLines(uint32_t start, uint32_t lines, void* bits, BITMAPINFO* info) {
        return GetDIBits(screen_.Get(), bitmap_, start, lines, bits, info, DIB_RGB_COLORS) != 0;
    }

    uint32_t Width() const { return static_cast<uint32_t>(bm_.bmWidth); }
    uint32_t Height() const { return static_cast<uint32_t>(bm_.bmHeight); }
    uint32_t BitCount() const { return bitCount_; }
    uint32_t Colours() const { return colours_; }
    uint32_t HeaderBytes() const { return px::kDibHeaderBytes + 4 * colours_; }
    uint64_t ImageBytes() const { return imageBytes_; }
    BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(&info_); }
    const RGBQUAD* Table() const { return info_.table; }

private:
    BITMAP bm_{};
    HBITMAP bitmap_ = nullptr;
    px::DeviceContext screen_;
    px::PaletteSelection selection_;
    uint32_t bitCount_ = 0;
    uint32_t colours_ = 0;
    uint64_t imageBytes_ = 0;
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD table[256];
    } info_{};
};

// The bitmap's rows, read at its own depth as HBITMAPToDIB reads them and
// converted as DIBToRGB / DIBToRGBA convert that DIB, strip by strip.
BOOL BitmapToRows(OperationStatus& st, HBITMAP bitmap, HDC dc, HPALETTE palette, uint8_t* out, bool addAlpha,
                  uint8_t alpha) {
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
    BitmapDibReader reader;
    if (uint32_t code = reader.Open(bitmap, BI_RGB, palette)) {
        st.error = code;
        return FALSE;
    }
    px::DibRowConverter converter;
    if (uint32_t code = converter.Init(reader.BitCount(), reader.Table(), reader.Colours(), nullptr, addAlpha, alpha,
                                       false)) {
        st.error = code;
        return FALSE;
    }
    uint32_t rowBytes = 0;
    if (!px::DibRowBytes(reader.Width(), reader.BitCount(), &rowBytes)) {
        st.error = PX_ERR_BADARG;
        return FALSE;
    }
    const uint32_t height = reader.Height();
    const uint32_t stripRows = std::max<uint32_t>(1, std::min<uint32_t>(height, kStripBytes / rowBytes));
    std::vector<uint8_t> strip;
    try {
        strip.resize(static_cast<size_t>(stripRows) * rowBytes);
    } catch (const std::bad_alloc&) {
        st.error = PX_ERR_OUTOFMEMORY;
        return FALSE;
    }
    const size_t outRowBytes = static_cast<size_t>(reader.Width()) * converter.OutBytesPerPixel();
    for (uint32_t top = 0; top < height; top += stripRows) {
        const uint32_t n = std::min(stripRows, height - top);
        // Bottom-up lines: the strip's first line in memory is its bottom row.
        if (!reader.ReadLines(height - top - n, n, strip.data(), reader.Info())) {
            st.error = PX_ERR_GETDIBITS;
            return FALSE;
        }
        for (uint32_t k = 0; k < n; ++k)
            converter.Convert(strip.data() + static_cast<size_t>(k) * rowBytes,
                              out + static_cast<size_t>(top + n - 1 - k) * outRowBytes, reader.Width());
    }
    return TRUE;
}

}  // namespace

HGLOBAL HBITMAPToDIB(OperationStatus& st, HBITMAP bitmap, uint32_t compression, HPALETTE palette) {
    BitmapDibReader reader;
    if (uint32_t code = reader.Open(bitmap, compression, palette)) return px::FailNull(st, code);
    const uint32_t headerBytes = reader.HeaderBytes();
    px::GlobalBlock block(px::AllocGlobalZeroed(headerBytes + reader.ImageBytes()));
    if (!block.Get()) return px::FailNull(st, PX_ERR_OUTOFMEMORY);
    uint8_t* p = static_cast<uint8_t*>(block.Get());
    std::memcpy(p, reader.Info(), headerBytes);
    if (!reader.ReadLines(0, reader.Height(), p + headerBytes, reinterpret_cast<BITMAPINFO*>(p))) {
        return px::FailNull(st, PX_ERR_GETDIBITS);
    }
    return block.Release();
}

BOOL HBITMAPToRGB(OperationStatus& st, HBITMAP bitmap, HDC dc, HPALETTE palette, uint8_t* out) {
    return BitmapToRows(st, bitmap, dc, palette, out, false, 255);
}

BOOL HBITMAPToRGBA(OperationStatus& st, HBITMAP bitmap, HDC dc, HPALETTE palette, uint32_t alpha, uint8_t* out) {
    return BitmapToRows(st, bitmap, dc, palette, out, true, static_cast<uint8_t>(alpha));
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
