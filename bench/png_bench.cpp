// PNG encode and decode of a 4000 x 3000 RGB image at the default
// compression: px6's writer and reader against a direct libpng loop over
// the same bytes, and against ImageMagick's convert of the same data (a
// separate process, so its figure includes start-up and file I/O).
// Throughput is in megapixels per second ("MP/s").
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/png/png_glue.h"
#include "codecs/png/png_image_reader.h"
#include "codecs/png/png_writer.h"
#include "core/io/cpxio.h"

namespace {

// Times PNG encoding and decoding of one generated picture by three routes: px6's internal writer
// and reader, a plain libpng row loop, and convert as a child process. Image makes the pixels once
// for the encoders, and EncodedImage keeps one px6-encoded file that the decoders share, so they
// parse identical bytes. The libpng loops stream through VectorSink and VectorSource, as px6 does
// through its memory objects, so neither of these routes touches the disk. SetRate turns the
// iteration count into the reported speed.
constexpr uint32_t kWidth = 4000;
constexpr uint32_t kHeight = 3000;
// Comes to 12.0 per picture; converting the height makes the product a double.
constexpr double kMegapixels = kWidth * double(kHeight) / 1e6;

// A photo-like image: smooth gradients with some noise, so that filters and
// deflate have real work.
const std::vector<uint8_t>& Image() {
    // The lambda runs on the first call only; later calls return the same 36,000,000 bytes.
    static std::vector<uint8_t> image = [] {
        std::vector<uint8_t> v(size_t(kWidth) * kHeight * 3);
        uint32_t seed = 1;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x) {
                // Unsigned arithmetic wraps modulo 2^32, and the fixed seed makes the picture the
                // same on each run.
                seed = seed * 1103515245u + 12345u;
                // Takes bits 16 to 18, because the lowest bits of such a generator repeat after
                // very few steps.
                const uint32_t noise = (seed >> 16) & 7;
                uint8_t* p = &v[(size_t(y) * kWidth + x) * 3];
                p[0] = uint8_t((x * 255 / kWidth) + noise);
                p[1] = uint8_t((y * 255 / kHeight) + noise);
                // The cast keeps the low eight bits: (x + y) / 16 reaches 437, so this ramp starts
                // again every 4096 steps along the diagonal.
                p[2] = uint8_t(((x + y) / 16) ^ noise);
            }
        return v;
    }();
    return image;
}

std::vector<uint8_t> EncodeWithPx6() {
    CPXIO_DynamicMemory dest;
    dest.OpenDest(FALSE);
    PngOperation op;
    WritePngImage(&dest, Image().data(), kWidth, kHeight, kWidth * 3, 8, 0, nullptr, PNG_COLOR_TYPE_RGB, 0.0, 0x10,
                  op);
    // The bytes are copied before Close, so the result does not depend on what dest does with its
    // buffer afterwards.
    std::vector<uint8_t> out(dest.Buffer(), dest.Buffer() + dest.End());
    dest.Close();
    return out;
}

// Encodes on the first call. The decode benchmarks call it ahead of their loops, which keeps that
// cost out of their times.
const std::vector<uint8_t>& EncodedImage() {
    static std::vector<uint8_t> file = EncodeWithPx6();
    return file;
}

void SetRate(benchmark::State& state) {
    // kIsRate divides the total by the elapsed time, which is wall-clock time under UseRealTime.
    // Ten passes in 2 seconds give 12 * 10 / 2 = 60.
    state.counters["MP/s"] = benchmark::Counter(kMegapixels * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_EncodePx6(benchmark::State& state) {
    // Builds the picture now, so the first timed pass does not include it.
    Image();
    size_t bytes = 0;
    for (auto _ : state) {
        // A new destination for each pass means that growing the buffer from empty is part of the
        // measured work, as it is with the sink of the libpng loop.
        CPXIO_DynamicMemory dest;
        dest.OpenDest(FALSE);
        PngOperation op;
        bytes = WritePngImage(&dest, Image().data(), kWidth, kHeight, kWidth * 3, 8, 0, nullptr, PNG_COLOR_TYPE_RGB,
                              0.0, 0x10, op);
        if (op.error) state.SkipWithError("write failed");
        dest.Close();
    }
    // Reports the size from the last pass, so speed can be judged together with the compression
    // reached.
    state.counters["bytes"] = double(bytes);
    SetRate(state);
}
BENCHMARK(BM_EncodePx6)->Unit(benchmark::kMillisecond)->UseRealTime();

struct VectorSink {
    std::vector<uint8_t> bytes;
};

// libpng calls this for each piece of output. The I/O pointer is the sink that png_set_write_fn
// registered.
void WriteToVector(png_structp png, png_bytep data, size_t n) {
    auto* sink = static_cast<VectorSink*>(png_get_io_ptr(png));
    sink->bytes.insert(sink->bytes.end(), data, data + n);
}
// Passed explicitly because libpng replaces a null flush function by its own, which would treat
// the I/O pointer as a FILE.
void FlushNothing(png_structp) {}

void BM_EncodeLibpng(benchmark::State& state) {
    Image();
    size_t bytes = 0;
    for (auto _ : state) {
        VectorSink sink;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // No error handler was given, so libpng reports errors by jumping back here. This must be
        // set before the calls below that can fail.
        if (setjmp(png_jmpbuf(png))) {
            state.SkipWithError("libpng failed");
            break;
        }
        png_set_write_fn(png, &sink, WriteToVector, FlushNothing);
        png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // Without interlacing, one pass over the rows from top to bottom is enough.
        for (uint32_t y = 0; y < kHeight; ++y) png_write_row(png, &Image()[size_t(y) * kWidth * 3]);
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        bytes = sink.bytes.size();
    }
    state.counters["bytes"] = double(bytes);
    SetRate(state);
}
BENCHMARK(BM_EncodeLibpng)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodePx6(benchmark::State& state) {
    const std::vector<uint8_t>& file = EncodedImage();
    for (auto _ : state) {
        CPXIO_Memory src;
        src.OpenSource(file.data(), uint32_t(file.size()));
        uint32_t w = 0, h = 0;
        OperationStatus st;
        HGLOBAL block = ReadPngImage(&src, &w, &h, 24, nullptr, 0, st);
        // A pass needs both a clear status and a block to count as good.
        if (st.error || !block) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(block);
        GlobalFree(block);
    }
    SetRate(state);
}
BENCHMARK(BM_DecodePx6)->Unit(benchmark::kMillisecond)->UseRealTime();

// A read cursor over bytes it does not own; the vector must outlive the decode.
struct VectorSource {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

void ReadFromVector(png_structp png, png_bytep data, size_t n) {
    auto* src = static_cast<VectorSource*>(png_get_io_ptr(png));
    // png_error jumps to the setjmp point and does not return, so the copy below runs only when n
    // bytes are left.
    if (src->at + n > src->bytes->size()) png_error(png, "short");
    std::memcpy(data, src->bytes->data() + src->at, n);
    src->at += n;
}

void BM_DecodeLibpng(benchmark::State& state) {
    const std::vector<uint8_t>& file = EncodedImage();
    for (auto _ : state) {
        // The same zero-filled result block as the library hands out.
        HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size_t(kWidth) * kHeight * 3);
        // The handle of a GMEM_FIXED block is the pointer itself, so GlobalLock is not needed.
        uint8_t* out = static_cast<uint8_t*>(block);
        VectorSource src{&file};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png))) {
            state.SkipWithError("libpng failed");
            break;
        }
        png_set_read_fn(png, &src, ReadFromVector);
        png_read_info(png, info);
        // No transformations were requested, so rows arrive as stored, 8-bit RGB of 12000 bytes,
        // and match the spacing used in the loop.
        png_read_update_info(png, info);
        for (uint32_t y = 0; y < kHeight; ++y) png_read_row(png, out + size_t(y) * kWidth * 3, nullptr);
        // Reads on to the end chunk, so the whole file is parsed as part of the pass.
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(out);
        GlobalFree(block);
    }
    SetRate(state);
}
BENCHMARK(BM_DecodeLibpng)->Unit(benchmark::kMillisecond)->UseRealTime();

// ImageMagick over files in a temporary folder; skipped without it.
constexpr const char* kConvert = "/usr/bin/convert";

// The process id keeps two simultaneous runs from using each other's files.
std::string TempPath(const char* name) { return "/tmp/px6_png_bench_" + std::to_string(getpid()) + "_" + name; }

void SaveBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void BM_EncodeImageMagick(benchmark::State& state) {
    if (access(kConvert, X_OK) != 0) {
        state.SkipWithError("ImageMagick is not installed");
        return;
    }
    const std::string raw = TempPath("in.rgb"), png = TempPath("out.png");
    SaveBytes(raw, Image());
    // Raw RGB has no header, so size and depth must be given before the input name.
    const std::string command = std::string(kConvert) + " -size " + std::to_string(kWidth) + "x" +
                                std::to_string(kHeight) + " -depth 8 rgb:" + raw + " " + png;
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("convert failed");
    std::remove(raw.c_str());
    std::remove(png.c_str());
    SetRate(state);
}
BENCHMARK(BM_EncodeImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_DecodeImageMagick(benchmark::State& state) {
    if (access(kConvert, X_OK) != 0) {
        state.SkipWithError("ImageMagick is not installed");
        return;
    }
    const std::string png = TempPath("in.png");
    SaveBytes(png, EncodedImage());
    // Writing raw pixels to /dev/null makes convert decode the picture in full without output to
    // disk.
    const std::string command = std::string(kConvert) + " " + png + " -depth 8 rgb:/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("convert failed");
    std::remove(png.c_str());
    SetRate(state);
}
// The fixed count of three limits the run time, since each pass starts a new process.
BENCHMARK(BM_DecodeImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
