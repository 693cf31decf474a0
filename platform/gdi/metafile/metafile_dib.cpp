// The DIB checks shared by the metafile parsers.
#include <cstring>

#include "gdi/metafile/metafile_model.h"

namespace w32meta {

// Measures a bitmap from its BITMAPINFOHEADER and tests whether the bytes at hand can hold it.
// DibIsSound takes the header and colour table size from DibInfoBytes, where 0 means rejected,
// then multiplies the row size from DibRowBytes by the number of scan lines. Nothing is kept
// between calls.
uint64_t DibInfoBytes(const BITMAPINFOHEADER& h) {
    if (h.biSize < 40 || h.biSize > 1024) return 0;
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return 0;
    if (h.biPlanes != 1) return 0;
    const uint32_t bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
    uint64_t colours = 0;
    if (h.biCompression == BI_RGB) {
        if (bpp <= 8) {
            colours = h.biClrUsed ? h.biClrUsed : (1u << bpp);
            if (colours > (1u << bpp)) return 0;
        } else {
            colours = h.biClrUsed;  // a table that only suggests colours
        }
    } else if (h.biCompression == BI_BITFIELDS) {
        if (bpp != 16 && bpp != 32) return 0;
        if (h.biSize == 40) colours = 3;  // the three masks follow the header
        colours += h.biClrUsed;
    } else {
        return 0;
    }
    if (colours > 65536) return 0;
    return h.biSize + colours * 4;
}

uint64_t DibRowBytes(const BITMAPINFOHEADER& h) {
    // Widens before multiplying, then rounds up to whole 32-bit units: 10 pixels at 24 bits are
    // 240 bits, so 8 units or 32 bytes.
    return ((static_cast<uint64_t>(static_cast<uint32_t>(h.biWidth)) * h.biBitCount + 31) / 32) * 4;
}

bool DibIsSound(const uint8_t* info, uint64_t infoBytes, uint64_t bitsBytes, int64_t scans) {
    if (!info || infoBytes < 40) return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, info, sizeof h);
    uint64_t need = DibInfoBytes(h);
    if (need == 0 || need > infoBytes) return false;
    uint64_t height = h.biHeight < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(h.biHeight))
                                     : static_cast<uint64_t>(h.biHeight);
    uint64_t lines = scans < 0 ? height : static_cast<uint64_t>(scans);
    if (lines > height) return false;
    uint64_t row = DibRowBytes(h);
    // Dividing the 2^40 limit by the row size bounds the product beforehand, so row * lines below
    // cannot wrap and pass by accident.
    if (row == 0 || lines > (UINT64_C(1) << 40) / row) return false;
    return row * lines <= bitsBytes;
}

}  // namespace w32meta
