#include "core/dib/dib_builders.h"

#include <climits>
#include <cstring>

#include "core/buffer/row_ops.h"
#include "core/dib/dib_layout.h"
#include "core/errors.h"

namespace {

// The block a builder writes into: the caller's destination or one of its
// own, freed again unless the build succeeds.
class DibBlock {
public:
    DibBlock() = default;
    ~DibBlock() {
        if (owned_ && block_) GlobalFree(block_);
    }
    DibBlock(const DibBlock&) = delete;
    DibBlock& operator=(const DibBlock&) = delete;

    // Takes the caller's destination, cleared, when it holds size bytes (5
    // when it is shorter or no global block), or allocates a zero-filled
    // block (1 when it cannot be had). 0 or the code.
    uint32_t Open(HGLOBAL destination, uint64_t size) {
        if (destination) {
            if (GlobalSize(destination) < size) return PX_ERR_BADARG;
            // A caller's block may hold anything; the padding must be zero.
            std::memset(destination, 0, static_cast<size_t>(size));
            block_ = destination;
            return PX_ERR_OK;
        }
        block_ = px::AllocGlobalZeroed(size);
        if (!block_) return PX_ERR_OUTOFMEMORY;
        owned_ = true;
        return PX_ERR_OK;
    }

    uint8_t* Bytes() const { return static_cast<uint8_t*>(block_); }
    HGLOBAL Release() {
        owned_ = false;
        return block_;
    }

private:
    HGLOBAL block_ = nullptr;
    bool owned_ = false;
};

// Checks the dimensions and computes the row bytes and the block size for a
// table of tableBytes; 0 or the error code (5 impossible, 1 too large).
uint32_t SizeBlock(uint32_t width, uint32_t height, uint32_t bitCount, uint64_t tableBytes, uint32_t* rowBytes,
                   uint64_t* total) {
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) return PX_ERR_BADARG;
    if (!px::DibRowBytes(width, bitCount, rowBytes)) return PX_ERR_BADARG;
    const uint64_t image = static_cast<uint64_t>(*rowBytes) * height;
    if (image > UINT32_MAX) return PX_ERR_BADARG;  // biSizeImage is a DWORD
    *total = px::kDibHeaderBytes + tableBytes + image;
    if (*total >= px::kGlobalAllocLimit) return PX_ERR_OUTOFMEMORY;
    return PX_ERR_OK;
}

HGLOBAL Fail(OperationStatus& st, uint32_t code) {
    return px::FailNull(st, code);
}

bool ValidIndexDepth(uint32_t bitCount) { return bitCount == 1 || bitCount == 4 || bitCount == 8; }

}  // namespace

HGLOBAL CreateBlankDIB(OperationStatus& st, uint32_t width, uint32_t height, uint32_t bitCount,
                       const RGBQUAD* palette, uint32_t colours) {
    if (bitCount > 32) return Fail(st, PX_ERR_BADARG);
    const bool indexed = bitCount < 9;
    // GetDIBSize reserves 8 bytes of table for 1 bit and colours * 4 for 4 and
    // 8 bits; a longer palette would not fit the first, and tables hold at
    // most 256 entries.
    if (indexed && (!palette || colours < 2 || colours > (bitCount == 1 ? 2u : 256u))) return Fail(st, PX_ERR_BADARG);
    const uint32_t size = GetDIBSize(st, width, height, bitCount, colours);
    if (size == 0) return nullptr;  // status set by GetDIBSize
    uint32_t rowBytes;
    uint64_t rowsOnly;
    if (uint32_t e = SizeBlock(width, height, bitCount, 0, &rowBytes, &rowsOnly)) return Fail(st, e);
    if (size >= px::kGlobalAllocLimit) return Fail(st, PX_ERR_OUTOFMEMORY);
    DibBlock block;
    if (uint32_t e = block.Open(nullptr, size)) return Fail(st, e);
    const uint32_t entries = px::BuiltDibTableEntries(bitCount, colours);
    px::WriteDibInfoHeader(block.Bytes(), width, height, bitCount, rowBytes * height, entries, 0);
    if (entries) std::memcpy(block.Bytes() + px::kDibHeaderBytes, palette, 4ull * entries);
    return block.Release();
}

HGLOBAL IndexedToDIB(OperationStatus& st, const uint8_t* indices, uint32_t width, uint32_t height,
                     uint32_t srcRowBytes, uint32_t colours, uint32_t bitCount, const RGBQUAD* palette,
                     HGLOBAL destination) {
    if (!indices || !ValidIndexDepth(bitCount)) return Fail(st, PX_ERR_BADARG);
    // Without a table (colours 0) readers would take 2^bitCount entries that
    // are not there; tables hold at most 256 entries.
    if (colours == 0 || colours > 256 || !palette) return Fail(st, PX_ERR_BADARG);
    if (srcRowBytes < width) return Fail(st, PX_ERR_BADARG);
    // The table GetDIBSize reserved: a 1-bit DIB keeps the first two colours
    // (its pixels address no more), padded with black when one is given.
    const uint32_t entries = px::BuiltDibTableEntries(bitCount, colours);
    uint32_t rowBytes;
    uint64_t total;
    if (uint32_t e = SizeBlock(width, height, bitCount, 4ull * entries, &rowBytes, &total)) return Fail(st, e);
    DibBlock block;
    if (uint32_t e = block.Open(destination, total)) return Fail(st, e);
    uint8_t* bytes = block.Bytes();
    px::WriteDibInfoHeader(bytes, width, height, bitCount, rowBytes * height, entries, entries);
    std::memcpy(bytes + px::kDibHeaderBytes, palette, 4ull * (colours < entries ? colours : entries));
    uint8_t* rows = bytes + px::kDibHeaderBytes + 4ull * entries;
    for (uint32_t r = 0; r < height; ++r) {
        const uint8_t* src = indices + static_cast<size_t>(height - 1 - r) * srcRowBytes;
        uint8_t* dst = rows + static_cast<size_t>(r) * rowBytes;
        if (bitCount == 8) {
            std::memcpy(dst, src, width);
        } else if (!PackSamplesToBits(src, width, 1, srcRowBytes, dst, bitCount, st)) {
            return nullptr;
        }
    }
    return block.Release();
}

HGLOBAL OneBitToDIB(OperationStatus& st, const uint8_t* rows, uint32_t width, uint32_t height, uint32_t srcRowBytes,
                    const RGBQUAD* palette, HGLOBAL destination) {
    const uint64_t used = (static_cast<uint64_t>(width) + 7) / 8;
    if (!rows || !palette || used > srcRowBytes) return Fail(st, PX_ERR_BADARG);
    uint32_t rowBytes;
    uint64_t total;
    const uint32_t entries = px::BuiltDibTableEntries(1, 2);
    if (uint32_t e = SizeBlock(width, height, 1, 4ull * entries, &rowBytes, &total)) return Fail(st, e);
    DibBlock block;
    if (uint32_t e = block.Open(destination, total)) return Fail(st, e);
    uint8_t* bytes = block.Bytes();
    px::WriteDibInfoHeader(bytes, width, height, 1, rowBytes * height, entries, 0);
    std::memcpy(bytes + px::kDibHeaderBytes, palette, 4ull * entries);
    uint8_t* out = bytes + px::kDibHeaderBytes + 4ull * entries;
    for (uint32_t r = 0; r < height; ++r)
        std::memcpy(out + static_cast<size_t>(r) * rowBytes, rows + static_cast<size_t>(height - 1 - r) * srcRowBytes,
                    static_cast<size_t>(used));
    return block.Release();
}

namespace {

// The builders of 16- and 32-bit DIBs: the source rows copied into a block
// (CopyBuffer takes whole destination rows, except for the last row, of
// which only the pixels are read: the source may end there), put in DIB
// order and given their header; `finish` then adjusts the rows in place.
template <typename Finish>
HGLOBAL CopiedRowsToDIB(OperationStatus& st, const uint8_t* rows, uint32_t width, uint32_t height,
                        uint32_t srcRowBytes, uint32_t bitCount, HGLOBAL destination, Finish&& finish) {
    const uint64_t pixelBytes = static_cast<uint64_t>(width) * bitCount / 8;
    if (!rows || srcRowBytes < pixelBytes) return Fail(st, PX_ERR_BADARG);
    uint32_t rowBytes;
    uint64_t total;
    if (uint32_t e = SizeBlock(width, height, bitCount, 0, &rowBytes, &total)) return Fail(st, e);
    DibBlock block;
    if (uint32_t e = block.Open(destination, total)) return Fail(st, e);
    uint8_t* bytes = block.Bytes();
    uint8_t* out = bytes + px::kDibHeaderBytes;
    if (!CopyBuffer(rows, srcRowBytes, height - 1, rowBytes, out, st)) return nullptr;
    std::memcpy(out + static_cast<size_t>(height - 1) * rowBytes, rows + static_cast<size_t>(height - 1) * srcRowBytes,
                static_cast<size_t>(pixelBytes));
    if (!VerticalFlipImage(out, rowBytes, height, st)) return nullptr;
    finish(out, rowBytes);
    px::WriteDibInfoHeader(bytes, width, height, bitCount, rowBytes * height, 0, 0);
    return block.Release();
}

}  // namespace

HGLOBAL RGB16ToDIB(OperationStatus& st, const uint16_t* rows, uint32_t width, uint32_t height, uint32_t srcRowBytes,
                   HGLOBAL destination) {
    return CopiedRowsToDIB(st, reinterpret_cast<const uint8_t*>(rows), width, height, srcRowBytes, 16, destination,
                           [&](uint8_t* out, uint32_t rowBytes) {
                               // The copy takes whole destination rows when the
                               // source is wider; the padding is zero in a DIB.
                               const uint32_t used = 2 * width;
                               if (used < rowBytes)
                                   for (uint32_t r = 0; r < height; ++r)
                                       std::memset(out + static_cast<size_t>(r) * rowBytes + used, 0,
                                                   rowBytes - used);
                           });
}

HGLOBAL RGBAToDIB(OperationStatus& st, const uint8_t* rows, uint32_t width, uint32_t height, uint32_t srcRowBytes,
                  HGLOBAL destination) {
    // 32-bit rows have no padding, so the swap covers exactly the pixels.
    return CopiedRowsToDIB(st, rows, width, height, srcRowBytes, 32, destination,
                           [&](uint8_t* out, uint32_t) { SwapRedBlue32(out, width, height); });
}

HGLOBAL RGBToDIB(OperationStatus& st, const uint8_t* rows, uint32_t width, uint32_t height, uint32_t srcRowBytes,
                 HGLOBAL destination, uint32_t flags) {
    if (!rows || srcRowBytes < 3ull * width) return Fail(st, PX_ERR_BADARG);
    uint32_t rowBytes;
    uint64_t total;
    if (uint32_t e = SizeBlock(width, height, 24, 0, &rowBytes, &total)) return Fail(st, e);
    DibBlock block;
    if (uint32_t e = block.Open(destination, total)) return Fail(st, e);
    uint8_t* bytes = block.Bytes();
    if (!CopyRowsSwapRedBlue(rows, bytes + px::kDibHeaderBytes, width, height, rowBytes,
                             (flags & kRgbToDibSourceBgr) != 0, (flags & kRgbToDibSourceBottomUp) != 0, srcRowBytes,
                             st))
        return nullptr;
    px::WriteDibInfoHeader(bytes, width, height, 24, rowBytes * height, 0, 0);
    return block.Release();
}
