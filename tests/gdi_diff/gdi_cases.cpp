// GDI cases whose results are printed one line each, so that the same
// program built against the stand-in (Linux) and against the real gdi32
// (Windows, Wine in CI) can be compared line by line (scripts/gdi-diff.sh).
// A line is "<case>: <result>"; results are hex bytes or numbers.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Two lower-case digits for each byte in memory order, so a 32-bit pixel reads blue, green, red,
// fourth byte.
std::string Hex(const void* data, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// The comparison is by line, so a name or result must not hold a line break, and nothing that
// differs from run to run, such as an address, belongs in either.
void Line(const std::string& name, const std::string& result) { std::printf("%s: %s\n", name.c_str(), result.c_str()); }

// A size that GetObject returned, by the structure it matches: the
// structures hold a pointer, so their sizes differ between 32 and 64 bits.
std::string SizeName(int n) {
    // A value that matches neither structure, 0 for a failed call among them, is printed as the
    // plain number.
    if (n == static_cast<int>(sizeof(BITMAP))) return "sizeof(BITMAP)";
    if (n == static_cast<int>(sizeof(DIBSECTION))) return "sizeof(DIBSECTION)";
    return std::to_string(n);
}

constexpr int kW = 7, kH = 3;  // odd width: row padding and partial bytes show

// Bytes in a DIB row, rounded up to a multiple of 4. For 7 pixels: 4 at 1 and 4 bits, 8 at 8 bits
// (56 + 31 = 87, 87 / 32 = 2), 16 at 16, 24 at 24 and 28 at 32. CreateBitmap rows are rounded to 2
// bytes instead and do not go through here.
int Stride(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

// A BITMAPINFO with room for 256 colour table entries.
struct Info {
    // The table has to follow the header directly, because the struct is passed to GDI as a
    // BITMAPINFO. All 256 entries are needed when GetDIBits writes back the table of an 8-bit
    // image.
    BITMAPINFOHEADER h;
    RGBQUAD colors[256];
};

// A negative height gives a top-down image. Depths up to 8 bits get a full table of 1 << bits
// colours; deeper ones leave the table zeroed.
Info MakeInfo(int bits, int width = kW, int height = kH) {
    Info info;
    // Clears the table and the fields not set below. A biSizeImage of 0 is allowed for BI_RGB.
    std::memset(&info, 0, sizeof info);
    info.h.biSize = sizeof(BITMAPINFOHEADER);
    info.h.biWidth = width;
    info.h.biHeight = height;
    info.h.biPlanes = 1;
    info.h.biBitCount = static_cast<WORD>(bits);
    info.h.biCompression = BI_RGB;
    if (bits <= 8) {
        const int n = 1 << bits;
        info.h.biClrUsed = static_cast<DWORD>(n);
        for (int i = 0; i < n; ++i) {
            // Distinct colours, with black and white at the ends.
            const int v = n == 1 ? 0 : i * 255 / (n - 1);
            // At 4 bits, entry 5 has v = 5 * 255 / 15 = 85, so red is 85, green (595 + 26) & 255 =
            // 109 and blue 170.
            info.colors[i].rgbRed = static_cast<BYTE>(v);
            info.colors[i].rgbGreen = static_cast<BYTE>((v * 7 + 13 * (i % 3)) & 255);
            info.colors[i].rgbBlue = static_cast<BYTE>(255 - v);
        }
        // The loop gives entry 0 a blue of 255, so both ends are overwritten here. A 1-bit table
        // thus holds just black and white, in that order.
        info.colors[0] = RGBQUAD{0, 0, 0, 0};
        info.colors[n - 1] = RGBQUAD{255, 255, 255, 0};
    }
    return info;
}

// Fills the pixels of a bottom-up DIB of the given depth with a pattern.
void FillPattern(uint8_t* bits, int bits_per_pixel) {
    // The buffer must be zeroed first, since the 1-bit and 4-bit branches OR their pixels in. Row
    // 0 is the first row in memory whichever way up the header says the image is. Padding bytes
    // are not written.
    const int stride = Stride(kW, bits_per_pixel);
    for (int y = 0; y < kH; ++y) {
        uint8_t* row = bits + y * stride;
        for (int x = 0; x < kW; ++x) {
            const unsigned v = static_cast<unsigned>(x * 37 + y * 101 + 11);
            switch (bits_per_pixel) {
                case 1:
                    // The leftmost pixel is the highest bit. Row 0 sets x = 0, 3 and 6, giving
                    // 0x92; row 1 sets x = 2 and 5, giving 0x24.
                    if ((x + y) % 3 == 0) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                    break;
                case 4:
                    // Even columns take the high nibble. Row 0 holds 0, 5, 10, 15, 4, 9, 14, which
                    // makes the bytes 05 af 49 e0.
                    row[x / 2] |= static_cast<uint8_t>(((x * 5 + y * 3) & 15) << (x % 2 ? 0 : 4));
                    break;
                case 8:
                    row[x] = static_cast<uint8_t>(v * 13);
                    break;
                case 16: {
                    // 5-5-5 with bit 15 set on every other pixel.
                    const uint16_t p = static_cast<uint16_t>((v * 977) & 0x7FFF) | ((x & 1) ? 0x8000 : 0);
                    // Low byte first, as DIBs store 16-bit pixels. The first pixel has v = 11, so
                    // p = 11 * 977 = 0x29FB and the bytes are fb 29.
                    row[2 * x] = static_cast<uint8_t>(p);
                    row[2 * x + 1] = static_cast<uint8_t>(p >> 8);
                    break;
                }
                case 24:
                    // Blue, green, red: the first pixel, with v = 11, gets 33, 44, 55. Products
                    // above 255 keep their low byte.
                    for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<uint8_t>(v * (c + 3));
                    break;
                case 32:
                    // The fourth byte gets v * 6, which is 66 for the first pixel, so the output
                    // shows whether a copy keeps, clears or ignores that byte.
                    for (int c = 0; c < 4; ++c) row[4 * x + c] = static_cast<uint8_t>(v * (c + 3));
                    break;
            }
        }
    }
}

// The pixel memory belongs to the bitmap, so the pointer stored in pixels is dead once the handle
// is deleted. No DC is needed because DIB_RGB_COLORS takes the colours from the table itself.
HBITMAP Section(int bits, void** pixels) {
    Info info = MakeInfo(bits);
    return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, pixels, nullptr, 0);
}

const int kDepths[] = {1, 4, 8, 16, 24, 32};

// Copies the pattern between sections for each of the 36 pairs of depths, and prints the
// destination's raw bytes with their padding. The two memory DCs are reused; just the bitmaps in
// them change.
void BlitCases() {
    HDC srcDc = CreateCompatibleDC(nullptr);
    HDC dstDc = CreateCompatibleDC(nullptr);
    for (int from : kDepths) {
        for (int to : kDepths) {
            void* srcBits = nullptr;
            void* dstBits = nullptr;
            HBITMAP src = Section(from, &srcBits);
            HBITMAP dst = Section(to, &dstBits);
            const std::string name = "bitblt " + std::to_string(from) + "->" + std::to_string(to);
            if (!src || !dst || !srcBits || !dstBits) {
                Line(name, "no section");
                continue;
            }
            std::memset(srcBits, 0, static_cast<size_t>(Stride(kW, from) * kH));
            FillPattern(static_cast<uint8_t*>(srcBits), from);
            // Starts from zeros, so a pixel that the blit leaves alone, or padding that it writes,
            // can be told from the dump.
            std::memset(dstBits, 0, static_cast<size_t>(Stride(kW, to) * kH));
            HGDIOBJ oldSrc = SelectObject(srcDc, src);
            HGDIOBJ oldDst = SelectObject(dstDc, dst);
            const BOOL ok = BitBlt(dstDc, 0, 0, kW, kH, srcDc, 0, 0, SRCCOPY);
            // GDI may batch drawing calls, so the section's memory is read only after a flush.
            GdiFlush();
            Line(name, std::string(ok ? "ok " : "failed ") + Hex(dstBits, static_cast<size_t>(Stride(kW, to) * kH)));
            // The old bitmaps go back in before the deletes, because a bitmap should not be
            // deleted while a DC holds it.
            SelectObject(srcDc, oldSrc);
            SelectObject(dstDc, oldDst);
            DeleteObject(src);
            DeleteObject(dst);
        }
    }
    DeleteDC(srcDc);
    DeleteDC(dstDc);
}

// Reads a 7 x 3 surface back as hex: a section's bits, or a monochrome
// bitmap through GetDIBits at 1 bit.
std::string DumpSurface(HBITMAP b, void* sectionBits, int bits) {
    // The flush is for sections, whose memory is read directly. A bitmap without such memory goes
    // through GetDIBits, which needs it to be out of any DC, so callers deselect it before they
    // call this.
    GdiFlush();
    if (sectionBits) return Hex(sectionBits, static_cast<size_t>(Stride(kW, bits) * kH));
    // The positive height asks for bottom-up rows, the same order as a section's memory, so the
    // first 4 bytes printed are the lowest row. The number of lines copied is printed in front.
    Info info = MakeInfo(1);
    std::vector<uint8_t> out(static_cast<size_t>(Stride(kW, 1) * kH), 0);
    HDC screen = GetDC(nullptr);
    const int lines = GetDIBits(screen, b, 0, kH, out.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return std::to_string(lines) + " " + Hex(out.data(), out.size());
}

// NOTSRCCOPY, SRCAND and SRCPAINT between sections of every depth and a
// monochrome bitmap (depth 0 here), with text and background colours other
// than the defaults on both DCs.
void RopCases() {
    // Depth 0 stands for a bitmap from CreateBitmap, which has no pixel pointer. A 1 is a section
    // with its own two-colour table, so the two 1-bit kinds are separate cases.
    const int depths[] = {0, 1, 4, 8, 16, 24, 32};
    const struct {
        const char* name;
        DWORD rop;
    } rops[] = {{"notsrccopy", NOTSRCCOPY}, {"srcand", SRCAND}, {"srcpaint", SRCPAINT}};
    HDC srcDc = CreateCompatibleDC(nullptr);
    HDC dstDc = CreateCompatibleDC(nullptr);
    for (const auto& r : rops) {
        for (int from : depths) {
            for (int to : depths) {
                void* srcBits = nullptr;
                void* dstBits = nullptr;
                // Monochrome bitmaps: rows padded to 2 bytes.
                const uint8_t monoRows[kH][2] = {{0xA4, 0x00}, {0x5A, 0x00}, {0xF0, 0x00}};
                // Differs from the source rows so that the operations can be told apart: in the
                // top row 0xA4 AND 0x3C is 0x24, while OR gives 0xBC. Seven bits of each first
                // byte are pixels; the lowest bit is padding.
                const uint8_t monoRows2[kH][2] = {{0x3C, 0x00}, {0xC6, 0x00}, {0x0E, 0x00}};
                HBITMAP src = from ? Section(from, &srcBits) : CreateBitmap(kW, kH, 1, 1, monoRows);
                HBITMAP dst = to ? Section(to, &dstBits) : CreateBitmap(kW, kH, 1, 1, monoRows2);
                const std::string name = std::string("rop ") + r.name + " " + (from ? std::to_string(from) : "mono") +
                                         "->" + (to ? std::to_string(to) : "mono");
                if (!src || !dst || (from && !srcBits) || (to && !dstBits)) {
                    Line(name, "no bitmap");
                    continue;
                }
                if (from) {
                    std::memset(srcBits, 0, static_cast<size_t>(Stride(kW, from) * kH));
                    FillPattern(static_cast<uint8_t*>(srcBits), from);
                }
                if (to) {
                    // The destination: the pattern of another depth's bytes.
                    std::memset(dstBits, 0, static_cast<size_t>(Stride(kW, to) * kH));
                    FillPattern(static_cast<uint8_t*>(dstBits), to);
                    auto* b = static_cast<uint8_t*>(dstBits);
                    // Without this, source and destination would be identical at equal depths, and
                    // AND or OR would change nothing. Byte 0 stays, byte 1 is XORed with 29, and
                    // padding bytes are changed as well.
                    for (int i = 0; i < Stride(kW, to) * kH; ++i) b[i] = static_cast<uint8_t>(b[i] ^ (i * 29));
                }
                // The source's background colour: the colour of its pixel (2, 1).
                COLORREF bk = RGB(255, 255, 255);
                // A blit from colour to monochrome turns pixels of the source DC's background
                // colour into 1. Taking the colour from the image itself makes sure that at least
                // one pixel matches. A monochrome source keeps white here.
                if (from) {
                    Info h = MakeInfo(32);
                    // Top-down, so px[kW + 2] is column 2 of the second row from the top. This
                    // read comes before the bitmap is selected into srcDc, because GetDIBits needs
                    // it unselected.
                    h.h.biHeight = -kH;
                    uint32_t px[kW * kH];
                    HDC screen = GetDC(nullptr);
                    GetDIBits(screen, src, 0, kH, px, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS);
                    ReleaseDC(nullptr, screen);
                    const uint32_t c = px[kW + 2];
                    // The pixel is 0x00RRGGBB and a COLORREF is 0x00BBGGRR, so the channels are
                    // taken out one by one and put together again.
                    bk = RGB((c >> 16) & 255, (c >> 8) & 255, c & 255);
                }
                HGDIOBJ oldSrc = SelectObject(srcDc, src);
                HGDIOBJ oldDst = SelectObject(dstDc, dst);
                SetBkColor(srcDc, bk);
                // Colour from a monochrome source uses the destination DC's colours, so traces of
                // 1, 2, 3 in the output would mean that the wrong DC was asked.
                SetTextColor(srcDc, RGB(1, 2, 3));
                // Set again in each round because the DC outlives it: a destination of 16 bits or
                // more leaves other colours behind, and the next one would start with them.
                SetTextColor(dstDc, RGB(0, 0, 0));
                SetBkColor(dstDc, RGB(255, 255, 255));
                if (to >= 16) {
                    // Each channel is a multiple of 8, so it fits 5 bits without loss and a 16-bit
                    // section can hold both colours exactly. Destinations up to 8 bits keep black
                    // and white, which are in their tables.
                    SetTextColor(dstDc, RGB(16, 32, 64));
                    SetBkColor(dstDc, RGB(248, 128, 8));
                }
                const BOOL ok = BitBlt(dstDc, 0, 0, kW, kH, srcDc, 0, 0, r.rop);
                // Both bitmaps leave their DCs before the dump, since a monochrome destination is
                // read with GetDIBits.
                SelectObject(srcDc, oldSrc);
                SelectObject(dstDc, oldDst);
                Line(name, std::string(ok ? "ok " : "failed ") + DumpSurface(dst, dstBits, to));
                DeleteObject(src);
                DeleteObject(dst);
            }
        }
    }
    DeleteDC(srcDc);
    DeleteDC(dstDc);
}

// Reads an 8-bit and a 32-bit section back at each depth, so colour reduction, widening and the
// colour table that GetDIBits makes up are all seen.
void GetDIBitsCases() {
    HDC screen = GetDC(nullptr);
    for (int from : {8, 32}) {
        void* srcBits = nullptr;
        HBITMAP src = Section(from, &srcBits);
        if (!src) continue;
        std::memset(srcBits, 0, static_cast<size_t>(Stride(kW, from) * kH));
        FillPattern(static_cast<uint8_t*>(srcBits), from);
        GdiFlush();
        for (int to : kDepths) {
            Info info;
            // MakeInfo is not used here, since it would fill in a table of its own. With a zeroed
            // table and biClrUsed 0, the colours printed below are those that GetDIBits wrote.
            std::memset(&info, 0, sizeof info);
            info.h.biSize = sizeof(BITMAPINFOHEADER);
            info.h.biWidth = kW;
            info.h.biHeight = kH;
            info.h.biPlanes = 1;
            info.h.biBitCount = static_cast<WORD>(to);
            info.h.biCompression = BI_RGB;
            std::vector<uint8_t> out(static_cast<size_t>(Stride(kW, to) * kH), 0xCD);  // padding shows
            const int lines = GetDIBits(screen, src, 0, kH, out.data(), reinterpret_cast<BITMAPINFO*>(&info),
                                        DIB_RGB_COLORS);
            const std::string name = "getdibits " + std::to_string(from) + "->" + std::to_string(to);
            Line(name, std::to_string(lines) + " " + Hex(out.data(), out.size()));
            // The table has 1 << to entries of 4 bytes: 8 bytes at 1 bit, 64 at 4 bits and 1024 at
            // 8 bits.
            if (to <= 8) Line(name + " table", Hex(info.colors, sizeof(RGBQUAD) << to));
        }
        DeleteObject(src);
    }
    ReleaseDC(nullptr, screen);
}

// CreateDIBitmap makes a bitmap in the format of the given DC, here the screen's, and CBM_INIT
// fills it from the pattern. The result has no pixel pointer, so it is read back at 32 bits, a
// form that does not depend on the screen's own layout.
void CreateDIBitmapCases() {
    HDC screen = GetDC(nullptr);
    for (int from : {1, 4, 8, 24}) {
        Info info = MakeInfo(from);
        std::vector<uint8_t> bits(static_cast<size_t>(Stride(kW, from) * kH), 0);
        FillPattern(bits.data(), from);
        HBITMAP b = CreateDIBitmap(screen, &info.h, CBM_INIT, bits.data(), reinterpret_cast<BITMAPINFO*>(&info),
                                   DIB_RGB_COLORS);
        const std::string name = "createdibitmap " + std::to_string(from);
        if (!b) {
            Line(name, "failed");
            continue;
        }
        Info out = MakeInfo(32);
        std::vector<uint8_t> rgb(static_cast<size_t>(Stride(kW, 32) * kH), 0xCD);
        const int lines = GetDIBits(screen, b, 0, kH, rgb.data(), reinterpret_cast<BITMAPINFO*>(&out), DIB_RGB_COLORS);
        Line(name, std::to_string(lines) + " " + Hex(rgb.data(), rgb.size()));
        DeleteObject(b);
    }
    ReleaseDC(nullptr, screen);
}

// Follows one monochrome bitmap through GetObject, a blit to a 32-bit section and a blit back,
// with the default colours of both DCs.
void MonochromeCases() {
    // CreateBitmap rows are WORD-aligned: 2 bytes for 7 pixels.
    const uint8_t rows[kH][2] = {{0xA4, 0x00}, {0x5A, 0x00}, {0xF0, 0x00}};
    HBITMAP mono = CreateBitmap(kW, kH, 1, 1, rows);
    BITMAP bm;
    std::memset(&bm, 0, sizeof bm);
    // For 7 pixels, rows aligned to 2 bytes mean a bmWidthBytes of 2, where a DIB row would take
    // 4.
    const int got = GetObjectA(mono, sizeof bm, &bm);
    Line("mono getobject", SizeName(got) + " " + std::to_string(bm.bmWidth) + "x" + std::to_string(bm.bmHeight) +
                               " wb " + std::to_string(bm.bmWidthBytes) + " planes " + std::to_string(bm.bmPlanes) +
                               " bpp " + std::to_string(bm.bmBitsPixel));
    HDC monoDc = CreateCompatibleDC(nullptr);
    HDC colDc = CreateCompatibleDC(nullptr);
    void* colBits = nullptr;
    HBITMAP col = Section(32, &colBits);
    HGDIOBJ oldMono = SelectObject(monoDc, mono);
    HGDIOBJ oldCol = SelectObject(colDc, col);
    // Mono to colour: 0 bits take the text colour, 1 bits the background (defaults black, white).
    BitBlt(colDc, 0, 0, kW, kH, monoDc, 0, 0, SRCCOPY);
    GdiFlush();
    Line("mono->32", Hex(colBits, static_cast<size_t>(Stride(kW, 32) * kH)));
    // Colour to mono: pixels of the background colour (white) become 1.
    auto* px = static_cast<uint32_t*>(colBits);
    // White, black and grey in turn, in memory order from the bottom row. Just white equals the
    // background colour, so pixels 0, 3 and 6 of the first row become 1 and that row reads back as
    // 0x92. Grey must become 0 although it is not black.
    for (int i = 0; i < kW * kH; ++i) px[i] = (i % 3 == 0) ? 0x00FFFFFFu : (i % 3 == 1 ? 0x00000000u : 0x00808080u);
    // Direct writes to the section are finished before GDI reads it again.
    GdiFlush();
    BitBlt(monoDc, 0, 0, kW, kH, colDc, 0, 0, SRCCOPY);
    // Taken out of its DC early, because GetDIBits below needs the bitmap unselected.
    SelectObject(monoDc, oldMono);
    Info info;
    std::memset(&info, 0, sizeof info);
    info.h.biSize = sizeof(BITMAPINFOHEADER);
    info.h.biWidth = kW;
    info.h.biHeight = kH;
    info.h.biPlanes = 1;
    info.h.biBitCount = 1;
    std::vector<uint8_t> out(static_cast<size_t>(Stride(kW, 1) * kH), 0xCD);
    HDC screen = GetDC(nullptr);
    const int lines = GetDIBits(screen, mono, 0, kH, out.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // Eight bytes of table are the two entries of a 1-bit image, written by GetDIBits over the
    // zeroed ones.
    Line("32->mono", std::to_string(lines) + " " + Hex(out.data(), out.size()) + " table " + Hex(info.colors, 8));
    SelectObject(colDc, oldCol);
    DeleteObject(col);
    DeleteObject(mono);
    DeleteDC(monoDc);
    DeleteDC(colDc);
}

// n may be 0 and must not exceed 256, the room set aside here. Entry 1 is red 60, green 195, blue
// 17; from entry 5 on, the red value wraps to a byte. The caller deletes the palette.
HPALETTE MakePalette(int n) {
    std::vector<uint8_t> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * 256, 0);
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
    // 0x300 is the version number that Windows expects in a LOGPALETTE.
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(n);
    for (int i = 0; i < n; ++i) {
        lp->palPalEntry[i].peRed = static_cast<BYTE>(i * 60);
        lp->palPalEntry[i].peGreen = static_cast<BYTE>(255 - i * 60);
        lp->palPalEntry[i].peBlue = static_cast<BYTE>(i * 17);
    }
    return CreatePalette(lp);
}

void PaletteCases() {
    HPALETTE p4 = MakePalette(4);
    PALETTEENTRY e[256];
    std::memset(e, 0, sizeof e);
    UINT got = p4 ? GetPaletteEntries(p4, 0, 4, e) : 0;
    Line("palette 4 entries", std::to_string(got) + " " + Hex(e, sizeof(PALETTEENTRY) * 4));
    WORD count = 0;
    Line("palette 4 getobject", std::to_string(p4 ? GetObjectA(p4, sizeof count, &count) : -1) + " " +
                                    std::to_string(count));
    // Asks for 10 entries from index 2 of a palette that has 4, so two exist in that range. The
    // count that comes back is the whole case.
    got = p4 ? GetPaletteEntries(p4, 2, 10, e) : 0;
    Line("palette 4 entries past the end", std::to_string(got));
    if (p4) DeleteObject(p4);

    // A palette without entries: the case is whether CreatePalette gives a handle at all.
    HPALETTE p0 = MakePalette(0);
    Line("palette 0 entries", p0 ? "handle" : "null");
    if (p0) DeleteObject(p0);

    HPALETTE def = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    std::memset(e, 0, sizeof e);
    // Asks for the most a palette can be expected to hold and prints as many entries as came back.
    // The stock palette is not deleted, as it belongs to the system.
    got = def ? GetPaletteEntries(def, 0, 256, e) : 0;
    Line("default palette", std::to_string(got) + " " + Hex(e, sizeof(PALETTEENTRY) * got));
}

// Looks at what GetObject, DeleteObject and CreateDIBSection return at their edges: null handles,
// stock objects, a missing buffer, a selected bitmap and a missing pointer for the pixels.
void ObjectCases() {
    Line("deleteobject null", std::to_string(DeleteObject(nullptr)));
    Line("deleteobject stock", std::to_string(DeleteObject(GetStockObject(DEFAULT_PALETTE))));

    void* bits = nullptr;
    HBITMAP s = Section(24, &bits);
    // With a null buffer GetObject copies nothing and returns the size it would need, printed by
    // structure name.
    Line("getobject section null buffer", SizeName(GetObjectA(s, 0, nullptr)));
    BITMAP bm;
    std::memset(&bm, 0, sizeof bm);
    const int n1 = GetObjectA(s, sizeof bm, &bm);
    // The pixel address changes from run to run, so it is compared with the one from
    // CreateDIBSection and printed as "same" or "other".
    Line("getobject section as bitmap", SizeName(n1) + " " + std::to_string(bm.bmWidth) + "x" +
                                            std::to_string(bm.bmHeight) + " wb " + std::to_string(bm.bmWidthBytes) +
                                            " bpp " + std::to_string(bm.bmBitsPixel) + " bits " +
                                            (bm.bmBits == bits ? "same" : "other"));
    DIBSECTION ds;
    std::memset(&ds, 0, sizeof ds);
    // The same handle with a larger buffer: the size passed in decides whether GetObject fills a
    // BITMAP or a whole DIBSECTION.
    const int n2 = GetObjectA(s, sizeof ds, &ds);
    Line("getobject section as dibsection", SizeName(n2) + " " + std::to_string(ds.dsBmih.biWidth) + "x" +
                                                std::to_string(ds.dsBmih.biHeight) + " bpp " +
                                                std::to_string(ds.dsBmih.biBitCount) + " size " +
                                                std::to_string(ds.dsBmih.biSizeImage));

    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, s);
    // The result is printed while the DC still holds the section. The second delete, after the old
    // bitmap is back, tells whether the handle outlived the first one.
    Line("deleteobject selected", std::to_string(DeleteObject(s)));
    SelectObject(dc, old);
    Line("deleteobject after deselect", std::to_string(DeleteObject(s)));
    DeleteDC(dc);

    Info info = MakeInfo(24);
    HBITMAP noBits = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, nullptr, nullptr, 0);
    Line("createdibsection null bits pointer", noBits ? "handle" : "null");
    if (noBits) DeleteObject(noBits);
}

// ---- drawing ----

constexpr int kCanvasW = 16, kCanvasH = 12;

// A top-down 32-bit canvas in a memory DC, grey at the start of each case.
struct Canvas {
    // Owns the DC and the bitmap and frees both in its destructor. It must not be copied, since
    // two copies would delete the same handles. Each drawing case makes a fresh one, so modes,
    // mappings and pens set in one case do not reach the next.
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* pixels = nullptr;
    Canvas() {
        // The negative height makes row 0 the top row, so the pixel at x, y is pixels[y * kCanvasW
        // + x].
        Info info = MakeInfo(32, kCanvasW, -kCanvasH);
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
        pixels = static_cast<uint32_t*>(bits);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
        Clear();
    }
    ~Canvas() {
        // The order matters: the bitmap leaves the DC first, then the DC goes, then the bitmap
        // that nothing holds any more.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    void Clear() {
        // Grey differs from the red pen, the blue brush, black and white, so untouched pixels
        // stand out in a dump.
        for (int i = 0; i < kCanvasW * kCanvasH; ++i) pixels[i] = 0x808080;
    }
    // The pixels as RGB hex, rows separated by '/'.
    std::string Dump() {
        // Drawing calls may still be batched, so they are flushed before the pixels are read from
        // memory.
        GdiFlush();
        std::string out;
        char buf[8];
        for (int y = 0; y < kCanvasH; ++y) {
            if (y) out += '/';
            for (int x = 0; x < kCanvasW; ++x) {
                // The fourth byte is masked off because GDI does not give it a defined value. Six
                // digits and the terminating zero fit the 8-byte buffer. A full dump is 12 * 96
                // digits and 11 slashes, 1163 characters.
                std::snprintf(buf, sizeof buf, "%06x", static_cast<unsigned>(pixels[y * kCanvasW + x] & 0xFFFFFF));
                out += buf;
            }
        }
        return out;
    }
};

// Runs a drawing on a fresh canvas with a red pen and a blue brush (or the
// stock ones), and prints its result and the pixels.
template <typename F>
void DrawCase(const std::string& name, int penStyle, int penWidth, bool nullBrush, F draw) {
    Canvas c;
    HPEN pen = CreatePen(penStyle, penWidth, RGB(255, 0, 0));
    // Made even when the stock null brush is selected instead, so that the deletes at the end need
    // no condition.
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ oldPen = SelectObject(c.dc, pen);
    HGDIOBJ oldBrush = SelectObject(c.dc, nullBrush ? GetStockObject(NULL_BRUSH) : brush);
    // The drawing returns a number of its own choice, often the GDI result, sometimes a position
    // packed into digits. It goes out in front of the pixels.
    const long r = draw(c.dc);
    Line(name, std::to_string(r) + " " + c.Dump());
    // Pen and brush leave the DC before they are deleted. The canvas itself is freed after that,
    // when c goes out of scope.
    SelectObject(c.dc, oldPen);
    SelectObject(c.dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

// Draws filled shapes, lines and rectangles at sizes where single pixels count: empty, one pixel
// wide, reversed, or partly off the 16 x 12 canvas.
void ShapeCases() {
    struct Box {
        const char* name;
        int l, t, r, b;
    };
    // The right and bottom edges are exclusive: the outline of 2,3,9,8 covers columns 2 to 8 and
    // rows 3 to 7.
    const Box boxes[] = {{"2,3,9,8", 2, 3, 9, 8},       {"reversed 9,8,2,3", 9, 8, 2, 3}, {"1x1", 4, 4, 5, 5},
                         {"2x2", 4, 4, 6, 6},           {"3x2", 4, 4, 7, 6},              {"empty", 4, 4, 4, 8},
                         {"clipped", -3, -3, 5, 5},     {"past the edge", 10, 8, 20, 20}, {"wide", 1, 1, 15, 11},
                         {"round", 2, 2, 7, 7},         {"small", 0, 0, 4, 3},            {"odd", 1, 2, 12, 9},
                         {"one column", 4, 2, 5, 9},    {"one row", 2, 4, 9, 5}};
    for (const Box& b : boxes) {
        for (int shape = 0; shape < 2; ++shape) {
            const std::string base = std::string(shape ? "ellipse " : "rectangle ") + b.name;
            auto draw = [&](HDC dc) -> long {
                return shape ? Ellipse(dc, b.l, b.t, b.r, b.b) : Rectangle(dc, b.l, b.t, b.r, b.b);
            };
            // Five variants for each box and shape, 14 * 2 * 5 = 140 lines. Without a pen GDI
            // fills one row and one column less than the outlined shape covers. Widths 2 and 3
            // show how an even and an odd pen sit on the edge.
            DrawCase(base, PS_SOLID, 1, false, draw);
            DrawCase(base + " null pen", PS_NULL, 1, false, draw);
            DrawCase(base + " null brush", PS_SOLID, 1, true, draw);
            DrawCase(base + " pen 3", PS_SOLID, 3, false, draw);
            DrawCase(base + " pen 2", PS_SOLID, 2, false, draw);
        }
    }

    const POINT triangle[] = {{1, 1}, {14, 3}, {5, 10}};
    const POINT square[] = {{2, 2}, {10, 2}, {10, 9}, {2, 9}};
    // The edges of the star cross, and its middle is wound around twice: ALTERNATE leaves it
    // empty, WINDING fills it.
    const POINT star[] = {{8, 0}, {12, 11}, {1, 4}, {15, 4}, {3, 11}};
    // Two rectangles with the same turning direction that overlap between x 5 and 9 and y 3 and 8.
    // The overlap stays empty with ALTERNATE and is filled with WINDING.
    const POINT two[] = {{1, 1}, {9, 1}, {9, 8}, {1, 8}, {5, 3}, {14, 3}, {14, 11}, {5, 11}};
    const INT twoCounts[] = {4, 4};
    for (int mode : {ALTERNATE, WINDING}) {
        const std::string m = mode == ALTERNATE ? " alternate" : " winding";
        auto withMode = [&](const std::string& name, int penStyle, auto draw) {
            // The fill mode is set inside the drawing because DrawCase makes a new canvas, which
            // starts with the default mode.
            DrawCase(name + m, penStyle, 1, false, [&](HDC dc) -> long {
                SetPolyFillMode(dc, mode);
                return draw(dc);
            });
        };
        withMode("polygon triangle", PS_SOLID, [&](HDC dc) -> long { return Polygon(dc, triangle, 3); });
        withMode("polygon triangle null pen", PS_NULL, [&](HDC dc) -> long { return Polygon(dc, triangle, 3); });
        withMode("polygon square", PS_SOLID, [&](HDC dc) -> long { return Polygon(dc, square, 4); });
        withMode("polygon square null pen", PS_NULL, [&](HDC dc) -> long { return Polygon(dc, square, 4); });
        withMode("polygon star", PS_SOLID, [&](HDC dc) -> long { return Polygon(dc, star, 5); });
        withMode("polypolygon", PS_SOLID, [&](HDC dc) -> long { return PolyPolygon(dc, two, twoCounts, 2); });
        withMode("polypolygon null pen", PS_NULL,
                 [&](HDC dc) -> long { return PolyPolygon(dc, two, twoCounts, 2); });
    }
    // Fewer points than a polygon needs: the return value is of as much interest as the pixels.
    DrawCase("polygon two points", PS_SOLID, 1, false, [&](HDC dc) -> long { return Polygon(dc, triangle, 2); });
    DrawCase("polygon one point", PS_SOLID, 1, false, [&](HDC dc) -> long { return Polygon(dc, triangle, 1); });
    DrawCase("polyline zigzag", PS_SOLID, 1, false, [&](HDC dc) -> long { return Polyline(dc, star, 5); });
    DrawCase("polyline pen 3", PS_SOLID, 3, false, [&](HDC dc) -> long { return Polyline(dc, star, 5); });
    DrawCase("polyline one point", PS_SOLID, 1, false, [&](HDC dc) -> long { return Polyline(dc, star, 1); });

    // End points all around the start at 8,6: straight, diagonal, steep and shallow lines,
    // neighbours one pixel away, and three ends outside the canvas. LineTo does not draw the last
    // pixel, so each direction shows where the line stops.
    const POINT ends[] = {{15, 6}, {15, 8},  {15, 11}, {12, 11}, {9, 11}, {8, 11}, {3, 11}, {0, 10},
                          {0, 7},  {0, 6},   {0, 3},   {2, 0},   {7, 0},  {8, 0},  {13, 0}, {15, 1},
                          {14, 5}, {10, 7},  {9, 6},   {8, 7},   {-9, 9}, {25, 2}, {8, 40}};
    for (const POINT& e : ends) {
        const std::string name = "lineto 8,6->" + std::to_string(e.x) + "," + std::to_string(e.y);
        auto draw = [&](HDC dc) -> long {
            MoveToEx(dc, 8, 6, nullptr);
            const BOOL ok = LineTo(dc, e.x, e.y);
            POINT p{0, 0};
            GetCurrentPositionEx(dc, &p);
            // Packs success and the new current position into one number: a line to 15,6 that
            // moves there gives 10000 + 1500 + 6 = 11506. Negative coordinates subtract, so -9,9
            // gives 9109.
            return ok * 10000 + p.x * 100 + p.y;
        };
        DrawCase(name, PS_SOLID, 1, false, draw);
    }
    DrawCase("lineto pen 3", PS_SOLID, 3, false, [&](HDC dc) -> long {
        MoveToEx(dc, 2, 2, nullptr);
        return LineTo(dc, 13, 7);
    });
    DrawCase("lineto null pen", PS_NULL, 1, false, [&](HDC dc) -> long {
        MoveToEx(dc, 2, 2, nullptr);
        return LineTo(dc, 13, 7);
    });
    DrawCase("moveto old position", PS_SOLID, 1, false, [&](HDC dc) -> long {
        MoveToEx(dc, 3, 4, nullptr);
        POINT old{0, 0};
        MoveToEx(dc, 5, 6, &old);
        // The second MoveToEx hands back the position set by the first, 3,4, which is packed as
        // 304. Nothing is drawn.
        return old.x * 100 + old.y;
    });

    // A plain rectangle, a reversed one, two that are cut by the canvas and one without width.
    const RECT rects[] = {{2, 3, 9, 8}, {9, 8, 2, 3}, {-4, -4, 3, 3}, {12, 9, 40, 40}, {5, 5, 5, 9}};
    for (const RECT& r : rects) {
        const std::string name = "fillrect " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                                 std::to_string(r.right) + "," + std::to_string(r.bottom);
        DrawCase(name, PS_SOLID, 1, false, [&](HDC dc) -> long {
            HBRUSH b = CreateSolidBrush(RGB(10, 200, 30));
            const int ok = FillRect(dc, &r, b);
            DeleteObject(b);
            // FillRect promises just a nonzero value on success, so it is reduced to 0 or 1 before
            // it is compared. The brush was never selected, so it could be deleted right after the
            // call.
            return ok != 0;
        });
    }
}

// Drawing onto a monochrome bitmap: which colours give black and white.
void MonochromeDrawCases() {
    // Greys on both sides of the middle, pure and mixed colours, and values next to black and
    // white, to find where the choice between black and white changes.
    const COLORREF colors[] = {RGB(128, 128, 128), RGB(127, 127, 127), RGB(0, 255, 0),   RGB(255, 0, 0),
                               RGB(0, 0, 255),     RGB(128, 255, 128), RGB(200, 200, 0), RGB(1, 1, 1),
                               RGB(255, 255, 254), RGB(100, 150, 140), RGB(0, 0, 0),     RGB(255, 255, 255)};
    HDC screen = GetDC(nullptr);
    for (COLORREF color : colors) {
        HBITMAP mono = CreateBitmap(8, 2, 1, 1, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, mono);
        HBRUSH b = CreateSolidBrush(color);
        // FillRect takes row 0. Rectangle below takes the first four pixels of row 1 and, being
        // one row high, is all outline, so the pen's colour is tested as well as the brush's.
        const RECT all = {0, 0, 8, 1};
        FillRect(dc, &all, b);
        HPEN pen = CreatePen(PS_SOLID, 1, color);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, b);
        Rectangle(dc, 0, 1, 4, 2);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        SelectObject(dc, old);
        Info info;
        std::memset(&info, 0, sizeof info);
        info.h.biSize = sizeof(BITMAPINFOHEADER);
        info.h.biWidth = 8;
        // Top-down with 4 bytes a row: out[0] is the row from FillRect and the high nibble of
        // out[4] the pixels from Rectangle. The bitmap is out of its DC by now, as GetDIBits
        // needs.
        info.h.biHeight = -2;
        info.h.biPlanes = 1;
        info.h.biBitCount = 1;
        uint8_t out[8] = {0};
        GetDIBits(screen, mono, 0, 2, out, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
        char name[64];
        // A COLORREF has red in its lowest byte, so pure red is printed as 0000ff and pure blue as
        // ff0000.
        std::snprintf(name, sizeof name, "mono fill %06lx", static_cast<unsigned long>(color));
        Line(name, Hex(out, sizeof out));
        DeleteObject(pen);
        DeleteObject(b);
        DeleteDC(dc);
        DeleteObject(mono);
    }
    ReleaseDC(nullptr, screen);
}

std::string Pt(const POINT& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
std::string Sz(const SIZE& s) { return std::to_string(s.cx) + "x" + std::to_string(s.cy); }

// Prints the mode, both extents and origins, and five points converted each way. The points are
// small and partly negative, so that rounding on either side of zero shows.
std::string Mapping(HDC dc) {
    SIZE we{0, 0}, ve{0, 0};
    POINT wo{0, 0}, vo{0, 0};
    GetWindowExtEx(dc, &we);
    GetViewportExtEx(dc, &ve);
    GetWindowOrgEx(dc, &wo);
    GetViewportOrgEx(dc, &vo);
    POINT pts[] = {{100, 50}, {-7, 13}, {1, 1}, {-1, -1}, {3, -3}};
    LPtoDP(dc, pts, 5);
    std::string out = "mode " + std::to_string(GetMapMode(dc)) + " window " + Sz(we) + " at " + Pt(wo) +
                      " viewport " + Sz(ve) + " at " + Pt(vo) + " lptodp";
    for (const POINT& p : pts) out += " " + Pt(p);
    // A new array with the starting values, since LPtoDP overwrote the first one. The two
    // directions are thus tested apart and not as a round trip.
    POINT back[] = {{100, 50}, {-7, 13}, {1, 1}, {-1, -1}, {3, -3}};
    DPtoLP(dc, back, 5);
    out += " dptolp";
    for (const POINT& p : back) out += " " + Pt(p);
    return out;
}

void MappingCases() {
    HDC screen = GetDC(nullptr);
    Line("device size", std::to_string(GetDeviceCaps(screen, HORZRES)) + "x" +
                            std::to_string(GetDeviceCaps(screen, VERTRES)) + " mm " +
                            std::to_string(GetDeviceCaps(screen, HORZSIZE)) + "x" +
                            std::to_string(GetDeviceCaps(screen, VERTSIZE)));
    ReleaseDC(nullptr, screen);
    Canvas c;
    Line("mapping default", Mapping(c.dc));
    for (int mode = MM_TEXT; mode <= MM_ANISOTROPIC; ++mode) {
        // Back to MM_TEXT in each round, so the previous mode printed is 1 every time and no
        // extents carry over from the round before.
        SetMapMode(c.dc, MM_TEXT);
        const int previous = SetMapMode(c.dc, mode);
        Line("mapping mode " + std::to_string(mode), std::to_string(previous) + " " + Mapping(c.dc));
        SIZE old{0, 0};
        // The fixed modes ignore a new window extent; just MM_ISOTROPIC and MM_ANISOTROPIC take
        // it. The mapping printed afterwards tells the two groups apart.
        const BOOL ok = SetWindowExtEx(c.dc, 200, 100, &old);
        Line("mapping mode " + std::to_string(mode) + " window ext",
             std::to_string(ok) + " old " + Sz(old) + " " + Mapping(c.dc));
    }
    // The valid modes run from 1 to 8, so both calls are out of range, one on each side.
    const int mode0 = SetMapMode(c.dc, 0);
    const int mode9 = SetMapMode(c.dc, 9);
    Line("mapping mode 0", std::to_string(mode0) + " " + std::to_string(mode9));
    struct Iso {
        int wx, wy, vx, vy;
    };
    // In isotropic mode GDI shrinks the viewport until units are equally long on both axes. With
    // square pixels, a 100 x 50 window in a 300 x 300 viewport allows scales of 3 and 6; the
    // smaller wins and the viewport becomes 300 x 150. The other rows try signs and extreme
    // ratios.
    const Iso isos[] = {{100, 50, 300, 300}, {50, 100, 300, 300}, {100, 50, 300, -300}, {-100, 50, 300, 300},
                        {3, 1000, 7, 7},     {1000, 3, 7, 7},     {7, 7, 7, 7}};
    for (const Iso& i : isos) {
        // The adjustment happens as extents are set, so window first and viewport first can end
        // differently. Both orders are run with the same numbers.
        for (int order = 0; order < 2; ++order) {
            // Leaving isotropic mode and entering it again gives every case the same starting
            // extents.
            SetMapMode(c.dc, MM_TEXT);
            SetMapMode(c.dc, MM_ISOTROPIC);
            if (order == 0) {
                SetWindowExtEx(c.dc, i.wx, i.wy, nullptr);
                SetViewportExtEx(c.dc, i.vx, i.vy, nullptr);
            } else {
                SetViewportExtEx(c.dc, i.vx, i.vy, nullptr);
                SetWindowExtEx(c.dc, i.wx, i.wy, nullptr);
            }
            Line("isotropic " + std::to_string(i.wx) + "x" + std::to_string(i.wy) + " " + std::to_string(i.vx) +
                     "x" + std::to_string(i.vy) + (order ? " viewport first" : ""),
                 Mapping(c.dc));
        }
    }
    // A scale of 3/2 with y reversed gives halves to round. For 100,50: x is 95 * 3 / 2 - 4 =
    // 138.5 and y is 43 * -3 / 2 + 9 = -55.5. The point 1,1 comes out even at -10,18.
    SetMapMode(c.dc, MM_ANISOTROPIC);
    SetWindowExtEx(c.dc, 2, 2, nullptr);
    SetViewportExtEx(c.dc, 3, -3, nullptr);
    SetWindowOrgEx(c.dc, 5, 7, nullptr);
    SetViewportOrgEx(c.dc, -4, 9, nullptr);
    Line("anisotropic halves", Mapping(c.dc));
    Line("anisotropic zero extent", std::to_string(SetWindowExtEx(c.dc, 0, 5, nullptr)) + " " +
                                        std::to_string(SetViewportExtEx(c.dc, 5, 0, nullptr)) + " " + Mapping(c.dc));
    // Sets the mode that is already in force, to see whether extents and origins survive. The
    // isotropic lines below ask the same of a 10 x 10 window and a 20 x 20 viewport.
    SetMapMode(c.dc, MM_ANISOTROPIC);
    Line("anisotropic again keeps", Mapping(c.dc));
    SetMapMode(c.dc, MM_ISOTROPIC);
    SetWindowExtEx(c.dc, 10, 10, nullptr);
    SetViewportExtEx(c.dc, 20, 20, nullptr);
    SetMapMode(c.dc, MM_ISOTROPIC);
    Line("isotropic again", Mapping(c.dc));
    SetMapMode(c.dc, MM_TEXT);
    // Origins work in MM_TEXT too: with the window origin at 3,3, the logical point 100,50 lands
    // on 97,47.
    SetWindowOrgEx(c.dc, 3, 3, nullptr);
    Line("text window origin", Mapping(c.dc));

    // Shapes through a mapping: twice the size, y up from the bottom.
    auto mapped = [](HDC dc) {
        // x becomes 2x and y becomes 12 - 2y. The rectangle 1,1,5,4 therefore reaches from x 2 to
        // 10 and from y 10 up to 4 on the canvas, with top and bottom swapped.
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, 8, 6, nullptr);
        SetViewportExtEx(dc, 16, -12, nullptr);
        SetViewportOrgEx(dc, 0, 12, nullptr);
    };
    DrawCase("mapped rectangle", PS_SOLID, 1, false, [&](HDC dc) -> long {
        mapped(dc);
        return Rectangle(dc, 1, 1, 5, 4);
    });
    DrawCase("mapped ellipse", PS_SOLID, 1, false, [&](HDC dc) -> long {
        mapped(dc);
        return Ellipse(dc, 1, 1, 7, 5);
    });
    DrawCase("mapped polygon", PS_SOLID, 1, false, [&](HDC dc) -> long {
        mapped(dc);
        const POINT p[] = {{1, 1}, {7, 2}, {3, 5}};
        return Polygon(dc, p, 3);
    });
    DrawCase("mapped lineto", PS_SOLID, 1, false, [&](HDC dc) -> long {
        mapped(dc);
        MoveToEx(dc, 1, 1, nullptr);
        return LineTo(dc, 7, 4);
    });
    DrawCase("mapped fillrect", PS_SOLID, 1, false, [&](HDC dc) -> long {
        mapped(dc);
        const RECT r = {1, 1, 5, 4};
        HBRUSH b = CreateSolidBrush(RGB(10, 200, 30));
        const int ok = FillRect(dc, &r, b);
        DeleteObject(b);
        return ok != 0;
    });
    // Pen widths are logical units, so a width of 1 covers 2 device pixels under this mapping. The
    // line is horizontal so that its thickness can be read directly from the rows.
    DrawCase("mapped pen 1 wide", PS_SOLID, 1, false, [&](HDC dc) -> long {
        mapped(dc);
        MoveToEx(dc, 1, 1, nullptr);
        return LineTo(dc, 7, 1);
    });
}

// SelectObject returns the object it replaces, so a stock pen is swapped in to learn the current
// one and the pen is put straight back. The DC ends as it was.
HGDIOBJ CurrentPen(HDC dc) {
    HGDIOBJ current = SelectObject(dc, GetStockObject(WHITE_PEN));
    SelectObject(dc, current);
    return current;
}

// Covers the DC's attributes, the SaveDC stack, and the pens, brushes and capabilities that GDI
// reports, all on one canvas DC.
void StateCases() {
    Canvas c;
    Line("state defaults", std::to_string(GetBkMode(c.dc)) + " " + std::to_string(GetPolyFillMode(c.dc)) + " " +
                               std::to_string(GetStretchBltMode(c.dc)) + " " + std::to_string(GetMapMode(c.dc)) +
                               " bk " + std::to_string(GetBkColor(c.dc)) + " text " +
                               std::to_string(GetTextColor(c.dc)));
    // Each call in its own statement: the order of the calls is part of the case.
    auto calls = [](std::initializer_list<std::function<unsigned long()>> list) {
        // The calls run here, in list order, and their results are joined by spaces. Most of the
        // setters return the value they replace, so each number shows what the call before it
        // left.
        std::string out;
        for (const auto& f : list) out += (out.empty() ? "" : " ") + std::to_string(f());
        return out;
    };
    HDC dc = c.dc;
    // One valid value, then 0 and 3, which lie on either side of the valid modes 1 and 2, then the
    // getter to show what is still set. The two lines after it follow the same plan.
    Line("setbkmode", calls({[&] { return static_cast<unsigned long>(SetBkMode(dc, TRANSPARENT)); }, [&] { return static_cast<unsigned long>(SetBkMode(dc, 0)); },
                             [&] { return static_cast<unsigned long>(SetBkMode(dc, 3)); }, [&] { return static_cast<unsigned long>(GetBkMode(dc)); }}));
    Line("setpolyfillmode",
         calls({[&] { return static_cast<unsigned long>(SetPolyFillMode(dc, WINDING)); }, [&] { return static_cast<unsigned long>(SetPolyFillMode(dc, 0)); },
                [&] { return static_cast<unsigned long>(SetPolyFillMode(dc, 3)); }, [&] { return static_cast<unsigned long>(GetPolyFillMode(dc)); }}));
    Line("setstretchbltmode",
         calls({[&] { return static_cast<unsigned long>(SetStretchBltMode(dc, HALFTONE)); }, [&] { return static_cast<unsigned long>(SetStretchBltMode(dc, 0)); },
                [&] { return static_cast<unsigned long>(SetStretchBltMode(dc, 5)); }, [&] { return static_cast<unsigned long>(GetStretchBltMode(dc)); }}));
    // Tries an ordinary colour, one with a nonzero top byte and CLR_INVALID, with a read after
    // each.
    Line("setbkcolor", calls({[&] { return static_cast<unsigned long>(SetBkColor(dc, RGB(1, 2, 3))); }, [&] { return static_cast<unsigned long>(GetBkColor(dc)); },
                              [&] { return static_cast<unsigned long>(SetBkColor(dc, 0x01123456)); }, [&] { return static_cast<unsigned long>(GetBkColor(dc)); },
                              [&] { return static_cast<unsigned long>(SetBkColor(dc, CLR_INVALID)); }, [&] { return static_cast<unsigned long>(GetBkColor(dc)); }}));
    Line("settextcolor", calls({[&] { return static_cast<unsigned long>(SetTextColor(dc, RGB(4, 5, 6))); },
                                [&] { return static_cast<unsigned long>(GetTextColor(dc)); }}));
    // Puts the usual values back, so that the save and restore steps below start from a known
    // state.
    SetBkColor(c.dc, RGB(255, 255, 255));
    SetTextColor(c.dc, 0);
    SetBkMode(c.dc, OPAQUE);
    SetStretchBltMode(c.dc, BLACKONWHITE);
    SetPolyFillMode(c.dc, ALTERNATE);

    HPEN pen = CreatePen(PS_SOLID, 1, RGB(9, 9, 9));
    std::string levels;
    // Level 1 holds the white background and the old pen, level 2 background 1,1,1 and the new
    // pen, level 3 background 2,2,2 and MM_LOMETRIC. The background 3,3,3 is set after the last
    // save and is in no level.
    levels += std::to_string(SaveDC(c.dc));
    SetBkColor(c.dc, RGB(1, 1, 1));
    HGDIOBJ oldPen = SelectObject(c.dc, pen);
    levels += " " + std::to_string(SaveDC(c.dc));
    SetBkColor(c.dc, RGB(2, 2, 2));
    SetMapMode(c.dc, MM_LOMETRIC);
    levels += " " + std::to_string(SaveDC(c.dc));
    SetBkColor(c.dc, RGB(3, 3, 3));
    // Neither 0 nor 9 names a saved level, with three on the stack.
    levels += " restore0 " + std::to_string(RestoreDC(c.dc, 0));
    levels += " restore9 " + std::to_string(RestoreDC(c.dc, 9));
    levels += " restore-1 " + std::to_string(RestoreDC(c.dc, -1)) + " bk " + std::to_string(GetBkColor(c.dc)) +
              " map " + std::to_string(GetMapMode(c.dc));
    levels += " save " + std::to_string(SaveDC(c.dc));
    // Restoring by number drops the named level and those above it, so level 1 alone is left for
    // the next restore, and the last one finds the stack empty.
    levels += " restore2 " + std::to_string(RestoreDC(c.dc, 2)) + " bk " + std::to_string(GetBkColor(c.dc)) +
              " map " + std::to_string(GetMapMode(c.dc)) + " pen " +
              (CurrentPen(c.dc) == pen ? "new" : "other");
    levels += " restore-1 " + std::to_string(RestoreDC(c.dc, -1)) + " bk " + std::to_string(GetBkColor(c.dc)) +
              " pen " + (CurrentPen(c.dc) == oldPen ? "old" : "other");
    levels += " restore-1 " + std::to_string(RestoreDC(c.dc, -1));
    Line("savedc", levels);
    // The pen has to be out of the DC before it is deleted, whatever the restores above left
    // selected.
    SelectObject(c.dc, oldPen);
    DeleteObject(pen);

    // A negative width: the LOGPEN read back shows what GDI kept of it.
    HPEN wide = CreatePen(PS_SOLID, -3, RGB(1, 2, 3));
    LOGPEN lp;
    std::memset(&lp, 0, sizeof lp);
    Line("createpen", std::to_string(GetObjectA(wide, sizeof lp, &lp)) + " " + std::to_string(lp.lopnStyle) + " " +
                          std::to_string(lp.lopnWidth.x) + " " + std::to_string(lp.lopnColor));
    DeleteObject(wide);
    HBRUSH brush = CreateSolidBrush(0x01123456);
    LOGBRUSH lb;
    std::memset(&lb, 0, sizeof lb);
    const int brushBytes = GetObjectA(brush, sizeof lb, &lb);
    // LOGBRUSH has a member of pointer size, so its size differs between 32 and 64 bits and is
    // printed by name. The colour was given with a nonzero top byte, to show whether that byte is
    // kept.
    Line("createsolidbrush", std::string(brushBytes == static_cast<int>(sizeof lb) ? "sizeof(LOGBRUSH)" : "other") +
                                 " " + std::to_string(lb.lbStyle) +
                                 " " + std::to_string(lb.lbColor));
    DeleteObject(brush);
    // The capability bits the library tests (others vary between drivers).
    const int tested = RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB | RC_PALETTE;
    Line("rastercaps memory dc", std::to_string(GetDeviceCaps(c.dc, RASTERCAPS) & tested));
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    // The depth itself depends on the display, so just its being above 0 is printed. A DC from
    // CreateDC is freed with DeleteDC, not ReleaseDC.
    Line("createdc display", std::string(display ? "dc" : "null") + " " +
                                 std::to_string(display ? GetDeviceCaps(display, BITSPIXEL) > 0 : 0));
    if (display) DeleteDC(display);
}

// A 7 x 3 DIB of each depth as a packed block (header, table or masks, rows).
struct PackedDib {
    // Both accessors point into this vector, so their results last only while the block lives and
    // is not resized. The pixel start is kept as an offset, which stays right when the struct is
    // copied or returned.
    std::vector<uint8_t> bytes;
    const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(bytes.data()); }
    const uint8_t* bits() const { return bytes.data() + header; }
    size_t header = 0;
};

// bitfields is meant for 16 and 32 bits, where the colour table is unused and the three masks can
// take its place. topDown changes just the header: the rows in memory are the same, so the picture
// appears upside down.
PackedDib MakePacked(int bits, bool topDown, bool bitfields = false) {
    Info info = MakeInfo(bits);
    if (topDown) info.h.biHeight = -kH;
    // The offset of the pixels: 48 at 1 bit, 104 at 4, 1064 at 8, 40 for deeper images, and 52
    // once the masks are added.
    size_t header = sizeof(BITMAPINFOHEADER) + (bits <= 8 ? sizeof(RGBQUAD) << bits : 0);
    if (bitfields) {
        info.h.biCompression = BI_BITFIELDS;
        DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
        // Red, green and blue sit in bytes 1, 2 and 3, not the usual 2, 1 and 0, so code that
        // ignored the masks would show wrong colours.
        if (bits == 32) masks[0] = 0x0000FF00, masks[1] = 0x00FF0000, masks[2] = 0xFF000000;
        std::memcpy(info.colors, masks, sizeof masks);
        header += sizeof masks;
    }
    PackedDib d;
    d.header = header;
    d.bytes.assign(header + static_cast<size_t>(Stride(kW, bits) * kH), 0);
    // One copy takes header and table or masks together, since they lie next to each other in
    // Info.
    std::memcpy(d.bytes.data(), &info, header);
    FillPattern(d.bytes.data() + header, bits);
    return d;
}

// Covers the calls that move pixels with scaling, mirroring, clipping or a partial source:
// StretchDIBits, SetDIBitsToDevice, StretchBlt, and PATCOPY without any source.
void StretchCases() {
    struct Depth {
        const char* name;
        int bits;
        bool bitfields;
    };
    const Depth depths[] = {{"1", 1, false},  {"4", 4, false},  {"8", 8, false},           {"16", 16, false},
                            {"24", 24, false}, {"32", 32, false}, {"16 bitfields", 16, true}, {"32 bitfields", 32, true}};
    for (const Depth& d : depths) {
        for (bool topDown : {false, true}) {
            const PackedDib dib = MakePacked(d.bits, topDown, d.bitfields);
            Canvas c;
            // Same size, no scaling, so just format and row order are tested. Drawn at 1,1, the
            // image fills columns 1 to 7 and rows 1 to 3, and a shift by one pixel would show
            // against the grey.
            const int r = StretchDIBits(c.dc, 1, 1, kW, kH, 0, 0, kW, kH, dib.bits(), dib.info(), DIB_RGB_COLORS,
                                        SRCCOPY);
            Line(std::string("stretchdibits ") + d.name + (topDown ? " top-down" : ""),
                 std::to_string(r) + " " + c.Dump());
        }
    }
    struct Geometry {
        const char* name;
        int x, y, w, h, sx, sy, sw, sh;
    };
    // Negative sizes run left or up from the given corner: a destination at x = 8 with width -7
    // covers the same span as a mirrored image that starts near 1. Source and destination are
    // mirrored apart and together, as two mirrorings should cancel.
    const Geometry shapes[] = {{"enlarge", 0, 0, 15, 7, 0, 0, 7, 3},
                               {"double", 0, 0, 14, 6, 0, 0, 7, 3},
                               {"shrink", 0, 0, 3, 2, 0, 0, 7, 3},
                               {"shrink 5x2", 0, 0, 5, 2, 0, 0, 7, 3},
                               {"mirror dest", 8, 1, -7, 3, 0, 0, 7, 3},
                               {"mirror source", 1, 1, 7, 3, 7, 0, -7, 3},
                               {"mirror both", 8, 1, -7, 3, 7, 0, -7, 3},
                               {"flip dest", 1, 4, 7, -3, 0, 0, 7, 3},
                               {"flip source", 1, 1, 7, 3, 0, 3, 7, -3},
                               {"crop", 1, 1, 4, 2, 1, 1, 4, 2},
                               {"crop enlarge", 1, 1, 8, 4, 1, 1, 4, 2},
                               {"source outside", 1, 1, 7, 3, -2, -1, 7, 3},
                               {"source past the end", 1, 1, 7, 3, 3, 1, 7, 3},
                               {"dest clipped", -3, -1, 7, 3, 0, 0, 7, 3},
                               {"dest far", 40, 40, 7, 3, 0, 0, 7, 3},
                               {"zero width", 1, 1, 0, 3, 0, 0, 7, 3},
                               {"zero source height", 1, 1, 7, 3, 0, 0, 7, 0}};
    for (const Geometry& g : shapes) {
        for (bool topDown : {false, true}) {
            // The stretch modes run from 1 to 4, so 17 shapes in two row orders make 17 * 2 * 4 =
            // 136 lines.
            for (int mode = BLACKONWHITE; mode <= HALFTONE; ++mode) {
                const PackedDib dib = MakePacked(24, topDown);
                Canvas c;
                SetStretchBltMode(c.dc, mode);
                const int r = StretchDIBits(c.dc, g.x, g.y, g.w, g.h, g.sx, g.sy, g.sw, g.sh, dib.bits(), dib.info(),
                                            DIB_RGB_COLORS, SRCCOPY);
                Line(std::string("stretchdibits ") + g.name + (topDown ? " top-down" : "") + " mode " +
                         std::to_string(mode),
                     std::to_string(r) + " " + c.Dump());
            }
        }
    }
    // One-bit sources shrunk: AND keeps black, OR keeps white.
    for (int mode = BLACKONWHITE; mode <= HALFTONE; ++mode) {
        const PackedDib dib = MakePacked(1, false);
        Canvas c;
        SetStretchBltMode(c.dc, mode);
        const int r = StretchDIBits(c.dc, 0, 0, 3, 1, 0, 0, kW, kH, dib.bits(), dib.info(), DIB_RGB_COLORS, SRCCOPY);
        Line("stretchdibits 1 shrink mode " + std::to_string(mode), std::to_string(r) + " " + c.Dump());
    }
    {
        PackedDib dib = MakePacked(8, false);
        // Just the return value is printed: the bytes behind this header are plain rows from
        // FillPattern, not run-length data, so the picture would mean nothing.
        reinterpret_cast<BITMAPINFOHEADER*>(dib.bytes.data())->biCompression = BI_RLE8;
        Canvas c;
        Line("stretchdibits rle8", std::to_string(StretchDIBits(c.dc, 0, 0, kW, kH, 0, 0, kW, kH, dib.bits(),
                                                                dib.info(), DIB_RGB_COLORS, SRCCOPY)));
    }
    {
        const PackedDib dib = MakePacked(24, false);
        Canvas c;
        // Doubles the size and turns y upwards, so the 7 x 3 destination at 0,0 spans 14 x 6
        // pixels at the lower left of the canvas.
        SetMapMode(c.dc, MM_ANISOTROPIC);
        SetWindowExtEx(c.dc, 8, 6, nullptr);
        SetViewportExtEx(c.dc, 16, -12, nullptr);
        SetViewportOrgEx(c.dc, 0, 12, nullptr);
        const int r = StretchDIBits(c.dc, 0, 0, kW, kH, 0, 0, kW, kH, dib.bits(), dib.info(), DIB_RGB_COLORS, SRCCOPY);
        Line("stretchdibits mapped", std::to_string(r) + " " + c.Dump());
    }

    // start and lines name the band of scan lines that the caller supplies; the other numbers are
    // the position and the part of the whole image wanted.
    struct ToDevice {
        const char* name;
        int x, y;
        DWORD w, h;
        int sx, sy;
        UINT start, lines;
    };
    const ToDevice devs[] = {{"whole", 2, 2, kW, kH, 0, 0, 0, kH},     {"part", 2, 2, 3, 2, 2, 1, 0, kH},
                             {"start 1", 2, 2, kW, kH, 0, 0, 1, 2},    {"one line", 2, 2, kW, kH, 0, 0, 1, 1},
                             {"clipped", -3, -1, kW, kH, 0, 0, 0, kH}, {"source outside", 2, 2, kW, kH, -2, -1, 0, kH},
                             {"lines past", 2, 2, kW, kH, 0, 0, 2, 5},  {"source below", 2, 2, kW, kH, 0, -2, 0, kH},
                             {"source above", 2, 2, kW, kH, 0, 2, 0, kH}, {"start 1 below", 2, 2, kW, kH, 0, -1, 1, 2}};
    for (const ToDevice& t : devs) {
        for (bool topDown : {false, true}) {
            const PackedDib whole = MakePacked(24, topDown);
            // The bits of lines [start, start + lines) in the order of the header.
            std::vector<uint8_t> lines(static_cast<size_t>(Stride(kW, 24)) * (t.lines ? t.lines : 1), 0);
            for (UINT i = 0; i < t.lines && t.start + i < static_cast<UINT>(kH); ++i)
                std::memcpy(lines.data() + static_cast<size_t>(i) * Stride(kW, 24),
                            whole.bits() + static_cast<size_t>(t.start + i) * Stride(kW, 24), Stride(kW, 24));
            Canvas c;
            // The header describes all 3 rows although the buffer holds just the band, since the
            // position of the band is measured against the full height.
            const int r = SetDIBitsToDevice(c.dc, t.x, t.y, t.w, t.h, t.sx, t.sy, t.start, t.lines, lines.data(),
                                            whole.info(), DIB_RGB_COLORS);
            Line(std::string("setdibitstodevice ") + t.name + (topDown ? " top-down" : ""),
                 std::to_string(r) + " " + c.Dump());
        }
    }

    // StretchBlt and PATCOPY between canvases.
    const Geometry blits[] = {{"same", 1, 1, 7, 3, 0, 0, 7, 3},        {"enlarge", 0, 0, 15, 7, 0, 0, 7, 3},
                              {"shrink", 0, 0, 3, 2, 0, 0, 7, 3},      {"mirror", 8, 1, -7, 3, 0, 0, 7, 3},
                              {"flip source", 1, 1, 7, 3, 0, 3, 7, -3}, {"source outside", 1, 1, 7, 3, -2, -1, 7, 3}};
    for (const Geometry& g : blits) {
        // The source canvas holds the pattern in its top left 7 x 3 pixels and grey elsewhere, so
        // a source at -2,-1 begins outside the surface itself.
        Canvas src;
        const PackedDib dib = MakePacked(24, false);
        StretchDIBits(src.dc, 0, 0, kW, kH, 0, 0, kW, kH, dib.bits(), dib.info(), DIB_RGB_COLORS, SRCCOPY);
        Canvas c;
        // COLORONCOLOR drops or repeats pixels without mixing them, so each result pixel is one of
        // the source's.
        SetStretchBltMode(c.dc, COLORONCOLOR);
        const BOOL ok = StretchBlt(c.dc, g.x, g.y, g.w, g.h, src.dc, g.sx, g.sy, g.sw, g.sh, SRCCOPY);
        Line(std::string("stretchblt ") + g.name, std::to_string(ok) + " " + c.Dump());
    }
    // PATCOPY paints with the selected brush, the blue one from DrawCase, and uses no source, so a
    // null source DC is valid. The two that follow use negative sizes from the corner 8,7.
    DrawCase("bitblt patcopy", PS_SOLID, 1, false,
             [&](HDC dc) -> long { return BitBlt(dc, 2, 3, 5, 4, nullptr, 0, 0, PATCOPY); });
    DrawCase("bitblt patcopy backwards", PS_SOLID, 1, false,
             [&](HDC dc) -> long { return BitBlt(dc, 8, 7, -5, -4, nullptr, 0, 0, PATCOPY); });
    DrawCase("stretchblt patcopy backwards", PS_SOLID, 1, false,
             [&](HDC dc) -> long { return StretchBlt(dc, 8, 7, -5, -4, nullptr, 0, 0, 0, 0, PATCOPY); });
    DrawCase("bitblt patcopy mapped", PS_SOLID, 1, false, [&](HDC dc) -> long {
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, 1, 1, nullptr);
        SetViewportExtEx(dc, 2, 2, nullptr);
        // Under a scale of 2 the block starts at 2,2 on the canvas and is 6 x 4 pixels large.
        return BitBlt(dc, 1, 1, 3, 2, nullptr, 0, 0, PATCOPY);
    });
}

}  // namespace

int main() {
#ifdef PX6_WIN32_STANDIN
    // The screen that Wine reports without a display, so that the mapping
    // modes (which follow the screen's size) compare.
    Win32CompatSetScreen(1024, 768, 32, FALSE);
#endif
    // The order of these calls is the order of the output lines, so it has to be the same in both
    // builds. The program returns 0 whatever the cases gave; the verdict comes from comparing the
    // printed lines.
    BlitCases();
    RopCases();
    GetDIBitsCases();
    CreateDIBitmapCases();
    MonochromeCases();
    PaletteCases();
    ObjectCases();
    ShapeCases();
    MonochromeDrawCases();
    MappingCases();
    StateCases();
    StretchCases();
    return 0;
}
