// The Huffman-coded residual rows of the 4Base and 16Base images: tables,
// then rows each starting at a sync pattern, whose codes add signed values
// to a row of the luma or of a chroma plane.
#pragma once

#include <cstdint>

#include "core/io/cpxio.h"

namespace px {

struct PcdResidualTarget {
    uint8_t* luma = nullptr;
    uint8_t* c1 = nullptr;
    uint8_t* c2 = nullptr;
    uint32_t stride = 0;      // bytes between rows of every plane
    uint32_t rowWidth = 0;    // luma samples a row; chroma rows hold half
    uint32_t stopRow = 0;     // luma rows; a row header naming it ends the data
    uint32_t tableCount = 1;  // 1: luma only (4Base); 3: luma, C1, C2 (16Base)
};

// Decodes from the source's current position, reading it in 2048-byte
// blocks. 0 on success, also when the source ends (*sourceEnded is then
// set); PX_ERR_OUTOFMEMORY; PX_ERR_NOTPCD for damaged data: a code longer
// than 16 bits, a row header naming plane 1, a plane without a table or a
// row outside the planes. Codes beyond a row's width are dropped.
uint32_t DecodePcdResiduals(CPXIO& source, const PcdResidualTarget& target, bool* sourceEnded);

}  // namespace px
