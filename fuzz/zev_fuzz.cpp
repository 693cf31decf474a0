// ZEV files from outside bytes through the exports over a memory source:
// identifier, dimensions, palette, whole reads at 8 and 24 bits (plain, DIB
// rows, packed DIB) and the line reader. The seeds use no password (the
// library's NULL-password key), so mutations reach the deciphered fields.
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
    BYTE id[128];
    px6_GetZEVID(src, id);
    DWORD w = 0, h = 0, bits = 0;
    px6_Seek(src, 0, 0);
    if (px6_GetZEVDims(src, &w, &h, &bits, nullptr, 0) && static_cast<uint64_t>(w) * h <= kMaxPixels) {
        RGBQUAD palette[256];
        DWORD count = 0;
        px6_Seek(src, 0, 0);
        px6_GetZEVPalette(src, nullptr, &count, palette, 0);
        for (DWORD depth : {8u, 24u}) {
            for (DWORD flags : {0u, 2u, 8u}) {
                DWORD ow = 0, oh = 0;
                px6_Seek(src, 0, 0);
                Free(px6_ReadZEV(src, &ow, &oh, depth, palette, nullptr, flags));
            }
        }
        DWORD ow = 0, oh = 0;
        px6_Seek(src, 0, 0);
        HPXZEVREADLINES lines = px6_InitReadZEVLines(src, &ow, &oh, 24, nullptr, nullptr);
        if (lines) {
            std::vector<BYTE> row(3 * static_cast<size_t>(ow) + 1);
            for (DWORD y = 0; y <= oh && px6_ReadNextZEVLine(lines, row.data(), 0); ++y) {
            }
            px6_DestroyReadZEVLines(lines);
        }
        for (DWORD i = 0; i < px6_GetZEVInputTagCount(); ++i) {
            char tag[5];
            HGLOBAL block = nullptr;
            DWORD n = 0;
            if (px6_GetZEVInputTag(i, tag, &block, &n)) Free(block);
        }
    }
    px6_CloseSource(src);
    return 0;
}
