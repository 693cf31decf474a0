// GDI cases whose results are printed one line each, so that the same
// program built against the stand-in (Linux) and against the real gdi32
// (Windows, Wine in CI) can be compared line by line (scripts/gdi-diff.sh).
// A line is "<case>: <result>"; results are hex bytes or numbers.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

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

void Line(const std::string& name, const std::string& result) { std::printf("%s: %s\n", name.c_str(), result.c_str()); }

// A size that GetObject returned, by the structure it matches: the
// structures hold a pointer, so their sizes differ between 32 and 64 bits.
std::string SizeName(int n) {
    if (n == static_cast<int>(sizeof(BITMAP))) return "sizeof(BITMAP)";
    if (n == static_cast<int>(sizeof(DIBSECTION))) return "sizeof(DIBSECTION)";
    return std::to_string(n);
}

constexpr int kW = 7, kH = 3;  // odd width: row padding and partial bytes show

int Stride(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

// A BITMAPINFO with room for 256 colour table entries.
struct Info {
    BITMAPINFOHEADER h;
    RGBQUAD colors[256];
};

Info MakeInfo(int bits, int width = kW, int height = kH) {
    Info info;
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
            info.colors[i].rgbRed = static_cast<BYTE>(v);
            info.colors[i].rgbGreen = static_cast<BYTE>((v * 7 + 13 * (i % 3)) & 255);
            info.colors[i].rgbBlue = static_cast<BYTE>(255 - v);
        }
        info.colors[0] = RGBQUAD{0, 0, 0, 0};
        info.colors[n - 1] = RGBQUAD{255, 255, 255, 0};
    }
    return info;
}

// Fills the pixels of a bottom-up DIB of the given depth with a pattern.
void FillPattern(uint8_t* bits, int bits_per_pixel) {
    const int stride = Stride(kW, bits_per_pixel);
    for (int y = 0; y < kH; ++y) {
        uint8_t* row = bits + y * stride;
        for (int x = 0; x < kW; ++x) {
            const unsigned v = static_cast<unsigned>(x * 37 + y * 101 + 11);
            switch (bits_per_pixel) {
                case 1:
                    if ((x + y) % 3 == 0) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                    break;
                case 4:
                    row[x / 2] |= static_cast<uint8_t>(((x * 5 + y * 3) & 15) << (x % 2 ? 0 : 4));
                    break;
                case 8:
                    row[x] = static_cast<uint8_t>(v * 13);
                    break;
                case 16: {
                    // 5-5-5 with bit 15 set on every other pixel.
                    const uint16_t p = static_cast<uint16_t>((v * 977) & 0x7FFF) | ((x & 1) ? 0x8000 : 0);
                    row[2 * x] = static_cast<uint8_t>(p);
                    row[2 * x + 1] = static_cast<uint8_t>(p >> 8);
                    break;
                }
                case 24:
                    for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<uint8_t>(v * (c + 3));
                    break;
                case 32:
                    for (int c = 0; c < 4; ++c) row[4 * x + c] = static_cast<uint8_t>(v * (c + 3));
                    break;
            }
        }
    }
}

HBITMAP Section(int bits, void** pixels) {
    Info info = MakeInfo(bits);
    return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, pixels, nullptr, 0);
}

const int kDepths[] = {1, 4, 8, 16, 24, 32};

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
            std::memset(dstBits, 0, static_cast<size_t>(Stride(kW, to) * kH));
            HGDIOBJ oldSrc = SelectObject(srcDc, src);
            HGDIOBJ oldDst = SelectObject(dstDc, dst);
            const BOOL ok = BitBlt(dstDc, 0, 0, kW, kH, srcDc, 0, 0, SRCCOPY);
            GdiFlush();
            Line(name, std::string(ok ? "ok " : "failed ") + Hex(dstBits, static_cast<size_t>(Stride(kW, to) * kH)));
            SelectObject(srcDc, oldSrc);
            SelectObject(dstDc, oldDst);
            DeleteObject(src);
            DeleteObject(dst);
        }
    }
    DeleteDC(srcDc);
    DeleteDC(dstDc);
}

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
            if (to <= 8) Line(name + " table", Hex(info.colors, sizeof(RGBQUAD) << to));
        }
        DeleteObject(src);
    }
    ReleaseDC(nullptr, screen);
}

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

void MonochromeCases() {
    // CreateBitmap rows are WORD-aligned: 2 bytes for 7 pixels.
    const uint8_t rows[kH][2] = {{0xA4, 0x00}, {0x5A, 0x00}, {0xF0, 0x00}};
    HBITMAP mono = CreateBitmap(kW, kH, 1, 1, rows);
    BITMAP bm;
    std::memset(&bm, 0, sizeof bm);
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
    for (int i = 0; i < kW * kH; ++i) px[i] = (i % 3 == 0) ? 0x00FFFFFFu : (i % 3 == 1 ? 0x00000000u : 0x00808080u);
    GdiFlush();
    BitBlt(monoDc, 0, 0, kW, kH, colDc, 0, 0, SRCCOPY);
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
    Line("32->mono", std::to_string(lines) + " " + Hex(out.data(), out.size()) + " table " + Hex(info.colors, 8));
    SelectObject(colDc, oldCol);
    DeleteObject(col);
    DeleteObject(mono);
    DeleteDC(monoDc);
    DeleteDC(colDc);
}

HPALETTE MakePalette(int n) {
    std::vector<uint8_t> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * 256, 0);
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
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
    got = p4 ? GetPaletteEntries(p4, 2, 10, e) : 0;
    Line("palette 4 entries past the end", std::to_string(got));
    if (p4) DeleteObject(p4);

    HPALETTE p0 = MakePalette(0);
    Line("palette 0 entries", p0 ? "handle" : "null");
    if (p0) DeleteObject(p0);

    HPALETTE def = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    std::memset(e, 0, sizeof e);
    got = def ? GetPaletteEntries(def, 0, 256, e) : 0;
    Line("default palette", std::to_string(got) + " " + Hex(e, sizeof(PALETTEENTRY) * got));
}

void ObjectCases() {
    Line("deleteobject null", std::to_string(DeleteObject(nullptr)));
    Line("deleteobject stock", std::to_string(DeleteObject(GetStockObject(DEFAULT_PALETTE))));

    void* bits = nullptr;
    HBITMAP s = Section(24, &bits);
    Line("getobject section null buffer", SizeName(GetObjectA(s, 0, nullptr)));
    BITMAP bm;
    std::memset(&bm, 0, sizeof bm);
    const int n1 = GetObjectA(s, sizeof bm, &bm);
    Line("getobject section as bitmap", SizeName(n1) + " " + std::to_string(bm.bmWidth) + "x" +
                                            std::to_string(bm.bmHeight) + " wb " + std::to_string(bm.bmWidthBytes) +
                                            " bpp " + std::to_string(bm.bmBitsPixel) + " bits " +
                                            (bm.bmBits == bits ? "same" : "other"));
    DIBSECTION ds;
    std::memset(&ds, 0, sizeof ds);
    const int n2 = GetObjectA(s, sizeof ds, &ds);
    Line("getobject section as dibsection", SizeName(n2) + " " + std::to_string(ds.dsBmih.biWidth) + "x" +
                                                std::to_string(ds.dsBmih.biHeight) + " bpp " +
                                                std::to_string(ds.dsBmih.biBitCount) + " size " +
                                                std::to_string(ds.dsBmih.biSizeImage));

    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, s);
    Line("deleteobject selected", std::to_string(DeleteObject(s)));
    SelectObject(dc, old);
    Line("deleteobject after deselect", std::to_string(DeleteObject(s)));
    DeleteDC(dc);

    Info info = MakeInfo(24);
    HBITMAP noBits = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, nullptr, nullptr, 0);
    Line("createdibsection null bits pointer", noBits ? "handle" : "null");
    if (noBits) DeleteObject(noBits);
}

}  // namespace

int main() {
    BlitCases();
    GetDIBitsCases();
    CreateDIBitmapCases();
    MonochromeCases();
    PaletteCases();
    ObjectCases();
    return 0;
}
