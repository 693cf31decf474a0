// One-call zlib compression and decompression of caller buffers (the zlib
// format: header, deflate data, Adler-32). Nothing is allocated for the caller.
#pragma once

#include <cstdint>

#include "core/operation_status.h"

namespace px {

// Compressed bytes written, 0 on failure (1 no stream, 69 zlib refused the
// set-up, 70 the output did not hold the whole stream). level below 0 is
// zlib's default, 9 and above 9; (flags >> 8) & 3 is the strategy (0 default,
// 1 filtered, 2 Huffman only, 3 run-length).
uint32_t ZDeflateBuffer(const uint8_t* input, uint32_t inputLength, uint8_t* output, uint32_t outputCapacity,
                        int32_t level, uint32_t flags, OperationStatus& st);
// Bytes produced, 0 on failure (70 also for an output too small or damaged
// or incomplete data).
uint32_t ZInflateBuffer(const uint8_t* input, uint32_t inputLength, uint8_t* output, uint32_t outputCapacity,
                        OperationStatus& st);

}  // namespace px
