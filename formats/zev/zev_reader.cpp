/*
 * Reads an enciphered image strictly forward, with the file's bytes all coming through Get and so
 * through the caller's callback. The key and the callback must be set first; then come
 * ReadMagicAndId, ReadZevHeader, StartRows, one ReadZevRow per image row, and Finish. The header
 * step fills header_, from which the later steps take the row size and the row cipher mode.
 * ZevRowToRGB stands apart and turns a delivered row into RGB bytes.
 */
#include "formats/zev/zev_reader.h"

#include <cstring>
#include <new>

#include "formats/checked_reader.h"
#include "formats/crypto/blowfish.h"

namespace px {

CZevmillRead::~CZevmillRead() {
    if (zsReady_) inflateEnd(&zs_);
}

bool CZevmillRead::Get(void* data, uint32_t n) {
    // A zero length succeeds without the callback, so an empty tag or palette needs no case of its
    // own.
    if (n == 0) return true;
    if (!read_ || !read_(data, n, user_)) return false;
    readCount_ += n;
    return true;
}

uint32_t CZevmillRead::ReadMagicAndId() {
    uint8_t magic[kZevMagicBytes];
    if (!Get(magic, sizeof magic)) return kZevRead;
    if (std::memcmp(magic, "ZEV", kZevMagicBytes) != 0) return kZevNotZev;
    if (!Get(id_.bytes, kZevIdBytes)) return kZevRead;
    return kZevOk;
}

uint32_t CZevmillRead::ReadZevHeader() {
    uint8_t h[kZevHeaderBytes];
    if (!Get(h, sizeof h)) return kZevRead;
    // The fields can be read only after this. A wrong key turns them into noise, which the range
    // checks below will usually refuse.
    BlowfishEcbDecrypt(h, sizeof h, key_);
    header_.blockSize = LoadU16LE(h + 0);
    header_.width = LoadU16LE(h + 2);
    header_.height = LoadU16LE(h + 4);
    header_.pixelType = LoadU16LE(h + 6);
    header_.paletteCount = LoadU16LE(h + 8);
    header_.cipherMode = h[10];
    header_.reserved = h[11];
    header_.day = h[12];
    header_.month = h[13];
    header_.year = LoadU16LE(h + 14);
    if (header_.cipherMode < kZevMinCipherMode || header_.cipherMode > kZevMaxCipherMode) return kZevBadHeader;
    if (header_.pixelType < kZevPixelIndex || header_.pixelType > kZevPixelRgb) return kZevBadHeader;
    // An image without pixels has no rows to deliver.
    if (header_.width == 0 || header_.height == 0) return kZevBadHeader;
    std::memcpy(text1_, h + 16, kZevTextBytes);
    std::memcpy(text2_, h + 48, kZevTextBytes);
    // A text may fill its whole field in the file, so the terminator goes in the extra byte behind
    // it.
    text1_[kZevTextBytes] = text2_[kZevTextBytes] = 0;

    uint32_t paletteBytes = 0;
    if (header_.pixelType == kZevPixelIndex) {
        // The palette holds 256 entries: a larger count is a damaged header.
        if (header_.paletteCount > kZevMaxPalette) return kZevBadHeader;
        // An entry takes 4 bytes and a cipher block 8, so only an even count can be deciphered: 3
        // entries would be 12 bytes. The writer rounds its count up for this.
        if (header_.paletteCount & 1) return kZevRead;
        paletteBytes = 4 * header_.paletteCount;
        if (!Get(palette_, paletteBytes)) return kZevRead;
        BlowfishEcbDecrypt(palette_, paletteBytes, key_);
    } else {
        header_.paletteCount = 0;
    }

    // Tags are whatever the block holds beyond header and palette. Comparing before subtracting
    // keeps the unsigned rest from wrapping when blockSize is small; such a file simply has no
    // tags.
    if (header_.blockSize > kZevHeaderBytes + paletteBytes) {
        uint32_t rest = header_.blockSize - kZevHeaderBytes - paletteBytes;
        if (rest % 8) return kZevRead;
        while (rest >= 8) {
            uint8_t head[8];
            if (!Get(head, 8)) return kZevRead;
            BlowfishEcbDecrypt(head, 8, key_);
            // The head is taken off before n is tested, so n is held against the bytes that really
            // follow it. With rest at 24, 16 remain: a length of 16 passes and 24 is refused.
            rest -= 8;
            const uint32_t n = LoadU32LE(head + 4);
            // A tag lies inside the header block.
            if (n % 8 || n > rest) return kZevRead;
            ZevTag tag;
            std::memcpy(tag.id, head, 4);
            try {
                tag.data.resize(n);
            } catch (const std::bad_alloc&) {
                return kZevNoMemory;
            }
            if (!Get(tag.data.data(), n)) return kZevRead;
            BlowfishEcbDecrypt(tag.data.data(), n, key_);
            try {
                tags_.push_back(std::move(tag));
            } catch (const std::bad_alloc&) {
                return kZevNoMemory;
            }
            rest -= n;
        }
    }
    return kZevOk;
}

// The four values are stored before a missing palette is reported, so a caller can learn the count
// from a first call that returns kZevBadArg. paletteRgbx needs room for 4 bytes per entry.
uint32_t CZevmillRead::GetInfo(uint32_t* width, uint32_t* height, uint32_t* pixelType, uint32_t* paletteCount,
                               uint8_t* paletteRgbx) const {
    if (width) *width = header_.width;
    if (height) *height = header_.height;
    if (pixelType) *pixelType = header_.pixelType;
    if (paletteCount) *paletteCount = header_.paletteCount;
    if (header_.pixelType == kZevPixelIndex) {
        if (!paletteRgbx) return kZevBadArg;
        std::memcpy(paletteRgbx, palette_, 4 * header_.paletteCount);
    }
    return kZevOk;
}

uint32_t CZevmillRead::StartRows() {
    if (zsReady_) inflateEnd(&zs_);
    zs_ = z_stream{};
    if (inflateInit(&zs_) != Z_OK) return kZevInflate;
    zsReady_ = true;
    // The pixel type doubles as the bytes per pixel: 100 pixels of type 3 make a row of 300 bytes.
    rowBytes_ = header_.width * header_.pixelType;
    bufferBytes_ = ZevRowBufferBytes(rowBytes_);
    try {
        buffer_.assign(bufferBytes_, 0);
    } catch (const std::bad_alloc&) {
        return kZevNoMemory;
    }
    return kZevOk;
}

// A record is a pair of lengths, c compressed and p padded, followed by p bytes. Pair and body are
// deciphered in separate calls because the writer enciphers them that way.
uint32_t CZevmillRead::ReadZevRow(uint8_t* out, uint32_t* produced) {
    if (!zsReady_ || !out) return kZevBadArg;
    uint8_t pair[8];
    if (!Get(pair, 8)) return kZevRead;
    DecryptZevData(header_.cipherMode, pair, 8, key_);
    const uint32_t c = LoadU32LE(pair);
    const uint32_t p = LoadU32LE(pair + 4);
    // The compressed bytes lie within the padded record, which fits the buffer.
    if (p > bufferBytes_ || c > p) return kZevRead;
    if (!Get(buffer_.data(), p)) return kZevRead;
    DecryptZevData(header_.cipherMode, buffer_.data(), p, key_);
    zs_.next_in = buffer_.data();
    // zlib sees only the c real bytes; the padding behind them is not part of the stream.
    zs_.avail_in = c;
    zs_.next_out = out;
    zs_.avail_out = rowBytes_;
    // Each row is a complete zlib stream, so one call must finish it. A stream that holds more
    // than rowBytes_ runs out of output space and does not reach Z_STREAM_END.
    const int z = inflate(&zs_, Z_FINISH);
    const uint32_t n = rowBytes_ - zs_.avail_out;
    // Reset comes before the result is judged, so the next record starts a fresh stream even after
    // a failed row.
    inflateReset(&zs_);
    if (z != Z_STREAM_END) return kZevInflate;
    // A short row would leave the rest of the caller's row undefined.
    if (n != rowBytes_) return kZevInflate;
    if (produced) *produced = n;
    return kZevOk;
}

uint32_t CZevmillRead::Finish() {
    if (zsReady_) {
        inflateEnd(&zs_);
        zsReady_ = false;
    }
    // Swapping with an empty vector gives the memory back, which clear() would not promise.
    std::vector<uint8_t>().swap(buffer_);
    return kZevOk;
}

uint32_t ZevRowToRGB(const uint8_t* source, uint8_t* destination, uint32_t width, uint32_t pixelType,
                     const uint8_t* paletteRgbx) {
    switch (pixelType) {
        case kZevPixelRgb:
            std::memcpy(destination, source, 3 * static_cast<size_t>(width));
            return kZevOk;
        case kZevPixelIndex:
            for (uint32_t x = 0; x < width; ++x) {
                // The index is not checked here, so the palette must span 256 entries of 4 bytes
                // whatever count the file gave.
                const uint8_t* e = paletteRgbx + 4 * source[x];
                destination[0] = e[0];
                destination[1] = e[1];
                destination[2] = e[2];
                destination += 3;
            }
            return kZevOk;
        case kZevPixel555:
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t v = LoadU16LE(source + 2 * x);
                // Red sits in the high bits. A 5-bit value of 31 becomes 255 and 0 becomes 7, so
                // stored black comes out as 7, 7, 7.
                destination[0] = static_cast<uint8_t>(((v >> 10) & 31) * 8 + 7);
                destination[1] = static_cast<uint8_t>(((v >> 5) & 31) * 8 + 7);
                destination[2] = static_cast<uint8_t>((v & 31) * 8 + 7);
                destination += 3;
            }
            return kZevOk;
        default:
            return kZevBadArg;
    }
}

}  // namespace px
