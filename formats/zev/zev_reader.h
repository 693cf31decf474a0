// CZevmillRead: reads one ZEV file through a read callback: magic and
// identifier, the header with palette and tags, then one row record per
// call. Every length from the file is checked against what its block holds.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/crypto/block_key.h"
#include "formats/zev/zev_format.h"
#include "formats/zev/zev_id.h"

namespace px {

// Reads exactly n bytes; false when it could not.
using ZevReadFn = bool (*)(void* data, uint32_t n, void* user);

struct ZevHeaderInfo {
    uint32_t blockSize = 0;
    uint32_t cipherMode = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pixelType = 0;
    uint32_t paletteCount = 0;
    uint32_t day = 0, month = 0, year = 0;
    uint32_t reserved = 0;
};

struct ZevTag {
    char id[4] = {};
    std::vector<uint8_t> data;  // the padded length
};

class CZevmillRead {
public:
    CZevmillRead() = default;
    CZevmillRead(const CZevmillRead&) = delete;
    CZevmillRead& operator=(const CZevmillRead&) = delete;
    virtual ~CZevmillRead();

    CBlockKey& Key() { return key_; }
    void SetReadCallback(ZevReadFn fn, void* user) {
        read_ = fn;
        user_ = user;
    }

    uint32_t ReadMagicAndId();
    uint32_t ReadZevHeader();
    // The header's values; a palette image's entries (red, green, blue, 0
    // per entry, file order) go to paletteRgbx (5 when it is NULL).
    uint32_t GetInfo(uint32_t* width, uint32_t* height, uint32_t* pixelType, uint32_t* paletteCount,
                     uint8_t* paletteRgbx) const;
    uint32_t StartRows();
    // The next row's pixel bytes (pixel type x width) into out, which holds
    // RowBytes(); *produced receives their number.
    uint32_t ReadZevRow(uint8_t* out, uint32_t* produced);
    uint32_t Finish();

    const ZevHeaderInfo& Header() const { return header_; }
    const CZevmillID& Id() const { return id_; }
    const char* Text1() const { return text1_; }
    const char* Text2() const { return text2_; }
    size_t TagCount() const { return tags_.size(); }
    const ZevTag* TagAt(size_t i) const { return i < tags_.size() ? &tags_[i] : nullptr; }
    uint32_t RowBytes() const { return rowBytes_; }
    const uint8_t* Palette() const { return palette_; }

private:
    bool Get(void* data, uint32_t n);

    uint32_t readCount_ = 0;
    CBlockKey key_;
    CZevmillID id_;
    ZevHeaderInfo header_;
    uint8_t palette_[kZevMaxPalette * 4] = {};
    char text1_[kZevTextBytes + 1] = {};
    char text2_[kZevTextBytes + 1] = {};
    ZevReadFn read_ = nullptr;
    void* user_ = nullptr;
    z_stream zs_{};
    bool zsReady_ = false;
    uint32_t rowBytes_ = 0;
    uint32_t bufferBytes_ = 0;
    std::vector<uint8_t> buffer_;
    std::vector<ZevTag> tags_;
};

// One row of stored pixels to red, green, blue bytes: type 3 as it is,
// type 1 through the palette (red, green, blue, 0 entries; indices past the
// file's entries give black), type 2 5-5-5 little-endian as c * 8 + 7.
// 5 for another type.
uint32_t ZevRowToRGB(const uint8_t* source, uint8_t* destination, uint32_t width, uint32_t pixelType,
                     const uint8_t* paletteRgbx);

}  // namespace px
