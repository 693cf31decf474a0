// Byte-buffer and 1-bit buffer operations: row copies, bitwise runs, crops,
// the vertical flip and the 1-bit mirror.
#include "core/buffer/byte_buffer_ops.h"

#include <cstring>

#include "core/buffer/buffer_checks.h"
#include "core/containers.h"
#include "core/img_util.h"
#include "core/progress.h"
#include "core/row_loop.h"
#include "core/settings.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"

namespace {

// Applies op to byteCount bytes: eight bytes per step through 64-bit words,
// then the rest one by one. Every byte is read before it is written, so dst
// may be a or b.
template <typename Op>
void CombineRuns(const uint8_t* a, const uint8_t* b, uint8_t* dst, uint32_t byteCount, Op op) {
    uint32_t i = 0;
    for (; i + 8 <= byteCount; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        const uint64_t r = op(x, y);
        std::memcpy(dst + i, &r, 8);
    }
    for (; i < byteCount; ++i) dst[i] = static_cast<uint8_t>(op(a[i], b[i]));
}

struct AndOp {
    template <typename W>
    W operator()(W x, W y) const { return x & y; }
};
struct OrOp {
    template <typename W>
    W operator()(W x, W y) const { return x | y; }
};
struct XorOp {
    template <typename W>
    W operator()(W x, W y) const { return x ^ y; }
};
struct NotFirstOp {
    template <typename W>
    W operator()(W x, W) const { return static_cast<W>(~x); }
};

// The checks shared by both crops (error 5 when any fails).
bool CropRectFits(uint32_t imageWidth, uint32_t imageHeight, uint32_t left, uint32_t top, uint32_t cropWidth,
                  uint32_t cropHeight) {
    if (left >= imageWidth || top >= imageHeight) return false;
    if (cropWidth > imageWidth || cropHeight > imageHeight) return false;
    if (static_cast<uint64_t>(left) + cropWidth > imageWidth) return false;
    if (static_cast<uint64_t>(top) + cropHeight > imageHeight) return false;
    return true;
}

// Writes destination bits 0 .. cropWidth - 1 of one row from source bits
// left .. left + cropWidth - 1 (left not a multiple of 8). Whole destination
// bytes take eight source bits each; the last partial byte is merged so that
// its bits after cropWidth keep their values. No source byte beyond the one
// holding bit left + cropWidth - 1 is read.
void CropBitsRow(const uint8_t* srcRow, uint8_t* dstRow, uint32_t left, uint32_t cropWidth) {
    const uint8_t* s = srcRow + left / 8;
    const uint32_t shift = left % 8;
    const uint32_t fullBytes = cropWidth / 8;
    for (uint32_t j = 0; j < fullBytes; ++j)
        dstRow[j] = static_cast<uint8_t>((s[j] << shift) | (s[j + 1] >> (8 - shift)));
    const uint32_t rest = cropWidth % 8;
    if (rest) {
        uint32_t v = static_cast<uint32_t>(s[fullBytes]) << shift;
        if (rest > 8 - shift) v |= s[fullBytes + 1] >> (8 - shift);
        const uint8_t keep = static_cast<uint8_t>(0xFFu >> rest);  // bits after cropWidth
        dstRow[fullBytes] = static_cast<uint8_t>((dstRow[fullBytes] & keep) | (v & ~keep & 0xFFu));
    }
}

}  // namespace

bool CopyBuffer(const uint8_t* src, uint32_t srcRowBytes, uint32_t rows, uint32_t dstRowBytes, uint8_t* dst,
                OperationStatus& st) {
    OperationScope scope;
    if (!src || !dst) return px::SetError(st, PX_ERR_BADARG);
    const size_t n = srcRowBytes < dstRowBytes ? srcRowBytes : dstRowBytes;
    if (n == 0) return true;
    if (srcRowBytes == dstRowBytes && n == srcRowBytes) {
        // Contiguous rows: one copy of the whole block.
        std::memmove(dst, src, n * rows);
        return true;
    }
    for (uint32_t y = 0; y < rows; ++y) std::memmove(px::RowAt(dst, dstRowBytes, y), px::RowAt(src, srcRowBytes, y), n);
    return true;
}

bool CopyInvertedBuffer(const uint8_t* src, uint8_t* dst, uint32_t byteCount, OperationStatus& st) {
    if (!src || !dst) return px::SetError(st, PX_ERR_BADARG);
    CombineRuns(src, src, dst, byteCount, NotFirstOp{});
    return true;
}

bool IntersectBuffers(const uint8_t* a, const uint8_t* b, uint8_t* dst, uint32_t byteCount, OperationStatus& st) {
    if (!a || !b || !dst) return px::SetError(st, PX_ERR_BADARG);
    CombineRuns(a, b, dst, byteCount, AndOp{});
    return true;
}

bool UnionBuffers(const uint8_t* a, const uint8_t* b, uint8_t* dst, uint32_t byteCount, OperationStatus& st) {
    if (!a || !b || !dst) return px::SetError(st, PX_ERR_BADARG);
    CombineRuns(a, b, dst, byteCount, OrOp{});
    return true;
}

bool XORBuffers(const uint8_t* a, const uint8_t* b, uint8_t* dst, uint32_t byteCount, OperationStatus& st) {
    if (!a || !b || !dst) return px::SetError(st, PX_ERR_BADARG);
    CombineRuns(a, b, dst, byteCount, XorOp{});
    return true;
}

bool InvertBuffer(uint8_t* buf, uint32_t byteCount, OperationStatus& st) {
    if (!buf) return px::SetError(st, PX_ERR_BADARG);
    CombineRuns(buf, buf, buf, byteCount, NotFirstOp{});
    return true;
}

bool Crop1Bit(const uint8_t* src, uint8_t* dst, uint32_t imageWidth, uint32_t imageHeight, uint32_t left, uint32_t top,
              uint32_t cropWidth, uint32_t cropHeight, uint32_t srcRowBytes, uint32_t dstRowBytes,
              OperationStatus& st) {
    OperationScope scope;
    if (!src || !dst || src == dst) return px::SetError(st, PX_ERR_BADARG);
    if (!CropRectFits(imageWidth, imageHeight, left, top, cropWidth, cropHeight))
        return px::SetError(st, PX_ERR_BADARG);
    if (srcRowBytes < px::PackedRowBytes(imageWidth, 1) || dstRowBytes < px::PackedRowBytes(cropWidth, 1))
        return px::SetError(st, PX_ERR_BADARG);
    if (left % 8 == 0) {
        // Whole bytes: the padding bits after cropWidth come from the source.
        const size_t n = static_cast<size_t>(px::PackedRowBytes(cropWidth, 1));
        const uint8_t* s = px::RowAt(src, srcRowBytes, top) + left / 8;
        for (uint32_t y = 0; y < cropHeight; ++y)
            std::memcpy(px::RowAt(dst, dstRowBytes, y), px::RowAt(s, srcRowBytes, y), n);
        return true;
    }
    px::RowProgress progress(imageHeight);
    uint8_t* d = dst;
    for (uint32_t y = 0; y < imageHeight; ++y) {
        if (y >= top && y - top < cropHeight) {
            CropBitsRow(px::RowAt(src, srcRowBytes, y), d, left, cropWidth);
            d += dstRowBytes;
        }
        if (!progress.Continue(y, st)) return false;
    }
    return true;
}

bool CropImage(const uint8_t* src, uint8_t* dst, uint32_t imageWidth, uint32_t imageHeight, uint32_t bytesPerPixel,
               uint32_t left, uint32_t top, uint32_t cropWidth, uint32_t cropHeight, uint32_t srcRowBytes,
               uint32_t dstRowBytes, OperationStatus& st) {
    OperationScope scope;
    if (!src || !dst || src == dst) return px::SetError(st, PX_ERR_BADARG);
    if (!CropRectFits(imageWidth, imageHeight, left, top, cropWidth, cropHeight))
        return px::SetError(st, PX_ERR_BADARG);
    if (!px::StrideCovers(srcRowBytes, imageWidth, bytesPerPixel) ||
        !px::StrideCovers(dstRowBytes, cropWidth, bytesPerPixel))
        return px::SetError(st, PX_ERR_BADARG);
    const size_t n = static_cast<size_t>(cropWidth) * bytesPerPixel;
    const size_t start = static_cast<size_t>(left) * bytesPerPixel;
    px::RowProgress progress(imageHeight);
    uint8_t* d = dst;
    for (uint32_t y = 0; y < imageHeight; ++y) {
        if (y >= top && y - top < cropHeight) {
            std::memcpy(d, px::RowAt(src, srcRowBytes, y) + start, n);
            d += dstRowBytes;
        }
        if (!progress.Continue(y, st)) return false;
    }
    return true;
}

bool VerticalFlipImage(uint8_t* buf, uint32_t rowBytes, uint32_t height, OperationStatus& st) {
    OperationScope scope;
    if (!buf) return px::SetError(st, PX_ERR_BADARG);
    PXArray<uint8_t> scratch;
    if (rowBytes == 0 || !scratch.Resize(rowBytes)) return px::SetError(st, PX_ERR_OUTOFMEMORY);
    uint8_t* tmp = scratch.Data();
    px::RowProgress progress(height);
    const uint32_t pairs = static_cast<uint32_t>((static_cast<uint64_t>(height) + 1) / 2);
    for (uint32_t i = 0; i < pairs; ++i) {
        const uint32_t j = height - 1 - i;
        if (i != j) {
            uint8_t* a = px::RowAt(buf, rowBytes, i);
            uint8_t* b = px::RowAt(buf, rowBytes, j);
            std::memcpy(tmp, a, rowBytes);
            std::memcpy(a, b, rowBytes);
            std::memcpy(b, tmp, rowBytes);
        }
        if (!progress.Continue(2 * i, st)) return false;
    }
    return true;
}

void ShiftRowBitsLeft(uint8_t* row, uint32_t byteCount, uint32_t k) {
    if (!row || byteCount == 0 || k == 0 || k > 7) return;
    // Front to back, so that each byte takes the top bits of its next byte
    // before that byte is shifted itself.
    for (uint32_t i = 0; i + 1 < byteCount; ++i)
        row[i] = static_cast<uint8_t>((row[i] << k) | (row[i + 1] >> (8 - k)));
    row[byteCount - 1] = static_cast<uint8_t>(row[byteCount - 1] << k);
}

bool FlipHorizontal1Bit(uint8_t* buf, uint32_t width, uint32_t height, uint32_t rowBytes, OperationStatus& st) {
    if (width == 0 || height == 0) return true;
    OperationScope scope;
    if (!buf) return px::SetError(st, PX_ERR_BADARG);
    const uint32_t usedBytes = static_cast<uint32_t>(px::PackedRowBytes(width, 1));
    // (a) reverse the byte order of every row (one level deeper: no progress)
    CPXImgUtilT<unsigned char> util;
    if (!util.HorizontalFlipImage(buf, usedBytes, height, 1, rowBytes)) return px::SetError(st, util.error);
    // (b) reverse the bits of every used byte, (c) move the mirrored pixels
    // back to bit 0 when the padding bits came to the front.
    const uint32_t padding = usedBytes * 8 - width;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = px::RowAt(buf, rowBytes, y);
        for (uint32_t i = 0; i < usedBytes; ++i) row[i] = ReversedBitsTable[row[i]];
        if (padding) ShiftRowBitsLeft(row, usedBytes, padding);
    }
    return true;
}
