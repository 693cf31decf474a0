// The memory kinds: a caller's block of fixed capacity, and a growing block
// that the object owns.
#include <cstdlib>
#include <cstring>

#include "core/io/cpxio.h"

// ---- CPXIO_Memory ----

BOOL CPXIO_Memory::OpenSource(const void* data, uint32_t size) {
    if (!data || !size) return FALSE;
    buffer = static_cast<uint8_t*>(const_cast<void*>(data));  // never written: not writable
    capacity = size;
    position = 0;
    end = 0;
    kind = kKindMemory;
    writable = 0;
    append = 0;
    return TRUE;
}

BOOL CPXIO_Memory::OpenDest(void* data, uint32_t size, BOOL appendMode) {
    if (!data || !size) return FALSE;
    buffer = static_cast<uint8_t*>(data);
    capacity = size;
    position = 0;
    end = 0;
    kind = kKindMemory;
    writable = 1;
    append = appendMode ? 1 : 0;
    return TRUE;
}

uint32_t CPXIO_Memory::Read(void* out, uint32_t n) {
    uint32_t limit = Limit();
    if (position >= limit || !buffer) return 0;
    uint32_t available = limit - position;
    if (n > available) n = available;
    if (n) {
        memcpy(out, buffer + position, n);
        position += n;
    }
    return n;
}

BOOL CPXIO_Memory::ReadExact(void* out, uint32_t n) {
    uint32_t limit = Limit();
    if (position > limit || limit - position < n || !buffer) {
        Read(out, n);  // delivers what there is, as a short read does
        return FALSE;
    }
    if (n) {
        memcpy(out, buffer + position, n);
        position += n;
    }
    return TRUE;
}

BOOL CPXIO_Memory::Seek(int32_t offset, uint32_t origin) {
    int64_t target;
    switch (origin) {
        case kSeekStart:  // the offset is taken as unsigned
            target = static_cast<int64_t>(static_cast<uint32_t>(offset));
            break;
        case kSeekCurrent:
            target = static_cast<int64_t>(position) + offset;
            break;
        case kSeekEnd:
            // From the end only backwards, and never before the start; the
            // end itself does not move.
            if (offset > 0) return FALSE;
            target = static_cast<int64_t>(Limit()) + offset;
            if (target < 0) return FALSE;
            position = static_cast<uint32_t>(target);
            return TRUE;
        default:
            return FALSE;
    }
    // A seek from the start or the position must land inside the block (a
    // seek to exactly the capacity fails).
    if (target < 0 || target >= static_cast<int64_t>(capacity)) return FALSE;
    position = static_cast<uint32_t>(target);
    if (writable && position > end) end = position;
    return TRUE;
}

BOOL CPXIO_Memory::GetSize(uint32_t* size) {
    *size = Limit();
    return TRUE;
}

BOOL CPXIO_Memory::GetPos(uint32_t* p) {
    *p = position;
    return TRUE;
}

BOOL CPXIO_Memory::IsEOF() { return position >= Limit() ? TRUE : FALSE; }

bool CPXIO_Memory::WriteLength(uint32_t size, uint32_t count, uint32_t* n) {
    uint64_t bytes = static_cast<uint64_t>(size) * count;
    if (bytes > 0xFFFFFFFFu) return false;
    *n = static_cast<uint32_t>(bytes);
    return true;
}

void CPXIO_Memory::Put(const void* data, uint32_t n) {
    if (n) memcpy(buffer + position, data, n);
    position += n;
    if (position > end) end = position;
}

BOOL CPXIO_Memory::Write(const void* data, uint32_t size, uint32_t count) {
    uint32_t n;
    if (!WriteLength(size, count, &n)) return FALSE;
    return CPXIO_Memory::WriteBytes(data, n);
}

BOOL CPXIO_Memory::WriteBytes(const void* data, uint32_t n) {
    // position + n is compared in 64 bits: a write that does not fit fails
    // and leaves position and end as they were.
    if (!writable || !buffer || static_cast<uint64_t>(position) + n > capacity) return FALSE;
    Put(data, n);
    return TRUE;
}

BOOL CPXIO_Memory::Close() {
    kind = kKindClosed;
    return TRUE;
}

// ---- CPXIO_DynamicMemory ----

BOOL CPXIO_DynamicMemory::OpenDest(BOOL appendMode) {
    // Zero-filled, so that a gap left by a seek forward never exposes old
    // heap contents.
    uint8_t* block = static_cast<uint8_t*>(calloc(kInitialCapacity, 1));
    if (!block) return FALSE;
    buffer = block;
    capacity = kInitialCapacity;
    position = 0;
    end = 0;
    kind = kKindDynamicMemory;
    writable = 1;
    append = appendMode ? 1 : 0;
    return TRUE;
}

bool CPXIO_DynamicMemory::Reserve(uint32_t n) {
    uint64_t needed = static_cast<uint64_t>(position) + n;
    if (needed <= capacity) return true;
    // Round up to the growth unit in 64 bits; a capacity that does not fit
    // in 32 bits cannot be had.
    uint64_t rounded = (needed + (kGrowthUnit - 1)) & ~static_cast<uint64_t>(kGrowthUnit - 1);
    if (rounded > 0xFFFFFFFFu) return false;
    uint8_t* grown = static_cast<uint8_t*>(realloc(buffer, static_cast<size_t>(rounded)));
    if (!grown) return false;  // the old block and its content stay
    memset(grown + capacity, 0, static_cast<size_t>(rounded - capacity));
    buffer = grown;
    capacity = static_cast<uint32_t>(rounded);
    return true;
}

BOOL CPXIO_DynamicMemory::Append(const void* data, uint32_t n) {
    if (!writable || !buffer) return FALSE;
    if (!Reserve(n)) return FALSE;
    Put(data, n);
    return TRUE;
}

BOOL CPXIO_DynamicMemory::Write(const void* data, uint32_t size, uint32_t count) {
    uint32_t n;
    if (!WriteLength(size, count, &n)) return FALSE;
    return Append(data, n);
}

BOOL CPXIO_DynamicMemory::WriteBytes(const void* data, uint32_t n) { return Append(data, n); }

BOOL CPXIO_DynamicMemory::Close() {
    kind = kKindClosed;
    free(buffer);
    buffer = nullptr;
    capacity = 0;
    position = 0;
    end = 0;
    return TRUE;
}
