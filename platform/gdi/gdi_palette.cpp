// Logical palettes and the system palette of the software GDI.
#include <algorithm>

#include "common/fail_hooks.h"
#include "gdi/gdi_internal.h"

using namespace w32gdi;

namespace {
// The free part lies between the two halves of the static colours: 10 + 236 = 246, the first entry
// of the upper half.
constexpr UINT kFirstFreeEntry = 10;
constexpr UINT kFreeEntries = 236;
constexpr WORD kMaxEntries = 1024;
}  // namespace

extern "C" {

W32API HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette) {
    if (w32::ConsumeFailure("CreatePalette")) return nullptr;
    if (!palette || palette->palVersion != 0x300) return nullptr;
    if (palette->palNumEntries == 0 || palette->palNumEntries > kMaxEntries) return nullptr;
    State& s = State::Instance();
    Guard g(s.lock);
    auto p = std::make_unique<Palette>();
    // The entries run on past the structure's declared array, so the caller must supply
    // palNumEntries of them. They are copied, and the caller's memory is not needed afterwards.
    p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return static_cast<HPALETTE>(s.Add(std::move(p)));
}

// Only moves the selection and its counts; the system palette changes in RealizePalette. The third
// argument is ignored.
W32API HPALETTE WINAPI SelectPalette(HDC handle, HPALETTE palette, BOOL) {
    if (w32::ConsumeFailure("SelectPalette")) return nullptr;
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = s.FindAs<DC>(handle, Kind::DC);
    Palette* next = s.FindAs<Palette>(palette, Kind::Palette);
    if (!dc || !next) return nullptr;
    HPALETTE previous = dc->palette;
    // The old palette is released before the new one is counted, so selecting the same palette
    // again leaves its count as it was. The count is what keeps DeleteObject from freeing a
    // selected palette.
    if (Palette* old = s.FindAs<Palette>(previous, Kind::Palette))
        if (old->selectCount > 0) --old->selectCount;
    ++next->selectCount;
    dc->palette = palette;
    return previous;
}

W32API UINT WINAPI RealizePalette(HDC handle) {
    if (w32::ConsumeFailure("RealizePalette")) return GDI_ERROR;
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = s.FindAs<DC>(handle, Kind::DC);
    if (!dc) return GDI_ERROR;
    Palette* p = s.FindAs<Palette>(dc->palette, Kind::Palette);
    if (!p || p->stock || !s.PaletteDevice()) return 0;
    // Static colours are already there; the other entries fill the free
    // part in order, as many as fit.
    UINT next = 0;
    for (const PALETTEENTRY& e : p->entries) {
        if (next == kFreeEntries) break;
        const uint32_t c = EntryToBgrx(e);
        bool isStatic = false;
        for (const PALETTEENTRY& st : kStaticColors) isStatic = isStatic || EntryToBgrx(st) == c;
        // `next` is both the slot offset and the result: three entries of which the second is a
        // static colour fill entries 10 and 11 and return 2. Free entries past those keep what
        // they held before.
        if (!isStatic) s.systemPalette[kFirstFreeEntry + next++] = c;
    }
    return next;
}

W32API UINT WINAPI GetSystemPaletteEntries(HDC handle, UINT start, UINT count, LPPALETTEENTRY entries) {
    State& s = State::Instance();
    Guard g(s.lock);
    if (!s.FindAs<DC>(handle, Kind::DC) || !s.PaletteDevice()) return 0;
    if (!entries) return 256;
    if (start >= 256) return 0;
    // The test above keeps 256 - start from wrapping. With start 250 and count 20, n is 6.
    UINT n = std::min<UINT>(count, 256 - start);
    for (UINT i = 0; i < n; ++i) {
        uint32_t c = s.systemPalette[start + i];
        // The casts keep the low byte of each shift: 0x00112233 gives red 0x11, green 0x22 and
        // blue 0x33.
        entries[i].peRed = static_cast<BYTE>(c >> 16);
        entries[i].peGreen = static_cast<BYTE>(c >> 8);
        entries[i].peBlue = static_cast<BYTE>(c);
        entries[i].peFlags = 0;
    }
    return n;
}

W32API UINT WINAPI GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries) {
    State& s = State::Instance();
    Guard g(s.lock);
    Palette* p = s.FindAs<Palette>(palette, Kind::Palette);
    if (!p) return 0;
    const UINT size = static_cast<UINT>(p->entries.size());
    // Without a buffer the answer is the palette's full size, whatever `start` and `count` are.
    if (!entries) return size;
    // Must come before the subtraction below, which is unsigned and would wrap for a start past
    // the end.
    if (start >= size) return 0;
    UINT n = std::min<UINT>(count, size - start);
    std::copy(p->entries.begin() + start, p->entries.begin() + start + n, entries);
    return n;
}

}  // extern "C"
