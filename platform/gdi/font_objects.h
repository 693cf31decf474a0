// Font objects of the stand-in (internal): GetObjectA of a font.
#pragma once

#include "gdi/gdi_internal.h"

namespace w32gdi {

// Copies up to sizeof(LOGFONTA) bytes of the font's LOGFONTA into buffer
// (NULL: returns the size); returns the bytes written.
int GetFontObject(const Font* font, int size, void* buffer);

// The stock SYSTEM_FONT: a cell of 12 pixels in the fallback face.
std::unique_ptr<Font> MakeStockFont();

}  // namespace w32gdi
