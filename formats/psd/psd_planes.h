// The image data of a PSD file: the compression word, then the channel
// planes one after another, each of height rows, raw or PackBits-compressed
// (with a table of the compressed byte count of every row of every plane in
// front of the rows). PsdPlaneRows hands the rows out in file order.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/psd/psd_header.h"

class CPXIO;

namespace px {

enum : uint32_t { kPsdRaw = 0, kPsdPackBits = 1 };

// Decodes one PackBits row into out (outBytes bytes): a header byte n of
// 0..127 copies the next n + 1 bytes, -127..-1 repeats the next byte 1 - n
// times, -128 does nothing. Decoding stops once the row is full (input left
// over is ignored). PX_ERR_READ when the input ends before the row is full
// or inside a run.
uint32_t DecodePackBitsRow(const uint8_t* in, uint32_t inBytes, uint8_t* out, uint32_t outBytes);

// Bytes of one stored row of a plane: (width * depth + 7) / 8. False when it
// does not fit 32 bits.
bool PsdStoredRowBytes(const PsdHeaderInfo& info, uint32_t* bytes);

class PsdPlaneRows {
public:
    PsdPlaneRows(CPXIO& source, const PsdHeaderInfo& info) : source_(source), info_(info) {}

    // Skips the layer and mask section, reads the compression word (values
    // other than raw and PackBits are 3) and, for PackBits, the row table.
    // allowPackBits16 false refuses compressed 16-bit data with 46.
    uint32_t Start(bool allowPackBits16);

    // The next stored row in file order (plane by plane), as stored:
    // RowBytes() bytes into out.
    uint32_t NextRow(uint8_t* out);
    // Skips the next stored row without decoding it.
    uint32_t SkipRow();

    uint32_t RowBytes() const { return rowBytes_; }
    uint32_t Compression() const { return compression_; }

private:
    CPXIO& source_;
    PsdHeaderInfo info_;
    uint32_t compression_ = kPsdRaw;
    uint32_t rowBytes_ = 0;
    uint64_t rowIndex_ = 0;
    std::vector<uint16_t> counts_;
    std::vector<uint8_t> packed_;
};

// Row conversions from stored rows to one value per pixel.
// depth 1: bits, most significant first, to 0 or 1; 8: as stored; 16: the
// most significant byte.
void PsdRowTo8(const uint8_t* stored, uint32_t width, uint32_t depth, uint8_t* out);
// depth 16: big-endian samples to native; 8: widened (v * 257); 1: 0 or 65535.
void PsdRowTo16(const uint8_t* stored, uint32_t width, uint32_t depth, uint16_t* out);

}  // namespace px
