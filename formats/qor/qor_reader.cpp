/*
 * Reads a QOR file as a sequence of tagged records and delivers its pixels row by row, holding one
 * inflated strip at a time. The calls build on each other: magic, password, version, info, output
 * depth, StartRead, then one ReadQorLine per row. Record headers and small bodies are each
 * deciphered from a fresh cipher state, while strip data runs through one continuing cipher, so
 * strips must be read in file order.
 */
#include "formats/qor/qor_reader.h"

#include <cstring>
#include <new>

#include "formats/checked_reader.h"

namespace px {

namespace {

constexpr uint32_t kReadPiece = 1u << 20;

}  // namespace

CPXQORRead::~CPXQORRead() {
    if (zsReady_) inflateEnd(&zs_);
}

// Grows the buffer as data arrives instead of trusting n, so a false length fails at the end of
// the source before the full amount is allocated. For n = 2500000 the pieces are 1048576, 1048576
// and 402848 bytes.
uint32_t CPXQORRead::GetGrowing(std::vector<uint8_t>& out, uint32_t n) {
    out.clear();
    try {
        while (out.size() < n) {
            const size_t at = out.size();
            const uint32_t piece = n - at < kReadPiece ? static_cast<uint32_t>(n - at) : kReadPiece;
            out.resize(at + piece);
            if (!Get(out.data() + at, piece)) return kQorRead;
        }
    } catch (const std::bad_alloc&) {
        return kQorNoMemory;
    }
    return kQorOk;
}

// Starts a new cipher on each call, so a header and its body must be deciphered separately, each
// over its exact length. Without a key the bytes stay as they are.
void CPXQORRead::Decipher(uint8_t* data, uint32_t n) const {
    if (!key_.set || n == 0) return;
    CPXSapphireCipher c;
    c.Initialize(key_.key, sizeof key_.key);
    c.DecryptBuffer(data, n);
}

uint32_t CPXQORRead::ReadQorMagic() {
    uint8_t m[4];
    if (!Get(m, 4)) return kQorRead;
    if (std::memcmp(m, "QORU", 4) == 0) {
        protected_ = false;
    } else if (std::memcmp(m, "QOR", 3) == 0 && m[3] == 1) {
        protected_ = true;
    } else {
        return kQorBadRecord;
    }
    return kQorOk;
}

// Accepts any password; a wrong one typically shows up at the next record, as a tag that doesn't
// match. cipherReady_ is also set without a key, because ReadQorLine requires it for unprotected
// files too.
uint32_t CPXQORRead::SetPassword(const char* password) {
    key_.SetFromPassword(password);
    if (key_.set) stripCipher_.Initialize(key_.key, sizeof key_.key);
    cipherReady_ = true;
    return kQorOk;
}

uint32_t CPXQORRead::ReadRecordHeader(uint32_t expectedTag, uint32_t* length) {
    uint8_t h[kQorRecordHeaderBytes];
    if (!Get(h, sizeof h)) return kQorRead;
    Decipher(h, sizeof h);
    // The tag is in bytes 1 and 2, the length in bytes 3 to 6; byte 0 is not looked at. An
    // expected tag of 0 accepts any record.
    if (expectedTag && LoadU16LE(h + 1) != expectedTag) return kQorBadRecord;
    *length = LoadU32LE(h + 3);
    return kQorOk;
}

uint32_t CPXQORRead::ReadQorRecord(uint32_t tag, uint32_t length, uint8_t* buffer) {
    uint32_t n = 0;
    if (uint32_t e = ReadRecordHeader(tag, &n)) return e;
    // The exact match is what keeps the read within the caller's fixed buffer.
    if (n != length) return kQorBadRecord;
    if (!Get(buffer, n)) return kQorRead;
    Decipher(buffer, n);
    return kQorOk;
}

uint32_t CPXQORRead::ReadQorVersion() {
    uint8_t v[2];
    if (uint32_t e = ReadQorRecord(kQorTagVersion, 2, v)) return e;
    return LoadU16LE(v) == 1 ? kQorOk : kQorBadVersion;
}

uint32_t CPXQORRead::ReadQorInfo() {
    uint8_t info[8];
    if (uint32_t e = ReadQorRecord(kQorTagInfo, 8, info)) return e;
    width_ = LoadU16LE(info);
    height_ = LoadU16LE(info + 2);
    bytesPerPixel_ = LoadU16LE(info + 4);
    paletteCount_ = LoadU16LE(info + 6);
    if (bytesPerPixel_ < 1 || bytesPerPixel_ > 4) return kQorBadRecord;
    if (width_ == 0 || height_ == 0) return kQorBadRecord;
    // The palette holds 256 entries.
    if (paletteCount_ > kQorMaxPalette) return kQorBadRecord;
    std::memset(palette_, 0, sizeof palette_);
    // The palette record is expected in every file, with length 0 unless pixels are indexed; 16
    // entries make 64 bytes.
    const uint32_t paletteBytes = bytesPerPixel_ == 1 ? 4u * paletteCount_ : 0u;
    if (uint32_t e = ReadQorRecord(kQorTagPalette, paletteBytes, palette_)) return e;
    uint8_t count[2];
    if (uint32_t e = ReadQorRecord(kQorTagTextCount, 2, count)) return e;
    const uint32_t n = LoadU16LE(count);
    texts_.clear();
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t length = 0;
        if (uint32_t e = ReadRecordHeader(0, &length)) return e;
        std::vector<uint8_t> text;
        if (uint32_t e = GetGrowing(text, length)) return e;
        Decipher(text.data(), length);
        try {
            texts_.push_back(std::move(text));
        } catch (const std::bad_alloc&) {
            return kQorNoMemory;
        }
    }
    return kQorOk;
}

uint32_t CPXQORRead::SetOutputDepth(uint32_t bytesPerPixel) {
    if (bytesPerPixel < 1 || bytesPerPixel > 4) return kQorBadArg;
    // Compares with the stored depth, so ReadQorInfo must have run. Indices can be delivered only
    // from an indexed file.
    if (bytesPerPixel == 1 && bytesPerPixel_ >= 2) return kQorBadArg;
    outputBytes_ = bytesPerPixel;
    return kQorOk;
}

uint32_t CPXQORRead::StartRead() {
    uint32_t length = 0;
    if (uint32_t e = ReadRecordHeader(kQorTagPixels, &length)) return e == kQorRead ? kQorRead : kQorBadRecord;
    // The body is skipped without deciphering, since nothing in it is used.
    if (!Get(nullptr, length)) return kQorRead;
    // A repeated start has to release the previous inflate state before zs_ is overwritten.
    if (zsReady_) inflateEnd(&zs_);
    zs_ = z_stream{};
    const int z = inflateInit(&zs_);
    if (z == Z_MEM_ERROR) return kQorNoMemory;
    if (z != Z_OK) return kQorInflate;
    zsReady_ = true;
    rowsLeftInStrip_ = 0;
    rowsRead_ = 0;
    return kQorOk;
}

uint32_t CPXQORRead::ReadQorLine(uint8_t* destination) {
    if (!cipherReady_ || !zsReady_) return kQorNotReading;
    if (rowsRead_ >= height_) return kQorRowCount;
    const uint32_t rowBytes = static_cast<uint32_t>(width_) * bytesPerPixel_;
    if (rowsLeftInStrip_ == 0) {
        uint8_t rec[8];
        if (uint32_t e = ReadQorRecord(kQorTagStrip, 8, rec)) return e;
        const uint32_t c = LoadU32LE(rec);
        const uint32_t rows = LoadU16LE(rec + 4);
        const uint32_t flags = LoadU16LE(rec + 6);
        if (rows == 0) return kQorNotReading;
        // A strip holds no more rows than the image has left, and its
        // compressed data is no longer than zlib makes of such a strip.
        if (rows > height_ - rowsRead_) return kQorBadRecord;
        const uint64_t stripBytes = static_cast<uint64_t>(rows) * rowBytes;
        // The strip size plus one spare byte must fit zlib's 32-bit output counter.
        if (stripBytes + 1 > 0xFFFFFFFFu) return kQorNoMemory;
        if (c > compressBound(static_cast<uLong>(stripBytes)) + 64) return kQorBadRecord;
        if (uint32_t e = GetGrowing(compressed_, c)) return e;
        // Continues from where the previous strip left the cipher; skipping a strip would garble
        // those after it.
        if (key_.set) stripCipher_.DecryptBuffer(compressed_.data(), c);
        try {
            if (strip_.size() < stripBytes + 1) strip_.resize(static_cast<size_t>(stripBytes + 1));
        } catch (const std::bad_alloc&) {
            return kQorNoMemory;
        }
        zs_.next_in = compressed_.data();
        zs_.avail_in = c;
        zs_.next_out = strip_.data();
        // The spare byte exposes a strip that inflates to more than its rows need: produced then
        // differs from stripBytes.
        zs_.avail_out = static_cast<uInt>(stripBytes + 1);
        const int z = inflate(&zs_, Z_FINISH);
        const uint64_t produced = stripBytes + 1 - zs_.avail_out;
        inflateReset(&zs_);
        // A strip that does not inflate to its end, or to another size,
        // holds no rows that could be trusted.
        if (z != Z_STREAM_END || produced != stripBytes) return kQorInflate;
        UnfilterQorStrip(strip_.data(), rows, rowBytes, bytesPerPixel_, flags);
        rowsLeftInStrip_ = rows;
        stripRow_ = 0;
    }
    const uint8_t* row = strip_.data() + static_cast<size_t>(stripRow_) * rowBytes;
    // The counters move only after a successful conversion, so a failed one does not use up the
    // row.
    if (uint32_t e = ConvertQorRow(row, destination, width_, bytesPerPixel_, outputBytes_, palette_)) return e;
    ++stripRow_;
    --rowsLeftInStrip_;
    ++rowsRead_;
    return kQorOk;
}

}  // namespace px
