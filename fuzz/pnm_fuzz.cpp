// PBM, PGM and PPM files from outside bytes: the dimension query and the
// reader at every depth that suits the file, with kept values, padded rows
// and as a DIB, through the exports over a memory source (netpbm parses,
// its errors come back as codes).
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "px6.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0x7FFFFFFF) return 0;
    HPXIO src = px6_OpenMemorySource(data, static_cast<DWORD>(size));
    if (!src) return 0;
    DWORD w = 0, h = 0, maxValue = 0, format = 0;
    if (px6_GetPNMDims(src, &w, &h, &maxValue, &format, 0) && static_cast<uint64_t>(w) * h <= (1u << 20)) {
        for (DWORD flags : {0u, PX6_PNM_KEEP_VALUES | PX6_PNM_BGR, PX6_PNM_PAD_ROWS | PX6_PNM_BOTTOM_UP}) {
            for (DWORD bits : {1u, 8u, 16u, 24u, 48u}) {
                DWORD ow = 0, oh = 0;
                px6_Seek(src, 0, 0);
                HGLOBAL block = px6_ReadPNM(src, &ow, &oh, bits, flags);
                if (block) GlobalFree(block);
            }
        }
        DWORD ow = 0, oh = 0;
        px6_Seek(src, 0, 0);
        HGLOBAL block = px6_ReadPNM(src, &ow, &oh, 8, PX6_FORMAT_DIB);
        if (block) GlobalFree(block);
    }
    px6_CloseSource(src);
    return 0;
}
