// Exports of the one-call zlib buffer compression.
#include "api/export_path.h"
#include "formats/zlib_buffers.h"
#include "px6/px6_formats.h"

// Compresses and expands whole memory buffers with zlib, one call for each direction. Both exports
// first check that a pointer goes with a non-zero length, then hand over to the px function of the
// same purpose. A refused call returns 0 and leaves the reason in st.error.
PX6_EXPORT DWORD PX6_CALL px6_ZDeflateBuffer(const BYTE* input, DWORD inputLength, BYTE* output,
                                             DWORD outputCapacity, LONG level, DWORD flags) {
    return px::RunExport(__func__, static_cast<DWORD>(0), [&](OperationStatus& st) -> DWORD {
        // A buffer that is announced but missing would be read or written
        // through a NULL pointer.
        if ((!input && inputLength) || (!output && outputCapacity)) {
            st.error = PX_ERR_BADARG;
            return 0;
        }
        // A NULL pointer with a length of 0 gets this far, so an empty input or an output of no
        // capacity is left to ZDeflateBuffer to judge.
        return px::ZDeflateBuffer(input, static_cast<uint32_t>(inputLength), output,
                                  static_cast<uint32_t>(outputCapacity), static_cast<int32_t>(level),
                                  static_cast<uint32_t>(flags), st);
    });
}

PX6_EXPORT DWORD PX6_CALL px6_ZInflateBuffer(const BYTE* input, DWORD inputLength, BYTE* output,
                                             DWORD outputCapacity, DWORD /*reserved*/) {
    return px::RunExport(__func__, static_cast<DWORD>(0), [&](OperationStatus& st) -> DWORD {
        // Each pointer is tested against its own length, so either bad pair alone is enough to
        // refuse the call.
        if ((!input && inputLength) || (!output && outputCapacity)) {
            st.error = PX_ERR_BADARG;
            return 0;
        }
        return px::ZInflateBuffer(input, static_cast<uint32_t>(inputLength), output,
                                  static_cast<uint32_t>(outputCapacity), st);
    });
}
