// The Sapphire II stream cipher and its hash mode.
//
// The own file formats use it to obscure their contents; it is not a modern
// cipher and gives no real protection. Every user keys a fresh instance for
// each unit it enciphers, as the formats require.
#pragma once

#include <cstdint>

namespace px {

class CPXSapphireCipher {
public:
    CPXSapphireCipher() = default;
    CPXSapphireCipher(const CPXSapphireCipher&) = delete;
    CPXSapphireCipher& operator=(const CPXSapphireCipher&) = delete;
    // The cards and the indices are wiped.
    ~CPXSapphireCipher();

    // Keyed set-up from keyLength (at least 1) key bytes.
    void Initialize(const uint8_t* key, uint32_t keyLength);

    // Unkeyed set-up for hashing; feed bytes, then take n output bytes.
    void HashInit();
    void HashUpdate(const uint8_t* data, uint32_t n);
    void HashFinal(uint8_t* out, uint32_t n);

    uint8_t EncryptByte(uint8_t b) {
        const uint8_t c = static_cast<uint8_t>(b ^ Step());
        lastPlain = b;
        lastCipher = c;
        return c;
    }
    uint8_t DecryptByte(uint8_t c) {
        const uint8_t b = static_cast<uint8_t>(c ^ Step());
        lastPlain = b;
        lastCipher = c;
        return b;
    }
    // n bytes in place.
    void EncryptBuffer(uint8_t* data, uint32_t n);
    void DecryptBuffer(uint8_t* data, uint32_t n);

    // Clears the indices and the cards; done when an instance is finished with.
    void Burn();

    uint8_t cards[256] = {};
    uint8_t rotor = 0;
    uint8_t ratchet = 0;
    uint8_t avalanche = 0;
    uint8_t lastPlain = 0;
    uint8_t lastCipher = 0;

private:
    // Advances the state and gives the next keystream byte.
    uint8_t Step() {
        ratchet = static_cast<uint8_t>(ratchet + cards[rotor]);
        rotor = static_cast<uint8_t>(rotor + 1);
        const uint8_t t = cards[lastCipher];
        cards[lastCipher] = cards[ratchet];
        cards[ratchet] = cards[lastPlain];
        cards[lastPlain] = cards[rotor];
        cards[rotor] = t;
        avalanche = static_cast<uint8_t>(avalanche + cards[t]);
        return static_cast<uint8_t>(
            cards[static_cast<uint8_t>(cards[ratchet] + cards[rotor])] ^
            cards[cards[static_cast<uint8_t>(cards[lastPlain] + cards[lastCipher] + cards[avalanche])]]);
    }
    uint8_t KeyRand(uint32_t limit, const uint8_t* key, uint32_t keyLength, uint8_t* rsum, uint32_t* kpos);
};

}  // namespace px
