// Checked reading of file data for the format readers: little- and
// big-endian field loads, "read exactly n bytes or fail", forward skips by
// seeking (never by reading an untrusted length into memory), and size
// products of file fields computed in 64 bits and refused when they overflow
// or pass the result-block limit.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/errors.h"
#include "core/io/cpxio.h"

namespace px {

inline uint16_t LoadU16LE(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t LoadU32LE(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t LoadI32LE(const uint8_t* p) { return static_cast<int32_t>(LoadU32LE(p)); }
inline uint16_t LoadU16BE(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t LoadU32BE(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
inline void StoreU16LE(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreU32LE(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// The product a * b * c of file fields as a block size: false when it
// overflows 64 bits or reaches the limit of a result block.
bool FileSizeProduct(uint64_t a, uint64_t b, uint64_t c, uint64_t* out);
// The same for a sum already computed in 64 bits.
inline bool FitsResultBlock(uint64_t size) { return size < kGlobalAllocLimit; }

// A data source read forward, counting the bytes it delivered.
class CheckedReader {
public:
    explicit CheckedReader(CPXIO& io) : io_(io) {}

    // All n bytes or false; after a failure the position is unknown, so
    // callers stop there.
    bool ReadExact(void* buffer, uint32_t n) {
        if (n == 0) return true;
        if (!io_.ReadExact(buffer, n)) return false;
        consumed_ += n;
        return true;
    }
    // Up to n bytes; the number delivered.
    uint32_t ReadSome(void* buffer, uint32_t n) {
        const uint32_t got = n ? io_.Read(buffer, n) : 0;
        consumed_ += got;
        return got;
    }
    bool ReadU8(uint8_t* v) { return ReadExact(v, 1); }
    bool ReadU16LE(uint16_t* v) { return ReadField(v, LoadU16LE); }
    bool ReadU32LE(uint32_t* v) { return ReadField(v, LoadU32LE); }
    bool ReadI32LE(int32_t* v) { return ReadField(v, LoadI32LE); }
    bool ReadU16BE(uint16_t* v) { return ReadField(v, LoadU16BE); }
    bool ReadU32BE(uint32_t* v) { return ReadField(v, LoadU32BE); }

    // Moves n bytes forward by seeking; false when the seek fails or, when
    // the source knows its size, the target lies past its end.
    bool Skip(uint64_t n);

    uint64_t Consumed() const { return consumed_; }
    CPXIO& IO() { return io_; }

private:
    template <typename T, typename Load>
    bool ReadField(T* v, Load load) {
        uint8_t b[sizeof(T)];
        if (!ReadExact(b, sizeof b)) return false;
        *v = static_cast<T>(load(b));
        return true;
    }

    CPXIO& io_;
    uint64_t consumed_ = 0;
};

}  // namespace px
