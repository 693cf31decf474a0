/*
 * Maps a depth, output size and byte order to an SSSE3 row procedure, or to NULL where none
 * applies.
 */
#include "core/dib/dib_rows_simd.h"

#include "core/simd.h"

namespace px {

DibRowConverter::RowProc SelectSimdDibRow(uint32_t bitCount, uint32_t outBytes, bool keepBgr) {
    if (!SimdAvailable(SimdKind::kSsse3)) return nullptr;
    const bool four = outBytes == 4;
    switch (bitCount) {
        case 24:
            if (!four) return keepBgr ? nullptr : Row24Ssse3<3, false>;  // keeping the bytes is a copy
            return keepBgr ? Row24Ssse3<4, true> : Row24Ssse3<4, false>;
        case 32:
            // Four bytes in and four out in stored order need no shuffle.
            if (four) return keepBgr ? nullptr : Row32Ssse3<4, false>;
            return keepBgr ? Row32Ssse3<3, true> : Row32Ssse3<3, false>;
        default:
            return nullptr;
    }
}

}  // namespace px
