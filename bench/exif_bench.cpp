// Parsing an EXIF block of about 60 tags and a Canon maker note, as a JPEG's
// APP1 segment carries it: the px6 reader against libexiv2's EXIF decoder
// (when it was found at configure time) on the same bytes. After the
// Google Benchmark runs, 10,000 parses of each are timed and printed in
// microseconds per parse with their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/metadata/exif_reader.h"
#include "codecs/metadata/exif_writer.h"

#if PX6_HAVE_EXIV2
#include <exiv2/exiv2.hpp>
#endif

namespace {

std::vector<uint8_t> g_block;  // the whole block: 4 header bytes, "Exif", 0, 0, TIFF

std::vector<uint8_t> MakeBlock() {
    CPXEXIFWriter w(0);
    // The helpers fix the TIFF type code: 3 is SHORT, 4 LONG, 5 RATIONAL, 10 SRATIONAL and 2
    // ASCII. A count of 1 for a rational means one numerator and denominator pair, so v holds two
    // 32-bit words. Tags of other types or larger counts call AddTag directly.
    auto u16 = [&](uint16_t tag, uint16_t v, uint32_t dir) { w.AddTag(tag, 3, 1, &v, dir); };
    auto u32 = [&](uint16_t tag, uint32_t v, uint32_t dir) { w.AddTag(tag, 4, 1, &v, dir); };
    auto rat = [&](uint16_t tag, uint32_t n, uint32_t d, uint32_t dir) {
        const uint32_t v[2] = {n, d};
        w.AddTag(tag, 5, 1, v, dir);
    };
    auto srat = [&](uint16_t tag, int32_t n, int32_t d, uint32_t dir) {
        const int32_t v[2] = {n, d};
        w.AddTag(tag, 10, 1, v, dir);
    };
    auto text = [&](uint16_t tag, const char* s, uint32_t dir) { w.AddTag(tag, 2, 1, s, dir); };
    // IFD0: 13 tags (and the EXIF and GPS pointers).
    text(270, "A bench image with a description", kExifDirIfd0);
    text(271, "Canon", kExifDirIfd0);
    text(272, "Canon EOS Bench", kExifDirIfd0);
    u16(274, 1, kExifDirIfd0);
    rat(282, 72, 1, kExifDirIfd0);
    rat(283, 72, 1, kExifDirIfd0);
    u16(296, 2, kExifDirIfd0);
    text(305, "px6 bench", kExifDirIfd0);
    text(306, "2024:01:02 03:04:05", kExifDirIfd0);
    text(315, "Photographer", kExifDirIfd0);
    u16(531, 2, kExifDirIfd0);
    text(33432, "Copyright holder", kExifDirIfd0);
    u32(256, 6000, kExifDirIfd0);
    // EXIF: 33 tags and the maker note.
    rat(33434, 1, 250, kExifDirExif);
    rat(33437, 28, 10, kExifDirExif);
    u16(34850, 3, kExifDirExif);
    u16(34855, 400, kExifDirExif);
    w.AddTag(36864, 7, 4, "0231", kExifDirExif);
    text(36867, "2024:01:02 03:04:05", kExifDirExif);
    text(36868, "2024:01:02 03:04:05", kExifDirExif);
    w.AddTag(37121, 7, 4, "\x01\x02\x03\x00", kExifDirExif);
    srat(37377, 8, 1, kExifDirExif);
    rat(37378, 3, 1, kExifDirExif);
    srat(37379, 5, 2, kExifDirExif);
    srat(37380, -1, 3, kExifDirExif);
    rat(37381, 3, 1, kExifDirExif);
    rat(37382, 5, 1, kExifDirExif);
    u16(37383, 5, kExifDirExif);
    u16(37384, 0, kExifDirExif);
    u16(37385, 16, kExifDirExif);
    rat(37386, 50, 1, kExifDirExif);
    // The count must cover the NULs inside: an 8-byte character code, ASCII padded with three
    // NULs, then 8 bytes of text make 16.
    w.AddTag(37510, 7, 16, "ASCII\0\0\0comment!", kExifDirExif);
    text(37520, "00", kExifDirExif);
    text(37521, "00", kExifDirExif);
    text(37522, "00", kExifDirExif);
    w.AddTag(40960, 7, 4, "0100", kExifDirExif);
    u16(40961, 1, kExifDirExif);
    u32(40962, 6000, kExifDirExif);
    u32(40963, 4000, kExifDirExif);
    rat(41486, 6000000, 1480, kExifDirExif);
    rat(41487, 4000000, 987, kExifDirExif);
    u16(41488, 2, kExifDirExif);
    u16(41495, 2, kExifDirExif);
    w.AddTag(41728, 7, 1, "\x03", kExifDirExif);
    w.AddTag(41729, 7, 1, "\x01", kExifDirExif);
    u16(41985, 0, kExifDirExif);
    // A Canon maker note: a directory of 20 SHORT entries held inline.
    std::vector<uint8_t> note(2 + 20 * 12 + 4, 0);
    // Laid out by hand as a little-endian TIFF directory: a 2-byte entry count, 20 entries of 12
    // bytes and a 4-byte next-directory offset, 246 bytes in all. The vector starts zeroed, so
    // only non-zero low bytes are set and the offset stays 0.
    note[0] = 20;
    for (int i = 0; i < 20; ++i) {
        // Within an entry, bytes 0-1 are the tag, 2-3 the type (3, SHORT), 4-7 the count and 8-11
        // the value, which fits inline and needs no offset. For i = 19 the entry starts at byte
        // 230 with tag 20 and value 57; a value above 255 would need e[9] as well.
        uint8_t* e = &note[2 + 12 * i];
        e[0] = static_cast<uint8_t>(i + 1);
        e[2] = 3;
        e[4] = 1;
        e[8] = static_cast<uint8_t>(i * 3);
    }
    w.AddTag(37500, 7, static_cast<uint32_t>(note.size()), note.data(), kExifDirExif);
    // Interoperability and GPS: 2 and 8 tags.
    text(1, "R98", kExifDirInterop);
    w.AddTag(2, 7, 4, "0100", kExifDirInterop);
    w.AddTag(0, 1, 4, "\x02\x02\x00\x00", kExifDirGps);
    text(1, "N", kExifDirGps);
    // Degrees, minutes and seconds as three pairs: 48/1, 8/1, 30/1. The count of 3 passed with it
    // counts pairs, not words; tag 4 reuses the same array.
    const uint32_t lat[6] = {48, 1, 8, 1, 30, 1};
    w.AddTag(2, 5, 3, lat, kExifDirGps);
    text(3, "E", kExifDirGps);
    w.AddTag(4, 5, 3, lat, kExifDirGps);
    w.AddTag(5, 1, 1, "\x00", kExifDirGps);
    rat(6, 300, 1, kExifDirGps);
    text(29, "2024:01:02", kExifDirGps);
    HGLOBAL h = nullptr;
    uint32_t size = 0;
    std::vector<uint8_t> block;
    if (w.BuildBlock(&h, &size, false)) {
        // The bytes are copied out before the memory is freed. The handle serves directly as a
        // pointer, without GlobalLock, so this relies on BuildBlock returning fixed memory. If
        // BuildBlock fails, the vector stays empty and main exits with 1.
        block.assign(static_cast<uint8_t*>(h), static_cast<uint8_t*>(h) + size);
        GlobalFree(h);
    }
    return block;
}

// A fresh reader is built for every call, so its construction and destruction are part of the
// measured time. The result is the sum of the sizes of its lists, which main also prints as the
// tag count.
size_t ParsePx6() {
    CPXEXIFReader r;
    r.LoadFromByteArray(g_block.data(), static_cast<uint32_t>(g_block.size()), kExifLoadMakerNote);
    size_t n = 0;
    for (int i = 0; i < kExifListCount; ++i) n += r.List(i).Size();
    return n;
}

#if PX6_HAVE_EXIV2
// Starts 10 bytes in, past the 4 header bytes and the 6 of "Exif" with its two NULs, because the
// decoder expects the TIFF header first.
size_t ParseExiv2() {
    Exiv2::ExifData data;
    Exiv2::ExifParser::decode(data, g_block.data() + 10, static_cast<uint32_t>(g_block.size() - 10));
    return data.count();
}
#endif

void BM_Px6ParseExif(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ParsePx6());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Px6ParseExif)->Unit(benchmark::kMicrosecond);

#if PX6_HAVE_EXIV2
void BM_Exiv2ParseExif(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ParseExiv2());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Exiv2ParseExif)->Unit(benchmark::kMicrosecond);
#endif

// Microseconds per parse over 10,000 parses.
template <typename F>
double TimeParses(F&& parse) {
    constexpr int kParses = 10000;
    size_t sink = 0;
    // The clock is read only before and after the whole loop, so its own cost is spread over
    // 10,000 parses: 250,000 us in total gives 25 us per parse.
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kParses; ++i) sink += parse();
    auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(sink);
    return std::chrono::duration<double, std::micro>(t1 - t0).count() / kParses;
}

}  // namespace

int main(int argc, char** argv) {
    g_block = MakeBlock();
    if (g_block.empty()) {
        std::fprintf(stderr, "could not build the bench block\n");
        return 1;
    }
#if PX6_HAVE_EXIV2
    // Muted before the first decode, so that warnings neither add to the measured time nor mix
    // with the results.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nEXIF block: %zu bytes, %zu tags parsed by px6\n", g_block.size(), ParsePx6());
    const double px6 = TimeParses(ParsePx6);
    std::printf("px6      : %.2f us per parse (10,000 parses)\n", px6);
#if PX6_HAVE_EXIV2
    std::printf("libexiv2 : %zu tags\n", ParseExiv2());
    const double exiv2 = TimeParses(ParseExiv2);
    std::printf("libexiv2 : %.2f us per parse (10,000 parses)\n", exiv2);
    // Peer time over px6 time, so above 1 means px6 is faster: 30 us against 10 us prints 3.00x.
    std::printf("ratio    : px6 is %.2fx the speed of libexiv2\n", exiv2 / px6);
#else
    std::printf("libexiv2 : not found at configure time, no peer measured\n");
#endif
    return 0;
}
