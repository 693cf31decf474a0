/*
 * Builds an enciphered image file front to back, handing each piece to the caller's callback
 * through Put. Key, identifier, texts, tags, cipher mode and SetInfo must be in place before
 * WriteZevHeader, since nothing already written is revisited. Header, palette and tags go out in
 * ECB through PutEcb, while rows are deflated one by one and enciphered in the chosen mode.
 * StartRows depends on the size given to SetInfo and must precede the first WriteZevRow.
 */
#include "formats/zev/zev_writer.h"

#include <windows.h>

#include <cstring>
#include <new>

#include "formats/checked_reader.h"
#include "formats/crypto/blowfish.h"

namespace px {

CZevmillWrite::CZevmillWrite() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    day_ = static_cast<uint8_t>(now.wDay);
    month_ = static_cast<uint8_t>(now.wMonth);
    year_ = static_cast<uint16_t>(now.wYear);
}

CZevmillWrite::~CZevmillWrite() {
    if (zsReady_) deflateEnd(&zs_);
}

void CZevmillWrite::SetTexts(const char* text1, const char* text2) {
    // Both fields are cleared first, so a NULL text becomes empty and no remains of a longer
    // earlier text reach the file.
    std::memset(text1_, 0, sizeof text1_);
    std::memset(text2_, 0, sizeof text2_);
    if (text1) std::strncpy(text1_, text1, kZevTextBytes);
    if (text2) std::strncpy(text2_, text2, kZevTextBytes);
}

// The data is kept at its true length; padding is added only when the header is written. id is
// copied as 4 bytes, terminated or not.
uint32_t CZevmillWrite::AddTag(const char id[4], const uint8_t* data, uint32_t length) {
    try {
        Tag t;
        std::memcpy(t.id, id, 4);
        t.data.assign(data, data + length);
        tags_.push_back(std::move(t));
    } catch (const std::bad_alloc&) {
        return kZevNoMemory;
    }
    return kZevOk;
}

uint32_t CZevmillWrite::SetInfo(uint32_t width, uint32_t height, uint32_t pixelType, uint32_t paletteCount,
                                const uint8_t* paletteRgbx) {
    if (pixelType < kZevPixelIndex || pixelType > kZevPixelRgb) return kZevBadArg;
    // The header holds 16-bit sizes; an empty image has no rows to read back.
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF) return kZevBadArg;
    width_ = static_cast<uint16_t>(width);
    height_ = static_cast<uint16_t>(height);
    pixelType_ = static_cast<uint16_t>(pixelType);
    paletteCount_ = 0;
    std::memset(palette_, 0, sizeof palette_);
    if (pixelType == kZevPixelIndex) {
        if (!paletteRgbx) return kZevBadArg;
        if (paletteCount > kZevMaxPalette) paletteCount = kZevMaxPalette;
        std::memcpy(palette_, paletteRgbx, 4 * paletteCount);
        // An even count fills whole 8-byte cipher blocks: 5 entries become 6, or 24 bytes. The
        // limit of kZevMaxPalette is applied before this step.
        if (paletteCount & 1) ++paletteCount;  // the added entry stays zero
        paletteCount_ = static_cast<uint16_t>(paletteCount);
    }
    return kZevOk;
}

bool CZevmillWrite::Put(const void* data, uint32_t n) {
    if (!write_ || !write_(data, n, user_)) return false;
    written_ += n;
    return true;
}

// The buffer is overwritten with ciphertext, so callers pass scratch copies, and n must be a
// multiple of 8.
uint32_t CZevmillWrite::PutEcb(uint8_t* data, uint32_t n) {
    BlowfishEcbEncrypt(data, n, key_);
    return Put(data, n) ? kZevOk : kZevWrite;
}

uint32_t CZevmillWrite::WriteMagicAndId() {
    if (!Put("ZEV", kZevMagicBytes) || !Put(id_.bytes, kZevIdBytes)) return kZevWrite;
    return kZevOk;
}

uint32_t CZevmillWrite::WriteZevHeader() {
    const uint32_t paletteBytes = pixelType_ == kZevPixelIndex ? 4u * paletteCount_ : 0u;
    uint64_t block = kZevHeaderBytes + paletteBytes;
    // Each tag costs an 8-byte head plus its padded data: 13 bytes count as 8 + 16 = 24. The total
    // is known before the first Put, so a set that is too large fails with nothing written.
    for (const Tag& t : tags_) block += 8 + ((static_cast<uint64_t>(t.data.size()) + 7) & ~7ull);
    // The block size is stored in 16 bits: a larger tag set would make a
    // file whose tags and rows cannot be found again.
    if (block > kZevMaxHeaderBlock) return kZevBadArg;

    uint8_t h[kZevHeaderBytes] = {};
    StoreU16LE(h + 0, static_cast<uint32_t>(block));
    StoreU16LE(h + 2, width_);
    StoreU16LE(h + 4, height_);
    StoreU16LE(h + 6, pixelType_);
    StoreU16LE(h + 8, pixelType_ == kZevPixelIndex ? paletteCount_ : 0);
    // The reader takes its row cipher mode from this byte, so it must equal the mode that
    // WriteZevRow uses.
    h[10] = static_cast<uint8_t>(cipherMode_ >= 2 && cipherMode_ <= kZevMaxCipherMode ? cipherMode_ : 1);
    h[11] = 0;
    h[12] = day_;
    h[13] = month_;
    StoreU16LE(h + 14, year_);
    std::memcpy(h + 16, text1_, kZevTextBytes);
    std::memcpy(h + 48, text2_, kZevTextBytes);
    if (uint32_t e = PutEcb(h, sizeof h)) return e;

    if (paletteBytes) {
        uint8_t pal[kZevMaxPalette * 4];
        std::memcpy(pal, palette_, paletteBytes);
        if (uint32_t e = PutEcb(pal, paletteBytes)) return e;
    }
    for (const Tag& t : tags_) {
        // Only the padded length is stored. A tag of 13 bytes is read back as 16, the last three
        // zero.
        const uint32_t n = RoundUpTo8(static_cast<uint32_t>(t.data.size()));
        uint8_t head[8];
        std::memcpy(head, t.id, 4);
        StoreU32LE(head + 4, n);
        // The body is allocated before the head is written, so running out of memory cannot leave
        // a head without its data.
        std::vector<uint8_t> body;
        try {
            body.assign(n, 0);
        } catch (const std::bad_alloc&) {
            return kZevNoMemory;
        }
        if (!t.data.empty()) std::memcpy(body.data(), t.data.data(), t.data.size());
        if (uint32_t e = PutEcb(head, 8)) return e;
        if (n) {
            if (uint32_t e = PutEcb(body.data(), n)) return e;
        }
    }
    return kZevOk;
}

uint32_t CZevmillWrite::StartRows() {
    rowBytes_ = static_cast<uint32_t>(width_) * pixelType_;
    bufferBytes_ = ZevRowBufferBytes(rowBytes_);
    try {
        buffer_.assign(bufferBytes_, 0);
    } catch (const std::bad_alloc&) {
        return kZevNoMemory;
    }
    if (zsReady_) deflateEnd(&zs_);
    zs_ = z_stream{};
    // 15 window bits select the zlib wrapper that the reader's plain inflateInit expects.
    if (deflateInit2(&zs_, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return kZevBadArg;
    zsReady_ = true;
    rowsWritten_ = 0;
    return kZevOk;
}

// rowIndex is only range-checked and does not position anything: records land in call order, so
// rows must be given in the order they are to be read.
uint32_t CZevmillWrite::WriteZevRow(uint32_t rowIndex, const uint8_t* pixels) {
    if (!zsReady_ || !pixels) return kZevBadArg;
    if (rowIndex >= height_ || rowsWritten_ >= height_) return kZevBadArg;
    zs_.next_in = const_cast<Bytef*>(pixels);
    zs_.avail_in = rowBytes_;
    zs_.next_out = buffer_.data();
    zs_.avail_out = bufferBytes_;
    const int z = deflate(&zs_, Z_FINISH);
    const uint32_t c = bufferBytes_ - zs_.avail_out;
    // Resetting makes each row a stream of its own, which the reader can inflate without the rows
    // before it.
    deflateReset(&zs_);
    if (z != Z_STREAM_END) return kZevDeflate;
    // Rounds up to whole cipher blocks: 45 compressed bytes give p = 48 and three bytes of
    // padding.
    const uint32_t p = RoundUpTo8(c);
    if (c > bufferBytes_ || p > bufferBytes_) return kZevWrite;
    // Without this the padding would carry leftovers of an earlier row into the file.
    std::memset(buffer_.data() + c, 0, p - c);
    uint8_t pair[8];
    StoreU32LE(pair, c);
    StoreU32LE(pair + 4, p);
    EncryptZevData(cipherMode_, pair, 8, key_);
    if (!Put(pair, 8)) return kZevWrite;
    EncryptZevData(cipherMode_, buffer_.data(), p, key_);
    if (!Put(buffer_.data(), p)) return kZevWrite;
    ++rowsWritten_;
    return kZevOk;
}

// Writes nothing, as the format has no trailer, and does not compare the rows given with the
// height; supplying them all is up to the caller.
uint32_t CZevmillWrite::Finish() {
    if (zsReady_) {
        deflateEnd(&zs_);
        zsReady_ = false;
    }
    std::vector<uint8_t>().swap(buffer_);
    return kZevOk;
}

}  // namespace px
