// CPXQORRead: reads one QOR file through a read callback: magic, version,
// size, palette and texts, then the pixel rows strip by strip. Every length
// from the file is checked against its record and the image before use, and
// data of untrusted length is read as it arrives rather than allocated
// up front.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <vector>

#include "formats/crypto/block_key.h"
#include "formats/crypto/sapphire_cipher.h"
#include "formats/qor/qor_format.h"

namespace px {

// Reads exactly n bytes into data, or skips n bytes when data is NULL.
using QorReadFn = bool (*)(void* data, uint32_t n, void* user);

class CPXQORRead {
public:
    CPXQORRead() = default;
    CPXQORRead(const CPXQORRead&) = delete;
    CPXQORRead& operator=(const CPXQORRead&) = delete;
    ~CPXQORRead();

    void SetReadCallback(QorReadFn fn, void* user) {
        read_ = fn;
        user_ = user;
    }
    uint32_t ReadQorMagic();
    bool IsProtected() const { return protected_; }
    uint32_t SetPassword(const char* password);
    uint32_t ReadQorVersion();
    // Records 101, 104, 102 and the 105 entries.
    uint32_t ReadQorInfo();
    uint32_t SetOutputDepth(uint32_t bytesPerPixel);
    uint32_t StartRead();
    // The next row at the output depth (width x output bytes).
    uint32_t ReadQorLine(uint8_t* destination);

    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    uint32_t BytesPerPixel() const { return bytesPerPixel_; }
    uint32_t PaletteCount() const { return paletteCount_; }
    const uint8_t* Palette() const { return palette_; }  // 256 entries, blue, green, red, alpha
    const std::vector<std::vector<uint8_t>>& Texts() const { return texts_; }
    uint32_t RowsRead() const { return rowsRead_; }

private:
    bool Get(void* data, uint32_t n) { return n == 0 || (read_ && read_(data, n, user_)); }
    // Reads n bytes into out as they arrive, in pieces, so that a length
    // the file does not hold costs no more memory than the file.
    uint32_t GetGrowing(std::vector<uint8_t>& out, uint32_t n);
    void Decipher(uint8_t* data, uint32_t n) const;
    // Header of a record: its tag must be expectedTag (any tag when 0).
    uint32_t ReadRecordHeader(uint32_t expectedTag, uint32_t* length);
    uint32_t ReadQorRecord(uint32_t tag, uint32_t length, uint8_t* buffer);

    uint16_t bytesPerPixel_ = 0, width_ = 0, height_ = 0, paletteCount_ = 0;
    uint8_t palette_[kQorMaxPalette * 4] = {};
    uint32_t outputBytes_ = 0;
    QorReadFn read_ = nullptr;
    void* user_ = nullptr;
    std::vector<uint8_t> compressed_;
    std::vector<uint8_t> strip_;
    std::vector<std::vector<uint8_t>> texts_;
    CPXSapphireCipher stripCipher_;
    bool cipherReady_ = false;
    z_stream zs_{};
    bool zsReady_ = false;
    uint32_t rowsLeftInStrip_ = 0;
    uint32_t stripRow_ = 0;
    uint32_t rowsRead_ = 0;
    QorKey key_;
    bool protected_ = false;
};

}  // namespace px
