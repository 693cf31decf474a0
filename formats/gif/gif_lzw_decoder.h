// The GIF image-data decoder: the LZW code stream of one image, read from
// its data sub-blocks, into rows of 8-bit indices (in file order or in the
// four interlace passes, top-down or bottom-up).
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/checked_reader.h"

namespace px {

// Where the decoded pixels of one image go.
struct GifRowTarget {
    uint8_t* base = nullptr;  // row 0 of the block
    size_t stride = 0;        // bytes from one row of the block to the next
    uint32_t width = 0;
    uint32_t height = 0;
    bool interlaced = false;
    bool bottomUp = false;     // image row r is stored at block row height - 1 - r
    uint32_t colourLimit = 256;  // indices at or above it are flagged as damage (12)
};

// The four interlace passes: first row and step.
struct GifPass {
    uint32_t first;
    uint32_t step;
};
constexpr GifPass kGifPasses[4] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

// Reads the minimum code size and the data sub-blocks of one image and
// decodes them into the target, reporting (rows done, height) after each
// row. The image ends when every row is filled, at the end code, or where
// the codes end or are damaged: the rows not reached stay as they were and
// this is no error. After the image the remaining sub-blocks are skipped up
// to the zero-length one. Result: 0; 3 when the code size or the first code
// cannot be read; 12 for a code size no code can hold or an index at or
// above the colour limit (decoding goes on to the end); 14 when cancelled.
uint32_t DecodeGifImage(CheckedReader& in, const GifRowTarget& target);

// Skips data sub-blocks up to and including the zero-length one (or the
// end of the data).
void SkipGifSubBlocks(CheckedReader& in);

}  // namespace px
