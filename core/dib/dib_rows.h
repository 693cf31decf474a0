// Conversion of stored DIB rows of every depth to red, green, blue (and
// alpha) pixels, and of index rows to one byte per pixel.
#pragma once

#include <windows.h>

#include <cstdint>

// How a 16-bit colour mask's run of bits is moved so that its top bit lands
// on bit 7 of the output byte.
struct BitfieldShift {
    uint32_t shift = 0;
    int32_t direction = 1;  // 1 shift right, -1 shift left
};

// Three shift records from the low 16 bits of the red, green and blue masks:
// with start the lowest set bit and end the last set bit of the run that
// begins there (15 for a mask without set bits), the record is (end - 7,
// right) when end is above 7, else (7 - end, left).
void AnalyzeBitfieldMasks(const uint32_t* masks, BitfieldShift* records);

// 1-bit rows (most significant bit first) and 4-bit rows (high nibble first)
// to one byte per pixel; 8-bit rows are copied; other bit counts write nothing.
void UnpackIndexRow(const uint8_t* row, uint8_t* out, uint32_t width, uint32_t bitCount);

namespace px {

// Converts the rows of one DIB; the per-depth decisions are made once by
// Init, so that Convert is one call per row.
//
// Output: red, green, blue per pixel (3 bytes), or with addAlpha a fourth
// byte: the constant alpha, except for 32-bit rows, which keep each pixel's
// own fourth byte. keepBgr leaves 24- and 32-bit pixels in their stored
// blue, green, red order; palette and 16-bit rows are always red first.
// Rows: 1, 4 and 8 bits through the palette (an index at or above
// paletteCount takes entry 0's colour, nothing past the table is read); 16
// bits as 5-5-5 words, or through the three masks when given (only their low
// 16 bits); 24 bits blue, green, red; 32 bits blue, green, red, alpha (masks
// are not used).
class DibRowConverter {
public:
    using RowProc = void (*)(const DibRowConverter& self, const uint8_t* row, uint8_t* out, uint32_t width);

    // 0, PX_ERR_BITDEPTH for a depth other than 1, 4, 8, 16, 24, 32, or
    // PX_ERR_BADARG for 1 to 8 bits without a palette.
    uint32_t Init(uint32_t bitCount, const RGBQUAD* palette, uint32_t paletteCount, const uint32_t* masks,
                  bool addAlpha, uint8_t alpha, bool keepBgr);

    void Convert(const uint8_t* row, uint8_t* out, uint32_t width) const { proc_(*this, row, out, width); }
    uint32_t OutBytesPerPixel() const { return outBytes_; }
    // The output bytes of palette index i (little-endian word: red, green,
    // blue, alpha).
    uint32_t IndexWord(uint32_t i) const { return lut_[i & 0xFF]; }

    // Selection for tests that compare the SIMD rows with the scalar ones.
    bool UsesSimd() const { return proc_ != scalarProc_; }

    // Internal state read by the row procedures.
    uint32_t lut_[256] = {};
    uint32_t masks_[3] = {};
    BitfieldShift shifts_[3];
    uint8_t alpha_ = 255;
    uint32_t alphaShift_ = 32;  // 32-bit masks: where the fourth byte sits (32: none)

private:
    RowProc proc_ = nullptr;
    RowProc scalarProc_ = nullptr;
    uint32_t outBytes_ = 3;
};

}  // namespace px

// One row of a DIB to 3-byte (or, with addAlpha, 4-byte) pixels, as
// DibRowConverter converts it. Returns 0 or its error code.
uint32_t ConvertDibRowToRgb(const uint8_t* row, uint8_t* out, uint32_t width, uint32_t bitCount,
                            const RGBQUAD* palette, uint32_t paletteCount, const uint32_t* masks, bool addAlpha,
                            uint8_t alpha, bool keepBgr);
