// The GDI side of text: measuring with DrawTextEx, rendering masks into a
// monochrome bitmap or a 32-bit DIB section, and fonts from a face name.
// Every GDI object made here is released on every path.
#include <climits>
#include <cstring>

#include "colour/grayscale.h"
#include "core/bitmap/bitmap_handles.h"
#include "core/bitmap/gdi_scope.h"
#include "core/checked_size.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"
#include "render/text/text_render.h"

namespace px {

namespace {

// Selects an object into a DC for the guard's life.
class Selection {
public:
    // A null DC or object, or a failed SelectObject, leaves old_ null. The guard then tests false
    // and its destructor does nothing, so callers check it before drawing.
    Selection(HDC dc, HGDIOBJ object) : dc_(dc), old_(dc && object ? SelectObject(dc, object) : nullptr) {}
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    ~Selection() {
        // Putting the old object back frees the selected one for deletion: GDI does not properly
        // delete a font or bitmap that is still selected into a DC. A guard must therefore be
        // declared after the objects it selects, so that it is destroyed before them.
        if (old_) SelectObject(dc_, old_);
    }
    explicit operator bool() const { return old_ != nullptr; }

private:
    HDC dc_;
    HGDIOBJ old_;
};

// DrawTextEx never writes the caller's string: DT_MODIFYSTRING is dropped.
constexpr uint32_t kNeverModify = ~static_cast<uint32_t>(DT_MODIFYSTRING);

// The length must be counted in the units that kTextWide implies, bytes or 16-bit units, which is
// what TextLength returns for the same flags. Callers reject lengths above INT_MAX first, because
// DrawTextEx takes an int and reads -1 as "up to the terminator".
int DrawTextOf(HDC dc, const void* text, size_t length, RECT* rect, uint32_t format, uint32_t flags) {
    format &= kNeverModify;
    if (flags & kTextWide)
        return DrawTextExW(dc, static_cast<LPWSTR>(const_cast<void*>(text)), static_cast<int>(length), rect, format,
                           nullptr);
    return DrawTextExA(dc, static_cast<LPSTR>(const_cast<void*>(text)), static_cast<int>(length), rect, format,
                       nullptr);
}

// The DC, font and selection a text operation draws with.
struct TextDC {
    // Members are destroyed in reverse order, the font before the DC. The font is not selected
    // here; each user adds a Selection declared after the TextDC, which undoes itself first.
    DeviceContext dc;
    GdiObject<HFONT> font;
};

// On failure the parts already made stay in *out and go with the caller's TextDC, so there is
// nothing to undo here.
bool OpenTextDC(HDC compatibleWith, const LOGFONTA& logFont, TextDC* out, OperationStatus& st) {
    out->dc = DeviceContext::Memory(compatibleWith);
    if (!out->dc) return SetError(st, PX_ERR_CREATEDC);
    out->font.Reset(CreateFontIndirectA(&logFont));
    if (!out->font) return SetError(st, PX_ERR_CREATEFONT);
    return true;
}

// The render's size, checked: (width + 2 margin) x height within int.
bool RenderSize(uint32_t width, uint32_t height, uint32_t margin, uint32_t* maskWidth, OperationStatus& st) {
    // The sum is made in 64 bits because doubling a large margin could wrap in 32. Width 100 with
    // margin 4 gives 108.
    const uint64_t w = static_cast<uint64_t>(width) + 2ull * margin;
    // The limit lets later code cast both sizes to int or LONG without a sign change, and keeps
    // margin + width in DrawWhiteOnBlack from overflowing.
    if (w > static_cast<uint64_t>(INT_MAX) || height > static_cast<uint32_t>(INT_MAX)) return SetError(st, PX_ERR_BADARG);
    *maskWidth = static_cast<uint32_t>(w);
    return true;
}

// With DT_CALCRECT left in, DrawTextEx would only measure and the mask would stay black. DT_NOCLIP
// lets glyphs that overhang the text box, such as slanted ones, run into the margins instead of
// being cut at its edges.
uint32_t RenderFormat(uint32_t format, bool keepClipping) {
    format &= ~static_cast<uint32_t>(DT_CALCRECT);
    if (!keepClipping) format |= DT_NOCLIP;
    return format;
}

// Clears the w x height bitmap selected into dc to black and draws the text
// in white on it, in the box of the given width right of the margin.
bool DrawWhiteOnBlack(HDC dc, uint32_t w, uint32_t height, uint32_t margin, uint32_t width, const void* text,
                      size_t length, uint32_t format, uint32_t flags, OperationStatus& st) {
    {
        GdiObject<HBRUSH> black(CreateSolidBrush(0));
        if (!black) return SetError(st, PX_ERR_CREATEBRUSH);
        // The fill covers the margins too, not just the text box, since the whole bitmap becomes
        // the mask.
        RECT all{0, 0, static_cast<LONG>(w), static_cast<LONG>(height)};
        FillRect(dc, &all, black.Get());
    }
    SetBkColor(dc, 0);
    SetTextColor(dc, 0xFFFFFF);
    SetBkMode(dc, TRANSPARENT);
    RECT box{static_cast<LONG>(margin), 0, static_cast<LONG>(margin + width), static_cast<LONG>(height)};
    // An empty text is not an error: the bitmap just stays black.
    if (length > 0) DrawTextOf(dc, text, length, &box, format, flags);
    // GDI may batch drawing calls. The flush completes them before RenderTextMask8Bit reads the
    // section's memory directly through its pointer.
    GdiFlush();
    return true;
}

}  // namespace

// The text must end in a zero unit, as the scan has no other bound. A null pointer counts as
// empty, so MeasureText succeeds at once for it and the renderers produce a black mask.
size_t TextLength(const void* text, uint32_t flags) {
    if (!text) return 0;
    if (flags & kTextWide) {
        // 16-bit units, whatever the size of the platform's wchar_t.
        const uint16_t* p = static_cast<const uint16_t*>(text);
        size_t n = 0;
        while (p[n] != 0) ++n;
        return n;
    }
    return std::strlen(static_cast<const char*>(text));
}

bool MeasureText(const void* text, const LOGFONTA& font, RECT rect, RECT* result, int32_t* spaceWidth,
                 uint32_t format, uint32_t flags, OperationStatus& st) {
    const size_t length = TextLength(text, flags);
    if (length == 0) return true;
    // A longer text would turn negative in the cast to int inside DrawTextOf.
    if (length > static_cast<size_t>(INT_MAX)) return SetError(st, PX_ERR_BADARG);
    TextDC t;
    if (!OpenTextDC(nullptr, font, &t, st)) return false;
    Selection fontSelection(t.dc.Get(), t.font.Get());
    if (!fontSelection) return SetError(st, PX_ERR_SELECTOBJECT);
    // DT_CALCRECT makes DrawTextEx adjust the rectangle instead of drawing, so no bitmap has to be
    // selected. It changes the by-value copy of rect, which is handed out at the end.
    DrawTextOf(t.dc.Get(), text, length, &rect, format | DT_CALCRECT, flags);
    if (spaceWidth) {
        // The space is measured with DT_CALCRECT alone, so the caller's format flags do not affect
        // its width.
        RECT space{0, 0, 0, 0};
        if (flags & kTextWide) {
            WCHAR one[2] = {0x20, 0};
            DrawTextExW(t.dc.Get(), one, 1, &space, DT_CALCRECT, nullptr);
        } else {
            char one[2] = {' ', 0};
            DrawTextExA(t.dc.Get(), one, 1, &space, DT_CALCRECT, nullptr);
        }
        *spaceWidth = space.right - space.left;
    }
    if (result) *result = rect;
    return true;
}

bool RenderTextMask1Bit(const void* text, const LOGFONTA& font, uint32_t width, uint32_t height, uint32_t margin,
                        uint32_t format, uint32_t flags, uint32_t* maskWidth, uint32_t* maskHeight,
                        PXArray<uint8_t>* mask, bool keepClipping, OperationStatus& st) {
    // Released before the first check, so an early return does not hand back a mask from a
    // previous call.
    mask->Release();
    OperationScope depth;
    uint32_t w;
    if (!RenderSize(width, height, margin, &w, st)) return false;
    const size_t length = TextLength(text, flags);
    if (length > static_cast<size_t>(INT_MAX)) return SetError(st, PX_ERR_BADARG);
    TextDC t;
    if (!OpenTextDC(nullptr, font, &t, st)) return false;
    Selection fontSelection(t.dc.Get(), t.font.Get());
    if (!fontSelection) return SetError(st, PX_ERR_SELECTOBJECT);
    // CreateBitmap answers a zero width or height with a 1 x 1 bitmap, which the header check
    // below then refuses because its size differs from the one asked for.
    GdiObject<HBITMAP> bitmap(CreateBitmap(static_cast<int>(w), static_cast<int>(height), 1, 1, nullptr));
    if (!bitmap) return SetError(st, PX_ERR_CREATECOMPATBITMAP);
    HGLOBAL dib = nullptr;
    {
        Selection bitmapSelection(t.dc.Get(), bitmap.Get());
        if (!bitmapSelection) return SetError(st, PX_ERR_SELECTOBJECT);
        if (!DrawWhiteOnBlack(t.dc.Get(), w, height, margin, width, text, length,
                              RenderFormat(format, keepClipping), flags, st))
            return false;
    }
    // The bitmap is selected out before it is read.
    dib = HBITMAPToDIB(st, bitmap.Get(), BI_RGB, nullptr);
    // A code already set by the conversion is kept; the general one only fills in when there is
    // none.
    if (!dib) return SetError(st, st.error ? st.error : PX_ERR_GETDIBITS);
    GlobalBlock dibBlock(dib);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    if (!header) return SetError(st, PX_ERR_OUTOFMEMORY);
    // Declared after dibBlock, so the memory is unlocked before dibBlock's destructor runs, on the
    // early returns as well.
    struct Unlock {
        HGLOBAL h;
        ~Unlock() { GlobalUnlock(h); }
    } unlock{dib};
    // The row copy below takes its strides and row count from w and height, so a DIB of another
    // size or depth would be read out of step. Either sign of biHeight is accepted, as the loop
    // handles both row orders.
    if (header->biBitCount != 1 || header->biWidth != static_cast<LONG>(w) ||
        (header->biHeight != static_cast<LONG>(height) && header->biHeight != -static_cast<LONG>(height)))
        return SetError(st, PX_ERR_UNSUPPORTED);
    // In a DIB header biClrUsed 0 means the full palette for the depth, which is 2 entries at 1
    // bit.
    const uint32_t colours = header->biClrUsed ? header->biClrUsed : 2;
    // The pixels follow the header and a table of 4-byte colours: a 40-byte header with 2 colours
    // puts them at offset 48.
    const uint8_t* bits = reinterpret_cast<const uint8_t*>(header) + header->biSize + 4u * colours;
    // DIB rows are padded to 4 bytes, mask rows only to whole bytes. For w = 108 the DIB stride is
    // 16 and a mask row takes 14, so rows are copied one by one.
    const size_t dibStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
    const uint32_t rowBytes = (w + 7) / 8;
    uint32_t bytes;
    if (!CheckedMul(rowBytes, height, &bytes)) return SetError(st, PX_ERR_OUTOFMEMORY);
    if (!mask->Resize(bytes) || (bytes && !mask->Data())) return SetError(st, PX_ERR_OUTOFMEMORY);
    const bool dibBottomUp = header->biHeight > 0;
    const bool keepOrder = (flags & kTextBottomUp) != 0;
    for (uint32_t r = 0; r < height; ++r) {
        // Memory row r of the DIB; displayed row r is memory row height-1-r
        // of a bottom-up DIB.
        const uint32_t displayed = dibBottomUp ? height - 1 - r : r;
        // For a bottom-up DIB of height 10, memory row 0 is displayed row 9. It goes to mask row 9
        // in a top-down mask, and to row 0 when kTextBottomUp keeps the order.
        const uint32_t out = keepOrder ? height - 1 - displayed : displayed;
        std::memcpy(mask->Data() + static_cast<size_t>(out) * rowBytes, bits + static_cast<size_t>(r) * dibStride,
                    rowBytes);
    }
    *maskWidth = w;
    *maskHeight = height;
    return true;
}

bool TextMaskFromDIB32(const uint8_t* bits, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                       uint32_t srcStride, uint32_t dstStride, uint32_t flags, uint8_t* dst, OperationStatus& st) {
    (void)flags;
    // Three bytes are read from each pixel, so fewer per pixel would run into the next one.
    if (!bits || !dst || bytesPerPixel < 3) return SetError(st, PX_ERR_BADARG);
    for (uint32_t r = 0; r < height; ++r) {
        // The source is walked from its last row up while the destination goes down, which turns
        // the picture top-down. The weights add up to 1024, so the shift by 10 maps white to
        // exactly 255 and no sum can exceed a byte.
        const uint8_t* s = bits + static_cast<size_t>(height - 1 - r) * srcStride;
        uint8_t* d = dst + static_cast<size_t>(r) * dstStride;
        for (uint32_t x = 0; x < width; ++x, s += bytesPerPixel)
            d[x] = static_cast<uint8_t>((306u * s[0] + 601u * s[1] + 117u * s[2]) >> 10);
    }
    return true;
}

bool RenderTextMask8Bit(const void* text, const LOGFONTA& font, uint32_t width, uint32_t height, uint32_t margin,
                        uint32_t format, uint32_t flags, uint32_t* maskWidth, uint32_t* maskHeight,
                        PXArray<uint8_t>* mask, OperationStatus& st) {
    mask->Release();
    OperationScope depth;
    uint32_t w;
    if (!RenderSize(width, height, margin, &w, st)) return false;
    const size_t length = TextLength(text, flags);
    if (length > static_cast<size_t>(INT_MAX)) return SetError(st, PX_ERR_BADARG);
    // Declared before the memory DC and the section, so the display DC is deleted last, after what
    // was made from it.
    struct DisplayDC {
        HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        ~DisplayDC() {
            if (dc) DeleteDC(dc);
        }
    } display;
    if (!display.dc) return SetError(st, PX_ERR_CREATEDC);
    TextDC t;
    if (!OpenTextDC(display.dc, font, &t, st)) return false;
    Selection fontSelection(t.dc.Get(), t.font.Get());
    if (!fontSelection) return SetError(st, PX_ERR_SELECTOBJECT);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(w);
    // A positive height makes the section bottom-up. Both conversions below depend on that.
    info.bmiHeader.biHeight = static_cast<LONG>(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    GdiObject<HBITMAP> section(CreateDIBSection(display.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!section || !bits) return SetError(st, PX_ERR_DIBSECTION);
    // Unlike the 1-bit path, the pixels are read while the bitmap is still selected. A DIB
    // section's memory is directly accessible, and it lives until section is destroyed at return.
    Selection bitmapSelection(t.dc.Get(), section.Get());
    if (!bitmapSelection) return SetError(st, PX_ERR_SELECTOBJECT);
    if (!DrawWhiteOnBlack(t.dc.Get(), w, height, margin, width, text, length, RenderFormat(format, false), flags,
                          st))
        return false;
    uint32_t bytes;
    if (!CheckedMul(w, height, &bytes)) return SetError(st, PX_ERR_OUTOFMEMORY);
    if (!mask->Resize(bytes) || (bytes && !mask->Data())) return SetError(st, PX_ERR_OUTOFMEMORY);
    // Pixels of 32 bits always fill whole 4-byte units, so rows have no padding: 108 pixels take
    // 432 bytes.
    const uint32_t stride = w * 4;
    if (bytes) {
        // The section already has the order kTextBottomUp asks for, so its rows are converted as
        // they lie; otherwise TextMaskFromDIB32 reverses them.
        if (flags & kTextBottomUp) {
            if (!ImageToGrayScaleSingle<uint8_t>(static_cast<const uint8_t*>(bits), w, height, 4, stride,
                                                 mask->Data(), w, 0, st))
                return false;
        } else if (!TextMaskFromDIB32(static_cast<const uint8_t*>(bits), w, height, 4, stride, w, 0, mask->Data(),
                                      st)) {
            return false;
        }
    }
    *maskWidth = w;
    *maskHeight = height;
    return true;
}

// The 1-bit renderer is called with keepClipping false, so both kinds of mask are drawn with
// DT_NOCLIP.
bool RenderTextMask(const void* text, const LOGFONTA& font, uint32_t width, uint32_t height, uint32_t margin,
                    uint32_t format, uint32_t flags, uint32_t* maskWidth, uint32_t* maskHeight,
                    PXArray<uint8_t>* mask, OperationStatus& st) {
    const bool ok = (flags & kTextGreyMask)
                        ? RenderTextMask8Bit(text, font, width, height, margin, format, flags, maskWidth, maskHeight,
                                             mask, st)
                        : RenderTextMask1Bit(text, font, width, height, margin, format, flags, maskWidth, maskHeight,
                                             mask, false, st);
    if (!ok) return false;
    if (mask->Count() == 0) return SetError(st, PX_ERR_OUTOFMEMORY);
    return true;
}

bool FontFromFaceName(const char* faceName, int32_t size, uint32_t quality, LOGFONTA* font, OperationStatus& st) {
    POINT p{0, size};
    {
        DeviceContext dc = DeviceContext::Memory(nullptr);
        if (!dc) return SetError(st, PX_ERR_CREATEDC);
        // A new memory DC is in MM_TEXT mode, where logical and device units match, so a size of
        // 20 stays 20.
        DPtoLP(dc.Get(), &p, 1);
    }
    GdiObject<HFONT> made(CreateFontA(p.y, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                      CLIP_DEFAULT_PRECIS, quality, 0x30, faceName));
    if (!made) return SetError(st, PX_ERR_CREATEFONT);
    std::memset(font, 0, sizeof *font);
    // This reads back the requested attributes, not those of the font GDI would match to them.
    // They are plain values, so *font stays usable after the handle is deleted on return. On
    // failure *font is left zeroed.
    if (GetObjectA(made.Get(), sizeof(LOGFONTA), font) == 0) return SetError(st, PX_ERR_CREATEFONT);
    return true;
}

}  // namespace px
