// The packed DIB as the library writes and reads it: a BITMAPINFOHEADER
// (40 bytes), three u32 colour masks with BI_BITFIELDS, the colour table of
// RGBQUAD entries, then the pixel rows (bottom-up when biHeight is positive),
// each padded to a multiple of four bytes.
//
// A DIB from a caller or a file is untrusted: every size derived from its
// header is overflow-checked, and a header that implies a block larger than
// any block can be is refused.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "core/thread_state.h"

namespace px {

constexpr uint32_t kDibHeaderBytes = 40;
constexpr uint32_t kDibMaskBytes = 12;
// Passed as a data size when the caller does not know how many bytes follow.
constexpr size_t kDibSizeUnknown = static_cast<size_t>(-1);

// ((width * bitCount + 31) / 32) * 4; false when it does not fit in 32 bits.
bool DibRowBytes(uint64_t width, uint64_t bitCount, uint32_t* out);

// The checked layout of a DIB header.
struct DibLayout {
    uint32_t width = 0;
    uint32_t height = 0;     // |biHeight|
    bool topDown = false;    // biHeight < 0
    uint32_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t rowBytes = 0;   // stored row bytes (padded)
    uint32_t tableEntries = 0;  // entries of the colour table in the block
    uint32_t paletteCount = 0;  // entries a pixel index can address (<= 256)
    uint32_t pixelOffset = 0;   // from the header to the pixel data
    uint64_t imageBytes = 0;    // rowBytes * height (uncompressed data)
};

// Copies a caller's header when it is a BITMAPINFOHEADER (biSize 40); false
// for NULL or another header. Headers inside caller blocks and file data may
// sit at any address, so they are copied rather than read in place; only
// biSize is read of another header.
bool LoadDibHeader(const void* dib, BITMAPINFOHEADER* out);

// Colour-table entries of a header: biClrUsed, or 2^biBitCount for 1 to 8
// bits when it is 0, none above.
uint32_t DibTableEntries(const BITMAPINFOHEADER& h);

// Colour-table entries of a DIB the library builds: 2 for 1 bit (all that a
// 1-bit pixel can address), the colours given for 4 and 8 bits, none above.
// GetDIBSize reserves, and every builder writes, exactly this table.
uint32_t BuiltDibTableEntries(uint32_t bitCount, uint32_t colours);

// Writes the BITMAPINFOHEADER of a DIB the library builds at `block` (which
// may sit at any address): biSize 40, the width, a positive height (rows
// bottom-up), 1 plane, the bit count, BI_RGB, the image bytes and the colour
// counts; no resolution.
void WriteDibInfoHeader(void* block, uint32_t width, uint32_t height, uint32_t bitCount, uint32_t imageBytes,
                        uint32_t clrUsed, uint32_t clrImportant = 0);

// Reads and checks a header for conversion: biSize 40 (else 5), a positive
// width and a non-zero height (5), a depth of 1, 4, 8, 16, 24 or 32 (28), a
// compression of BI_RGB, BI_BITFIELDS, BI_RLE8 with 8 bits or BI_RLE4 with
// 4 bits (7), and sizes that a block can hold (5). Returns 0 or the code.
uint32_t ReadDibLayout(const BITMAPINFOHEADER* header, DibLayout* layout);

}  // namespace px

// Bytes of a packed DIB: 40 + table + row bytes * height, the table being
// px::BuiltDibTableEntries: 8 bytes for 1 bit, colours * 4 for 4 and 8 bits,
// nothing for 24 and 32 bits.
// Other bit counts, and sizes that do not fit in 32 bits, give 0 and status 5.
uint32_t GetDIBSize(OperationStatus& st, uint32_t width, uint32_t height, uint32_t bitCount, uint32_t colours);

// The address of the pixel data: dib + 40 (+ 12 with BI_BITFIELDS) + 4 *
// colour-table entries. NULL with status 5 for a NULL dib, biSize other than
// 40, or an offset no block can hold.
uint8_t* GetDIBPixelStart(OperationStatus& st, const void* dib);

// The colour table (dib + 40) and its entry count (biClrUsed, or
// 2^biBitCount when 0) for 1 to 8 bits; NULL with status 28 for other
// depths, 5 for NULL arguments or biSize other than 40.
RGBQUAD* GetDIBColorTable(OperationStatus& st, const void* dib, uint32_t* count);
