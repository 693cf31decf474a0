// The null kind: a destination that keeps nothing and counts the bytes, so
// that a caller can learn the size of an output without storing it.
#include <cstring>

#include "core/io/cpxio.h"

BOOL CPXIO_Null::OpenDest(uint32_t opts) {
    size = 0;
    position = 0;
    options = opts;
    kind = kKindNull;
    writable = 1;
    append = 0;
    return TRUE;
}

void CPXIO_Null::MoveTo(uint32_t p) {
    position = p;
    if (position > size) size = position;
}

uint32_t CPXIO_Null::Read(void* buffer, uint32_t n) {
    if (!(options & kReadsDeliverZeros)) return 0;
    if (n > 0xFFFFFFFFu - position) n = 0xFFFFFFFFu - position;  // the position stays a 32-bit value
    if (n) memset(buffer, 0, n);
    MoveTo(position + n);
    return n;
}

BOOL CPXIO_Null::Seek(int32_t offset, uint32_t origin) {
    int64_t target;
    switch (origin) {
        case kSeekStart:
            target = offset;
            break;
        case kSeekCurrent:
            target = static_cast<int64_t>(position) + offset;
            break;
        case kSeekEnd:
            if (offset > 0) return FALSE;
            target = static_cast<int64_t>(size) + offset;
            break;
        default:
            return FALSE;
    }
    // Positions before the start or beyond 32 bits fail and leave the
    // position as it was.
    if (target < 0 || target > 0xFFFFFFFFll) return FALSE;
    if (origin == kSeekEnd) {
        position = static_cast<uint32_t>(target);
    } else {
        MoveTo(static_cast<uint32_t>(target));
    }
    return TRUE;
}

BOOL CPXIO_Null::GetSize(uint32_t* value) {
    *value = size;
    return TRUE;
}

BOOL CPXIO_Null::GetPos(uint32_t* value) {
    *value = position;
    return TRUE;
}

BOOL CPXIO_Null::Write(const void*, uint32_t itemSize, uint32_t count) {
    uint64_t target = static_cast<uint64_t>(position) + static_cast<uint64_t>(itemSize) * count;
    if (!writable || target > 0xFFFFFFFFu) return FALSE;
    MoveTo(static_cast<uint32_t>(target));
    return TRUE;
}

BOOL CPXIO_Null::Close() {
    kind = kKindClosed;
    return TRUE;
}
