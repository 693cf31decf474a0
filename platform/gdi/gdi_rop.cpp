// Raster operations on the destination's own pixel values (gdi_rop.h).
#include "gdi/gdi_rop.h"

#include <cstring>

using namespace w32gdi;

namespace {

// Reads the raw value of pixel x, an index or a packed colour, without looking up a colour. Below
// 8 bits the leftmost pixel sits in the highest bits: at 1 bit, x = 10 reads row[1] shifted right
// by 5. There is no bounds check, so x must lie inside the row.
uint32_t GetValue(const uint8_t* row, int bits, int32_t x) {
    switch (bits) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4:
        return (x & 1) ? row[x >> 1] & 0x0Fu : row[x >> 1] >> 4;
    case 8:
        return row[x];
    case 16:
        return row[2 * x] | (static_cast<uint32_t>(row[2 * x + 1]) << 8);
    case 24:
        return row[3 * x] | (static_cast<uint32_t>(row[3 * x + 1]) << 8) | (static_cast<uint32_t>(row[3 * x + 2]) << 16);
    default: {
        uint32_t v;
        std::memcpy(&v, row + 4 * static_cast<size_t>(x), 4);
        return v;
    }
    }
}

// The inverse of GetValue, with the same layout. At 1 and 4 bits the byte is shared, so the
// neighbouring pixels' bits are kept; bits of v above the pixel's depth are dropped.
void SetValue(uint8_t* row, int bits, int32_t x, uint32_t v) {
    switch (bits) {
    case 1: {
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
        row[x >> 3] = static_cast<uint8_t>((v & 1) ? row[x >> 3] | bit : row[x >> 3] & ~bit);
        break;
    }
    case 4: {
        uint8_t& byte = row[x >> 1];
        byte = (x & 1) ? static_cast<uint8_t>((byte & 0xF0) | (v & 0x0F))
                       : static_cast<uint8_t>((byte & 0x0F) | ((v & 0x0F) << 4));
        break;
    }
    case 8:
        row[x] = static_cast<uint8_t>(v);
        break;
    case 16:
        row[2 * x] = static_cast<uint8_t>(v);
        row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        break;
    case 24:
        row[3 * x] = static_cast<uint8_t>(v);
        row[3 * x + 1] = static_cast<uint8_t>(v >> 8);
        row[3 * x + 2] = static_cast<uint8_t>(v >> 16);
        break;
    default:
        std::memcpy(row + 4 * static_cast<size_t>(x), &v, 4);
        break;
    }
}

// 32 bits is a case of its own because shifting a 32-bit value by 32 is undefined.
uint32_t BitsMask(int bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u; }

}  // namespace

namespace w32gdi {

bool IsSourceRop(DWORD rop) { return rop == SRCCOPY || rop == NOTSRCCOPY || rop == SRCAND || rop == SRCPAINT; }

RopWriter::RopWriter(Bitmap* b, DWORD rop) : b_(b), rop_(rop), copy_(b) {
    // A plain copy goes through copy_ alone, so match_, table_ and valueMask_ keep their empty
    // defaults.
    if (rop == SRCCOPY) return;
    if (b->section) {
        valueMask_ = BitsMask(b->format.bitCount);
        if (b->format.bitCount <= 8) {
            // A zero biClrUsed means a full table, 256 entries at 8 bits; the count is then cut to
            // the colours actually held.
            uint32_t used = b->header.biClrUsed ? b->header.biClrUsed : (1u << b->format.bitCount);
            if (used > b->format.colors.size()) used = static_cast<uint32_t>(b->format.colors.size());
            match_ = std::make_unique<NearestColor>(b->format.colors.data(), static_cast<int>(used));
        }
        return;
    }
    // Device-dependent bitmaps hold colour words already reduced to their
    // depth: 4 and 8 bits combine the indices of those colours in the VGA
    // table and the system palette; the others combine the words (the
    // expansion of 5-bit fields to 8 bits commutes with the bit operations).
    if (b->bitsPixel == 4 || b->bitsPixel == 8) {
        // A non-null table_ is also what sends Write down the index path.
        table_ = b->bitsPixel == 4 ? kVgaColors : State::Instance().systemPalette;
        match_ = std::make_unique<NearestColor>(table_, b->bitsPixel == 4 ? 16 : 256);
        valueMask_ = BitsMask(b->bitsPixel);
    } else {
        valueMask_ = b->bitsPixel == 32 ? 0xFFFFFFFFu : kRgbMask;
    }
}

// Only NOT needs the mask, as it sets the high bits: at 8 bits, 0x0F becomes 0xFFFFFFF0, then
// 0xF0. AND and OR of values within the mask stay within it.
uint32_t CombineValues(DWORD rop, uint32_t source, uint32_t dest, uint32_t mask) {
    switch (rop) {
    case NOTSRCCOPY:
        return ~source & mask;
    case SRCAND:
        return source & dest;
    case SRCPAINT:
        return source | dest;
    default:
        return source;
    }
}

uint32_t RopWriter::Combine(uint32_t source, uint32_t dest) const { return CombineValues(rop_, source, dest, valueMask_); }

void RopWriter::Write(int32_t y, int32_t x0, int32_t n, uint32_t* px) {
    if (rop_ == SRCCOPY) {
        copy_.Write(y, x0, n, px);
        return;
    }
    if (b_->section) {
        const int bits = b_->format.bitCount;
        // Rounds the bits up to whole bytes and adds 4 spare: 10 pixels at 1 bit give 2 + 4.
        scratch_.assign((static_cast<size_t>(n) * static_cast<size_t>(bits) + 7) / 8 + 4, 0);
        EncodeDibRow(b_->format, px, 0, n, scratch_.data(), match_.get());
        uint8_t* row = b_->SectionRow(y);
        // The scratch row starts at pixel 0 whatever x0 is, so source pixel i meets destination
        // pixel x0 + i.
        for (int32_t i = 0; i < n; ++i)
            SetValue(row, bits, x0 + i, Combine(GetValue(scratch_.data(), bits, i), GetValue(row, bits, x0 + i)));
        return;
    }
    uint32_t* row = b_->DdbRow(y) + x0;
    if (table_) {
        for (int32_t i = 0; i < n; ++i) {
            // Both colours become indices before combining: indices 12 and 10 under SRCAND give
            // entry 8. The mask keeps an inverted index inside the table.
            const uint32_t v = Combine(static_cast<uint32_t>(match_->Find(px[i])),
                                       static_cast<uint32_t>(match_->Find(row[i])));
            row[i] = table_[v] & kRgbMask;
        }
        return;
    }
    // Reduces px in place first, so that both operands have the bitmap's depth.
    QuantizeRow(px, n, b_->bitsPixel, nullptr);
    for (int32_t i = 0; i < n; ++i) row[i] = Combine(px[i], row[i]);
}

}  // namespace w32gdi
