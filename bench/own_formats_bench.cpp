// The library's own formats on a 4096 x 4096 RGB image, in megapixels per
// second, all in the same run: ZEV written and read in each cipher mode, QOR
// written and read unprotected and protected (no filters: with filters zlib's
// level 9 at the default strategy searches far longer on the residuals);
// their peers on the same rows: a plain zlib loop at level 9 (the floor of
// unprotected QOR) and PNG at level 9 through px6_WritePNG / px6_ReadPNG.
// The one-call buffer exports are measured against compress2 / uncompress.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "px6.h"

namespace {

// The benchmarks encode one synthetic image into a shared output buffer, or decode a private copy
// of such an encoding, and report wall-clock megapixels per second. The file writers go through
// WriteOnce, which wraps the shared buffer as a memory destination; the file readers first make
// their input with WriteOnce and FileOf, outside the timed loop. The zlib loops and the one-call
// buffer benchmarks bypass that layer and work on the same pixels directly. Since the writers
// overwrite the same buffer, an encoding that must outlive the next write has to be copied out.
constexpr DWORD kSide = 4096;
constexpr size_t kRowBytes = size_t{kSide} * 3;
constexpr size_t kImageBytes = kRowBytes * kSide;

// A photograph-like image: smooth gradients with a little noise, so that
// deflate has work of the usual kind.
struct Image {
    // The image takes 4096 * 12288 = 50331648 bytes. The output holds twice that plus 1 MiB,
    // 101711872 bytes, which leaves room for data that grows when encoded and still fits the DWORD
    // and uInt sizes it is cast to.
    Image() : rgb(kImageBytes), out(kImageBytes * 2 + (1u << 20)) {
        std::mt19937 rng(7);
        for (DWORD y = 0; y < kSide; ++y)
            for (DWORD x = 0; x < kSide; ++x) {
                uint8_t* p = &rgb[y * kRowBytes + 3 * x];
                const uint32_t n = rng() & 7;
                // One noise value from 0 to 7 is shared by the three channels, and the sums wrap
                // at 256: at x = 4095 with n = 7 the first channel is 255 + 7 = 262, stored as 6.
                // The fixed seed gives the same pixels in each run.
                p[0] = static_cast<uint8_t>((x >> 4) + n);
                p[1] = static_cast<uint8_t>((y >> 4) + (x >> 6) + n);
                p[2] = static_cast<uint8_t>(((x + y) >> 5) + n);
            }
    }
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> out;  // destination of the writers
};

Image& SharedImage() {
    static Image image;
    return image;
}

void Rate(benchmark::State& state) {
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kSide) * kSide / 1e6 * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

// Writes with `write` into the shared output; the bytes written.
template <typename Write>
DWORD WriteOnce(Write&& write) {
    Image& img = SharedImage();
    // The destination writes into the shared buffer from its start, so each call replaces the
    // encoding left by the one before.
    HPXIO dest = px6_OpenMemoryDest(img.out.data(), static_cast<DWORD>(img.out.size()), FALSE);
    const DWORD size = write(dest);
    px6_CloseDest(dest);
    return size;
}

std::vector<uint8_t> FileOf(DWORD size) {
    Image& img = SharedImage();
    // The copy keeps the encoded bytes intact when the shared buffer is written again, and trims
    // them to the size the writer returned. That size must not exceed the buffer.
    return std::vector<uint8_t>(img.out.begin(), img.out.begin() + size);
}

DWORD WriteZev(HPXIO dest, DWORD mode) {
    return px6_WriteZEV(dest, SharedImage().rgb.data(), kSide, kSide, static_cast<DWORD>(kRowBytes), "bench", mode,
                        24, nullptr, 0);
}

DWORD WriteQor(HPXIO dest, DWORD filters, const char* password) {
    return px6_WriteQOR(dest, SharedImage().rgb.data(), kSide, kSide, 24, static_cast<DWORD>(kRowBytes), 20, filters,
                        0, nullptr, password, nullptr, nullptr, 0, 0);
}

void BM_ZevWrite(benchmark::State& state) {
    const DWORD mode = static_cast<DWORD>(state.range(0));
    for (auto _ : state) {
        if (!WriteOnce([&](HPXIO d) { return WriteZev(d, mode); })) state.SkipWithError("px6_WriteZEV failed");
    }
    Rate(state);
}
BENCHMARK(BM_ZevWrite)->ArgName("mode")->DenseRange(1, 6)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZevRead(benchmark::State& state) {
    const DWORD mode = static_cast<DWORD>(state.range(0));
    // The file is encoded once before the loop, so only opening, reading, freeing and closing are
    // timed. The writer and the reader must be given the same \"bench\" string.
    const std::vector<uint8_t> file = FileOf(WriteOnce([&](HPXIO d) { return WriteZev(d, mode); }));
    for (auto _ : state) {
        HPXIO src = px6_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
        DWORD w = 0, h = 0;
        HGLOBAL block = px6_ReadZEV(src, &w, &h, 24, nullptr, "bench", 0);
        // A block that comes back together with a recorded error also counts as a failure. The
        // error is read before the block is freed and the source closed, so those calls cannot
        // affect the check.
        if (!block || px6_GetLastError()) state.SkipWithError("px6_ReadZEV failed");
        if (block) GlobalFree(block);
        px6_CloseSource(src);
    }
    Rate(state);
}
BENCHMARK(BM_ZevRead)->ArgName("mode")->DenseRange(1, 6)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arguments: filter flags, protected (1) or not.
void BM_QorWrite(benchmark::State& state) {
    const DWORD filters = static_cast<DWORD>(state.range(0));
    const char* password = state.range(1) ? "bench" : "";
    for (auto _ : state) {
        if (!WriteOnce([&](HPXIO d) { return WriteQor(d, filters, password); }))
            state.SkipWithError("px6_WriteQOR failed");
    }
    Rate(state);
}
BENCHMARK(BM_QorWrite)
    ->ArgNames({"filters", "protected"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_QorRead(benchmark::State& state) {
    const DWORD filters = static_cast<DWORD>(state.range(0));
    // The password follows the same argument for writing the input and for reading it, so the two
    // sides agree in both registered cases.
    const char* password = state.range(1) ? "bench" : "";
    const std::vector<uint8_t> file = FileOf(WriteOnce([&](HPXIO d) { return WriteQor(d, filters, password); }));
    for (auto _ : state) {
        HPXIO src = px6_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
        DWORD w = 0, h = 0;
        HGLOBAL block = px6_ReadQOR(src, &w, &h, password, 3, nullptr, 0);
        if (!block || px6_GetLastError()) state.SkipWithError("px6_ReadQOR failed");
        if (block) GlobalFree(block);
        px6_CloseSource(src);
    }
    Rate(state);
}
BENCHMARK(BM_QorRead)
    ->ArgNames({"filters", "protected"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor: one deflate stream at level 9 fed the same rows in strips of
// 20, each strip finished and the stream reset, as an unfiltered QOR file is
// made; and its inflate.
size_t ZlibStrips(std::vector<uint8_t>& out) {
    Image& img = SharedImage();
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    size_t used = 0;
    for (DWORD y = 0; y < kSide; y += 20) {
        // 4096 rows make 204 full strips of 20, which is 4080 rows, and a last strip of 16.
        const DWORD rows = kSide - y < 20 ? kSide - y : 20;
        zs.next_in = img.rgb.data() + y * kRowBytes;
        zs.avail_in = static_cast<uInt>(rows * kRowBytes);
        zs.next_out = out.data() + used;
        zs.avail_out = static_cast<uInt>(out.size() - used);
        deflate(&zs, Z_FINISH);
        // The remaining space is counted from the end of the buffer, so the difference is the
        // total written so far and the offset where the next strip starts.
        used = out.size() - zs.avail_out;
        // The reset starts a new independent stream but keeps the level and the allocated state,
        // so the loop does not pay for a new deflateInit2 per strip.
        deflateReset(&zs);
    }
    deflateEnd(&zs);
    return used;
}

void BM_ZlibStripsLevel9Write(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ZlibStrips(SharedImage().out));
    Rate(state);
}
BENCHMARK(BM_ZlibStripsLevel9Write)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZlibStripsRead(benchmark::State& state) {
    std::vector<uint8_t> packed(kImageBytes * 2);
    // The buffer is cut to the bytes produced, because the read loop takes its size as the amount
    // of input available.
    packed.resize(ZlibStrips(packed));
    std::vector<uint8_t> rows(kImageBytes);
    for (auto _ : state) {
        z_stream zs{};
        inflateInit(&zs);
        zs.next_in = packed.data();
        zs.avail_in = static_cast<uInt>(packed.size());
        size_t done = 0;
        while (done < kImageBytes && zs.avail_in) {
            // This must mirror the strip height used in ZlibStrips: each stream expands to 20 *
            // 12288 = 245760 bytes, and the last to 16 * 12288 = 196608.
            const size_t strip = std::min<size_t>(20 * kRowBytes, kImageBytes - done);
            zs.next_out = rows.data() + done;
            zs.avail_out = static_cast<uInt>(strip);
            // Each strip is a complete stream, so anything but Z_STREAM_END means it did not
            // decode into exactly one step; the break leaves done short, and the check after the
            // loop reports it.
            if (inflate(&zs, Z_FINISH) != Z_STREAM_END) break;
            done += strip;
            // The reset leaves next_in and avail_in alone, so the next stream is read from where
            // this one ended.
            inflateReset(&zs);
        }
        inflateEnd(&zs);
        if (done != kImageBytes) state.SkipWithError("inflate failed");
    }
    Rate(state);
}
BENCHMARK(BM_ZlibStripsRead)->Unit(benchmark::kMillisecond)->UseRealTime();

DWORD WritePng(HPXIO dest) {
    // The level is set by a call of its own, so it has to come before the write; doing it here
    // covers both the write benchmark and the file prepared for the read benchmark.
    px6_PNGSetCompressionOptions(9, 0, 0, 0, 0, PX6_PNG_OPT_LEVEL, 0);
    return px6_WritePNG(dest, SharedImage().rgb.data(), kSide, kSide, static_cast<DWORD>(kRowBytes), 8, 0, nullptr, 2,
                        0.0, nullptr, PX6_PNG_WRITE_NO_TIME);
}

void BM_PngLevel9Write(benchmark::State& state) {
    for (auto _ : state) {
        if (!WriteOnce(WritePng)) state.SkipWithError("px6_WritePNG failed");
    }
    Rate(state);
}
BENCHMARK(BM_PngLevel9Write)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PngRead(benchmark::State& state) {
    const std::vector<uint8_t> file = FileOf(WriteOnce(WritePng));
    for (auto _ : state) {
        HPXIO src = px6_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
        DWORD w = 0, h = 0;
        HGLOBAL block = px6_ReadPNG(src, &w, &h, 24, nullptr, 0);
        if (!block) state.SkipWithError("px6_ReadPNG failed");
        if (block) GlobalFree(block);
        px6_CloseSource(src);
    }
    Rate(state);
}
BENCHMARK(BM_PngRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// The buffer exports and their zlib peers over the whole image at level 9.
void BM_ZDeflateBuffer(benchmark::State& state) {
    Image& img = SharedImage();
    for (auto _ : state) {
        if (!px6_ZDeflateBuffer(img.rgb.data(), static_cast<DWORD>(kImageBytes), img.out.data(),
                                static_cast<DWORD>(img.out.size()), 9, 0))
            state.SkipWithError("px6_ZDeflateBuffer failed");
    }
    Rate(state);
}
BENCHMARK(BM_ZDeflateBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Compress2(benchmark::State& state) {
    Image& img = SharedImage();
    for (auto _ : state) {
        // compress2 takes the capacity in n and returns the compressed length in it, so n is set
        // again for each iteration.
        uLongf n = static_cast<uLongf>(img.out.size());
        if (compress2(img.out.data(), &n, img.rgb.data(), static_cast<uLong>(kImageBytes), 9) != Z_OK)
            state.SkipWithError("compress2 failed");
    }
    Rate(state);
}
BENCHMARK(BM_Compress2)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<uint8_t>& PackedImage() {
    // The stream is built once and copied out of the shared buffer. Both inflate benchmarks fetch
    // it before their loops, so they decode identical bytes and the compression is not timed.
    static std::vector<uint8_t> packed = [] {
        Image& img = SharedImage();
        uLongf n = static_cast<uLongf>(img.out.size());
        compress2(img.out.data(), &n, img.rgb.data(), static_cast<uLong>(kImageBytes), 9);
        return std::vector<uint8_t>(img.out.begin(), img.out.begin() + n);
    }();
    return packed;
}

void BM_ZInflateBuffer(benchmark::State& state) {
    const std::vector<uint8_t>& packed = PackedImage();
    std::vector<uint8_t> rows(kImageBytes);
    for (auto _ : state) {
        // The returned length is compared with the full image size, so a short result fails as
        // well as an outright error.
        if (px6_ZInflateBuffer(packed.data(), static_cast<DWORD>(packed.size()), rows.data(),
                               static_cast<DWORD>(rows.size()), 0) != kImageBytes)
            state.SkipWithError("px6_ZInflateBuffer failed");
    }
    Rate(state);
}
BENCHMARK(BM_ZInflateBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Uncompress(benchmark::State& state) {
    const std::vector<uint8_t>& packed = PackedImage();
    std::vector<uint8_t> rows(kImageBytes);
    for (auto _ : state) {
        // As with compress2, n goes in as the capacity and comes out as the length, so it must
        // hold the full row buffer size before each call.
        uLongf n = static_cast<uLongf>(rows.size());
        if (uncompress(rows.data(), &n, packed.data(), static_cast<uLong>(packed.size())) != Z_OK)
            state.SkipWithError("uncompress failed");
    }
    Rate(state);
}
BENCHMARK(BM_Uncompress)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
