/*
 * Replaces, marks, counts and lists the colours of an image held as rows of bytes. The replacing
 * and masking functions work out their settings once and then handle the image row by row.
 * Counting distinct colours and finding unused ones instead record what they see in a scratch bit
 * array, one bit for each 24-bit value, and may read the image several times to keep that array
 * small. Failures go into the OperationStatus, with false, 0 or 0xFFFFFFFF as the return value.
 */
#include "colour/colour_sets.h"

#include <cstring>

#include "core/buffer/row_ops.h"
#include "core/color_match.h"
#include "core/containers.h"
#include "core/progress.h"
#include "core/row_loop.h"
#include "core/scratch_alloc.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"

namespace px {

namespace {

// Built byte by byte with byte 0 lowest, so the value depends neither on the machine's byte order
// nor on the alignment of p.
uint32_t Rgb24(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16); }
uint32_t Rgba32(const uint8_t* p) { return Rgb24(p) | (uint32_t(p[3]) << 24); }

// Exchanges bytes 0 and 2 of a colour and clears its fourth byte.
uint32_t SwapRedBlue(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// The bit arrays of the counting passes: 2^23 values a pass with flags bit
// 0, else 2^22.
uint32_t PassBits(uint32_t flags) { return (flags & 1) ? (1u << 23) : (1u << 22); }

// valueCount has to be a multiple of 8. 2^22 values take 512 KiB and 2^24 take 2 MiB. Callers
// clear the array themselves before using it.
bool AllocBits(PXArray<uint8_t>& bits, uint32_t valueCount) { return ScratchResize(bits, valueCount / 8); }

// Calls visit(p) for every pixel.
template <typename Visit>
void ForEachPixel(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                  Visit&& visit) {
    for (uint32_t y = 0; y < height; ++y) {
        // Each row starts again from the stride, so padding after the last pixel is not visited.
        const uint8_t* p = RowAt(pixels, stride, y);
        for (uint32_t x = 0; x < width; ++x, p += bytesPerPixel) visit(p);
    }
}

// Counts the distinct colours whose key lies in lo..hi-1, adding one only when a key's bit is
// first set. bits must be all zero on entry and hold (hi - lo) / 8 bytes. Byte 0 is the top of the
// key here, unlike in Rgb24, which does not alter a count of distinct values over all passes.
uint32_t CountColorsInRange(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                            uint32_t stride, uint32_t lo, uint32_t hi, uint8_t* bits) {
    uint32_t found = 0;
    ForEachPixel(pixels, width, height, bytesPerPixel, stride, [&](const uint8_t* p) {
        const uint32_t key = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        if (key < lo || key >= hi) return;
        // Bits are numbered from lo: key lo + 10 is bit 2 of byte 1.
        const uint32_t bit = key - lo;
        const uint8_t m = static_cast<uint8_t>(1u << (bit & 7));
        if (!(bits[bit >> 3] & m)) {
            bits[bit >> 3] |= m;
            ++found;
        }
    });
    return found;
}

// Marks the colours present in lo..hi-1, then returns the lowest one left unmarked. 0xFFFFFFFF
// means the range is full and cannot be mistaken for a colour, since keys stay below 2^24. bits
// must be zero on entry.
uint32_t FindFirstUnusedColorInRange(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                     uint32_t stride, uint32_t lo, uint32_t hi, uint8_t* bits) {
    ForEachPixel(pixels, width, height, bytesPerPixel, stride, [&](const uint8_t* p) {
        const uint32_t key = Rgb24(p);
        if (key >= lo && key < hi) bits[(key - lo) >> 3] |= static_cast<uint8_t>(1u << ((key - lo) & 7));
    });
    const uint32_t bytes = (hi - lo) / 8;
    for (uint32_t i = 0; i < bytes; ++i) {
        // Eight used colours are skipped at once. Otherwise the first clear bit gives the colour:
        // byte 2, bit 3 is lo + 19.
        if (bits[i] == 0xFF) continue;
        for (uint32_t b = 0; b < 8; ++b)
            if (!(bits[i] & (1u << b))) return lo + i * 8 + b;
    }
    return 0xFFFFFFFFu;
}

}  // namespace

// tolerance is a limit on the sum of squared differences over all four bytes, not on a single
// channel. Differences of 3 and 4 in two channels give 25, which matches at tolerance 25 but not
// at 24.
bool CompareRGBAWithTolerance(uint32_t a, uint32_t b, uint32_t tolerance) {
    if (a == b) return true;
    if (tolerance == 0) return false;
    uint32_t sum = 0;
    for (int k = 0; k < 32; k += 8) {
        const int d = int((a >> k) & 0xFF) - int((b >> k) & 0xFF);
        sum += static_cast<uint32_t>(d * d);
    }
    return sum <= tolerance;
}

// One-byte pixels are compared exactly with the low byte of oldColor, and tolerance is ignored.
// For four-byte pixels flag 4 asks for an exact 32-bit match and takes precedence over flag 8,
// which applies the tolerance to all four bytes. In the remaining cases three bytes decide.
bool ColorReplaceImage(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                       uint32_t oldColor, uint32_t newColor, uint32_t tolerance, uint32_t flags, OperationStatus& st) {
    OperationScope depth;
    if (!pixels || (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4))
        return SetError(st, PX_ERR_BADARG);
    // One-byte images are left out because the swap would move a different byte into the low
    // position they use.
    if ((flags & 1) && bytesPerPixel != 1) {
        oldColor = SwapRedBlue(oldColor);
        newColor = SwapRedBlue(newColor);
    }
    uint8_t fresh[4];
    for (int k = 0; k < 4; ++k) fresh[k] = static_cast<uint8_t>(newColor >> (8 * k));
    const auto oldByte = static_cast<uint8_t>(oldColor);
    const bool exact32 = bytesPerPixel == 4 && (flags & 4);
    const bool rgba = bytesPerPixel == 4 && !(flags & 4) && (flags & 8);
    // Matters only for the three-byte comparison; the two 32-bit modes write all four bytes
    // regardless.
    const bool writeFourth = bytesPerPixel == 4 && (flags & 2);
    return ForEachRow(height, st, [&](uint32_t y) {
        uint8_t* p = RowAt(pixels, stride, y);
        if (bytesPerPixel == 1) {
            for (uint32_t x = 0; x < width; ++x)
                if (p[x] == oldByte) p[x] = fresh[0];
            return;
        }
        for (uint32_t x = 0; x < width; ++x, p += bytesPerPixel) {
            if (exact32 || rgba) {
                const uint32_t value = Rgba32(p);
                if (exact32 ? value == oldColor : CompareRGBAWithTolerance(oldColor, value, tolerance))
                    std::memcpy(p, fresh, 4);
                continue;
            }
            if (CompareColorsWithTolerance(oldColor, Rgb24(p), tolerance)) {
                std::memcpy(p, fresh, 3);
                if (writeFourth) p[3] = fresh[3];
            }
        }
    });
}

bool ColorReplaceImageRangeSpecified(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                     uint32_t stride, const uint8_t* target, const uint8_t* replacement,
                                     const uint8_t* tolerance, uint8_t channelMask, uint32_t, OperationStatus& st) {
    OperationScope depth;
    if (!pixels || !tolerance || !target || !replacement || bytesPerPixel > 4) return SetError(st, PX_ERR_BADARG);
    if (channelMask == 0) return true;
    // Channels outside channelMask keep the full range 0..255 and so accept any value.
    uint8_t lo[4] = {0, 0, 0, 0}, hi[4] = {255, 255, 255, 255};
    for (uint32_t c = 0; c < bytesPerPixel; ++c) {
        if (!(channelMask & (1u << c))) continue;
        // The bounds are worked out once and stop at 0 and 255 instead of wrapping: target 250
        // with tolerance 10 gives 240..255.
        lo[c] = static_cast<uint8_t>(target[c] > tolerance[c] ? target[c] - tolerance[c] : 0);
        hi[c] = static_cast<uint8_t>(255 - target[c] > tolerance[c] ? target[c] + tolerance[c] : 255);
    }
    return ForEachRow(height, st, [&](uint32_t y) {
        uint8_t* p = RowAt(pixels, stride, y);
        for (uint32_t x = 0; x < width; ++x, p += bytesPerPixel) {
            bool match = true;
            for (uint32_t c = 0; c < bytesPerPixel && match; ++c) match = p[c] >= lo[c] && p[c] <= hi[c];
            // The whole pixel is overwritten, including channels that channelMask left out of the
            // test.
            if (match) std::memcpy(p, replacement, bytesPerPixel);
        }
    });
}

// Turns each row into samples of 1 where the pixel equals index and 0 elsewhere, then packs them
// to one bit a pixel. The scratch row is shared by all rows, so they must not be processed at the
// same time.
bool Create1BitMaskFromIndex(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* mask,
                             uint32_t maskStride, uint8_t index, uint32_t, OperationStatus& st) {
    OperationScope depth;
    if (!src || !mask) return SetError(st, PX_ERR_BADARG);
    PXArray<uint8_t> row;
    if (!ScratchResize(row, width)) return SetError(st, PX_ERR_OUTOFMEMORY);
    if (width == 0) return true;
    bool packed = true;
    const bool ok = ForEachRow(height, st, [&](uint32_t y) {
        // The row callback returns nothing, so after a packing failure the remaining rows are
        // skipped here and the failure is reported at the end.
        if (!packed) return;
        const uint8_t* s = RowAt(src, srcStride, y);
        for (uint32_t x = 0; x < width; ++x) row[x] = s[x] == index ? 1 : 0;
        packed = PackSamplesToBits(row.Data(), width, 1, width, RowAt(mask, maskStride, y), 1, st);
    });
    return ok && packed;
}

// The mask has one byte per pixel and is written only where a pixel matches. Other bytes keep
// their value, so the caller sets the background first and can collect several colours in one
// mask. A fourth channel is ignored.
bool MarkColorMatches(const uint8_t* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride,
                      uint8_t* mask, uint32_t maskStride, uint32_t color, uint32_t tolerance, uint8_t value,
                      uint32_t flags, OperationStatus& st) {
    OperationScope depth;
    if (!src || !mask || (channels != 3 && channels != 4)) return SetError(st, PX_ERR_BADARG);
    const bool bgr = (flags & 1) != 0;
    return ForEachRow(height, st, [&](uint32_t y) {
        const uint8_t* p = RowAt(src, srcStride, y);
        uint8_t* m = RowAt(mask, maskStride, y);
        for (uint32_t x = 0; x < width; ++x, p += channels) {
            const uint32_t pixel = bgr ? SwapRedBlue(Rgb24(p)) : Rgb24(p);
            if (CompareColorsWithTolerance(pixel, color, tolerance)) m[x] = value;
        }
    });
}

// Each colour falls into exactly one pass, so the pass counts simply add up. Flag 1 halves the
// passes from four to two by doubling the bit array. A return of 0 can mean an empty image or a
// failure; st tells them apart.
uint32_t CountImageColors(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                          uint32_t stride, uint32_t flags, OperationStatus& st) {
    OperationScope depth;
    if (!pixels || bytesPerPixel < 3) {
        SetError(st, PX_ERR_BADARG);
        return 0;
    }
    const uint32_t passBits = PassBits(flags);
    PXArray<uint8_t> bits;
    if (!AllocBits(bits, passBits)) {
        SetError(st, PX_ERR_OUTOFMEMORY);
        return 0;
    }
    uint32_t total = 0;
    for (uint32_t lo = 0; lo < (1u << 24); lo += passBits) {
        // Bit positions are relative to lo, so marks left from the previous pass would hide new
        // colours.
        std::memset(bits.Data(), 0, bits.Count());
        total += CountColorsInRange(pixels, width, height, bytesPerPixel, stride, lo, lo + passBits, bits.Data());
    }
    return total;
}

// counts needs 256 entries and is added to, not cleared, so the caller zeroes it or lets several
// images accumulate.
bool FindColorsUsedIn8BitImage(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                               uint32_t* counts, OperationStatus& st) {
    if (!pixels || !counts) return SetError(st, PX_ERR_BADARG);
    ForEachPixel(pixels, width, height, 1, stride, [&](const uint8_t* p) { ++counts[*p]; });
    return true;
}

// The passes go upwards, so the first hit is the smallest unused value with byte 0 lowest, and
// later passes are not run. An image holding only 0 gives 1. 0xFFFFFFFF stands both for failure
// and for an image that uses all 2^24 colours.
uint32_t FindFirstUnusedRGBColor(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                 uint32_t stride, uint32_t flags, OperationStatus& st) {
    OperationScope depth;
    if (!pixels || bytesPerPixel < 3) {
        SetError(st, PX_ERR_BADARG);
        return 0xFFFFFFFFu;
    }
    const uint32_t passBits = PassBits(flags);
    PXArray<uint8_t> bits;
    if (!AllocBits(bits, passBits)) {
        SetError(st, PX_ERR_OUTOFMEMORY);
        return 0xFFFFFFFFu;
    }
    for (uint32_t lo = 0; lo < (1u << 24); lo += passBits) {
        std::memset(bits.Data(), 0, bits.Count());
        const uint32_t found =
            FindFirstUnusedColorInRange(pixels, width, height, bytesPerPixel, stride, lo, lo + passBits, bits.Data());
        if (found != 0xFFFFFFFFu) return found;
    }
    return 0xFFFFFFFFu;
}

// Lists distinct colours in the order they first appear, reading three-byte pixels from the top
// row. That order needs the whole 24-bit range in a single pass, hence the 2 MiB array. A result
// equal to maxColors does not show whether further colours follow.
uint32_t GetFirstNColorsInRGB(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                              uint32_t maxColors, RGBQUAD* palette, uint32_t flags, OperationStatus& st) {
    OperationScope depth;
    if (!pixels || !palette) {
        SetError(st, PX_ERR_BADARG);
        return 0;
    }
    // No room for a colour: nothing is written.
    if (maxColors == 0) return 0;
    PXArray<uint8_t> bits;
    if (!AllocBits(bits, 1u << 24)) {
        SetError(st, PX_ERR_OUTOFMEMORY);
        return 0;
    }
    std::memset(bits.Data(), 0, bits.Count());
    // Byte offsets of red and blue within a pixel: 0 and 2, or 2 and 0 with flag 1.
    const uint32_t r = (flags & 1) ? 2 : 0;
    const uint32_t b = 2 - r;
    uint32_t count = 0;
    RowProgress progress(height);
    for (uint32_t y = 0; y < height && count < maxColors; ++y) {
        const uint8_t* p = RowAt(pixels, stride, y);
        for (uint32_t x = 0; x < width && count < maxColors; ++x, p += 3) {
            const uint32_t key = (uint32_t(p[r]) << 16) | (uint32_t(p[1]) << 8) | p[b];
            const uint8_t m = static_cast<uint8_t>(1u << (key & 7));
            if (bits[key >> 3] & m) continue;
            bits[key >> 3] |= m;
            RGBQUAD& entry = palette[count++];
            entry.rgbRed = p[r];
            entry.rgbGreen = p[1];
            entry.rgbBlue = p[b];
        }
        // Stopping early returns 0, although palette entries may already have been written.
        if (!progress.Continue(y, st)) return 0;
    }
    return count;
}

// Exchanges the two indices in the pixels as well as the two palette entries, so each pixel still
// shows the same colour. There is no stride: the pixels must be width * height consecutive bytes.
bool SwapPaletteEntriesIn8Bit(uint8_t* pixels, uint32_t width, uint32_t height, RGBQUAD* palette, uint8_t a,
                              uint8_t b, OperationStatus& st) {
    if (!pixels || !palette) return SetError(st, PX_ERR_BADARG);
    if (a == b) return true;
    // Multiplied in 64 bits because 65536 x 65536 would wrap to 0 in 32; the check that follows
    // matters where size_t is narrower.
    const uint64_t n = uint64_t(width) * height;
    if (n > SIZE_MAX) return SetError(st, PX_ERR_BADARG);
    uint8_t* end = pixels + static_cast<size_t>(n);
    for (uint8_t* p = pixels; p != end; ++p) {
        // The else keeps a pixel just changed from a to b from being changed straight back.
        if (*p == a)
            *p = b;
        else if (*p == b)
            *p = a;
    }
    const RGBQUAD t = palette[a];
    palette[a] = palette[b];
    palette[b] = t;
    return true;
}

}  // namespace px
