// The ZEV reader on damaged and hostile files: every length from the file is
// checked against what its block holds before it is used.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "formats/checked_reader.h"
#include "formats/crypto/blowfish.h"
#include "formats/zev/zev_reader.h"
#include "formats/zev/zev_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes a small enciphered ZEV file in memory, changes one field at a time and checks the code
// with which the reader refuses it. Writer, reader and EditUnit all use the same password key,
// since a changed field must be enciphered again to reach the reader as the value meant. MakeFile
// collects the writer's output through Append, and ReadAll feeds it back through Take and returns
// the first non-zero code. The offsets used for the damage hold only for the file that MakeFile
// builds.
struct Key : px::CBlockKey {
    Key() { DeriveFromPassword("key", true); }
};

bool Append(const void* data, uint32_t n, void* user) {
    auto* out = static_cast<Bytes*>(user);
    out->insert(out->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
    return true;
}

// Holds a pointer and no copy, so the file bytes must stay alive and unchanged while a reader uses
// it.
struct Cursor {
    const Bytes* data;
    size_t pos = 0;
};

bool Take(void* data, uint32_t n, void* user) {
    auto* c = static_cast<Cursor*>(user);
    // A request beyond the end fails as a whole, with nothing copied; the truncated files rely on
    // this to give kZevRead.
    if (c->data->size() - c->pos < n) return false;
    std::memcpy(data, c->data->data() + c->pos, n);
    c->pos += n;
    return true;
}

// A palette file of 4 x 2 with 4 colours and one 8-byte tag, mode 1.
Bytes MakeFile() {
    Bytes out;
    px::CZevmillWrite w;
    // The first Key() is the writer's own key object, the second a temporary of the struct above.
    // The reader must get the same key.
    w.Key().CopyFrom(Key());
    uint8_t pal[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
    // In the file this tag takes 16 bytes: 4 for the name, 4 for the length and 8 of data, which
    // is why kRowAt is kTagAt + 16.
    EXPECT_EQ(w.AddTag("tag1", reinterpret_cast<const uint8_t*>("12345678"), 8), 0u);
    EXPECT_EQ(w.SetInfo(4, 2, px::kZevPixelIndex, 4, pal), 0u);
    w.SetWriteCallback(Append, &out);
    EXPECT_EQ(w.WriteMagicAndId(), 0u);
    EXPECT_EQ(w.WriteZevHeader(), 0u);
    EXPECT_EQ(w.StartRows(), 0u);
    const uint8_t rows[8] = {0, 1, 2, 3, 3, 2, 1, 0};
    EXPECT_EQ(w.WriteZevRow(0, rows), 0u);
    EXPECT_EQ(w.WriteZevRow(1, rows + 4), 0u);
    EXPECT_EQ(w.Finish(), 0u);
    return out;
}

// The header unit is 80 bytes, from 131 up to the palette at 211. The palette is 4 colours of 4
// bytes, so the tag starts at 227 and the first row record at 243.
constexpr size_t kHeaderAt = 131;
constexpr size_t kPaletteAt = 211;
constexpr size_t kTagAt = kPaletteAt + 16;
constexpr size_t kRowAt = kTagAt + 16;

// Deciphers the 8-aligned unit at [at, at + n), lets edit change it, and
// enciphers it again.
void EditUnit(Bytes& file, size_t at, uint32_t n, const std::function<void(uint8_t*)>& edit) {
    const Key key;
    // ECB enciphers each 8-byte block on its own, so one unit can be opened and closed without
    // touching its neighbours. Both at and n must keep to block bounds, because a tail shorter
    // than 8 bytes would be left as it is.
    px::BlowfishEcbDecrypt(file.data() + at, n, key);
    edit(file.data() + at);
    px::BlowfishEcbEncrypt(file.data() + at, n, key);
}

// Reads the whole file; the first non-zero class code.
uint32_t ReadAll(const Bytes& file) {
    px::CZevmillRead r;
    // The key has to be in place before ReadZevHeader, as the header is enciphered.
    r.Key().CopyFrom(Key());
    Cursor c{&file};
    r.SetReadCallback(Take, &c);
    uint32_t e;
    if ((e = r.ReadMagicAndId()) || (e = r.ReadZevHeader()) || (e = r.StartRows())) return e;
    // RowBytes is asked only after the header is read and StartRows has succeeded.
    std::vector<uint8_t> row(r.RowBytes());
    for (uint32_t y = 0; y < r.Header().height; ++y) {
        uint32_t n = 0;
        if ((e = r.ReadZevRow(row.data(), &n))) return e;
    }
    return 0;
}

TEST(ZevReader, WellFormedFileReads) {
    const Bytes file = MakeFile();
    EXPECT_EQ(ReadAll(file), 0u);
    // Makes sure that the row offset used by the damage cases lies inside the file.
    EXPECT_EQ(file.size() > kRowAt, true);
}

struct HostileCase {
    const char* what;
    std::function<void(Bytes&)> damage;
    uint32_t code;
};

TEST(ZevReader, HostileFilesFailWithTheirCodes) {
    // The bad lengths are chosen to reach different checks. Three colours make 12 palette bytes,
    // which is no multiple of 8, while 258 colours exceed the limit of 256. 0x7FFFFFF8 and
    // 0xFFFFFFF8 are multiples of 8, so a test of the alignment alone would let them through.
    const HostileCase cases[] = {
        {"palette count above 256",
         [](Bytes& f) { EditUnit(f, kHeaderAt, 80, [](uint8_t* h) { px::StoreU16LE(h + 8, 258); }); },
         px::kZevBadHeader},
        {"odd palette count",
         [](Bytes& f) { EditUnit(f, kHeaderAt, 80, [](uint8_t* h) { px::StoreU16LE(h + 8, 3); }); }, px::kZevRead},
        {"cipher mode 7", [](Bytes& f) { EditUnit(f, kHeaderAt, 80, [](uint8_t* h) { h[10] = 7; }); },
         px::kZevBadHeader},
        {"pixel type 4", [](Bytes& f) { EditUnit(f, kHeaderAt, 80, [](uint8_t* h) { px::StoreU16LE(h + 6, 4); }); },
         px::kZevBadHeader},
        {"zero width", [](Bytes& f) { EditUnit(f, kHeaderAt, 80, [](uint8_t* h) { px::StoreU16LE(h + 2, 0); }); },
         px::kZevBadHeader},
        {"tag block not a multiple of 8",
         [](Bytes& f) {
             // The length at the start of the header grows by 4, so it stops being a multiple of
             // 8.
             EditUnit(f, kHeaderAt, 80, [](uint8_t* h) { px::StoreU16LE(h + 0, px::LoadU16LE(h) + 4); });
         },
         px::kZevRead},
        {"tag longer than the header block",
         [](Bytes& f) { EditUnit(f, kTagAt, 8, [](uint8_t* t) { px::StoreU32LE(t + 4, 0x7FFFFFF8); }); },
         px::kZevRead},
        {"tag length not a multiple of 8",
         [](Bytes& f) { EditUnit(f, kTagAt, 8, [](uint8_t* t) { px::StoreU32LE(t + 4, 5); }); }, px::kZevRead},
        {"compressed length above the padded length",
         [](Bytes& f) {
             // A row record starts with the compressed length, followed by the padded length.
             // Padded length plus one is the smallest value that breaks the rule that the first
             // may not exceed the second.
             EditUnit(f, kRowAt, 8, [](uint8_t* p) { px::StoreU32LE(p, px::LoadU32LE(p + 4) + 1); });
         },
         px::kZevRead},
        {"padded length above the row buffer",
         [](Bytes& f) { EditUnit(f, kRowAt, 8, [](uint8_t* p) { px::StoreU32LE(p + 4, 0xFFFFFFF8); }); },
         px::kZevRead},
        {"compressed length short of the stream",
         [](Bytes& f) { EditUnit(f, kRowAt, 8, [](uint8_t* p) { px::StoreU32LE(p, 3); }); }, px::kZevInflate},
        {"truncated last row", [](Bytes& f) { f.resize(f.size() - 1); }, px::kZevRead},
        {"truncated header", [](Bytes& f) { f.resize(kHeaderAt + 40); }, px::kZevRead},
        {"not ZEV", [](Bytes& f) { f[2] = 'X'; }, px::kZevNotZev},
    };
    for (const auto& c : cases) {
        // A new file for each case keeps the damage of one from hiding that of the next.
        Bytes file = MakeFile();
        c.damage(file);
        EXPECT_EQ(ReadAll(file), c.code) << c.what;
    }
}

TEST(ZevReader, LibraryCodesOfClassCodes) {
    // The listed codes up to 5 keep their number, those from 50 to 53 move to other numbers, and
    // 99 gives 0.
    const uint32_t pairs[][2] = {{0, 0}, {1, 1}, {3, 3}, {4, 4}, {5, 5}, {50, 43}, {51, 44}, {52, 50}, {53, 51}, {99, 0}};
    for (const auto& p : pairs) EXPECT_EQ(px::ZevErrorToLibError(p[0]), p[1]) << p[0];
}

// Rows that do not compress (narrow rows) still fit their record.
TEST(ZevReader, NarrowIncompressibleRowsRoundTrip) {
    Bytes out;
    px::CZevmillWrite w;
    w.Key().CopyFrom(Key());
    // Each row is a single pixel of 3 bytes. Compression adds more than it saves on so little
    // data, so the record must have room for more than the raw row.
    ASSERT_EQ(w.SetInfo(1, 3, px::kZevPixelRgb, 0, nullptr), 0u);
    // Mode 6 is accepted here, while the damage cases expect 7 to be refused as a bad header.
    w.SetCipherMode(6);
    w.SetWriteCallback(Append, &out);
    ASSERT_EQ(w.WriteMagicAndId(), 0u);
    ASSERT_EQ(w.WriteZevHeader(), 0u);
    ASSERT_EQ(w.StartRows(), 0u);
    const uint8_t rows[9] = {0x9A, 0x13, 0xF0, 0x01, 0x77, 0x3C, 0xE5, 0x80, 0x2B};
    for (uint32_t y = 0; y < 3; ++y) ASSERT_EQ(w.WriteZevRow(y, rows + 3 * y), 0u);
    // Rows count from 0, so 3 is the first index outside an image of height 3. The row pointer is
    // valid, which leaves the index as the reason for the refusal.
    EXPECT_EQ(w.WriteZevRow(3, rows), px::kZevBadArg);
    w.Finish();

    px::CZevmillRead r;
    r.Key().CopyFrom(Key());
    Cursor c{&out};
    r.SetReadCallback(Take, &c);
    ASSERT_EQ(r.ReadMagicAndId(), 0u);
    ASSERT_EQ(r.ReadZevHeader(), 0u);
    ASSERT_EQ(r.StartRows(), 0u);
    for (uint32_t y = 0; y < 3; ++y) {
        uint8_t row[3];
        uint32_t n = 0;
        ASSERT_EQ(r.ReadZevRow(row, &n), 0u);
        EXPECT_EQ(0, std::memcmp(row, rows + 3 * y, 3));
    }
    // The reader must have used up the file to its last byte, so the row records hold no bytes
    // that it fails to account for.
    EXPECT_EQ(c.pos, out.size());
}

}  // namespace
