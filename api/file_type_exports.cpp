// Export of the file-type guesser.
#include "api/export_path.h"
#include "codecs/file_type.h"
#include "core/io/io_registry.h"
#include "px6/px6_file_type.h"

PX6_EXPORT DWORD PX6_CALL px6_GuessFileType(HPXIO source) {
    return px::RunExport<DWORD>(__func__, 0, [&](OperationStatus& st) -> DWORD {
        // Only listed objects are read: a closed or foreign pointer is 38.
        if (!px::CheckIOArgument(source, st)) return 0;
        return px::GuessFileTypeFromSource(st, source);
    });
}
