// Pieces shared by the BMP whole-image reader and its run-length decoder.
#pragma once

#include <windows.h>

#include <cstdint>

#include "formats/bmp/bmp_headers.h"
#include "formats/format_frame.h"

namespace px {

// Decodes the RLE8 (8 bits, compression 1) or RLE4 (4 bits, compression 2)
// data that follows the headers and the colour table (the reader is
// positioned by the caller) into a block of |height| rows at outBits 8
// (indices), 24 or 32 (through `palette`, red first, alpha 255). Rows are
// padded to 4 bytes with kFormatFlagDibRows. Returns 0 or the code; after a
// short stream (3) or a cancel (14) the block holds the rows decoded so far.
uint32_t DecodeBmpRle(CheckedReader& in, const BmpHeaders& h, const RGBQUAD* palette, uint32_t paletteCount,
                      uint32_t outBits, uint32_t flags, ResultBlock& block);

// True for the compression and depth pairs that the run-length decoder takes.
inline bool IsBmpRle(const BmpHeaders& h) {
    return !h.core && ((h.compression == BI_RLE8 && h.bitCount == 8) || (h.compression == BI_RLE4 && h.bitCount == 4));
}

}  // namespace px
