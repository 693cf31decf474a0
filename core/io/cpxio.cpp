// The shared operations of every data source and destination.
#include "core/io/cpxio.h"

#include "px6/px6_errors.h"

CPXIO::~CPXIO() {
    kind = kKindClosed;
    writable = 0;
    append = 0;
}

BOOL CPXIO::ReadExact(void* buffer, uint32_t n) { return Read(buffer, n) == n ? TRUE : FALSE; }

BOOL CPXIO::Rewind() { return Seek(0, kSeekStart); }

BOOL CPXIO::WriteBytes(const void* buffer, uint32_t n) { return Write(buffer, 1, n); }

uint32_t CPXIO::CopyFrom(CPXIO& source, uint32_t n) {
    if (n == 0xFFFFFFFFu) {
        uint32_t size = 0, position = 0;
        source.GetSize(&size);
        source.GetPos(&position);
        if (size >= position) n = size - position;
    }
    unsigned char block[kCopyBlock];
    while (n >= kCopyBlock) {
        // A short block ends the copy before any of its bytes are written.
        if (!source.ReadExact(block, kCopyBlock)) return PX_ERR_READ;
        if (!WriteBytes(block, kCopyBlock)) return PX_ERR_WRITE;
        n -= kCopyBlock;
    }
    // With n = 9000 the block loop moves 8192 bytes and this one the other 808. Going byte by
    // byte, it has already written everything that the source delivered ahead of a short read.
    for (; n > 0; --n) {
        if (!source.ReadExact(block, 1)) return PX_ERR_READ;
        if (!WriteBytes(block, 1)) return PX_ERR_WRITE;
    }
    return PX_ERR_OK;
}
