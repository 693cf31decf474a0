// The Blowfish block cipher (16 rounds, the standard tables) and the buffer
// routines of the own file formats: Blowfish in ECB and CBC mode and Sapphire
// II over a whole buffer, each keyed afresh from a CBlockKey for every call.
//
// These keep the formats' stored data obscured from casual view; with 7-byte
// keys derived from an unsalted hash they are not protection against anyone
// who wants the pixels.
#pragma once

#include <cstdint>

namespace px {

class CBlockKey;

class CPXBlowfish {
public:
    // A schedule keyed from keyLength bytes (taken cyclically), for
    // encryption, or for decryption (the P-array reversed, so that the one
    // block routine serves both directions).
    CPXBlowfish(const uint8_t* key, uint32_t keyLength, bool forDecryption);
    CPXBlowfish(const CPXBlowfish&) = delete;
    CPXBlowfish& operator=(const CPXBlowfish&) = delete;
    ~CPXBlowfish();

    // One block as two 32-bit words (each read most significant byte first).
    void Block(uint32_t* left, uint32_t* right) const;
    // One 8-byte block in place.
    void Block(uint8_t* block) const;

private:
    uint32_t F(uint32_t x) const {
        return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
    }

    uint32_t s_[4][256];
    uint32_t p_[18];
};

// Every whole 8-byte block of the buffer in place; the last length mod 8
// bytes stay as they are. Each call starts from the key (and, for CBC, from
// the chaining value made of the first min(key length, 8) key bytes and zero
// bytes). Each returns true.
bool BlowfishEcbEncrypt(uint8_t* data, uint32_t length, const CBlockKey& key);
bool BlowfishEcbDecrypt(uint8_t* data, uint32_t length, const CBlockKey& key);
bool BlowfishCbcEncrypt(uint8_t* data, uint32_t length, const CBlockKey& key);
bool BlowfishCbcDecrypt(uint8_t* data, uint32_t length, const CBlockKey& key);
// Every byte with a new Sapphire II instance keyed by the key's bytes.
bool SapphireEncryptBuffer(uint8_t* data, uint32_t length, const CBlockKey& key);
bool SapphireDecryptBuffer(uint8_t* data, uint32_t length, const CBlockKey& key);

}  // namespace px
