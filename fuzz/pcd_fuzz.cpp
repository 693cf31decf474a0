// Photo CD data from outside bytes through the exports over a memory
// source. The first byte picks what the bytes after the second are: 0 a
// whole image pack (read at resolution 1 + byte 1 % 6), 1 an overview file
// (thumbnail byte 1, also as a DIB), 2 a 4Base residual section and 3 a
// 16Base section, decoded straight into planes of their level (allocated
// once, so that each run costs only the decoding; ASan guards their ends).
// Byte 1 of a section run: bit 0 set puts the section behind a flat Base
// image in a whole pack instead, read at resolution 4 or 5.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/io/cpxio.h"
#include "formats/pcd/pcd_residuals.h"
#include "px6.h"

namespace {

constexpr size_t kSector = 2048;

void ReadPack(const std::vector<uint8_t>& file, DWORD resolution, DWORD flags) {
    HPXIO src = px6_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
    if (!src) return;
    DWORD w = 0, h = 0;
    HGLOBAL block = px6_ReadPCD(src, &w, &h, resolution, flags);
    if (block) GlobalFree(block);
    px6_CloseSource(src);
}

// A pack with a flat Base image; `at` sectors of it before the data.
std::vector<uint8_t> PackAround(const uint8_t* data, size_t size, size_t atSector) {
    std::vector<uint8_t> file(atSector * kSector + size, 128);
    std::memset(file.data(), 0, 3 * kSector);
    std::memcpy(file.data() + kSector, "PCD_IPI", 7);
    if (size) std::memcpy(file.data() + atSector * kSector, data, size);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > (1u << 20)) return 0;
    const uint8_t mode = data[0] & 3;
    const uint8_t arg = data[1];
    if (mode == 0) {
        ReadPack(std::vector<uint8_t>(data + 2, data + size), 1 + arg % 6, 0);
    } else if (mode == 1) {
        HPXIO src = px6_OpenMemorySource(data + 2, static_cast<DWORD>(size - 2));
        if (!src) return 0;
        px6_GetPCDIndexImageCount(src, 0);
        for (DWORD flags : {0u, 2u}) {
            px6_Seek(src, 0, 0);
            DWORD w = 0, h = 0;
            HGLOBAL block = px6_ReadPCDIndex(src, &w, &h, arg, flags);
            if (block) GlobalFree(block);
        }
        px6_CloseSource(src);
    } else if ((arg & 1) == 0) {
        // Planes of exactly the level's size (4Base 1536 x 1024 with chroma
        // 1536 x 512 rows of stride 1536; 16Base twice that), made once.
        const bool full = mode == 3;
        struct Planes {
            std::vector<uint8_t> luma, c1, c2;
            Planes(size_t w, size_t h) : luma(w * h), c1(w * h / 2), c2(w * h / 2) {}
        };
        static Planes level4(1536, 1024), level16(3072, 2048);
        Planes& p = full ? level16 : level4;
        CPXIO_Memory io;
        if (!io.OpenSource(data + 2, static_cast<uint32_t>(size - 2))) return 0;
        px::PcdResidualTarget t;
        t.luma = p.luma.data();
        t.c1 = p.c1.data();
        t.c2 = p.c2.data();
        t.rowWidth = full ? 3072 : 1536;
        t.stride = t.rowWidth;
        t.stopRow = full ? 2048 : 1024;
        t.tableCount = full ? 3 : 1;
        bool ended = false;
        px::DecodePcdResiduals(io, t, &ended);
    } else if (mode == 2) {
        ReadPack(PackAround(data + 2, size - 2, 388), 4, arg & 2);
    } else {
        // 4Base: one table entry, two words, then the stop row (1024) at once;
        // the reader then looks 12 sectors after the sector it stopped in.
        std::vector<uint8_t> file = PackAround(data + 2, size - 2, 401);
        const uint8_t stop[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFE, 0x08, 0x00, 0, 0};
        std::memcpy(file.data() + 388 * kSector, stop, sizeof stop);
        std::memset(file.data() + 388 * kSector + sizeof stop, 0, kSector - sizeof stop);
        ReadPack(file, 5, 0);
    }
    return 0;
}
