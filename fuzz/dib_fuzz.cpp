// Packed DIBs from outside bytes: the readers to red-green-blue(-alpha) rows
// and to index rows, over every depth and compression they take, bottom-up
// and top-down, always told the block's size (as readers of file data are).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/dib/dib_layout.h"
#include "core/dib/dib_reader.h"

namespace {

// Pixels beyond this are not converted: the harness would spend its time in
// allocation rather than in the readers.
constexpr uint64_t kMaxPixels = 1u << 18;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Outputs sized from the header when it is one the readers take; for any
    // other header a small block, which a reader that refuses it never
    // touches (and a reader that wrongly accepts it overruns).
    size_t pixels = 4;
    BITMAPINFOHEADER header;
    px::DibLayout layout;
    if (size >= px::kDibHeaderBytes && px::LoadDibHeader(data, &header) && px::ReadDibLayout(&header, &layout) == 0) {
        const uint64_t n = static_cast<uint64_t>(layout.width) * layout.height;
        if (n > kMaxPixels) return 0;
        pixels = static_cast<size_t>(n);
    }
    std::vector<uint8_t> out(pixels * 4);
    RGBQUAD palette[256];
    uint32_t count = 0;
    OperationStatus st;
    DIBToRGB(st, data, out.data(), size);
    st = OperationStatus();
    DIBToRGBA(st, data, 0x80, out.data(), size);
    for (uint32_t outBits : {1u, 8u}) {
        st = OperationStatus();
        DIBToColormapped(st, data, outBits, &count, palette, out.data(), size);
    }
    if (size >= px::kDibHeaderBytes) {
        st = OperationStatus();
        GetDIBPixelStart(st, data);
        st = OperationStatus();
        GetDIBColorTable(st, data, &count);
    }
    return 0;
}
