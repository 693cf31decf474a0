// One-call zlib decompression of outside bytes into outputs of several
// sizes, and the round trip of what it produced.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "px6.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    for (size_t capacity : {size_t{1}, size, size * 4 + 64}) {
        std::vector<BYTE> out(capacity);
        const DWORD n = px6_ZInflateBuffer(data, static_cast<DWORD>(size), out.data(), static_cast<DWORD>(capacity), 0);
        if (n == 0) continue;
        std::vector<BYTE> packed(n + n / 1000 + 64);
        const DWORD m = px6_ZDeflateBuffer(out.data(), n, packed.data(), static_cast<DWORD>(packed.size()), 6, 0);
        std::vector<BYTE> back(n);
        if (m && px6_ZInflateBuffer(packed.data(), m, back.data(), n, 0) != n) __builtin_trap();
    }
    return 0;
}
