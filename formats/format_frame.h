// The frame shared by the file formats (BMP, GIF, PCX, TGA, ...); their
// exports' path is api/format_export.h:
//   - the common flag bits and the layout of the rows handed back;
//   - ResultBlock: the block a whole-image reader returns, from
//     CPXOutBufAllocator, freed again unless the reader hands it out;
//   - ReportRow: per-row progress under the depth-1 rule;
//   - FormatLineHandle: the base of the line-by-line readers and writers,
//     listed in a registry while open so that a stale or foreign handle is
//     refused with 5 instead of being followed.
#pragma once

#include <memory>
#include <utility>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/errors.h"
#include "core/io/cpxio.h"
#include "core/io/io_registry.h"
#include "core/operation_status.h"
#include "core/out_buf_allocator.h"
#include "core/progress.h"
#include "formats/checked_reader.h"

namespace px {

// Common meanings of the flags word of the format readers and writers.
constexpr uint32_t kFormatFlagDib = 0x2;       // reader: return a packed DIB; writer: the pixels are one
constexpr uint32_t kFormatFlagBottomUp = 0x4;  // writer: the caller's rows are stored bottom-up
constexpr uint32_t kFormatFlagDibRows = 0x8;   // reader: rows padded to 4 bytes (and B, G, R where the format
                                               // says so); writer: the caller's pixels are B, G, R

// Bytes of one row handed back: width * bits rounded up to whole bytes,
// padded to 4 with kFormatFlagDibRows. False when it does not fit a block.
bool OutputRowBytes(uint64_t width, uint32_t bitsPerPixel, uint32_t flags, uint32_t* out);

// Progress of a whole-image reader or writer: (done, total) to the thread's
// callback while the operation depth is 1. 0 or PX_ERR_CANCELLED.
inline uint32_t ReportRow(uint32_t done, uint32_t total) { return ReportProgress(done, total); }

// The result block of a whole-image reader. The block is zero-filled (also
// one made by the caller's callbacks). Unless Release hands it out, the
// destructor frees it, so a reader that fails before it has anything to
// return leaks nothing.
class ResultBlock {
public:
    ResultBlock() = default;
    ResultBlock(const ResultBlock&) = delete;
    ResultBlock& operator=(const ResultBlock&) = delete;
    ~ResultBlock() {
        if (data_) alloc_.Free();
    }

    // 0, PX_ERR_BADARG for a size no block can have, or PX_ERR_OUTOFMEMORY.
    uint32_t Allocate(uint64_t size);
    uint8_t* Data() const { return data_; }
    uint64_t Size() const { return size_; }
    // What the reader returns; the block then belongs to the caller.
    HGLOBAL Release();

private:
    CPXOutBufAllocator alloc_;
    uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
};

// Base of the line-handle states. Each format derives its state from it with
// its own kind code; the handle given to callers is the state's address.
struct FormatLineHandle {
    explicit FormatLineHandle(uint32_t k) : kind(k) {}
    virtual ~FormatLineHandle() = default;
    FormatLineHandle(const FormatLineHandle&) = delete;
    FormatLineHandle& operator=(const FormatLineHandle&) = delete;

    // 0, or PX_ERR_LINECOUNT once every line has been handled.
    uint32_t CheckLineLeft() const { return linesDone >= height ? PX_ERR_LINECOUNT : 0; }

    const uint32_t kind;
    CPXIO* io = nullptr;  // borrowed
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t linesDone = 0;
};

// Kind codes of the line families.
enum : uint32_t {
    kLineKindBmpReader = 0x424D5201,
    kLineKindBmpWriter = 0x424D5702,
};

// Lists an open handle; false (the caller frees it) when it cannot be listed.
bool RegisterLineHandle(FormatLineHandle* handle);
// The listed handle of that kind at this address, or NULL: never follows an
// address that is not listed.
FormatLineHandle* FindLineHandle(const void* handle, uint32_t kind);
template <typename T>
T* FindLineHandleAs(const void* handle, uint32_t kind) {
    return static_cast<T*>(FindLineHandle(handle, kind));
}
// Unlists and deletes a handle of that kind; false when it was not listed.
bool DestroyLineHandle(const void* handle, uint32_t kind);

// Lists a new handle and hands it out: the handle, or NULL with
// PX_ERR_OUTOFMEMORY (the state freed) when it cannot be listed.
template <typename H>
H* HandOutLineHandle(std::unique_ptr<H> state, OperationStatus& st) {
    if (!RegisterLineHandle(state.get())) return px::FailNull(st, PX_ERR_OUTOFMEMORY);
    return state.release();
}
// The same for a reader, which also gives the caller the image's size.
template <typename H, typename Size>
H* HandOutLineReader(std::unique_ptr<H> state, Size* width, Size* height, OperationStatus& st) {
    const uint32_t w = state->width, h = state->height;
    H* handle = HandOutLineHandle(std::move(state), st);
    if (handle) {
        *width = w;
        *height = h;
    }
    return handle;
}

}  // namespace px
