// FreeType faces found through fontconfig, their metrics and glyph caches.
#include "gdi/font_face.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <tuple>

namespace w32gdi {

namespace {

// Faces kept open at most; past it the cache starts again.
constexpr size_t kMaxFaces = 48;
// Glyph images kept per face at most.
constexpr size_t kMaxGlyphs = 4096;
// Largest em in pixels; larger requests are held there.
constexpr int64_t kMaxEmPixels = 8192;

// The library is opened once, on first use, and is not released here, so faces held in the static
// cache of FaceFor can still be closed at exit. A failed start is remembered as null, and Open
// then fails for every file.
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return library;
}

// A null string gives an empty one. The cast to unsigned char is needed because std::tolower is
// undefined for negative values, which bytes above 127 would be where char is signed.
std::string Lower(const char* s) {
    std::string out;
    for (; s && *s; ++s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
    return out;
}

// The Windows core faces and their metric-compatible stand-ins.
std::string FamilyFor(const std::string& lowerName) {
    if (lowerName == "arial") return "Liberation Sans";
    if (lowerName == "times new roman") return "Liberation Serif";
    if (lowerName == "courier new") return "Liberation Mono";
    return std::string();
}

// fontconfig's best file for a family; `matched` tells whether the file's
// family is the one asked for.
std::string MatchFile(const std::string& family, bool bold, bool italic, bool* matched) {
    *matched = false;
    // A failure here looks like a family without a file: FontFileFor tries its fallback and caches
    // whatever comes out, empty results included.
    if (!FcInit()) return std::string();
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return std::string();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must run before FcFontMatch: they add the configured aliases and fill in
    // the properties left unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string file;
    if (match) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
        // fontconfig returns its nearest font even when the family is not installed, so finding a
        // file proves nothing. A font can carry several family names, and any one of them equal to
        // the request, ignoring case, counts as a match.
        const std::string wanted = Lower(family.c_str());
        FcChar8* name = nullptr;
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
            if (name && Lower(reinterpret_cast<const char*>(name)) == wanted) *matched = true;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

// Turns 26.6 fixed point into whole pixels, halves going away from zero. 96 (1.5 pixels) gives (96
// + 32) >> 6 = 2, and -96 gives -2; the negative side is negated first because a plain shift would
// round it towards positive infinity.
int32_t RoundPixels(int64_t v26) { return static_cast<int32_t>(v26 >= 0 ? (v26 + 32) >> 6 : -((-v26 + 32) >> 6)); }

// The lowest bit separates the two renderings of one character: 0x41 gives 0x83 in mono and 0x82
// in grey. Widening before the shift keeps the top bit of the code point.
uint64_t GlyphKey(uint32_t codePoint, bool mono) { return (static_cast<uint64_t>(codePoint) << 1) | (mono ? 1 : 0); }

}  // namespace

int32_t GlyphLoadFlags() { return FT_LOAD_DEFAULT; }

FontFace::~FontFace() {
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

std::unique_ptr<FontFace> FontFace::Open(const std::string& file, int32_t height, bool bold, bool italic) {
    FT_Library library = Library();
    if (!library || file.empty()) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), 0, &face) != 0 || !face) return nullptr;
    std::unique_ptr<FontFace> f(new FontFace);
    // From here the FontFace owns the FreeType face, so each early return below closes it through
    // the destructor.
    f->face_ = face;
    // A style the file does not have is made from the outlines.
    f->synthBold_ = bold && !(face->style_flags & FT_STYLE_FLAG_BOLD);
    f->synthItalic_ = italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return nullptr;
    const int64_t upem = face->units_per_EM;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    int64_t winAscent = face->ascender, winDescent = -static_cast<int64_t>(face->descender);
    // FreeType marks an absent OS/2 table with version 0xFFFF. Without usable Windows extents, the
    // ascender and the negated descender of the face stand in for them.
    if (os2 && os2->version != 0xFFFFu && (os2->usWinAscent + os2->usWinDescent) > 0) {
        winAscent = os2->usWinAscent;
        winDescent = os2->usWinDescent;
    }
    if (winAscent + winDescent <= 0) return nullptr;
    // The em in 26.6 pixels.
    int64_t em26;
    if (height < 0) {
        em26 = -static_cast<int64_t>(height) * 64;
    } else {
        const int64_t cell = height == 0 ? 12 : height;
        // Solves for the em whose ascent plus descent fills the cell, rounded to the nearest unit.
        // With 2048 units per em, 1900 + 500 units of extent and a cell of 16, it is (16 * 64 *
        // 2048 + 1200) / 2400 = 874, about 13.7 pixels; ascent and descent then round to 13 and 3,
        // which is 16 again.
        em26 = (cell * 64 * upem + (winAscent + winDescent) / 2) / (winAscent + winDescent);
    }
    em26 = std::clamp<int64_t>(em26, 64, kMaxEmPixels * 64);
    // The resolution of 72 dpi makes a point equal a pixel, so em26 is taken as pixels. The size
    // must be set before Advance is used below for the average width.
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(em26), 72, 72) != 0) return nullptr;
    auto scaled = [&](int64_t units) { return units * em26 / upem; };  // 26.6
    FontMetrics& m = f->metrics_;
    m.ascent = RoundPixels(scaled(winAscent));
    m.descent = RoundPixels(scaled(winDescent));
    m.height = m.ascent + m.descent;
    // face->height is the line spacing of the hhea table (ascender -
    // descender + line gap); what it adds to the cell is external leading.
    const int64_t gap = static_cast<int64_t>(face->height) - (winAscent + winDescent);
    m.externalLeading = gap > 0 ? RoundPixels(scaled(gap)) : 0;
    m.aveCharWidth = os2 && os2->xAvgCharWidth > 0 ? RoundPixels(scaled(os2->xAvgCharWidth)) : 0;
    if (m.aveCharWidth <= 0) m.aveCharWidth = std::max<int32_t>(1, f->Advance('x'));
    m.underlineThickness = std::max<int32_t>(1, RoundPixels(scaled(face->underline_thickness)));
    // The font's position is negative below the baseline and marks the middle of the line, hence
    // the sign change and the half thickness taken off to reach the top row. The minimum of 1
    // keeps the line from touching the baseline row at small sizes.
    m.underlineOffset = std::max<int32_t>(1, RoundPixels(scaled(-static_cast<int64_t>(face->underline_position))) -
                                                 m.underlineThickness / 2);
    if (os2 && os2->version != 0xFFFFu && os2->yStrikeoutSize > 0) {
        m.strikeThickness = std::max<int32_t>(1, RoundPixels(scaled(os2->yStrikeoutSize)));
        m.strikeOffset = RoundPixels(scaled(os2->yStrikeoutPosition)) + m.strikeThickness / 2;
    } else {
        // Without a strike-out size in the font, the line borrows the underline's thickness and
        // sits a third of the ascent above the baseline.
        m.strikeThickness = m.underlineThickness;
        m.strikeOffset = m.ascent / 3;
    }
    return f;
}

// Leaves the glyph in the face's single slot, where the next load overwrites it, so callers read
// or render it at once. The made styles are applied here for measuring and drawing alike, because
// emboldening also widens the advance. A character the font lacks loads glyph 0, its missing-glyph
// shape, and counts as success.
bool FontFace::Load(uint32_t codePoint) {
    FT_Face face = static_cast<FT_Face>(face_);
    if (FT_Load_Char(face, codePoint, GlyphLoadFlags()) != 0) return false;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return true;
    if (synthItalic_) FT_GlyphSlot_Oblique(face->glyph);
    if (synthBold_) FT_GlyphSlot_Embolden(face->glyph);
    return true;
}

int32_t FontFace::Advance(uint32_t codePoint) {
    auto it = advances_.find(codePoint);
    if (it != advances_.end()) return it->second;
    int32_t advance = 0;
    if (Load(codePoint)) advance = RoundPixels(static_cast<FT_Face>(face_)->glyph->advance.x);
    // A full cache is emptied whole instead of dropping single entries. A failed load is stored as
    // 0 and not tried again while it stays cached.
    if (advances_.size() >= kMaxGlyphs) advances_.clear();
    advances_.emplace(codePoint, advance);
    return advance;
}

const GlyphImage* FontFace::Glyph(uint32_t codePoint, bool mono) {
    const uint64_t key = GlyphKey(codePoint, mono);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return &it->second;
    if (glyphs_.size() >= kMaxGlyphs) glyphs_.clear();
    // The entry is made before anything can fail, so a glyph that does not load or has no pixels,
    // such as a space, stays cached as an empty image. Clearing comes before the insertion;
    // otherwise the returned pointer would dangle.
    GlyphImage& g = glyphs_[key];
    FT_Face face = static_cast<FT_Face>(face_);
    if (!Load(codePoint)) return &g;
    if (FT_Render_Glyph(face->glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return &g;
    const FT_Bitmap& bm = face->glyph->bitmap;
    const bool wantedMode = bm.pixel_mode == (mono ? FT_PIXEL_MODE_MONO : FT_PIXEL_MODE_GRAY);
    if (!wantedMode || bm.width == 0 || bm.rows == 0 || !bm.buffer) return &g;
    g.left = face->glyph->bitmap_left;
    g.top = face->glyph->bitmap_top;
    g.width = static_cast<int32_t>(bm.width);
    g.rows = static_cast<int32_t>(bm.rows);
    g.pitch = mono ? (g.width + 7) / 8 : g.width;
    g.pixels.resize(static_cast<size_t>(g.pitch) * static_cast<size_t>(g.rows));
    const int pitch = bm.pitch;
    // Rows are copied singly because FreeType may pad them beyond the packed pitch. With a
    // negative pitch the buffer begins with the bottom row, so row r is read from rows - 1 - r to
    // store the top row first.
    for (int32_t r = 0; r < g.rows; ++r) {
        const uint8_t* src = pitch >= 0 ? bm.buffer + static_cast<size_t>(r) * pitch
                                        : bm.buffer + static_cast<size_t>(g.rows - 1 - r) * static_cast<size_t>(-pitch);
        std::memcpy(g.pixels.data() + static_cast<size_t>(r) * g.pitch, src, static_cast<size_t>(g.pitch));
    }
    return &g;
}

std::string FontFileFor(const char* faceName, bool bold, bool italic) {
    static std::map<std::tuple<std::string, bool, bool>, std::string> cache;
    const std::string lower = Lower(faceName);
    const auto key = std::make_tuple(lower, bold, italic);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    std::string family = FamilyFor(lower);
    if (family.empty()) family = faceName ? faceName : "";
    bool matched = false;
    std::string file = family.empty() ? std::string() : MatchFile(family, bold, italic, &matched);
    // The fallback's own match flag is ignored: whatever file fontconfig gives for it replaces the
    // first result, which survives only when the fallback finds none.
    if (!matched) {
        bool fallback = false;
        std::string dejavu = MatchFile("DejaVu Sans", bold, italic, &fallback);
        if (!dejavu.empty()) file = dejavu;
    }
    cache.emplace(key, file);
    return file;
}

FontFace* FaceFor(const LOGFONTA& font) {
    struct Key {
        std::string file;
        int32_t height;
        bool bold, italic;
        bool operator<(const Key& o) const {
            return std::tie(file, height, bold, italic) < std::tie(o.file, o.height, o.bold, o.italic);
        }
    };
    static std::map<Key, std::unique_ptr<FontFace>> faces;
    // The extra zero byte ends a name that fills all LF_FACESIZE characters without a terminator.
    char name[LF_FACESIZE + 1] = {};
    std::memcpy(name, font.lfFaceName, LF_FACESIZE);
    const bool bold = font.lfWeight >= FW_SEMIBOLD, italic = font.lfItalic != 0;
    const std::string file = FontFileFor(name, bold, italic);
    if (file.empty()) return nullptr;
    // Heights past the largest em are held there (the sign kept).
    int64_t h = font.lfHeight;
    h = std::clamp<int64_t>(h, -kMaxEmPixels, kMaxEmPixels * 2);
    // The key holds the file and not the requested name, so names that lead to one file share a
    // face. Height stays signed because -16 asks for an em and 16 for a cell.
    const Key key{file, static_cast<int32_t>(h), bold, italic};
    auto it = faces.find(key);
    if (it != faces.end()) return it->second.get();
    // Dropping all faces frees the objects behind pointers returned earlier, so a caller must not
    // keep one across calls. A face that fails to open is not cached and is tried again next time.
    if (faces.size() >= kMaxFaces) faces.clear();
    std::unique_ptr<FontFace> face = FontFace::Open(file, key.height, bold, italic);
    if (!face) return nullptr;
    FontFace* raw = face.get();
    faces.emplace(key, std::move(face));
    return raw;
}

}  // namespace w32gdi

#if defined(__SANITIZE_ADDRESS__)
// fontconfig loses a block of its own while it parses its configuration
// files; the leak checker of the sanitizer builds leaves that library's
// allocations out. Looked up by the sanitizer runtime in every program that
// loads the stand-in.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif
