// One colour of the text-mask overlays: laid out as an RGBQUAD, with an
// opacity byte in place of the reserved byte (0 leaves pixels unchanged,
// 255 paints the colour). The two-colour overlays take two entries: entry 0
// for mask bits 0, entry 1 for mask bits 1.
#pragma once

#include <cstdint>

struct TextMaskColorEntry {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
    uint8_t alpha;
};
static_assert(sizeof(TextMaskColorEntry) == 4, "TextMaskColorEntry has the layout of an RGBQUAD");
