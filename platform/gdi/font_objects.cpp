// Font objects: CreateFontA, CreateFontIndirectA and GetObjectA of a font.
// A font only keeps its LOGFONTA; the face behind it is found when text is
// measured or drawn (platform/gdi/font_face.cpp).
#include "gdi/font_objects.h"

#include <cstring>

#include "common/fail_hooks.h"

namespace w32gdi {

// A null buffer is tested before the size, so a size query works with any size argument. A short
// buffer receives just the leading bytes of the structure.
int GetFontObject(const Font* font, int size, void* buffer) {
    const int full = static_cast<int>(sizeof(LOGFONTA));
    if (!buffer) return full;
    if (size <= 0) return 0;
    const int n = size < full ? size : full;
    std::memcpy(buffer, &font->logFont, static_cast<size_t>(n));
    return n;
}

std::unique_ptr<Font> MakeStockFont() {
    auto f = std::make_unique<Font>();
    f->stock = true;
    // Height and face name are left alone: FontFace::Open reads height 0 as a cell of 12, and
    // FontFileFor sends an empty name to its fallback family.
    f->logFont.lfWeight = FW_NORMAL;
    return f;
}

}  // namespace w32gdi

using namespace w32gdi;

extern "C" {

W32API HFONT WINAPI CreateFontIndirectA(const LOGFONTA* font) {
    State& s = State::Instance();
    Guard g(s.lock);
    // A null font returns before the failure table is asked, so such a call does not use up a
    // pending failure.
    if (!font || w32::ConsumeFailure("CreateFontIndirectA")) return nullptr;
    auto f = std::make_unique<Font>();
    f->logFont = *font;
    // The caller's name may fill the whole array, so the copy is cut to 31 characters and a
    // terminator.
    f->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(s.Add(std::move(f)));
}

W32API HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                                DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                                DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
    if (w32::ConsumeFailure("CreateFontA")) return nullptr;
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (faceName) {
        size_t n = std::strlen(faceName);
        // A longer name is truncated; the zeroed structure already supplies the terminator.
        if (n > LF_FACESIZE - 1) n = LF_FACESIZE - 1;
        std::memcpy(lf.lfFaceName, faceName, n);
    }
    // Since the work is passed on, a failure pending for CreateFontIndirectA makes this call fail
    // too.
    return CreateFontIndirectA(&lf);
}

}  // extern "C"
