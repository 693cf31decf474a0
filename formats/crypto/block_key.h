// The password keys of the own file formats: CBlockKey (ZEV: 7 or 16 bytes
// from a Sapphire II hash of the password) and QorKey (QOR: 32 bytes from the
// same hash, or unset for no password).
//
// The derivations are unsalted and the ZEV keys short: they are fixed by the
// file formats, which obscure their data rather than protect it.
#pragma once

#include <cstdint>
#include <memory>

namespace px {

class CBlockKey {
public:
    static constexpr uint32_t kMaxBytes = 16;
    static constexpr uint32_t kShortBytes = 7;

    CBlockKey() = default;
    CBlockKey(const CBlockKey&) = delete;
    CBlockKey& operator=(const CBlockKey&) = delete;
    // Key bytes and the password copy are wiped.
    virtual ~CBlockKey();

    // Clears the key; a NULL password gives the library's NULL-password key
    // (16 bytes) with the length left as it was. Otherwise the key is the
    // first 7 (shortKey) or 16 bytes of the hash of the password's bytes, and
    // a copy of the password is kept.
    virtual void DeriveFromPassword(const char* password, bool shortKey);
    // The other's bytes, length and a fresh copy of its password text.
    virtual void CopyFrom(const CBlockKey& other);

    const uint8_t* Bytes() const { return key_; }
    uint32_t Length() const { return length_; }
    const char* Password() const { return password_.get(); }

private:
    void DropPassword();

    uint8_t key_[kMaxBytes] = {};
    uint32_t length_ = kMaxBytes;
    std::unique_ptr<char[]> password_;
    size_t passwordBytes_ = 0;
};

// The QOR key: unset (no encryption) for a NULL or empty password.
struct QorKey {
    QorKey() = default;
    QorKey(const QorKey&) = delete;
    QorKey& operator=(const QorKey&) = delete;
    ~QorKey();

    void SetFromPassword(const char* password);

    uint8_t set = 0;
    uint8_t key[32] = {};
};

}  // namespace px
