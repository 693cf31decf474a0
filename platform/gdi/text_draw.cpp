// DrawTextExA and DrawTextExW: line breaking, alignment and glyph drawing
// of the stand-in (the rules are listed in gdi.h, text section).
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/fail_hooks.h"
#include "gdi/font_face.h"
#include "gdi/gdi_internal.h"
#include "gdi/gdi_paint.h"

namespace w32gdi {

namespace {

// Both entry points turn the caller's text into code points while holding the GDI lock, and
// DrawTextCodes does the rest. It strips the '&' marks, splits the characters into index ranges
// with measured widths and, under DT_CALCRECT, stops there, before a surface is needed. Otherwise
// it paints line by line: background box, glyphs with their prefix underlines, then the font's
// underline and strikeout. Measuring and drawing share Layout::Advance, so a line ends where it
// was measured to end. Surface positions are 64-bit and are clipped before pixels are touched.
constexpr uint32_t kTab = 9, kLf = 10, kCr = 13, kSpace = 32, kAmpersand = 38;

struct TextChar {
    uint32_t code;
    bool underline;  // a prefixed ('&') character
};

struct Line {
    // Indices count the characters left after ApplyPrefixes, not the units of the caller's text.
    size_t begin = 0, end = 0;  // characters [begin, end)
    int32_t width = 0;
};

// UTF-16 units to code points (an unpaired surrogate stays as it is).
std::vector<uint32_t> DecodeUtf16(const WCHAR* text, size_t count) {
    std::vector<uint32_t> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t u = static_cast<uint16_t>(text[i]);
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < count) {
            const uint32_t v = static_cast<uint16_t>(text[i + 1]);
            if (v >= 0xDC00 && v < 0xE000) {
                // Each half carries 10 bits above the 0x10000 base: D83D DE00 gives 0x10000 +
                // (0x3D << 10) + 0x200 = 0x1F600.
                out.push_back(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                ++i;
                continue;
            }
        }
        out.push_back(u);
    }
    return out;
}

// Removes the marks before layout so that they take no width. "&File" becomes "File" with F
// flagged, "&&" one plain '&'; DT_HIDEPREFIX still removes the marks but flags nothing.
std::vector<TextChar> ApplyPrefixes(const std::vector<uint32_t>& codes, UINT format) {
    std::vector<TextChar> out;
    out.reserve(codes.size());
    const bool prefixes = !(format & DT_NOPREFIX);
    const bool hide = (format & DT_HIDEPREFIX) != 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (prefixes && codes[i] == kAmpersand) {
            if (i + 1 >= codes.size()) break;  // a last '&' shows nothing
            ++i;
            out.push_back({codes[i], codes[i] != kAmpersand && !hide});
            continue;
        }
        out.push_back({codes[i], false});
    }
    return out;
}

class Layout {
public:
    // Keeps a reference to chars, so the vector must outlive the layout and stay unchanged.
    Layout(FontFace* face, const std::vector<TextChar>& chars, UINT format)
        : face_(face), chars_(chars), format_(format) {
        // At least 1 average width, since Advance divides by the tab width.
        tabWidth_ = 8 * std::max<int32_t>(1, face->Metrics().aveCharWidth);
    }

    // The advance of character i at pen offset x from the line's start.
    int32_t Advance(size_t i, int32_t x) {
        const uint32_t c = chars_[i].code;
        // A tab reaches the next stop strictly after x: with stops every 48 pixels, x = 10
        // advances 38 and x = 48 advances a full 48.
        if (c == kTab && (format_ & DT_EXPANDTABS)) return (x / tabWidth_ + 1) * tabWidth_ - x;
        return face_->Advance(c);
    }

    // Adds up from offset 0 because a tab's advance depends on where it stands; the widths of two
    // parts cannot simply be added.
    int32_t Width(size_t begin, size_t end) {
        int32_t x = 0;
        for (size_t i = begin; i < end; ++i) x += Advance(i, x);
        return x;
    }

    // Splits at line ends first and wraps each paragraph by itself. "a\r\nb\n" gives [0, 1) and
    // [3, 4). Text left empty by ApplyPrefixes, such as a lone '&', still yields one empty line.
    // Under DT_SINGLELINE, CR and LF remain ordinary characters of the line.
    std::vector<Line> Lines(int32_t maxWidth) {
        std::vector<Line> lines;
        const size_t n = chars_.size();
        const bool single = (format_ & DT_SINGLELINE) != 0;
        const bool wrap = !single && (format_ & DT_WORDBREAK);
        size_t b = 0;
        while (true) {
            size_t e = b;
            if (!single)
                while (e < n && chars_[e].code != kCr && chars_[e].code != kLf) ++e;
            else
                e = n;
            if (wrap)
                Wrap(b, e, maxWidth, &lines);
            else
                lines.push_back({b, e, Width(b, e)});
            if (e >= n) break;
            b = e + 1;
            if (chars_[e].code == kCr && b < n && chars_[b].code == kLf) ++b;
            if (b >= n) break;  // a final line end starts no line
        }
        return lines;
    }

private:
    // Breaks chars [b, e) at spaces into lines no wider than maxWidth where
    // possible; a word wider than that stays whole.
    void Wrap(size_t b, size_t e, int32_t maxWidth, std::vector<Line>* lines) {
        size_t start = b;
        // The body runs once even for an empty paragraph, so a blank line keeps its height. With
        // advances of 10 and maxWidth 50, "ab cde f" overflows at 'e' and goes back to the space
        // at 2: the lines are [0, 2), 20 wide, and [3, 8), 50 wide.
        do {
            int32_t x = 0;
            size_t breakAt = SIZE_MAX, i = start;
            bool overflow = false;
            for (; i < e; ++i) {
                const bool space = chars_[i].code == kSpace;
                if (space) {
                    if (overflow) break;
                    breakAt = i;
                }
                const int32_t w = Advance(i, x);
                // Spaces never cause a break themselves, and the first character of a line is
                // always accepted, so a very narrow box still makes progress.
                if (!space && i > start && x + w > maxWidth) {
                    if (breakAt != SIZE_MAX) {
                        i = breakAt;
                        break;
                    }
                    // No space to go back to: the word runs on and the line ends at the next
                    // space.
                    overflow = true;
                }
                x += w;
            }
            size_t end = i;
            // Spaces at a break are dropped from the line's width, which centring and right
            // alignment use; spaces ending the paragraph are kept.
            if (end < e)
                while (end > start && chars_[end - 1].code == kSpace) --end;
            // Measured again, since x may include characters past the break.
            lines->push_back({start, end, Width(start, end)});
            size_t next = i;
            while (next < e && chars_[next].code == kSpace) ++next;
            if (next == start) next = start + 1;
            start = next;
        } while (start < e);
    }

    FontFace* face_;
    const std::vector<TextChar>& chars_;
    UINT format_;
    int32_t tabWidth_;
};

struct ClipBox {
    int64_t left, top, right, bottom;
    bool Empty() const { return left >= right || top >= bottom; }
};

void FillClipped(SpanPainter& painter, const ClipBox& clip, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    // Cuts the half-open box to the clip; a box wholly outside leaves an empty range and paints
    // nothing.
    x0 = std::max(x0, clip.left);
    x1 = std::min(x1, clip.right);
    y0 = std::max(y0, clip.top);
    y1 = std::min(y1, clip.bottom);
    if (x0 >= x1) return;
    for (int64_t y = y0; y < y1; ++y) painter.Span(y, x0, x1);
}

// Blends one glyph into the surface at pen position (penX, baseline).
void DrawGlyph(Bitmap* surface, PixelWriter& writer, std::vector<uint32_t>& row, const GlyphImage& g, bool mono,
               uint32_t colour, const ClipBox& clip, int64_t penX, int64_t baseline) {
    if (g.width <= 0 || g.rows <= 0) return;
    // The glyph's left is an offset from the pen, its top the distance from the baseline up to its
    // first row.
    const int64_t gx = penX + g.left, gy = baseline - g.top;
    const int64_t x0 = std::max(gx, clip.left), x1 = std::min(gx + g.width, clip.right);
    if (x0 >= x1) return;
    const int32_t n = static_cast<int32_t>(x1 - x0);
    row.resize(static_cast<size_t>(n));
    const uint32_t tb = colour & 0xFF, tg = (colour >> 8) & 0xFF, tr = (colour >> 16) & 0xFF;
    for (int32_t r = 0; r < g.rows; ++r) {
        const int64_t y = gy + r;
        if (y < clip.top || y >= clip.bottom) continue;
        const uint8_t* src = g.pixels.data() + static_cast<size_t>(r) * g.pitch;
        bool any = false;
        // Looks for ink first, so that a blank row costs no surface read or write.
        for (int64_t X = x0; X < x1 && !any; ++X) {
            const int64_t c = X - gx;
            // Mono rows hold 8 pixels a byte, leftmost in the highest bit: column 10 is bit 5 of
            // byte 1.
            any = mono ? ((src[c >> 3] >> (7 - (c & 7))) & 1) != 0 : src[c] != 0;
        }
        if (!any) continue;
        // The old pixels are needed for blending and because the whole span is written back,
        // uncovered pixels included.
        ReadPixels(surface, static_cast<int32_t>(y), static_cast<int32_t>(x0), n, row.data());
        for (int32_t k = 0; k < n; ++k) {
            const int64_t c = x0 + k - gx;
            const uint32_t cover = mono ? (((src[c >> 3] >> (7 - (c & 7))) & 1) ? 255u : 0u) : src[c];
            if (!cover) continue;
            const uint32_t o = row[static_cast<size_t>(k)];
            if (cover == 255) {
                row[static_cast<size_t>(k)] = (o & 0xFF000000u) | (colour & 0x00FFFFFFu);
                continue;
            }
            const uint32_t inv = 255 - cover;
            // Adding 127 rounds to the nearest value: text 0 over 255 at coverage 128 gives (255 *
            // 127 + 127) / 255 = 127. The surface's fourth byte is kept.
            const uint32_t b = (tb * cover + (o & 0xFF) * inv + 127) / 255;
            const uint32_t gr = (tg * cover + ((o >> 8) & 0xFF) * inv + 127) / 255;
            const uint32_t rd = (tr * cover + ((o >> 16) & 0xFF) * inv + 127) / 255;
            row[static_cast<size_t>(k)] = (o & 0xFF000000u) | (rd << 16) | (gr << 8) | b;
        }
        writer.Write(static_cast<int32_t>(y), static_cast<int32_t>(x0), n, row.data());
    }
}

// A DIB section's depth is in its format, another bitmap's in its nominal bitsPixel.
bool MonochromeSurface(const Bitmap* b) { return b->section ? b->format.bitCount == 1 : b->bitsPixel == 1; }

// Expects the caller to hold the state lock. Returns the full text height even when clipping hides
// some or all of it; 0 means failure or empty text.
int DrawTextCodes(HDC handle, const std::vector<uint32_t>& codes, LPRECT rect, UINT format) {
    State& s = State::Instance();
    DC* dc = s.FindAs<DC>(handle, Kind::DC);
    if (!dc || !rect) return 0;
    LOGFONTA lf{};
    if (Font* font = s.FindAs<Font>(dc->font, Kind::Font)) lf = font->logFont;
    FontFace* face = FaceFor(lf);
    if (!face) return 0;
    const FontMetrics& m = face->Metrics();
    const int32_t lineHeight = m.height + ((format & DT_EXTERNALLEADING) ? m.externalLeading : 0);
    // Empty text returns 0 yet still answers DT_CALCRECT: no width, and one line's height only
    // under DT_SINGLELINE.
    if (codes.empty()) {
        if (format & DT_CALCRECT) {
            rect->right = rect->left;
            rect->bottom = (format & DT_SINGLELINE) ? rect->top + m.height : rect->top;
        }
        return 0;
    }
    const std::vector<TextChar> chars = ApplyPrefixes(codes, format);
    Layout layout(face, chars, format);
    const int64_t boxWidth = static_cast<int64_t>(rect->right) - rect->left;
    // A backwards rectangle wraps as if its width were 0, while boxWidth keeps its sign for
    // centring.
    const std::vector<Line> lines =
        layout.Lines(static_cast<int32_t>(std::clamp<int64_t>(boxWidth, 0, INT32_MAX)));
    int32_t widest = 0;
    for (const Line& l : lines) widest = std::max(widest, l.width);
    const int64_t textHeight = static_cast<int64_t>(lineHeight) * static_cast<int64_t>(lines.size());
    const int result = static_cast<int>(std::min<int64_t>(textHeight, INT32_MAX));
    // Only right and bottom change, held at INT32_MAX so that the sums cannot wrap around.
    if (format & DT_CALCRECT) {
        rect->right = static_cast<LONG>(std::min<int64_t>(static_cast<int64_t>(rect->left) + widest, INT32_MAX));
        rect->bottom = static_cast<LONG>(std::min<int64_t>(static_cast<int64_t>(rect->top) + textHeight, INT32_MAX));
        return result;
    }
    Bitmap* surface = SurfaceOf(dc);
    if (!surface) return 0;
    // The surface bounds apply even with DT_NOCLIP, which lifts only the rectangle's limits.
    ClipBox clip{0, 0, surface->width, surface->height};
    if (!(format & DT_NOCLIP)) {
        clip.left = std::max<int64_t>(clip.left, rect->left);
        clip.top = std::max<int64_t>(clip.top, rect->top);
        clip.right = std::min<int64_t>(clip.right, rect->right);
        clip.bottom = std::min<int64_t>(clip.bottom, rect->bottom);
    }
    // DT_BOTTOM wins over DT_VCENTER. Centring a 16-pixel line between 10 and 40 starts it at 10 +
    // (30 - 16) / 2 = 17; a line taller than the box starts above it.
    int64_t y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_BOTTOM)
            y = static_cast<int64_t>(rect->bottom) - lineHeight;
        else if (format & DT_VCENTER)
            y = rect->top + (static_cast<int64_t>(rect->bottom) - rect->top - lineHeight) / 2;
    }
    if (clip.Empty()) return result;
    const bool mono = MonochromeSurface(surface) || lf.lfQuality == NONANTIALIASED_QUALITY;
    const uint32_t textColour = SurfaceColor(surface, dc->textColor);
    PixelWriter writer(surface);
    SpanPainter ink(surface, textColour);
    std::vector<uint32_t> row;
    for (const Line& line : lines) {
        // DT_CENTER wins over DT_RIGHT; a line wider than the box then sticks out on both sides or
        // on the left.
        int64_t x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (boxWidth - line.width) / 2;
        else if (format & DT_RIGHT)
            x = static_cast<int64_t>(rect->right) - line.width;
        // Must come before the line's glyphs, which it would otherwise cover.
        if (dc->attributes.bkMode == OPAQUE) {
            SpanPainter back(surface, SurfaceColor(surface, dc->backgroundColor));
            FillClipped(back, clip, x, y, x + line.width, y + lineHeight);
        }
        const int64_t baseline = y + m.ascent;
        // Counts from the line's start, not the surface, as Layout::Advance needs to find the same
        // tab stops as when measuring.
        int32_t pen = 0;
        for (size_t i = line.begin; i < line.end; ++i) {
            const int32_t advance = layout.Advance(i, pen);
            const uint32_t code = chars[i].code;
            if (!(code == kTab && (format & DT_EXPANDTABS))) {
                const GlyphImage* g = face->Glyph(code, mono);
                DrawGlyph(surface, writer, row, *g, mono, textColour, clip, x + pen, baseline);
            }
            if (chars[i].underline) {
                // Spans this character's advance only, whereas lfUnderline below runs under the
                // whole line.
                const int64_t top = baseline + m.underlineOffset;
                FillClipped(ink, clip, x + pen, top, x + pen + advance, top + m.underlineThickness);
            }
            pen += advance;
        }
        if (lf.lfUnderline) {
            const int64_t top = baseline + m.underlineOffset;
            FillClipped(ink, clip, x, top, x + line.width, top + m.underlineThickness);
        }
        if (lf.lfStrikeOut) {
            const int64_t top = baseline - m.strikeOffset;
            FillClipped(ink, clip, x, top, x + line.width, top + m.strikeThickness);
        }
        y += lineHeight;
    }
    return result;
}

}  // namespace

}  // namespace w32gdi

using namespace w32gdi;

extern "C" {

// Any negative count means zero-terminated; otherwise exactly count units are read, zeros
// included. The injected failure is checked last, so a call with bad arguments does not reach it.
W32API int WINAPI DrawTextExW(HDC dc, LPWSTR text, int count, LPRECT rect, UINT format, LPDRAWTEXTPARAMS params) {
    State& s = State::Instance();
    Guard g(s.lock);
    if (!text || !rect || params || w32::ConsumeFailure("DrawTextExW")) return 0;
    size_t n = 0;
    if (count < 0)
        while (text[n] != 0) ++n;
    else
        n = static_cast<size_t>(count);
    return DrawTextCodes(dc, DecodeUtf16(text, n), rect, format);
}

W32API int WINAPI DrawTextExA(HDC dc, LPSTR text, int count, LPRECT rect, UINT format, LPDRAWTEXTPARAMS params) {
    State& s = State::Instance();
    Guard g(s.lock);
    if (!text || !rect || params || w32::ConsumeFailure("DrawTextExA")) return 0;
    const size_t n = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
    std::vector<WCHAR> wide;
    // Empty text skips the conversion, whose result of 0 would count as failure here, and so still
    // gets its DT_CALCRECT answer. Otherwise a first call asks for the size and the second must
    // fill exactly that many units.
    if (n > 0) {
        if (n > static_cast<size_t>(INT32_MAX)) return 0;
        const int units = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(n), nullptr, 0);
        if (units <= 0) return 0;
        wide.resize(static_cast<size_t>(units));
        if (MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(n), wide.data(), units) != units) return 0;
    }
    return DrawTextCodes(dc, DecodeUtf16(wide.data(), wide.size()), rect, format);
}

}  // extern "C"
