/*
 * Finds the composite image behind the layer section and hands out its rows, then converts stored
 * samples to 8- or 16-bit values. Start must come first: it sets the row size and compression and
 * leaves the source on the first row. NextRow and SkipRow then advance the source and rowIndex_
 * together, so other code must not move the source between them. The row conversions keep no
 * state.
 */
#include "formats/psd/psd_planes.h"

#include <cstring>
#include <new>

#include "core/checked_size.h"
#include "core/io/cpxio.h"
#include "formats/checked_reader.h"
#include "px6/px6_errors.h"

namespace px {

// Input FE 07 01 05 06 with outBytes 4: FE is -2 and writes 07 three times, then 01 announces two
// literals of which one fits, giving 07 07 07 05. A literal run must be present in full even when
// the row takes just part of it.
uint32_t DecodePackBitsRow(const uint8_t* in, uint32_t inBytes, uint8_t* out, uint32_t outBytes) {
    uint32_t i = 0, o = 0;
    while (o < outBytes) {
        if (i >= inBytes) return PX_ERR_READ;
        const int n = static_cast<int8_t>(in[i++]);
        if (n >= 0) {
            const uint32_t run = static_cast<uint32_t>(n) + 1;
            if (run > inBytes - i) return PX_ERR_READ;
            const uint32_t take = run < outBytes - o ? run : outBytes - o;
            std::memcpy(out + o, in + i, take);
            i += run;
            o += take;
        } else if (n != -128) {
            if (i >= inBytes) return PX_ERR_READ;
            const uint32_t run = static_cast<uint32_t>(1 - n);
            const uint32_t take = run < outBytes - o ? run : outBytes - o;
            std::memset(out + o, in[i++], take);
            o += take;
        }
    }
    return 0;
}

bool PsdStoredRowBytes(const PsdHeaderInfo& info, uint32_t* bytes) {
    // The product is formed in 64 bits so that a large width cannot wrap before the range test; 10
    // pixels at depth 1 give (10 + 7) / 8 = 2 bytes.
    const uint64_t b = (static_cast<uint64_t>(info.width) * info.depth + 7) / 8;
    if (b > 0xFFFFFFFFu) return false;
    *bytes = static_cast<uint32_t>(b);
    return true;
}

uint32_t PsdPlaneRows::Start(bool allowPackBits16) {
    if (!PsdStoredRowBytes(info_, &rowBytes_) || rowBytes_ == 0) return PX_ERR_PSDMODE;
    CheckedReader in(source_);
    uint32_t layerLength = 0;
    if (!in.ReadU32BE(&layerLength) || !SkipPsdBytes(source_, layerLength)) return PX_ERR_READ;
    uint16_t compression = 0;
    if (!in.ReadU16BE(&compression)) return PX_ERR_READ;
    if (compression != kPsdRaw && compression != kPsdPackBits) return PX_ERR_READ;
    compression_ = compression;
    if (compression_ == kPsdRaw) return 0;
    if (info_.depth == 16 && !allowPackBits16) return PX_ERR_PSDMODE;

    // The table holds one u16 per row of every plane of the file; it must
    // lie inside the source before its memory is asked for.
    uint64_t entries = 0;
    if (!CheckedMul<uint64_t>(info_.channels, info_.height, &entries)) return PX_ERR_PSDMODE;
    uint32_t pos = 0, size = 0;
    if (source_.GetPos(&pos) && source_.GetSize(&size) && (pos > size || 2 * entries > size - pos))
        return PX_ERR_READ;
    if (2 * entries > 0x7FFFFFFFu) return PX_ERR_READ;
    counts_.resize(static_cast<size_t>(entries));
    std::vector<uint8_t> raw(static_cast<size_t>(2 * entries));
    if (!in.ReadExact(raw.data(), static_cast<uint32_t>(raw.size()))) return PX_ERR_READ;
    for (size_t k = 0; k < counts_.size(); ++k) counts_[k] = LoadU16BE(raw.data() + 2 * k);
    // Row counts are 16-bit values, at most 65535, so NextRow can read a row into this buffer
    // without a size test.
    packed_.resize(65536);
    return 0;
}

uint32_t PsdPlaneRows::NextRow(uint8_t* out) {
    if (compression_ == kPsdRaw) {
        ++rowIndex_;
        return source_.ReadExact(out, rowBytes_) ? 0 : PX_ERR_READ;
    }
    if (rowIndex_ >= counts_.size()) return PX_ERR_READ;
    const uint32_t n = counts_[static_cast<size_t>(rowIndex_++)];
    // A count of 0 skips the read; the decoder then has no input for a row of at least one byte
    // and returns PX_ERR_READ.
    if (n && !source_.ReadExact(packed_.data(), n)) return PX_ERR_READ;
    return DecodePackBitsRow(packed_.data(), n, out, rowBytes_);
}

uint32_t PsdPlaneRows::SkipRow() {
    if (compression_ == kPsdRaw) {
        ++rowIndex_;
        return SkipPsdBytes(source_, rowBytes_) ? 0 : PX_ERR_READ;
    }
    if (rowIndex_ >= counts_.size()) return PX_ERR_READ;
    return SkipPsdBytes(source_, counts_[static_cast<size_t>(rowIndex_++)]) ? 0 : PX_ERR_READ;
}

void PsdRowTo8(const uint8_t* stored, uint32_t width, uint32_t depth, uint8_t* out) {
    if (depth == 8) {
        std::memcpy(out, stored, width);
    } else if (depth == 16) {
        for (uint32_t x = 0; x < width; ++x) out[x] = stored[2 * x];
    } else {
        // Pixel 10 lies in byte 1 and is shifted down by 7 - 2 = 5.
        for (uint32_t x = 0; x < width; ++x) out[x] = (stored[x >> 3] >> (7 - (x & 7))) & 1;
    }
}

void PsdRowTo16(const uint8_t* stored, uint32_t width, uint32_t depth, uint16_t* out) {
    if (depth == 16) {
        for (uint32_t x = 0; x < width; ++x) out[x] = LoadU16BE(stored + 2 * x);
    } else if (depth == 8) {
        // Multiplying by 257 repeats the byte: 0xAB becomes 0xABAB and 255 reaches the full 65535.
        for (uint32_t x = 0; x < width; ++x) out[x] = static_cast<uint16_t>(stored[x] * 257);
    } else {
        for (uint32_t x = 0; x < width; ++x) out[x] = ((stored[x >> 3] >> (7 - (x & 7))) & 1) ? 0xFFFF : 0;
    }
}

}  // namespace px
