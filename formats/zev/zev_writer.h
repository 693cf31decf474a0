// CZevmillWrite: writes one ZEV file through a write callback: magic and
// identifier, the enciphered header, palette and tags, then one enciphered
// zlib record per row. Used once: construct, set up, header, rows, Finish.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/crypto/block_key.h"
#include "formats/zev/zev_format.h"
#include "formats/zev/zev_id.h"

namespace px {

// Writes all n bytes; false when it could not.
using ZevWriteFn = bool (*)(const void* data, uint32_t n, void* user);

class CZevmillWrite {
public:
    CZevmillWrite();
    CZevmillWrite(const CZevmillWrite&) = delete;
    CZevmillWrite& operator=(const CZevmillWrite&) = delete;
    virtual ~CZevmillWrite();

    CBlockKey& Key() { return key_; }
    CZevmillID& Id() { return id_; }
    // Each text is kept to at most 32 characters.
    void SetTexts(const char* text1, const char* text2);
    // A copy of the data; 1 when it cannot be kept.
    uint32_t AddTag(const char id[4], const uint8_t* data, uint32_t length);
    // 1..6; anything else is mode 1 (header and rows agree).
    void SetCipherMode(uint32_t mode) {
        cipherMode_ = mode >= kZevMinCipherMode && mode <= kZevMaxCipherMode ? mode : 1;
    }

    // 5 for a pixel type outside 1..3, a size that the header cannot hold,
    // or a palette image without a palette.
    uint32_t SetInfo(uint32_t width, uint32_t height, uint32_t pixelType, uint32_t paletteCount,
                     const uint8_t* paletteRgbx);
    void SetWriteCallback(ZevWriteFn fn, void* user) {
        write_ = fn;
        user_ = user;
    }

    uint32_t WriteMagicAndId();
    // Header, palette and tags; 5 when together they pass the 16-bit block
    // size (the file could not be read back).
    uint32_t WriteZevHeader();
    uint32_t StartRows();
    // Appends the next row (pixel type x width bytes); 5 once height rows
    // have been given.
    uint32_t WriteZevRow(uint32_t rowIndex, const uint8_t* pixels);
    uint32_t Finish();

    uint32_t Height() const { return height_; }
    uint32_t BytesWritten() const { return written_; }

private:
    struct Tag {
        char id[4];
        std::vector<uint8_t> data;
    };

    bool Put(const void* data, uint32_t n);
    uint32_t PutEcb(uint8_t* data, uint32_t n);  // enciphered in place, then written

    ZevWriteFn write_ = nullptr;
    void* user_ = nullptr;
    uint16_t width_ = 0, height_ = 0, pixelType_ = 0, paletteCount_ = 0;
    uint8_t day_ = 1, month_ = 1;
    uint16_t year_ = 1970;
    uint8_t palette_[kZevMaxPalette * 4] = {};
    char text1_[kZevTextBytes + 1] = {};
    char text2_[kZevTextBytes + 1] = {};
    uint32_t written_ = 0;
    uint32_t cipherMode_ = 1;
    CBlockKey key_;
    CZevmillID id_;
    z_stream zs_{};
    bool zsReady_ = false;
    uint32_t rowBytes_ = 0;
    uint32_t bufferBytes_ = 0;
    std::vector<uint8_t> buffer_;
    std::vector<Tag> tags_;
    uint32_t rowsWritten_ = 0;
};

}  // namespace px
