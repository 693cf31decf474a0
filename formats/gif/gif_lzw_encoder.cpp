// LZW compression of GIF image data.
#include "formats/gif/gif_lzw_encoder.h"

#include <algorithm>

#include "core/errors.h"
#include "formats/format_frame.h"
#include "formats/gif/gif_lzw_decoder.h"

namespace px {

// Turns 8-bit pixel rows into an LZW code stream written to dest_ as length-prefixed sub-blocks.
// Encode grows a string pixel by pixel through the hash table and, when the longer string is
// unknown, sends the known prefix to Output, whose bytes PutByte and FlushPacket gather into
// packets. Output derives the code width from nextFree_ and clearFlag_, so Encode must change
// those in step with its calls.
PXGifWriter::PXGifWriter(CPXIO& dest) : dest_(dest), slots_(kHashSize, kEmptySlot) {}

// An error sticks: later packets are dropped, but the count is still reset so that PutByte cannot
// run past packet_.
void PXGifWriter::FlushPacket() {
    if (packetCount_ == 0) return;
    if (!error_) {
        uint8_t block[kPacketBytes + 1];
        block[0] = static_cast<uint8_t>(packetCount_);
        std::copy(packet_, packet_ + packetCount_, block + 1);
        if (!dest_.WriteBytes(block, packetCount_ + 1)) error_ = PX_ERR_WRITE;
    }
    packetCount_ = 0;
}

void PXGifWriter::ClearTable() { std::fill(slots_.begin(), slots_.end(), kEmptySlot); }

void PXGifWriter::Output(uint32_t code) {
    accumulator_ |= static_cast<uint64_t>(code) << bitCount_;
    bitCount_ += codeSize_;
    while (bitCount_ >= 8) {
        PutByte(static_cast<uint8_t>(accumulator_));
        accumulator_ >>= 8;
        bitCount_ -= 8;
    }
    // The width changes only after the code is packed. With 9-bit codes maxCode_ is 511: once
    // entry 511 exists, one more code goes out in 9 bits and the following ones in 10.
    if (nextFree_ > maxCode_ || clearFlag_) {
        if (clearFlag_) {
            codeSize_ = initialSize_;
            maxCode_ = (1u << codeSize_) - 1;
            clearFlag_ = false;
        } else {
            ++codeSize_;
            // nextFree_ stops at 4096, so a limit of 4096 here keeps the width from growing to 13
            // bits.
            maxCode_ = codeSize_ == 12 ? kMaxCode : (1u << codeSize_) - 1;
        }
    }
    if (code == endCode_) {
        while (bitCount_ > 0) {
            PutByte(static_cast<uint8_t>(accumulator_));
            accumulator_ >>= 8;
            bitCount_ = bitCount_ > 8 ? bitCount_ - 8 : 0;
        }
        FlushPacket();
    }
}

uint32_t PXGifWriter::Encode(const GifPixelSource& src, uint32_t initialSize) {
    initialSize_ = codeSize_ = initialSize;
    maxCode_ = (1u << codeSize_) - 1;
    clearCode_ = 1u << (initialSize - 1);
    endCode_ = clearCode_ + 1;
    nextFree_ = clearCode_ + 2;
    clearFlag_ = false;
    packetCount_ = 0;
    bitCount_ = 0;
    accumulator_ = 0;
    error_ = 0;

    constexpr uint32_t kShift = 4;  // 8 minus the doublings that take 5003 past 65535
    uint32_t* const slots = slots_.data();
    ClearTable();
    Output(clearCode_);

    uint32_t cancelled = 0;
    uint32_t prefix = 0;
    bool started = false;
    uint32_t pass = 0;
    uint32_t row = 0;
    const bool report = !src.interlaced;
    for (uint32_t done = 0; done < src.height && !error_;) {
        const uint32_t callerRow = src.bottomUp ? src.height - 1 - row : row;
        const uint8_t* p = src.pixels + src.rowBytes * callerRow;
        uint32_t x = 0;
        if (!started) {
            prefix = p[0] & src.mask;
            started = true;
            x = 1;
        }
        for (; x < src.width; ++x) {
            const uint32_t c = p[x] & src.mask;
            const uint32_t f = (c << 12) + prefix;
            // With c up to 255 and prefix up to 4095 the index stays below 4096. Pixel 5 after
            // prefix 3 gives f = 20483 and i = 83.
            int32_t i = static_cast<int32_t>((c << kShift) ^ prefix);
            uint32_t slot = slots[i];
            if ((slot & kFullCodeMask) == f && slot != kEmptySlot) {
                prefix = slot >> 20;
                continue;
            }
            if (slot != kEmptySlot) {
                // 5003 is prime, so the probe can reach every slot; from 83 it goes to 166, then
                // 249. If nothing is found, i is left at the slot the new string takes.
                const int32_t d = i == 0 ? 1 : kHashSize - i;
                bool found = false;
                do {
                    i -= d;
                    if (i < 0) i += kHashSize;
                    slot = slots[i];
                    if (slot == kEmptySlot) break;
                    if ((slot & kFullCodeMask) == f) {
                        found = true;
                        break;
                    }
                } while ((slot & kFullCodeMask) != 0);
                if (found) {
                    prefix = slot >> 20;
                    continue;
                }
            }
            Output(prefix);
            prefix = c;
            if (nextFree_ < kMaxCode) {
                slots[i] = (nextFree_++ << 20) | f;
            } else {
                // The clear code itself still goes out at the old width; clearFlag_ makes Output
                // return to the initial width after it.
                ClearTable();
                nextFree_ = clearCode_ + 2;
                clearFlag_ = true;
                Output(clearCode_);
            }
        }
        ++done;
        if (report) {
            if ((cancelled = ReportRow(done, src.height))) break;
        }
        if (!src.interlaced) {
            ++row;
        } else {
            // Passes without rows are stepped over: height 3 gives rows 0, 2, 1.
            row += kGifPasses[pass].step;
            while (row >= src.height && pass < 3) row = kGifPasses[++pass].first;
        }
    }
    if (error_) return error_;
    Output(prefix);
    Output(endCode_);
    return error_ ? error_ : cancelled;
}

}  // namespace px
