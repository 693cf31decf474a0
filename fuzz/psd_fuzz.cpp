// PSD files from outside bytes: the dimension, palette and thumbnail
// queries, the whole read at every depth with and without the CMYK flag,
// the DIB form, and the copy with a new resource section, through the
// exports over a memory source.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "px6.h"

namespace {

// Larger images are not read: the harness would spend its time in
// allocation rather than in the reader.
constexpr uint64_t kMaxPixels = 1u << 20;

void Free(HGLOBAL block) {
    if (block) GlobalFree(block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0x7FFFFFFF) return 0;
    HPXIO src = px6_OpenMemorySource(data, static_cast<DWORD>(size));
    if (!src) return 0;
    DWORD w = 0, h = 0, depth = 0, mode = 0;
    ResolutionInfo res;
    if (px6_GetPSDDims(src, &w, &h, &depth, &mode, &res, 0) && uint64_t(w) * h <= kMaxPixels) {
        RGBQUAD palette[256];
        DWORD count = 0;
        px6_Seek(src, 0, 0);
        px6_GetPSDPalette(src, &count, palette, 0);
        for (DWORD flags : {0u, 4u, 2u, 6u}) {
            for (DWORD bits : {8u, 24u, 32u, 48u, 64u}) {
                DWORD ow = 0, oh = 0;
                px6_Seek(src, 0, 0);
                Free(px6_ReadPSD(src, &ow, &oh, bits, palette, flags));
                if (flags & 2) break;  // the DIB form does not look at the bits
            }
        }
    }
    PXPsdThumbnail thumb;
    px6_Seek(src, 0, 0);
    Free(px6_GetPSDThumbnail(src, &thumb, 0));
    HPXIO dest = px6_OpenDynamicMemoryDest(FALSE);
    px6_Seek(src, 0, 0);
    px6_CopyPSDWithNewResources(src, dest, 0);
    px6_CloseDest(dest);
    px6_CloseSource(src);
    return 0;
}
