// The file-type guesser over outside bytes: the first bytes of any file
// through a memory source.
#include <cstddef>
#include <cstdint>

#include "px6.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0x7FFFFFFF) return 0;
    HPXIO src = px6_OpenMemorySource(data, static_cast<DWORD>(size));
    if (!src) return 0;
    px6_GuessFileType(src);
    px6_CloseSource(src);
    return 0;
}
