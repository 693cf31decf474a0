/*
 * Parses a BMP stream strictly in byte order through one CheckedReader, whose position and byte
 * count carry over from call to call. ReadBmpHeaders must come first, because the table reader and
 * the positioning both work from the BmpHeaders it fills. A caller whose file has colour masks
 * reads them itself between the headers and the colour table. PositionAtBmpRows comes last, since
 * it compares the stored offset with all the bytes consumed up to then.
 */
#include "formats/bmp/bmp_headers.h"

#include <cstring>

#include "core/errors.h"

namespace px {

uint64_t BmpHeaders::TableEntries() const {
    if (core) return bitCount <= 8 ? (1ull << bitCount) : 0;
    if (clrUsed) return clrUsed;
    return bitCount <= 31 ? (1ull << bitCount) : 0;
}

uint32_t ReadBmpHeaders(CheckedReader& in, BmpHeaders& h) {
    // Four bytes more than the file header, so the size field of the next header is known before
    // the rest of it is read.
    uint8_t file[kBmpFileHeaderBytes + 4];
    if (!in.ReadExact(file, sizeof file)) return PX_ERR_READ;
    if (file[0] != 'B' || file[1] != 'M') return PX_ERR_BMPHEADER;
    h.offBits = LoadU32LE(file + 10);
    const uint32_t size = LoadU32LE(file + 14);
    if (size != kBmpInfoHeaderBytes && size != kBmpCoreHeaderBytes) return PX_ERR_BMPHEADER;
    std::memcpy(h.info, file + 14, 4);
    if (!in.ReadExact(h.info + 4, size - 4)) return PX_ERR_READ;
    const uint8_t* b = h.info;
    if (size == kBmpCoreHeaderBytes) {
        h.core = true;
        h.width = LoadU16LE(b + 4);
        h.height = LoadU16LE(b + 6);
        h.bitCount = LoadU16LE(b + 10);
        return 0;
    }
    h.core = false;
    h.width = LoadI32LE(b + 4);
    h.height = LoadI32LE(b + 8);
    h.bitCount = LoadU16LE(b + 14);
    h.compression = LoadU32LE(b + 16);
    h.sizeImage = LoadU32LE(b + 20);
    h.xPelsPerMeter = LoadI32LE(b + 24);
    h.yPelsPerMeter = LoadI32LE(b + 28);
    h.clrUsed = LoadU32LE(b + 32);
    return 0;
}

uint32_t ReadBmpColourTable(CheckedReader& in, const BmpHeaders& h, RGBQUAD* palette, uint32_t* error) {
    *error = 0;
    const uint64_t announced = h.TableEntries();
    const uint32_t n = announced > 256 ? 256 : static_cast<uint32_t>(announced);
    if (n == 0) return 0;
    if (h.core) {
        uint8_t triples[3 * 256];
        if (!in.ReadExact(triples, 3 * n)) {
            *error = PX_ERR_READ;
            return 0;
        }
        for (uint32_t i = 0; i < n; ++i) {
            palette[i].rgbBlue = triples[3 * i];
            palette[i].rgbGreen = triples[3 * i + 1];
            palette[i].rgbRed = triples[3 * i + 2];
        }
        return n;
    }
    if (!in.ReadExact(palette, 4 * n)) {
        *error = PX_ERR_READ;
        return 0;
    }
    return n;
}

uint32_t PositionAtBmpRows(CheckedReader& in, const BmpHeaders& h) {
    const uint64_t n = in.Consumed();
    // With 256 colours n is 14 + 40 + 1024 = 1078, so a stored offset of 1038 continues here. The
    // 64-bit sum cannot wrap.
    if (h.offBits == 0 || h.offBits + 40ull == n) return 0;
    if (h.offBits > 0x7FFFFFFFu || !in.IO().Seek(static_cast<int32_t>(h.offBits), CPXIO::kSeekStart))
        return PX_ERR_READ;
    return 0;
}

bool BmpFileRowBytes(uint32_t width, uint32_t bits, uint32_t* out) {
    // Five pixels at 24 bits: (120 + 31) / 32 = 4 words, so 16 bytes.
    const uint64_t bytes = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
    if (!FitsResultBlock(bytes)) return false;
    *out = static_cast<uint32_t>(bytes);
    return true;
}

}  // namespace px
