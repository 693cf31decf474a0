// Exports of the data sources and destinations and of the extension hook
// table. Every opened object is listed in the I/O registry until it is
// closed; validation asks the registry.
#include <new>

#include "api/export_path.h"
#include "core/io/cpxio.h"
#include "core/io/ext_hook.h"
#include "core/io/io_registry.h"
#include "px6/px6_io.h"

namespace {

// Makes an object of kind T, opens it with open(T&) and lists it. On any
// failure the object is gone before the export returns.
template <typename T, typename Open>
HPXIO OpenIO(OperationStatus& st, uint32_t openFailure, Open&& open) {
    // The nothrow form returns null when memory runs out, so the failure becomes an error code and
    // a null handle instead of an exception.
    T* io = new (std::nothrow) T;
    if (!io) return px::FailNull(st, PX_ERR_OUTOFMEMORY);
    if (!open(*io)) {
        // The object is not listed yet, so deleting it is all the cleanup needed. The caller chose
        // the error code: the file and handle openers pass PX_ERR_CANTOPEN, the memory and
        // callback openers PX_ERR_BADARG.
        delete io;
        return px::FailNull(st, openFailure);
    }
    // Listing comes last, so the registry does not hold an object that failed to open. If listing
    // fails the object is already open and has to be closed before it is deleted.
    if (!px::RegisterIO(io)) {
        io->Close();
        delete io;
        return px::FailNull(st, PX_ERR_OUTOFMEMORY);
    }
    // From here the caller holds the object and gives it back through px6_CloseSource or
    // px6_CloseDest, which delete it.
    return io;
}

// A null that already has the handle type, so the failure value and the result of OpenIO agree in
// type.
constexpr HPXIO kNoIO = nullptr;

// Closes and deletes a listed object; `before` reads the result first.
template <typename Before>
DWORD CloseIO(HPXIO io, OperationStatus& st, Before&& before) {
    if (!io) {
        st.error = PX_ERR_BADARG;
        return 0;
    }
    // An object that is not listed (closed already, or never opened here)
    // is left alone.
    if (!px::UnregisterIO(io)) {
        // Unlisting doubles as the validity test and comes before any use of the pointer. When the
        // same handle is closed twice, the second call finds nothing to unlist, ends here and does
        // not touch the deleted object.
        st.error = PX_ERR_INVALIDIO;
        return 0;
    }
    // Starts at 0 in case the query writes nothing. Since 0 is also the result of a refused close,
    // only the recorded error tells a refusal from an object that closed at 0.
    uint32_t value = 0;
    // The query needs the object still open, so it must stay ahead of Close and delete.
    before(*io, &value);
    io->Close();
    delete io;
    return value;
}

}  // namespace

// ---- opening ----

PX6_EXPORT HPXIO PX6_CALL px6_OpenFileSource(const char* path) {
    return px::RunExport(__func__, kNoIO, [&](OperationStatus& st) {
        return OpenIO<CPXIO_File>(st, PX_ERR_CANTOPEN, [&](CPXIO_File& f) { return f.OpenSource(path); });
    });
}

PX6_EXPORT HPXIO PX6_CALL px6_OpenFileSourceW(LPCWSTR path) {
    return px::RunExport(__func__, kNoIO, [&](OperationStatus& st) {
        return OpenIO<CPXIO_File>(st, PX_ERR_CANTOPEN, [&](CPXIO_File& f) { return f.OpenSource(path); });
    });
}

PX6_EXPORT HPXIO PX6_CALL px6_OpenFileDest(const char* path, BOOL append) {
    return px::RunExport(__func__, kNoIO, [&](OperationStatus& st) {
        return OpenIO<CPXIO_File>(st, PX_ERR_CANTOPEN, [&](CPXIO_File& f) { return f.OpenDest(path, append); });
    });
}

PX6_EXPORT HPXIO PX6_CALL px6_OpenFileDestW(LPCWSTR path, BOOL append) {
    return px::RunExport(__func__, kNoIO, [&](OperationStatus& st) {
        return OpenIO<CPXIO_File>(st, PX_ERR_CANTOPEN, [&](CPXIO_File& f) { return f.OpenDest(path, append); });
    });
}

PX6_EXPORT HPXIO PX6_CALL px6_OpenMemorySource(const void* buffer, DWORD size) {
    return px::RunExport(__func__, kNoIO, [&](OperationStatus& st) {
        // A buffer that cannot be opened counts as a bad argument here, not as PX_ERR_CANTOPEN.
        return OpenIO<CPXIO_Memory>(st, PX_ERR_BADARG,
                                    [&](CPXIO_Memory& m) { return m.OpenSource(buffer, size); });
    });
}

PX6_EXPORT HPXIO PX6_CALL px6_OpenMemoryDest(void* buffer, DWORD size, BOOL append) {
    return px::RunExport(__func__, kNoIO, [&](OperationStatus& st) {
        return OpenIO<CPXIO_Memory>(st, PX_ERR_BADARG,
                                    [&](CPXIO_Memory& m) { return m.OpenDest(buffer, size, append); });
    });
}

PX6_EXPORT HPXIO PX6_CALL px6_OpenDynamicMemoryDest(BOOL append) {
    return px::RunExport(__func__, kNoIO, [&](OperationStatus& st) {
        return OpenIO<CPXIO_DynamicMemory>(st, PX_ERR_BADARG,
                                           [&](CPXIO_DynamicMemory& m) { return m.OpenDest(append); });
    });
}

PX6_EXPORT HPXIO PX6_CALL px6_OpenNullDest(DWORD options) {
    return px::RunExport(__func__, kNoIO, [&](OperationStatus& st) {
        // Unlike the other openers, a failed open is reported as PX_ERR_OUTOFMEMORY, the same code
        // as a failed allocation.
        return OpenIO<CPXIO_Null>(st, PX_ERR_OUTOFMEMORY, [&](CPXIO_Null& n) { return n.OpenDest(options); });
    });
}

PX6_EXPORT HPXIO PX6_CALL px6_OpenHandleSource(HANDLE handle) {
    return px::RunExport(__func__, kNoIO, [&](OperationStatus& st) {
        return OpenIO<CPXIO_UserHandle>(st, PX_ERR_CANTOPEN,
                                        [&](CPXIO_UserHandle& h) { return h.OpenSource(handle); });
    });
}

PX6_EXPORT HPXIO PX6_CALL px6_OpenHandleDest(HANDLE handle, BOOL append) {
    return px::RunExport(__func__, kNoIO, [&](OperationStatus& st) {
        return OpenIO<CPXIO_UserHandle>(st, PX_ERR_CANTOPEN,
                                        [&](CPXIO_UserHandle& h) { return h.OpenDest(handle, append); });
    });
}

PX6_EXPORT HPXIO PX6_CALL px6_OpenUserSource(UserIOOpenProc openProc, UserIOReadProc readProc,
                                             UserIOSeekProc seekProc, UserIOGetPosProc getPosProc,
                                             UserIOGetSizeProc getSizeProc, UserIOEofProc eofProc,
                                             UserIOCloseProc closeProc, UINT_PTR user) {
    return px::RunExport(__func__, kNoIO, [&](OperationStatus& st) -> HPXIO {
        // All seven callbacks are required. A missing one is refused before an object is made, so
        // none of the others has been called by then. The user value is not tested and may be 0.
        if (!openProc || !readProc || !seekProc || !getPosProc || !getSizeProc || !eofProc || !closeProc) {
            return px::FailNull(st, PX_ERR_BADARG);
        }
        return OpenIO<CPXIO_User>(st, PX_ERR_BADARG, [&](CPXIO_User& u) {
            return u.OpenSource(openProc, readProc, seekProc, getPosProc, getSizeProc, eofProc, closeProc, user);
        });
    });
}

PX6_EXPORT HPXIO PX6_CALL px6_OpenUserDest(UserIOOpenProc openProc, UserIOWriteProc writeProc,
                                           UserIOReadProc readProc, UserIOSeekProc seekProc,
                                           UserIOGetPosProc getPosProc, UserIOGetSizeProc getSizeProc,
                                           UserIOEofProc eofProc, UserIOCloseProc closeProc, BOOL append,
                                           UINT_PTR user) {
    return px::RunExport(__func__, kNoIO, [&](OperationStatus& st) -> HPXIO {
        // A destination needs the read callback as well as the write one, which makes eight that
        // must be non-null.
        if (!openProc || !writeProc || !readProc || !seekProc || !getPosProc || !getSizeProc || !eofProc ||
            !closeProc) {
            return px::FailNull(st, PX_ERR_BADARG);
        }
        return OpenIO<CPXIO_User>(st, PX_ERR_BADARG, [&](CPXIO_User& u) {
            // Mind the order: append comes after user here but before it in the export's own
            // parameters.
            return u.OpenDest(openProc, writeProc, readProc, seekProc, getPosProc, getSizeProc, eofProc, closeProc,
                              user, append);
        });
    });
}

// ---- closing ----

PX6_EXPORT DWORD PX6_CALL px6_CloseSource(HPXIO source) {
    return px::RunExport(__func__, DWORD(0), [&](OperationStatus& st) {
        // The result is the position at the moment of closing: a source left at offset 100 returns
        // 100.
        return CloseIO(source, st, [](CPXIO& io, uint32_t* v) { io.GetPos(v); });
    });
}

PX6_EXPORT DWORD PX6_CALL px6_CloseDest(HPXIO dest) {
    return px::RunExport(__func__, DWORD(0), [&](OperationStatus& st) {
        // The result is the size, not the position, so seeking back before the close does not
        // change it. Apart from this value both close exports do the same work, and neither checks
        // whether the object was opened as a source or a destination.
        return CloseIO(dest, st, [](CPXIO& io, uint32_t* v) { io.GetSize(v); });
    });
}

// ---- access ----

PX6_EXPORT DWORD PX6_CALL px6_Read(HPXIO io, void* buffer, DWORD count) {
    return px::RunExport(__func__, DWORD(0), [&](OperationStatus& st) -> DWORD {
        // A null buffer is accepted when count is 0. The handle is used directly, without asking
        // the registry, so it must be one that is still open; this holds for the other access
        // exports too.
        if (!io || (!buffer && count)) {
            st.error = PX_ERR_BADARG;
            return 0;
        }
        return io->Read(buffer, count);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_Write(HPXIO io, const void* buffer, DWORD count) {
    return px::RunExport(__func__, BOOL(FALSE), [&](OperationStatus& st) -> BOOL {
        // The same rule as in px6_Read: null data is fine for a write of 0 bytes.
        if (!io || (!buffer && count)) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        return io->WriteBytes(buffer, count) ? TRUE : FALSE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_Seek(HPXIO io, LONG offset, DWORD origin) {
    return px::RunExport(__func__, BOOL(FALSE), [&](OperationStatus& st) -> BOOL {
        if (!io) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        return io->Seek(offset, origin) ? TRUE : FALSE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_GetPos(HPXIO io, DWORD* position) {
    return px::RunExport(__func__, BOOL(FALSE), [&](OperationStatus& st) -> BOOL {
        if (!io || !position) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        // The local has the type GetPos expects, since on Windows DWORD is unsigned long and a
        // pointer to it does not convert to uint32_t*. The caller's variable is written even when
        // GetPos fails, and then holds 0 unless GetPos stored something else.
        uint32_t pos = 0;
        BOOL ok = io->GetPos(&pos) ? TRUE : FALSE;
        *position = pos;
        return ok;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_GetSize(HPXIO io, DWORD* size) {
    return px::RunExport(__func__, BOOL(FALSE), [&](OperationStatus& st) -> BOOL {
        if (!io || !size) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        // A local for the same reason as in px6_GetPos, and again the output is written whether or
        // not the query succeeds.
        uint32_t n = 0;
        BOOL ok = io->GetSize(&n) ? TRUE : FALSE;
        *size = n;
        return ok;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_EOF(HPXIO io) {
    return px::RunExport(__func__, BOOL(FALSE), [&](OperationStatus& st) -> BOOL {
        if (!io) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        return io->IsEOF() ? TRUE : FALSE;
    });
}

// ---- validation ----

PX6_EXPORT BOOL PX6_CALL px6_IsValidManagerNoErr(HPXIO io) { return px::IsRegisteredValidIO(io) ? TRUE : FALSE; }

// Gives the same answer as px6_IsValidManagerNoErr but goes through RunExport, which keeps the
// thread's last error; the other form bypasses it. An invalid handle is only a FALSE answer here,
// as the body sets no error code.
PX6_EXPORT BOOL PX6_CALL px6_IsValidManager(HPXIO io) {
    return px::RunExport(__func__, BOOL(FALSE),
                         [&](OperationStatus&) -> BOOL { return px::IsRegisteredValidIO(io) ? TRUE : FALSE; });
}

// ---- extension hook table ----

PX6_EXPORT HGLOBAL PX6_CALL px6_GetExtHook(UINT_PTR value) {
    return px::RunExport(__func__, HGLOBAL(nullptr),
                         [&](OperationStatus& st) { return BuildExtHookTable(value, st); });
}
