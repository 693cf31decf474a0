// Test images for the TIFF reader tests: a patterned base image written as
// PPM/PGM, turned into TIFF files by the real tools, and libtiff's own RGBA
// reading of a file as the oracle.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pxtest {

constexpr const char* kConvert = "/usr/bin/convert";
constexpr const char* kTiffcp = "/usr/bin/tiffcp";
constexpr const char* kTiffset = "/usr/bin/tiffset";

// Pixel (x, y) of the patterned base image.
inline uint8_t PatternR(uint32_t x, uint32_t y) { return static_cast<uint8_t>(x * 7 + y); }
inline uint8_t PatternG(uint32_t /*x*/, uint32_t y) { return static_cast<uint8_t>(y * 11 + 3); }
inline uint8_t PatternB(uint32_t x, uint32_t y) { return static_cast<uint8_t>(x * y + 40); }

// Writes the base image as binary PPM (maxval 255) or PGM (the red plane).
bool WritePatternPnm(const std::string& path, uint32_t width, uint32_t height, bool gray);

// Runs a shell command; true on exit status 0.
bool Shell(const std::string& command);

std::vector<uint8_t> ReadWholeFile(const std::string& path);

// libtiff's RGBA reading of a page, top-left origin, R G B A bytes per
// pixel; empty when libtiff refuses the file.
std::vector<uint8_t> OracleRgba(const std::string& path, uint32_t page, uint32_t* width, uint32_t* height);

// The bytes of a returned global block.
std::vector<uint8_t> BlockBytes(HGLOBAL block);

}  // namespace pxtest

namespace pxtest {

// A TIFF written with libtiff from given samples, for layouts the tools do
// not make. `samples` holds the stored rows (contiguous) or the planes one
// after another (planar); rowsPerStrip 0 means one strip; tile > 0 writes
// tiles of tile x tile pixels.
struct TiffLayout {
    uint32_t width = 4;
    uint32_t height = 4;
    uint16_t bps = 8;
    uint16_t spp = 1;
    int photometric = 1;  // -1: no Photometric tag
    std::vector<uint16_t> extraSamples;
    uint16_t planar = 1;
    uint16_t compression = 1;
    uint16_t orientation = 0;  // 0: no tag
    uint16_t sampleFormat = 1;
    uint32_t rowsPerStrip = 0;
    uint32_t tile = 0;
    std::vector<uint16_t> colormap;  // r, g, b maps one after another
    float xres = 0, yres = 0;
    uint16_t resUnit = 0;
    uint16_t inkset = 0;
};

bool WriteTiff(const std::string& path, const TiffLayout& layout, const std::vector<uint8_t>& samples);
// Several pages of the same layout (page i holds samples[i]).
bool WriteTiffPages(const std::string& path, const std::vector<TiffLayout>& layouts,
                    const std::vector<std::vector<uint8_t>>& samples);

}  // namespace pxtest
