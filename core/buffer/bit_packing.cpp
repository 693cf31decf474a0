// Bit packing and unpacking of byte-per-value images.
#include "core/buffer/bit_packing.h"

#include <cstring>

#include "core/buffer/buffer_checks.h"
#include "core/checked_size.h"
#include "core/containers.h"
#include "core/progress.h"
#include "core/row_loop.h"
#include "core/settings.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"

namespace {

// Packs images of one byte per value into 1 to 8 bits per value and unpacks them again, most
// significant bits first. Packing is either one continuous stream, in which BitWriter carries
// unfinished bytes from row to row, or row-aligned, which runs the stream packer on one row at a
// time so that each row ends in its own flush. The mask function expands its 1-bit mask with the
// same row unpacker before it touches the image. Packing and masking can be stopped between rows,
// leaving the destination partly written.
inline bool ValidBitCount(uint32_t bits) { return bits >= 1 && bits <= 8; }

// Eight 0/1 values (bit 0 of each byte) gathered into one byte, the first
// value in bit 7. The multiplier moves byte i's bit to bit 63 - i; no two
// partial products meet, so nothing carries.
inline uint8_t GatherEightBits(const uint8_t* values) {
    uint64_t x;
    std::memcpy(&x, values, 8);
    // Only bit 0 of each value counts, as in the slow path. The values 1,0,0,0,0,0,0,1 set bits 63
    // and 56 of the product, so the result is 0x81.
    x &= 0x0101010101010101ull;
    return static_cast<uint8_t>((x * 0x8040201008040201ull) >> 56);
}

// The bit accumulator of the stream packer, carried from row to row.
class BitWriter {
public:
    BitWriter(uint8_t* dst, uint32_t bits) : out_(dst), bits_(bits), mask_((1u << bits) - 1) {}

    void PackRow(const uint8_t* src, uint32_t width) {
        uint32_t x = 0;
        // Whole bytes can be stored directly only while the output stands on a byte boundary, so
        // both shortcuts require that no bits are pending.
        if (bits_ == 8 && count_ == 0) {
            std::memcpy(out_, src, width);
            out_ += width;
            return;
        }
        // At width 10 the first row stores one byte here and leaves 2 bits pending; the next rows
        // go value by value until a row ends on a byte boundary again.
        if (bits_ == 1 && count_ == 0) {
            for (; x + 8 <= width; x += 8) *out_++ = GatherEightBits(src + x);
        }
        for (; x < width; ++x) {
            acc_ = (acc_ << bits_) | (src[x] & mask_);
            count_ += bits_;
            // With 3-bit values 5, 2, 7 the third brings the count to 9: the upper 8 bits, 0xAB,
            // are written and the last bit, 1, stays pending.
            if (count_ > 8) {
                count_ -= 8;
                *out_++ = static_cast<uint8_t>(acc_ >> count_);
                acc_ &= (1u << count_) - 1;
            } else if (count_ == 8) {
                *out_++ = static_cast<uint8_t>(acc_);
                acc_ = 0;
                count_ = 0;
            }
        }
    }

    // The pending bits, left-aligned in one last byte.
    void Flush() {
        // The unused low bits become zero: a single pending 1 gives 0x80. Nothing is written when
        // the stream ends on a byte boundary, so dst needs no spare byte.
        if (count_) *out_++ = static_cast<uint8_t>(acc_ << (8 - count_));
        acc_ = 0;
        count_ = 0;
    }

private:
    uint8_t* out_;
    uint32_t bits_;
    uint32_t mask_;
    // Between values this holds just the count_ bits not yet written, 0 to 7 of them. Adding a
    // value of up to 8 bits therefore never needs more than 15.
    uint32_t acc_ = 0;
    uint32_t count_ = 0;
};

}  // namespace

// Rows follow each other in dst without padding: 3 rows of 5 values at 3 bits are 45 bits and fill
// 6 bytes.
bool PackSamplesToBits(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcRowBytes, uint8_t* dst,
                       uint32_t bitsPerValue, OperationStatus& st) {
    if (!src || !dst || !ValidBitCount(bitsPerValue)) return px::SetError(st, PX_ERR_BADARG);
    if (height == 0) return true;
    OperationScope scope;
    if (!px::StrideCovers(srcRowBytes, width, 1)) return px::SetError(st, PX_ERR_BADARG);
    BitWriter writer(dst, bitsPerValue);
    px::RowProgress progress(height);
    for (uint32_t y = 0; y < height; ++y) {
        writer.PackRow(px::RowAt(src, srcRowBytes, y), width);
        // A stop returns before Flush, so bits still pending are not written.
        if (!progress.Continue(y, st)) return false;
    }
    writer.Flush();
    return true;
}

bool Pack8BitBuffer(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcRowBytes, uint8_t* dst,
                    uint32_t bitsPerValue, bool rowAligned, uint32_t dstRowBytes, OperationStatus& st) {
    if (!rowAligned) return PackSamplesToBits(src, width, height, srcRowBytes, dst, bitsPerValue, st);
    OperationScope scope;
    if (!src || !dst || !ValidBitCount(bitsPerValue)) return px::SetError(st, PX_ERR_BADARG);
    if (!px::StrideCovers(srcRowBytes, width, 1) || dstRowBytes < px::PackedRowBytes(width, bitsPerValue))
        return px::SetError(st, PX_ERR_BADARG);
    // A call with height 1 starts a fresh writer and flushes it, which puts the padding at the end
    // of the row. Bytes of the destination row beyond the packed ones are left as they were.
    for (uint32_t y = 0; y < height; ++y) {
        if (!PackSamplesToBits(px::RowAt(src, srcRowBytes, y), width, 1, srcRowBytes, px::RowAt(dst, dstRowBytes, y),
                               bitsPerValue, st))
            return false;
    }
    return true;
}

uint32_t UnpackRowTo8Bit(const uint8_t* src, uint32_t width, uint32_t bitsPerValue, uint8_t* dst) {
    if (!src || !dst || !ValidBitCount(bitsPerValue)) return PX_ERR_BADARG;
    if (bitsPerValue == 8) {
        std::memcpy(dst, src, width);
        return 0;
    }
    if (bitsPerValue == 1) {
        const uint32_t whole = width / 8;
        for (uint32_t i = 0; i < whole; ++i) std::memcpy(dst + 8 * static_cast<size_t>(i), ByteToBitsTable[src[i]], 8);
        // The partial byte is read only if there is one, and only the needed values are copied, so
        // nothing is written past dst[width - 1].
        const uint32_t rest = width % 8;
        if (rest) std::memcpy(dst + 8 * static_cast<size_t>(whole), ByteToBitsTable[src[whole]], rest);
        return 0;
    }
    // Value by value, most significant bits first; a value that straddles
    // two bytes takes its high bits from the first. Only the bytes holding
    // the row's bits are read.
    const uint32_t mask = (1u << bitsPerValue) - 1;
    // 64 bits wide, because a width near the 32-bit limit times up to 7 bits would overflow 32.
    uint64_t bit = 0;
    for (uint32_t x = 0; x < width; ++x, bit += bitsPerValue) {
        const size_t byte = static_cast<size_t>(bit / 8);
        const uint32_t shift = static_cast<uint32_t>(bit % 8);
        // The value is cut from a 16-bit window. For the third 3-bit value of 0xAB 0x80, shift is
        // 6 and 6 + 3 passes 8, so the second byte joins in; 0xAB80 >> 7, masked with 7, gives 7.
        uint32_t v = static_cast<uint32_t>(src[byte]) << 8;
        if (shift + bitsPerValue > 8) v |= src[byte + 1];
        dst[x] = static_cast<uint8_t>((v >> (16 - shift - bitsPerValue)) & mask);
    }
    return 0;
}

bool UnpackBufferTo8Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcRowBytes,
                        uint32_t bitsPerValue, uint8_t* dst, uint32_t dstRowBytes, OperationStatus& st) {
    if (!src || !dst || !ValidBitCount(bitsPerValue)) return px::SetError(st, PX_ERR_BADARG);
    if (height == 0) return true;
    OperationScope scope;
    if (srcRowBytes < px::PackedRowBytes(width, bitsPerValue) || !px::StrideCovers(dstRowBytes, width, 1))
        return px::SetError(st, PX_ERR_BADARG);
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t e =
            UnpackRowTo8Bit(px::RowAt(src, srcRowBytes, y), width, bitsPerValue, px::RowAt(dst, dstRowBytes, y));
        if (!px::SetError(st, e)) return false;
    }
    return true;
}

void Convert2BitRowTo4Bit(const uint8_t* src, uint8_t* dst, uint32_t bitsPerValue, uint32_t count) {
    OperationScope scope;
    if (!src || !dst) return;
    if (bitsPerValue == 4) {
        std::memcpy(dst, src, count);
        return;
    }
    // Other depths leave dst untouched, and the caller gets no sign of it.
    if (bitsPerValue != 2) return;
    uint32_t i = 0;
    // Four values (one source byte) become two output bytes.
    for (; i + 4 <= count; i += 4) {
        // For example 0x1B, the values 0, 1, 2, 3, becomes 0x01 and 0x23.
        const uint8_t b = src[i / 4];
        dst[i / 2] = static_cast<uint8_t>(((b >> 6) << 4) | ((b >> 4) & 3));
        dst[i / 2 + 1] = static_cast<uint8_t>((((b >> 2) & 3) << 4) | (b & 3));
    }
    for (; i < count; ++i) {
        const uint8_t v = static_cast<uint8_t>((src[i / 4] >> (6 - 2 * (i % 4))) & 3);
        // The even value stores the whole byte and so clears the low half for the odd one to be
        // merged in. With an odd count the last low half stays zero.
        if (i % 2 == 0)
            dst[i / 2] = static_cast<uint8_t>(v << 4);
        else
            dst[i / 2] = static_cast<uint8_t>(dst[i / 2] | v);
    }
}

bool SetValueFrom1BitMask(const uint8_t* mask, uint32_t width, uint32_t height, uint32_t maskRowBytes, uint8_t* image,
                          uint32_t imageRowBytes, uint8_t value, OperationStatus& st) {
    if (!mask || !image) return px::SetError(st, PX_ERR_BADARG);
    OperationScope scope;
    if (maskRowBytes < px::PackedRowBytes(width, 1) || !px::StrideCovers(imageRowBytes, width, 1))
        return px::SetError(st, PX_ERR_BADARG);
    uint32_t total = 0;
    PXArray<uint8_t> scratch;
    // The scratch buffer holds one byte per pixel, so the pixel count must fit 32 bits. It is
    // obtained before the image is changed; if that fails, the image is untouched.
    if (!px::CheckedMul(width, height, &total)) return px::SetError(st, PX_ERR_OUTOFMEMORY);
    if (total == 0) return true;
    if (!scratch.Resize(total)) return px::SetError(st, PX_ERR_OUTOFMEMORY);
    uint8_t* unpacked = scratch.Data();
    for (uint32_t y = 0; y < height; ++y)
        UnpackRowTo8Bit(px::RowAt(mask, maskRowBytes, y), width, 1, px::RowAt(unpacked, width, y));
    px::RowProgress progress(height);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* m = px::RowAt(unpacked, width, y);
        uint8_t* row = px::RowAt(image, imageRowBytes, y);
        for (uint32_t x = 0; x < width; ++x)
            if (m[x]) row[x] = value;
        // A stop leaves the rows up to and including y already set.
        if (!progress.Continue(y, st)) return false;
    }
    return true;
}
