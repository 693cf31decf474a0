/*
 * Writes a page through the px6 exports and reads the result back through libtiff alone, so that
 * the writer is checked by an independent decoder. WriteTiffFile opens, writes and closes one file
 * per call and leaves the write's error code for px6_GetLastError. StoredRows then opens the
 * closed file under its own handle and rebuilds plain top-down rows from strips or tiles. The tag
 * readers work on a handle that the caller opened and must close.
 */
#include "tiff_write_support.h"

#include <cstdio>
#include <cstring>

namespace pxtest {

DWORD WriteTiffFile(const std::string& path, const void* pixels, DWORD width, DWORD height, DWORD bitsPerPixel,
                    DWORD stride, RGBQUAD* palette, DWORD compression, ResolutionInfo* resolution, DWORD flags) {
    HPXIO dest = px6_OpenFileDest(path.c_str(), FALSE);
    if (!dest) return 0;
    const DWORD result =
        px6_WriteTIFF(dest, pixels, width, height, bitsPerPixel, stride, palette, compression, resolution, flags);
    // The code is taken before the close and put back after it, so that whatever closing does to
    // the last error cannot hide the write's own.
    const DWORD error = px6_GetLastError();
    px6_CloseDest(dest);
    px6_SetLastError(error, "px6_WriteTIFF");
    return result;
}

std::vector<uint8_t> StoredRows(const std::string& path, uint16_t page) {
    std::vector<uint8_t> rows;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return rows;
    if (!TIFFSetDirectory(tif, page)) {
        TIFFClose(tif);
        return rows;
    }
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    const tmsize_t line = TIFFScanlineSize(tif);
    rows.assign(static_cast<size_t>(line) * height, 0);
    bool ok = true;
    if (TIFFIsTiled(tif)) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        const tmsize_t tileRow = TIFFTileRowSize(tif);
        std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(tif)));
        // The division drops the padding bits of a row: 100 one-bit pixels take 13 bytes, and 104
        // / 100 gives 1.
        const tmsize_t bitsPerPixel = line * 8 / width;  // whole-byte rows of the widths used here
        for (uint32_t y = 0; y < height && ok; y += th)
            for (uint32_t x = 0; x < width && ok; x += tw) {
                if (TIFFReadTile(tif, tile.data(), x, y, 0, 0) < 0) ok = false;
                const size_t offset = static_cast<size_t>(x) * bitsPerPixel / 8;
                // The last tile column can reach past the row. A 112 pixel tile on a 100 pixel
                // page at 24 bits has 336 byte rows, of which 300 are copied.
                const size_t bytes = std::min<size_t>(static_cast<size_t>(tileRow), static_cast<size_t>(line) - offset);
                for (uint32_t r = 0; r < th && y + r < height; ++r)
                    std::memcpy(&rows[static_cast<size_t>(line) * (y + r) + offset],
                                &tile[static_cast<size_t>(tileRow) * r], bytes);
            }
    } else {
        for (uint32_t y = 0; y < height && ok; ++y)
            if (TIFFReadScanline(tif, &rows[static_cast<size_t>(line) * y], y, 0) < 0) ok = false;
    }
    TIFFClose(tif);
    // One failed read discards everything, so a half-filled page is never compared as if it had
    // been decoded.
    if (!ok) rows.clear();
    return rows;
}

uint32_t TagU16(TIFF* tif, uint32_t tag, bool* present) {
    uint16_t v = 0;
    // TIFFGetField is variadic and writes through the pointer unchecked, so the variable's width
    // must match the tag's type: 16 bits here, 32 bits in TagU32.
    const int ok = TIFFGetField(tif, tag, &v);
    if (present) *present = ok != 0;
    return v;
}

uint32_t TagU32(TIFF* tif, uint32_t tag, bool* present) {
    uint32_t v = 0;
    const int ok = TIFFGetField(tif, tag, &v);
    if (present) *present = ok != 0;
    return v;
}

std::string CommandOutput(const std::string& command, int* status) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        if (status) *status = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    // The pipe has been read to its end by now, so the command cannot be blocked on a full pipe
    // while pclose waits for it.
    const int rc = pclose(p);
    if (status) *status = rc;
    return out;
}

}  // namespace pxtest
