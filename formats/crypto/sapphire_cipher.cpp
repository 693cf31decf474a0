/*
 * Sets up and drives a cipher whose state is 256 cards and five indices. Initialize shuffles the
 * cards by the key, HashInit lays them out in a fixed order; one of them must run before the first
 * byte. The data itself then steers the state, and hashing is encryption whose output is dropped
 * until HashFinal.
 */
#include "formats/crypto/sapphire_cipher.h"

#include "formats/crypto/secure_wipe.h"

namespace px {

CPXSapphireCipher::~CPXSapphireCipher() { Burn(); }

uint8_t CPXSapphireCipher::KeyRand(uint32_t limit, const uint8_t* key, uint32_t keyLength, uint8_t* rsum,
                                   uint32_t* kpos) {
    // The mask is the smallest 2^n - 1 that covers limit: for 5 it is 7, so a draw of 6 or 7 is
    // repeated with the next key byte.
    uint32_t mask = 1;
    while (mask < limit) mask = 2 * mask + 1;
    uint32_t tries = 0;
    uint32_t u;
    do {
        *rsum = static_cast<uint8_t>(cards[*rsum] + key[*kpos]);
        if (++*kpos >= keyLength) {
            *kpos = 0;
            *rsum = static_cast<uint8_t>(*rsum + keyLength);
        }
        u = *rsum & mask;
        // A bounded number of tries, then the value is folded into range.
        if (++tries > 11) u %= limit;
    } while (u > limit);
    return static_cast<uint8_t>(u);
}

void CPXSapphireCipher::Initialize(const uint8_t* key, uint32_t keyLength) {
    for (int i = 0; i < 256; ++i) cards[i] = static_cast<uint8_t>(i);
    uint8_t rsum = 0;
    uint32_t kpos = 0;
    if (keyLength > 0) {
        // Each card swaps with one at or below its place, so the cards remain a permutation of 0
        // to 255.
        for (uint32_t i = 255; i >= 1; --i) {
            const uint8_t j = KeyRand(i, key, keyLength, &rsum, &kpos);
            const uint8_t t = cards[i];
            cards[i] = cards[j];
            cards[j] = t;
        }
    }
    rotor = cards[1];
    ratchet = cards[3];
    avalanche = cards[5];
    lastPlain = cards[7];
    lastCipher = cards[rsum];
}

void CPXSapphireCipher::HashInit() {
    for (int i = 0; i < 256; ++i) cards[i] = static_cast<uint8_t>(255 - i);
    rotor = 1;
    ratchet = 3;
    avalanche = 5;
    lastPlain = 7;
    lastCipher = 11;
}

void CPXSapphireCipher::HashUpdate(const uint8_t* data, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) EncryptByte(data[i]);
}

void CPXSapphireCipher::HashFinal(uint8_t* out, uint32_t n) {
    for (int i = 255; i >= 0; --i) EncryptByte(static_cast<uint8_t>(i));
    // Enciphering zeros yields the bare keystream, so a shorter output is a prefix of a longer
    // one.
    for (uint32_t j = 0; j < n; ++j) out[j] = EncryptByte(0);
}

void CPXSapphireCipher::EncryptBuffer(uint8_t* data, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) data[i] = EncryptByte(data[i]);
}

void CPXSapphireCipher::DecryptBuffer(uint8_t* data, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) data[i] = DecryptByte(data[i]);
}

void CPXSapphireCipher::Burn() {
    SecureWipe(cards, sizeof cards);
    SecureWipe(&rotor, 1);
    SecureWipe(&ratchet, 1);
    SecureWipe(&avalanche, 1);
    SecureWipe(&lastPlain, 1);
    SecureWipe(&lastCipher, 1);
}

}  // namespace px
