/*
 * Turns passwords into the keys of the own formats: both key types run the text, without its
 * terminating zero, through the Sapphire hash and take as many output bytes as they need.
 * CBlockKey also owns a copy of the text, which is wiped before its memory is freed.
 */
#include "formats/crypto/block_key.h"

#include <cstring>
#include <new>

#include "core/settings.h"
#include "formats/crypto/sapphire_cipher.h"
#include "formats/crypto/secure_wipe.h"

namespace px {

namespace {

void HashPassword(const char* password, uint8_t* out, uint32_t n) {
    CPXSapphireCipher hash;
    hash.HashInit();
    hash.HashUpdate(reinterpret_cast<const uint8_t*>(password), static_cast<uint32_t>(std::strlen(password)));
    hash.HashFinal(out, n);
    hash.Burn();
}

}  // namespace

CBlockKey::~CBlockKey() {
    SecureWipe(key_, sizeof key_);
    DropPassword();
}

// The wipe needs the old pointer and size, so it comes before both are reset.
void CBlockKey::DropPassword() {
    if (password_) SecureWipe(password_.get(), passwordBytes_);
    password_.reset();
    passwordBytes_ = 0;
}

void CBlockKey::DeriveFromPassword(const char* password, bool shortKey) {
    SecureWipe(key_, sizeof key_);
    if (!password) {
        std::memcpy(key_, GetLibrarySettings().nullPasswordKey, sizeof key_);
        return;
    }
    length_ = shortKey ? kShortBytes : kMaxBytes;
    HashPassword(password, key_, length_);
    DropPassword();
    const size_t n = std::strlen(password) + 1;
    // When this allocation fails the key is still complete; only Password() gives NULL.
    password_.reset(new (std::nothrow) char[n]);
    if (password_) {
        std::memcpy(password_.get(), password, n);
        passwordBytes_ = n;
    }
}

void CBlockKey::CopyFrom(const CBlockKey& other) {
    // Copying onto itself would drop the password text before it could be copied.
    if (this == &other) return;
    std::memcpy(key_, other.key_, sizeof key_);
    length_ = other.length_;
    DropPassword();
    if (other.password_) {
        password_.reset(new (std::nothrow) char[other.passwordBytes_]);
        if (password_) {
            std::memcpy(password_.get(), other.password_.get(), other.passwordBytes_);
            passwordBytes_ = other.passwordBytes_;
        }
    }
}

QorKey::~QorKey() { SecureWipe(key, sizeof key); }

void QorKey::SetFromPassword(const char* password) {
    SecureWipe(key, sizeof key);
    set = 0;
    if (!password || !*password) return;
    HashPassword(password, key, sizeof key);
    set = 1;
}

}  // namespace px
