// Pixel formats of the software GDI: DIB descriptions and row conversions.
#include "gdi/pixel_formats.h"

#include <cstring>
#include <limits>

namespace w32gdi {

// Converts pixel rows between DIB memory and 32-bit colour words. ParseDibFormat checks a header
// and fills a DibFormat; DecodeDibRow and EncodeDibRow then rely on its masks, colour table and
// depth without checking them again. Their bit-field branches get shifts and widths from FieldsOf,
// and Expand and Reduce change the channel width in opposite directions. Encoding to a colour
// table goes through NearestColor, whose Search runs when its cache misses. QuantizeRow needs no
// DibFormat and rewrites words in place.
const PALETTEENTRY kStaticColors[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

// Builds the same layout as MakeBgrx, with red in bits 16-23, so W32_C(128, 0, 0) is 0x800000.
#define W32_C(r, g, b) ((uint32_t)(b) | ((uint32_t)(g) << 8) | ((uint32_t)(r) << 16))
const uint32_t kVgaColors[16] = {
    W32_C(0, 0, 0),       W32_C(128, 0, 0),   W32_C(0, 128, 0),   W32_C(128, 128, 0),
    W32_C(0, 0, 128),     W32_C(128, 0, 128), W32_C(0, 128, 128), W32_C(128, 128, 128),
    W32_C(192, 192, 192), W32_C(255, 0, 0),   W32_C(0, 255, 0),   W32_C(255, 255, 0),
    W32_C(0, 0, 255),     W32_C(255, 0, 255), W32_C(0, 255, 255), W32_C(255, 255, 255),
};
#undef W32_C
const uint32_t kMonoColors[2] = {0, kWhite};

// Linear scan behind Find, which has already cleared the X byte. An empty table yields index 0.
// The largest distance, 3 * 255 * 255 = 195075, fits easily in an int.
int NearestColor::Search(uint32_t c) const {
    int r = static_cast<int>((c >> 16) & 0xFF), g = static_cast<int>((c >> 8) & 0xFF), b = static_cast<int>(c & 0xFF);
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < count_; ++i) {
        uint32_t t = table_[i];
        int dr = r - static_cast<int>((t >> 16) & 0xFF);
        int dg = g - static_cast<int>((t >> 8) & 0xFF);
        int db = b - static_cast<int>(t & 0xFF);
        int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            // Nothing can beat an exact match, and an earlier equal entry would already have ended
            // the loop.
            if (d == 0) break;
        }
    }
    return best;
}

// Rounds the row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
// words, so 16 bytes. Zero is the failure value, which callers must test before using the stride.
size_t DibStride(int64_t width, int bits) {
    if (width <= 0 || bits <= 0) return 0;
    uint64_t rowBits = static_cast<uint64_t>(width) * static_cast<uint64_t>(bits);
    if (rowBits > (1ull << 40)) return 0;
    return static_cast<size_t>(((rowBits + 31) / 32) * 4);
}

namespace {

// Position and width of a contiguous mask; false when empty or not contiguous.
bool AnalyzeMask(uint32_t mask, int* shift, int* width) {
    // __builtin_ctz is undefined for zero, so an empty mask has to leave first. The outputs stay
    // untouched on failure.
    if (mask == 0) return false;
    int s = __builtin_ctz(mask);
    uint32_t m = mask >> s;
    // After the shift a solid run starts at bit 0, so adding one clears it completely: 0x1F & 0x20
    // is 0, but 0x1D & 0x1E is 0x1C and the mask is refused.
    if ((m & (m + 1)) != 0) return false;  // holes in the mask
    *shift = s;
    *width = __builtin_popcount(m);
    return true;
}

// A field of `width` bits widened (or narrowed) to 8 bits by repeating its
// top bits.
inline uint32_t Expand(uint32_t value, int width) {
    if (width >= 8) return (value >> (width - 8)) & 0xFF;
    uint32_t r = value << (8 - width);
    // Each pass copies the pattern further down until 8 bits are filled, so a full field gives
    // 255. Five bits of 22 become 176, then 176 | 5 = 181. The width must be at least 1, or s
    // would never advance.
    for (int s = width; s < 8; s += width) r |= r >> width;
    return r & 0xFF;
}

// Drops low bits without rounding. For fields of up to 8 bits it undoes Expand exactly: 181 >> 3
// gives back 22.
inline uint32_t Reduce(uint32_t value8, int width) {
    if (width >= 8) return value8 << (width - 8);
    return value8 >> (8 - width);
}

struct MaskFields {
    int shift[3];
    int width[3];
};

MaskFields FieldsOf(const DibFormat& f) {
    MaskFields m{};
    // The result can be ignored because an empty mask leaves its shift and width at the zeros set
    // above.
    for (int i = 0; i < 3; ++i) AnalyzeMask(f.masks[i], &m.shift[i], &m.width[i]);
    return m;
}

}  // namespace

// Everything is collected in a local and moved to *out at the end, so a failed call leaves *out
// unchanged. The caller must supply readable memory for the header and for any masks or colour
// entries that follow it.
bool ParseDibFormat(const BITMAPINFO* info, DibFormat* out, bool withColors) {
    if (!info || !out) return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize != 40 && h.biSize != 108 && h.biSize != 124) return false;
    // The minimum LONG has no positive counterpart, so negating it for the row count below would
    // overflow.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == std::numeric_limits<LONG>::min()) return false;
    if (h.biPlanes != 1) return false;
    const int bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    DibFormat f;
    f.width = h.biWidth;
    f.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    f.topDown = h.biHeight < 0;
    f.bitCount = static_cast<uint16_t>(bits);
    f.compression = h.biCompression;
    if (h.biCompression == BI_BITFIELDS) {
        if (bits != 16 && bits != 32) return false;
        // Offset 40 serves every accepted header size: the masks follow a 40-byte header directly,
        // and the larger headers have their mask fields at the same place.
        const uint8_t* m = reinterpret_cast<const uint8_t*>(info) + 40;
        std::memcpy(f.masks, m, sizeof f.masks);
        int s, w;
        for (uint32_t mask : f.masks)
            if (!AnalyzeMask(mask, &s, &w)) return false;
        // Channels that shared bits would corrupt each other when EncodeDibRow combines them with
        // OR.
        if ((f.masks[0] & f.masks[1]) || (f.masks[0] & f.masks[2]) || (f.masks[1] & f.masks[2])) return false;
        if (bits == 16 && ((f.masks[0] | f.masks[1] | f.masks[2]) >> 16)) return false;
    } else if (h.biCompression == BI_RGB) {
        // Filling in the implied 5-5-5 masks lets EncodeDibRow treat 16-bit BI_RGB and
        // BI_BITFIELDS alike.
        if (bits == 16) {
            f.masks[0] = 0x7C00;
            f.masks[1] = 0x03E0;
            f.masks[2] = 0x001F;
        } else if (bits == 32) {
            f.masks[0] = 0xFF0000;
            f.masks[1] = 0x00FF00;
            f.masks[2] = 0x0000FF;
        }
    } else {
        return false;
    }
    f.stride = DibStride(f.width, bits);
    if (f.stride == 0) return false;
    // Multiplied in 64 bits so that oversized images reach the limit test: 65536 by 65536 pixels
    // at 32 bits need 2^34 bytes, which would wrap to 0 in 32 bits.
    uint64_t image = static_cast<uint64_t>(f.stride) * static_cast<uint64_t>(f.height);
    if (image > 0x7FFFFFFFull) return false;
    f.imageBytes = static_cast<size_t>(image);
    if (bits <= 8 && withColors) {
        uint32_t full = 1u << bits;
        // Zero means a full table, and larger counts are cut to it. With 4 bits and biClrUsed 3,
        // entries 0-2 are read and 3-15 stay black, so every possible pixel value has an entry.
        uint32_t used = h.biClrUsed ? (h.biClrUsed < full ? h.biClrUsed : full) : full;
        const RGBQUAD* table =
            reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) + h.biSize);
        f.colors.assign(full, 0);
        for (uint32_t i = 0; i < used; ++i) f.colors[i] = QuadToBgrx(table[i]);
    }
    *out = std::move(f);
    return true;
}

// Nothing here checks bounds: x0 + n must stay within the row, and formats of 1 to 8 bits must
// have been parsed with withColors true.
void DecodeDibRow(const DibFormat& f, const uint8_t* row, int32_t x0, int32_t n, uint32_t* out) {
    switch (f.bitCount) {
    case 1:
        for (int32_t i = 0; i < n; ++i) {
            int32_t x = x0 + i;
            // The leftmost pixel is the top bit of its byte: x = 10 reads byte 1 shifted right by
            // 5.
            out[i] = f.colors[(row[x >> 3] >> (7 - (x & 7))) & 1];
        }
        break;
    case 4:
        for (int32_t i = 0; i < n; ++i) {
            int32_t x = x0 + i;
            uint8_t v = row[x >> 1];
            out[i] = f.colors[(x & 1) ? (v & 0x0F) : (v >> 4)];
        }
        break;
    case 8: {
        const uint8_t* p = row + x0;
        const uint32_t* lut = f.colors.data();
        for (int32_t i = 0; i < n; ++i) out[i] = lut[p[i]];
        break;
    }
    case 16: {
        const uint8_t* p = row + 2 * static_cast<size_t>(x0);
        if (f.compression == BI_RGB) {
            for (int32_t i = 0; i < n; ++i) {
                uint32_t v = static_cast<uint32_t>(p[2 * i]) | (static_cast<uint32_t>(p[2 * i + 1]) << 8);
                uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                // Repeating the top three bits stretches 0-31 over 0-255: 31 becomes 255 and 16
                // becomes 132, the same as Expand with width 5.
                out[i] = MakeBgrx(static_cast<uint8_t>((r << 3) | (r >> 2)), static_cast<uint8_t>((g << 3) | (g >> 2)),
                                  static_cast<uint8_t>((b << 3) | (b >> 2)));
            }
        } else {
            MaskFields m = FieldsOf(f);
            for (int32_t i = 0; i < n; ++i) {
                uint32_t v = static_cast<uint32_t>(p[2 * i]) | (static_cast<uint32_t>(p[2 * i + 1]) << 8);
                uint32_t c[3];
                for (int k = 0; k < 3; ++k) c[k] = Expand((v & f.masks[k]) >> m.shift[k], m.width[k]);
                out[i] = c[2] | (c[1] << 8) | (c[0] << 16);
            }
        }
        break;
    }
    case 24: {
        const uint8_t* p = row + 3 * static_cast<size_t>(x0);
        int32_t i = 0;
        // Four pixels from three words at a time.
        for (; i + 4 <= n; i += 4, p += 12) {
            uint32_t w0, w1, w2;
            std::memcpy(&w0, p, 4);
            std::memcpy(&w1, p + 4, 4);
            std::memcpy(&w2, p + 8, 4);
            out[i] = w0 & kRgbMask;
            // Pixel 1 straddles two words: its blue is the top byte of w0, its green and red the
            // low half of w1. This relies on little-endian loads.
            out[i + 1] = ((w0 >> 24) | (w1 << 8)) & kRgbMask;
            out[i + 2] = ((w1 >> 16) | (w2 << 16)) & kRgbMask;
            out[i + 3] = w2 >> 8;
        }
        // Handles the last one to three pixels singly, so no read goes past the requested ones.
        for (; i < n; ++i, p += 3)
            out[i] = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
        break;
    }
    case 32: {
        const uint8_t* p = row + 4 * static_cast<size_t>(x0);
        if (f.compression == BI_RGB) {
            std::memcpy(out, p, 4 * static_cast<size_t>(n));
        } else {
            MaskFields m = FieldsOf(f);
            for (int32_t i = 0; i < n; ++i) {
                uint32_t v;
                std::memcpy(&v, p + 4 * static_cast<size_t>(i), 4);
                uint32_t c[3];
                for (int k = 0; k < 3; ++k) c[k] = Expand((v & f.masks[k]) >> m.shift[k], m.width[k]);
                out[i] = c[2] | (c[1] << 8) | (c[0] << 16);
            }
        }
        break;
    }
    default:
        break;
    }
}

// match must be built over the colour table of f, since the index it finds is what gets stored. It
// is not touched for 16 bits and up.
void EncodeDibRow(const DibFormat& f, const uint32_t* in, int32_t x0, int32_t n, uint8_t* row,
                  NearestColor* match) {
    switch (f.bitCount) {
    case 1:
        for (int32_t i = 0; i < n; ++i) {
            int32_t x = x0 + i;
            uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
            // Only the addressed bit changes, so pixels outside x0 to x0 + n that share a byte
            // survive.
            if (match->Find(in[i]) & 1)
                row[x >> 3] |= bit;
            else
                row[x >> 3] &= static_cast<uint8_t>(~bit);
        }
        break;
    case 4:
        for (int32_t i = 0; i < n; ++i) {
            int32_t x = x0 + i;
            uint8_t v = static_cast<uint8_t>(match->Find(in[i]) & 0x0F);
            uint8_t& byte = row[x >> 1];
            // Even x goes to the high nibble and odd x to the low one; the other nibble is kept.
            byte = (x & 1) ? static_cast<uint8_t>((byte & 0xF0) | v) : static_cast<uint8_t>((byte & 0x0F) | (v << 4));
        }
        break;
    case 8: {
        uint8_t* p = row + x0;
        for (int32_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(match->Find(in[i]));
        break;
    }
    case 16: {
        uint8_t* p = row + 2 * static_cast<size_t>(x0);
        MaskFields m = FieldsOf(f);
        for (int32_t i = 0; i < n; ++i) {
            uint32_t c = in[i];
            uint32_t ch[3] = {(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF};
            uint32_t v = 0;
            // With 5-5-5 masks, red 255 and green 128 give 31 << 10 | 16 << 5 = 0x7E00. Bits
            // outside all masks are written as zero.
            for (int k = 0; k < 3; ++k) v |= (Reduce(ch[k], m.width[k]) << m.shift[k]) & f.masks[k];
            p[2 * i] = static_cast<uint8_t>(v);
            p[2 * i + 1] = static_cast<uint8_t>(v >> 8);
        }
        break;
    }
    case 24: {
        uint8_t* p = row + 3 * static_cast<size_t>(x0);
        int32_t i = 0;
        for (; i + 4 <= n; i += 4, p += 12) {
            // X must be cleared first, or the X byte of c0 would mix with the blue of c1 in w0.
            const uint32_t c0 = in[i] & kRgbMask, c1 = in[i + 1] & kRgbMask, c2 = in[i + 2] & kRgbMask,
                           c3 = in[i + 3] & kRgbMask;
            const uint32_t w0 = c0 | (c1 << 24), w1 = (c1 >> 8) | (c2 << 16), w2 = (c2 >> 16) | (c3 << 8);
            std::memcpy(p, &w0, 4);
            std::memcpy(p + 4, &w1, 4);
            std::memcpy(p + 8, &w2, 4);
        }
        for (; i < n; ++i, p += 3) {
            uint32_t c = in[i];
            p[0] = static_cast<uint8_t>(c);
            p[1] = static_cast<uint8_t>(c >> 8);
            p[2] = static_cast<uint8_t>(c >> 16);
        }
        break;
    }
    case 32: {
        uint8_t* p = row + 4 * static_cast<size_t>(x0);
        if (f.compression == BI_RGB) {
            std::memcpy(p, in, 4 * static_cast<size_t>(n));
        } else {
            MaskFields m = FieldsOf(f);
            for (int32_t i = 0; i < n; ++i) {
                uint32_t c = in[i];
                uint32_t ch[3] = {(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF};
                uint32_t v = 0;
                for (int k = 0; k < 3; ++k) v |= (Reduce(ch[k], m.width[k]) << m.shift[k]) & f.masks[k];
                std::memcpy(p + 4 * static_cast<size_t>(i), &v, 4);
            }
        }
        break;
    }
    default:
        break;
    }
}

// table is used for depths 4 and 8 only, and the caller's choice of it decides which palette
// applies.
void QuantizeRow(uint32_t* px, int32_t n, int depth, NearestColor* table) {
    switch (depth) {
    case 1:
        for (int32_t i = 0; i < n; ++i) {
            uint32_t c = px[i];
            // The weights add up to 1000, so white stays 255. Pure green gives 149 and turns
            // white; pure red gives 76 and turns black.
            uint32_t lum = (((c >> 16) & 0xFF) * 299 + ((c >> 8) & 0xFF) * 587 + (c & 0xFF) * 114) / 1000;
            px[i] = lum >= 128 ? kWhite : 0;
        }
        break;
    case 4:
    case 8:
        for (int32_t i = 0; i < n; ++i) px[i] = table->Color(table->Find(px[i]));
        break;
    case 16:
        for (int32_t i = 0; i < n; ++i) {
            uint32_t c = px[i];
            // Keeps the top five bits of each channel, then widens them again: 200 becomes 25 and
            // then 206. A second pass changes nothing.
            uint32_t r = (c >> 19) & 31, g = (c >> 11) & 31, b = (c >> 3) & 31;
            px[i] = ((b << 3) | (b >> 2)) | (((g << 3) | (g >> 2)) << 8) | (((r << 3) | (r >> 2)) << 16);
        }
        break;
    case 24:
        for (int32_t i = 0; i < n; ++i) px[i] &= kRgbMask;
        break;
    default:
        break;
    }
}

}  // namespace w32gdi
