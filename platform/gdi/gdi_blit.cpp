// Block transfers of the software GDI (BitBlt).
#include <algorithm>
#include <cstring>

#include "common/fail_hooks.h"
#include "gdi/gdi_internal.h"
#include "gdi/gdi_rop.h"

using namespace w32gdi;

namespace {

bool IsMonochrome(const Bitmap* b) { return !b->section && b->bitsPixel == 1; }

// A surface whose memory holds B, G, R, X words as they are (32-bit
// device-dependent bitmaps and 32-bit BI_RGB sections): row y from x.
uint32_t* WordRow(Bitmap* b, int32_t y, int32_t x) {
    if (!b->section) return b->bitsPixel == 32 ? b->DdbRow(y) + x : nullptr;
    if (b->format.bitCount != 32 || b->format.compression != BI_RGB) return nullptr;
    return reinterpret_cast<uint32_t*>(b->SectionRow(y)) + x;
}

}  // namespace

extern "C" {

W32API BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                          DWORD rop) {
    if (w32::ConsumeFailure("BitBlt")) return FALSE;
    if (!IsSourceRop(rop) && rop != PATCOPY) return FALSE;
    State& s = State::Instance();
    Guard g(s.lock);
    BOOL result = FALSE;
    if (BitBltThroughStretch(dest, x, y, width, height, source, sourceX, sourceY, rop, &result)) return result;
    DC* dd = s.FindAs<DC>(dest, Kind::DC);
    DC* sd = s.FindAs<DC>(source, Kind::DC);
    if (!dd || !sd) return FALSE;
    Bitmap* db = SurfaceOf(dd);
    Bitmap* sb = SurfaceOf(sd);
    if (!db || !sb) return FALSE;
    if (width <= 0 || height <= 0) return TRUE;

    // Clip in destination coordinates to both surfaces (64-bit: no overflow).
    const int64_t dx = static_cast<int64_t>(sourceX) - x, dy = static_cast<int64_t>(sourceY) - y;
    int64_t left = std::max<int64_t>({x, 0, -dx});
    int64_t top = std::max<int64_t>({y, 0, -dy});
    int64_t right = std::min<int64_t>({static_cast<int64_t>(x) + width, db->width, sb->width - dx});
    int64_t bottom = std::min<int64_t>({static_cast<int64_t>(y) + height, db->height, sb->height - dy});
    if (left >= right || top >= bottom) return TRUE;
    const int32_t n = static_cast<int32_t>(right - left);

    // Colour conversions between monochrome and colour surfaces.
    const bool toMono = IsMonochrome(db) && !IsMonochrome(sb);
    const bool fromMono = !IsMonochrome(db) && IsMonochrome(sb);
    const uint32_t background = ColorrefToBgrx(sd->backgroundColor);
    const uint32_t monoBlack = ColorrefToBgrx(dd->textColor);
    const uint32_t monoWhite = ColorrefToBgrx(dd->backgroundColor);

    // Between 16-bit sections of one layout the words are copied as they
    // are, the unused top bit of 5-5-5 included, as Windows does; going
    // through 32-bit colour would clear it. The other operations combine
    // those words as they are too.
    if (db->section && sb->section && db->format.bitCount == 16 && sb->format.bitCount == 16 &&
        db->format.masks[0] == sb->format.masks[0] && db->format.masks[1] == sb->format.masks[1] &&
        db->format.masks[2] == sb->format.masks[2]) {
        const bool up = db == sb && dy < 0;
        for (int64_t i = 0; i < bottom - top; ++i) {
            const int32_t ty = static_cast<int32_t>(up ? bottom - 1 - i : top + i);
            uint8_t* to = db->SectionRow(ty) + static_cast<size_t>(left) * 2;
            const uint8_t* from = sb->SectionRow(static_cast<int32_t>(ty + dy)) + static_cast<size_t>(left + dx) * 2;
            if (rop == SRCCOPY) {
                std::memmove(to, from, static_cast<size_t>(n) * 2);
                continue;
            }
            // The source row first, as it may lie under the destination.
            std::vector<uint16_t> source(static_cast<size_t>(n));
            std::memcpy(source.data(), from, static_cast<size_t>(n) * 2);
            for (int32_t x = 0; x < n; ++x) {
                uint16_t d;
                std::memcpy(&d, to + 2 * static_cast<size_t>(x), 2);
                const uint16_t v = static_cast<uint16_t>(CombineValues(rop, source[static_cast<size_t>(x)], d, 0xFFFF));
                std::memcpy(to + 2 * static_cast<size_t>(x), &v, 2);
            }
        }
        return TRUE;
    }

    // A plain copy into a surface of words reads each source row straight
    // into the destination row.
    if (rop == SRCCOPY && !toMono && !fromMono && db != sb && WordRow(db, 0, 0)) {
        for (int64_t ty = top; ty < bottom; ++ty)
            ReadPixels(sb, static_cast<int32_t>(ty + dy), static_cast<int32_t>(left + dx), n,
                       WordRow(db, static_cast<int32_t>(ty), static_cast<int32_t>(left)));
        return TRUE;
    }
    RopWriter writer(db, rop);
    std::vector<uint32_t> row(static_cast<size_t>(n));
    // Rows run bottom to top when copying downwards within one surface, so
    // no source row is overwritten before it is read.
    const bool upwards = db == sb && dy < 0;
    for (int64_t i = 0; i < bottom - top; ++i) {
        const int32_t ty = static_cast<int32_t>(upwards ? bottom - 1 - i : top + i);
        ReadPixels(sb, static_cast<int32_t>(ty + dy), static_cast<int32_t>(left + dx), n, row.data());
        if (toMono) {
            for (uint32_t& p : row) p = p == background ? kWhite : 0;
        } else if (fromMono) {
            for (uint32_t& p : row) p = (p & kRgbMask) ? monoWhite : monoBlack;
        }
        writer.Write(ty, static_cast<int32_t>(left), n, row.data());
    }
    return TRUE;
}

}  // extern "C"
