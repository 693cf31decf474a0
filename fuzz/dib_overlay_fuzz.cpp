// Fuzzes the DIB-on-DIB overlay with caller DIBs of every header. Input:
// x, y (signed bytes), flags, opacity (in 255ths), then two 40-byte headers
// (bottom, top); the rest fills the rest of each block (tables, masks,
// rows). Each block is exactly as long as its header says the overlay may
// read, so a read past what the header describes shows under the address
// sanitizer; headers that describe more than a few megabytes are skipped.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "compose/overlay_engine.h"

namespace {

constexpr uint64_t kMaxBlock = 4u << 20;

// The bytes a DIB with this header occupies: header, masks, colour table
// (biClrUsed, or 2^bits up to 8 bits) and the stored rows; 0 when too large.
uint64_t BlockBytes(const BITMAPINFOHEADER& h) {
    uint64_t table = h.biClrUsed ? h.biClrUsed : (h.biBitCount >= 1 && h.biBitCount <= 8 ? 1u << h.biBitCount : 0);
    uint64_t bytes = 40 + (h.biCompression == BI_BITFIELDS ? 12 : 0) + 4 * table;
    if (h.biWidth > 0 && h.biHeight != 0) {
        const uint64_t rowBytes = ((static_cast<uint64_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
        const uint64_t rows = h.biHeight < 0 ? 0 - static_cast<int64_t>(h.biHeight) : h.biHeight;
        if (rowBytes > kMaxBlock || rows > kMaxBlock) return 0;
        bytes += rowBytes * rows;
    }
    return bytes <= kMaxBlock ? bytes : 0;
}

std::vector<uint8_t> MakeBlock(const uint8_t* header, const uint8_t* rest, size_t restSize) {
    BITMAPINFOHEADER h;
    std::memcpy(&h, header, 40);
    h.biSize = 40;
    const uint64_t bytes = BlockBytes(h);
    if (!bytes) return {};
    std::vector<uint8_t> block(static_cast<size_t>(bytes));
    std::memcpy(block.data(), &h, 40);
    for (size_t i = 40; i < block.size(); ++i) block[i] = restSize ? rest[i % restSize] : 0;
    return block;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 + 80) return 0;
    const int32_t x = static_cast<int8_t>(data[0]), y = static_cast<int8_t>(data[1]);
    const uint32_t flags = data[2];
    const double opacity = data[3] / 255.0;
    const uint8_t* rest = data + 84;
    const size_t restSize = size - 84;
    std::vector<uint8_t> bottom = MakeBlock(data + 4, rest, restSize);
    std::vector<uint8_t> top = MakeBlock(data + 44, rest, restSize);
    if (bottom.empty() || top.empty()) return 0;
    CPXImgOverlay overlay;
    overlay.OverlayDIBOnDIB(bottom.data(), top.data(), x, y, flags, 0, opacity);
    return 0;
}
