// px6_ResizeDIB: results written as BMP files and read back with Pillow.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "px6.h"
#include "support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// DIB rows are padded to a multiple of four bytes. Five pixels of 4 bits are 20 bits, (20 + 31) /
// 32 = 1 unit, so 4 bytes; nine pixels of 8 bits are 72 bits, 3 units, so 12 bytes.
uint32_t RowBytes(uint32_t w, uint32_t bits) { return (w * bits + 31) / 32 * 4; }

// A packed DIB with random pixels; palette entries i = (i * 37, i * 91, i * 13).
Bytes MakeDib(uint32_t bits, uint32_t w, int32_t h, uint32_t clrUsed, uint32_t seed) {
    // A negative height marks a top-down DIB; the number of stored rows is its absolute value.
    const uint32_t rows = static_cast<uint32_t>(h < 0 ? -h : h);
    // A clrUsed of 0 stands for the full table of 2^bits entries; 24 and 32 bit images carry no
    // table here.
    const uint32_t table = bits <= 8 ? (clrUsed ? clrUsed : 1u << bits) : 0;
    // The buffer must start zeroed, because the 1-bit and 4-bit pixels below are merged in with
    // OR.
    Bytes v(40 + 4 * table + static_cast<size_t>(RowBytes(w, bits)) * rows, 0);
    BITMAPINFOHEADER hd{};
    hd.biSize = 40;
    hd.biWidth = static_cast<LONG>(w);
    hd.biHeight = h;
    hd.biPlanes = 1;
    hd.biBitCount = static_cast<WORD>(bits);
    hd.biCompression = BI_RGB;
    hd.biClrUsed = clrUsed;
    std::memcpy(v.data(), &hd, 40);
    for (uint32_t i = 0; i < table; ++i) {
        // RGBQUAD stores blue first, so the factors appear in reverse order. The products wrap at
        // 256, but as 37 is odd the red byte alone differs between any two of up to 256 entries,
        // so a wrong index shows up as a wrong colour.
        RGBQUAD q{static_cast<BYTE>(i * 13), static_cast<BYTE>(i * 91), static_cast<BYTE>(i * 37), 0};
        std::memcpy(&v[40 + 4 * i], &q, 4);
    }
    std::mt19937 rng(seed);
    uint8_t* px = v.data() + 40 + 4 * table;
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* row = px + static_cast<size_t>(r) * RowBytes(w, bits);
            // The modulus keeps indices inside a shortened table, such as 0 to 19 for 20 colours.
            const uint32_t value = rng() % (table ? table : 256);
            if (bits == 1) {
                // 2 x 2 blocks of one value, so that a box halving keeps them.
                const uint32_t block = ((x / 2) * 7 + (r / 2) * 3) % 2;
                // The leftmost pixel is the top bit of its byte: x = 0 sets 0x80 and x = 9 sets
                // 0x40 in byte 1.
                if (block) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            } else if (bits == 4) {
                // Two pixels share a byte, the even x in the high half and the odd x in the low
                // half.
                row[x / 2] |= static_cast<uint8_t>(x % 2 ? value : value << 4);
            } else {
                for (uint32_t c = 0; c < bits / 8; ++c) row[x * (bits / 8) + c] = static_cast<uint8_t>(rng());
                // For 8 bits the loop above has just stored an arbitrary byte; this replaces it
                // with an index that lies inside the palette.
                if (bits == 8) row[x] = static_cast<uint8_t>(value);
            }
        }
    return v;
}

// RGB of stored pixel (x, row) of a DIB.
void PixelRgb(const uint8_t* dib, uint32_t x, uint32_t row, uint8_t rgb[3]) {
    // The row argument counts rows as stored in memory, so the caller has to turn a display row
    // into a stored one first.
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib, 40);
    const uint32_t bits = h.biBitCount;
    const uint32_t table = bits <= 8 ? (h.biClrUsed ? h.biClrUsed : 1u << bits) : 0;
    const uint8_t* r = dib + 40 + 4 * table + static_cast<size_t>(row) * RowBytes(static_cast<uint32_t>(h.biWidth), bits);
    // True colour pixels are stored blue, green, red, hence the reversed offsets; the fourth byte
    // of a 32-bit pixel is ignored.
    if (bits >= 24) {
        rgb[0] = r[x * (bits / 8) + 2];
        rgb[1] = r[x * (bits / 8) + 1];
        rgb[2] = r[x * (bits / 8)];
        return;
    }
    // This undoes the packing of MakeDib: for 4 bits, x = 3 is the low half of byte 1; for 1 bit,
    // x = 9 is byte 1 shifted right by 6.
    uint32_t index = bits == 8 ? r[x] : bits == 4 ? (x % 2 ? r[x / 2] & 15 : r[x / 2] >> 4) : (r[x / 8] >> (7 - x % 8)) & 1;
    const uint8_t* q = dib + 40 + 4 * index;
    rgb[0] = q[2];
    rgb[1] = q[1];
    rgb[2] = q[0];
}

TEST(DibResize, ResultsReadBackWithPillow) {
    if (!pxtest::HaveTool("/usr/bin/python3") ||
        !pxtest::RunCommand("/usr/bin/python3 -c 'import PIL' 2>/dev/null"))
        GTEST_SKIP() << "python3 with Pillow not available";
    struct Case {
        uint32_t bits, sw;
        int32_t sh;
        uint32_t clrUsed, dw, dh, method;
    };
    // Nearest (18) keeps source pixels, so the expected picture is the
    // source sampled at sw * x / dw; the 1-bit case halves 2 x 2 blocks by
    // the box.
    const Case cases[] = {
        {24, 3, 4, 0, 5, 3, 18},   {24, 7, -5, 0, 3, 9, 18}, {32, 5, 3, 0, 7, 4, 18}, {8, 9, 6, 0, 6, 4, 18},
        {8, 5, -4, 20, 11, 7, 18}, {4, 7, 5, 0, 9, 3, 18},  {4, 6, -6, 5, 3, 7, 18}, {1, 20, 12, 0, 10, 6, 14},
        {1, 18, -10, 0, 9, 5, 15},
    };
    pxtest::TempDir dir;
    // For each path the script leaves the picture size as text and the pixels as packed RGB in
    // display order, top row first, so palettes and row direction are resolved by Pillow rather
    // than by this test.
    std::string script = "import sys\nfrom PIL import Image\nfor p in sys.argv[1:]:\n"
                         "    im = Image.open(p + '.bmp').convert('RGB')\n"
                         "    open(p + '.txt', 'w').write('%d %d\\n' % im.size)\n"
                         "    open(p + '.rgb', 'wb').write(im.tobytes())\n";
    // The stream is a temporary that closes at the end of the statement, so the script is complete
    // on disk before it is run.
    std::ofstream(dir.File("read.py")) << script;
    std::string args;
    std::vector<Bytes> sources, results;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Sources are kept until after the Python run, because the second loop works out the
        // expected pixels from them.
        sources.push_back(MakeDib(c.bits, c.sw, c.sh, c.clrUsed, static_cast<uint32_t>(i)));
        HGLOBAL out = nullptr;
        ASSERT_TRUE(px6_ResizeDIB(reinterpret_cast<const BITMAPINFOHEADER*>(sources.back().data()), c.dw, c.dh, &out,
                                  c.method, 0))
            << i;
        ASSERT_NE(out, nullptr);
        const auto* p = static_cast<const uint8_t*>(GlobalLock(out));
        const size_t size = GlobalSize(out);
        // The result is copied out while locked; the caller owns the handle and frees it itself.
        results.emplace_back(p, p + size);
        GlobalUnlock(out);
        GlobalFree(out);
        BITMAPINFOHEADER h;
        std::memcpy(&h, results.back().data(), 40);
        EXPECT_EQ(h.biBitCount, c.bits);
        EXPECT_EQ(h.biHeight, c.sh < 0 ? -static_cast<LONG>(c.dh) : static_cast<LONG>(c.dh)) << i;
        // BMP file: 14-byte file header then the packed DIB.
        const uint32_t table = c.bits <= 8 ? (h.biClrUsed ? h.biClrUsed : 1u << c.bits) : 0;
        Bytes file(14, 0);
        file[0] = 'B';
        file[1] = 'M';
        // The pixel offset follows from the result's own table size: 54 for 24 bits, and 54 + 4 *
        // 20 = 134 for a table of 20 colours.
        const uint32_t total = static_cast<uint32_t>(14 + size), offset = 14 + 40 + 4 * table;
        std::memcpy(&file[2], &total, 4);
        std::memcpy(&file[10], &offset, 4);
        file.insert(file.end(), results.back().begin(), results.back().end());
        const std::string base = dir.File("case" + std::to_string(i));
        std::ofstream(base + ".bmp", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        // Paths are collected so that one Python run converts the whole set.
        args += " " + base;
    }
    ASSERT_TRUE(pxtest::RunCommand("/usr/bin/python3 " + dir.File("read.py") + args));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string base = dir.File("case" + std::to_string(i));
        uint32_t w = 0, hgt = 0;
        std::ifstream(base + ".txt") >> w >> hgt;
        // The size is asserted before it is used to allocate and index the pixel buffer.
        ASSERT_EQ(w, c.dw);
        ASSERT_EQ(hgt, c.dh);
        Bytes rgb(static_cast<size_t>(w) * hgt * 3);
        std::ifstream(base + ".rgb", std::ios::binary)
            .read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
        const uint32_t sh = static_cast<uint32_t>(c.sh < 0 ? -c.sh : c.sh);
        for (uint32_t y = 0; y < c.dh; ++y)
            for (uint32_t x = 0; x < c.dw; ++x) {
                // Display row y is stored row y (top-down) or dh - 1 - y.
                const uint32_t stored = c.sh < 0 ? y : c.dh - 1 - y;
                uint8_t want[3];
                // Sampling runs over stored rows, not display rows. In the first case (4 rows to
                // 3, bottom-up) display row 0 is stored row 2 and comes from source row 4 * 2 / 3
                // = 2, while counting from the top would pick source row 3. The box cases read one
                // corner of each uniform 2 x 2 block.
                if (c.method == 18)
                    PixelRgb(sources[i].data(), c.sw * x / c.dw, sh * stored / c.dh, want);
                else
                    PixelRgb(sources[i].data(), 2 * x, 2 * stored, want);
                for (uint32_t k = 0; k < 3; ++k)
                    ASSERT_EQ(rgb[(static_cast<size_t>(y) * w + x) * 3 + k], want[k])
                        << "case " << i << " at " << x << "," << y;
            }
    }
}

TEST(DibResize, FailuresLeaveNoResult) {
    Bytes ok = MakeDib(8, 4, 4, 0, 1);
    Bytes sixteen = MakeDib(24, 4, 4, 0, 1);
    // Only the header changes; the 24-bit pixel data is larger than a 16-bit image of this size
    // needs.
    reinterpret_cast<BITMAPINFOHEADER*>(sixteen.data())->biBitCount = 16;
    Bytes compressed = ok;
    reinterpret_cast<BITMAPINFOHEADER*>(compressed.data())->biCompression = BI_RLE8;
    Bytes badSize = ok;
    reinterpret_cast<BITMAPINFOHEADER*>(badSize.data())->biSize = 12;
    // All indices are 0 here and so valid; it is the table of a single entry that must be refused.
    Bytes oneColour = MakeDib(8, 4, 4, 1, 1);
    struct Case {
        const char* what;
        const Bytes* dib;
        DWORD w, h, method;
    };
    const Case cases[] = {
        {"NULL", nullptr, 2, 2, 16},          {"16 bits", &sixteen, 2, 2, 16},
        {"compressed", &compressed, 2, 2, 16}, {"header of 12", &badSize, 2, 2, 16},
        {"one colour", &oneColour, 2, 2, 16}, {"zero width", &ok, 0, 2, 16},
    };
    for (const Case& c : cases) {
        // A non-null start value makes it visible that a failing call resets the handle to null.
        HGLOBAL out = reinterpret_cast<HGLOBAL>(1);
        EXPECT_FALSE(px6_ResizeDIB(c.dib ? reinterpret_cast<const BITMAPINFOHEADER*>(c.dib->data()) : nullptr, c.w,
                                   c.h, &out, c.method, 0))
            << c.what;
        EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG)) << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
    }
    // An index past biClrUsed reads as black and maps to the black entry.
    Bytes few = MakeDib(8, 2, 2, 3, 1);
    uint8_t* px = few.data() + 40 + 12;
    // Rows of two bytes are padded to four, so the four pixels sit at offsets 0, 1, 4 and 5. Index
    // 250 lies far beyond the three entries.
    px[0] = px[1] = px[4] = px[5] = 250;
    HGLOBAL out = nullptr;
    ASSERT_TRUE(px6_ResizeDIB(reinterpret_cast<const BITMAPINFOHEADER*>(few.data()), 1, 1, &out, 14, 0));
    const auto* r = static_cast<const uint8_t*>(GlobalLock(out));
    // The other two entries are (37, 91, 13) and (74, 182, 26), so only index 0 matches black. The
    // offset counts on the result keeping a table of three entries.
    EXPECT_EQ(r[40 + 12], 0);  // entry 0 is black
    GlobalUnlock(out);
    GlobalFree(out);
}

}  // namespace
