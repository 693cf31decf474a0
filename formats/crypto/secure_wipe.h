// Clearing of key material that the compiler may not drop as a dead store:
// the bytes are written through a volatile pointer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace px {

inline void SecureWipe(void* data, size_t n) {
    volatile uint8_t* p = static_cast<volatile uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) p[i] = 0;
}

}  // namespace px
