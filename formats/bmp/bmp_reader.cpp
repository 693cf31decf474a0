// BMP reading: dimensions, palette, and whole images at 1, 8, 24 or 32 bits
// per pixel or as the file's own packed DIB.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/dib/dib_rows.h"
#include "core/errors.h"
#include "formats/bmp/bmp_codec.h"
#include "formats/bmp/bmp_read_internal.h"

namespace px {

namespace {

// Returns FALSE for the BOOL exports; the functions that return a handle use it as "Fail(...),
// nullptr" to set the code and leave in one statement.
BOOL Fail(OperationStatus& st, uint32_t code) {
    st.error = code;
    return FALSE;
}

// Output size of a whole-image read: width and |height| of the file, the
// output row bytes and the block size. 6 for sizes no block can hold.
uint32_t OutputGeometry(const BmpHeaders& h, uint32_t outBits, uint32_t flags, uint32_t* rowBytes, uint64_t* total) {
    // AbsHeight is tested as well as the width because a height of 0 would make OutputRowOf wrap
    // below zero.
    if (h.width <= 0 || h.AbsHeight() == 0) return PX_ERR_BMPHEADER;
    if (!OutputRowBytes(static_cast<uint32_t>(h.width), outBits, flags, rowBytes) ||
        !FileSizeProduct(*rowBytes, h.AbsHeight(), 1, total))
        return PX_ERR_BMPHEADER;
    return 0;
}

// Where file row i (in file order) goes in the top-down output.
inline uint32_t OutputRowOf(const BmpHeaders& h, uint32_t i) { return h.TopDown() ? i : h.AbsHeight() - 1 - i; }

// Uncompressed rows to 1- or 8-bit indices.
uint32_t ReadIndexRows(CheckedReader& in, const BmpHeaders& h, uint32_t outBits, uint32_t flags, ResultBlock& block) {
    uint32_t rowBytes;
    uint64_t total;
    // Sizes are settled before anything is allocated, so a damaged header is turned down without
    // touching the rows.
    if (uint32_t e = OutputGeometry(h, outBits, flags, &rowBytes, &total)) return e;
    const uint32_t width = static_cast<uint32_t>(h.width), height = h.AbsHeight();
    uint32_t fileRow;
    if (!BmpFileRowBytes(width, h.bitCount, &fileRow)) return PX_ERR_BMPHEADER;
    std::vector<uint8_t> scratch;
    scratch.resize(fileRow);
    // The size asked for is derived from the file, so a refusal of it as an argument becomes a
    // header error. Other codes, such as lack of memory, pass unchanged.
    if (uint32_t e = block.Allocate(total)) return e == PX_ERR_BADARG ? PX_ERR_BMPHEADER : e;
    // Ten pixels at 1 bit take 2 bytes, while the stored row takes 4. Copying the whole stored row
    // could run into the next output row, or past the block on the last one.
    const uint32_t copyBytes = (width + 7) / 8;
    for (uint32_t i = 0; i < height; ++i) {
        const uint32_t r = OutputRowOf(h, i);
        // A nonzero code stops before the next row is read. The block stays allocated, so Finish
        // still hands out the rows stored so far.
        if (uint32_t e = ReportRow(height - 1 - r, height)) return e;
        if (!in.ReadExact(scratch.data(), fileRow)) return PX_ERR_READ;
        uint8_t* out = block.Data() + static_cast<size_t>(r) * rowBytes;
        // Here the file is 1-bit too, since ReadBmpIndexed refuses files deeper than the output;
        // the bits can be copied without repacking.
        if (outBits == 1)
            std::memcpy(out, scratch.data(), copyBytes);
        else
            UnpackIndexRow(scratch.data(), out, width, h.bitCount);
    }
    return 0;
}

// Uncompressed rows of any depth to red, green, blue (, alpha) pixels.
uint32_t ReadColourRows(CheckedReader& in, const BmpHeaders& h, const RGBQUAD* palette, uint32_t paletteCount,
                        const uint32_t* masks, uint32_t outBits, uint32_t flags, ResultBlock& block) {
    uint32_t rowBytes;
    uint64_t total;
    if (uint32_t e = OutputGeometry(h, outBits, flags, &rowBytes, &total)) return e;
    const uint32_t width = static_cast<uint32_t>(h.width), height = h.AbsHeight();
    uint32_t fileRow;
    if (!BmpFileRowBytes(width, h.bitCount, &fileRow)) return PX_ERR_BMPHEADER;
    DibRowConverter conv;
    // The stored blue-first order is kept only when DIB rows are asked for and the file has 24 or
    // more bits. Palette and 16-bit files never take this path.
    const bool keepBgr = (flags & kFormatFlagDibRows) && h.bitCount >= 24;
    // The converter is prepared once for all rows. An alpha channel is asked for only at 32 bits,
    // with 255 as its value.
    if (uint32_t e = conv.Init(h.bitCount, palette, paletteCount, masks, outBits == 32, 255, keepBgr))
        return e == PX_ERR_BITDEPTH ? PX_ERR_BMPHEADER : e;
    std::vector<uint8_t> scratch;
    scratch.resize(fileRow);
    if (uint32_t e = block.Allocate(total)) return e == PX_ERR_BADARG ? PX_ERR_BMPHEADER : e;
    for (uint32_t i = 0; i < height; ++i) {
        const uint32_t r = OutputRowOf(h, i);
        if (uint32_t e = ReportRow(height - 1 - r, height)) return e;
        // A short last row is accepted: its missing bytes stay zero.
        std::memset(scratch.data(), 0, fileRow);
        // One byte is enough for a row to be converted; only a read that yields nothing fails.
        // ReadIndexRows is stricter and wants each row whole.
        if (in.ReadSome(scratch.data(), fileRow) == 0) return PX_ERR_READ;
        conv.Convert(scratch.data(), block.Data() + static_cast<size_t>(r) * rowBytes, width);
    }
    return 0;
}

// Common end of the row readers. The code is computed as an argument, so the block is already
// filled, or still empty, when this body runs.
HGLOBAL Finish(ResultBlock& block, uint32_t code, const BmpHeaders& h, uint32_t* width, uint32_t* height,
               OperationStatus& st) {
    st.error = code;
    // Only a missing block gives null. After a short stream or a cancel the caller gets both an
    // error code and a handle, and owns that handle. Width and height are written only together
    // with a block.
    if (!block.Data()) return nullptr;
    *width = static_cast<uint32_t>(h.width);
    *height = h.AbsHeight();
    return block.Release();
}

// Indices at 1 or 8 bits per pixel; the colour table goes to the caller's
// palette.
HGLOBAL ReadBmpIndexed(CheckedReader& in, const BmpHeaders& h, uint32_t outBits, RGBQUAD* palette, uint32_t flags,
                       uint32_t* width, uint32_t* height, OperationStatus& st) {
    ResultBlock block;
    // The file may be shallower than the output but not deeper: 4 bits go into 8, but 4 bits into
    // 1 is refused.
    if (h.bitCount > 8 || h.bitCount > outBits) return Fail(st, PX_ERR_BITDEPTH), nullptr;
    if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8) return Fail(st, PX_ERR_BMPHEADER), nullptr;
    if (h.width <= 0) return Fail(st, PX_ERR_BMPHEADER), nullptr;
    uint32_t e = 0;
    // A core header has no compression field and its table size follows from the depth alone, so
    // the rows are read directly behind the table.
    if (h.core) {
        ReadBmpColourTable(in, h, palette, &e);
        if (e) return Fail(st, e), nullptr;
        return Finish(block, ReadIndexRows(in, h, outBits, flags, block), h, width, height, st);
    }
    const uint32_t n = ReadBmpColourTable(in, h, palette, &e);
    if (e) return Fail(st, e), nullptr;
    // Gives every index a defined colour: with 16 entries read, 16 to 255 repeat entry 0. At these
    // depths n is at least 1, so entry 0 has been read. The caller's palette must therefore hold
    // 256 entries.
    for (uint32_t i = n; i < 256; ++i) palette[i] = palette[0];
    if (h.compression == BI_RGB) {
        if ((e = PositionAtBmpRows(in, h))) return Fail(st, e), nullptr;
        return Finish(block, ReadIndexRows(in, h, outBits, flags, block), h, width, height, st);
    }
    // Run-length data decodes to whole index bytes, so it is taken for 8-bit output only. The
    // decoder does the row order and the clipping itself.
    if (IsBmpRle(h) && outBits == 8) {
        if ((e = PositionAtBmpRows(in, h))) return Fail(st, e), nullptr;
        return Finish(block, DecodeBmpRle(in, h, palette, n, 8, flags, block), h, width, height, st);
    }
    return Fail(st, IsBmpRle(h) ? PX_ERR_BITDEPTH : PX_ERR_BMPHEADER), nullptr;
}

// Red, green, blue (, alpha) at 24 or 32 bits per pixel from any file.
HGLOBAL ReadBmpColour(CheckedReader& in, const BmpHeaders& h, uint32_t outBits, uint32_t flags, uint32_t* width,
                      uint32_t* height, OperationStatus& st) {
    ResultBlock block;
    if (h.width <= 0) return Fail(st, PX_ERR_BMPHEADER), nullptr;
    const uint32_t bits = h.bitCount;
    const bool indexed = bits == 1 || bits == 4 || bits == 8;
    // The two header kinds allow different depths: 16 and 32 bits exist only behind a 40-byte
    // header.
    if (h.core ? !(indexed || bits == 24) : !(indexed || bits == 16 || bits == 24 || bits == 32))
        return Fail(st, PX_ERR_BMPHEADER), nullptr;
    uint32_t masks[3] = {};
    const uint32_t* maskPtr = nullptr;
    if (!h.core) {
        // Reading the masks here keeps the consumed count right for PositionAtBmpRows and puts the
        // reader in front of any colour table.
        if (h.compression == BI_BITFIELDS) {
            uint8_t m[12];
            if (!in.ReadExact(m, sizeof m)) return Fail(st, PX_ERR_READ), nullptr;
            for (int i = 0; i < 3; ++i) masks[i] = LoadU32LE(m + 4 * i);
            maskPtr = masks;
        } else if (h.compression != BI_RGB && !IsBmpRle(h)) {
            return Fail(st, PX_ERR_BMPHEADER), nullptr;
        }
    }
    RGBQUAD palette[256] = {};
    uint32_t n = 0, e = 0;
    if (indexed) {
        n = ReadBmpColourTable(in, h, palette, &e);
        if (e) return Fail(st, e), nullptr;
    }
    // Must follow the masks and the table, because the check compares the stored offset with
    // everything read before the rows.
    if (!h.core && (e = PositionAtBmpRows(in, h))) return Fail(st, e), nullptr;
    // Tested after the positioning, as run-length data begins at the same offset as plain rows.
    // The decoder accepts only positive heights, while ReadColourRows takes both directions.
    if (IsBmpRle(h)) return Finish(block, DecodeBmpRle(in, h, palette, n, outBits, flags, block), h, width, height, st);
    return Finish(block, ReadColourRows(in, h, palette, n, maskPtr, outBits, flags, block), h, width, height, st);
}

// The file's own DIB: header, colour table (or masks) and rows as stored; a
// core header becomes a 40-byte one.
HGLOBAL ReadBmpDib(CheckedReader& in, const BmpHeaders& h, uint32_t* width, uint32_t* height, OperationStatus& st) {
    ResultBlock block;
    CPXIO& io = in.IO();
    uint32_t sourceSize = 0;
    if (!io.GetSize(&sourceSize)) return Fail(st, PX_ERR_READ), nullptr;
    const uint32_t bits = h.bitCount;
    if (h.width <= 0 || h.AbsHeight() == 0) return Fail(st, PX_ERR_BMPHEADER), nullptr;
    const uint32_t w = static_cast<uint32_t>(h.width), ht = h.AbsHeight();
    uint32_t fileRow;
    uint64_t rowsBytes;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Fail(st, PX_ERR_BMPHEADER), nullptr;
    // The row size and the product with the height are both checked, so the sums below start from
    // values known to fit.
    if (!BmpFileRowBytes(w, bits, &fileRow) || !FileSizeProduct(fileRow, ht, 1, &rowsBytes))
        return Fail(st, PX_ERR_BMPHEADER), nullptr;

    if (h.core) {
        if (bits == 16 || bits == 32) return Fail(st, PX_ERR_BMPHEADER), nullptr;
        const uint32_t colours = bits == 24 ? 0 : (1u << bits);
        // An 8-bit core image of 10 by 10 has rows of 12 bytes and needs 40 + 1024 + 120 = 1184
        // bytes. The table grows from 3-byte to 4-byte entries, so the block is larger than the
        // stored data.
        const uint64_t size = kBmpInfoHeaderBytes + 4ull * colours + rowsBytes;
        if (!FitsResultBlock(size)) return Fail(st, PX_ERR_BMPHEADER), nullptr;
        RGBQUAD palette[256] = {};
        uint32_t e = 0;
        ReadBmpColourTable(in, h, palette, &e);
        if (e) return Fail(st, e), nullptr;
        if ((e = block.Allocate(size))) return Fail(st, e == PX_ERR_BADARG ? PX_ERR_BMPHEADER : e), nullptr;
        uint8_t* p = block.Data();
        StoreU32LE(p, kBmpInfoHeaderBytes);
        StoreU32LE(p + 4, w);
        // Core heights are unsigned 16-bit values, so this is never negative and the rows keep
        // their bottom-up order.
        StoreU32LE(p + 8, ht);
        StoreU16LE(p + 12, 1);
        StoreU16LE(p + 14, bits);
        StoreU32LE(p + 20, static_cast<uint32_t>(rowsBytes));
        StoreU32LE(p + 32, colours);
        StoreU32LE(p + 36, colours);
        for (uint32_t i = 0; i < colours; ++i) palette[i].rgbReserved = 0;
        std::memcpy(p + kBmpInfoHeaderBytes, palette, 4ull * colours);
        uint8_t* rows = p + kBmpInfoHeaderBytes + 4 * colours;
        for (uint32_t y = 0; y < ht; ++y) {
            // A short stream ends the loop but not the call: the block goes out with the rows read
            // so far and the read error in the status.
            if (!in.ReadExact(rows + static_cast<size_t>(y) * fileRow, fileRow)) {
                st.error = PX_ERR_READ;
                break;
            }
        }
        *width = w;
        *height = ht;
        return block.Release();
    }

    // Kept in 64 bits because the stored entry count is unchecked: 0xFFFFFFFF entries of 4 bytes
    // do not fit in 32 bits. Files of 24 bits get no table here, even when they announce one.
    uint64_t tableBytes = 0;
    if (bits >= 1 && bits <= 8)
        tableBytes = 4 * h.TableEntries();
    else if ((bits == 15 || bits == 16 || bits == 32) && h.compression == BI_BITFIELDS)
        tableBytes = 12;
    // The headers and the table must lie inside the source.
    const uint64_t headed = kBmpFileHeaderBytes + kBmpInfoHeaderBytes + tableBytes;
    if (sourceSize < kBmpFileHeaderBytes + kBmpInfoHeaderBytes) return Fail(st, PX_ERR_BMPHEADER), nullptr;
    // Refuses an oversized table before the block is allocated. From here on tableBytes is below
    // the source size and fits 32 bits.
    if (headed > sourceSize) return Fail(st, PX_ERR_READ), nullptr;
    const uint64_t dibSize = kBmpInfoHeaderBytes + tableBytes + rowsBytes;
    // For the 10 by 10 image at 8 bits the source has 1198 bytes: 1198 - 40 = 1158 is less than
    // 1184, so 1184 is used. A source with enough data behind its rows gets a larger block, and
    // that data is copied too.
    const uint64_t size = std::max<uint64_t>(sourceSize - kBmpInfoHeaderBytes, dibSize);
    if (!FitsResultBlock(size)) return Fail(st, PX_ERR_BMPHEADER), nullptr;
    if (uint32_t e = block.Allocate(size)) return Fail(st, e == PX_ERR_BADARG ? PX_ERR_BMPHEADER : e), nullptr;
    uint8_t* p = block.Data();
    // Copied as stored, so the sign of the height and the compression field reach the caller
    // unchanged.
    std::memcpy(p, h.info, kBmpInfoHeaderBytes);
    if (!in.ReadExact(p + kBmpInfoHeaderBytes, static_cast<uint32_t>(tableBytes))) return Fail(st, PX_ERR_READ), nullptr;

    // Positioning: a gap before bfOffBits is skipped by seeking, an offset
    // behind the reader is sought.
    const uint64_t here = headed;
    const uint64_t off = h.offBits;
    // Three offsets mean "stay here": the true one, 54, which leaves out the table, and 14, which
    // leaves out the info header as well. With 256 colours, 1078, 54 and 14 all read on from byte
    // 1078.
    if (off != here && off != kBmpFileHeaderBytes + kBmpInfoHeaderBytes && off != kBmpFileHeaderBytes) {
        if (off > here) {
            if (!in.Skip(off - here)) return Fail(st, PX_ERR_BMPHEADER), nullptr;
        } else if (off > 0x7FFFFFFFu || !io.Seek(static_cast<int32_t>(off), CPXIO::kSeekStart)) {
            return Fail(st, PX_ERR_READ), nullptr;
        }
    }
    if (h.sizeImage == 0) {
        // 64-bit rows * height was checked above, so it fits 32 bits.
        StoreU32LE(p + 20, static_cast<uint32_t>(rowsBytes));
    }
    const uint64_t start = kBmpInfoHeaderBytes + tableBytes;
    // Reads as much as the source has, up to the end of the block; a shorter stream is accepted
    // here, unlike in the core branch.
    in.ReadSome(p + start, static_cast<uint32_t>(size - start));
    *width = w;
    *height = static_cast<uint32_t>(h.height);
    // The height went out as the stored bits: a top-down file of 100 rows gives 4294967196, which
    // is -100 when read as signed. The other readers give the absolute value.
    return block.Release();
}

}  // namespace

// Reports the header values as stored, without judging them: the height is negative for top-down
// files, and the depth may be one that the readers refuse.
BOOL GetBmpDims(CPXIO& source, int32_t* width, int32_t* height, uint32_t* bitsPerPixel, ResolutionInfo* resolution,
                OperationStatus& st) {
    CheckedReader in(source);
    BmpHeaders h;
    if (uint32_t e = ReadBmpHeaders(in, h)) return Fail(st, e);
    *width = h.width;
    *height = h.height;
    *bitsPerPixel = h.bitCount;
    // A core header has no resolution fields, so the caller's structure is then left as it was.
    if (!h.core && resolution) {
        resolution->x = h.xPelsPerMeter;
        resolution->y = h.yPelsPerMeter;
        resolution->unit = 2;
    }
    return TRUE;
}

BOOL GetBmpPalette(CPXIO& source, uint32_t* colourCount, RGBQUAD* palette, OperationStatus& st) {
    CheckedReader in(source);
    BmpHeaders h;
    if (uint32_t e = ReadBmpHeaders(in, h)) return Fail(st, e);
    // The depth is judged before the palette pointer, so a file without a palette gives the depth
    // error and a count of 0 even when the pointer is null.
    if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8) {
        *colourCount = 0;
        return Fail(st, PX_ERR_BITDEPTH);
    }
    if (!palette) return Fail(st, PX_ERR_BADARG);
    // The masks are read only to get past them; the table starts behind them.
    if (!h.core && h.compression == BI_BITFIELDS) {
        uint8_t m[12];
        if (!in.ReadExact(m, sizeof m)) return Fail(st, PX_ERR_READ);
    }
    uint32_t e = 0;
    // At most 256 entries are written, however many the file announces, so a palette of 256 is
    // large enough. The count is passed on only after a complete read.
    const uint32_t n = ReadBmpColourTable(in, h, palette, &e);
    if (e) return Fail(st, e);
    *colourCount = n;
    return TRUE;
}

HGLOBAL ReadBmp(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t bitsPerPixel, RGBQUAD* palette,
                uint32_t flags, OperationStatus& st) {
    CheckedReader in(source);
    BmpHeaders h;
    if (uint32_t e = ReadBmpHeaders(in, h)) return Fail(st, e), nullptr;
    // The DIB flag outranks bitsPerPixel, which is then ignored. The palette is used only for 1
    // and 8 bits, where it must hold 256 entries.
    if (flags & kFormatFlagDib) return ReadBmpDib(in, h, width, height, st);
    if (bitsPerPixel == 1 || bitsPerPixel == 8) return ReadBmpIndexed(in, h, bitsPerPixel, palette, flags, width, height, st);
    return ReadBmpColour(in, h, bitsPerPixel, flags, width, height, st);
}

}  // namespace px
