// A caller's palette as a full 256-entry table: the first `count` entries
// copied, the rest black, so that any byte index reads inside the table.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace px {

struct Palette256 {
    RGBQUAD entries[256];

    // count above 256 keeps the first 256; a NULL palette gives all black.
    Palette256(const RGBQUAD* palette, uint32_t count) {
        std::memset(entries, 0, sizeof(entries));
        if (palette) std::memcpy(entries, palette, sizeof(RGBQUAD) * (count > 256 ? 256 : count));
    }

    const RGBQUAD& operator[](uint8_t index) const { return entries[index]; }
};

}  // namespace px
