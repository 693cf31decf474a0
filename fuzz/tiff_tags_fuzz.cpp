// TIFF tags and GeoTIFF keys from outside bytes: every common tag as a
// VARIANT, byte-block tags, and a GeoTIFF reader's keys and transforms on
// the first pages, through the exports over a memory source.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "px6.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0x7FFFFFFF) return 0;
    HPXIO src = px6_OpenMemorySource(data, static_cast<DWORD>(size));
    if (!src) return 0;
    for (DWORD page = 0; page < 2; ++page) {
        for (DWORD tag : {256u, 257u, 258u, 259u, 262u, 274u, 278u, 282u, 283u, 296u, 305u, 322u, 323u, 332u, 333u,
                          334u, 338u, 34665u}) {
            VARIANT v;
            VariantInit(&v);
            px6_GetTIFFTag(src, page, tag, &v);
            VariantClear(&v);
        }
        for (DWORD tag : {700u, 32932u, 33723u, 34377u, 34675u, 273u, 305u, 34735u}) {
            HGLOBAL block = nullptr;
            DWORD bytes = 0;
            if (px6_GetTIFFBinaryTag(src, page, tag, &block, &bytes, 0)) GlobalFree(block);
        }
        HPXTIFFREADER reader = px6_CreateTIFFReader_TR(src, page, 0);
        if (!reader) continue;
        HPXGEOTIFFREADER geo = px6_GeoTIFFCreateReader(reader, 0);
        if (geo) {
            for (DWORD key : {1024u, 1025u, 1026u, 2048u, 2049u, 2057u, 3072u, 3073u, 3076u}) {
                HGLOBAL block = nullptr;
                DWORD count = 0, type = 0;
                if (px6_GeoTIFFGetTag(geo, key, &block, &count, &type, 0)) GlobalFree(block);
            }
            double x = 3, y = 4;
            px6_GeoTIFFTranslateCoordinates(geo, &x, &y, 1);
            px6_GeoTIFFTranslateCoordinates(geo, &x, &y, 0);
            px6_DestroyGEOTIFFReader(geo, 0);
        }
        px6_DestroyTIFFReader_TR(reader, 0);
    }
    px6_CloseSource(src);
    return 0;
}
