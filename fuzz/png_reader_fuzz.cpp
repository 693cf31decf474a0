// Fuzz harness of the PNG readers: the header queries, the text and ICC
// profile readers, the line reader and the whole-image reader in several
// layouts, all over one memory source holding the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/png/png_image_reader.h"
#include "codecs/png/png_line_reader.h"
#include "codecs/png/png_read_setup.h"
#include "codecs/png/png_text.h"
#include "core/io/cpxio.h"

namespace {

void FreeBlock(HGLOBAL block) {
    if (block) GlobalFree(block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 1u << 20) return 0;
    CPXIO_Memory src;
    if (!src.OpenSource(data, static_cast<uint32_t>(size))) return 0;
    OperationStatus st;
    PngHeaderInfo header;
    RGBQUAD palette[256];
    uint32_t count = 0;
    ReadPngHeader(&src, header, &count, palette, st);
    // Keep each decode small so that the fuzzer stays fast.
    if (st.error == 0 && static_cast<uint64_t>(header.width) * header.height > (1u << 18)) return 0;

    src.Rewind();
    std::vector<PngTextRecord> texts;
    ReadPngTextChunks(&src, texts, st);
    src.Rewind();
    PXArray<unsigned char> profile;
    ReadPngIccProfile(&src, profile, st);

    src.Rewind();
    uint32_t w = 0, h = 0;
    if (PngReadLinesHandle* lines = InitReadPngLines(&src, &w, &h, palette, 0, st)) {
        std::vector<uint8_t> row(w ? w : 1);
        uint32_t n = 0;
        for (uint32_t y = 0; y <= h && y < 64; ++y)
            if (!ReadNextPngLine(lines, row.data(), &n, st)) break;
        DestroyReadPngLines(lines, st);
    }

    const struct {
        uint32_t bits;
        uint32_t flags;
    } layouts[] = {{1, 0}, {8, 0}, {16, 0}, {16, 4}, {24, 8}, {32, 1}, {48, 0}, {64, 0}, {0, 2}};
    for (const auto& l : layouts) {
        src.Rewind();
        FreeBlock(ReadPngImage(&src, &w, &h, l.bits, palette, l.flags, st));
    }
    return 0;
}
