// Fuzz harness of the JPEG reader: the type guess, the header query, the
// marker reader and the line reader over every row, in every layout the
// file allows, from one memory source.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/file_type.h"
#include "codecs/jpeg/jpeg_markers.h"
#include "codecs/jpeg/jpeg_reader.h"
#include "core/io/cpxio.h"
#include "core/thread_state.h"

namespace {

// Images larger than this are only queried: decoding them tests nothing
// new and costs the fuzzer its time and memory budget.
constexpr uint64_t kMaxDecodedPixels = 1u << 22;

void ReadAllRows(CPXIO_Memory& source, uint32_t bitsPerPixel, uint32_t flags) {
    source.Rewind();
    OperationStatus st;
    uint32_t w = 0, h = 0;
    JpegReadHandle* r = px::InitReadJpegLines(&source, &w, &h, bitsPerPixel, flags, st);
    if (!r) return;
    std::vector<uint8_t> row(static_cast<size_t>(w) * px::JpegOutputBytesPerPixel(r->outputKind));
    uint32_t index = 0;
    for (uint32_t y = 0; y < h; ++y)
        if (!px::ReadNextJpegLine(r, row.data(), &index, st)) break;
    px::DestroyReadJpegLines(r, st);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0x7FFFFFFF) return 0;
    CPXIO_Memory source;
    if (!source.OpenSource(data, static_cast<uint32_t>(size))) return 0;

    OperationStatus st;
    px::GuessFileTypeFromSource(st, &source);

    source.Rewind();
    JpegThreadSettings privateGroup;
    px::ReadJpegMarkers(st, &source, privateGroup);

    source.Rewind();
    uint32_t w = 0, h = 0, bpp = 0, space = 0, coding = 0;
    ResolutionInfo res;
    if (px::GetJpegDims(&source, &w, &h, &bpp, &space, &coding, &res, st) &&
        static_cast<uint64_t>(w) * h <= kMaxDecodedPixels) {
        ReadAllRows(source, bpp == 8 ? 8 : 24, 0);
        if (bpp == 24) ReadAllRows(source, 24, 0x4);                  // Y, Cb, Cr kept
        if (bpp == 32) ReadAllRows(source, 32, 0x1);                  // C, M, Y, K kept
        if (bpp == 8) ReadAllRows(source, 24, 0x10);                  // gray to RGB, seek back
    }
    source.Close();
    CPXThreadStateManager::Instance().ReleaseCurrent();
    return 0;
}
