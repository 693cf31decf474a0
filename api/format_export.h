// The export path of the file-format exports that work on a source or
// destination: px::RunExport with the handle check (NULL 5, not open 38)
// before the body runs.
#pragma once

#include "api/export_path.h"
#include "core/io/cpxio.h"
#include "core/io/io_registry.h"
#include "formats/format_frame.h"

namespace px {

// The export path of a format export that works on a source or destination:
// body(CPXIO&, OperationStatus&) runs with the operation depth raised, after
// the handle check; the body's code is recorded under `name`.
template <typename R, typename Body>
R FormatExport(const char* name, R failValue, CPXIO* io, Body&& body) {
    return RunExport(name, failValue, [&](OperationStatus& st) -> R {
        if (!CheckIOArgument(io, st)) return failValue;
        return body(*io, st);
    });
}

}  // namespace px
