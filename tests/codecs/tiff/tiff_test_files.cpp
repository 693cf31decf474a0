/*
 * Supplies the TIFF tests with input files and reference pixels. The base pattern goes out as PNM
 * for the command line tools, while layouts described by a TiffLayout are written directly with
 * libtiff: WriteTiff wraps WriteTiffPages, which opens the file and has WriteDirectory write one
 * page per layout. OracleRgba decodes a page with libtiff for comparison. Failures come back as
 * false or as an empty vector, not as test failures, so callers must check the result.
 */
#include "tiff_test_files.h"

#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace pxtest {

bool WritePatternPnm(const std::string& path, uint32_t width, uint32_t height, bool gray) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "%s\n%u %u\n255\n", gray ? "P5" : "P6", width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t px[3] = {PatternR(x, y), PatternG(x, y), PatternB(x, y)};
            // The red byte comes first, so writing one byte instead of three gives the gray image.
            std::fwrite(px, 1, gray ? 1 : 3, f);
        }
    // fclose flushes what is still buffered, so a failure at that point also makes the result
    // false.
    return std::fclose(f) == 0;
}

// The redirection is appended to the text, so in a list such as "a; b" it silences only b.
bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> OracleRgba(const std::string& path, uint32_t page, uint32_t* width, uint32_t* height) {
    std::vector<uint8_t> out;
    // The handlers are global to libtiff, so they are muted only for this reading and put back on
    // each way out.
    TIFFErrorHandler oldErr = TIFFSetErrorHandler(nullptr);
    TIFFErrorHandler oldWarn = TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    // Selecting a page past the last one fails, which leaves the result empty and *width and
    // *height untouched.
    if (tif && TIFFSetDirectory(tif, static_cast<tdir_t>(page))) {
        uint32_t w = 0, h = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        std::vector<uint32_t> raster(static_cast<size_t>(w) * h);
        // The final 1 makes libtiff stop at the first decoding error, so a damaged page yields no
        // pixels instead of partial ones.
        if (TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 1)) {
            out.resize(raster.size() * 4);
            // libtiff packs red into the low byte of each 32-bit pixel, so a plain copy gives R,
            // G, B, A on a little-endian machine.
            std::memcpy(out.data(), raster.data(), out.size());
            *width = w;
            *height = h;
        }
    }
    if (tif) TIFFClose(tif);
    TIFFSetErrorHandler(oldErr);
    TIFFSetWarningHandler(oldWarn);
    return out;
}

// Copies as many bytes as GlobalSize reports, which may exceed the size requested at allocation.
// The block is not freed and stays with the caller; null gives an empty vector.
std::vector<uint8_t> BlockBytes(HGLOBAL block) {
    std::vector<uint8_t> out;
    if (!block) return out;
    const SIZE_T n = GlobalSize(block);
    const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(block));
    out.assign(p, p + n);
    GlobalUnlock(block);
    return out;
}

}  // namespace pxtest

namespace pxtest {

namespace {

// Tags come before pixel data because libtiff derives strip and tile sizes from them. Sample and
// bit counts are also needed early, as the ExtraSamples and ColorMap setters depend on them.
bool WriteDirectory(TIFF* tif, const TiffLayout& s, const std::vector<uint8_t>& samples) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, s.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, s.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, s.bps);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, s.spp);
    if (s.photometric >= 0) TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(s.photometric));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, s.planar);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, s.compression);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, s.sampleFormat);
    if (s.orientation) TIFFSetField(tif, TIFFTAG_ORIENTATION, s.orientation);
    if (!s.extraSamples.empty())
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(s.extraSamples.size()), s.extraSamples.data());
    if (!s.colormap.empty()) {
        // libtiff takes three separate pointers and reads 2^bps entries from each, so an 8-bit map
        // needs 768 values, 256 per colour.
        const size_t n = s.colormap.size() / 3;
        TIFFSetField(tif, TIFFTAG_COLORMAP, s.colormap.data(), s.colormap.data() + n, s.colormap.data() + 2 * n);
    }
    if (s.resUnit) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, s.xres);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, s.yres);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, s.resUnit);
    }
    if (s.inkset) TIFFSetField(tif, TIFFTAG_INKSET, s.inkset);
    const uint32_t planes = s.planar == 2 ? s.spp : 1;
    const uint32_t rowSamples = s.width * (s.planar == 2 ? 1 : s.spp);
    // Rows are padded to whole bytes: 12 one-bit samples take (12 + 7) / 8 = 2 bytes.
    const size_t rowBytes = (static_cast<size_t>(rowSamples) * s.bps + 7) / 8;
    const size_t planeBytes = rowBytes * s.height;
    // Checked before any copying, since the offsets below trust the buffer to hold every plane.
    if (samples.size() < planeBytes * planes) return false;
    if (s.tile) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, s.tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, s.tile);
        const tmsize_t tileSize = TIFFTileSize(tif);
        const size_t tileRow = static_cast<size_t>(TIFFTileRowSize(tif));
        std::vector<uint8_t> tile(static_cast<size_t>(tileSize));
        const size_t pixelBits = static_cast<size_t>(s.bps) * (s.planar == 2 ? 1 : s.spp);
        for (uint32_t p = 0; p < planes; ++p)
            for (uint32_t ty = 0; ty < s.height; ty += s.tile)
                for (uint32_t tx = 0; tx < s.width; tx += s.tile) {
                    // Tiles at the right and bottom edges are only partly covered, and the buffer
                    // is reused, so without this they would carry pixels of the previous tile.
                    std::fill(tile.begin(), tile.end(), 0);
                    for (uint32_t y = 0; y < s.tile && ty + y < s.height; ++y) {
                        // With width 40 and tile 16, the tile at tx = 32 gets 8 columns.
                        const uint32_t cols = std::min(s.tile, s.width - tx);
                        // Whole-byte pixels only for tiles.
                        std::memcpy(tile.data() + y * tileRow,
                                    samples.data() + p * planeBytes + (ty + y) * rowBytes + tx * pixelBits / 8,
                                    cols * pixelBits / 8);
                    }
                    if (TIFFWriteTile(tif, tile.data(), tx, ty, 0, static_cast<uint16_t>(p)) < 0) return false;
                }
    } else {
        const uint32_t rps = s.rowsPerStrip ? s.rowsPerStrip : s.height;
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rps);
        for (uint32_t p = 0; p < planes; ++p)
            for (uint32_t y = 0; y < s.height; y += rps) {
                // The last strip may be shorter: 7 rows at 3 per strip give 3, 3 and 1.
                const uint32_t rows = std::min(rps, s.height - y);
                // For separate planes the strip number also counts the strips of the planes before
                // this one.
                const tstrip_t strip = TIFFComputeStrip(tif, y, static_cast<uint16_t>(p));
                if (TIFFWriteEncodedStrip(tif, strip, const_cast<uint8_t*>(samples.data() + p * planeBytes + y * rowBytes),
                                          static_cast<tmsize_t>(rows * rowBytes)) < 0)
                    return false;
            }
    }
    // Finishes the page and leaves libtiff with a fresh directory, which is why each page sets all
    // its tags again.
    return TIFFWriteDirectory(tif) != 0;
}

}  // namespace

bool WriteTiff(const std::string& path, const TiffLayout& layout, const std::vector<uint8_t>& samples) {
    return WriteTiffPages(path, {layout}, {samples});
}

bool WriteTiffPages(const std::string& path, const std::vector<TiffLayout>& layouts,
                    const std::vector<std::vector<uint8_t>>& samples) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    // Unequal counts write no page at all, and the first page that fails ends the loop. The file
    // is closed in both cases.
    bool ok = layouts.size() == samples.size();
    for (size_t i = 0; ok && i < layouts.size(); ++i) ok = WriteDirectory(tif, layouts[i], samples[i]);
    TIFFClose(tif);
    return ok;
}

}  // namespace pxtest
