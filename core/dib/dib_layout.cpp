/*
 * Computes where the parts of a packed DIB lie, both for blocks about to be built and for headers
 * received from elsewhere. Readers first copy the header out of the block, then derive table size,
 * pixel offset and row bytes from that copy. Sizes are worked out in 64 bits and compared with a
 * limit before being narrowed. The building side has its own table rule, which GetDIBSize and the
 * header's writer must both follow for the sizes to agree.
 */
#include "core/dib/dib_layout.h"

#include <climits>
#include <cstring>

#include "core/checked_size.h"
#include "core/errors.h"

namespace px {

// Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, which gives 16 bytes.
bool DibRowBytes(uint64_t width, uint64_t bitCount, uint32_t* out) {
    size_t bytes;
    if (!RowBytesAligned4(width, bitCount, &bytes) || bytes > UINT32_MAX) return false;
    *out = static_cast<uint32_t>(bytes);
    return true;
}

bool LoadDibHeader(const void* dib, BITMAPINFOHEADER* out) {
    if (!dib) return false;
    DWORD size;
    // The size field is read alone first, so a shorter header is refused before the full length is
    // copied. Copying also spares the block any alignment requirement.
    std::memcpy(&size, dib, sizeof size);
    if (size != kDibHeaderBytes) return false;
    std::memcpy(out, dib, kDibHeaderBytes);
    return true;
}

// A nonzero biClrUsed is returned uncapped and at any depth, because the table takes up that space
// even where pixels cannot index it.
uint32_t DibTableEntries(const BITMAPINFOHEADER& h) {
    if (h.biClrUsed != 0) return h.biClrUsed;
    return (h.biBitCount >= 1 && h.biBitCount <= 8) ? (1u << h.biBitCount) : 0u;
}

uint32_t BuiltDibTableEntries(uint32_t bitCount, uint32_t colours) {
    if (bitCount == 1) return 2;
    return (bitCount == 4 || bitCount == 8) ? colours : 0;
}

void WriteDibInfoHeader(void* block, uint32_t width, uint32_t height, uint32_t bitCount, uint32_t imageBytes,
                        uint32_t clrUsed, uint32_t clrImportant) {
    BITMAPINFOHEADER h{};
    h.biSize = kDibHeaderBytes;
    h.biWidth = static_cast<LONG>(width);
    h.biHeight = static_cast<LONG>(height);
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bitCount);
    h.biCompression = BI_RGB;
    h.biSizeImage = imageBytes;
    h.biClrUsed = clrUsed;
    h.biClrImportant = clrImportant;
    std::memcpy(block, &h, sizeof h);
}

namespace {

// Offset of the pixel data; false when no block could reach it.
bool PixelOffset(const BITMAPINFOHEADER& h, uint32_t* out) {
    // The sum is 64-bit, so even the largest biClrUsed cannot wrap. An 8-bit BI_RGB header with
    // biClrUsed 0 gives 40 + 4 * 256 = 1064.
    uint64_t offset = kDibHeaderBytes + (h.biCompression == BI_BITFIELDS ? kDibMaskBytes : 0) +
                      4ull * DibTableEntries(h);
    if (offset >= kGlobalAllocLimit) return false;
    *out = static_cast<uint32_t>(offset);
    return true;
}

}  // namespace

uint32_t ReadDibLayout(const BITMAPINFOHEADER* header, DibLayout* layout) {
    BITMAPINFOHEADER copy;
    if (!LoadDibHeader(header, &copy)) return PX_ERR_BADARG;
    const BITMAPINFOHEADER* h = &copy;
    // INT32_MIN is refused because its magnitude has no positive LONG counterpart.
    if (h->biWidth <= 0 || h->biHeight == 0 || h->biHeight == INT32_MIN) return PX_ERR_BADARG;
    const uint32_t bits = h->biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return PX_ERR_BITDEPTH;
    const uint32_t comp = h->biCompression;
    const bool compOk = comp == BI_RGB || comp == BI_BITFIELDS || (comp == BI_RLE8 && bits == 8) ||
                        (comp == BI_RLE4 && bits == 4);
    if (!compOk) return PX_ERR_DIBCOMPRESSION;

    DibLayout l;
    l.width = static_cast<uint32_t>(h->biWidth);
    l.topDown = h->biHeight < 0;
    l.height = l.topDown ? static_cast<uint32_t>(-static_cast<int64_t>(h->biHeight)) : static_cast<uint32_t>(h->biHeight);
    l.bitCount = bits;
    l.compression = comp;
    if (!DibRowBytes(l.width, bits, &l.rowBytes)) return PX_ERR_BADARG;
    l.tableEntries = DibTableEntries(*h);
    // Only the usable palette is capped. With biClrUsed 300 at 8 bits, paletteCount is 256 while
    // pixelOffset still skips all 300 entries.
    l.paletteCount = bits <= 8 ? (l.tableEntries < 256 ? l.tableEntries : 256) : 0;
    if (!PixelOffset(*h, &l.pixelOffset)) return PX_ERR_BADARG;
    l.imageBytes = static_cast<uint64_t>(l.rowBytes) * l.height;
    // Run-length data has no fixed size per row, so this bound applies to plain rows only. The
    // subtraction cannot wrap, since PixelOffset has already kept the offset below the limit.
    if (comp == BI_RGB || comp == BI_BITFIELDS) {
        // Rows that no block could hold are not read at all.
        if (l.imageBytes >= kGlobalAllocLimit - l.pixelOffset) return PX_ERR_BADARG;
    }
    *layout = l;
    return PX_ERR_OK;
}

}  // namespace px

// Returns 0 with the status set on failure. A 24-bit image of 10 by 2 has 32-byte rows and needs
// 40 + 2 * 32 = 104 bytes. A zero width or height is not refused here and yields just header and
// table.
uint32_t GetDIBSize(OperationStatus& st, uint32_t width, uint32_t height, uint32_t bitCount, uint32_t colours) {
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) {
        st.error = PX_ERR_BADARG;
        return 0;
    }
    const uint64_t table = 4ull * px::BuiltDibTableEntries(bitCount, colours);
    uint32_t rowBytes;
    // The dimensions end up in the signed header fields.
    if (width > INT32_MAX || height > INT32_MAX || !px::DibRowBytes(width, bitCount, &rowBytes)) {
        st.error = PX_ERR_BADARG;
        return 0;
    }
    const uint64_t total = px::kDibHeaderBytes + table + static_cast<uint64_t>(rowBytes) * height;
    if (total > UINT32_MAX) {
        st.error = PX_ERR_BADARG;
        return 0;
    }
    return static_cast<uint32_t>(total);
}

// The result points into the caller's block and is derived from the header alone; the block's real
// length is not checked.
uint8_t* GetDIBPixelStart(OperationStatus& st, const void* dib) {
    BITMAPINFOHEADER h;
    uint32_t offset;
    if (!px::LoadDibHeader(dib, &h) || !px::PixelOffset(h, &offset)) return px::FailNull(st, PX_ERR_BADARG);
    return const_cast<uint8_t*>(static_cast<const uint8_t*>(dib)) + offset;
}

RGBQUAD* GetDIBColorTable(OperationStatus& st, const void* dib, uint32_t* count) {
    BITMAPINFOHEADER h;
    if (!count || !px::LoadDibHeader(dib, &h)) return px::FailNull(st, PX_ERR_BADARG);
    if (h.biBitCount < 1 || h.biBitCount > 8) return px::FailNull(st, PX_ERR_BITDEPTH);
    *count = px::DibTableEntries(h);
    return reinterpret_cast<RGBQUAD*>(const_cast<uint8_t*>(static_cast<const uint8_t*>(dib)) + px::kDibHeaderBytes);
}
