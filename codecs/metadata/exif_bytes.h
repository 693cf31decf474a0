// Byte-order helpers of the EXIF code: 16- and 32-bit values read from and
// written to byte arrays in either order.
#pragma once

#include <cstdint>

namespace px {

// Puts integers together and takes them apart byte by byte with shifts, so neither the host's byte
// order nor the alignment of p matters. Nothing here checks bounds: the caller makes sure that two
// or four bytes are there.
inline uint16_t GetU16(const uint8_t* p, bool bigEndian) {
    return bigEndian ? static_cast<uint16_t>((p[0] << 8) | p[1]) : static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The casts matter: a byte of 0x80 or more shifted by 24 would overflow a signed int.
inline uint32_t GetU32(const uint8_t* p, bool bigEndian) {
    return bigEndian ? (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                           (static_cast<uint32_t>(p[2]) << 8) | p[3]
                     : (static_cast<uint32_t>(p[3]) << 24) | (static_cast<uint32_t>(p[2]) << 16) |
                           (static_cast<uint32_t>(p[1]) << 8) | p[0];
}

inline void PutU16(uint8_t* p, uint16_t v, bool bigEndian) {
    if (bigEndian) {
        p[0] = static_cast<uint8_t>(v >> 8);
        p[1] = static_cast<uint8_t>(v);
    } else {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
}

inline void PutU32(uint8_t* p, uint32_t v, bool bigEndian) {
    // 0x11223344 is stored as 11 22 33 44 with bigEndian set, otherwise as 44 33 22 11.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (bigEndian ? 24 - 8 * i : 8 * i));
}

}  // namespace px
