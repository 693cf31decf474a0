// The QOR reader on damaged and hostile files, the strip filters on their
// worked cases, and the writer's row counts.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "formats/checked_reader.h"
#include "formats/qor/qor_reader.h"
#include "formats/qor/qor_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds small QOR files in memory, damages chosen bytes and checks which code the reader stops
// with. MakeFile drives CPXQORWrite from password and info through header, texts and rows to
// Finish, while Append collects the bytes in a vector. ReadAll drives CPXQORRead over such a
// vector through Take and returns the first non-zero code. The offset constants tie the damage to
// the layout of MakeFile's default file, so a change to that file's texts, palette or pixel size
// moves them. The other tests cover the strip filters, the mapping of error codes and the writer's
// argument checks.
bool Append(const void* data, uint32_t n, void* user) {
    auto* out = static_cast<Bytes*>(user);
    out->insert(out->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
    return true;
}

// Read position for Take. It only points at the bytes, so the vector must outlive the reader that
// uses it.
struct Cursor {
    const Bytes* data;
    size_t pos = 0;
};

bool Take(void* data, uint32_t n, void* user) {
    auto* c = static_cast<Cursor*>(user);
    // A request is met in full or refused with pos unchanged. The subtraction cannot wrap, because
    // pos never passes the size.
    if (c->data->size() - c->pos < n) return false;
    // A null data pointer skips n bytes: pos moves on and nothing is copied.
    if (data) std::memcpy(data, c->data->data() + c->pos, n);
    c->pos += n;
    return true;
}

// An unprotected 5 x 7 file of `bytes` per pixel, strips of 3 rows, all
// filters, one text.
Bytes MakeFile(uint32_t bytes = 3, const char* password = "") {
    Bytes out;
    px::CPXQORWrite w;
    w.SetWriteCallback(Append, &out);
    // This call is needed even for a file without protection, since StartStrips returns
    // kQorNotWriting when no password was set up.
    EXPECT_EQ(w.SetPassword(password), 0u);
    uint8_t pal[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(w.SetInfo(5, 7, bytes, bytes == 1 ? 2 : 0, pal), 0u);
    // Seven rows in strips of 3 give strips of 3, 3 and 1 rows, so the short last strip is covered
    // too.
    w.SetRowsPerStrip(3);
    EXPECT_EQ(w.SetFilters(7), 0u);
    EXPECT_EQ(w.WriteQorHeader(), 0u);
    const uint8_t* text = reinterpret_cast<const uint8_t*>("text");
    const uint32_t length = 4;
    EXPECT_EQ(w.WriteQorTexts(&text, &length, 1), 0u);
    EXPECT_EQ(w.StartStrips(), 0u);
    std::vector<uint8_t> row(5 * bytes);
    for (uint32_t y = 0; y < 7; ++y) {
        // One-byte pixels are palette indices and alternate between 0 and 1 to stay within the two
        // colours. Otherwise byte 4 of row 2 is 4 * 7 + 2 = 30.
        for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(bytes == 1 ? (i + y) & 1 : i * 7 + y);
        EXPECT_EQ(w.WriteQorLine(row.data()), 0u);
    }
    // An eighth row is refused, and the refusal must not spoil the file: Finish still returns 0.
    EXPECT_EQ(w.WriteQorLine(row.data()), px::kQorRowCount);
    EXPECT_EQ(w.Finish(), 0u);
    return out;
}

uint32_t ReadAll(const Bytes& file, const char* password = "", uint32_t outBytes = 3) {
    px::CPXQORRead r;
    Cursor c{&file};
    r.SetReadCallback(Take, &c);
    uint32_t e;
    // The chain stops at the first non-zero code and leaves it in e. The password goes in after
    // the magic and before the version, the first record that is read.
    if ((e = r.ReadQorMagic()) || (e = r.SetPassword(password)) || (e = r.ReadQorVersion()) ||
        (e = r.ReadQorInfo()) || (e = r.SetOutputDepth(outBytes)) || (e = r.StartRead()))
        return e;
    // Four bytes per pixel is the largest depth used here, so the row buffer fits whatever
    // outBytes asks for.
    std::vector<uint8_t> row(r.Width() * 4);
    for (uint32_t y = 0; y < r.Height(); ++y)
        if ((e = r.ReadQorLine(row.data()))) return e;
    // One row too many must give kQorRowCount; 99 reports that it did not.
    return r.ReadQorLine(row.data()) == px::kQorRowCount ? 0 : 99;
}

// Offsets in an unprotected 3-byte file: each record is 7 header bytes
// {random, tag, length} and its data.
constexpr size_t kVersionData = 4 + 7;
// 13 is the 4 magic bytes plus the version record of 7 + 2 bytes. The info data is 8 bytes long,
// so the next record starts at 20 + 8 = 28.
constexpr size_t kInfoData = 13 + 7;
constexpr size_t kPaletteRecord = 28;
// The palette record of a 3-byte file is empty, so only its 7 header bytes lie between 28 and 35.
constexpr size_t kCountRecord = 35;
constexpr size_t kTextRecord = 44;
// The text record is 7 header bytes and the 4 bytes of "text": 44 + 11 = 55.
constexpr size_t kPixelsRecord = kTextRecord + 7 + 4;
constexpr size_t kFirstStrip = kPixelsRecord + 8;

TEST(QorReader, WellFormedFilesRead) {
    EXPECT_EQ(ReadAll(MakeFile()), 0u);
    EXPECT_EQ(ReadAll(MakeFile(1), "", 1), 0u);
    EXPECT_EQ(ReadAll(MakeFile(2), "", 4), 0u);
    EXPECT_EQ(ReadAll(MakeFile(4, "pw"), "pw", 4), 0u);
    EXPECT_EQ(ReadAll(MakeFile(3), "", 1), px::kQorBadArg);
}

struct HostileCase {
    const char* what;
    std::function<void(Bytes&)> damage;
    uint32_t code;
};

TEST(QorReader, HostileFilesFailWithTheirCodes) {
    // Some codes also show the order of the checks. A strip length of 0x10000000 gives
    // kQorBadRecord and not kQorRead, so it is refused before the data is asked for. A row count
    // of 2 over a stream that holds 3 rows gives kQorInflate, while 8 rows, more than the image's
    // 7, are refused as a bad record.
    const HostileCase cases[] = {
        {"bad magic", [](Bytes& f) { f[3] = 'V'; }, px::kQorBadRecord},
        {"version 2", [](Bytes& f) { px::StoreU16LE(&f[kVersionData], 2); }, px::kQorBadVersion},
        {"5 bytes per pixel", [](Bytes& f) { px::StoreU16LE(&f[kInfoData + 4], 5); }, px::kQorBadRecord},
        {"zero height", [](Bytes& f) { px::StoreU16LE(&f[kInfoData + 2], 0); }, px::kQorBadRecord},
        {"palette count above 256", [](Bytes& f) { px::StoreU16LE(&f[kInfoData + 6], 300); }, px::kQorBadRecord},
        {"palette record of another length", [](Bytes& f) { px::StoreU32LE(&f[kPaletteRecord + 3], 8); },
         px::kQorBadRecord},
        {"text count record missing", [](Bytes& f) { px::StoreU16LE(&f[kCountRecord + 1], 77); },
         px::kQorBadRecord},
        {"text longer than the file",
         [](Bytes& f) { px::StoreU32LE(&f[kTextRecord + 3], 0x7FFFFFF0); }, px::kQorRead},
        {"pixel record missing", [](Bytes& f) { px::StoreU16LE(&f[kPixelsRecord + 1], 106); }, px::kQorBadRecord},
        {"strip of 0 rows", [](Bytes& f) { px::StoreU16LE(&f[kFirstStrip + 7 + 4], 0); }, px::kQorNotReading},
        {"strip of more rows than the image",
         [](Bytes& f) { px::StoreU16LE(&f[kFirstStrip + 7 + 4], 8); }, px::kQorBadRecord},
        {"strip data longer than zlib makes",
         [](Bytes& f) { px::StoreU32LE(&f[kFirstStrip + 7], 0x10000000); }, px::kQorBadRecord},
        {"strip cut short of its stream",
         [](Bytes& f) { px::StoreU32LE(&f[kFirstStrip + 7], px::LoadU32LE(&f[kFirstStrip + 7]) - 4); },
         px::kQorInflate},
        {"strip inflating to fewer rows",
         [](Bytes& f) { px::StoreU16LE(&f[kFirstStrip + 7 + 4], 2); }, px::kQorInflate},
        {"damaged strip data", [](Bytes& f) { f[kFirstStrip + 15 + 2] ^= 0xFF; }, px::kQorInflate},
        {"file cut in the last strip", [](Bytes& f) { f.resize(f.size() - 2); }, px::kQorRead},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh file so that damage does not add up.
        Bytes file = MakeFile();
        // Confirms that the offsets still match the layout; if they had shifted, the cases would
        // damage other bytes than they name.
        ASSERT_EQ(px::LoadU16LE(&file[kFirstStrip + 1]), px::kQorTagStrip);
        c.damage(file);
        EXPECT_EQ(ReadAll(file), c.code) << c.what;
    }
    // A protected file read with the wrong password or none.
    const Bytes sealed = MakeFile(3, "secret");
    EXPECT_EQ(ReadAll(sealed, "secret"), 0u);
    // A wrong password gives the same code as a damaged record, so a caller cannot tell the two
    // apart by it.
    EXPECT_EQ(ReadAll(sealed, "Secret"), px::kQorBadRecord);
    EXPECT_EQ(ReadAll(sealed, ""), px::kQorBadRecord);
}

TEST(QorReader, LibraryCodesOfClassCodes) {
    // Class codes 3, 11 and 12 share library code 52, so the mapping cannot be turned back.
    const uint32_t pairs[][2] = {{0, 0},  {1, 5},  {3, 52},  {4, 3},  {5, 4},  {6, 48},  {7, 49}, {8, 51},
                                 {9, 50}, {10, 17}, {11, 52}, {12, 52}, {13, 24}, {14, 1}, {15, 0}};
    for (const auto& p : pairs) EXPECT_EQ(px::QorErrorToLibError(p[0]), p[1]) << p[0];
}

TEST(QorFilters, WorkedCasesAndInverse) {
    // One row, all flags: only Sub acts, from byte b on.
    uint8_t row[6] = {10, 20, 30, 15, 25, 40};
    // The first pixel has no left neighbour and stays as it is; the second becomes 15-10, 25-20
    // and 40-30.
    px::FilterQorStrip(row, 1, 6, 3, 7);
    EXPECT_EQ(Bytes(row, row + 6), Bytes({10, 20, 30, 5, 5, 10}));
    px::UnfilterQorStrip(row, 1, 6, 3, 7);
    EXPECT_EQ(Bytes(row, row + 6), Bytes({10, 20, 30, 15, 25, 40}));

    // Two rows, Up then Paeth on a 1-byte pixel: hand-worked values.
    uint8_t two[6] = {1, 2, 3, 4, 6, 9};
    // Flag 2 subtracts the byte above: 4-1, 6-2 and 9-3. The first row has nothing above it and
    // stays.
    px::FilterQorStrip(two, 2, 3, 1, 2);
    EXPECT_EQ(Bytes(two, two + 6), Bytes({1, 2, 3, 3, 4, 6}));
    uint8_t paeth[6] = {1, 2, 3, 4, 6, 9};
    px::FilterQorStrip(paeth, 2, 3, 1, 4);
    // x=1: a=4, up=2, c=1: pa=1, pb=3, pc=5 -> a: 6-4=2; x=2: a=6, up=3, c=2: pa=1 -> a: 9-6=3.
    EXPECT_EQ(Bytes(paeth, paeth + 6), Bytes({1, 2, 3, 4, 2, 3}));

    for (uint32_t flags = 0; flags < 8; ++flags) {
        for (uint32_t b = 1; b <= 4; ++b) {
            Bytes strip(7 * 5 * b);
            // The values wrap at 256, which makes the filters work modulo 256: bytes 6 and 7 are
            // 222 and 3, and 3 - 222 is stored as 37.
            for (size_t i = 0; i < strip.size(); ++i) strip[i] = static_cast<uint8_t>(i * 37 + (i >> 3) * 11);
            Bytes work = strip;
            px::FilterQorStrip(work.data(), 7, 5 * b, b, flags);
            // Nothing in the strip records how it was filtered, so the inverse needs the same row
            // size, pixel size and flags.
            px::UnfilterQorStrip(work.data(), 7, 5 * b, b, flags);
            EXPECT_EQ(work, strip) << "flags " << flags << " b " << b;
        }
    }
}

TEST(QorWriter, RowCountsAndArguments) {
    Bytes out;
    px::CPXQORWrite w;
    w.SetWriteCallback(Append, &out);
    EXPECT_EQ(w.StartStrips(), px::kQorNotWriting);  // no password set up
    EXPECT_EQ(w.SetPassword(nullptr), 0u);
    EXPECT_EQ(w.SetInfo(2, 2, 5, 0, nullptr), px::kQorBadArg);
    EXPECT_EQ(w.SetInfo(2, 2, 1, 4, nullptr), px::kQorBadArg);
    // The info record keeps the width in 16 bits, where 70000 would turn into 4464.
    EXPECT_EQ(w.SetInfo(70000, 2, 3, 0, nullptr), px::kQorBadArg);
    // 9 is 8 + 1, and bit 8 lies outside the three filter flags.
    EXPECT_EQ(w.SetFilters(9), px::kQorBadFilters);
    EXPECT_EQ(w.SetInfo(2, 2, 3, 0, nullptr), 0u);
    EXPECT_EQ(w.WriteQorHeader(), 0u);
    // The count is refused before the null arrays are touched.
    EXPECT_EQ(w.WriteQorTexts(nullptr, nullptr, 70000), px::kQorBadArg);
    EXPECT_EQ(w.WriteQorTexts(nullptr, nullptr, 0), 0u);
    EXPECT_EQ(w.StartStrips(), 0u);
    const uint8_t row[6] = {};
    EXPECT_EQ(w.WriteQorLine(row), 0u);
    // Only one of two rows was written, the opposite of the extra row in MakeFile.
    EXPECT_EQ(w.Finish(), px::kQorRowCount);
}

}  // namespace
