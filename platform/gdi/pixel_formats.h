// Pixel formats of the software GDI (internal): the description of DIB
// memory, conversion of DIB rows to and from 32-bit B, G, R, X words, the
// fixed colour tables and the nearest-colour search.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace w32gdi {

// A colour as the GDI keeps it: blue in bits 0-7, green 8-15, red 16-23,
// X (alpha of 32-bit sources) 24-31. Memory order B, G, R, X.
inline uint32_t MakeBgrx(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint32_t>(b) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(r) << 16);
}
inline uint32_t QuadToBgrx(const RGBQUAD& q) { return MakeBgrx(q.rgbRed, q.rgbGreen, q.rgbBlue); }
inline uint32_t EntryToBgrx(const PALETTEENTRY& e) { return MakeBgrx(e.peRed, e.peGreen, e.peBlue); }
inline uint32_t ColorrefToBgrx(COLORREF c) { return MakeBgrx(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline RGBQUAD BgrxToQuad(uint32_t c) {
    RGBQUAD q;
    q.rgbBlue = static_cast<BYTE>(c);
    q.rgbGreen = static_cast<BYTE>(c >> 8);
    q.rgbRed = static_cast<BYTE>(c >> 16);
    q.rgbReserved = 0;
    return q;
}
constexpr uint32_t kRgbMask = 0x00FFFFFFu;
constexpr uint32_t kWhite = 0x00FFFFFFu;

// Nearest entry of a colour table (squared distance of red, green and blue;
// ties go to the lower index), with a small cache for repeated colours.
class NearestColor {
public:
    NearestColor(const uint32_t* table, int count) : table_(table), count_(count) {
        for (auto& k : keys_) k = kEmpty;
    }
    int Find(uint32_t bgrx) {
        uint32_t c = bgrx & kRgbMask;
        uint32_t slot = (c * 2654435761u) >> (32 - kCacheBits);
        if (keys_[slot] == c) return values_[slot];
        int best = Search(c);
        keys_[slot] = c;
        values_[slot] = static_cast<uint8_t>(best);
        return best;
    }
    uint32_t Color(int index) const { return table_[index] & kRgbMask; }

private:
    static constexpr int kCacheBits = 10;
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    int Search(uint32_t c) const;

    const uint32_t* table_;
    int count_;
    uint32_t keys_[1 << kCacheBits];
    uint8_t values_[1 << kCacheBits];
};

// Memory of a DIB: dimensions, depth, compression, masks and colour table.
struct DibFormat {
    int32_t width = 0;
    int32_t height = 0;  // number of rows, always positive
    bool topDown = false;
    uint16_t bitCount = 0;
    uint32_t compression = BI_RGB;
    uint32_t masks[3] = {0, 0, 0};  // red, green, blue (16 and 32 bits)
    std::vector<uint32_t> colors;   // colour table as B, G, R, X words (1 to 8 bits)
    size_t stride = 0;              // bytes per row, a multiple of 4
    size_t imageBytes = 0;          // stride * height

    // Memory row of the top-down row y.
    size_t MemoryRow(int32_t y) const { return static_cast<size_t>(topDown ? y : height - 1 - y); }
};

// Reads a DIB description (BITMAPINFOHEADER or a larger header, masks for
// BI_BITFIELDS, the colour table for 1 to 8 bits). Accepts 1, 4, 8, 16, 24
// and 32 bits with BI_RGB, and BI_BITFIELDS for 16 and 32 bits with non-empty
// contiguous masks; false for anything else or sizes beyond 2 GB.
// withColors false leaves the table empty (callers that only need the size).
bool ParseDibFormat(const BITMAPINFO* info, DibFormat* out, bool withColors = true);

// Stride of rows of `width` pixels of `bits` bits padded to 4 bytes; 0 when
// it does not fit.
size_t DibStride(int64_t width, int bits);

// Converts n pixels from pixel x0 of a DIB memory row to B, G, R, X words.
// X is the fourth byte for 32-bit BI_RGB, 0 otherwise.
void DecodeDibRow(const DibFormat& f, const uint8_t* row, int32_t x0, int32_t n, uint32_t* out);

// Converts n words into pixels x0.. of a DIB memory row. Formats of 1 to 8
// bits need `match` (nearest colour of their table).
void EncodeDibRow(const DibFormat& f, const uint32_t* in, int32_t x0, int32_t n, uint8_t* row,
                  NearestColor* match);

// The fixed tables: the 20 static colours of the system palette (entries
// 0-9 then 246-255), the 16 VGA colours, black and white.
extern const PALETTEENTRY kStaticColors[20];
extern const uint32_t kVgaColors[16];
extern const uint32_t kMonoColors[2];

// Reduces a colour to what a device-dependent bitmap of `depth` bits holds
// (1: black or white by luminance; 4: VGA; 8: nearest of `systemPalette`;
// 16: 5-5-5; 24: X cleared; 32: unchanged).
void QuantizeRow(uint32_t* px, int32_t n, int depth, NearestColor* systemPalette);

}  // namespace w32gdi
