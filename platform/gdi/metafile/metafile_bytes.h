// Little-endian field access for the metafile parsers and writers. Readers
// take offsets that the caller has checked against the record.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace w32meta {

inline uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int16_t I16(const uint8_t* p) { return static_cast<int16_t>(U16(p)); }
inline uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

class ByteWriter {
public:
    void U16(uint32_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    // A 16-bit field from a 32-bit value, clamped to the signed range.
    void S16(int32_t v) {
        if (v > 32767) v = 32767;
        if (v < -32768) v = -32768;
        U16(static_cast<uint16_t>(static_cast<int16_t>(v)));
    }
    void Bytes(const std::vector<uint8_t>& b) { out.insert(out.end(), b.begin(), b.end()); }
    void Pad4() {
        while (out.size() % 4) out.push_back(0);
    }
    void Put32At(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    size_t Size() const { return out.size(); }
    std::vector<uint8_t> out;
};

}  // namespace w32meta
