// A caller palette copied into a full table of 256 entries, so that any
// index byte can be looked up without reading past the caller's entries:
// entries at or above the given count are black. PaletteTable refuses a
// NULL palette or a count above 256; Palette256 takes the first 256 entries
// and makes a NULL palette all black.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace px {

// Copies min(count, 256) entries of palette (none when NULL) into entries
// and makes the rest black.
inline void FillPaletteEntries(const RGBQUAD* palette, uint32_t count, RGBQUAD (&entries)[256]) {
    std::memset(entries, 0, sizeof(entries));
    if (palette && count) std::memcpy(entries, palette, sizeof(RGBQUAD) * (count > 256 ? 256 : count));
}

struct PaletteTable {
    RGBQUAD entries[256];
    uint32_t count = 0;
};

// False (and nothing copied) when palette is NULL or count is above 256.
inline bool LoadPaletteTable(const RGBQUAD* palette, uint32_t count, PaletteTable* table) {
    if (!palette || count > 256) return false;
    FillPaletteEntries(palette, count, table->entries);
    table->count = count;
    return true;
}

struct Palette256 {
    Palette256(const RGBQUAD* palette, uint32_t count) { FillPaletteEntries(palette, count, entries); }
    const RGBQUAD& operator[](uint8_t index) const { return entries[index]; }
    RGBQUAD entries[256];
};

}  // namespace px
