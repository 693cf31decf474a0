/*
 * Gives the format readers a three-factor size product and a forward skip that tests the target
 * before moving.
 */
#include "formats/checked_reader.h"

#include "core/checked_size.h"

namespace px {

bool FileSizeProduct(uint64_t a, uint64_t b, uint64_t c, uint64_t* out) {
    uint64_t ab, abc;
    if (!CheckedMul(a, b, &ab) || !CheckedMul(ab, c, &abc) || !FitsResultBlock(abc)) return false;
    *out = abc;
    return true;
}

bool CheckedReader::Skip(uint64_t n) {
    if (n == 0) return true;
    uint32_t pos = 0, size = 0;
    // Without a known position or size the test is passed over and Seek decides.
    if (io_.GetPos(&pos) && io_.GetSize(&size) && static_cast<uint64_t>(pos) + n > size) return false;
    // Seek takes a signed 32-bit offset; longer skips go in steps.
    uint64_t left = n;
    while (left) {
        const uint32_t step = left > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(left);
        if (!io_.Seek(static_cast<int32_t>(step), CPXIO::kSeekCurrent)) return false;
        left -= step;
    }
    // Counted only after the last step, so a failed skip adds nothing.
    consumed_ += n;
    return true;
}

}  // namespace px
