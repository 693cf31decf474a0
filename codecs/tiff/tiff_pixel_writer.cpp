/*
 * Writes whole images through libtiff as scanlines or tiles, and builds files page by page from a
 * callback. The byte and 16-bit entry points both end in one shared body, which checks the
 * caller's row geometry, copies each row into a scratch buffer, optionally swaps samples there,
 * and hands it to libtiff. The layout tags must already be set on the handle, because the scratch
 * sizes come from libtiff. Failures are left in op.status, while the returned number is a position
 * or size.
 */
#include "codecs/tiff/tiff_pixel_writer.h"

#include <cstring>
#include <vector>

#include "core/checked_size.h"
#include "core/errors.h"
#include "core/io/cpxio.h"
#include "core/progress.h"

namespace {

// The result is 0 both at position 0 and when no position can be had, so callers must judge
// success by op.status, not by this value.
DWORD PositionOf(PXTiffWriter* writer) {
    uint32_t pos = 0;
    if (!writer->destination || !writer->destination->GetPos(&pos)) return 0;
    return pos;
}

// Exchanges samples 0 and 2 of every pixel of one row.
template <typename T>
void SwapFirstAndThird(T* row, uint32_t pixels, uint32_t channels) {
    for (uint32_t x = 0; x < pixels; ++x, row += channels) {
        const T t = row[0];
        row[0] = row[2];
        row[2] = t;
    }
}

// Samples 0 and 2 are exchanged for 3- and 4-channel pixels only.
void SwapRow(uint8_t* row, uint32_t pixels, uint32_t bitsPerPixel, bool sixteen) {
    // Any other depth leaves the row untouched, so the swap flag has no effect on 1- and 8-bit
    // images.
    if (bitsPerPixel == 24) SwapFirstAndThird(row, pixels, 3);
    else if (bitsPerPixel == 32) SwapFirstAndThird(row, pixels, 4);
    else if (bitsPerPixel == 48 && sixteen) SwapFirstAndThird(reinterpret_cast<uint16_t*>(row), pixels, 3);
    else if (bitsPerPixel == 64 && sixteen) SwapFirstAndThird(reinterpret_cast<uint16_t*>(row), pixels, 4);
}

// The shared body of the byte and 16-bit writers. strideBytes is the row
// distance in bytes; sixteen tells the 16-bit writer (whose flags bit 3
// also reaches 48 and 64 bits).
DWORD WriteImage(TiffWriteOp& op, PXTiffWriter* writer, const void* pixels, uint32_t stride, uint64_t strideBytes,
                 uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t flags, bool sixteen) {
    OperationStatus& st = op.status;
    // Restarting the count lets one writer take several pages; WriteTiffLine numbers its rows from
    // here and stops at the height stored below.
    writer->line = 0;
    writer->flags = flags;
    writer->height = height;
    writer->width = width;
    writer->stride = stride;
    writer->bitsPerPixel = bitsPerPixel;
    writer->tiled = (flags & px::kTiffWriteTiles) ? 1 : 0;
    if (!pixels || width == 0 || height == 0) {
        st.error = PX_ERR_BADARG;
        return 0;
    }
    // The caller's rows must hold a whole row of the file's layout: libtiff
    // reads that many bytes of every row.
    size_t rowBytes = 0;
    uint64_t lastRowStart = 0;
    // The last row needs only rowBytes, not a full stride. With a stride of 100 and 3 rows it
    // starts at 200, and 200 + rowBytes must still fit in size_t, which keeps every later row
    // offset from wrapping. height - 1 cannot underflow because zero was refused above.
    if (!px::RowBytes(width, bitsPerPixel, &rowBytes) || strideBytes < rowBytes ||
        !px::CheckedMul<uint64_t>(strideBytes, height - 1, &lastRowStart) || lastRowStart > SIZE_MAX - rowBytes) {
        st.error = PX_ERR_BADARG;
        return 0;
    }
    const uint8_t* src = static_cast<const uint8_t*>(pixels);
    const bool swap = (flags & px::kTiffWriteSwapRB) != 0;
    TIFF* tif = writer->handle;

    if (!writer->tiled) {
        const tmsize_t scanline = TIFFScanlineSize(tif);
        // libtiff reads a full scanline from the buffer, so the buffer takes libtiff's size and
        // must hold at least rowBytes. Separate planes are refused here: 100 pixels of 24 bits
        // need 300 bytes, but one plane's scanline has 100.
        if (scanline <= 0 || static_cast<uint64_t>(scanline) < rowBytes) {
            st.error = PX_ERR_BADARG;
            return 0;
        }
        std::vector<uint8_t> buffer;
        try {
            buffer.assign(static_cast<size_t>(scanline), 0);
        } catch (const std::bad_alloc&) {
            st.error = PX_ERR_OUTOFMEMORY;
            return 0;
        }
        const bool bottomUp = (flags & px::kTiffWriteBottomUp) != 0;
        for (uint32_t y = 0; y < height; ++y) {
            const uint32_t sourceRow = bottomUp ? height - 1 - y : y;
            // The row is copied first so that the swap changes the scratch buffer and never the
            // caller's pixels. Bottom-up with height 4, y = 0 copies source row 3.
            std::memcpy(buffer.data(), src + static_cast<size_t>(strideBytes) * sourceRow, rowBytes);
            if (swap) SwapRow(buffer.data(), width, bitsPerPixel, sixteen || bitsPerPixel <= 32);
            if (!WriteTiffLine(op, writer, buffer.data())) break;
            if (HasProgressCallback()) {
                // A non-zero code cancels: it becomes the operation's error and the result is 0,
                // though the rows up to y have already been passed to libtiff.
                const uint32_t code = px::ReportProgress(y, height);
                if (code) {
                    st.error = code;
                    break;
                }
            }
        }
        return st.error ? 0 : PositionOf(writer);
    }

    uint32_t tileWidth = 0, tileLength = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
    const tmsize_t tileSize = TIFFTileSize(tif);
    const tmsize_t tileRow = TIFFTileRowSize(tif);
    size_t tileRowNeeded = 0;
    // The tile sizes start at zero, so a handle without tile tags fails here instead of looping
    // forever below. The other tests ensure that tileLength rows, each tileRow bytes apart, fit in
    // the buffer that libtiff will read.
    if (tileWidth == 0 || tileLength == 0 || tileSize <= 0 || tileRow <= 0 ||
        !px::RowBytes(tileWidth, bitsPerPixel, &tileRowNeeded) || static_cast<uint64_t>(tileRow) < tileRowNeeded ||
        static_cast<uint64_t>(tileSize) < static_cast<uint64_t>(tileRow) * tileLength) {
        st.error = PX_ERR_TIFFLIB;
        return 0;
    }
    std::vector<uint8_t> tile;
    try {
        tile.assign(static_cast<size_t>(tileSize), 0);
    } catch (const std::bad_alloc&) {
        st.error = PX_ERR_OUTOFMEMORY;
        return 0;
    }
    // Tile widths are multiples of 16 pixels, so every tile starts on a byte
    // of the source row at every depth: a tile is assembled by copying the
    // clipped part of each source row. Bottom-up sources are read from their
    // last row, so the file's first tile row holds the image's top.
    const bool bottomUp = (flags & px::kTiffWriteBottomUp) != 0;
    for (uint32_t ty = 0; ty < height; ty += tileLength) {
        // Clips the bottom tiles to the image: height 600 with tile length 256 gives 256, 256 and
        // 88 rows.
        const uint32_t rows = (height - ty < tileLength) ? height - ty : tileLength;
        for (uint32_t tx = 0; tx < width; tx += tileWidth) {
            const uint32_t cols = (width - tx < tileWidth) ? width - tx : tileWidth;
            // The product is taken in 64 bits so that it cannot wrap for wide images. At 24 bits,
            // tx = 256 gives byte 768.
            const size_t offset = static_cast<size_t>((static_cast<uint64_t>(tx) * bitsPerPixel) / 8);
            size_t copyBytes = 0;
            px::RowBytes(cols, bitsPerPixel, &copyBytes);
            // Edge tiles are filled only in part; without clearing, their padding would carry
            // pixels of the tile before.
            std::memset(tile.data(), 0, tile.size());
            for (uint32_t r = 0; r < rows; ++r) {
                const uint32_t sourceRow = bottomUp ? height - 1 - (ty + r) : ty + r;
                uint8_t* out = tile.data() + static_cast<size_t>(tileRow) * r;
                std::memcpy(out, src + static_cast<size_t>(strideBytes) * sourceRow + offset, copyBytes);
                if (swap) SwapRow(out, cols, bitsPerPixel, sixteen || bitsPerPixel <= 32);
            }
            if (TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0) == -1) {
                st.error = PX_ERR_WRITE;
                return 0;
            }
        }
    }
    return PositionOf(writer);
}

}  // namespace

DWORD WriteTiffImage(TiffWriteOp& op, PXTiffWriter* writer, const void* pixels, uint32_t stride, uint32_t width,
                     uint32_t height, uint32_t bitsPerPixel, uint32_t flags) {
    return WriteImage(op, writer, pixels, stride, stride, width, height, bitsPerPixel, flags, false);
}

DWORD WriteTiffImage16(TiffWriteOp& op, PXTiffWriter* writer, const void* pixels, uint32_t stride, uint32_t width,
                       uint32_t height, uint32_t bitsPerPixel, uint32_t flags) {
    // The stride counts 16-bit samples and is widened before doubling, so large values do not
    // wrap; writer->stride keeps the caller's unit.
    return WriteImage(op, writer, pixels, stride, static_cast<uint64_t>(stride) * 2, width, height, bitsPerPixel,
                      flags, true);
}

BOOL WriteTiffLine(TiffWriteOp& op, PXTiffWriter* writer, const void* row) {
    // The height must be set in the writer before the first row. With height 3, rows 0 to 2 are
    // accepted and a fourth call fails; the count advances only after a successful write.
    if (writer->line >= writer->height) {
        op.status.error = PX_ERR_LINECOUNT;
        return FALSE;
    }
    if (TIFFWriteScanline(writer->handle, const_cast<void*>(row), writer->line, 0) < 0) {
        op.status.error = PX_ERR_WRITE;
        return FALSE;
    }
    ++writer->line;
    return TRUE;
}

DWORD WriteTiffMulti(TiffWriteOp& op, CPXIO* destination, TiffPageCallback callback, UINT_PTR user,
                     uint32_t flags) {
    OperationStatus& st = op.status;
    const bool append = (flags & px::kTiffWriteAppend) != 0;
    // Checked before the writer is created, so a refused append leaves the destination untouched.
    if (append && !(destination->IsWritable() && destination->IsAppend())) {
        st.error = PX_ERR_BADARG;
        return 0;
    }
    PXTiffWriter* writer = CreateTiffWriter(destination, flags, st);
    if (!writer) return 0;
    uint32_t pages = 0;
    for (;;) {
        // Declared inside the loop so that a value the callback leaves unset falls back to its
        // default, not to the previous page's.
        void* pixels = nullptr;
        DWORD width = 0, height = 0, bitsPerPixel = 0, compression = 1;
        RGBQUAD* palette = nullptr;
        ResolutionInfo resolution{1, 1, 1};
        // A zero return is the normal end of the pages and sets no error.
        if (!callback(&pixels, &width, &height, &palette, &bitsPerPixel, &compression, &resolution, user)) break;
        if (!pixels || width == 0 || height == 0 ||
            !(bitsPerPixel == 1 || bitsPerPixel == 8 || bitsPerPixel == 24 || bitsPerPixel == 32) ||
            (bitsPerPixel == 8 && !palette)) {
            st.error = PX_ERR_BADARG;
            break;
        }
        size_t rowBytes = 0;
        // The callback gives no stride, so its rows must follow each other at exactly rowBytes,
        // which has to fit the 32-bit stride parameter.
        if (!px::RowBytes(width, bitsPerPixel, &rowBytes) || rowBytes > 0xFFFFFFFFu) {
            st.error = PX_ERR_BADARG;
            break;
        }
        // The previous page's directory is closed only once another valid page has arrived, so the
        // last page is not followed by an empty one.
        if (pages > 0 && !TIFFWriteDirectory(writer->handle)) {
            st.error = PX_ERR_WRITE;
            break;
        }
        writer->line = 0;
        writer->height = height;
        op.SetResolution(&resolution);
        // Tags go in before any pixel, since libtiff fixes the layout at the first write and
        // WriteImage sizes its buffers from them.
        SetTiffDepthTags(op, writer->handle, bitsPerPixel, palette, compression, flags);
        SetTiffCommonTags(op, writer->handle, width, height, compression, flags);
        ++pages;
        WriteTiffImage(op, writer, pixels, static_cast<uint32_t>(rowBytes), width, height, bitsPerPixel, flags);
        if (st.error) break;
    }
    // Reached after errors too, so the writer is always released. The size is read afterwards to
    // include anything written on closing, and is returned even when op.status holds an error.
    DestroyTiffWriter(writer);
    uint32_t size = 0;
    destination->GetSize(&size);
    return size;
}
