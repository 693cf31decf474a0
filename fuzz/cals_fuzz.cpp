// CALS data from outside bytes through the exports over a memory source.
// First byte 0: the rest is a whole file (dimensions, then the reader when
// the image is of a size a fuzzer can afford). First byte 1: bytes 1 and 2
// give the width (1 + 8 * byte 1) and height (1 + byte 2) of a fixed
// header, the rest is the Group 4 raster behind it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "px6.h"

namespace {

void ReadFile(const uint8_t* data, size_t size) {
    HPXIO src = px6_OpenMemorySource(data, static_cast<DWORD>(size));
    if (!src) return;
    DWORD w = 0, h = 0;
    ResolutionInfo res;
    if (px6_GetCALSDims(src, &w, &h, &res, 0) && w <= (1u << 20) && static_cast<uint64_t>(w) * h <= (1u << 24)) {
        px6_Seek(src, 0, 0);
        HGLOBAL block = px6_ReadCALS(src, &w, &h, 0);
        if (block) GlobalFree(block);
    }
    px6_CloseSource(src);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    if ((data[0] & 1) == 0) {
        ReadFile(data + 1, size - 1);
        return 0;
    }
    if (size < 3) return 0;
    std::vector<uint8_t> file(2048, ' ');
    char records[3][128];
    std::snprintf(records[0], sizeof records[0], "rtype: 1");
    std::snprintf(records[1], sizeof records[1], "rpelcnt: %u,%u", 1u + 8u * data[1], 1u + data[2]);
    std::snprintf(records[2], sizeof records[2], "rdensty: 200");
    for (int i = 0; i < 3; ++i) std::memcpy(file.data() + 128 * i, records[i], std::strlen(records[i]));
    file.insert(file.end(), data + 3, data + size);
    ReadFile(file.data(), file.size());
    return 0;
}
