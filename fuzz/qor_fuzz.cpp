// QOR files from outside bytes through the exports over a memory source:
// dimensions, palette, whole reads at every output depth (plain, padded
// rows, packed DIB), the line reader and the texts. Unprotected seeds keep
// the records in clear, so mutations reach every length.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "px6.h"

namespace {

constexpr uint64_t kMaxPixels = 1u << 20;

void Free(HGLOBAL block) {
    if (block) GlobalFree(block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0x7FFFFFFF) return 0;
    HPXIO src = px6_OpenMemorySource(data, static_cast<DWORD>(size));
    if (!src) return 0;
    const char* password = "fuzz";
    DWORD w = 0, h = 0, bits = 0;
    if (px6_GetQORDims(src, &w, &h, &bits, password, 0) && static_cast<uint64_t>(w) * h <= kMaxPixels) {
        RGBQUAD palette[256];
        DWORD count = 0;
        px6_Seek(src, 0, 0);
        px6_GetQORPalette(src, password, &count, palette, 0);
        for (DWORD depth = 1; depth <= 4; ++depth) {
            for (DWORD flags : {0u, 8u}) {
                DWORD ow = 0, oh = 0;
                px6_Seek(src, 0, 0);
                Free(px6_ReadQOR(src, &ow, &oh, password, depth, palette, flags));
            }
        }
        DWORD ow = 0, oh = 0;
        px6_Seek(src, 0, 0);
        Free(px6_ReadQOR(src, &ow, &oh, password, 0, nullptr, 2));
        px6_Seek(src, 0, 0);
        HPXQORREADLINES lines = px6_InitReadQORLines(src, &ow, &oh, 4, nullptr, password);
        if (lines) {
            std::vector<BYTE> row(4 * static_cast<size_t>(ow) + 1);
            DWORD index = 0;
            for (DWORD y = 0; y <= oh && px6_ReadNextQORLine(lines, row.data(), &index); ++y) {
            }
            px6_DestroyReadQORLines(lines);
        }
        for (DWORD i = 0; i < px6_GetQORInputTagCount(); ++i) {
            HGLOBAL block = nullptr;
            DWORD n = 0;
            if (px6_GetQORInputTag(i, &block, &n)) Free(block);
        }
    }
    px6_CloseSource(src);
    return 0;
}
