// TGA files from outside bytes: dimensions, palette, the reader at 8, 24
// and 32 bits with and without padded rows and as a DIB, through the
// exports over a memory source.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "px6.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0x7FFFFFFF) return 0;
    HPXIO src = px6_OpenMemorySource(data, static_cast<DWORD>(size));
    if (!src) return 0;
    DWORD w = 0, h = 0, bits = 0;
    // The header's 16-bit sizes bound the block at 16 GB; the harness stays
    // below a megapixel so that its time goes to the reader.
    if (px6_GetTGADims(src, &w, &h, &bits, 0) && static_cast<uint64_t>(w) * h <= (1u << 20)) {
        RGBQUAD palette[256];
        DWORD count = 0;
        px6_Seek(src, 0, 0);
        px6_GetTGAPalette(src, &count, palette, 0);
        for (DWORD flags : {0u, 8u}) {
            for (DWORD depth : {8u, 24u, 32u}) {
                DWORD ow = 0, oh = 0;
                px6_Seek(src, 0, 0);
                HGLOBAL block = px6_ReadTGA(src, &ow, &oh, depth, palette, flags);
                if (block) GlobalFree(block);
            }
        }
        DWORD ow = 0, oh = 0;
        px6_Seek(src, 0, 0);
        HGLOBAL block = px6_ReadTGA(src, &ow, &oh, 0, nullptr, PX6_FORMAT_DIB);
        if (block) GlobalFree(block);
    }
    px6_CloseSource(src);
    return 0;
}
