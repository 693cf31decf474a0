// FreeType faces behind the stand-in's fonts (internal): the face file a
// LOGFONTA names (through fontconfig), its whole-pixel metrics and cached
// glyphs. Callers hold the GDI lock; nothing here locks on its own.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace w32gdi {

// Whole-pixel metrics of a face at one size. Positions are relative to the
// baseline, positive downwards for the underline, upwards for the strike-out.
struct FontMetrics {
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t height = 0;  // ascent + descent
    int32_t externalLeading = 0;
    int32_t aveCharWidth = 0;
    int32_t underlineOffset = 0;  // top row of the underline, below the baseline
    int32_t underlineThickness = 1;
    int32_t strikeOffset = 0;  // top row of the strike-out line, above the baseline
    int32_t strikeThickness = 1;
};

// One rendered glyph: rows of `pitch` bytes, top row first; mono glyphs are
// packed most significant bit first, grey glyphs hold a coverage byte a pixel.
struct GlyphImage {
    int32_t left = 0;  // first column, from the pen position
    int32_t top = 0;   // rows above the baseline
    int32_t width = 0;
    int32_t rows = 0;
    int32_t pitch = 0;
    std::vector<uint8_t> pixels;
};

// The FreeType load flags of every glyph, measured or drawn.
int32_t GlyphLoadFlags();

class FontFace {
public:
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const FontMetrics& Metrics() const { return metrics_; }
    // The advance of a character in whole pixels (0 when the face cannot load it).
    int32_t Advance(uint32_t codePoint);
    // The glyph of a character, mono or grey; never NULL (an empty image
    // when the glyph cannot be loaded). Valid until the next call.
    const GlyphImage* Glyph(uint32_t codePoint, bool mono);

    // Opens `file` at a size: height < 0 makes the em -height pixels,
    // height > 0 the cell (winAscent + winDescent) height pixels, 0 a cell
    // of 12; a bold or italic style the file lacks is made from the outlines.
    static std::unique_ptr<FontFace> Open(const std::string& file, int32_t height, bool bold, bool italic);

private:
    FontFace() = default;
    bool Load(uint32_t codePoint);

    void* face_ = nullptr;  // FT_Face
    bool synthBold_ = false;
    bool synthItalic_ = false;
    FontMetrics metrics_;
    std::unordered_map<uint32_t, int32_t> advances_;
    std::unordered_map<uint64_t, GlyphImage> glyphs_;
};

// The face file for a face name and style (see gdi.h); empty when fontconfig
// finds nothing at all.
std::string FontFileFor(const char* faceName, bool bold, bool italic);

// The cached face of a LOGFONTA at its size; NULL when no face file loads.
// Valid until the next call.
FontFace* FaceFor(const LOGFONTA& font);

}  // namespace w32gdi
