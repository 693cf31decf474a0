/*
 * Reads and writes monochrome wireless bitmaps through CPXIO. A file is two zero bytes, width and
 * height as multi-byte integers, then rows of packed bits, leftmost pixel in the highest bit. The
 * dimension query and the reader share one header parser. The reader keeps the bits packed or
 * spreads them to one byte a pixel, and the writer packs bytes back into bits.
 */
#include "formats/wbmp/wbmp_codec.h"

#include <cstring>
#include <new>
#include <vector>

#include "core/dib/dib_layout.h"
#include "core/errors.h"
#include "formats/format_frame.h"

namespace px {

namespace {

// Size of the two-colour table that stands between the header and the rows of a 1-bit DIB.
constexpr uint32_t kDibPaletteBytes = 2 * sizeof(RGBQUAD);

// One multi-byte integer: 7 value bits a byte, most significant group first,
// bit 7 set on every byte but the last. Values that need more than 32 bits
// are refused rather than wrapped.
bool ReadMultiByte(CheckedReader& in, uint32_t* value) {
    uint32_t v = 0;
    for (;;) {
        uint8_t b;
        if (!in.ReadU8(&b)) return false;
        // Above 0x1FFFFFF the shift by 7 would push set bits out of the 32, so this test has to
        // come before it.
        if (v > (0xFFFFFFFFu >> 7)) return false;
        // The bytes 0x81 0x00 give v = 1, then (1 << 7) | 0 = 128.
        v = (v << 7) | (b & 0x7Fu);
        if (b < 0x80) break;
    }
    *value = v;
    return true;
}

// The type byte, the fixed header byte, the width and the height.
uint32_t ReadWbmpHeader(CheckedReader& in, uint32_t* width, uint32_t* height) {
    uint8_t head[2];
    if (!in.ReadExact(head, 2) || head[0] != 0 || head[1] != 0) return PX_ERR_NOTWBMP;
    if (!ReadMultiByte(in, width) || !ReadMultiByte(in, height)) return PX_ERR_NOTWBMP;
    return 0;
}

// In WBMP a 0 bit is black and a 1 bit is white, so the pixel values serve directly as palette
// indexes.
void SetWbmpPalette(RGBQUAD* palette) {
    palette[0] = RGBQUAD{0, 0, 0, 0};
    palette[1] = RGBQUAD{255, 255, 255, 255};
}

// Appends v as a multi-byte integer: five 7-bit groups from bit 28 down,
// leading zero groups left out.
size_t PutMultiByte(uint8_t* out, uint32_t v) {
    size_t n = 0;
    bool started = false;
    for (int shift = 28; shift > 0; shift -= 7) {
        const uint8_t group = static_cast<uint8_t>((v >> shift) & 0x7F);
        if (group || started) {
            out[n++] = static_cast<uint8_t>(group | 0x80);
            started = true;
        }
    }
    out[n++] = static_cast<uint8_t>(v & 0x7F);
    return n;
}

}  // namespace

BOOL GetWbmpDims(CPXIO& source, uint32_t* width, uint32_t* height, OperationStatus& st) {
    CheckedReader in(source);
    if (uint32_t e = ReadWbmpHeader(in, width, height)) return SetError(st, e);
    return TRUE;
}

// Returns a block the caller owns. A failure before the rows gives NULL, but a failed read or a
// nonzero ReportRow code midway still returns the block with the rows so far, so callers must look
// at st as well as the result.
HGLOBAL ReadWbmp(CPXIO& source, uint32_t* width, uint32_t* height, RGBQUAD* palette, uint32_t bitsPerPixel,
                 uint32_t flags, OperationStatus& st) {
    const bool dib = (flags & kFormatFlagDib) != 0;
    if ((dib && (flags & kFormatFlagDibRows)) || (!dib && !palette)) return px::FailNull(st, PX_ERR_BADARG);
    CheckedReader in(source);
    uint32_t w = 0, h = 0;
    if ((st.error = ReadWbmpHeader(in, &w, &h))) return nullptr;
    if (w == 0 || h == 0) return px::FailNull(st, PX_ERR_NOTWBMP);
    const bool packed = dib || bitsPerPixel == 1;
    // The sum is made in 64 bits so that a width near the 32-bit limit cannot wrap. A width of 10
    // takes 2 bytes.
    const uint32_t fileRowBytes = static_cast<uint32_t>((static_cast<uint64_t>(w) + 7) / 8);
    uint32_t rowBytes = 0;
    // A packed DIB needs DIB row layout whatever the caller's flags say, so that flag is passed in
    // their place.
    if (!OutputRowBytes(w, packed ? 1 : 8, dib ? kFormatFlagDibRows : flags, &rowBytes)) {
        return px::FailNull(st, PX_ERR_NOTWBMP);
    }
    uint64_t pixelBytes = 0;
    const uint64_t headBytes = dib ? kDibHeaderBytes + kDibPaletteBytes : 0;
    if (!FileSizeProduct(rowBytes, h, 1, &pixelBytes) || !FitsResultBlock(pixelBytes + headBytes)) {
        return px::FailNull(st, PX_ERR_NOTWBMP);
    }
    ResultBlock block;
    if ((st.error = block.Allocate(pixelBytes + headBytes))) return nullptr;
    uint8_t* base = block.Data();
    RGBQUAD pal[2];
    SetWbmpPalette(pal);
    if (palette) std::memcpy(palette, pal, sizeof pal);
    uint8_t* rows = base;
    if (dib) {
        WriteDibInfoHeader(base, w, h, 1, static_cast<DWORD>(pixelBytes), 2);
        std::memcpy(base + kDibHeaderBytes, pal, sizeof pal);
        rows = base + headBytes;
    }
    *width = w;
    *height = h;
    std::vector<uint8_t> line;
    if (!packed) line.resize(fileRowBytes);
    for (uint32_t y = 0; y < h; ++y) {
        // DIB rows are stored from the bottom up, so the file's first row goes to the end of the
        // block.
        uint8_t* row = rows + static_cast<size_t>(dib ? h - 1 - y : y) * rowBytes;
        if (packed) {
            // File and packed output share the same bit order, so the row is read straight into
            // place. Only fileRowBytes are read, as the output row can be longer.
            if (!in.ReadExact(row, fileRowBytes)) {
                st.error = PX_ERR_READ;
                break;
            }
        } else {
            if (!in.ReadExact(line.data(), fileRowBytes)) {
                st.error = PX_ERR_READ;
                break;
            }
            // Pixel 10 comes from byte 1, shifted right by 7 - 2 = 5. The results 0 and 1 index
            // the two palette entries.
            for (uint32_t x = 0; x < w; ++x) row[x] = static_cast<uint8_t>((line[x >> 3] >> (7 - (x & 7))) & 1);
        }
        if ((st.error = ReportRow(y, h))) break;
    }
    return block.Release();
}

uint32_t WriteWbmp(CPXIO& dest, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowBytes,
                   uint32_t flags, OperationStatus& st) {
    if (!pixels) return SetError(st, PX_ERR_BADARG);
    // Room for the two zero bytes and two integers of at most five bytes each.
    uint8_t head[2 + 2 * 5] = {0, 0};
    size_t n = 2;
    n += PutMultiByte(head + n, width);
    n += PutMultiByte(head + n, height);
    if (!dest.WriteBytes(head, static_cast<uint32_t>(n))) return SetError(st, PX_ERR_WRITE);
    const uint32_t packedBytes = static_cast<uint32_t>((static_cast<uint64_t>(width) + 7) / 8);
    std::vector<uint8_t> line;
    try {
        line.resize(packedBytes);
    } catch (const std::bad_alloc&) {
        return SetError(st, PX_ERR_OUTOFMEMORY);
    }
    const bool bottomUp = (flags & kFormatFlagBottomUp) != 0;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* src = pixels + static_cast<size_t>(bottomUp ? height - 1 - y : y) * rowBytes;
        // Bits are only ever set below, so the former row must be cleared first; this also leaves
        // the unused bits at the row's end zero.
        std::memset(line.data(), 0, line.size());
        for (uint32_t x = 0; x < width; ++x)
            if (src[x]) line[x >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
        if (!dest.WriteBytes(line.data(), packedBytes)) return SetError(st, PX_ERR_WRITE);
        // A nonzero code from ReportRow stops the writing; the rows already sent stay in the
        // destination.
        if ((st.error = ReportRow(y, height))) return 0;
    }
    // The result is the position after the last row, not the destination's size.
    uint32_t pos = 0;
    if (!dest.GetPos(&pos)) return SetError(st, PX_ERR_WRITE);
    return pos;
}

}  // namespace px
