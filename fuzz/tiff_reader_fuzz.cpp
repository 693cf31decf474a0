// TIFF files from outside bytes: dimensions, page count, and the whole read
// of the first pages at every depth the file may fit, the DIB form and a
// single strip or tile, through the exports over a memory source.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "px6.h"

namespace {

// Larger images are not read: the harness would spend its time in
// allocation rather than in the readers.
constexpr uint64_t kMaxPixels = 1u << 20;
constexpr DWORD kPages = 3;

void Free(HGLOBAL block) {
    if (block) GlobalFree(block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0x7FFFFFFF) return 0;
    HPXIO src = px6_OpenMemorySource(data, static_cast<DWORD>(size));
    if (!src) return 0;
    DWORD pages = px6_GetTIFFPageCount(src);
    if (pages > kPages) pages = kPages;
    for (DWORD page = 0; page < pages; ++page) {
        DWORD w = 0, h = 0, bpp = 0;
        ResolutionInfo res;
        if (!px6_GetTIFFDims(src, page, &w, &h, &bpp, &res, 0)) continue;
        if (static_cast<uint64_t>(w) * h > kMaxPixels || bpp > 256) continue;
        RGBQUAD palette[256];
        for (DWORD depth : {1u, 8u, 16u, 24u, 32u, 48u, 64u, 96u}) {
            DWORD ow = 0, oh = 0;
            Free(px6_ReadTIFF(src, &ow, &oh, depth, palette, page, 0));
        }
        DWORD ow = 0, oh = 0;
        Free(px6_ReadTIFF(src, &ow, &oh, 0, nullptr, page, PX6_TIFF_DIB));
        Free(px6_ReadTIFF(src, &ow, &oh, 32, nullptr, page, PX6_TIFF_KEEP_CMYK | PX6_TIFF_BGR));
        HPXTIFFREADER reader = px6_CreateTIFFReader_TR(src, page, 0);
        if (reader) {
            for (DWORD depth : {1u, 8u, 16u, 32u}) {
                Free(px6_ReadTIFFTileOrStrip_TR(reader, &ow, &oh, depth, palette, 0, 0, 0));
                Free(px6_ReadTIFFTileOrStrip_TR(reader, &ow, &oh, depth, palette, 0, 0, PX6_TIFF_STRIP));
            }
            px6_DestroyTIFFReader_TR(reader, 0);
        }
    }
    px6_CloseSource(src);
    return 0;
}
