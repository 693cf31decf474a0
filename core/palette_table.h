// A caller palette copied into a full table of 256 entries, so that any
// index byte can be looked up without reading past the caller's entries:
// entries at or above the given count are black.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace px {

struct PaletteTable {
    RGBQUAD entries[256];
    uint32_t count = 0;
};

// False (and nothing copied) when palette is NULL or count is above 256.
inline bool LoadPaletteTable(const RGBQUAD* palette, uint32_t count, PaletteTable* table) {
    if (!palette || count > 256) return false;
    std::memset(table->entries, 0, sizeof(table->entries));
    if (count) std::memcpy(table->entries, palette, static_cast<size_t>(count) * sizeof(RGBQUAD));
    table->count = count;
    return true;
}

}  // namespace px
