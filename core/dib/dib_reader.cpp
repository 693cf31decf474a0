/*
 * Turns a DIB, packed in one block or given as separate parts, into unpadded top-down rows of
 * colour pixels or palette indices. The colour entry points share one routine: a packed block is
 * first split into header, colour table and pixel data, then treated as parts. That routine checks
 * the header, passes run-length data to DecodeDibRle, and otherwise sets up one DibRowConverter
 * and runs it over the stored rows. The index path does its own checks, copies the colour table
 * out, then unpacks or copies rows. Refusals return FALSE with a code in st.error.
 */
#include "core/dib/dib_reader.h"

#include <cstring>

#include "core/checked_size.h"
#include "core/dib/dib_rle.h"
#include "core/dib/dib_rows.h"
#include "core/errors.h"

namespace {

BOOL Fail(OperationStatus& st, uint32_t code) {
    st.error = code;
    return FALSE;
}

// Bytes the stored rows need: all rows but the last padded, the last one
// only as far as its pixels reach.
uint64_t RowDataBytes(const px::DibLayout& l) {
    // ReadDibLayout refuses a zero height, so the subtraction cannot wrap. For 2 rows of 10 pixels
    // at 24 bits, rowBytes is 32 and the sum is 32 + 30 = 62, so data lacking the last 2 padding
    // bytes is still accepted.
    return static_cast<uint64_t>(l.rowBytes) * (l.height - 1) + (static_cast<uint64_t>(l.width) * l.bitCount + 7) / 8;
}

// The three inputs may lie in unrelated memory, and bitsBytes bounds `bits` alone; the caller
// answers for the masks behind the header and for the palette entries.
BOOL PartsToPixels(OperationStatus& st, const void* bits, const BITMAPINFOHEADER* header, const RGBQUAD* palette,
                   bool addAlpha, uint8_t alpha, uint8_t* out, size_t bitsBytes) {
    BITMAPINFOHEADER h;
    if (!bits || !out || !px::LoadDibHeader(header, &h)) return Fail(st, PX_ERR_BADARG);
    px::DibLayout l;
    if (uint32_t e = px::ReadDibLayout(&h, &l)) return Fail(st, e);
    // Run-length data leaves before the size test below because its length does not follow from
    // rowBytes * height; the decoder bounds its own reading.
    if (l.compression == BI_RLE8 || l.compression == BI_RLE4)
        return DecodeDibRle(st, static_cast<const uint8_t*>(bits), addAlpha ? 32 : 24, header, palette, out, bitsBytes,
                            addAlpha ? alpha : 255);
    if (bitsBytes != px::kDibSizeUnknown && RowDataBytes(l) > bitsBytes) return Fail(st, PX_ERR_BADARG);

    const uint32_t* masks = nullptr;
    // The masks come from the caller's memory, since the local copy h ends after 40 bytes. The
    // address may be unaligned, so it is only passed to Init, which copies the values out.
    if (l.compression == BI_BITFIELDS)
        masks = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(header) + px::kDibHeaderBytes);
    px::DibRowConverter conv;
    // Palette, masks and alpha are prepared once here for all rows. The final false selects
    // red-first output.
    if (uint32_t e = conv.Init(l.bitCount, palette, l.paletteCount, masks, addAlpha, alpha, false)) return Fail(st, e);

    const size_t outRowBytes = static_cast<size_t>(l.width) * conv.OutBytesPerPixel();
    const uint8_t* src = static_cast<const uint8_t*>(bits);
    for (uint32_t k = 0; k < l.height; ++k) {
        // Stored row k is image row k of a top-down DIB and image row
        // height - 1 - k of a bottom-up one.
        const uint32_t y = l.topDown ? k : l.height - 1 - k;
        conv.Convert(src + static_cast<size_t>(k) * l.rowBytes, out + static_cast<size_t>(y) * outRowBytes, l.width);
    }
    return TRUE;
}

BOOL DibToPixels(OperationStatus& st, const void* dib, bool addAlpha, uint8_t alpha, uint8_t* out, size_t dibBytes) {
    if (!dib || !out) return Fail(st, PX_ERR_BADARG);
    // This has to precede GetDIBPixelStart, which reads the header.
    if (dibBytes != px::kDibSizeUnknown && dibBytes < px::kDibHeaderBytes) return Fail(st, PX_ERR_BADARG);
    const uint8_t* bits = GetDIBPixelStart(st, dib);
    // GetDIBPixelStart has already set the status.
    if (!bits) return FALSE;
    const size_t offset = static_cast<size_t>(bits - static_cast<const uint8_t*>(dib));
    size_t bitsBytes = px::kDibSizeUnknown;
    if (dibBytes != px::kDibSizeUnknown) {
        // The offset includes masks and colour table, so passing this test places both inside the
        // block and keeps the subtraction below from wrapping. An 8-bit DIB with 256 colours has
        // offset 40 + 1024 = 1064, so a 1000-byte block is refused.
        if (offset > dibBytes) return Fail(st, PX_ERR_BADARG);
        bitsBytes = dibBytes - offset;
    }
    const auto* header = static_cast<const BITMAPINFOHEADER*>(dib);
    const auto* palette = reinterpret_cast<const RGBQUAD*>(static_cast<const uint8_t*>(dib) + px::kDibHeaderBytes);
    return PartsToPixels(st, bits, header, palette, addAlpha, alpha, out, bitsBytes);
}

}  // namespace

BOOL DIBPartsToRGB(OperationStatus& st, const void* bits, const BITMAPINFOHEADER* header, const RGBQUAD* palette,
                   uint8_t* out, size_t bitsBytes) {
    return PartsToPixels(st, bits, header, palette, false, 0, out, bitsBytes);
}

BOOL DIBPartsToRGBA(OperationStatus& st, const void* bits, const BITMAPINFOHEADER* header, const RGBQUAD* palette,
                    uint8_t alpha, uint8_t* out, size_t bitsBytes) {
    return PartsToPixels(st, bits, header, palette, true, alpha, out, bitsBytes);
}

BOOL DIBToRGB(OperationStatus& st, const void* dib, uint8_t* out, size_t dibBytes) {
    return DibToPixels(st, dib, false, 0, out, dibBytes);
}

BOOL DIBToRGBA(OperationStatus& st, const void* dib, uint8_t alpha, uint8_t* out, size_t dibBytes) {
    return DibToPixels(st, dib, true, alpha, out, dibBytes);
}

BOOL DIBToColormapped(OperationStatus& st, const void* dib, uint32_t outBits, uint32_t* count, RGBQUAD* palette,
                      uint8_t* out, size_t dibBytes) {
    if (outBits != 1 && outBits != 8) return Fail(st, PX_ERR_BITDEPTH);
    // A block too short for the header is refused before any of it is read.
    if (dibBytes != px::kDibSizeUnknown && dibBytes < px::kDibHeaderBytes) return Fail(st, PX_ERR_BADARG);
    BITMAPINFOHEADER header;
    if (!out || !palette || !px::LoadDibHeader(dib, &header)) return Fail(st, PX_ERR_BADARG);
    const BITMAPINFOHEADER* h = &header;
    const uint32_t bitCount = h->biBitCount;
    // Indices can be widened but not narrowed: 1 to 1, 1 to 8, 4 to 8 and 8 to 8 bits are the
    // pairs that pass.
    if ((bitCount != 1 && bitCount != 4 && bitCount != 8) || bitCount > outBits) return Fail(st, PX_ERR_BITDEPTH);
    const uint32_t comp = h->biCompression;
    if (comp != BI_RGB && comp != BI_RLE8 && comp != BI_RLE4) return Fail(st, PX_ERR_BITDEPTH);
    px::DibLayout l;
    // A run-length type that does not match the depth is the decoder's 7;
    // any other compression refusal is 28 here.
    if (uint32_t e = px::ReadDibLayout(h, &l))
        return Fail(st, (e == PX_ERR_DIBCOMPRESSION && comp == BI_RGB) ? PX_ERR_BITDEPTH : e);

    // The whole table lies in the block even when it is longer than the 256
    // entries an index can address; the rows follow it.
    const size_t tableBytes = 4ull * l.tableEntries;
    if (dibBytes != px::kDibSizeUnknown && tableBytes > dibBytes - px::kDibHeaderBytes) return Fail(st, PX_ERR_BADARG);
    const uint8_t* base = static_cast<const uint8_t*>(dib);
    // The copy is limited by paletteCount because `palette` has room for 256 entries. An 8-bit DIB
    // with a table of 300 yields 256 here, while its rows still start after all 300.
    std::memcpy(palette, base + px::kDibHeaderBytes, 4ull * l.paletteCount);
    if (count) *count = l.paletteCount;
    const uint8_t* bits = base + l.pixelOffset;
    // BI_BITFIELDS was refused above, so pixelOffset is 40 + tableBytes, which the table check has
    // shown to fit.
    const size_t bitsBytes = dibBytes == px::kDibSizeUnknown ? px::kDibSizeUnknown : dibBytes - l.pixelOffset;

    // The fixed 8 is right for outBits too: a run-length DIB that passed ReadDibLayout has 4 or 8
    // bits, and neither depth is allowed with outBits 1.
    if (comp != BI_RGB) return DecodeDibRle(st, bits, 8, h, palette, out, bitsBytes);

    if (bitsBytes != px::kDibSizeUnknown && RowDataBytes(l) > bitsBytes) return Fail(st, PX_ERR_BADARG);
    const size_t outRowBytes = outBits == 8 ? l.width : (static_cast<size_t>(l.width) + 7) / 8;
    // Copying the shorter length drops the row padding: 10 pixels of 8 bits are stored in 12 bytes
    // and 10 are copied.
    const size_t copyBytes = outRowBytes < l.rowBytes ? outRowBytes : l.rowBytes;
    for (uint32_t k = 0; k < l.height; ++k) {
        const uint32_t y = l.topDown ? k : l.height - 1 - k;
        const uint8_t* src = bits + static_cast<size_t>(k) * l.rowBytes;
        uint8_t* dst = out + static_cast<size_t>(y) * outRowBytes;
        if (bitCount != outBits)
            UnpackIndexRow(src, dst, l.width, bitCount);
        else
            std::memcpy(dst, src, copyBytes);
    }
    return TRUE;
}
