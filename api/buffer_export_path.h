// The export path of the buffer utilities. Their bodies raise the thread's
// operation depth themselves (only those that report progress or call other
// operations), so that a body reports progress when called from its export
// and stays silent when another operation calls it. The wrapper therefore
// does everything px::RunExport does except raising the depth: fail at once
// without a thread state, record 0, run the body, record its code.
#pragma once

#include "api/export_path.h"

namespace px {

template <typename R, typename Body>
R RunBufferExport(const char* name, R failValue, Body&& body) {
    ThreadState* ts = GetThreadState();
    if (!ts) return failValue;
    RecordError(0, name, nullptr);
    OperationStatus st;
    R result = failValue;
    try {
        result = body(st);
    } catch (...) {
        st.error = CodeOfCurrentException();
        result = failValue;
    }
    RecordError(st.error, name, nullptr);
    return result;
}

// For bodies that return an error code: TRUE when it is 0.
template <typename Body>
BOOL RunBufferExportCode(const char* name, Body&& body) {
    return RunBufferExport<BOOL>(name, FALSE, [&](OperationStatus& st) {
        st.error = body();
        return st.error == 0 ? TRUE : FALSE;
    });
}

}  // namespace px
