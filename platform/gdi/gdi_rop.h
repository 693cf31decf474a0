// Raster operations that combine a source with the destination (internal):
// SRCCOPY, NOTSRCCOPY, SRCAND and SRCPAINT. The source row arrives as B, G,
// R, X words (already through the monochrome conversions of the blit); the
// operation works on the destination's own pixel values, as gdi32 does: the
// source is first reduced to the destination's format (a palette index, a
// 16-bit word, the three bytes of a 24-bit pixel, the 32-bit word), and the
// bits of the two values are combined.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "gdi/gdi_internal.h"

namespace w32gdi {

// The blits' source operations besides PATCOPY.
bool IsSourceRop(DWORD rop);

// NOT source, source AND destination or source OR destination of two pixel
// values of `mask`'s bits (SRCCOPY: the source).
uint32_t CombineValues(DWORD rop, uint32_t source, uint32_t dest, uint32_t mask);

class RopWriter {
public:
    RopWriter(Bitmap* b, DWORD rop);
    // `px` may be changed.
    void Write(int32_t y, int32_t x0, int32_t n, uint32_t* px);

private:
    uint32_t Combine(uint32_t source, uint32_t dest) const;

    Bitmap* b_;
    DWORD rop_;
    PixelWriter copy_;                    // SRCCOPY
    std::unique_ptr<NearestColor> match_; // the destination's table (formats of 1 to 8 bits)
    const uint32_t* table_ = nullptr;     // device-dependent bitmaps of 4 and 8 bits
    uint32_t valueMask_ = 0;              // the bits of one pixel value
    std::vector<uint8_t> scratch_;        // the source encoded in a section's format
};

}  // namespace w32gdi
