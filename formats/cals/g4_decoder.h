// Two-dimensional (ITU-T T.6, Group 4) decoding of a bi-level raster into
// packed 1-bit rows, most significant bit first, 1 = white, 0 = black. The
// rows must arrive all white (0xFF); black runs clear their bits.
#pragma once

#include <cstdint>

#include "core/io/cpxio.h"
#include "formats/cals/g4_code_trees.h"

namespace px {

struct G4Raster {
    uint8_t* rows = nullptr;  // height rows of rowBytes, filled with 0xFF
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowBytes = 0;
};

// Decodes from the source's current position until the end-of-block code or
// until every row is done. 0 on success; PX_ERR_CALSHEADER for damaged data
// (a code in no tree, a run past the width, the data ending before the end
// of the block): the rows decoded until then stay in place;
// PX_ERR_OUTOFMEMORY when the working lines cannot be had; PX_ERR_CANCELLED
// when the progress callback (one report per row) cancels.
uint32_t DecodeG4(CPXIO& source, const G4CodeTrees& trees, const G4Raster& raster);

}  // namespace px
