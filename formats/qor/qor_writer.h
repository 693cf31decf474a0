// CPXQORWrite: writes one QOR file through a write callback: magic, the
// records 100, 101, 104, 102 with its 105 entries and 103, then the pixel
// rows in filtered, deflated strips, each strip after its 106 record. With a
// password every record and the strip data are enciphered.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <vector>

#include "formats/crypto/block_key.h"
#include "formats/crypto/sapphire_cipher.h"
#include "formats/qor/qor_format.h"

namespace px {

using QorWriteFn = bool (*)(const void* data, uint32_t n, void* user);

class CPXQORWrite {
public:
    CPXQORWrite() = default;
    CPXQORWrite(const CPXQORWrite&) = delete;
    CPXQORWrite& operator=(const CPXQORWrite&) = delete;
    ~CPXQORWrite();

    void SetWriteCallback(QorWriteFn fn, void* user) {
        write_ = fn;
        user_ = user;
    }
    // An empty or NULL password writes an unprotected file.
    uint32_t SetPassword(const char* password);
    // width and height 1..65535, bytesPerPixel 1..4, at most 256 palette
    // entries of 4 bytes (blue, green, red, alpha).
    uint32_t SetInfo(uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t paletteCount,
                     const uint8_t* paletteBgra);
    void SetRowsPerStrip(uint32_t rows) { rowsPerStrip_ = rows ? rows : 1; }
    uint32_t SetFilters(uint32_t flags);

    uint32_t WriteQorHeader();
    // At most 65535 entries; a NULL entry needs a length of 0.
    uint32_t WriteQorTexts(const uint8_t* const* texts, const uint32_t* lengths, uint32_t count);
    uint32_t StartStrips();
    // kQorRowCount for a row beyond the height.
    uint32_t WriteQorLine(const uint8_t* row);
    // Flushes the last strip; kQorRowCount when the rows differ from the height.
    uint32_t Finish();

    uint32_t Height() const { return height_; }

private:
    bool Put(const void* data, uint32_t n);
    uint32_t WriteQorRecord(uint32_t tag, const uint8_t* data, uint32_t length);
    uint32_t FlushQorStrip();

    uint16_t bytesPerPixel_ = 0, width_ = 0, height_ = 0, paletteCount_ = 0;
    uint8_t palette_[kQorMaxPalette * 4] = {};
    QorWriteFn write_ = nullptr;
    void* user_ = nullptr;
    z_stream zs_{};
    bool zsReady_ = false;
    std::vector<uint8_t> compressed_;
    std::vector<uint8_t> strip_;
    QorKey key_;
    CPXSapphireCipher stripCipher_;
    bool cipherReady_ = false;  // SetPassword ran
    uint32_t rowsBuffered_ = 0;
    uint32_t rowsWritten_ = 0;
    uint32_t rowsPerStrip_ = kQorDefaultRowsPerStrip;
    uint32_t filters_ = 0;
    uint32_t rowBytes_ = 0;
    bool started_ = false;
};

}  // namespace px
