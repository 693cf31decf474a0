// Blowfish against published vectors and pycryptodome, Sapphire II and both
// password keys against the independent Python port, and the buffer
// routines' restart-per-call and partial-block rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/settings.h"
#include "formats/crypto/block_key.h"
#include "formats/crypto/blowfish.h"
#include "formats/crypto/sapphire_cipher.h"
#include "own_format_test_util.h"

using owntest::Bytes;
using owntest::FromHex;
using owntest::Hex;

namespace {

// Checks the ciphers and password keys in three ways: against fixed hex vectors, against the
// output of a Python program run through owntest::Reference, and by round trips. The buffer
// routines work in place, so tests keep a copy of the plain data or its hex text before they call
// one. Keys come from DeriveFromPassword, either through KeyOf or on a plain CBlockKey, and pass
// unchanged to the Blowfish and Sapphire buffer routines. Tests that need Python skip when it is
// missing, which leaves the fixed vectors and round trips as the checks that still run.
struct BlowfishVector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Published 8-byte-key vectors of the Blowfish definition's test set.
const BlowfishVector kVectors[] = {
    {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
    {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
    {"3000000000000000", "1000000000000001", "7d856f9a613063f2"},
    {"0123456789abcdef", "1111111111111111", "61f9c3802281b096"},
    {"fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"},
};

TEST(Blowfish, PublishedVectorsBothDirections) {
    for (const auto& v : kVectors) {
        const Bytes key = FromHex(v.key);
        Bytes block = FromHex(v.plain);
        // The last constructor argument fixes the direction, false to encipher and true to
        // decipher, so each direction needs its own object.
        px::CPXBlowfish enc(key.data(), static_cast<uint32_t>(key.size()), false);
        enc.Block(block.data());
        EXPECT_EQ(Hex(block), v.cipher) << "key " << v.key;
        px::CPXBlowfish dec(key.data(), static_cast<uint32_t>(key.size()), true);
        // The block still holds the cipher text made above, so this step also proves that the two
        // directions undo each other.
        dec.Block(block.data());
        EXPECT_EQ(Hex(block), v.plain) << "key " << v.key;
    }
}

// Derives the key while constructing, so a test can hold it as a const object or pass it as a
// temporary wherever a CBlockKey is expected.
struct KeyOf : px::CBlockKey {
    explicit KeyOf(const char* password, bool shortKey = true) { DeriveFromPassword(password, shortKey); }
};

// The ZEV keys (7 bytes) and long keys in ECB and CBC equal pycryptodome's,
// over buffers whose tail (length mod 8) must stay as it was.
TEST(Blowfish, BufferRoutinesMatchPycryptodome) {
    // The macro leaves the test by way of GTEST_SKIP, so it has to stand in the test body and not
    // in a helper.
    OWNTEST_NEED_REFERENCE();
    for (bool shortKey : {true, false}) {
        for (const char* password : {"", "secret", "a much longer password than usual"}) {
            px::CBlockKey key;
            key.DeriveFromPassword(password, shortKey);
            const std::string keyHex = Hex(key.Bytes(), key.Length());
            // 13 bytes are one whole block and a tail of 5, while 64 bytes are eight blocks with
            // no tail.
            for (uint32_t n : {13u, 64u}) {
                Bytes data = owntest::Pattern(n, 1, 1, n);
                const std::string plainHex = Hex(data);
                // Each mode gets its own copy, and data stays plain for the comparison after
                // deciphering.
                Bytes ecb = data, cbc = data;
                px::BlowfishEcbEncrypt(ecb.data(), n, key);
                px::BlowfishCbcEncrypt(cbc.data(), n, key);
                EXPECT_EQ(Hex(ecb), owntest::Reference("bf-ecb " + keyHex + " " + plainHex)) << password << " " << n;
                EXPECT_EQ(Hex(cbc), owntest::Reference("bf-cbc " + keyHex + " " + plainHex)) << password << " " << n;
                px::BlowfishEcbDecrypt(ecb.data(), n, key);
                px::BlowfishCbcDecrypt(cbc.data(), n, key);
                EXPECT_EQ(ecb, data);
                EXPECT_EQ(cbc, data);
            }
        }
    }
}

TEST(Blowfish, PartialBlocksAndRestartPerCall) {
    const KeyOf key("pw");
    // Seven bytes hold no whole block, so neither mode may change them: the routines do not pad.
    Bytes seven(7, 0x5A);
    px::BlowfishEcbEncrypt(seven.data(), 7, key);
    px::BlowfishCbcEncrypt(seven.data(), 7, key);
    EXPECT_EQ(seven, Bytes(7, 0x5A));

    Bytes twelve(12, 0x33);
    // 12 = 8 + 4: the first block must change and the last four bytes must keep 0x33.
    px::BlowfishEcbEncrypt(twelve.data(), 12, key);
    EXPECT_NE(Bytes(twelve.begin(), twelve.begin() + 8), Bytes(8, 0x33));
    EXPECT_EQ(Bytes(twelve.begin() + 8, twelve.end()), Bytes(4, 0x33));

    // Each call starts again from the key and the initial chaining value.
    Bytes a(24, 1), b(24, 1);
    // If the chaining value were carried over from a to b, the two results would differ although
    // the plain bytes are equal.
    px::BlowfishCbcEncrypt(a.data(), 24, key);
    px::BlowfishCbcEncrypt(b.data(), 24, key);
    EXPECT_EQ(a, b);
    // CBC chains: equal plain blocks give different cipher blocks.
    EXPECT_NE(Bytes(a.begin(), a.begin() + 8), Bytes(a.begin() + 8, a.begin() + 16));
}

// Fixed vectors of the Python port, checked by hand against the steps of
// the hash: HashFinal over no input, and a 7-byte prefix of a 16-byte output.
TEST(SapphireCipher, HashVectorsAndPrefixRule) {
    px::CPXSapphireCipher h;
    h.HashInit();
    uint8_t out16[16];
    h.HashFinal(out16, 16);
    EXPECT_EQ(Hex(out16, 16), "c1e0df6ce706a32fb7b25b7ac55f436a");
    px::CPXSapphireCipher h7;
    h7.HashInit();
    uint8_t out7[7];
    h7.HashFinal(out7, 7);
    // A shorter output is the start of a longer one: out7 must equal the first 7 of the 16 bytes
    // in out16.
    EXPECT_EQ(0, std::memcmp(out7, out16, 7));

    px::CPXSapphireCipher abc;
    abc.HashInit();
    abc.HashUpdate(reinterpret_cast<const uint8_t*>("abc"), 3);
    uint8_t out8[8];
    abc.HashFinal(out8, 8);
    EXPECT_EQ(Hex(out8, 8), "4acf17d911781571");
}

TEST(SapphireCipher, KeyedStreamMatchesPortAndInverts) {
    const uint8_t key[5] = {1, 2, 3, 4, 5};
    Bytes text(reinterpret_cast<const uint8_t*>("Hello, world!"), reinterpret_cast<const uint8_t*>("Hello, world!") + 13);
    px::CPXSapphireCipher enc;
    enc.Initialize(key, 5);
    Bytes c = text;
    enc.EncryptBuffer(c.data(), static_cast<uint32_t>(c.size()));
    EXPECT_EQ(Hex(c), "e0eccd8e49dda1d0f08ea485c3");
    // The cipher's state moves on with each byte, so deciphering needs a second object keyed the
    // same way and not the used enc.
    px::CPXSapphireCipher dec;
    dec.Initialize(key, 5);
    dec.DecryptBuffer(c.data(), static_cast<uint32_t>(c.size()));
    EXPECT_EQ(c, text);

    // Burn clears the indices and the cards.
    enc.Burn();
    // The OR of the five indices is 0 only when each of them is 0.
    EXPECT_EQ(enc.rotor | enc.ratchet | enc.avalanche | enc.lastPlain | enc.lastCipher, 0);
    EXPECT_EQ(Bytes(enc.cards, enc.cards + 256), Bytes(256, 0));
}

TEST(SapphireCipher, StreamsAndKeysMatchPythonPort) {
    // The Python port needs only the interpreter here, so this test also runs on machines without
    // pycryptodome.
    if (!owntest::HavePython()) GTEST_SKIP() << "/usr/bin/python3 needed";
    for (const char* password : {"", "x", "secret", "Zw0rd with spaces"}) {
        const KeyOf key(password);
        EXPECT_EQ(key.Length(), 7u);
        // The single quotes make the shell pass a password with spaces as one argument. A password
        // added to the list must not contain a single quote itself.
        EXPECT_EQ(Hex(key.Bytes(), 7), owntest::Reference(std::string("zevkey '") + password + "'")) << password;
        px::QorKey q;
        q.SetFromPassword(password);
        // When q.set is 0 there is no key to compare, and the reference program must then print
        // nothing.
        EXPECT_EQ(q.set ? Hex(q.key, 32) : std::string(), owntest::Reference(std::string("qorkey '") + password + "'"));
        Bytes data = owntest::Pattern(300, 1, 1, 9);
        const std::string plain = Hex(data);
        px::SapphireEncryptBuffer(data.data(), 300, key);
        EXPECT_EQ(Hex(data), owntest::Reference("sapphire " + Hex(key.Bytes(), key.Length()) + " " + plain));
    }
}

TEST(BlockKey, NullPasswordAndCopies) {
    px::CBlockKey none;
    none.DeriveFromPassword(nullptr, true);
    // A null password takes its 16 bytes from the library settings, not from the hash, hence a
    // length other than the 7 of a short password key.
    EXPECT_EQ(none.Length(), 16u);
    EXPECT_EQ(Bytes(none.Bytes(), none.Bytes() + 16), Bytes(GetLibrarySettings().nullPasswordKey,
                                                            GetLibrarySettings().nullPasswordKey + 16));
    EXPECT_EQ(Bytes(none.Bytes(), none.Bytes() + 16), Bytes(16, 0));
    EXPECT_EQ(none.Password(), nullptr);

    const KeyOf empty("");
    EXPECT_EQ(empty.Length(), 7u);
    // These are the first seven bytes of the 16-byte hash in HashVectorsAndPrefixRule, so a change
    // to the hash breaks both tests.
    EXPECT_EQ(Hex(empty.Bytes(), 7), "c1e0df6ce706a3");
    EXPECT_STREQ(empty.Password(), "");

    px::CBlockKey copy;
    // The source is a temporary that is gone after this statement, so the checks below hold only
    // if the copy keeps its own key bytes and password text.
    copy.CopyFrom(KeyOf("secret"));
    EXPECT_EQ(copy.Length(), 7u);
    EXPECT_EQ(Hex(copy.Bytes(), 7), "4adae8a7dcd769");
    EXPECT_STREQ(copy.Password(), "secret");

    px::QorKey q;
    q.SetFromPassword("");
    EXPECT_EQ(q.set, 0);
    q.SetFromPassword(nullptr);
    EXPECT_EQ(q.set, 0);
}

}  // namespace
