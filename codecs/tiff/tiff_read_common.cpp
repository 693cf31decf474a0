/*
 * Reads the tags of the current TIFF directory into one struct and supplies the steps that turn
 * its strips or tiles into a Windows bitmap. LoadTiffInfo comes first, since the depth choice and
 * ForEachTiffBlock work from the block size and sample layout it fills in. ForEachTiffBlock
 * decodes block after block into one reused buffer and hands each to the caller's function. Pixels
 * collected in a TiffRaster can then go through OrientTiffRaster, which changes the raster it is
 * given. WriteTiffDibHeader adds the file's resolution to the bitmap header, and the progress
 * functions forward to the library's shared report.
 */
#include "codecs/tiff/tiff_read_common.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "core/buffer/byte_buffer_ops.h"
#include "core/buffer/quarter_turn.h"
#include "core/buffer/row_ops.h"
#include "core/checked_size.h"
#include "core/errors.h"
#include "core/progress.h"
#include "core/resolution.h"

namespace px {

// The struct is reset first, so a reused one carries nothing over from another directory. Tags
// with a TIFF default are read with it; photometric, colormap and rows per strip also record
// whether the file really has them.
bool LoadTiffInfo(TIFF* tif, TiffImageInfo& info) {
    info = TiffImageInfo();
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &info.width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &info.height))
        return false;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &info.bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &info.spp);
    info.hasPhotometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &info.photometric) != 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &info.planar);
    uint16_t* types = nullptr;
    // This tag yields a count and a pointer to libtiff's own array. Only the count is kept, which
    // is what ColorChannels subtracts from the samples per pixel.
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &info.extraCount, &types);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &info.orientation);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &info.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &info.sampleFormat);
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    info.hasColormap = TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) != 0;
    info.tiled = TIFFIsTiled(tif) != 0;
    if (info.tiled) {
        if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &info.blockW) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &info.blockH) ||
            info.blockW == 0 || info.blockH == 0)
            return false;
    } else {
        uint32_t rps = 0;
        info.hasRowsPerStrip = TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rps) != 0;
        info.blockW = info.width;
        // A missing, zero or oversized value means one strip for the whole image: 500 rows per
        // strip in an image of 300 rows gives 300.
        info.blockH = (!info.hasRowsPerStrip || rps == 0 || rps > info.height) ? info.height : rps;
        // An image of zero height would otherwise leave a block of zero rows; after a successful
        // load blockH is at least 1.
        if (info.blockH == 0) info.blockH = 1;
    }
    return true;
}

// A missing photometric tag is accepted only with a single colour channel. Extra samples do not
// count as colour, so 1-bit data with two samples, one of them extra, still passes.
bool IsTiffBilevel(const TiffImageInfo& info) {
    if (info.bps != 1) return false;
    const uint32_t colour = info.ColorChannels();
    if (info.planar == PLANARCONFIG_SEPARATE && colour > 1) return false;
    if (info.hasPhotometric) return true;
    return colour == 1;
}

// The bilevel test has to come first, or 1-bit files would fall into the 8-bit case. A 16-bit gray
// file gives 8, a single 32-bit sample gives 32, and pixels of two, four or more samples give 32.
uint32_t TiffDibDepth(const TiffImageInfo& info) {
    if (IsTiffBilevel(info)) return 1;
    if (info.spp == 1 && info.bps <= 8) return 8;
    if (info.spp == 1 && info.bps <= 16 &&
        (info.photometric == PHOTOMETRIC_MINISWHITE || info.photometric == PHOTOMETRIC_MINISBLACK))
        return 8;
    if (info.spp == 1) return 32;
    if (info.spp == 3) return 24;
    return 32;
}

// The block handed to fn points into a buffer that the next block overwrites, so fn must use or
// copy the data before it returns. A block size libtiff cannot give returns 0 with the flag set,
// so the flag matters as well as the result.
uint32_t ForEachTiffBlock(TIFF* tif, const TiffImageInfo& info, uint16_t plane, uint16_t planes,
                          bool* decodeFailed, const std::function<void(const TiffBlock&)>& fn) {
    const tmsize_t size = info.tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
    const tmsize_t rowBytes = info.tiled ? TIFFTileRowSize(tif) : TIFFScanlineSize(tif);
    if (size <= 0 || rowBytes <= 0) {
        if (decodeFailed) *decodeFailed = true;
        return 0;
    }
    std::unique_ptr<uint8_t[]> buffer;
    if (static_cast<uint64_t>(size) < kGlobalAllocLimit) buffer.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
    if (!buffer) {
        TIFFErrorExt(TIFFClientdata(tif), TIFFFileName(tif), "No space for %s buffer", info.tiled ? "tile" : "strip");
        return PX_ERR_OUTOFMEMORY;
    }
    // Rows that a block holds, as far as its buffer reaches.
    const uint32_t rowsInBuffer = static_cast<uint32_t>(
        std::min<uint64_t>(info.blockH, static_cast<uint64_t>(size) / static_cast<uint64_t>(rowBytes)));
    // Both counters are 64 bits wide so that adding a large block size near the end of the range
    // cannot wrap and restart the loop.
    for (uint64_t by64 = 0; by64 < info.height; by64 += info.blockH) {
        const uint32_t by = static_cast<uint32_t>(by64);
        for (uint64_t bx64 = 0; bx64 < info.width; bx64 += info.blockW) {
            const uint32_t bx = static_cast<uint32_t>(bx64);
            tmsize_t got;
            if (info.tiled)
                got = TIFFReadTile(tif, buffer.get(), bx, by, 0, plane);
            else
                got = TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, by, plane), buffer.get(), size);
            if (got < 0) {
                if (decodeFailed) *decodeFailed = true;
                got = 0;
            }
            // The last strip often decodes to fewer bytes than a full one. Clearing the tail keeps
            // rows of the previous block from showing through, and after a failure, with got at 0,
            // it clears the whole buffer.
            if (got < size) std::memset(buffer.get() + got, 0, static_cast<size_t>(size - got));
            TiffBlock block;
            block.data = buffer.get();
            block.rowBytes = static_cast<size_t>(rowBytes);
            block.x = bx;
            block.y = by;
            // Blocks at the right and bottom edge are cut to the image: with a width of 100 and
            // tiles 64 wide, the second tile starts at 64 and has 36 columns.
            block.cols = std::min(info.blockW, info.width - bx);
            block.rows = std::min(rowsInBuffer, info.height - by);
            fn(block);
        }
        // Planes share one scale: at row 150 of plane 1, with height 300 and 3 planes, done is
        // (300 + 150) / 3 = 150.
        const uint64_t done = (static_cast<uint64_t>(plane) * info.height + by) / (planes ? planes : 1);
        if (ReportProgress(static_cast<uint32_t>(done), info.height) != 0) return PX_ERR_CANCELLED;
    }
    return 0;
}

// Sizes that overflow or reach the allocation limit are refused before memory is requested, and
// the dimensions are set only once the data is there. A depth of 1 makes pixelBytes 1 / 8 = 0, the
// mark by which the turning and mirroring code recognises packed bits.
bool AllocTiffRaster(TiffRaster& r, uint32_t width, uint32_t height, uint32_t bitsPerPixel) {
    size_t rowBytes = 0, total = 0;
    if (!RowBytes(width, bitsPerPixel, &rowBytes) || !CheckedMul<size_t>(rowBytes, height, &total) ||
        total >= kGlobalAllocLimit)
        return false;
    try {
        r.data.assign(total, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    r.width = width;
    r.height = height;
    r.rowBytes = rowBytes;
    r.pixelBytes = bitsPerPixel / 8;
    return true;
}

namespace {

// Packed bits need their own routine, since pixels there do not begin on byte borders. Other rows
// swap whole pixels from both ends through tmp, which limits a pixel to 64 bytes.
void MirrorRows(TiffRaster& r) {
    if (r.pixelBytes == 0) {
        OperationStatus ignored;
        FlipHorizontal1Bit(r.data.data(), r.width, r.height, static_cast<uint32_t>(r.rowBytes), ignored);
        return;
    }
    const uint32_t pb = r.pixelBytes;
    uint8_t tmp[64];
    for (uint32_t y = 0; y < r.height; ++y) {
        uint8_t* row = r.Row(y);
        // Without the test for zero, width - 1 would wrap to a huge index and the loop would run
        // outside the row.
        for (uint32_t a = 0, b = r.width ? r.width - 1 : 0; a < b; ++a, --b) {
            std::memcpy(tmp, row + static_cast<size_t>(a) * pb, pb);
            std::memcpy(row + static_cast<size_t>(a) * pb, row + static_cast<size_t>(b) * pb, pb);
            std::memcpy(row + static_cast<size_t>(b) * pb, tmp, pb);
        }
    }
}

void FlipRows(TiffRaster& r) {
    std::vector<uint8_t> tmp(r.rowBytes);
    for (uint32_t a = 0, b = r.height ? r.height - 1 : 0; a < b; ++a, --b) {
        std::memcpy(tmp.data(), r.Row(a), r.rowBytes);
        std::memcpy(r.Row(a), r.Row(b), r.rowBytes);
        std::memcpy(r.Row(b), tmp.data(), r.rowBytes);
    }
}

// A quarter turn into a new raster.
uint32_t Turn(TiffRaster& r, uint32_t mode) {
    // The sides are exchanged in the new raster. It replaces r only after the rotation succeeded,
    // so a failed turn leaves the caller's pixels and dimensions as they were.
    TiffRaster out;
    if (!AllocTiffRaster(out, r.height, r.width, r.pixelBytes ? r.pixelBytes * 8 : 1)) return PX_ERR_OUTOFMEMORY;
    OperationStatus st;
    bool ok;
    if (r.pixelBytes == 0)
        ok = QuickRotate1BitImage(mode, r.data.data(), r.width, r.height, static_cast<uint32_t>(r.rowBytes),
                                  out.data.data(), static_cast<uint32_t>(out.rowBytes), st);
    else
        ok = QuickRotate<unsigned char>(r.data.data(), r.width, r.height, static_cast<uint32_t>(r.rowBytes),
                                        out.data.data(), static_cast<uint32_t>(out.rowBytes), mode, r.pixelBytes, st);
    if (!ok) return st.error ? st.error : PX_ERR_UNSUPPORTED;
    r = std::move(out);
    return 0;
}

}  // namespace

// Value 1 and values outside the TIFF range leave the raster untouched. Mirroring and flipping
// work in place; the four quarter-turn cases need memory for a second raster and can therefore
// fail.
uint32_t OrientTiffRaster(TiffRaster& r, uint32_t orientation) {
    if (r.width == 0 || r.height == 0) return 0;
    switch (orientation) {
        case ORIENTATION_TOPRIGHT: MirrorRows(r); return 0;
        case ORIENTATION_BOTRIGHT: MirrorRows(r); FlipRows(r); return 0;
        case ORIENTATION_BOTLEFT: FlipRows(r); return 0;
        // For rows "a b" and "c d" the clockwise turn gives "c a" and "d b", and mirroring gives
        // "a c" and "b d", which is the transpose.
        case ORIENTATION_LEFTTOP: {  // transpose: a clockwise turn, then mirrored
            const uint32_t e = Turn(r, kTurnClockwise);
            if (e == 0) MirrorRows(r);
            return e;
        }
        case ORIENTATION_RIGHTTOP: return Turn(r, kTurnClockwise);
        case ORIENTATION_RIGHTBOT: {  // the other diagonal: counter-clockwise, then mirrored
            const uint32_t e = Turn(r, kTurnCounterClockwise);
            if (e == 0) MirrorRows(r);
            return e;
        }
        case ORIENTATION_LEFTBOT: return Turn(r, kTurnCounterClockwise);
        default: return 0;
    }
}

// Both results stay 0 unless the unit tag is present and is inch or centimetre. Fractions are
// dropped before the conversion, so 72.9 counts as 72, and a NaN fails the range test and becomes
// 0.
void TiffDibResolution(TIFF* tif, int32_t* xPerMetre, int32_t* yPerMetre) {
    *xPerMetre = 0;
    *yPerMetre = 0;
    float xr = 0, yr = 0;
    uint16_t unit = 0;
    if (!TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit)) return;
    if (!TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xr)) xr = 0;
    if (!TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yr)) yr = 0;
    // Whole numbers, as the dimension query gives them; nonsense is 0.
    auto whole = [](float v) -> double { return (v > 0 && v < 1e9f) ? std::trunc(static_cast<double>(v)) : 0.0; };
    // The TIFF units in the library's codes: inch 1, centimetre 2.
    ResolutionInfo r{whole(xr), whole(yr), 0};
    if (unit == RESUNIT_INCH)
        r.unit = 1;
    else if (unit == RESUNIT_CENTIMETER)
        r.unit = 2;
    else
        return;
    if (!ConvertResolution(&r, kResolutionLibrary, kResolutionPerMetre) || r.unit != 1) return;
    *xPerMetre = static_cast<int32_t>(std::min(r.x, 2147483647.0));
    *yPerMetre = static_cast<int32_t>(std::min(r.y, 2147483647.0));
}

// The header is built in a local variable and copied, so the block needs no particular alignment,
// only room for 40 bytes. The positive height tells Windows that the rows run bottom-up. A null
// tif leaves the resolution at 0.
void WriteTiffDibHeader(void* block, uint32_t width, uint32_t height, uint32_t bitCount, uint32_t colours,
                        uint32_t sizeImage, TIFF* tif) {
    BITMAPINFOHEADER h;
    std::memset(&h, 0, sizeof h);
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = static_cast<LONG>(width);
    h.biHeight = static_cast<LONG>(height);
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bitCount);
    h.biCompression = BI_RGB;
    h.biSizeImage = sizeImage;
    int32_t xr = 0, yr = 0;
    if (tif) TiffDibResolution(tif, &xr, &yr);
    h.biXPelsPerMeter = xr;
    h.biYPelsPerMeter = yr;
    h.biClrUsed = colours;
    h.biClrImportant = 0;
    std::memcpy(block, &h, sizeof h);
}

// Turns whatever nonzero code the report gives into a plain 1, the request to stop that the RGBA
// reading tests for.
int TiffProgressRelay(uint32_t done, uint32_t total, UINT_PTR) {
    return ReportProgress(done, total) != 0 ? 1 : 0;
}

uint32_t TiffReportProgress(uint32_t done, uint32_t total) { return ReportProgress(done, total); }

}  // namespace px
