// Logical palettes made from RGBQUAD tables.
#include <cstddef>
#include <cstring>

#include "core/bitmap/bitmap_handles.h"

namespace {

// Copies RGBQUAD colour tables, passed directly or lying behind a DIB header, into a stack buffer
// shaped like LOGPALETTE and has GDI create a palette from it. Both entry points bring the count
// into 1 to 256 before they call MakePalette, which fills the buffer without checking it. The
// caller owns the returned palette.
constexpr uint32_t kMaxPaletteEntries = 256;

// LOGPALETTE with room for the largest palette the library makes.
struct PaletteBuffer {
    WORD version;
    WORD count;
    PALETTEENTRY entries[kMaxPaletteEntries];
};
static_assert(offsetof(PaletteBuffer, entries) == offsetof(LOGPALETTE, palPalEntry), "LOGPALETTE layout");

HPALETTE MakePalette(OperationStatus& st, const RGBQUAD* entries, uint32_t count) {
    PaletteBuffer buf;
    buf.version = 0x300;
    buf.count = static_cast<WORD>(count);
    for (uint32_t i = 0; i < count; ++i) {
        buf.entries[i].peRed = entries[i].rgbRed;
        buf.entries[i].peGreen = entries[i].rgbGreen;
        buf.entries[i].peBlue = entries[i].rgbBlue;
        buf.entries[i].peFlags = 0;
    }
    HPALETTE p = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&buf));
    if (!p) st.error = PX_ERR_OUTOFMEMORY;
    return p;
}

}  // namespace

HPALETTE RGBQUADToHPALETTE(OperationStatus& st, const RGBQUAD* entries, uint32_t count) {
    if (!entries || count == 0 || count > kMaxPaletteEntries) return px::FailNull(st, PX_ERR_BADARG);
    return MakePalette(st, entries, count);
}

HPALETTE PaletteFromDIBHeader(OperationStatus& st, const BITMAPINFOHEADER* header, uint32_t* count) {
    if (count) *count = 0;
    // A header without a usable table gives NULL with st untouched, so callers tell this case from
    // a failure by st.error.
    if (!header || header->biSize != 40 || header->biBitCount == 0 || header->biBitCount > 8) return nullptr;
    const uint32_t full = 1u << header->biBitCount;
    // A biClrUsed of 0 means a full table, and larger values are cut to it: at 4 bits, 0 and 20
    // both give 16 entries, while 10 stays 10.
    const uint32_t n = (header->biClrUsed && header->biClrUsed < full) ? header->biClrUsed : full;
    const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(header) + 40);
    HPALETTE p = MakePalette(st, table, n);
    if (p && count) *count = n;
    return p;
}
