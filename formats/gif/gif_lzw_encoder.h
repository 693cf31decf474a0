// PXGifWriter: the LZW compressor of GIF image data. A hashed string table
// (5003 slots, open addressing with the classic secondary probe), codes of
// at most 12 bits packed least significant bit first, output in data
// sub-blocks of at most 254 bytes.
//
// A slot holds the full code f = (pixel << 12) + prefix (20 bits) in its low
// bits and the string's code above them, so a probe is one load; an empty
// slot is kEmptySlot. The probe rules are those of a table of signed full
// codes with -1 for empty: a probe goes on past occupied slots whose full
// code is above 0 and stops at an empty one or one whose full code is 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/io/cpxio.h"

namespace px {

// The pixels of one image as the caller holds them.
struct GifPixelSource {
    const uint8_t* pixels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    size_t rowBytes = 0;
    bool bottomUp = false;    // file row r is caller row height - 1 - r
    bool interlaced = false;  // rows go out in the four interlace passes
    uint8_t mask = 0xFF;      // pixel values are limited to these bits
};

class PXGifWriter {
public:
    static constexpr int32_t kHashSize = 5003;
    static constexpr uint32_t kMaxCode = 4096;
    static constexpr uint32_t kPacketBytes = 254;

    explicit PXGifWriter(CPXIO& dest);

    // Writes the LZW data of one image (without the code size byte before
    // it and the zero-length block after it). initialSize is the code size
    // byte plus one. Without interlacing, (rows done, height) goes to the
    // progress callback after each row; a cancel ends the pixel data there
    // and the stream is still finished. 0, 4 (a write failed: the call
    // stops) or 14 (cancelled, stream complete).
    uint32_t Encode(const GifPixelSource& src, uint32_t initialSize);

private:
    static constexpr uint32_t kEmptySlot = 0xFFFFFFFFu;
    static constexpr uint32_t kFullCodeMask = 0xFFFFFu;

    void Output(uint32_t code);
    void PutByte(uint8_t b) {
        packet_[packetCount_++] = b;
        if (packetCount_ == kPacketBytes) FlushPacket();
    }
    void FlushPacket();
    void ClearTable();

    CPXIO& dest_;
    uint32_t error_ = 0;
    std::vector<uint32_t> slots_;
    uint64_t accumulator_ = 0;
    uint32_t bitCount_ = 0;
    uint32_t codeSize_ = 0;
    uint32_t initialSize_ = 0;
    uint32_t maxCode_ = 0;
    uint32_t clearCode_ = 0;
    uint32_t endCode_ = 0;
    uint32_t nextFree_ = 0;
    bool clearFlag_ = false;
    uint8_t packet_[kPacketBytes + 1];
    uint32_t packetCount_ = 0;
};

}  // namespace px
