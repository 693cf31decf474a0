// The file-type guesser: one sample per signature row, the fallbacks by
// name, TGA footer and Photo CD marker, and its read status.
#include "codecs/file_type.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/io/cpxio.h"
#include "support/test_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Type 0 means unknown. The status is kept beside it because an unknown type comes with status 0
// in some cases and 3 in others.
struct Guess {
    uint32_t type;
    uint32_t status;
};

// A memory source brings no file name, so what is found here rests on content alone. FromFile is
// the counterpart for rules that depend on the extension.
Guess FromMemory(const Bytes& data) {
    CPXIO_Memory m;
    EXPECT_TRUE(m.OpenSource(data.data(), static_cast<uint32_t>(data.size())));
    OperationStatus st;
    // A value no test expects, so that a status of 0 proves the guesser wrote it.
    st.error = 99;
    const uint32_t t = px::GuessFileTypeFromSource(st, &m);
    m.Close();
    return {t, st.error};
}

// The name is part of the input, since the guesser looks at the extension. The file is closed
// before it is opened as a source, so that all its bytes are on disk.
Guess FromFile(const pxtest::TempDir& dir, const std::string& name, const Bytes& data) {
    const std::string path = dir.File(name);
    FILE* f = fopen(path.c_str(), "wb");
    if (!data.empty()) fwrite(data.data(), 1, data.size(), f);
    fclose(f);
    CPXIO_File file;
    EXPECT_TRUE(file.OpenSource(path.c_str()));
    OperationStatus st;
    st.error = 99;
    const uint32_t t = px::GuessFileTypeFromSource(st, &file);
    file.Close();
    return {t, st.error};
}

// `bytes` at `offset`, in a block of `size` zero bytes.
Bytes Sample(uint32_t offset, const Bytes& bytes, size_t size = 64) {
    Bytes b(size, 0);
    // The copy has no bounds check: offset plus length must fit in size. For example, " EMF" at 40
    // ends at 44, inside the default 64.
    std::copy(bytes.begin(), bytes.end(), b.begin() + offset);
    return b;
}

// Leaves out the terminating zero, so Text("BM") is a file of exactly two bytes.
Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

TEST(FileType, EverySignatureRowIsFound) {
    uint32_t count = 0;
    const FileTypeSignature* rows = px::FileTypeSignatures(&count);
    // Pins the table size: adding or removing a signature row means updating this number.
    ASSERT_EQ(count, 33u);
    for (uint32_t i = 0; i < count; ++i) {
        const FileTypeSignature& row = rows[i];
        SCOPED_TRACE("row " + std::to_string(i + 1));
        if (row.length == 0) continue;  // TGA: by its footer
        // The sample is built from the row's own bytes, so a row hidden by an earlier one of
        // another type fails here. A wrong byte in the table would go unnoticed, which is why the
        // second table below spells bytes out.
        Guess g = FromMemory(Sample(row.offset, Bytes(row.bytes, row.bytes + row.length)));
        EXPECT_EQ(g.status, 0u);
        // Icons decide only with their name; from memory they are unknown.
        EXPECT_EQ(g.type, row.type == kFileTypeIco ? 0u : uint32_t(row.type));
    }
    // Expected codes of a few rows written out, so that the table itself is checked.
    struct Case {
        Bytes data;
        uint32_t type;
    } cases[] = {
        {Sample(0, {0xFF, 0xD8, 0xFF, 0xE1}), kFileTypeJpeg}, {Sample(0, Text("GIF87a")), kFileTypeGif},
        {Sample(0, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}), kFileTypePng},
        {Sample(40, Text(" EMF")), kFileTypeEmf},  {Sample(4, {0x6A, 0x50, 0x20, 0x20, 0x0D}), kFileTypeJp2},
        {Sample(4, {0xFF, 0x4F}), kFileTypeJ2kAt4}, {Sample(0, Text("P5")), kFileTypePgm},
        {Sample(0, Text("QORU")), kFileTypeQorU},  {Sample(0, {0x01, 0x00, 0x09, 0x00, 0x00}), kFileTypeWmf},
        {Text("BM"), kFileTypeBmp},
    };
    for (const Case& c : cases) EXPECT_EQ(FromMemory(c.data).type, c.type);
}

TEST(FileType, FallbacksByNameFooterAndPhotoCdMarker) {
    pxtest::TempDir dir;
    const Bytes icon = Sample(0, {0x00, 0x00, 0x01, 0x00}, 3000);
    // Differs from the icon only in the third byte, 2 in place of 1. The extension then decides:
    // .ico makes it an icon, .cur leaves it unknown.
    const Bytes cursor = Sample(0, {0x00, 0x00, 0x02, 0x00}, 3000);
    const Bytes png = Sample(0, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
    // A WBMP header is two zero bytes and then width and height, here 16 by 16. That is too weak
    // to serve as a signature, so the same bytes are unknown from memory.
    const Bytes wbmp = Sample(0, {0x00, 0x00, 0x10, 0x10}, 40);
    Bytes tga = Sample(0, {0x00, 0x00, 0x02}, 100);
    // Copies 18 bytes, the 17 characters and their terminating zero, to offset 82 so that they end
    // exactly at the end of the file.
    std::memcpy(tga.data() + 100 - 18, "TRUEVISION-XFILE.", 18);
    // The marker sits at offset 2048, so the sample must be longer than that.
    Bytes pcd = Sample(2048, Text("PCD"), 3000);

    struct Case {
        const char* name;
        // Filled while the table is being built, so all files are written and guessed before the
        // loop starts. Each file row uses its own name.
        Guess got;
        Guess expect;
    } cases[] = {
        {"icon named .ICO", FromFile(dir, "a.ICO", icon), {kFileTypeIco, 0}},
        {"cursor named .ico", FromFile(dir, "c.ico", cursor), {kFileTypeIco, 0}},
        {"cursor named .cur", FromFile(dir, "a.cur", cursor), {0, 0}},
        {"png named .tga", FromFile(dir, "p.tga", png), {kFileTypePng, 0}},
        {"wbmp named .wbmp", FromFile(dir, "w.wbmp", wbmp), {kFileTypeWbmp, 0}},
        {"wbmp named .WBM", FromFile(dir, "w.WBM", wbmp), {kFileTypeWbmp, 0}},
        {"anything named .cal", FromFile(dir, "x.cal", wbmp), {kFileTypeCals, 0}},
        {"anything named .cals", FromFile(dir, "x.cals", wbmp), {kFileTypeCals, 0}},
        {"tga footer under any name", FromFile(dir, "t.bin", tga), {kFileTypeTga, 0}},
        {"tga footer from memory", FromMemory(tga), {kFileTypeTga, 0}},
        {"photo cd image pack", FromMemory(pcd), {kFileTypePcdImage, 0}},
        {"wbmp from memory", FromMemory(wbmp), {0, 0}},
        {"unknown, 1000 bytes", FromFile(dir, "u1", Bytes(1000, 7)), {0, 3}},
        {"unknown, 5000 bytes", FromFile(dir, "u2", Bytes(5000, 7)), {0, 0}},
        {"shorter than the footer", FromFile(dir, "u3", Bytes(10, 7)), {0, 3}},
        {"empty", FromFile(dir, "e", Bytes()), {0, 3}},
        {"two bytes BM", FromFile(dir, "b", Text("BM")), {kFileTypeBmp, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got.type, c.expect.type);
        // Among the unknown files, 1000 bytes or fewer give 3 and 5000 bytes give 0. A short file
        // that is recognised, such as the two-byte BM, still gives 0.
        EXPECT_EQ(c.got.status, c.expect.status);
    }
}

}  // namespace
