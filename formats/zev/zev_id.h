// The 128-byte identifier block of a ZEV file, stored in clear after the
// magic, and MakeZevID, which makes one from two texts and the time.
#pragma once

#include <cstdint>
#include <cstring>

#include "formats/zev/zev_format.h"

namespace px {

class CZevmillID {
public:
    CZevmillID() = default;
    virtual ~CZevmillID() = default;
    virtual void CopyFrom(const CZevmillID& other) { std::memcpy(bytes, other.bytes, sizeof bytes); }
    void Set(const uint8_t* raw) { std::memcpy(bytes, raw, sizeof bytes); }

    uint8_t bytes[kZevIdBytes] = {};
};

// Seeds the thread's generator with the time, hashes 16 of its bytes and
// the two texts (either may be NULL: no bytes) into 128 bytes.
void MakeZevID(const char* text1, const char* text2, CZevmillID& id);

}  // namespace px
