// Photo CD and CALS readers against their peers, in the same run:
//   - px6_ReadPCD at resolution 5 (3072 x 2048, every 4Base and 16Base row
//     coded) against ImageMagick's pcd: coder decoding the same pack
//     (/usr/bin/convert 'pcd:file[5]' to raw RGB, timed in alternation);
//   - px6_ReadCALS of an A4 page at 300 dpi (2480 x 3508) against libtiff's
//     Group 4 decoder (TIFFReadEncodedStrip) on the same coded strip.
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "paired_timing.h"
#include "px6.h"
#include "temp_dir.h"

namespace {

// Builds two synthetic inputs, a Photo CD pack and a Group 4 page, and times a px6 reader against
// a peer on each through px_bench::RunPaired. MakePack assembles the pack bit by bit through
// BitOut; px6 reads it from memory while convert reads a copy written to disk. MakePage lets
// libtiff code the page into a TIFF, pulls the raw strip back out and puts a CALS header before
// it, so both decoders get the same coded data. Pack and page are static and built before the
// timed passes, and their files share the one temporary folder made on first use.
const std::string& Dir() {
    static const std::string dir = px_bench::MakeTempDir("px6_pcd_cals_bench");
    return dir;
}

// ---- a full Photo CD image pack ----------------------------------------

constexpr size_t kSector = 2048;

// Packs bits most significant first. The counter holds the bits written so far, and the vector
// holds that count rounded up to whole bytes, with zero bits filling the tail. Put(14, 8) on an
// empty object gives the single byte 0x0E.
struct BitOut {
    std::vector<uint8_t> bytes;
    uint64_t used = 0;
    void Put(uint32_t v, uint32_t n) {
        for (uint32_t i = n; i-- > 0;) {
            // A byte is opened only when the position reaches a multiple of 8, so back() exists by
            // the time a one is set, and a zero bit needs no write.
            if (used % 8 == 0) bytes.push_back(0);
            if ((v >> i) & 1) bytes.back() |= static_cast<uint8_t>(0x80 >> (used % 8));
            ++used;
        }
    }
};

// Fifteen 4-bit codes 0000..1110 with residuals -7..7 (no all-ones code, so
// coded rows never show a sync pattern).
void PutTable(BitOut& b) {
    // The entry count is stored less one: 14 announces the fifteen entries below.
    b.Put(14, 8);
    for (uint32_t c = 0; c < 15; ++c) {
        // An entry takes four bytes: the code length less one, the code left-aligned in 16 bits,
        // and the residual as a two's complement byte. For c = 5 that is 03, 50 00, FE (5 - 7 =
        // -2).
        b.Put(3, 8);
        b.Put(c << 12, 16);
        b.Put(static_cast<uint32_t>(static_cast<int>(c) - 7) & 0xFF, 8);
    }
}

// Writes a 24-bit sync, a 16-bit word with the row number, then 4-bit codes; codes must be at
// least 1. With an even count a row fills whole bytes: 1536 codes take 5 + 768 = 773 bytes, so the
// next sync is byte-aligned again.
void PutRow(BitOut& b, uint32_t row, uint32_t plane, uint32_t codes, std::mt19937& rng) {
    b.Put(0x7FFFFF, 23);
    b.Put(0, 1);
    b.Put(row << 1, 16);
    // The first code carries the plane in its top two bits.
    const uint32_t prefix = plane == 0 ? 0 : plane == 2 ? 2 : 3;
    // The low two bits are random. Prefix 3 draws from three values instead of four, because 1111
    // is not in the table: 1100, 1101 and 1110 remain.
    b.Put((prefix << 2) | (rng() % (prefix == 3 ? 3 : 4)), 4);
    // Starts at 1 because the code above counts as the first. Values 0 to 14 match the table, and
    // the longest run of ones they can form is six (0111 then 1110), far below the 23 of a sync.
    for (uint32_t i = 1; i < codes; ++i) b.Put(rng() % 15, 4);
}

// Stop row; returns the byte (within the section) of the last bit the
// reader takes in before it stops.
uint64_t PutStop(BitOut& b, uint32_t stopRow) {
    const uint64_t sync = b.used;
    b.Put(0x7FFFFF, 23);
    b.Put(0, 1);
    b.Put(stopRow << 1, 16);
    // These sixteen bits keep the byte named by the returned offset inside the written data.
    b.Put(0, 16);
    // For a byte-aligned sync this is five bytes past its start: the 40 bits of sync and row word.
    return (sync + 16 + 24) / 8;
}

std::vector<uint8_t> MakePack() {
    // The fixed seed gives the same pack on each run.
    std::mt19937 rng(3);
    std::vector<uint8_t> file(388 * kSector, 0);
    std::memcpy(file.data() + kSector, "PCD_IPI", 7);
    // Fills sectors 4 to 383 with values from 96 to 156, so the uncoded picture data is neither
    // flat nor extreme.
    for (size_t i = 4 * kSector; i < 384 * kSector; ++i) file[i] = static_cast<uint8_t>(96 + (i * 7 % 61));
    BitOut s4;
    PutTable(s4);
    s4.Put(0, 32);
    for (uint32_t row = 0; row < 1024; ++row) PutRow(s4, row, 0, 1536, rng);
    // The section's offset is file.size() before the insert below, so last becomes a position in
    // the whole file.
    const uint64_t last = file.size() + PutStop(s4, 1024);
    file.insert(file.end(), s4.bytes.begin(), s4.bytes.end());
    // Ends the sector that holds last and adds twelve more, which also puts the next section on a
    // sector boundary. Here last is 794624 + 791622 = 1586246, in sector 774, so the file grows to
    // 774 + 1 + 12 = 787 sectors.
    file.resize((last / kSector + 1 + 12) * kSector, 0);
    BitOut s16;
    for (int t = 0; t < 3; ++t) PutTable(s16);
    s16.Put(0, 32);
    // Planes 2 and 3 have half the codes and appear on even rows only, but keep the full-size row
    // numbers 0, 2, 4 up to 2046.
    for (uint32_t row = 0; row < 2048; ++row) {
        PutRow(s16, row, 0, 3072, rng);
        if (row % 2 == 0) {
            PutRow(s16, row, 2, 1536, rng);
            PutRow(s16, row, 3, 1536, rng);
        }
    }
    PutStop(s16, 2048);
    file.insert(file.end(), s16.bytes.begin(), s16.bytes.end());
    file.resize(file.size() + 2 * kSector, 0);
    return file;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the condition so that the file is closed even after a short write; it
    // also flushes, so a full disk may show only here.
    return std::fclose(f) == 0 && ok;
}

void BM_ReadPCD_Res5_vs_ImageMagick(benchmark::State& state) {
    static const std::vector<uint8_t> pack = MakePack();
    const std::string path = Dir() + "/pack.pcd";
    const std::string out = Dir() + "/pack.rgb";
    if (!WriteFile(path, pack)) {
        state.SkipWithError("cannot write the pack");
        return;
    }
    if (access("/usr/bin/convert", X_OK) != 0) {
        state.SkipWithError("needs /usr/bin/convert");
        return;
    }
    const std::string command = "/usr/bin/convert 'pcd:" + path + "[5]' -depth 8 rgb:" + out + " 2>/dev/null";
    px_bench::RunPaired(
        state, 3072.0 * 2048 / 1e6,
        [&] {
            HPXIO src = px6_OpenMemorySource(pack.data(), static_cast<DWORD>(pack.size()));
            DWORD w = 0, h = 0;
            HGLOBAL block = px6_ReadPCD(src, &w, &h, 5, 0);
            px6_CloseSource(src);
            // The source is already closed at this point, so a failed read releases it too. A
            // returned block belongs to the caller.
            if (!block) return false;
            GlobalFree(block);
            // A picture decoded at a smaller size counts as a failed pass, not as a fast one.
            return w == 3072 && h == 2048;
        },
        [&] { return std::system(command.c_str()) == 0; });
}
BENCHMARK(BM_ReadPCD_Res5_vs_ImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// ---- an A4 page at 300 dpi in Group 4 ------------------------------------

constexpr uint32_t kPageWidth = 2480;
constexpr uint32_t kPageHeight = 3508;

// A page of text-like marks: lines of small black blocks of varying width.
std::vector<uint8_t> PageRows() {
    // 2480 pixels fill exactly 310 bytes, so rows have no padding bits.
    const uint32_t rowBytes = (kPageWidth + 7) / 8;
    std::vector<uint8_t> rows(static_cast<size_t>(rowBytes) * kPageHeight, 0);  // 0 = white (min-is-white)
    std::mt19937 rng(11);
    // The bounds keep marks inside the page: the last line starts at 3300 and reaches at most row
    // 3332.
    for (uint32_t line = 150; line + 40 < kPageHeight - 150; line += 50) {
        uint32_t x = 200;
        while (x < kPageWidth - 250) {
            const uint32_t glyph = 8 + rng() % 22;
            const uint32_t top = line + rng() % 8;
            const uint32_t bottom = line + 24 + rng() % 10;
            // About one pixel in eight stays white, which breaks up the runs and gives the coder
            // many colour changes.
            for (uint32_t y = top; y < bottom; ++y)
                for (uint32_t xx = x; xx < x + glyph; ++xx)
                    if ((rng() & 7) != 0) rows[y * rowBytes + xx / 8] |= static_cast<uint8_t>(0x80 >> (xx % 8));
            // The gap is 3 to 8 pixels, or 28 about one time in six, like a space between words.
            x += glyph + 3 + (rng() % 6 == 0 ? 25 : rng() % 6);
        }
    }
    return rows;
}

// An empty strip tells the caller that the page could not be made.
struct Page {
    std::string tiffPath;
    std::vector<uint8_t> strip;  // the Group 4 data
    std::vector<uint8_t> cals;   // CALS header + strip
};

const Page& MakePage() {
    static Page page;
    // cals is filled last, so a non-empty one marks a finished page.
    if (!page.cals.empty()) return page;
    page.tiffPath = Dir() + "/page.tif";
    const std::vector<uint8_t> rows = PageRows();
    const uint32_t rowBytes = (kPageWidth + 7) / 8;
    TIFF* tif = TIFFOpen(page.tiffPath.c_str(), "w");
    if (!tif) return page;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kPageWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kPageHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // One strip for the whole page makes strip 0 a single Group 4 stream, which is what the CALS
    // body needs.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kPageHeight);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    for (uint32_t y = 0; y < kPageHeight; ++y)
        TIFFWriteScanline(tif, const_cast<uint8_t*>(rows.data() + static_cast<size_t>(y) * rowBytes), y, 0);
    // Closing writes out the pending strip and the directory, so it must come before the file is
    // reopened for reading.
    TIFFClose(tif);
    tif = TIFFOpen(page.tiffPath.c_str(), "r");
    if (!tif) return page;
    page.strip.resize(static_cast<size_t>(TIFFRawStripSize(tif, 0)));
    TIFFReadRawStrip(tif, 0, page.strip.data(), static_cast<tmsize_t>(page.strip.size()));
    TIFFClose(tif);
    std::vector<uint8_t> header(2048, ' ');
    // Records sit 128 bytes apart in the space-filled header and are copied without their
    // terminating zero. The sizes in rpelcnt repeat kPageWidth and kPageHeight and must change
    // with them.
    const char* records[] = {"rtype: 1", "rpelcnt: 002480,003508", "rdensty: 0300"};
    for (int i = 0; i < 3; ++i) std::memcpy(header.data() + 128 * i, records[i], std::strlen(records[i]));
    page.cals = header;
    page.cals.insert(page.cals.end(), page.strip.begin(), page.strip.end());
    return page;
}

void BM_ReadCALS_A4_vs_libtiff(benchmark::State& state) {
    const Page& page = MakePage();
    if (page.strip.empty()) {
        state.SkipWithError("cannot make the page");
        return;
    }
    // Opened once outside the timed passes, so libtiff's figure covers strip decoding alone, while
    // px6's includes parsing the header.
    TIFF* tif = TIFFOpen(page.tiffPath.c_str(), "r");
    std::vector<uint8_t> decoded(static_cast<size_t>(TIFFStripSize(tif)));
    px_bench::RunPaired(
        state, double(kPageWidth) * kPageHeight / 1e6,
        [&] {
            HPXIO src = px6_OpenMemorySource(page.cals.data(), static_cast<DWORD>(page.cals.size()));
            DWORD w = 0, h = 0;
            HGLOBAL block = px6_ReadCALS(src, &w, &h, 0);
            // The error is sampled before the source is closed, so ok describes the read. A block
            // returned along with an error still counts as a failure.
            const bool ok = block && px6_GetLastError() == 0;
            px6_CloseSource(src);
            if (block) GlobalFree(block);
            return ok;
        },
        [&] { return TIFFReadEncodedStrip(tif, 0, decoded.data(), static_cast<tmsize_t>(decoded.size())) > 0; });
    TIFFClose(tif);
}
BENCHMARK(BM_ReadCALS_A4_vs_libtiff)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
