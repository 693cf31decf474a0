// WBMP files from outside bytes: the dimension query and the reader at 1
// and 8 bits, with padded rows and as a DIB, through the exports over a
// memory source.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "px6.h"

namespace {

// Larger images are not read: the harness would spend its time in
// allocation rather than in the reader.
constexpr uint64_t kMaxPixels = 1u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0x7FFFFFFF) return 0;
    HPXIO src = px6_OpenMemorySource(data, static_cast<DWORD>(size));
    if (!src) return 0;
    DWORD w = 0, h = 0;
    if (px6_GetWBMPDims(src, &w, &h, 0) && static_cast<uint64_t>(w) * h <= kMaxPixels) {
        RGBQUAD palette[256];
        for (DWORD flags : {0u, 8u, 2u}) {
            for (DWORD bits : {1u, 8u}) {
                DWORD ow = 0, oh = 0;
                px6_Seek(src, 0, 0);
                HGLOBAL block = px6_ReadWBMP(src, &ow, &oh, palette, bits, flags);
                if (block) GlobalFree(block);
            }
        }
    }
    px6_CloseSource(src);
    return 0;
}
