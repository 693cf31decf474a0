// The QOR exports: files of 1 to 4 bytes per pixel under every filter
// combination, protected and not, read back by the library and decoded by
// the independent Python reader; strips, output conversions, packed DIBs,
// texts, line counts and refusals.
#include <px6.h>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "api_test_support.h"
#include "formats/own/own_format_test_util.h"

using owntest::Bytes;

namespace {

using Dest = pxtest::MemoryDest;

using Source = pxtest::MemorySource;

// Fills the 256 entries with four different ramps, wrapped to a byte, so that swapped channels
// show. Entry 200 is blue 600 mod 256 = 88, green 55, red 200 and reserved 1000 mod 256 = 232.
void Palette(RGBQUAD* pal) {
    for (int i = 0; i < 256; ++i) {
        pal[i].rgbBlue = static_cast<BYTE>(i * 3);
        pal[i].rgbGreen = static_cast<BYTE>(255 - i);
        pal[i].rgbRed = static_cast<BYTE>(i);
        pal[i].rgbReserved = static_cast<BYTE>(i * 5);
    }
}

// Writes tightly packed rows (stride w * bytes) and returns the whole file. The depth goes in as
// bits and the palette counts only for 1-byte pixels. A failure is reported through EXPECT, since
// ASSERT cannot leave a function that returns a value, so the caller goes on with whatever was
// written.
Bytes Write(const Bytes& pixels, DWORD w, DWORD h, DWORD bytes, DWORD filters, const char* pw, DWORD rowsPerStrip = 20,
            DWORD flags = 0) {
    RGBQUAD pal[256];
    Palette(pal);
    // The second text starts with a zero byte, so it survives only if the writer goes by the
    // lengths and not by a terminator.
    const BYTE* texts[2] = {reinterpret_cast<const BYTE*>("first"), reinterpret_cast<const BYTE*>("\0\1\2")};
    const DWORD lengths[2] = {5, 3};
    Dest d;
    const DWORD size = px6_WriteQOR(d.io, pixels.data(), w, h, bytes * 8, w * bytes, rowsPerStrip, filters,
                                    bytes == 1 ? 256 : 0, pal, pw, texts, lengths, 2, flags);
    EXPECT_NE(size, 0u) << px6_GetLastError();
    Bytes file = d.Data();
    EXPECT_EQ(size, file.size());
    return file;
}

// The reader's code (closing the source records its own).
DWORD g_readError = 0;

// Returns the block's bytes, or none when the read fails. The error is taken into g_readError
// while the source is still open, so tests check that variable after a call and not
// px6_GetLastError. The size and palette the reader reports are dropped.
Bytes Read(const Bytes& file, const char* pw, DWORD outBytes, DWORD flags = 0) {
    Source s(file);
    DWORD w = 0, h = 0;
    RGBQUAD pal[256];
    HGLOBAL block = px6_ReadQOR(s.io, &w, &h, pw, outBytes, pal, flags);
    g_readError = px6_GetLastError();
    return pxtest::TakeBlock(block);
}

// Every depth and filter combination, protected and not: the library reads
// back the stored pixels; the Python reader decodes the same bytes, with
// 20, 20 and 5 rows in the strips of a 45-row image.
TEST(QorFormat, EveryDepthAndFilterRoundTripsAndDecodesIndependently) {
    const bool python = owntest::HaveReference();
    // At 13 pixels the rows are 13, 26, 39 or 52 bytes, so row padding slipped in at 1 to 3 bytes
    // per pixel would spoil the comparison.
    const DWORD w = 13, h = 45;
    for (const char* pw : {"", "qor password"}) {
        owntest::TempFolder dir;
        std::string args;
        std::vector<Bytes> stored;
        for (DWORD bytes = 1; bytes <= 4; ++bytes) {
            for (DWORD filters = 0; filters < 8; ++filters) {
                SCOPED_TRACE(std::string("password '") + pw + "' bytes " + std::to_string(bytes) + " filters " +
                             std::to_string(filters));
                const Bytes pixels = owntest::Pattern(w, h, bytes, bytes * 10 + filters);
                const Bytes file = Write(pixels, w, h, bytes, filters, pw);
                ASSERT_GE(file.size(), 4u);
                // The fourth byte tells the two kinds apart: U with an empty password, 1 with any
                // other.
                EXPECT_EQ(std::memcmp(file.data(), *pw ? "QOR\x01" : "QORU", 4), 0);
                EXPECT_EQ(Read(file, pw, bytes), pixels);
                const std::string name = std::to_string(bytes) + "_" + std::to_string(filters);
                owntest::WriteFileBytes(dir.File(name + ".qor"), file);
                // Input and output paths pile up over all 32 combinations, so the reference
                // program runs once per password. Its output lines and the stored images must then
                // keep the same order.
                args += " " + dir.File(name + ".qor") + " " + dir.File(name + ".raw");
                stored.push_back(pixels);
            }
        }
        // Without the Python reader the round trips above have still been checked; just the
        // independent decoding is skipped.
        if (!python) continue;
        // The quotes keep the space in the password from splitting the argument, and a dash stands
        // for the empty password.
        std::istringstream lines(owntest::Reference(std::string("qor-many '") + (*pw ? pw : "-") + "'" + args));
        size_t i = 0;
        for (DWORD bytes = 1; bytes <= 4; ++bytes) {
            // The index runs on across both loops and matches the order of the pushes: 3 bytes
            // with filters 5 is (3 - 1) * 8 + 5 = 21.
            for (DWORD filters = 0; filters < 8; ++filters, ++i) {
                std::string json;
                std::getline(lines, json);
                const std::string name = std::to_string(bytes) + "_" + std::to_string(filters);
                EXPECT_EQ(owntest::ReadFileBytes(dir.File(name + ".raw")), stored[i]) << name << " " << json;
                const std::string f = std::to_string(filters);
                EXPECT_NE(json.find("\"strips\": [[20, " + f + "], [20, " + f + "], [5, " + f + "]]"),
                          std::string::npos)
                    << json;
                // The two texts in hexadecimal, the leading zero byte of the second included.
                EXPECT_NE(json.find("\"texts\": [\"6669727374\", \"000102\"]"), std::string::npos) << json;
                // One list serves every depth, though only the 1-byte files are written with a
                // palette count above 0.
                EXPECT_NE(json.find("\"tags\": [100, 101, 104, 102, 105, 105, 103]"), std::string::npos) << json;
            }
        }
    }
}

TEST(QorFormat, OutputConversions) {
    // One 16-bit pixel 0xFFFF and one 0x7C1F (red and blue, no alpha).
    const Bytes p16 = {0xFF, 0xFF, 0x1F, 0x7C};
    // The samples are little-endian. Five bits widen by a shift alone, so 31 becomes 248 and not
    // 255, while the top bit becomes an alpha of 255 or 0.
    const Bytes f16 = Write(p16, 2, 1, 2, 0, "");
    EXPECT_EQ(Read(f16, "", 4), Bytes({248, 248, 248, 255, 248, 0, 248, 0}));
    EXPECT_EQ(Read(f16, "", 3), Bytes({248, 248, 248, 248, 0, 248}));
    // 24-bit to 16: alpha bit set, channels shifted right by 3.
    const Bytes p24 = {255, 8, 16};
    // 255, 8 and 16 become 31, 1 and 2; 0x8000 + (31 << 10) + (1 << 5) + 2 is 0xFC22, stored low
    // byte first.
    EXPECT_EQ(Read(Write(p24, 1, 1, 3, 0, ""), "", 2), Bytes({0x22, 0xFC}));
    EXPECT_EQ(Read(Write(p24, 1, 1, 3, 0, ""), "", 4), Bytes({255, 8, 16, 255}));
    // Index to 3 and 4 bytes through the palette (B, G, R, alpha entries).
    RGBQUAD pal[256];
    Palette(pal);
    const Bytes idx = {200};
    const Bytes fi = Write(idx, 1, 1, 1, 0, "x");
    // The palette entry comes out in R, G, B order with its reserved byte as alpha: 200, 55, 88,
    // 232.
    EXPECT_EQ(Read(fi, "x", 4), Bytes({pal[200].rgbRed, pal[200].rgbGreen, pal[200].rgbBlue, pal[200].rgbReserved}));
    // Flag 8 pads rows to 4 bytes without a swap.
    EXPECT_EQ(Read(Write(p24, 1, 1, 3, 0, ""), "", 3, PX6_FORMAT_DIB_ROWS), Bytes({255, 8, 16, 0}));
    // Indices cannot be made of a 24-bit file.
    const Bytes f24 = Write(p24, 1, 1, 3, 0, "");
    Source s(f24);
    DWORD w, h;
    EXPECT_EQ(px6_ReadQOR(s.io, &w, &h, "", 1, nullptr, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST(QorFormat, PackedDibAndDims) {
    const Bytes p16 = owntest::Pattern(3, 2, 2);
    const Bytes file = Write(p16, 3, 2, 2, 7, "pw");
    const Bytes dib = Read(file, "pw", 0, PX6_FORMAT_DIB);
    // A packed DIB of this 16-bit file is made at 32 bits: a 40-byte header, then two rows of 3 *
    // 4 = 12 bytes.
    ASSERT_EQ(dib.size(), 40u + 12 * 2);
    BITMAPINFOHEADER bih;
    std::memcpy(&bih, dib.data(), sizeof bih);
    EXPECT_EQ(bih.biBitCount, 32);
    EXPECT_EQ(bih.biHeight, 2);
    // The bottom row of the DIB is the first row of the file, B, G, R, A.
    const Bytes rgba = Read(file, "pw", 4);
    // A positive height means bottom-up rows, so the first file row sits after one 12-byte row.
    // Blue comes first here, hence the crossed indices 0 and 2.
    EXPECT_EQ(dib[40 + 12], rgba[2]);
    EXPECT_EQ(dib[40 + 12 + 2], rgba[0]);
    EXPECT_EQ(dib[40 + 12 + 3], rgba[3]);

    Source s(file);
    DWORD w = 0, h = 0, bits = 0;
    EXPECT_TRUE(px6_GetQORDims(s.io, &w, &h, &bits, "pw", 0));
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
    EXPECT_EQ(bits, 16u);
    // The tag calls take no source: they answer from what the library kept of an earlier read, so
    // they must follow one.
    EXPECT_EQ(px6_GetQORInputTagCount(), 2u);
    HGLOBAL data = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(px6_GetQORInputTag(0, &data, &size));
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(std::memcmp(GlobalLock(data), "first", 5), 0);
    // The text arrives in a global block that the caller has to free.
    GlobalFree(data);
    // Two texts have the indices 0 and 1, so 2 is the first one refused.
    EXPECT_FALSE(px6_GetQORInputTag(2, &data, &size));
    EXPECT_FALSE(px6_GetQORInputTag(0, nullptr, &size));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    // The palette of an indexed file.
    const Bytes idx = owntest::Pattern(4, 4, 1);
    const Bytes fi = Write(idx, 4, 4, 1, 3, "pw");
    Source s2(fi);
    RGBQUAD got[256], want[256];
    Palette(want);
    DWORD count = 0;
    EXPECT_TRUE(px6_GetQORPalette(s2.io, "pw", &count, got, 0));
    EXPECT_EQ(count, 256u);
    EXPECT_EQ(std::memcmp(got, want, sizeof got), 0);
}

TEST(QorFormat, LineFamiliesCountRows) {
    const Bytes rgb = owntest::Pattern(4, 3, 3);
    {
        // Fewer rows than the height: Destroy reports 24.
        Dest d;
        HPXQORWRITELINES wl = px6_InitWriteQORLines(d.io, 4, 3, "k", 3, 2, 7, 0, nullptr, nullptr, nullptr, 0, 0);
        ASSERT_NE(wl, nullptr);
        EXPECT_TRUE(px6_WriteNextQORLine(wl, rgb.data()));
        EXPECT_FALSE(px6_DestroyWriteQORLines(wl));
        EXPECT_EQ(px6_GetLastError(), PX_ERR_LINECOUNT);
    }
    Dest d;
    HPXQORWRITELINES wl = px6_InitWriteQORLines(d.io, 4, 3, "k", 3, 2, 7, 0, nullptr, nullptr, nullptr, 0,
                                                PX6_FORMAT_DIB_ROWS);
    ASSERT_NE(wl, nullptr);
    // Rows of 4 * 3 = 12 bytes need no padding, so the flag's only visible effect here is the
    // channel swap checked below.
    for (int y = 0; y < 3; ++y) EXPECT_TRUE(px6_WriteNextQORLine(wl, rgb.data() + 12 * y));
    // A row past the height is refused, not dropped.
    EXPECT_FALSE(px6_WriteNextQORLine(wl, rgb.data()));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_LINECOUNT);
    // The refused extra row does not spoil the file: the three accepted rows still match the
    // height.
    EXPECT_TRUE(px6_DestroyWriteQORLines(wl));
    const Bytes file = d.Data();

    Source s(file);
    DWORD w = 0, h = 0;
    HPXQORREADLINES rl = px6_InitReadQORLines(s.io, &w, &h, 3, nullptr, "k");
    ASSERT_NE(rl, nullptr);
    Bytes row(12);
    for (DWORD y = 0; y < 3; ++y) {
        // Starts outside 0 to 2, so an index the reader fails to set is noticed.
        DWORD index = 99;
        ASSERT_TRUE(px6_ReadNextQORLine(rl, row.data(), &index));
        EXPECT_EQ(index, y);
        // Written as B, G, R: stored swapped.
        EXPECT_EQ(row[0], rgb[12 * y + 2]);
        EXPECT_EQ(row[2], rgb[12 * y]);
    }
    EXPECT_FALSE(px6_ReadNextQORLine(rl, row.data(), nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_LINECOUNT);
    EXPECT_TRUE(px6_DestroyReadQORLines(rl));
    // The first call ended the handle, and a second one must be refused as a bad argument.
    EXPECT_FALSE(px6_DestroyReadQORLines(rl));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST(QorFormat, RefusalsAndDamage) {
    const Bytes rgb = owntest::Pattern(4, 4, 3);
    Dest d;
    // Filters run from 0 to 7, so 8 is the first value out of range. The next two calls try a
    // depth of 40 bits and a palette of 300 entries.
    EXPECT_EQ(px6_WriteQOR(d.io, rgb.data(), 4, 4, 24, 12, 20, 8, 0, nullptr, "", nullptr, nullptr, 0, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_WriteQOR(d.io, rgb.data(), 4, 4, 40, 12, 20, 0, 0, nullptr, "", nullptr, nullptr, 0, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    RGBQUAD pal[256];
    Palette(pal);
    EXPECT_EQ(px6_WriteQOR(d.io, rgb.data(), 4, 4, 8, 4, 20, 0, 300, pal, "", nullptr, nullptr, 0, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // All three calls shared this destination, so refusals must come before the first byte is
    // written.
    EXPECT_TRUE(d.Data().empty());

    const Bytes file = Write(rgb, 4, 4, 3, 5, "right");
    // A wrong password, a missing one and a damaged signature all give the same code.
    EXPECT_EQ(Read(file, "wrong", 3), Bytes());
    EXPECT_EQ(g_readError, PX_ERR_QORDATA);
    EXPECT_EQ(Read(file, "", 3), Bytes());
    EXPECT_EQ(g_readError, PX_ERR_QORDATA);
    Bytes bad = file;
    bad[1] = 'X';
    EXPECT_EQ(Read(bad, "right", 3), Bytes());
    EXPECT_EQ(g_readError, PX_ERR_QORDATA);
    Bytes cut(file.begin(), file.end() - 3);
    // A cut file still yields a block, so a caller has to look at the error as well as the handle.
    EXPECT_FALSE(Read(cut, "right", 3).empty());  // the block with no rows
    EXPECT_EQ(g_readError, PX_ERR_READ);

    // Cancel after the first row: 0 with 14.
    Dest d2;
    // The callback answers 0 until the end of the scope, so this stays after the reads above. One
    // row per strip lets the stop come early.
    pxtest::ScopedProgressLog progress(0);
    EXPECT_EQ(px6_WriteQOR(d2.io, rgb.data(), 4, 4, 24, 12, 1, 0, 0, nullptr, "", nullptr, nullptr, 0, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
}

// Files made by the independent Python writer read as it decodes them.
TEST(QorFormat, ReadsFilesOfTheIndependentWriter) {
    OWNTEST_NEED_REFERENCE();
    owntest::TempFolder dir;
    for (const char* name : {"rgb_plain.qor", "index_filters.qor", "rgba_paeth.qor", "rgb555_protected.qor"}) {
        const std::string path = owntest::CorpusFile("qor", name);
        const Bytes file = owntest::ReadFileBytes(path);
        ASSERT_FALSE(file.empty()) << name;
        const std::string json = owntest::Reference("qor " + path + " fuzz " + dir.File("out.raw"));
        // The output name is reused for each file, so it must be read before the next round
        // overwrites it.
        const Bytes want = owntest::ReadFileBytes(dir.File("out.raw"));
        Source s(file);
        DWORD w = 0, h = 0, bits = 0;
        ASSERT_TRUE(px6_GetQORDims(s.io, &w, &h, &bits, "fuzz", 0)) << name;
        // Asking for the file's own depth avoids a conversion, so the bytes can be compared
        // directly with the reference's.
        EXPECT_EQ(Read(file, "fuzz", bits / 8), want) << name << " " << json;
    }
}

}  // namespace
