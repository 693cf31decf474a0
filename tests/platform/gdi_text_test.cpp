// Fonts and DrawTextEx of the software GDI: the LOGFONTA kept by font
// objects, layout (advances, line heights, breaks, tabs, prefixes,
// alignment, clipping) and glyph pixels, checked against FreeType itself.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <string>

#include "gdi_draw_test_support.h"

namespace {

using GdiText = GdiTest;

// Asks fontconfig for the upright, regular-weight font that best matches the family and returns
// its file path, or an empty string when there is no match. An unknown family normally still
// yields a fallback font.
std::string FontFile(const char* family) {
    FcInit();
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(p, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, FC_SLANT_ROMAN);
    // Both substitutions have to run before the match: the first applies the configured aliases,
    // the second fills in the properties that are still unset.
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r;
    FcPattern* m = FcFontMatch(nullptr, p, &r);
    std::string file;
    FcChar8* path = nullptr;
    // The path belongs to the matched pattern, so it is copied into the string before that pattern
    // is destroyed.
    if (m && FcPatternGetString(m, FC_FILE, 0, &path) == FcResultMatch) file = reinterpret_cast<char*>(path);
    if (m) FcPatternDestroy(m);
    FcPatternDestroy(p);
    return file;
}

// The face the stand-in uses, opened by the test with the same load mode.
struct Face {
    // Both handles are owned by this struct and released in its destructor.
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    // Pixels from the top of a text line down to its baseline; the glyph test uses it to place the
    // expected image.
    int ascent = 0;
    Face(const char* family, int emPixels) {
        FT_Init_FreeType(&lib);
        const std::string file = FontFile(family);
        FT_New_Face(lib, file.c_str(), 0, &face);
        // Sizes are in 1/64 point, and at 72 dpi one point is one pixel, so this sets an em of
        // emPixels. The width of 0 means the same as the height.
        FT_Set_Char_Size(face, 0, emPixels * 64, 72, 72);
        const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        // Scales the font's Windows ascent from design units to 1/64 pixel and rounds to a whole
        // pixel. With an ascent of 1900, 2048 units per em and an em of 16, that is 950, and (950
        // + 32) >> 6 gives 15.
        ascent = static_cast<int>((static_cast<int64_t>(os2->usWinAscent) * emPixels * 64 / face->units_per_EM + 32) >> 6);
    }
    ~Face() {
        // The face was created from the library, so it has to go first.
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
    int Advance(uint32_t c) {
        FT_Load_Char(face, c, FT_LOAD_DEFAULT);
        // The advance is in 1/64 pixel and is rounded to the nearest pixel: 617 becomes (617 + 32)
        // >> 6 = 10.
        return static_cast<int>((face->glyph->advance.x + 32) >> 6);
    }
    // Rounds each advance before adding and applies no kerning, so a match means that the measured
    // text does the same. Each byte is taken as one character code, which suits the ASCII strings
    // used here.
    int Width(const std::string& s) {
        int w = 0;
        for (unsigned char c : s) w += Advance(c);
        return w;
    }
};

// The sign of height matters: a negative value gives the em size, a positive one the cell height.
LOGFONTA MakeFont(const char* face, LONG height, BYTE quality = DEFAULT_QUALITY) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    lf.lfQuality = quality;
    // Copying at most LF_FACESIZE - 1 characters into the zeroed struct leaves the name terminated
    // even when it is cut.
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

// A memory DC with a font selected, for measuring.
struct TextDC {
    HDC dc;
    HFONT font;
    HGDIOBJ old;
    explicit TextDC(const LOGFONTA& lf) {
        dc = CreateCompatibleDC(nullptr);
        font = CreateFontIndirectA(&lf);
        old = SelectObject(dc, font);
    }
    ~TextDC() {
        // The font is selected out before it is deleted, since deleting a selected font fails and
        // would count as a leaked object in TearDown.
        SelectObject(dc, old);
        DeleteObject(font);
        DeleteDC(dc);
    }
    // Measures without drawing and returns the adjusted rectangle; the caller's box is passed by
    // value and stays as it was. The box matters for DT_WORDBREAK, where its width is the limit
    // for a line. The const_cast is needed because the API takes a writable string, which it
    // changes only under DT_MODIFYSTRING.
    RECT Calc(const char* text, UINT format, RECT r = {0, 0, 0, 0}) {
        DrawTextExA(dc, const_cast<char*>(text), -1, &r, format | DT_CALCRECT, nullptr);
        return r;
    }
    int Width(const char* text, UINT format = 0) {
        const RECT r = Calc(text, format);
        return r.right - r.left;
    }
    int Height(const char* text, UINT format = 0, RECT box = {0, 0, 0, 0}) {
        const RECT r = Calc(text, format, box);
        return r.bottom - r.top;
    }
};

TEST_F(GdiText, FontObjectsKeepTheirLogfont) {
    HFONT f = CreateFontA(-20, 0, 900, 900, FW_BOLD, TRUE, TRUE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, PROOF_QUALITY, 0x30, "A face name that is longer than thirty-one");
    ASSERT_NE(f, nullptr);
    // Five 4-byte LONGs, eight single bytes and a 32-character name: 20 + 8 + 32 = 60.
    EXPECT_EQ(sizeof(LOGFONTA), 60u);
    EXPECT_EQ(GetObjectA(f, 0, nullptr), 60);
    LOGFONTA lf;
    // The filler makes a field that GetObjectA does not write show up as 0x55 values instead of a
    // plausible zero.
    std::memset(&lf, 0x55, sizeof lf);
    EXPECT_EQ(GetObjectA(f, sizeof lf, &lf), 60);
    EXPECT_EQ(lf.lfHeight, -20);
    EXPECT_EQ(lf.lfEscapement, 900);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfQuality, PROOF_QUALITY);
    EXPECT_EQ(lf.lfPitchAndFamily, 0x30);
    // The name is cut to 31 characters, which leaves the last of the 32 for the terminator.
    EXPECT_EQ(std::string(lf.lfFaceName), std::string("A face name that is longer than"));
    // A short buffer takes what fits.
    LONG height = 0;
    // lfHeight is the first member, so the first four bytes are the height.
    EXPECT_EQ(GetObjectA(f, sizeof height, &height), 4);
    EXPECT_EQ(height, -20);
    // A selected font stays until it is selected out.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, f);
    ASSERT_NE(old, nullptr);
    EXPECT_FALSE(DeleteObject(f));
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(f));
    // After a successful delete the handle no longer names an object, so the query returns 0.
    EXPECT_EQ(GetObjectA(f, sizeof lf, &lf), 0);
    EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
    // Makes the next creation fail although its argument is valid. Neither this call nor the null
    // one before it returns a font, so there is nothing to delete.
    Win32CompatFailNext("CreateFontIndirectA");
    const LOGFONTA any = MakeFont("Arial", 12);
    EXPECT_EQ(CreateFontIndirectA(&any), nullptr);
}

TEST_F(GdiText, WidthsAreSummedFreeTypeAdvances) {
    // name is what the GDI is asked for and family is what FreeType opens directly, so a row with
    // two different names also checks the font substitution. These rows depend on the DejaVu and
    // Liberation fonts being installed.
    const struct {
        const char* family;  // the face the name resolves to
        const char* name;
        int em;
        const char* text;
    } cases[] = {
        {"DejaVu Sans", "DejaVu Sans", 16, "Hello, World"},
        {"DejaVu Sans", "DejaVu Sans", 24, "The quick brown fox jumps over the lazy dog"},
        {"DejaVu Sans", "No Such Face Anywhere", 13, "fallback face"},
        {"Liberation Sans", "Arial", 20, "Arial is Liberation Sans"},
        {"Liberation Serif", "Times New Roman", 18, "Serif text"},
        {"Liberation Mono", "Courier New", 15, "mono 0123"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Face face(c.family, c.em);
        TextDC t(MakeFont(c.name, -c.em));
        EXPECT_EQ(t.Width(c.text), face.Width(c.text));
        // A single space from an empty rectangle gives its advance.
        EXPECT_EQ(t.Width(" "), face.Advance(' '));
    }
}

TEST_F(GdiText, HeightRulesAndLines) {
    // lfHeight > 0 is the cell height (to a pixel of rounding), 0 a cell of 12.
    for (LONG h : {10, 17, 32}) {
        TextDC t(MakeFont("DejaVu Sans", h));
        // Hinting and rounding of the scaled metrics can move the cell height by a pixel, so an
        // exact match is not demanded.
        EXPECT_NEAR(t.Height("x"), h, 1) << h;
    }
    TextDC zero(MakeFont("DejaVu Sans", 0));
    EXPECT_NEAR(zero.Height("x"), 12, 1);
    // A negative height is the em: the cell is larger than it.
    TextDC t(MakeFont("DejaVu Sans", -20));
    const int line = t.Height("x");
    EXPECT_GT(line, 20);
    // A "\r\n" pair counts as one break and a lone "\r" as another, so "a\r\nb\rc" has three
    // lines. An empty line in the middle takes full height, but a final newline adds no line.
    // DT_SINGLELINE ignores breaks altogether.
    const struct {
        const char* text;
        UINT format;
        int lines;
    } cases[] = {
        {"one", 0, 1},           {"a\nb", 0, 2},          {"a\r\nb\rc", 0, 3},     {"a\n\nb", 0, 3},
        {"a\nb", DT_SINGLELINE, 1}, {"trailing\n", 0, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(t.Height(c.text, c.format), c.lines * line) << c.text;
    // The width of several lines is that of the widest one.
    EXPECT_EQ(t.Width("ab\nabcd\nabc"), t.Width("abcd"));
    // The external leading joins each line with DT_EXTERNALLEADING.
    EXPECT_GE(t.Height("a\nb", DT_EXTERNALLEADING), 2 * line);
    // DrawTextEx returns the text height.
    RECT r{0, 0, 0, 0};
    EXPECT_EQ(DrawTextExA(t.dc, const_cast<char*>("a\nb"), -1, &r, DT_CALCRECT, nullptr), 2 * line);
    // The count limits the text; W text counts 16-bit units.
    RECT w{0, 0, 0, 0};
    // The emoji is a surrogate pair of two units. A count of 2 stops just before it, so only "ab"
    // is measured.
    WCHAR wide[] = {'a', 'b', 0xD83D, 0xDE00, 'c', 0};
    DrawTextExW(t.dc, wide, 2, &w, DT_CALCRECT, nullptr);
    EXPECT_EQ(w.right, t.Width("ab"));
    EXPECT_EQ(DrawTextExA(t.dc, const_cast<char*>("abc"), 0, &r, DT_CALCRECT, nullptr), 0);
    // A params pointer makes the call return 0, although the same kind of text measures normally
    // when that argument is null.
    DRAWTEXTPARAMS params{sizeof(DRAWTEXTPARAMS), 4, 0, 0, 0};
    EXPECT_EQ(DrawTextExA(t.dc, const_cast<char*>("abc"), -1, &r, DT_CALCRECT, &params), 0);
}

TEST_F(GdiText, WordBreaksTabsAndPrefixes) {
    TextDC t(MakeFont("DejaVu Sans", -16));
    const int line = t.Height("x");
    const int two = t.Width("aaa bbb");
    // A box that holds "aaa bbb" but not "aaa bbb ccc" breaks after bbb.
    RECT box{0, 0, two + 2, 0};
    RECT r = t.Calc("aaa bbb ccc", DT_WORDBREAK, box);
    EXPECT_EQ(r.bottom, 2 * line);
    // The space at the break is not part of the line's width; otherwise the result would exceed
    // "aaa bbb" by one space.
    EXPECT_EQ(r.right, two);
    // A word longer than the box stays whole and widens the rectangle.
    RECT narrow{0, 0, 10, 0};
    r = t.Calc("a longerword b", DT_WORDBREAK, narrow);
    // The box is only 10 pixels wide, so each of the three words gets its own line.
    EXPECT_EQ(r.bottom, 3 * line);
    EXPECT_EQ(r.right, t.Width("longerword"));
    // Without DT_WORDBREAK, or with DT_SINGLELINE, nothing breaks.
    EXPECT_EQ(t.Height("aaa bbb ccc", 0, box), line);
    // DT_SINGLELINE wins over DT_WORDBREAK when both are given.
    EXPECT_EQ(t.Height("aaa bbb ccc", DT_WORDBREAK | DT_SINGLELINE, box), line);
    // Tab stops every 8 average widths.
    const int tab = t.Width("\tx", DT_EXPANDTABS) - t.Width("x");
    EXPECT_GT(tab, 0);
    EXPECT_EQ(t.Width("\t\tx", DT_EXPANDTABS), 2 * tab + t.Width("x"));
    // A tab moves to the next stop instead of adding a fixed width: "a" is narrower than one stop,
    // so x starts at the same place as in "\tx".
    EXPECT_EQ(t.Width("a\tx", DT_EXPANDTABS), tab + t.Width("x"));
    // '&' marks the next character; "&&" is one '&'; DT_NOPREFIX shows them.
    EXPECT_EQ(t.Width("&Save"), t.Width("Save"));
    EXPECT_EQ(t.Width("a&&b"), t.Width("a&b", DT_NOPREFIX));
    // With DT_NOPREFIX the ampersand is an ordinary character and adds its own advance.
    EXPECT_EQ(t.Width("&Save", DT_NOPREFIX), t.Width("&", DT_NOPREFIX) + t.Width("Save"));
}

// Ink columns and rows of a canvas: where a pixel differs from the grey.
struct Ink {
    // right and bottom are exclusive, as in a RECT: a single pixel at x = 4 gives left 4 and right
    // 5. A canvas with no ink keeps these starting values, so right stays at -1.
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    explicit Ink(const Canvas& c) {
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                if (c.At(x, y) != kGrey) {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y + 1);
                }
    }
};

TEST_F(GdiText, AlignmentClippingAndBackground) {
    const LOGFONTA lf = MakeFont("DejaVu Sans", -16);
    HFONT font = CreateFontIndirectA(&lf);
    struct Drawn {
        Ink ink;
        int width;
    };
    // Draws on a fresh canvas each time, so results do not mix, and returns the ink bounds
    // together with the measured text width. The canvas is larger than the boxes used below, which
    // lets ink outside a box be seen.
    auto draw = [&](const char* text, RECT rect, UINT format, int bkMode = TRANSPARENT) {
        Canvas c(120, 40);
        HGDIOBJ old = SelectObject(c.dc, font);
        SetBkMode(c.dc, bkMode);
        SetBkColor(c.dc, RGB(0, 0, 255));
        SetTextColor(c.dc, RGB(255, 0, 0));
        DrawTextExA(c.dc, const_cast<char*>(text), -1, &rect, format, nullptr);
        // The width is measured from an empty rectangle without the caller's flags, so alignment
        // and clipping do not affect it.
        RECT calc{0, 0, 0, 0};
        DrawTextExA(c.dc, const_cast<char*>(text), -1, &calc, DT_CALCRECT, nullptr);
        // The shared font must be out of this DC before the canvas goes away, or the DeleteObject
        // at the end of the test could fail.
        SelectObject(c.dc, old);
        return Drawn{Ink(c), static_cast<int>(calc.right)};
    };
    const RECT box{10, 5, 110, 35};
    const Drawn left = draw("Hi there", box, DT_SINGLELINE);
    const Drawn right = draw("Hi there", box, DT_SINGLELINE | DT_RIGHT);
    const Drawn centre = draw("Hi there", box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    const Drawn bottom = draw("Hi there", box, DT_SINGLELINE | DT_BOTTOM);
    // Comparing two drawings of the same text cancels the gap between the pen position and the
    // first ink. What remains is the free space: in the 100-pixel box, text 60 wide shifts by 40
    // when right-aligned and by 20 when centred.
    EXPECT_EQ(right.ink.left - left.ink.left, (box.right - box.left) - left.width);
    EXPECT_EQ(centre.ink.left - left.ink.left, ((box.right - box.left) - left.width) / 2);
    EXPECT_GT(centre.ink.top, left.ink.top);
    EXPECT_GT(bottom.ink.top, centre.ink.top);
    EXPECT_LE(bottom.ink.bottom, box.bottom);
    // Clipped to the rectangle unless DT_NOCLIP.
    const RECT small{10, 5, 30, 12};
    // This box is 20 by 7 pixels, too small for the text in both directions, so each edge checked
    // here really cuts something.
    const Drawn clipped = draw("Hi there", small, 0);
    EXPECT_GE(clipped.ink.left, small.left);
    EXPECT_LE(clipped.ink.right, small.right);
    EXPECT_LE(clipped.ink.bottom, small.bottom);
    const Drawn loose = draw("Hi there", small, DT_NOCLIP);
    EXPECT_GT(loose.ink.right, small.right);
    EXPECT_GT(loose.ink.bottom, small.bottom);
    // OPAQUE fills each line's box with the background colour first.
    const Drawn opaque = draw("Hi", box, 0, OPAQUE);
    // The fill begins at the pen position, not at the first ink of the H, so the left edge matches
    // the box exactly.
    EXPECT_EQ(opaque.ink.left, box.left);
    EXPECT_EQ(opaque.ink.right, box.left + opaque.width);
    EXPECT_EQ(opaque.ink.top, box.top);
    DeleteObject(font);
}

TEST_F(GdiText, GlyphPixelsAreFreeTypes) {
    const int em = 18;
    // Uses the same em as the font selected below; with another size the two images could not
    // match.
    Face face("DejaVu Sans", em);
    for (bool monochrome : {true, false}) {
        SCOPED_TRACE(monochrome ? "1-bit bitmap" : "32-bit section");
        const int w = 40, h = 30;
        HDC dc = CreateCompatibleDC(nullptr);
        uint32_t* bits = nullptr;
        HBITMAP bmp;
        if (monochrome) {
            bmp = CreateBitmap(w, h, 1, 1, nullptr);
        } else {
            TestDib d = MakeTestDib(w, -h, 32);
            // The negative height makes the section top-down, so bits can be read as y * w + x
            // without flipping.
            bmp = CreateDIBSection(nullptr, d.Info(), DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        }
        HGDIOBJ oldBmp = SelectObject(dc, bmp);
        const LOGFONTA lf = MakeFont("DejaVu Sans", -em);
        HFONT font = CreateFontIndirectA(&lf);
        HGDIOBJ oldFont = SelectObject(dc, font);
        // White text over a black bitmap makes each colour channel equal to the glyph's coverage,
        // which can then be compared directly with FreeType's grey values.
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkMode(dc, TRANSPARENT);
        // The left and top are deliberately not zero, so a drawing that ignores the rectangle's
        // origin fails. The pen starts at x = 5 and the line at y = 3.
        RECT r{5, 3, w, h};
        DrawTextExA(dc, const_cast<char*>("g"), 1, &r, 0, nullptr);
        SelectObject(dc, oldFont);
        // GetDIBits requires that the bitmap is not selected into a DC, so it is taken out before
        // being read back.
        SelectObject(dc, oldBmp);
        // The image as coverage bytes, top-down.
        std::vector<uint8_t> got(static_cast<size_t>(w * h));
        if (monochrome) {
            TestDib out = MakeTestDib(w, -h, 1);
            ASSERT_EQ(GetDIBits(dc, bmp, 0, h, out.Bits(), out.Info(), DIB_RGB_COLORS), h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) got[y * w + x] = ((out.Row(y)[x / 8] >> (7 - x % 8)) & 1) ? 255 : 0;
        } else {
            // Any colour channel would do because the text is white; the low byte is blue.
            for (int i = 0; i < w * h; ++i) got[i] = static_cast<uint8_t>(bits[i] & 0xFF);
        }
        FT_Load_Char(face.face, 'g', FT_LOAD_DEFAULT);
        // The mono mode yields packed bits and the normal mode one coverage byte per pixel,
        // matching the two kinds of bitmap under test.
        FT_Render_Glyph(face.face->glyph, monochrome ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL);
        const FT_Bitmap& g = face.face->glyph->bitmap;
        std::vector<uint8_t> want(static_cast<size_t>(w * h), 0);
        // bitmap_left runs right from the pen, and bitmap_top runs up from the baseline to the
        // first glyph row. With an ascent of 17 and a bitmap_top of 10, the image starts at row 3
        // + 17 - 10 = 10.
        const int gx = 5 + face.face->glyph->bitmap_left, gy = 3 + face.ascent - face.face->glyph->bitmap_top;
        for (unsigned y = 0; y < g.rows; ++y)
            for (unsigned x = 0; x < g.width; ++x) {
                // Rows are stepped by pitch, not by width, because FreeType may pad them and mono
                // rows hold eight pixels to a byte.
                const uint8_t* row = g.buffer + y * g.pitch;
                const uint8_t v = monochrome ? (((row[x / 8] >> (7 - x % 8)) & 1) ? 255 : 0) : row[x];
                want[(gy + y) * w + gx + x] = v;
            }
        // Comparing the whole images also catches stray pixels outside the glyph.
        EXPECT_EQ(got, want);
        DeleteObject(font);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
}

TEST_F(GdiText, QualityChoosesMonoOrGrey) {
    for (BYTE quality : {DEFAULT_QUALITY, ANTIALIASED_QUALITY, NONANTIALIASED_QUALITY}) {
        Canvas c(60, 30);
        const LOGFONTA lf = MakeFont("DejaVu Sans", -20, quality);
        HFONT font = CreateFontIndirectA(&lf);
        HGDIOBJ old = SelectObject(c.dc, font);
        SetBkMode(c.dc, TRANSPARENT);
        // Black text on grey leaves two pure colours, so any third one must be a blended edge
        // pixel.
        SetTextColor(c.dc, RGB(0, 0, 0));
        RECT r{2, 2, 60, 30};
        DrawTextExA(c.dc, const_cast<char*>("Sw"), -1, &r, 0, nullptr);
        SelectObject(c.dc, old);
        DeleteObject(font);
        // Counts pixels that are neither background nor full text colour. Mono rendering must have
        // none, while the default quality is expected to smooth just as ANTIALIASED_QUALITY does.
        int between = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) between += c.At(x, y) != kGrey && c.At(x, y) != 0;
        if (quality == NONANTIALIASED_QUALITY)
            EXPECT_EQ(between, 0);
        else
            EXPECT_GT(between, 10) << int(quality);
    }
}

}  // namespace
