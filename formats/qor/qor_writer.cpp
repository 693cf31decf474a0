/*
 * Turns image rows into a stream of tagged records, handing bytes to the callback as soon as a
 * record or strip is complete. SetPassword and SetInfo come before WriteQorHeader, because the
 * magic, the records and the palette depend on what they store; then come the texts, StartStrips,
 * one WriteQorLine per row, and Finish. Rows collect in strip_ and pass through filter, deflate
 * and cipher in FlushQorStrip. rowsBuffered_ and rowsWritten_ together tell how much of the height
 * has been supplied.
 */
#include "formats/qor/qor_writer.h"

#include <cstring>
#include <new>

#include "core/random.h"
#include "formats/checked_reader.h"

namespace px {

// Covers a writer dropped before Finish, which otherwise ends the deflate stream and clears
// zsReady_.
CPXQORWrite::~CPXQORWrite() {
    if (zsReady_) deflateEnd(&zs_);
}

bool CPXQORWrite::Put(const void* data, uint32_t n) { return n == 0 || (write_ && write_(data, n, user_)); }

// Must run even for an unprotected file: StartStrips and WriteQorLine refuse to work until
// cipherReady_ is set.
uint32_t CPXQORWrite::SetPassword(const char* password) {
    key_.SetFromPassword(password);
    if (key_.set) stripCipher_.Initialize(key_.key, sizeof key_.key);
    cipherReady_ = true;
    return kQorOk;
}

uint32_t CPXQORWrite::SetInfo(uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t paletteCount,
                              const uint8_t* paletteBgra) {
    if (bytesPerPixel < 1 || bytesPerPixel > 4) return kQorBadArg;
    // The record holds 16-bit sizes; the palette 256 entries.
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF) return kQorBadArg;
    if (paletteCount > kQorMaxPalette) return kQorBadArg;
    if (bytesPerPixel == 1 && paletteCount > 0 && !paletteBgra) return kQorBadArg;
    width_ = static_cast<uint16_t>(width);
    height_ = static_cast<uint16_t>(height);
    bytesPerPixel_ = static_cast<uint16_t>(bytesPerPixel);
    paletteCount_ = static_cast<uint16_t>(paletteCount);
    // Clearing first leaves zeros in every entry past paletteCount, and in all of them when no
    // palette is given.
    std::memset(palette_, 0, sizeof palette_);
    if (paletteBgra && paletteCount) std::memcpy(palette_, paletteBgra, 4 * paletteCount);
    return kQorOk;
}

uint32_t CPXQORWrite::SetFilters(uint32_t flags) {
    if (flags > 8) return kQorBadFilters;
    filters_ = flags;
    return kQorOk;
}

uint32_t CPXQORWrite::WriteQorRecord(uint32_t tag, const uint8_t* data, uint32_t length) {
    uint8_t h[kQorRecordHeaderBytes];
    h[0] = static_cast<uint8_t>(Rand() & 255);
    StoreU16LE(h + 1, tag);
    StoreU32LE(h + 3, length);
    // Header and body each get a cipher started afresh from the key, so neither depends on the
    // records before it.
    if (key_.set) {
        CPXSapphireCipher c;
        c.Initialize(key_.key, sizeof key_.key);
        c.EncryptBuffer(h, sizeof h);
    }
    if (!Put(h, sizeof h)) return kQorWrite;
    if (length == 0) return kQorOk;
    if (!key_.set) return Put(data, length) ? kQorOk : kQorWrite;
    // The caller's data is const, so it is enciphered in a copy.
    std::vector<uint8_t> copy;
    try {
        copy.assign(data, data + length);
    } catch (const std::bad_alloc&) {
        return kQorNoMemory;
    }
    CPXSapphireCipher c;
    c.Initialize(key_.key, sizeof key_.key);
    c.EncryptBuffer(copy.data(), length);
    return Put(copy.data(), length) ? kQorOk : kQorWrite;
}

uint32_t CPXQORWrite::WriteQorHeader() {
    if (!Put(key_.set ? "QOR\x01" : "QORU", 4)) return kQorWrite;
    uint8_t version[2];
    StoreU16LE(version, 1);
    if (uint32_t e = WriteQorRecord(kQorTagVersion, version, 2)) return e;
    uint8_t info[8];
    StoreU16LE(info, width_);
    StoreU16LE(info + 2, height_);
    StoreU16LE(info + 4, bytesPerPixel_);
    StoreU16LE(info + 6, paletteCount_);
    if (uint32_t e = WriteQorRecord(kQorTagInfo, info, 8)) return e;
    // Above one byte per pixel the palette record is still written, as a bare header of length 0,
    // so the record sequence stays the same.
    return WriteQorRecord(kQorTagPalette, palette_, bytesPerPixel_ == 1 ? 4u * paletteCount_ : 0u);
}

uint32_t CPXQORWrite::WriteQorTexts(const uint8_t* const* texts, const uint32_t* lengths, uint32_t count) {
    // The count record is 16 bits wide: more entries could not be found again.
    if (count > 0xFFFF || (count && (!texts || !lengths))) return kQorBadArg;
    // All entries are checked before the count record goes out, so a bad argument writes nothing.
    for (uint32_t i = 0; i < count; ++i)
        if (!texts[i] && lengths[i]) return kQorBadArg;
    uint8_t n[2];
    StoreU16LE(n, count);
    if (uint32_t e = WriteQorRecord(kQorTagTextCount, n, 2)) return e;
    for (uint32_t i = 0; i < count; ++i)
        if (uint32_t e = WriteQorRecord(kQorTagText, texts[i], lengths[i])) return e;
    return kQorOk;
}

uint32_t CPXQORWrite::StartStrips() {
    if (!cipherReady_) return kQorNotWriting;
    const uint8_t start = 0;
    if (uint32_t e = WriteQorRecord(kQorTagPixels, &start, 1)) return e;
    // A repeated call must release the earlier stream before zs_ is overwritten.
    if (zsReady_) deflateEnd(&zs_);
    zs_ = z_stream{};
    if (deflateInit2(&zs_, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return kQorDeflate;
    zsReady_ = true;
    // No strip is longer than the image.
    if (rowsPerStrip_ > height_) rowsPerStrip_ = height_;
    rowBytes_ = static_cast<uint32_t>(width_) * bytesPerPixel_;
    const uint64_t stripBytes = static_cast<uint64_t>(rowsPerStrip_) * rowBytes_;
    // Twice the raw size plus 100 leaves room for data that does not shrink, so one deflate call
    // can finish a strip: 10 raw bytes get 120. Keeping this within 32 bits also keeps n *
    // rowBytes_ in range later.
    const uint64_t compressedBytes = stripBytes * 2 + 100;
    if (compressedBytes > 0xFFFFFFFFu) return kQorNoMemory;
    try {
        strip_.assign(static_cast<size_t>(stripBytes), 0);
        compressed_.assign(static_cast<size_t>(compressedBytes), 0);
    } catch (const std::bad_alloc&) {
        return kQorNoMemory;
    }
    rowsBuffered_ = 0;
    rowsWritten_ = 0;
    started_ = true;
    return kQorOk;
}

uint32_t CPXQORWrite::FlushQorStrip() {
    uint32_t n = rowsBuffered_;
    if (n > height_ - rowsWritten_) n = height_ - rowsWritten_;
    if (n == 0) return kQorOk;
    const uint32_t used = filters_ & (kQorFilterSub | kQorFilterUp | kQorFilterPaeth);
    FilterQorStrip(strip_.data(), n, rowBytes_, bytesPerPixel_, used);
    zs_.next_in = strip_.data();
    zs_.avail_in = n * rowBytes_;
    zs_.next_out = compressed_.data();
    zs_.avail_out = static_cast<uInt>(compressed_.size());
    // Z_FINISH makes each strip a complete zlib stream, and the reset prepares zs_ for the next
    // one, also after a failure.
    const int z = deflate(&zs_, Z_FINISH);
    const uint32_t c = static_cast<uint32_t>(compressed_.size()) - zs_.avail_out;
    deflateReset(&zs_);
    if (z != Z_STREAM_END) return kQorDeflate;
    uint8_t rec[8];
    StoreU32LE(rec, c);
    StoreU16LE(rec + 4, n);
    StoreU16LE(rec + 6, used);
    if (uint32_t e = WriteQorRecord(kQorTagStrip, rec, 8)) return e;
    // Unlike the record ciphers, stripCipher_ is not restarted between strips, so strips have to
    // be enciphered in file order.
    if (key_.set) stripCipher_.EncryptBuffer(compressed_.data(), c);
    if (!Put(compressed_.data(), c)) return kQorWrite;
    rowsWritten_ += n;
    rowsBuffered_ = 0;
    return kQorOk;
}

uint32_t CPXQORWrite::WriteQorLine(const uint8_t* row) {
    if (!started_ || !cipherReady_) return kQorNotWriting;
    // A row past the height would be cut from its strip without a word.
    if (rowsWritten_ + rowsBuffered_ >= height_) return kQorRowCount;
    // A full strip is flushed only when another row arrives. With height 10 and 4 rows per strip,
    // rows 5 and 9 trigger flushes and Finish writes the last 2.
    if (rowsBuffered_ == rowsPerStrip_) {
        if (uint32_t e = FlushQorStrip()) return e;
    }
    std::memcpy(strip_.data() + static_cast<size_t>(rowsBuffered_) * rowBytes_, row, rowBytes_);
    ++rowsBuffered_;
    return kQorOk;
}

// The deflate stream is released even when the flush fails, and the flush error takes precedence
// over a row count mismatch.
uint32_t CPXQORWrite::Finish() {
    uint32_t e = kQorOk;
    if (started_) e = FlushQorStrip();
    if (zsReady_) {
        deflateEnd(&zs_);
        zsReady_ = false;
    }
    started_ = false;
    if (e) return e;
    return rowsWritten_ != height_ ? kQorRowCount : kQorOk;
}

}  // namespace px
