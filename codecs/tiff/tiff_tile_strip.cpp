// Reading one tile or one strip of the current directory as it is stored
// (1, 8, 16, 48 and 64 bits) or through the RGBA image reading (24 and 32
// bits, rows with a lower-left origin).
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "codecs/tiff/tiff_depth_readers.h"
#include "codecs/tiff/tiff_glue.h"
#include "codecs/tiff/tiff_read_common.h"
#include "codecs/tiff/tiff_reader.h"
#include "codecs/tiff/tiff_rgba.h"
#include "core/buffer/rect_fill.h"
#include "core/checked_size.h"
#include "core/errors.h"
#include "core/out_buf_allocator.h"

namespace {

// Where the requested block lies and how much of it is inside the image.
struct BlockRequest {
    // Selects libtiff's strip or tile calls: strips are decoded by index, tiles by x and y. The
    // RGBA strip reading uses y as its first row.
    bool strip = false;
    uint32_t index = 0;   // strip number
    uint32_t x = 0, y = 0;
    uint32_t w = 0, h = 0;          // full size of the block
    // Blocks at the right and bottom edges reach past the image. With a width of 100 and tiles of
    // 64, the tile at x = 64 has w = 64 and validW = 36.
    uint32_t validW = 0, validH = 0;  // part inside the image
};

// Decodes the block's plane 0 into a zeroed buffer of at least minSize
// bytes. Returns false when libtiff could not decode it (the buffer then
// holds zeros or what was decoded).
bool ReadRawBlock(TIFF* tif, const BlockRequest& q, std::unique_ptr<uint8_t[]>& buf, size_t* size,
                  size_t minSize, uint32_t* error) {
    // A size of 0 or less means libtiff could not work one out. This and the two failures below
    // set *error; a decoding failure leaves it alone. Callers rely on that: a nonzero error means
    // there is no usable buffer, while false with error 0 means a partly filled one worth
    // returning.
    const tmsize_t blockSize = q.strip ? TIFFStripSize(tif) : TIFFTileSize(tif);
    if (blockSize <= 0) {
        *error = PX_ERR_TIFFLIB;
        return false;
    }
    *size = std::max(static_cast<size_t>(blockSize), minSize);
    // The block becomes the result, so it obeys the result limit.
    if (*size >= px::kGlobalAllocLimit) {
        *error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    buf.reset(new (std::nothrow) uint8_t[*size]);
    if (!buf) {
        TIFFErrorExt(TIFFClientdata(tif), TIFFFileName(tif), "No space for %s buffer", q.strip ? "strip" : "tile");
        *error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    // A short or broken block then leaves zeros, not random memory, in the part that was not
    // decoded.
    std::memset(buf.get(), 0, *size);
    // The strip call is limited to blockSize, not *size, which minSize may have raised.
    // TIFFReadTile takes no size and may write a full tile, so the buffer must never be smaller
    // than TIFFTileSize.
    const tmsize_t got = q.strip ? TIFFReadEncodedStrip(tif, q.index, buf.get(), blockSize)
                                 : TIFFReadTile(tif, buf.get(), q.x, q.y, 0, 0);
    return got >= 0;
}

// Reports the error itself, so callers only return nullptr. A size of 0 counts as a failure, and
// the limit is checked before the size is narrowed to 32 bits.
bool AllocResult(CPXOutBufAllocator& out, uint64_t size, OperationStatus& st) {
    if (size == 0 || size >= px::kGlobalAllocLimit || !out.Alloc(static_cast<uint32_t>(size))) {
        st.error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    return true;
}

}  // namespace

// Settles the depth, checks that the image can give it, locates the block, decodes it and lays the
// rows out in a new memory block. Bad requests and cancellation give a null handle with width and
// height 0. A decoding failure still gives a handle, with st.error set, so callers must look at
// both. The reported width and height are those of the full block, even at the image edge.
HGLOBAL ReadTiffTileOrStrip(OperationStatus& st, PXTiffReader* reader, uint32_t* width, uint32_t* height,
                            uint32_t bitsPerPixel, RGBQUAD* palette, uint32_t xOrStrip, uint32_t y,
                            uint32_t flags) {
    *width = 0;
    *height = 0;
    TIFF* tif = reader->tif;
    px::TiffImageInfo info;
    if (!px::LoadTiffInfo(tif, info)) return px::FailNull(st, PX_ERR_TIFFLIB);
    const bool dib = (flags & px::kTiffDib) != 0;
    uint32_t depth = bitsPerPixel;
    // For a DIB the depth follows from the image, and the caller's bitsPerPixel is ignored.
    if (dib) {
        if (info.planar != PLANARCONFIG_CONTIG) return px::FailNull(st, PX_ERR_TIFFPLANAR);
        depth = px::TiffDibDepth(info);
    }
    TiffHandleExtras* extras = GetTiffExtras(tif);
    ThreadState* ts = GetThreadState();
    // The extras belong to the handle and outlast this call, so all three are set afresh on each
    // read; otherwise an earlier read's choice or cancel code would carry over.
    extras->alphaMode = ts ? ts->tiffWrite.alphaMode : -1;
    // Four stored samples only fit in 32-bit pixels, so at other depths the flag has no effect.
    extras->keepCmyk = (depth == 32 && (flags & px::kTiffKeepCmyk)) ? 1 : 0;
    extras->cancelCode = 0;

    uint16_t photometric = info.photometric;
    if (depth == 1 || depth == 8) {
        // A DIB carries its colour table in the block and has its rows padded anyway, so asking
        // for padding is refused. Without a DIB the table goes to the caller's palette, which must
        // therefore exist.
        if ((dib && (flags & px::kTiffPadRows)) || (!dib && !palette)) return px::FailNull(st, PX_ERR_BADARG);
        if (depth == 1) {
            if (info.bps != 1 || !info.hasPhotometric || info.ColorChannels() != 1) {
                return px::FailNull(st, PX_ERR_BITDEPTH);
            }
        } else {
            // An image that states no photometric is taken as min-is-white. The kinds refused
            // below do not have pixels that are single indexes into a 256-entry table.
            const uint16_t p = info.hasPhotometric ? info.photometric : PHOTOMETRIC_MINISWHITE;
            photometric = p;
            if ((p == PHOTOMETRIC_RGB && info.bps >= 8) || p == PHOTOMETRIC_SEPARATED || p == PHOTOMETRIC_YCBCR ||
                p == PHOTOMETRIC_LOGLUV) {
                return px::FailNull(st, PX_ERR_BITDEPTH);
            }
        }
    } else if (depth == 16 || depth == 48 || depth == 64) {
        // One, three or four 16-bit samples give 16, 48 or 64 bits; any other pairing is refused
        // because the samples are copied unconverted.
        if (info.bps != 16 || depth != 16u * info.spp) return px::FailNull(st, PX_ERR_BITDEPTH);
        // Plane 0 alone is not the pixels of a multi-sample image.
        if (info.Separate()) return px::FailNull(st, PX_ERR_TIFFPLANAR);
    } else if (depth != 24 && depth != 32) {
        return px::FailNull(st, PX_ERR_BADARG);
    }

    BlockRequest q;
    q.strip = (flags & px::kTiffStrip) != 0;
    // Both sides equal means a strip was asked of a tiled image or a tile of a stripped one.
    if (q.strip == info.tiled) return px::FailNull(st, PX_ERR_BADARG);
    if (q.strip) {
        // Multiplied in 64 bits so that a huge strip number cannot wrap round to a valid row. With
        // height 100 and 32 rows per strip, strip 3 starts at row 96 and strip 4, at 128, is
        // refused.
        const uint64_t first = static_cast<uint64_t>(xOrStrip) * info.blockH;
        if (first >= info.height) return px::FailNull(st, PX_ERR_TIFFTILEPOS);
        q.index = xOrStrip;
        q.x = 0;
        q.y = static_cast<uint32_t>(first);
        q.w = info.width;
        q.h = info.blockH;
    } else {
        // Only the top-left pixel of a tile is accepted: with tiles 64 wide, x = 128 passes and x
        // = 100 does not.
        if (xOrStrip >= info.width || y >= info.height || xOrStrip % info.blockW != 0 || y % info.blockH != 0) {
            return px::FailNull(st, PX_ERR_TIFFTILEPOS);
        }
        q.x = xOrStrip;
        q.y = y;
        q.w = info.blockW;
        q.h = info.blockH;
    }
    // The checks above keep x and y inside the image, so these subtractions cannot wrap. In the
    // example of strip 3, h is 32 and validH is 4.
    q.validW = std::min(q.w, info.width - q.x);
    q.validH = std::min(q.h, info.height - q.y);

    CPXOutBufAllocator out;
    bool failed = false;
    if (depth == 24 || depth == 32) {
        if (!px::TiffRgbaImageOK(tif)) return px::FailNull(st, PX_ERR_TIFFLIB);
        size_t pixels = 0;
        // The raster takes 4 bytes per pixel, hence a quarter of the byte limit.
        if (!px::CheckedMul<size_t>(q.w, q.h, &pixels) || pixels >= px::kGlobalAllocLimit / 4) {
            return px::FailNull(st, PX_ERR_OUTOFMEMORY);
        }
        std::unique_ptr<uint32_t[]> raster(new (std::nothrow) uint32_t[pixels]);
        if (!raster) return px::FailNull(st, PX_ERR_OUTOFMEMORY);
        // The strip reading fills only the rows that exist. For a last strip with 4 of 32 rows,
        // raster rows 4 to 31 keep these zeros.
        std::memset(raster.get(), 0, pixels * 4);
        extras->progressProc = px::TiffProgressRelay;
        const int r = q.strip ? px::TiffReadRgbaStrip(tif, q.y, raster.get())
                              : px::TiffReadRgbaTile(tif, q.x, q.y, raster.get());
        // Removed at once, so that later reads on the same handle do not report to this relay.
        extras->progressProc = nullptr;
        // Cancelling discards the raster, whereas a failed decode goes on and returns what was
        // filled.
        if (r == -1) return px::FailNull(st, extras->cancelCode ? extras->cancelCode : PX_ERR_CANCELLED);
        failed = r != 1;
        const uint32_t outBytes = depth / 8;
        // Rows are packed unless a DIB is wanted: 5 pixels at 24 bits take 15 bytes, or 16 in a
        // DIB.
        size_t rowBytes = static_cast<size_t>(q.w) * outBytes;
        if (dib) rowBytes = RoundUp(static_cast<uint32_t>(rowBytes), 4);
        const uint64_t image = static_cast<uint64_t>(rowBytes) * q.h;
        const uint32_t header = dib ? 40 : 0;
        if (!AllocResult(out, header + image, st)) return nullptr;
        uint8_t* block = static_cast<uint8_t*>(out.Pointer());
        if (dib) px::WriteTiffDibHeader(block, q.w, q.h, depth, 0, static_cast<uint32_t>(image), tif);
        // The raster's first row is the bottom one, as DIB rows are stored.
        const int i0 = dib ? 2 : 0, i2 = dib ? 0 : 2;
        // The raster has red first, while a DIB wants blue first, so i0 and i2 swap the outer two
        // bytes: 10, 20, 30 becomes 30, 20, 10. Row order stays the same in both forms.
        for (uint32_t row = 0; row < q.h; ++row) {
            const uint8_t* s = reinterpret_cast<const uint8_t*>(raster.get() + static_cast<size_t>(row) * q.w);
            uint8_t* d = block + header + static_cast<size_t>(row) * rowBytes;
            for (uint32_t x = 0; x < q.w; ++x, s += 4, d += outBytes) {
                d[0] = s[i0];
                d[1] = s[1];
                d[2] = s[i2];
                if (outBytes == 4) d[3] = s[3];
            }
        }
    } else if (depth == 1) {
        // For a width of 37, a packed row takes 5 bytes and a DIB row 8.
        const size_t rowBytes = (static_cast<size_t>(q.w) + 7) / 8;
        const size_t dstRowBytes = dib ? ((static_cast<size_t>(q.w) + 31) / 32) * 4 : rowBytes;
        std::unique_ptr<uint8_t[]> buf;
        size_t size = 0;
        uint32_t e = 0;
        failed = !ReadRawBlock(tif, q, buf, &size, 0, &e);
        if (e) return px::FailNull(st, e);
        // The stored row length comes from libtiff and may differ from rowBytes, so the source
        // advances by its own stride and each copy is cut to the shortest of the three lengths.
        const tmsize_t srcRow = q.strip ? TIFFScanlineSize(tif) : TIFFTileRowSize(tif);
        // 40 bytes of header and two table entries of 4 bytes.
        const size_t header = dib ? 48 : 0;
        if (!AllocResult(out, header + static_cast<uint64_t>(dstRowBytes) * q.h, st)) return nullptr;
        uint8_t* block = static_cast<uint8_t*>(out.Pointer());
        uint8_t* pixels = block + header;
        // Rows as stored; a DIB keeps the same rows, bottom-up.
        for (uint32_t row = 0; row < q.h && srcRow > 0; ++row) {
            const size_t from = static_cast<size_t>(row) * static_cast<size_t>(srcRow);
            if (from >= size) break;
            const size_t n = std::min({rowBytes, static_cast<size_t>(srcRow), size - from});
            const uint32_t to = dib ? q.h - 1 - row : row;
            std::memcpy(pixels + static_cast<size_t>(to) * dstRowBytes, buf.get() + from, n);
        }
        // Outside the image: 1 bits.
        const uint32_t outsideTop = dib ? 0 : q.validH;
        OperationStatus fill;  // the rectangles lie inside the block
        // Reversing the rows moves the missing ones to the start of a DIB. With h = 32 and validH
        // = 4, the stored rows land in 28 to 31 and rows 0 to 27 are filled.
        if (q.validH < q.h)
            FillRect1Bit(pixels, q.w, q.h, static_cast<uint32_t>(dstRowBytes), 0, outsideTop, q.w, q.h - q.validH, 1,
                         fill);
        if (q.validW < q.w)
            FillRect1Bit(pixels, q.w, q.h, static_cast<uint32_t>(dstRowBytes), q.validW, 0, q.w - q.validW, q.h, 1,
                         fill);
        // Inverting min-is-black data lets one fixed table, 0 white and 1 black, serve both gray
        // polarities. It runs over the whole block, after the filling.
        if (photometric == PHOTOMETRIC_MINISBLACK)
            for (size_t i = 0; i < static_cast<size_t>(dstRowBytes) * q.h; ++i) pixels[i] = static_cast<uint8_t>(~pixels[i]);
        const RGBQUAD white = {255, 255, 255, 0}, black = {0, 0, 0, 0};
        if (dib) {
            px::WriteTiffDibHeader(block, q.w, q.h, 1, 2, static_cast<uint32_t>(dstRowBytes * q.h), tif);
            std::memcpy(block + 40, &white, 4);
            std::memcpy(block + 44, &black, 4);
        } else {
            palette[0] = white;
            palette[1] = black;
        }
    } else if (depth == 8) {
        RGBQUAD pal[256];
        uint32_t e = BuildTiffPalette(tif, pal);
        if (e) return px::FailNull(st, e);
        // True only when the buffer holds one byte per pixel. The fills below use q.w as the row
        // length and would hit the wrong pixels in any other layout.
        const bool bytePixels = info.bps == 8 && (info.spp == 1 || info.Separate());
        size_t pixelsSize = 0;
        // Passed as the minimum buffer size, because the DIB copy reads w * h bytes even when the
        // stored block is smaller. A 64 x 64 tile at 4 bits is 2048 bytes, but the buffer then has
        // 4096.
        if (!px::CheckedMul<size_t>(q.w, q.h, &pixelsSize)) return px::FailNull(st, PX_ERR_OUTOFMEMORY);
        std::unique_ptr<uint8_t[]> buf;
        size_t size = 0;
        failed = !ReadRawBlock(tif, q, buf, &size, pixelsSize, &e);
        if (e) return px::FailNull(st, e);
        if (bytePixels) {
            // Outside the image: 0.
            OperationStatus fill;  // the rectangles lie inside the block
            if (q.validH < q.h) FillRect8Bit(buf.get(), q.w, q.h, q.w, 0, q.validH, q.w, q.h - q.validH, 0, fill);
            if (q.validW < q.w) FillRect8Bit(buf.get(), q.w, q.h, q.w, q.validW, 0, q.w - q.validW, q.h, 0, fill);
        }
        if (dib) {
            // Rounded up to 4 bytes: a width of 5 gives 8. The pixels start at 1064, after the
            // 40-byte header and 256 entries of 4 bytes.
            const size_t dstRowBytes = ((static_cast<size_t>(q.w) + 3) / 4) * 4;
            const uint64_t image = static_cast<uint64_t>(dstRowBytes) * q.h;
            if (!AllocResult(out, 1064 + image, st)) return nullptr;
            uint8_t* block = static_cast<uint8_t*>(out.Pointer());
            px::WriteTiffDibHeader(block, q.w, q.h, 8, 256, static_cast<uint32_t>(image), tif);
            std::memcpy(block + 40, pal, sizeof pal);
            for (uint32_t row = 0; row < q.h; ++row)
                std::memcpy(block + 1064 + static_cast<size_t>(q.h - 1 - row) * dstRowBytes,
                            buf.get() + static_cast<size_t>(row) * q.w, q.w);
        } else {
            // The bytes as libtiff delivered them; the block holds all of them.
            if (!AllocResult(out, size, st)) return nullptr;
            // The size can exceed w * h: a 64 x 64 tile with two interleaved 8-bit samples gives
            // 8192 bytes, so callers must not take it for one byte per pixel.
            std::memcpy(out.Pointer(), buf.get(), size);
            std::memcpy(palette, pal, sizeof pal);
        }
    } else {
        // 16, 48 or 64 bits: the samples as stored.
        const size_t pixelBytes = static_cast<size_t>(info.spp) * 2;
        // At 48 bits a pixel is 6 bytes, so 5 pixels make a row of 30 bytes, or 32 when padding is
        // asked for.
        size_t rowBytes = static_cast<size_t>(q.w) * pixelBytes;
        if (flags & px::kTiffPadRows) rowBytes = RoundUp(static_cast<uint32_t>(rowBytes), 4);
        std::unique_ptr<uint8_t[]> buf;
        size_t size = 0;
        uint32_t e = 0;
        failed = !ReadRawBlock(tif, q, buf, &size, 0, &e);
        if (e) return px::FailNull(st, e);
        const tmsize_t srcRow = q.strip ? TIFFScanlineSize(tif) : TIFFTileRowSize(tif);
        if (!AllocResult(out, static_cast<uint64_t>(rowBytes) * q.h, st)) return nullptr;
        uint8_t* block = static_cast<uint8_t*>(out.Pointer());
        // Only the part inside the image is copied, so whatever the file stores in the overhang of
        // an edge tile does not reach the result. The copy also stops where the decoded buffer
        // ends.
        for (uint32_t row = 0; row < q.validH && srcRow > 0; ++row) {
            const size_t from = static_cast<size_t>(row) * static_cast<size_t>(srcRow);
            if (from >= size) break;
            const size_t n = std::min({static_cast<size_t>(q.validW) * pixelBytes, size - from});
            std::memcpy(block + static_cast<size_t>(row) * rowBytes, buf.get() + from, n);
        }
    }
    *width = q.w;
    *height = q.h;
    // A block that did not decode is returned as far as it was filled, and
    // the read reports libtiff's failure.
    st.error = failed ? PX_ERR_TIFFLIB : 0;
    return out.Handle();
}
