/*
 * Turns the status codes of the ZEV classes into library codes, and runs the cipher steps that a
 * row mode selects. The two cipher functions mirror each other: a mode that enciphers in two steps
 * is deciphered with the same steps in reverse order, so a change to one switch needs its
 * counterpart in the other.
 */
#include "formats/zev/zev_format.h"

#include "core/errors.h"
#include "formats/crypto/blowfish.h"

namespace px {

uint32_t ZevErrorToLibError(uint32_t code) {
    switch (code) {
        case kZevOk: return PX_ERR_OK;
        case kZevNoMemory: return PX_ERR_OUTOFMEMORY;
        case 2: return PX_ERR_CANTOPEN;
        case kZevRead: return PX_ERR_READ;
        case kZevWrite: return PX_ERR_WRITE;
        case kZevBadArg: return PX_ERR_BADARG;
        case kZevBadHeader: return PX_ERR_ZEVHEADER;
        case kZevNotZev: return PX_ERR_NOTZEV;
        case kZevDeflate: return PX_ERR_DEFLATE;
        case kZevInflate: return PX_ERR_INFLATE;
        // A status without its own case counts as success, so a new one must be added above.
        default: return PX_ERR_OK;
    }
}

bool EncryptZevData(uint32_t mode, uint8_t* data, uint32_t length, const CBlockKey& key) {
    switch (mode) {
        case 1: return BlowfishEcbEncrypt(data, length, key);
        case 2: return BlowfishCbcEncrypt(data, length, key);
        case 3: return SapphireEncryptBuffer(data, length, key);
        // The second step runs only if the first succeeds, so a false result may leave the buffer
        // changed by the first. Mode 4 is undone by Sapphire first, then ECB.
        case 4: return BlowfishEcbEncrypt(data, length, key) && SapphireEncryptBuffer(data, length, key);
        case 5: return SapphireEncryptBuffer(data, length, key) && BlowfishEcbEncrypt(data, length, key);
        case 6: return BlowfishCbcEncrypt(data, length, key) && SapphireEncryptBuffer(data, length, key);
        default: return false;
    }
}

bool DecryptZevData(uint32_t mode, uint8_t* data, uint32_t length, const CBlockKey& key) {
    switch (mode) {
        case 1: return BlowfishEcbDecrypt(data, length, key);
        case 2: return BlowfishCbcDecrypt(data, length, key);
        case 3: return SapphireDecryptBuffer(data, length, key);
        case 4: return SapphireDecryptBuffer(data, length, key) && BlowfishEcbDecrypt(data, length, key);
        case 5: return BlowfishEcbDecrypt(data, length, key) && SapphireDecryptBuffer(data, length, key);
        case 6: return SapphireDecryptBuffer(data, length, key) && BlowfishCbcDecrypt(data, length, key);
        default: return false;
    }
}

}  // namespace px
