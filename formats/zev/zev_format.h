// Facts of the ZEV file layout shared by its writer and reader: the sizes of
// the fixed parts, the status codes of both classes and their library codes,
// the row cipher modes and the row buffer rule.
//
// Everything after the identifier is enciphered with keys derived from the
// caller's password. The ciphers are fixed by the format; they obscure the
// image, they do not protect it.
#pragma once

#include <cstdint>

namespace px {

class CBlockKey;

constexpr uint32_t kZevMagicBytes = 3;
constexpr uint32_t kZevIdBytes = 128;
constexpr uint32_t kZevHeaderBytes = 80;
constexpr uint32_t kZevTextBytes = 32;
constexpr uint32_t kZevMaxPalette = 256;
// The header block size field is 16 bits wide.
constexpr uint32_t kZevMaxHeaderBlock = 0xFFFF;

// Pixel types of the header.
enum : uint32_t { kZevPixelIndex = 1, kZevPixel555 = 2, kZevPixelRgb = 3 };

// Status codes of CZevmillWrite and CZevmillRead.
enum : uint32_t {
    kZevOk = 0,
    kZevNoMemory = 1,
    kZevRead = 3,
    kZevWrite = 4,
    kZevBadArg = 5,
    kZevBadHeader = 50,
    kZevNotZev = 51,
    kZevDeflate = 52,
    kZevInflate = 53,
};

// The library code of a class code (0 for codes without one).
uint32_t ZevErrorToLibError(uint32_t code);

// Cipher modes of the row records: 1 ECB, 2 CBC, 3 Sapphire II, 4 ECB then
// Sapphire II, 5 Sapphire II then ECB, 6 CBC then Sapphire II.
constexpr uint32_t kZevMinCipherMode = 1;
constexpr uint32_t kZevMaxCipherMode = 6;

// One row unit enciphered or deciphered by the mode's steps, each keyed
// afresh; false (nothing changed) for a mode outside 1..6.
bool EncryptZevData(uint32_t mode, uint8_t* data, uint32_t length, const CBlockKey& key);
bool DecryptZevData(uint32_t mode, uint8_t* data, uint32_t length, const CBlockKey& key);

// Room for one compressed row: twice the row, and enough for the zlib
// wrapping of a row that does not compress (narrow rows), a multiple of 8.
inline uint32_t ZevRowBufferBytes(uint32_t rowBytes) { return (2 * rowBytes + 64 + 7) & ~7u; }

inline uint32_t RoundUpTo8(uint32_t n) { return (n + 7) & ~7u; }

}  // namespace px
