/*
 * Runs a whole zlib compression or decompression in one call between two caller buffers. Each
 * function sets up a ZStream, whose destructor ends the zlib state on every return path, and
 * reports failures through Fail. On success st is left as it was.
 */
#include "formats/zlib_buffers.h"

#include <zlib.h>

#include <memory>
#include <new>

#include "core/errors.h"

namespace px {

namespace {

// The zlib stream of one call, ended in every case once it was set up.
struct ZStream {
    enum class Kind { None, Deflate, Inflate };
    z_stream s{};
    // Stays None until the set-up succeeds, so the destructor does not end a stream that never
    // began.
    Kind kind = Kind::None;
    ~ZStream() {
        if (kind == Kind::Deflate) {
            deflateReset(&s);
            deflateEnd(&s);
        } else if (kind == Kind::Inflate) {
            inflateReset(&s);
            inflateEnd(&s);
        }
    }
};

// Returns 0 so that callers can return it directly. Inflating an empty stream also yields 0, so
// there only st.error tells the two apart.
uint32_t Fail(OperationStatus& st, uint32_t code) {
    st.error = code;
    return 0;
}

}  // namespace

uint32_t ZDeflateBuffer(const uint8_t* input, uint32_t inputLength, uint8_t* output, uint32_t outputCapacity,
                        int32_t level, uint32_t flags, OperationStatus& st) {
    std::unique_ptr<ZStream> z(new (std::nothrow) ZStream);
    if (!z) return Fail(st, PX_ERR_OUTOFMEMORY);
    if (level < 0) level = Z_DEFAULT_COMPRESSION;
    if (level > 9) level = 9;
    // Bits 8 and 9 of flags: 0x200 gives 2, Huffman only.
    const int strategy = static_cast<int>((flags >> 8) & 3);  // Z_DEFAULT .. Z_RLE
    if (deflateInit2(&z->s, level, Z_DEFLATED, 15, 8, strategy) != Z_OK) return Fail(st, PX_ERR_ZLIBINIT);
    z->kind = ZStream::Kind::Deflate;
    // The bound is a worst case, so a smaller buffer only draws a warning; deflate itself decides
    // whether the data fits.
    if (deflateBound(&z->s, inputLength) > outputCapacity)
        DebugPrint("Warning: compression output buffer may be too small");
    z->s.next_in = const_cast<Bytef*>(input);
    z->s.avail_in = inputLength;
    z->s.next_out = output;
    z->s.avail_out = outputCapacity;
    if (deflate(&z->s, Z_FINISH) != Z_STREAM_END) return Fail(st, PX_ERR_ZLIB);
    return static_cast<uint32_t>(z->s.total_out);
}

uint32_t ZInflateBuffer(const uint8_t* input, uint32_t inputLength, uint8_t* output, uint32_t outputCapacity,
                        OperationStatus& st) {
    std::unique_ptr<ZStream> z(new (std::nothrow) ZStream);
    if (!z) return Fail(st, PX_ERR_OUTOFMEMORY);
    z->s.next_in = const_cast<Bytef*>(input);
    z->s.avail_in = inputLength;
    if (inflateInit(&z->s) != Z_OK) return Fail(st, PX_ERR_ZLIBINIT);
    z->kind = ZStream::Kind::Inflate;
    z->s.next_out = output;
    z->s.avail_out = outputCapacity;
    // Input left over after the end of the stream is ignored.
    if (inflate(&z->s, Z_FINISH) != Z_STREAM_END) return Fail(st, PX_ERR_ZLIB);
    return static_cast<uint32_t>(z->s.total_out);
}

}  // namespace px
