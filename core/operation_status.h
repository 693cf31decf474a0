// The error word an export hands to its body, and the one way a body sets it.
//
// A body takes `OperationStatus& st` as its last parameter, leaves 0 in
// st.error on success or stores the code of its failure, and returns the
// export's result (for BOOL exports: true on success).
#pragma once

#include <cstddef>
#include <cstdint>

struct OperationStatus {
    uint32_t error = 0;
};

namespace px {

// Stores a non-zero code in st.error; true when the code is 0. A body ends
// with `return px::SetError(st, PX_ERR_BADARG);` or passes on the code of a
// step: `return px::SetError(st, UnpackRowTo8Bit(row, width, bits, out));`.
inline bool SetError(OperationStatus& st, uint32_t code) {
    if (code) st.error = code;
    return code == 0;
}

// The same for bodies that return a handle or a count: the code in st, then
// NULL or 0 (`return px::FailNull(st, PX_ERR_OUTOFMEMORY);`).
inline std::nullptr_t FailNull(OperationStatus& st, uint32_t code) {
    st.error = code;
    return nullptr;
}
inline uint32_t FailZero(OperationStatus& st, uint32_t code) {
    st.error = code;
    return 0;
}

}  // namespace px
