/*
 * Makes a file identifier by hashing random bytes, then both texts, into its full 128 bytes.
 */
#include "formats/zev/zev_id.h"

#include <cstring>
#include <ctime>
#include <initializer_list>

#include "core/random.h"
#include "formats/crypto/sapphire_cipher.h"

namespace px {

void MakeZevID(const char* text1, const char* text2, CZevmillID& id) {
    Srand(static_cast<uint32_t>(std::time(nullptr)));
    CPXSapphireCipher hash;
    hash.HashInit();
    for (int i = 0; i < 16; ++i) {
        // The remainder turns 255 into 0, so the bytes hashed lie between 0 and 254.
        const uint8_t b = static_cast<uint8_t>((Rand() & 255) % 255);
        hash.HashUpdate(&b, 1);
    }
    for (const char* t : {text1, text2}) {
        if (t) hash.HashUpdate(reinterpret_cast<const uint8_t*>(t), static_cast<uint32_t>(std::strlen(t)));
    }
    hash.HashFinal(id.bytes, kZevIdBytes);
    // Clears the cipher state once the result is out.
    hash.Burn();
}

}  // namespace px
