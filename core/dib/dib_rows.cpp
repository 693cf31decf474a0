/*
 * Converts single DIB rows of each supported depth into 3- or 4-byte pixels, or into 8-bit
 * indices. DibRowConverter::Init chooses a row routine and prepares what it needs: a 256-entry
 * colour table for up to 8 bits, or masks with shift records for bit fields. The row routines
 * supply one 32-bit word per pixel, lowest byte first in the output, and EmitRow stores these
 * words. Init must succeed before rows are converted, and its state then serves any number of
 * rows. A SIMD routine replaces the scalar one where SelectSimdDibRow offers it.
 */
#include "core/dib/dib_rows.h"

#include <cstring>

#include "core/buffer/row_ops.h"
#include "core/dib/dib_rows_simd.h"
#include "core/errors.h"
#include "core/settings.h"

// Finds, for each 16-bit mask, the shift that brings the field's top bit to bit 7. Green 0x07E0
// ends at bit 10 and is shifted right by 3; blue 0x001F ends at bit 4 and is shifted left by 3.
// Direction 1 means right, -1 left.
void AnalyzeBitfieldMasks(const uint32_t* masks, BitfieldShift* records) {
    for (int c = 0; c < 3; ++c) {
        const uint32_t m = masks[c] & 0xFFFF;
        // A zero mask keeps end at 15. The resulting shift does no harm, since a field taken
        // through a zero mask is 0.
        uint32_t end = 15;
        if (m != 0) {
            uint32_t start = 0;
            while (!(m & (1u << start))) ++start;
            end = start;
            while (end < 15 && (m & (1u << (end + 1)))) ++end;
        }
        if (end > 7) {
            records[c].shift = end - 7;
            records[c].direction = 1;
        } else {
            records[c].shift = 7 - end;
            records[c].direction = -1;
        }
    }
}

// Widens packed indices to one byte each without looking up colours. For depths other than 1, 4
// and 8 the output is left untouched.
void UnpackIndexRow(const uint8_t* row, uint8_t* out, uint32_t width, uint32_t bitCount) {
    if (bitCount == 8) {
        std::memcpy(out, row, width);
    } else if (bitCount == 1 || bitCount == 4) {
        UnpackRowTo8Bit(row, width, bitCount, out);
    }
}

namespace {

using px::DibRowConverter;

// Copying through memcpy allows any address; pixel rows and 3-byte pixels are often not aligned to
// four bytes.
inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void Store24(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
}
// Bytes 0 and 2 exchanged, 1 and 3 kept.
inline uint32_t SwapRB(uint32_t v) { return (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16); }

// Writes the pixel words produced by word(x) as OutBytes-byte pixels. Three-
// byte pixels are stored as whole words that the next pixel overwrites; the
// last one is stored as three bytes so that nothing past the row is touched.
template <uint32_t OutBytes, typename Word>
inline void EmitRow(uint8_t* out, uint32_t width, Word&& word) {
    // Four-byte pixels fill their word exactly, so the last one needs no special treatment.
    if constexpr (OutBytes == 4) {
        for (uint32_t x = 0; x < width; ++x) Store32(out + 4 * static_cast<size_t>(x), word(x));
    } else {
        // Without this return, width - 1 would wrap for an empty row.
        if (width == 0) return;
        const uint32_t last = width - 1;
        // Pixels must be stored in rising order. With width 3 the stores cover bytes 0-3, 3-6 and
        // 6-8, each repairing the extra byte of the one before.
        for (uint32_t x = 0; x < last; ++x) Store32(out + 3 * static_cast<size_t>(x), word(x));
        Store24(out + 3 * static_cast<size_t>(last), word(last));
    }
}

template <uint32_t OutBytes>
void Row1(const DibRowConverter& c, const uint8_t* row, uint8_t* out, uint32_t width) {
    // The leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts it right by 5.
    EmitRow<OutBytes>(out, width, [&](uint32_t x) { return c.lut_[(row[x >> 3] >> (7 - (x & 7))) & 1]; });
}

template <uint32_t OutBytes>
void Row4(const DibRowConverter& c, const uint8_t* row, uint8_t* out, uint32_t width) {
    // The even pixel is the high half of the byte: x = 3 takes the low half of byte 1.
    EmitRow<OutBytes>(out, width, [&](uint32_t x) { return c.lut_[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15]; });
}

template <uint32_t OutBytes>
void Row8(const DibRowConverter& c, const uint8_t* row, uint8_t* out, uint32_t width) {
    // Any byte value is a valid position, because Init fills all 256 entries of lut_.
    EmitRow<OutBytes>(out, width, [&](uint32_t x) { return c.lut_[row[x]]; });
}

// x * 255 / 31 for the 5-bit fields.
struct Scale5Table {
    uint8_t v[32];
    constexpr Scale5Table() : v() {
        // Scaling reaches both ends of the byte range: 0 stays 0, 16 becomes 131 and 31 becomes
        // 255.
        for (uint32_t i = 0; i < 32; ++i) v[i] = static_cast<uint8_t>(i * 255 / 31);
    }
};
constexpr Scale5Table kScale5;

inline uint32_t Load16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8); }

template <uint32_t OutBytes>
void Row555(const DibRowConverter& c, const uint8_t* row, uint8_t* out, uint32_t width) {
    const uint32_t a = static_cast<uint32_t>(c.alpha_) << 24;
    EmitRow<OutBytes>(out, width, [&](uint32_t x) {
        // Red is in bits 10-14, green in 5-9 and blue in 0-4; bit 15 is ignored. 0x7C00 therefore
        // gives red 255 and no green or blue.
        const uint32_t v = Load16(row + 2 * static_cast<size_t>(x));
        return kScale5.v[(v >> 10) & 31] | (kScale5.v[(v >> 5) & 31] << 8) | (kScale5.v[v & 31] << 16) | a;
    });
}

// The final & 0xFF discards bits above the byte, so a field cannot leak into its neighbour when
// the caller combines three of them.
inline uint32_t MaskField(uint32_t v, uint32_t mask, const BitfieldShift& s) {
    const uint32_t m = v & mask;
    return ((s.direction > 0) ? (m >> s.shift) : (m << s.shift)) & 0xFF;
}

template <uint32_t OutBytes>
void RowMasks16(const DibRowConverter& c, const uint8_t* row, uint8_t* out, uint32_t width) {
    const uint32_t a = static_cast<uint32_t>(c.alpha_) << 24;
    EmitRow<OutBytes>(out, width, [&](uint32_t x) {
        const uint32_t v = Load16(row + 2 * static_cast<size_t>(x));
        // Fields are shifted, not scaled, so the low bits stay 0: with masks 0xF800, 0x07E0 and
        // 0x001F, the pixel 0xFFFF becomes 248, 252, 248.
        return MaskField(v, c.masks_[0], c.shifts_[0]) | (MaskField(v, c.masks_[1], c.shifts_[1]) << 8) |
               (MaskField(v, c.masks_[2], c.shifts_[2]) << 16) | a;
    });
}

// 24-bit pixels; words are loaded whole except for the last pixel.
template <uint32_t OutBytes, bool KeepBgr>
void Row24(const DibRowConverter& c, const uint8_t* row, uint8_t* out, uint32_t width) {
    // Source and output have the same layout here, so the row is copied whole.
    if (KeepBgr && OutBytes == 3) {
        std::memcpy(out, row, 3 * static_cast<size_t>(width));
        return;
    }
    const uint32_t a = OutBytes == 4 ? static_cast<uint32_t>(c.alpha_) << 24 : 0;
    const uint32_t last = width ? width - 1 : 0;
    EmitRow<OutBytes>(out, width, [&](uint32_t x) {
        const uint8_t* p = row + 3 * static_cast<size_t>(x);
        // A four-byte load of the last pixel would read one byte past the row's pixels, so that
        // pixel is put together from single bytes.
        const uint32_t v = x < last ? Load32(p) : (p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16));
        // The top byte of a loaded word belongs to the next pixel and must be cleared before alpha
        // is added.
        return ((KeepBgr ? v : SwapRB(v)) & 0xFFFFFFu) | a;
    });
}

// The pixel's own fourth byte passes through to 4-byte output, so the alpha given to Init has no
// effect here. For 3-byte output it is dropped.
template <uint32_t OutBytes, bool KeepBgr>
void Row32(const DibRowConverter&, const uint8_t* row, uint8_t* out, uint32_t width) {
    if (KeepBgr && OutBytes == 4) {
        std::memcpy(out, row, 4 * static_cast<size_t>(width));
        return;
    }
    EmitRow<OutBytes>(out, width, [&](uint32_t x) {
        const uint32_t v = Load32(row + 4 * static_cast<size_t>(x));
        return KeepBgr ? v : SwapRB(v);
    });
}

// 32-bit pixels through three colour masks of any placement; each field's
// top bit lands on bit 7. The fourth byte is the byte outside all three masks
// when there is one (alphaShift_ < 32), else the constant alpha.
template <uint32_t OutBytes, bool KeepBgr>
void RowMasks32(const DibRowConverter& c, const uint8_t* row, uint8_t* out, uint32_t width) {
    const uint32_t a = static_cast<uint32_t>(c.alpha_) << 24;
    const uint32_t alphaShift = c.alphaShift_;
    EmitRow<OutBytes>(out, width, [&](uint32_t x) {
        const uint32_t v = Load32(row + 4 * static_cast<size_t>(x));
        const uint32_t r = MaskField(v, c.masks_[0], c.shifts_[0]);
        const uint32_t g = MaskField(v, c.masks_[1], c.shifts_[1]);
        const uint32_t b = MaskField(v, c.masks_[2], c.shifts_[2]);
        const uint32_t al = alphaShift < 32 ? ((v >> alphaShift) & 0xFFu) << 24 : a;
        return (KeepBgr ? (b | (g << 8) | (r << 16)) : (r | (g << 8) | (b << 16))) | al;
    });
}

// Shift records of full 32-bit masks, by the rule of AnalyzeBitfieldMasks.
void AnalyzeMasks32(const uint32_t* masks, BitfieldShift* records) {
    // Wide fields lose their low bits: the 10-bit mask 0x3FF00000 ends at bit 29, giving a right
    // shift of 22 that keeps its top 8 bits. A zero mask again yields a field of 0.
    for (int c = 0; c < 3; ++c) {
        const uint32_t m = masks[c];
        uint32_t end = 31;
        if (m != 0) {
            uint32_t start = 0;
            while (!(m & (1u << start))) ++start;
            end = start;
            while (end < 31 && (m & (1u << (end + 1)))) ++end;
        }
        records[c].shift = end > 7 ? end - 7 : 7 - end;
        records[c].direction = end > 7 ? 1 : -1;
    }
}

// These masks describe the byte order blue, green, red that Row32 already assumes, so such DIBs
// need no per-field masking.
bool IsDefaultMasks32(const uint32_t* m) { return m[0] == 0xFF0000u && m[1] == 0xFF00u && m[2] == 0xFFu; }

// `masks` matters for 16 bits only; Init handles 32-bit masks itself, since the choice there
// depends on their values. Depths up to 16 bits ignore keepBgr. A null result marks an unsupported
// depth.
template <uint32_t OutBytes>
DibRowConverter::RowProc Select(uint32_t bitCount, bool masks, bool keepBgr) {
    switch (bitCount) {
        case 1: return Row1<OutBytes>;
        case 4: return Row4<OutBytes>;
        case 8: return Row8<OutBytes>;
        case 16: return masks ? RowMasks16<OutBytes> : Row555<OutBytes>;
        case 24: return keepBgr ? Row24<OutBytes, true> : Row24<OutBytes, false>;
        case 32: return keepBgr ? Row32<OutBytes, true> : Row32<OutBytes, false>;
        default: return nullptr;
    }
}

}  // namespace

namespace px {

uint32_t DibRowConverter::Init(uint32_t bitCount, const RGBQUAD* palette, uint32_t paletteCount,
                               const uint32_t* masks, bool addAlpha, uint8_t alpha, bool keepBgr) {
    outBytes_ = addAlpha ? 4 : 3;
    alpha_ = addAlpha ? alpha : 0;
    scalarProc_ = addAlpha ? Select<4>(bitCount, masks != nullptr, keepBgr)
                           : Select<3>(bitCount, masks != nullptr, keepBgr);
    // The depth is judged before the palette, so an unsupported depth gives its own code even when
    // the palette is NULL.
    if (!scalarProc_) return PX_ERR_BITDEPTH;
    if (bitCount <= 8) {
        if (!palette) return PX_ERR_BADARG;
        const uint32_t n = paletteCount < 256 ? paletteCount : 256;
        const uint32_t a = static_cast<uint32_t>(alpha_) << 24;
        for (uint32_t i = 0; i < n; ++i)
            lut_[i] = palette[i].rgbRed | (palette[i].rgbGreen << 8) | (palette[i].rgbBlue << 16) | a;
        // Indices the table does not hold take entry 0's colour.
        const uint32_t fill = n ? lut_[0] : a;
        for (uint32_t i = n; i < 256; ++i) lut_[i] = fill;
    }
    bool masks32 = false;
    if (bitCount == 32 && masks) {
        uint32_t m[3];
        std::memcpy(m, masks, sizeof m);
        if (!IsDefaultMasks32(m)) {
            masks32 = true;
            for (int i = 0; i < 3; ++i) masks_[i] = m[i];
            AnalyzeMasks32(m, shifts_);
            // The bits no mask claims serve as alpha only if they form exactly one whole byte.
            // Masks 0xFF, 0xFF00 and 0xFF0000 leave 0xFF000000, so the shift is 24; three 10-bit
            // masks leave two bits, so it stays 32 and the constant alpha is used.
            const uint32_t rest = ~(m[0] | m[1] | m[2]);
            alphaShift_ = 32;
            if (addAlpha) {
                for (uint32_t k = 0; k < 32; k += 8)
                    if (rest == (0xFFu << k)) alphaShift_ = k;
            }
            if (addAlpha)
                scalarProc_ = keepBgr ? RowMasks32<4, true> : RowMasks32<4, false>;
            else
                scalarProc_ = keepBgr ? RowMasks32<3, true> : RowMasks32<3, false>;
        }
    }
    if (bitCount == 16 && masks) {
        // The masks follow a header inside a caller's block and may sit at
        // any address.
        uint32_t m[3];
        std::memcpy(m, masks, sizeof m);
        // Cut to 16 bits as AnalyzeBitfieldMasks does, so masks and shifts describe the same
        // fields.
        for (int i = 0; i < 3; ++i) masks_[i] = m[i] & 0xFFFF;
        AnalyzeBitfieldMasks(m, shifts_);
    }
    proc_ = scalarProc_;
    // SelectSimdDibRow is not told about masks, so a 32-bit DIB with a layout of its own must stay
    // on RowMasks32.
    if (!masks32)
        if (RowProc simd = SelectSimdDibRow(bitCount, outBytes_, keepBgr)) proc_ = simd;
    return PX_ERR_OK;
}

}  // namespace px

// One-row form that repeats the whole setup, including the 256-entry table, on each call. For many
// rows, keep one initialised DibRowConverter instead, as PartsToPixels does.
uint32_t ConvertDibRowToRgb(const uint8_t* row, uint8_t* out, uint32_t width, uint32_t bitCount,
                            const RGBQUAD* palette, uint32_t paletteCount, const uint32_t* masks, bool addAlpha,
                            uint8_t alpha, bool keepBgr) {
    if (!row || !out) return PX_ERR_BADARG;
    px::DibRowConverter conv;
    if (uint32_t e = conv.Init(bitCount, palette, paletteCount, masks, addAlpha, alpha, keepBgr)) return e;
    conv.Convert(row, out, width);
    return PX_ERR_OK;
}
