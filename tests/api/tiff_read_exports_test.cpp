// TIFF reading through the public interface: argument errors, and a table
// of malformed files that must fail cleanly (or read what is readable)
// without crashing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "px6.h"

namespace {

// A little-endian classic TIFF of one directory, built entry by entry so
// that single values can be made wrong.
struct Entry {
    uint16_t tag;
    uint16_t type;  // 3 SHORT, 4 LONG
    uint32_t count;
    // Holds the value itself when it fits in four bytes, otherwise the file offset of the values,
    // as for two LONGs.
    uint32_t value;
};

// Lays out an 8-byte header, the directory and then the pixels, with no gaps. Entries are written
// in the order given and nothing is validated, which is what lets a test plant a wrong value.
std::vector<uint8_t> BuildTiff(const std::vector<Entry>& entries, const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> f;
    auto u16 = [&](uint16_t v) { f.push_back(v & 0xFF), f.push_back(v >> 8); };
    // Low half first, so 0x12345678 is stored as 78 56 34 12.
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    for (uint8_t b : {uint8_t('I'), uint8_t('I'), uint8_t(42), uint8_t(0)}) f.push_back(b);
    // The first directory starts right behind the 8-byte header.
    u32(8);
    u16(static_cast<uint16_t>(entries.size()));
    for (const Entry& e : entries) {
        u16(e.tag);
        u16(e.type);
        u32(e.count);
        // A single SHORT sits in the first two bytes of the value field and the rest is padding.
        // Larger values are cut here, 0x7FFFFFF0 to 0xFFF0, so tests that want huge numbers have
        // to pass type 4.
        if (e.type == 3 && e.count == 1) {
            u16(static_cast<uint16_t>(e.value));
            u16(0);
        } else {
            u32(e.value);
        }
    }
    // A next-directory offset of 0 ends the chain, so the file has one page.
    u32(0);
    f.insert(f.end(), pixels.begin(), pixels.end());
    return f;
}

// An 8 x 4 gray image, two strips, pixels right after the directory.
std::vector<Entry> GoodEntries() {
    // In TIFF tag numbers: width 256, length 257, bits per sample 258, compression 259,
    // photometric 262, strip offsets 273, orientation 274, samples per pixel 277, rows per strip
    // 278, strip byte counts 279, planar layout 284. Four rows at two per strip make two strips of
    // 16 bytes. Tags 273 and 279 stay 0 until GoodFile knows where their arrays go.
    return {{256, 3, 1, 8},   {257, 3, 1, 4},  {258, 3, 1, 8},  {259, 3, 1, 1},
            {262, 3, 1, 1},   {273, 4, 2, 0},  {277, 3, 1, 1},  {278, 3, 1, 2},
            {279, 4, 2, 0},   {284, 3, 1, 1},  {274, 3, 1, 1}};
}

// Fills the strip offset and byte count arrays (stored after the pixels).
std::vector<uint8_t> GoodFile(std::vector<Entry> entries, uint32_t offsetShift = 0, uint32_t countValue = 16) {
    // Everything is derived from the number of entries. With the usual 11, the pixels start at 8 +
    // 2 + 132 + 4 = 146, the offset array at 178 and the byte count array at 186, and the file
    // ends at 194.
    const uint32_t header = 8 + 2 + static_cast<uint32_t>(entries.size()) * 12 + 4;
    const uint32_t pixels = header;
    const uint32_t arrays = pixels + 32;
    // entries is a copy, so patching it leaves the caller's list as it was. A list without these
    // tags gets no patch, but the arrays are still appended.
    for (Entry& e : entries) {
        if (e.tag == 273) e.value = arrays;
        if (e.tag == 279) e.value = arrays + 8;
    }
    std::vector<uint8_t> px(32);
    for (int i = 0; i < 32; ++i) px[i] = static_cast<uint8_t>(i * 8);
    std::vector<uint8_t> f = BuildTiff(entries, px);
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // The two strips begin at 146 and 162 in the good file. offsetShift changes only what the
    // directory claims and moves no data, so a shift of 100000 points past the end.
    u32(pixels + offsetShift);
    u32(pixels + 16 + offsetShift);
    u32(countValue);
    u32(countValue);
    return f;
}

// Works on a copy and returns it, so calls can be nested to spoil several tags. Type 0 keeps the
// type of an existing entry; a tag that is not there is appended with count 1, as a SHORT unless a
// type is given.
std::vector<Entry> With(std::vector<Entry> e, uint16_t tag, uint32_t value, uint16_t type = 0) {
    bool found = false;
    for (Entry& x : e)
        if (x.tag == tag) {
            x.value = value;
            if (type) x.type = type;
            found = true;
        }
    if (!found) e.push_back({tag, type ? type : static_cast<uint16_t>(3), 1, value});
    return e;
}

// block tells only whether a block came back; the block itself has been freed by then.
struct Outcome {
    bool block = false;
    DWORD error = 0;
};

Outcome ReadMemory(const std::vector<uint8_t>& file, DWORD depth, DWORD flags) {
    HPXIO src = px6_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
    DWORD w = 0, h = 0;
    RGBQUAD pal[256];
    HGLOBAL block = px6_ReadTIFF(src, &w, &h, depth, pal, 0, flags);
    // The error is read before the block is freed and the source closed, so those calls cannot
    // replace it.
    Outcome o{block != nullptr, px6_GetLastError()};
    if (block) GlobalFree(block);
    px6_CloseSource(src);
    return o;
}

TEST(TiffReadExports, GoodFileReadsAtEveryDepthItFits) {
    const std::vector<uint8_t> f = GoodFile(GoodEntries());
    for (DWORD depth : {1u, 8u, 24u, 32u}) {
        SCOPED_TRACE(depth);
        const Outcome o = ReadMemory(f, depth, 0);
        // 8-bit gray can be widened to 24 or 32 bits but is refused at 1 bit, with the bit depth
        // error and not as a bad argument.
        if (depth == 1) {
            EXPECT_EQ(o.error, PX_ERR_BITDEPTH);
        } else {
            EXPECT_TRUE(o.block);
            EXPECT_EQ(o.error, 0u);
        }
    }
    const Outcome dib = ReadMemory(f, 0, PX6_TIFF_DIB);
    EXPECT_TRUE(dib.block);
}

TEST(TiffReadExports, DimsTakeLibtiffsDefaults) {
    // Without tags 258 and 277 the TIFF defaults apply, one bit and one sample per pixel, which
    // gives the expected depth of 1.
    std::vector<Entry> entries;
    for (const Entry& e : GoodEntries())
        if (e.tag != 258 && e.tag != 277) entries.push_back(e);
    const std::vector<uint8_t> f = GoodFile(entries);
    HPXIO src = px6_OpenMemorySource(f.data(), static_cast<DWORD>(f.size()));
    DWORD w = 0, h = 0, bpp = 0;
    // Starts with non-zero values to show that a file without resolution tags sets the resolution
    // to 0 instead of leaving it alone.
    ResolutionInfo res = {5, 5, 5};
    ASSERT_TRUE(px6_GetTIFFDims(src, 0, &w, &h, &bpp, &res, 0));
    EXPECT_EQ(w, 8u);
    EXPECT_EQ(h, 4u);
    EXPECT_EQ(bpp, 1u);
    EXPECT_EQ(res.x, 0.0);
    EXPECT_EQ(res.unit, 0u);
    px6_CloseSource(src);
}

// The rule for every file and depth is that a read gives either a block or a non-zero error.
// Success is allowed because some damage leaves the pixels readable. The later calls have no
// expected result; they only have to return.
TEST(TiffReadExports, MalformedFilesFailCleanly) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"header only", {'I', 'I', 42, 0}},
        {"not a TIFF", std::vector<uint8_t>(64, 'x')},
        {"directory past the end", BuildTiff({}, {})},
        {"strip offsets past the end", GoodFile(GoodEntries(), 100000)},
        {"byte counts too large", GoodFile(GoodEntries(), 0, 0x7FFFFFF0)},
        {"byte counts zero", GoodFile(GoodEntries(), 0, 0)},
        {"huge dimensions", GoodFile(With(With(GoodEntries(), 256, 0x7FFFFFF0, 4), 257, 0x7FFFFFF0, 4))},
        {"wide and short", GoodFile(With(GoodEntries(), 256, 0xFFFFFFFF, 4))},
        {"bits per sample 3", GoodFile(With(GoodEntries(), 258, 3))},
        {"bits per sample 0", GoodFile(With(GoodEntries(), 258, 0))},
        {"bits per sample 64", GoodFile(With(GoodEntries(), 258, 64))},
        {"samples per pixel 0", GoodFile(With(GoodEntries(), 277, 0))},
        {"samples per pixel 3 on gray data", GoodFile(With(GoodEntries(), 277, 3))},
        {"rows per strip 0", GoodFile(With(GoodEntries(), 278, 0))},
        {"rows per strip huge", GoodFile(With(GoodEntries(), 278, 0xFFFFFFFF, 4))},
        {"planar separate", GoodFile(With(GoodEntries(), 284, 2))},
        {"palette without map", GoodFile(With(GoodEntries(), 262, 3))},
        {"unknown compression", GoodFile(With(GoodEntries(), 259, 12345))},
        {"lzw on raw data", GoodFile(With(GoodEntries(), 259, 5))},
        {"tiled without offsets", GoodFile(With(With(GoodEntries(), 322, 16), 323, 16))},
        {"orientation 9", GoodFile(With(GoodEntries(), 274, 9))},
    };
    // Truncations of the good file.
    const std::vector<uint8_t> good = GoodFile(GoodEntries());
    // The good file has 194 bytes. Cutting at 8 leaves the bare header, 20 ends inside the first
    // entry, 97 ends inside the directory, and 189 loses the last byte of the first byte count and
    // all of the second.
    for (size_t n : {size_t(8), size_t(20), good.size() / 2, good.size() - 5})
        cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + n)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = c.file;
        // An empty vector may have a null data pointer, which would test the argument check
        // instead, so the empty case is really one zero byte.
        if (file.empty()) file.push_back(0);
        for (DWORD depth : {1u, 8u, 16u, 24u, 32u, 48u, 96u}) {
            SCOPED_TRACE(depth);
            const Outcome o = ReadMemory(file, depth, 0);
            if (!o.block) {
                EXPECT_NE(o.error, 0u);
            }
        }
        const Outcome o = ReadMemory(file, 0, PX6_TIFF_DIB);
        if (!o.block) {
            EXPECT_NE(o.error, 0u);
        }
        HPXIO src = px6_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
        DWORD w, h, bpp;
        px6_GetTIFFDims(src, 0, &w, &h, &bpp, nullptr, 0);
        px6_GetTIFFPageCount(src);
        HPXTIFFREADER reader = px6_CreateTIFFReader_TR(src, 0, 0);
        // Many of these files already fail when the reader is created; the single tile and strip
        // reads run only for those that open.
        if (reader) {
            RGBQUAD pal[256];
            for (DWORD depth : {8u, 32u}) {
                // The same piece is asked for with and without the strip flag, whatever layout the
                // file has.
                HGLOBAL b = px6_ReadTIFFTileOrStrip_TR(reader, &w, &h, depth, pal, 0, 0, PX6_TIFF_STRIP);
                if (b) GlobalFree(b);
                b = px6_ReadTIFFTileOrStrip_TR(reader, &w, &h, depth, pal, 0, 0, 0);
                if (b) GlobalFree(b);
            }
            px6_DestroyTIFFReader_TR(reader, 0);
        }
        px6_CloseSource(src);
    }
}

// Each read gets one wrong argument beside otherwise usable ones, so the refusal can be put down
// to that argument.
TEST(TiffReadExports, ArgumentErrors) {
    const std::vector<uint8_t> f = GoodFile(GoodEntries());
    HPXIO src = px6_OpenMemorySource(f.data(), static_cast<DWORD>(f.size()));
    DWORD w = 7, h = 7, bpp = 7;
    RGBQUAD pal[256];
    EXPECT_EQ(px6_ReadTIFF(nullptr, &w, &h, 24, pal, 0, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // At 8 bits the palette is required, so null is refused here.
    EXPECT_EQ(px6_ReadTIFF(src, &w, &h, 8, nullptr, 0, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_ReadTIFF(src, &w, &h, 12, pal, 0, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_ReadTIFF(src, nullptr, &h, 24, pal, 0, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // The file has a single directory; 5 in the place where the other reads pass 0 is refused as a
    // bad argument, not as a library error.
    EXPECT_EQ(px6_ReadTIFF(src, &w, &h, 8, pal, 5, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_GetTIFFDims(src, 0, nullptr, &h, &bpp, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_GetTIFFPageCount_TR(nullptr), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_SetTIFFPage_TR(nullptr, 0));
    EXPECT_EQ(px6_ReadTIFFTileOrStrip_TR(nullptr, &w, &h, 8, pal, 0, 0, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // A pointer that is no reader is refused, not used.
    int notAReader = 0;
    EXPECT_FALSE(px6_DestroyTIFFReader_TR(reinterpret_cast<HPXTIFFREADER>(&notAReader), 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    px6_CloseSource(src);
    // A source that is no longer open.
    EXPECT_EQ(px6_CreateTIFFReader_TR(src, 0, 0), nullptr);
    // A closed source and a null one give different codes: the first is an invalid source, the
    // second a bad argument.
    EXPECT_EQ(px6_GetLastError(), PX_ERR_INVALIDIO);
    EXPECT_EQ(px6_CreateTIFFReader_TR(nullptr, 0, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_GetTIFFPageCount(src), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_INVALIDIO);
    // Not a TIFF: libtiff's reason is in the list, the code is 20.
    const std::vector<uint8_t> junk(64, 'x');
    HPXIO j = px6_OpenMemorySource(junk.data(), 64);
    EXPECT_EQ(px6_CreateTIFFReader_TR(j, 0, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_TIFFLIB);
    px6_CloseSource(j);
}

}  // namespace
