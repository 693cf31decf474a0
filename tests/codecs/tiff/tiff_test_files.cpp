#include "tiff_test_files.h"

#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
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
            std::fwrite(px, 1, gray ? 1 : 3, f);
        }
    return std::fclose(f) == 0;
}

bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> OracleRgba(const std::string& path, uint32_t page, uint32_t* width, uint32_t* height) {
    std::vector<uint8_t> out;
    TIFFErrorHandler oldErr = TIFFSetErrorHandler(nullptr);
    TIFFErrorHandler oldWarn = TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (tif && TIFFSetDirectory(tif, static_cast<tdir_t>(page))) {
        uint32_t w = 0, h = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        std::vector<uint32_t> raster(static_cast<size_t>(w) * h);
        if (TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 1)) {
            out.resize(raster.size() * 4);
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
