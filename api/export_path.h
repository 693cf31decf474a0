// The path of every export, written once:
//   get the thread's state (fail at once without one), record 0 under the
//   export's name, raise the operation depth, run the body with an
//   OperationStatus, lower the depth, record the body's code under the
//   export's name, return.
// Stray exceptions become codes (PXException its own code, bad_alloc 1,
// anything else 17); nothing escapes an export.
#pragma once

#include <new>
#include <utility>

#include "core/errors.h"
#include "core/fpu_control.h"
#include "core/thread_state.h"
#include "px6/px6_base.h"

#define PX6_EXPORT extern "C" PX6_API

namespace px {

inline uint32_t CodeOfCurrentException() {
    try {
        throw;
    } catch (const PXException& e) {
        return e.Code() ? e.Code() : PX_ERR_UNSUPPORTED;
    } catch (const std::bad_alloc&) {
        return PX_ERR_OUTOFMEMORY;
    } catch (...) {
        return PX_ERR_UNSUPPORTED;
    }
}

// Who raises the operation depth for an export's run. Export: the export
// does, around the whole body (the default). Body: the body does it itself
// (operation objects with an OperationScope member, bodies that open an
// OperationScope where they report progress), so the export must not.
enum class Depth { Export, Body };

// The shared run of RunExport and RunExportRecordingFailures: with
// recordSuccess false nothing is recorded unless the body fails.
template <typename R, typename Body>
R RunExportRecording(const char* name, R failValue, Depth depth, bool recordSuccess, Body&& body) {
    ThreadState* ts = GetThreadState();
    if (!ts) return failValue;
    X87ControlScope x87;
    if (recordSuccess) RecordError(0, name, nullptr);
    const bool raise = depth == Depth::Export;
    if (raise) ++ts->operationDepth;
    OperationStatus st;
    R result = failValue;
    try {
        result = body(st);
    } catch (...) {
        st.error = CodeOfCurrentException();
        result = failValue;
    }
    // The body may have called back into caller code that ended the thread's
    // state (px6_ThreadExit), so the state is looked up again.
    if (raise) LeaveOperation();
    if (recordSuccess || st.error) RecordError(st.error, name, nullptr);
    return result;
}

// body(OperationStatus&) returns the export's result and leaves its error
// code in the status. failValue is returned without a thread state and
// after a stray exception.
template <typename R, typename Body>
R RunExport(const char* name, R failValue, Depth depth, Body&& body) {
    return RunExportRecording(name, failValue, depth, true, std::forward<Body>(body));
}

// For the exports that record only a failure: a success leaves the thread's
// last error as it was.
template <typename R, typename Body>
R RunExportRecordingFailures(const char* name, R failValue, Body&& body) {
    return RunExportRecording(name, failValue, Depth::Export, false, std::forward<Body>(body));
}

template <typename R, typename Body>
R RunExport(const char* name, R failValue, Body&& body) {
    return RunExport(name, failValue, Depth::Export, std::forward<Body>(body));
}

// For exports whose work is a member of an operation object with a public
// error word (CPXImgUtilT<T>, CPXImgRotate, CPXImgOverlay): makes a fresh
// object, runs member(object) and hands the object's error word to the
// status. Used inside a RunExport body.
template <typename Object, typename Member>
BOOL RunMember(OperationStatus& st, Member&& member) {
    Object object;
    const bool ok = member(object);
    st.error = object.error;
    return ok ? TRUE : FALSE;
}

// An export that is one member of a fresh operation object: the object's
// error word is recorded under the export's name.
template <typename Object, typename Member>
BOOL RunMemberExport(const char* name, Depth depth, Member&& member) {
    return RunExport<BOOL>(name, FALSE, depth,
                           [&](OperationStatus& st) { return RunMember<Object>(st, std::forward<Member>(member)); });
}

// The same for exports without a result.
template <typename Body>
void RunExportVoid(const char* name, Body&& body) {
    RunExport<int>(name, 0, [&](OperationStatus& st) {
        body(st);
        return 0;
    });
}

// Exports that record nothing but need the calling thread's state:
// body(ThreadState&) runs only when the state exists.
template <typename R, typename Body>
R WithThreadState(R failValue, Body&& body) {
    ThreadState* ts = GetThreadState();
    if (!ts) return failValue;
    try {
        return body(*ts);
    } catch (...) {
        return failValue;
    }
}

}  // namespace px
