// BMP files from outside bytes: dimensions, palette, the whole read at every
// depth with and without padded rows, the DIB form, and the line reader,
// through the exports over a memory source.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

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
    LONG w = 0, h = 0;
    DWORD bits = 0;
    ResolutionInfo res;
    if (px6_GetBMPDims(src, &w, &h, &bits, &res, 0)) {
        const uint64_t absH = h < 0 ? 0ull - static_cast<int64_t>(h) : static_cast<uint64_t>(h);
        const uint64_t absW = w < 0 ? 0ull - static_cast<int64_t>(w) : static_cast<uint64_t>(w);
        if (absW * absH <= kMaxPixels) {
            RGBQUAD palette[256];
            DWORD count = 0;
            px6_Seek(src, 0, 0);
            px6_GetBMPPalette(src, &count, palette, 0);
            for (DWORD flags : {0u, 8u}) {
                for (DWORD depth : {1u, 8u, 24u, 32u}) {
                    DWORD ow = 0, oh = 0;
                    px6_Seek(src, 0, 0);
                    Free(px6_ReadBMP(src, &ow, &oh, depth, palette, flags));
                }
            }
            DWORD ow = 0, oh = 0;
            px6_Seek(src, 0, 0);
            Free(px6_ReadBMP(src, &ow, &oh, 0, nullptr, PX6_FORMAT_DIB));
            for (RGBQUAD* pal : {static_cast<RGBQUAD*>(nullptr), palette}) {
                px6_Seek(src, 0, 0);
                HPXBMPREADLINES lines = px6_InitReadBMPLines(src, &ow, &oh, pal);
                if (!lines) continue;
                std::vector<BYTE> row(3 * static_cast<size_t>(ow) + 4);
                DWORD left = 0;
                while (px6_ReadNextBMPLine(lines, row.data(), &left)) {
                }
                px6_DestroyReadBMPLines(lines);
            }
        }
    }
    px6_CloseSource(src);
    return 0;
}
