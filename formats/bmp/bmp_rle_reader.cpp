// The run-length decoder of BMP files. It reads the stream from the source in
// blocks and writes decoded pixels straight into the result block; every run
// and move is clipped to the row and to the image, whatever the data says.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "formats/bmp/bmp_read_internal.h"

namespace px {

namespace {

// Byte-wise access to the source through a block buffer.
class ByteStream {
public:
    explicit ByteStream(CheckedReader& in) : in_(in) {}
    // False when the data has ended.
    bool Next(uint8_t* b) {
        if (pos_ == end_) {
            end_ = in_.ReadSome(buf_, sizeof buf_);
            pos_ = 0;
            if (end_ == 0) return false;
        }
        *b = buf_[pos_++];
        return true;
    }

private:
    CheckedReader& in_;
    uint8_t buf_[16384];
    uint32_t pos_ = 0;
    uint32_t end_ = 0;
};

}  // namespace

uint32_t DecodeBmpRle(CheckedReader& in, const BmpHeaders& h, const RGBQUAD* palette, uint32_t paletteCount,
                      uint32_t outBits, uint32_t flags, ResultBlock& block) {
    if (outBits != 8 && outBits != 24 && outBits != 32) return PX_ERR_BITDEPTH;
    if (!IsBmpRle(h)) return PX_ERR_DIBCOMPRESSION;
    // Run-length data is stored bottom-up only.
    if (h.width <= 0 || h.height <= 0) return PX_ERR_BMPHEADER;
    const uint32_t width = static_cast<uint32_t>(h.width);
    const uint32_t height = static_cast<uint32_t>(h.height);
    const uint32_t outBytes = outBits / 8;
    uint32_t rowBytes;
    uint64_t total;
    if (!OutputRowBytes(width, outBits, flags, &rowBytes) || !FileSizeProduct(rowBytes, height, 1, &total))
        return PX_ERR_BMPHEADER;
    if (uint32_t e = block.Allocate(total)) return e == PX_ERR_BADARG ? PX_ERR_BMPHEADER : e;
    uint8_t* const out = block.Data();

    // Colours of the indices, red first; indices past the table take entry 0's.
    uint8_t lut[256][4] = {};
    if (outBits != 8) {
        const uint32_t n = std::min<uint32_t>(paletteCount, 256);
        for (uint32_t i = 0; i < 256; ++i) {
            const RGBQUAD& q = palette[i < n ? i : 0];
            lut[i][0] = q.rgbRed;
            lut[i][1] = q.rgbGreen;
            lut[i][2] = q.rgbBlue;
            lut[i][3] = 255;
        }
        if (n == 0) std::memset(lut, 0, sizeof lut);
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* row = out + static_cast<size_t>(y) * rowBytes;
            for (uint32_t x = 0; x < width; ++x) std::memcpy(row + static_cast<size_t>(x) * outBytes, lut[0], outBytes);
        }
    }

    const bool rle4 = h.compression == BI_RLE4;
    int64_t row = static_cast<int64_t>(height) - 1;
    uint64_t col = 0;
    auto put = [&](uint8_t index) {
        if (row >= 0 && col < width) {
            uint8_t* p = out + static_cast<size_t>(row) * rowBytes + static_cast<size_t>(col) * outBytes;
            if (outBytes == 1)
                *p = index;
            else
                std::memcpy(p, lut[index], outBytes);
        }
        ++col;
    };
    auto rowChanged = [&]() -> uint32_t {
        if (row < 0) return 0;
        return ReportRow(static_cast<uint32_t>(height - 1 - row), height);
    };

    ByteStream s(in);
    uint8_t a, b;
    for (;;) {
        if (!s.Next(&a)) return PX_ERR_READ;
        if (a != 0) {  // encoded run of a pixels; the column advances by the pixels written
            if (!s.Next(&b)) return PX_ERR_READ;
            if (row >= 0 && col < width) {
                for (uint32_t i = 0; i < a && col < width; ++i) put(rle4 ? ((i & 1) ? (b & 15) : (b >> 4)) : b);
            }
            continue;
        }
        if (!s.Next(&b)) return PX_ERR_READ;
        if (b == 0) {  // end of row
            --row;
            col = 0;
            if (uint32_t e = rowChanged()) return e;
        } else if (b == 1) {  // end of bitmap
            return 0;
        } else if (b == 2) {  // delta: right, then up
            uint8_t dx, dy;
            if (!s.Next(&dx) || !s.Next(&dy)) return PX_ERR_READ;
            col += dx;
            if (dy) {
                row -= dy;
                if (uint32_t e = rowChanged()) return e;
            }
        } else {  // absolute run of b pixels, padded to an even byte count
            const uint32_t n = b;
            const uint32_t bytes = rle4 ? (n + 1) / 2 : n;
            uint32_t i = 0;
            for (uint32_t k = 0; k < bytes; ++k) {
                uint8_t v;
                if (!s.Next(&v)) return PX_ERR_READ;
                if (rle4) {
                    if (i < n && col < width) put(v >> 4);
                    ++i;
                    if (i < n && col < width) put(v & 15);
                    ++i;
                } else if (col < width) {
                    put(v);
                }
            }
            if (bytes & 1) {
                uint8_t pad;
                if (!s.Next(&pad)) return PX_ERR_READ;
            }
        }
    }
}

}  // namespace px
