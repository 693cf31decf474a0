// GIF files from outside bytes: the dimension query, the first image as
// indices, padded rows and a DIB, the frame list with every frame handed
// out, and the animation renderer for a few passes, through the exports over
// a memory source.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "px6.h"

namespace {

// Inputs whose screen or any image is larger are not read: the harness
// would spend its time in allocation rather than in the reader.
constexpr uint64_t kMaxPixels = 1u << 20;

// The largest area of the screen and of every image descriptor, found by
// walking the blocks the way the reader does (stray bytes and trailers
// skipped: the single-image reader reads on past a trailer).
uint64_t LargestArea(const uint8_t* d, size_t n) {
    if (n < 13) return 0;
    auto u16 = [&](size_t at) { return static_cast<uint64_t>(d[at] | (d[at + 1] << 8)); };
    uint64_t largest = u16(6) * u16(8);
    size_t p = 13;
    if (d[10] & 0x80) p += 3u * (2u << (d[10] & 7));
    while (p < n) {
        const uint8_t b = d[p++];
        if (b == 0x21 || b == 0x2C) {
            if (b == 0x2C) {
                if (p + 9 > n) break;
                const uint64_t area = u16(p + 4) * u16(p + 6);
                if (area > largest) largest = area;
                const uint8_t flags = d[p + 8];
                p += 9;
                if (flags & 0x80) p += 3u * (2u << (flags & 7));
            }
            ++p;  // the label, or the code size
            while (p < n && d[p] != 0) p += 1u + d[p];
            ++p;
        }
    }
    return largest;
}

void Free(HGLOBAL block) {
    if (block) GlobalFree(block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0x7FFFFFFF || LargestArea(data, size) > kMaxPixels) return 0;
    HPXIO src = px6_OpenMemorySource(data, static_cast<DWORD>(size));
    if (!src) return 0;
    DWORD w = 0, h = 0, bits = 0, bg = 0, inter = 0;
    LONG trans = 0;
    RGBQUAD palette[256];
    for (DWORD flags : {0u, 1u}) {
        px6_Seek(src, 0, 0);
        px6_GetGIFDims(src, &w, &h, &bits, &bg, &trans, palette, &inter, flags);
    }
    for (DWORD flags : {0u, 8u, 2u}) {
        px6_Seek(src, 0, 0);
        Free(px6_ReadGIF(src, &w, &h, &trans, palette, flags));
    }
    DWORD count = 0, loops = 0;
    px6_Seek(src, 0, 0);
    if (px6_ReadMultiFrameGIF(src, &count, &w, &h, &loops, &bg, &trans, palette, 0) || px6_GetGIFFrameCount()) {
        for (DWORD i = 0; i < px6_GetGIFFrameCount(); ++i) {
            HGLOBAL pixels;
            DWORD v[9];
            LONG t;
            px6_GetGIFFrame(i, &pixels, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &t, &v[8], palette,
                            0);
        }
    }
    px6_ClearGIFFrames();
    px6_Seek(src, 0, 0);
    HPXGIFRENDER render = px6_AnimatedGIFRenderInit(src, &w, &h, 0);
    if (render) {
        std::vector<BYTE> rgba(static_cast<size_t>(w) * h * 4);
        DWORD delay = 0;
        for (int k = 0; k < 12 && px6_AnimatedGIFRenderNextFrame(render, rgba.data(), &delay, 0); ++k) {
        }
        px6_DestroyAnimatedGIFRender(render);
    }
    px6_CloseSource(src);
    return 0;
}
