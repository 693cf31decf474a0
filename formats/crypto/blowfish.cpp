/*
 * Runs Blowfish in ECB or CBC mode, or Sapphire II, over a buffer in place. Each buffer routine
 * builds its own cipher from the CBlockKey, so no state passes from one call to the next. The
 * CPXBlowfish constructor fixes the direction, after which the same Block routine enciphers or
 * deciphers; the constructor also uses Block itself to expand the key.
 */
#include "formats/crypto/blowfish.h"

#include <cstring>

#include "formats/checked_reader.h"
#include "formats/crypto/block_key.h"
#include "formats/crypto/blowfish_tables.h"
#include "formats/crypto/sapphire_cipher.h"
#include "formats/crypto/secure_wipe.h"

namespace px {

namespace {

inline void StoreU32BE(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

}  // namespace

CPXBlowfish::CPXBlowfish(const uint8_t* key, uint32_t keyLength, bool forDecryption) {
    std::memcpy(p_, kBlowfishInitialP, sizeof p_);
    std::memcpy(s_, kBlowfishInitialS, sizeof s_);
    if (keyLength > 0) {
        // The key repeats until 72 bytes are mixed in: with 7 bytes, the first word takes bytes 0
        // to 3 and the second takes 4, 5, 6 and 0.
        uint32_t k = 0;
        for (int i = 0; i < 18; ++i) {
            uint32_t word = 0;
            for (int b = 0; b < 4; ++b) {
                word = (word << 8) | key[k];
                if (++k >= keyLength) k = 0;
            }
            p_[i] ^= word;
        }
    }
    // l and r carry over from each call to the next, and Block already works with the entries
    // replaced so far, so the order of these loops is part of the cipher. They take 9 + 512 block
    // runs, which makes keying dear for short buffers.
    uint32_t l = 0, r = 0;
    for (int i = 0; i < 18; i += 2) {
        Block(&l, &r);
        p_[i] = l;
        p_[i + 1] = r;
    }
    for (int box = 0; box < 4; ++box) {
        for (int i = 0; i < 256; i += 2) {
            Block(&l, &r);
            s_[box][i] = l;
            s_[box][i + 1] = r;
        }
    }
    // Must come after the expansion, which needs the encryption order. Entry 0 changes places with
    // 17, 1 with 16, up to 8 with 9; the S-boxes serve both directions unchanged.
    if (forDecryption) {
        for (int i = 0; i < 9; ++i) {
            const uint32_t t = p_[i];
            p_[i] = p_[17 - i];
            p_[17 - i] = t;
        }
    }
}

CPXBlowfish::~CPXBlowfish() {
    SecureWipe(s_, sizeof s_);
    SecureWipe(p_, sizeof p_);
}

// Each pass does two rounds with the halves trading roles, which saves a swap per round. The
// crossed stores at the end put the halves in the order the cipher defines.
void CPXBlowfish::Block(uint32_t* left, uint32_t* right) const {
    uint32_t l = *left, r = *right;
    for (int i = 0; i < 16; i += 2) {
        l ^= p_[i];
        r ^= F(l);
        r ^= p_[i + 1];
        l ^= F(r);
    }
    l ^= p_[16];
    r ^= p_[17];
    *left = r;
    *right = l;
}

void CPXBlowfish::Block(uint8_t* block) const {
    uint32_t l = LoadU32BE(block), r = LoadU32BE(block + 4);
    Block(&l, &r);
    StoreU32BE(block, l);
    StoreU32BE(block + 4, r);
}

namespace {

bool EcbRun(uint8_t* data, uint32_t length, const CBlockKey& key, bool decrypt) {
    // Clearing the low three bits rounds down to whole blocks: 21 becomes 16.
    const uint32_t whole = length & ~7u;
    if (whole == 0) return true;
    const CPXBlowfish bf(key.Bytes(), key.Length(), decrypt);
    for (uint32_t i = 0; i < whole; i += 8) bf.Block(data + i);
    return true;
}

void InitialChain(const CBlockKey& key, uint8_t chain[8]) {
    std::memset(chain, 0, 8);
    const uint32_t n = key.Length() < 8 ? key.Length() : 8;
    std::memcpy(chain, key.Bytes(), n);
}

}  // namespace

bool BlowfishEcbEncrypt(uint8_t* data, uint32_t length, const CBlockKey& key) {
    return EcbRun(data, length, key, false);
}

bool BlowfishEcbDecrypt(uint8_t* data, uint32_t length, const CBlockKey& key) {
    return EcbRun(data, length, key, true);
}

bool BlowfishCbcEncrypt(uint8_t* data, uint32_t length, const CBlockKey& key) {
    const uint32_t whole = length & ~7u;
    if (whole == 0) return true;
    const CPXBlowfish bf(key.Bytes(), key.Length(), false);
    uint8_t chain[8];
    InitialChain(key, chain);
    for (uint32_t i = 0; i < whole; i += 8) {
        // The chain is mixed in before the cipher runs, and the result is both the output and the
        // next chain, so each block depends on those before it.
        for (int b = 0; b < 8; ++b) chain[b] ^= data[i + b];
        bf.Block(chain);
        std::memcpy(data + i, chain, 8);
    }
    SecureWipe(chain, sizeof chain);
    return true;
}

bool BlowfishCbcDecrypt(uint8_t* data, uint32_t length, const CBlockKey& key) {
    const uint32_t whole = length & ~7u;
    if (whole == 0) return true;
    const CPXBlowfish bf(key.Bytes(), key.Length(), true);
    uint8_t chain[8];
    InitialChain(key, chain);
    uint8_t cipher[8];
    for (uint32_t i = 0; i < whole; i += 8) {
        // Block overwrites the ciphertext in place, yet the next block needs it as its chain, so
        // it is saved first.
        std::memcpy(cipher, data + i, 8);
        bf.Block(data + i);
        for (int b = 0; b < 8; ++b) data[i + b] ^= chain[b];
        std::memcpy(chain, cipher, 8);
    }
    SecureWipe(chain, sizeof chain);
    SecureWipe(cipher, sizeof cipher);
    return true;
}

bool SapphireEncryptBuffer(uint8_t* data, uint32_t length, const CBlockKey& key) {
    CPXSapphireCipher c;
    c.Initialize(key.Bytes(), key.Length());
    c.EncryptBuffer(data, length);
    c.Burn();
    return true;
}

bool SapphireDecryptBuffer(uint8_t* data, uint32_t length, const CBlockKey& key) {
    CPXSapphireCipher c;
    // The keystream depends on the bytes already handled, so a buffer must be deciphered from its
    // first byte.
    c.Initialize(key.Bytes(), key.Length());
    c.DecryptBuffer(data, length);
    c.Burn();
    return true;
}

}  // namespace px
