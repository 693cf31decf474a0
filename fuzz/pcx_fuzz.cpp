// PCX files from outside bytes: dimensions, palette, the reader at 1, 8 and
// 24 bits with and without padded rows and as a DIB, and the line reader,
// through the exports over a memory source.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "px6.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0x7FFFFFFF) return 0;
    HPXIO src = px6_OpenMemorySource(data, static_cast<DWORD>(size));
    if (!src) return 0;
    DWORD w = 0, h = 0, bits = 0;
    if (px6_GetPCXDims(src, &w, &h, &bits, nullptr, 0) && static_cast<uint64_t>(w) * h <= (1u << 20)) {
        RGBQUAD palette[256];
        DWORD count = 0;
        px6_GetPCXPalette(src, &count, palette, 0);
        for (DWORD flags : {0u, 8u}) {
            for (DWORD depth : {1u, 8u, 24u}) {
                DWORD ow = 0, oh = 0;
                HGLOBAL block = px6_ReadPCX(src, &ow, &oh, depth, palette, flags);
                if (block) GlobalFree(block);
            }
        }
        DWORD ow = 0, oh = 0;
        HGLOBAL block = px6_ReadPCX(src, &ow, &oh, 0, nullptr, PX6_FORMAT_DIB);
        if (block) GlobalFree(block);
        for (RGBQUAD* pal : {static_cast<RGBQUAD*>(nullptr), palette}) {
            HPXPCXREADLINES lines = px6_InitReadPCXLines(src, &ow, &oh, pal);
            if (!lines) continue;
            std::vector<BYTE> row(3 * static_cast<size_t>(ow));
            DWORD index = 0;
            while (px6_ReadNextPCXLine(lines, row.data(), &index)) {
            }
            px6_DestroyReadPCXLines(lines);
        }
    }
    px6_CloseSource(src);
    return 0;
}
