/*
 * Expands run-length encoded DIB data into top-down rows of indices or colour pixels. DecodeDibRle
 * checks the header, works out where reading must stop and fills the whole output with index 0 or
 * its colour, since a stream may skip pixels. It then picks one DecodeStream variant by pixel size
 * and encoding. That loop keeps a position (x, y) in the image, clips each run to its row and
 * writes pixels through PutIndex. Data that ends early is not an error: what was decoded stays and
 * the rest keeps the fill.
 */
#include "core/dib/dib_rle.h"

#include <algorithm>
#include <cstring>

#include "core/buffer/row_ops.h"
#include "core/checked_size.h"
#include "core/dib/dib_rows.h"
#include "core/errors.h"

namespace {

// The output as the stream loop sees it. conv is used for 3- and 4-byte pixels; for index output
// it points to a converter that was never initialised and must not be consulted.
struct RleTarget {
    uint8_t* out;
    size_t rowBytes;
    uint32_t width;
    uint32_t height;
    bool topDown;
    const px::DibRowConverter* conv;
};

// Stores exactly OutBytes bytes. A whole-word store would spill into the next pixel, which a
// stream need not overwrite afterwards, or past the end of the row.
template <uint32_t OutBytes>
inline void PutIndex(const RleTarget& t, uint8_t* row, uint64_t x, uint32_t index) {
    if constexpr (OutBytes == 1) {
        row[x] = static_cast<uint8_t>(index);
    } else {
        const uint32_t w = t.conv->IndexWord(index);
        uint8_t* p = row + OutBytes * x;
        p[0] = static_cast<uint8_t>(w);
        p[1] = static_cast<uint8_t>(w >> 8);
        p[2] = static_cast<uint8_t>(w >> 16);
        if constexpr (OutBytes == 4) p[3] = static_cast<uint8_t>(w >> 24);
    }
}

// Decodes [p, end). Line y counts from the first line of the data (the
// bottom of a bottom-up DIB).
template <uint32_t OutBytes, bool Rle4>
void DecodeStream(const uint8_t* p, const uint8_t* end, const RleTarget& t) {
    // x is 64 bits wide because runs keep adding to it beyond the row end; a 32-bit value could
    // wrap back into the row.
    uint64_t x = 0;
    uint32_t y = 0;
    auto rowOf = [&](uint32_t line) {
        return t.out + static_cast<size_t>(t.topDown ? line : t.height - 1 - line) * t.rowBytes;
    };
    const uint8_t* const start = p;
    for (;;) {
        // Absolute runs of an odd byte count are padded to an even offset; a
        // count byte 0 met at an odd offset is that padding and is skipped.
        if (((p - start) & 1) && p < end && *p == 0) ++p;
        if (y >= t.height || end - p < 2) break;
        const uint8_t count = p[0];
        const uint8_t value = p[1];
        p += 2;
        if (count != 0) {  // encoded run
            if (x < t.width) {
                // With width 10 and x at 7, a run of 5 writes 3 pixels. A 4-bit run alternates the
                // two halves of the value, high half first: 0x12 with count 5 gives 1, 2, 1, 2, 1.
                const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, t.width - x));
                uint8_t* row = rowOf(y);
                for (uint32_t i = 0; i < n; ++i)
                    PutIndex<OutBytes>(t, row, x + i, Rle4 ? ((i & 1) ? (value & 15) : (value >> 4)) : value);
            }
            // The full count is added even when the run was clipped, so the excess is dropped
            // instead of continuing on the next line.
            x += count;
            continue;
        }
        switch (value) {
            case 0:  // end of line
                ++y;
                x = 0;
                break;
            case 1:  // end of bitmap
                return;
            case 2:  // delta
                if (end - p < 2) return;
                // Moves go only forward, and x is kept across the line change. The new y is
                // checked at the top of the loop before anything is written.
                x += p[0];
                y += p[1];
                p += 2;
                break;
            default: {  // absolute run of `value` pixels
                const uint32_t n = value;
                // Two 4-bit pixels share a byte, so 5 pixels take 3 bytes and the low half of the
                // last one is unused.
                const size_t bytes = Rle4 ? (n + 1) / 2 : n;
                // A run cut off by the end of the data still delivers the pixels that are present;
                // `pixels` counts those, `n` the ones announced.
                const size_t avail = std::min<size_t>(bytes, static_cast<size_t>(end - p));
                const uint32_t pixels = Rle4 ? static_cast<uint32_t>(std::min<size_t>(n, avail * 2))
                                             : static_cast<uint32_t>(avail);
                if (x < t.width) {
                    const uint32_t m = static_cast<uint32_t>(std::min<uint64_t>(pixels, t.width - x));
                    uint8_t* row = rowOf(y);
                    for (uint32_t i = 0; i < m; ++i)
                        PutIndex<OutBytes>(t, row, x + i,
                                           Rle4 ? ((p[i >> 1] >> ((i & 1) ? 0 : 4)) & 15) : p[i]);
                }
                if (avail < bytes) return;  // the data ends inside the run
                x += n;
                p += bytes;
                break;
            }
        }
    }
}

// Turns the run-time encoding flag into a template argument, so the pixel loops need not test it.
template <uint32_t OutBytes>
void Decode(bool rle4, const uint8_t* p, const uint8_t* end, const RleTarget& t) {
    if (rle4)
        DecodeStream<OutBytes, true>(p, end, t);
    else
        DecodeStream<OutBytes, false>(p, end, t);
}

// The longest stream that can still change an image: two bytes per written
// pixel, four per skipped pixel or line (a move), two per line end and two for
// the end code.
uint64_t ProgressCap(uint32_t width, uint32_t height) {
    uint64_t cap;
    // For width 2 and height 3 this is (4 * 2 + 4) * 3 + 2 = 38 bytes. An overflow gives the
    // largest value, which the caller then limits to the address space.
    if (!px::CheckedMulAdd<uint64_t>(4ull * width + 4, height, 2, &cap)) return UINT64_MAX;
    return cap;
}

}  // namespace

BOOL DecodeDibRle(OperationStatus& st, const uint8_t* bits, uint32_t outBits, const BITMAPINFOHEADER* header,
                  const RGBQUAD* palette, uint8_t* out, size_t bitsBytes, uint8_t alpha) {
    auto fail = [&](uint32_t code) {
        st.error = code;
        return FALSE;
    };
    BITMAPINFOHEADER copy;
    if (!bits || !out || !px::LoadDibHeader(header, &copy)) return fail(PX_ERR_BADARG);
    const BITMAPINFOHEADER* dib = &copy;
    if (outBits != 8 && outBits != 24 && outBits != 32) return fail(PX_ERR_BITDEPTH);
    // Type and depth must agree, because the stream format and the range of the indices both
    // follow from them.
    const bool rle4 = dib->biCompression == BI_RLE4 && dib->biBitCount == 4;
    const bool rle8 = dib->biCompression == BI_RLE8 && dib->biBitCount == 8;
    if (!rle4 && !rle8) return fail(PX_ERR_DIBCOMPRESSION);
    px::DibLayout layout;
    if (uint32_t e = px::ReadDibLayout(dib, &layout)) return fail(e);

    const uint32_t outBytes = outBits / 8;
    size_t rowBytes, total;
    // The row size must also fit in 32 bits because FillRectColor takes it as a uint32_t.
    if (!px::CheckedProduct(layout.width, outBytes, 1, &rowBytes) || rowBytes > UINT32_MAX ||
        !px::CheckedProduct(rowBytes, layout.height, 1, &total))
        return fail(PX_ERR_BADARG);

    px::DibRowConverter conv;
    if (outBits != 8) {
        if (!palette) return fail(PX_ERR_BADARG);
        if (uint32_t e = conv.Init(dib->biBitCount, palette, layout.paletteCount, nullptr, outBits == 32, alpha, false))
            return fail(e);
    }

    // Where the data ends.
    const bool known = bitsBytes != px::kDibSizeUnknown;
    uint64_t bound;
    // biSizeImage is a claim of the header, so it can shorten the known size but not extend it:
    // 500 with 300 known bytes leaves 300.
    if (dib->biSizeImage != 0 && dib->biSizeImage < px::kGlobalAllocLimit && (!known || dib->biSizeImage <= bitsBytes))
        bound = dib->biSizeImage;
    else if (known)
        bound = bitsBytes;
    else
        bound = ProgressCap(layout.width, layout.height);
    // Pointer arithmetic must stay within the address space.
    const uint64_t room = UINTPTR_MAX - reinterpret_cast<uintptr_t>(bits);
    if (bound > room) bound = room;
    const uint8_t* end = bits + bound;

    // The fill must come before decoding, as skipped pixels, short lines and early ends write
    // nothing.
    if (outBits == 8) {
        std::memset(out, 0, total);
    } else if (!FillRectColor(out, layout.width, layout.height, static_cast<uint32_t>(rowBytes), 0, 0, layout.width,
                              layout.height, conv.IndexWord(0), outBytes, 0, st)) {
        return FALSE;
    }

    const RleTarget target{out, rowBytes, layout.width, layout.height, layout.topDown, &conv};
    switch (outBytes) {
        case 1: Decode<1>(rle4, bits, end, target); break;
        case 3: Decode<3>(rle4, bits, end, target); break;
        default: Decode<4>(rle4, bits, end, target); break;
    }
    return TRUE;
}
