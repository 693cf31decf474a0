// Metadata exports: Photoshop resource managers, IPTC readers and writers,
// the thread's PSD output block and the embedded ICC profile. Every handle
// given out is listed while it lives, so that a stale or foreign handle is
// refused (5) instead of being followed.
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>

#include "api/export_path.h"
#include "core/dword_out.h"
#include "codecs/metadata/icc_profile.h"
#include "codecs/metadata/iptc.h"
#include "codecs/metadata/photoshop_resources.h"
#include "core/errors.h"
#include "core/io/cpxio.h"
#include "core/io/io_registry.h"
#include "core/thread_state.h"
#include "px6/px6_metadata.h"

namespace {

// The live objects of one kind.
class HandleSet {
public:
    // Insertion reports false for an address already in the set, and an allocation failure inside
    // the set is caught and also comes back as false. Callers therefore need one test, and they
    // treat any false as out of memory.
    bool Add(const void* p) {
        std::lock_guard<std::mutex> lock(mutex_);
        try {
            return live_.insert(p).second;
        } catch (...) {
            return false;
        }
    }
    // Erasing and reporting happen under one lock, so if two threads release the same handle at
    // once, exactly one of them gets true. The destroy exports rely on this to decide who deletes
    // the object.
    bool Remove(const void* p) {
        std::lock_guard<std::mutex> lock(mutex_);
        return live_.erase(p) != 0;
    }
    // The pointer is compared as a plain address and never followed, which is why a handle whose
    // object is already deleted can still be tested. NULL is answered with false.
    bool Has(const void* p) {
        std::lock_guard<std::mutex> lock(mutex_);
        return p && live_.count(p) != 0;
    }

private:
    std::mutex mutex_;
    std::unordered_set<const void*> live_;
};

// The set is created on the first call, and C++ guarantees that threads arriving together still
// build only one.
HandleSet& Managers() {
    static HandleSet* set = new HandleSet;  // outlives every thread's last call
    return *set;
}
// Each kind has a set of its own, so a handle of another kind, such as a resource manager passed
// to an IPTC export, is not found here and is refused.
HandleSet& IptcReaders() {
    static HandleSet* set = new HandleSet;
    return *set;
}
HandleSet& IptcWriterCells() {
    static HandleSet* set = new HandleSet;
    return *set;
}

// The exports turn a manager handle into a pointer through this lookup, and must do so before
// touching the object. A NULL result is what they report as PX_ERR_BADARG.
CPXPSDResourceManager* ManagerOf(HPXPSDRESOURCES h) { return Managers().Has(h) ? h : nullptr; }
CPXIPTCMain* IptcOf(HPXIPTC h) { return IptcReaders().Has(h) ? h : nullptr; }

// The writer in a writer cell; NULL for an unknown handle or an empty cell.
IptcWriter* WriterOf(HGLOBAL cell) {
    // Membership has to be tested before the copy below, because the copy reads memory at the
    // address the caller passed.
    if (!IptcWriterCells().Has(cell)) return nullptr;
    IptcWriter* w = nullptr;
    // The cell is a small global block that stores the writer's address, not the writer itself. A
    // cell that is listed but not yet filled is still all zero from its allocation, so this yields
    // NULL and the caller refuses it.
    std::memcpy(&w, cell, sizeof w);
    return w;
}

// Copies text into a new global block with a terminating zero, and the size includes that zero:
// "abc" gives a 4-byte block and size 4, while an empty text gives a 1-byte block and size 1. The
// outputs are written only after the allocation has succeeded, so callers clear them beforehand.
bool TextToBlock(const std::string& text, HGLOBAL* block, DWORD* size, OperationStatus& st) {
    // The length is widened to 64 bits before 1 is added, so the sum cannot wrap where size_t has
    // 32 bits. The zeroed allocation supplies the terminator, as the copy below moves only the
    // characters.
    HGLOBAL h = px::AllocGlobalZeroed(static_cast<uint64_t>(text.size()) + 1);
    if (!h) return px::SetError(st, PX_ERR_OUTOFMEMORY);
    std::memcpy(h, text.data(), text.size());
    *block = h;
    *size = static_cast<DWORD>(text.size() + 1);
    return true;
}

// 5 for NULL, 38 for a source that is not open; else the source.
CPXIO* CheckedSource(HPXIO source, OperationStatus& st) {
    // The check records the error in st itself, so callers just return their failure value when
    // they get NULL.
    if (!px::CheckIOArgument(source, st)) return nullptr;
    return reinterpret_cast<CPXIO*>(source);
}

// A new IPTC reader loaded by load(reader); NULL (no reader left) when the
// load fails.
template <typename Load>
HPXIPTC MakeIptcReader(OperationStatus& st, Load&& load) {
    CPXIPTCMain* m = new (std::nothrow) CPXIPTCMain;
    if (!m) {
        px::SetError(st, PX_ERR_OUTOFMEMORY);
        return nullptr;
    }
    // The load runs before the reader is listed, so a handle in the set always belongs to a reader
    // that loaded.
    const bool ok = load(*m);
    // The error word is copied while the reader still exists, because the failure path below
    // deletes it.
    st.error = m->error;
    if (!ok || !IptcReaders().Add(m)) {
        // When the load worked but listing failed, the reader's own error word says nothing about
        // the failure, so it is replaced with out of memory. After a failed load the reader's
        // error is kept.
        if (ok) st.error = PX_ERR_OUTOFMEMORY;
        delete m;
        return nullptr;
    }
    return m;
}

}  // namespace

// ---- Photoshop resources ----

PX6_EXPORT HPXPSDRESOURCES PX6_CALL px6_InitializePSDResourceManager(DWORD reserved) {
    (void)reserved;
    return px::RunExport(__func__, static_cast<HPXPSDRESOURCES>(nullptr), [&](OperationStatus& st) -> HPXPSDRESOURCES {
        CPXPSDResourceManager* m = new (std::nothrow) CPXPSDResourceManager;
        // The first test keeps a NULL from being listed. Both failures share one path, since
        // deleting NULL does nothing.
        if (!m || !Managers().Add(m)) {
            delete m;
            px::SetError(st, PX_ERR_OUTOFMEMORY);
            return nullptr;
        }
        return m;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_DestroyPSDResourceManager(HPXPSDRESOURCES manager) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // The handle is taken off the list before the object is deleted. That makes a second
        // destroy of the same handle fail with PX_ERR_BADARG instead of deleting twice, and it
        // keeps the address from being listed after its memory is gone.
        if (!manager || !Managers().Remove(manager)) return px::SetError(st, PX_ERR_BADARG);
        delete manager;
        return TRUE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_AddPSDResource(HPXPSDRESOURCES manager, DWORD id, const BYTE* data, DWORD size,
                                            const char* name, DWORD reserved) {
    (void)reserved;
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        CPXPSDResourceManager* m = ManagerOf(manager);
        if (!m) return px::SetError(st, PX_ERR_BADARG);
        // Only the low 16 bits of id are used, so 0x10404 addresses the same resource as 0x0404.
        // The exports that remove and get a resource narrow it the same way, which keeps the three
        // consistent.
        const bool ok = m->AddResource(static_cast<uint16_t>(id), data, size, name);
        // The manager keeps its own error word, and copying it into st is what lets the export
        // record it. It is copied after success too, so st mirrors whatever the manager holds.
        st.error = m->error;
        return ok;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_RemovePSDResource(HPXPSDRESOURCES manager, DWORD id, DWORD reserved) {
    (void)reserved;
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        CPXPSDResourceManager* m = ManagerOf(manager);
        if (!m) return px::SetError(st, PX_ERR_BADARG);
        const bool ok = m->RemoveResource(static_cast<uint16_t>(id));
        st.error = m->error;
        return ok;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_CopyPSDResourceManager(HPXPSDRESOURCES source, HPXPSDRESOURCES destination,
                                                    DWORD reserved) {
    (void)reserved;
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        CPXPSDResourceManager* from = ManagerOf(source);
        CPXPSDResourceManager* to = ManagerOf(destination);
        if (!from || !to) return px::SetError(st, PX_ERR_BADARG);
        // The copy is a method of the destination, so the error is read from the destination and
        // not from the source.
        const bool ok = to->CopyFrom(*from);
        st.error = to->error;
        return ok;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_GetPSDResource(HPXPSDRESOURCES manager, DWORD id, HGLOBAL* data, DWORD* size,
                                            HGLOBAL* name, DWORD* nameSize, DWORD reserved) {
    (void)reserved;
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        CPXPSDResourceManager* m = ManagerOf(manager);
        if (!m) return px::SetError(st, PX_ERR_BADARG);
        // The output pointers are not tested in this export. They go to the manager, whose
        // GetResource decides the result and the error.
        const bool ok = m->GetResource(static_cast<uint16_t>(id), data, px::DwordOut(size), name, px::DwordOut(nameSize));
        st.error = m->error;
        return ok;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_GetPSDResourceList(HPXPSDRESOURCES manager, HGLOBAL* ids, DWORD* count,
                                                DWORD reserved) {
    (void)reserved;
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        CPXPSDResourceManager* m = ManagerOf(manager);
        if (!m) return px::SetError(st, PX_ERR_BADARG);
        const bool ok = m->GetResourceList(ids, px::DwordOut(count));
        st.error = m->error;
        return ok;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_ExportPSDResourceBlock(HPXPSDRESOURCES manager, HGLOBAL* block, DWORD* size,
                                                    DWORD flags) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        CPXPSDResourceManager* m = ManagerOf(manager);
        // The output pointers are tested before they are cleared below. From then on, a failed
        // export leaves a NULL block and size 0 rather than old values.
        if (!m || !block || !size) return px::SetError(st, PX_ERR_BADARG);
        *block = nullptr;
        *size = 0;
        // The manager writes into a growable array because the length is known only afterwards.
        // The bytes are then copied to a global block of that exact length, and nothing here keeps
        // a reference to the block, so releasing it falls to the caller.
        PXArray<unsigned char> bytes;
        if (!m->ExportBlock(bytes, flags)) return px::SetError(st, m->error);
        HGLOBAL h = px::AllocGlobalZeroed(bytes.Count());
        if (!h) return px::SetError(st, PX_ERR_OUTOFMEMORY);
        std::memcpy(h, bytes.Data(), bytes.Count());
        *block = h;
        *size = bytes.Count();
        return TRUE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_FillPSDResourceManagerFromByteArray(HPXPSDRESOURCES manager, const BYTE* data,
                                                                 DWORD size, DWORD flags) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        CPXPSDResourceManager* m = ManagerOf(manager);
        if (!m) return px::SetError(st, PX_ERR_BADARG);
        const bool ok = m->FillFromByteArray(data, size, flags);
        st.error = m->error;
        return ok;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_FillPSDResourceManagerFromSource(HPXPSDRESOURCES manager, HPXIO source, DWORD page,
                                                              DWORD flags) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // The source is checked before the manager, so when both are bad the caller sees the
        // source's error, for example 38 for a source that is not open.
        CPXIO* io = CheckedSource(source, st);
        if (!io) return FALSE;
        CPXPSDResourceManager* m = ManagerOf(manager);
        if (!m) return px::SetError(st, PX_ERR_BADARG);
        const bool ok = m->FillFromSource(*io, page, flags);
        st.error = m->error;
        return ok;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_ExaminePhotoshopResources(const BYTE* data, DWORD size, DWORD mode) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // Modes above PX_PSDRES_HAS_IPTC are refused here, so every accepted mode other than
        // PX_PSDRES_ANY ends in the IPTC search below.
        if (!data || mode > PX_PSDRES_HAS_IPTC) return px::SetError(st, PX_ERR_BADARG);
        // The parser is given a pointer to this list, so the list is declared first and is
        // destroyed after the parser.
        PsdResourceList found;
        CPXPSDResourceParser parser(&found);
        if (!parser.ParseBlock(data, size, 0)) return px::SetError(st, parser.error);
        // A block that parses but holds no resources gives FALSE with no error set here. FALSE
        // therefore means "none found" in this mode, whereas a missing IPTC resource below is
        // reported with the parser's error.
        if (mode == PX_PSDRES_ANY) return parser.Count() > 0;
        if (!parser.FindResource(px::kPsdResourceIptc)) return px::SetError(st, parser.error);
        return TRUE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_SetPSDOutputResourceBlock(const BYTE* data, DWORD size) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        ThreadState* ts = GetThreadState();
        if (!ts) return FALSE;
        // The old block is dropped before the arguments are looked at. Passing NULL or size 0 is
        // thus the way to clear it, although that call returns FALSE without setting an error. If
        // the new block cannot be stored, the old one is gone as well.
        ts->psdOutputResources.Release();
        if (!data || size == 0) return FALSE;
        if (!ts->psdOutputResources.Assign(data, size)) return px::SetError(st, PX_ERR_OUTOFMEMORY);
        return TRUE;
    });
}

// ---- IPTC ----

PX6_EXPORT HPXIPTC PX6_CALL px6_IPTCInitialize(HPXIO source, DWORD page, DWORD reserved) {
    (void)reserved;
    return px::RunExport(__func__, static_cast<HPXIPTC>(nullptr), [&](OperationStatus& st) -> HPXIPTC {
        CPXIO* io = CheckedSource(source, st);
        if (!io) return nullptr;
        // The lambda captures io and page by reference, which works because MakeIptcReader runs it
        // before returning.
        return MakeIptcReader(st, [&](CPXIPTCMain& m) { return m.LoadFromSource(*io, page); });
    });
}

PX6_EXPORT HPXIPTC PX6_CALL px6_IPTCInitializeFromByteArray(const BYTE* data, DWORD size, DWORD reserved) {
    (void)reserved;
    return px::RunExport(__func__, static_cast<HPXIPTC>(nullptr), [&](OperationStatus& st) -> HPXIPTC {
        // Only a NULL pointer is refused here. A size of 0 goes on to LoadFromByteArray, which
        // decides the outcome.
        if (!data) {
            px::SetError(st, PX_ERR_BADARG);
            return nullptr;
        }
        return MakeIptcReader(st, [&](CPXIPTCMain& m) { return m.LoadFromByteArray(data, size); });
    });
}

PX6_EXPORT BOOL PX6_CALL px6_IPTCRelease(HPXIPTC iptc) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // As with the resource managers, unlisting comes before deletion, so a reader can be
        // released only once.
        if (!iptc || !IptcReaders().Remove(iptc)) return px::SetError(st, PX_ERR_BADARG);
        delete iptc;
        return TRUE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_IPTCGetTag(HPXIPTC iptc, DWORD record, DWORD dataset, DWORD index, HGLOBAL* value,
                                        DWORD* size) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        CPXIPTCMain* m = IptcOf(iptc);
        if (!m || !value || !size) return px::SetError(st, PX_ERR_BADARG);
        const bool ok = m->GetTag(record, dataset, index, value, px::DwordOut(size));
        st.error = m->error;
        return ok;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_IPTCGetTagList(HPXIPTC iptc, HGLOBAL* text, DWORD* size, DWORD flags) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        CPXIPTCMain* m = IptcOf(iptc);
        if (!m || !text || !size) return px::SetError(st, PX_ERR_BADARG);
        *text = nullptr;
        *size = 0;
        // The list arrives as a string and is handed out with its terminator, so an empty list
        // still succeeds with size 1. The outputs were cleared above because TextToBlock leaves
        // them alone when it fails.
        return TextToBlock(m->GetTagList(flags), text, size, st);
    });
}

PX6_EXPORT HGLOBAL PX6_CALL px6_IPTCWriteInit(void) {
    return px::RunExport(__func__, static_cast<HGLOBAL>(nullptr), [&](OperationStatus& st) -> HGLOBAL {
        IptcWriter* w = new (std::nothrow) IptcWriter;
        // The handle is a pointer-sized cell, 8 bytes in a 64-bit build, that will hold the
        // writer's address. If the writer could not be made, no cell is allocated, and the test
        // below covers both cases.
        HGLOBAL cell = w ? px::AllocGlobalZeroed(sizeof w) : nullptr;
        // The cell is listed before it is filled, so a failed listing only has to undo the two
        // allocations. Until the address is stored below, WriterOf reads zero from the cell and
        // returns NULL.
        if (!cell || !IptcWriterCells().Add(cell)) {
            if (cell) GlobalFree(cell);
            delete w;
            px::SetError(st, PX_ERR_OUTOFMEMORY);
            return nullptr;
        }
        std::memcpy(cell, &w, sizeof w);
        return cell;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_IPTCWriteAddTagData(HGLOBAL writer, DWORD record, DWORD dataset, const BYTE* value,
                                                 DWORD size) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        IptcWriter* w = WriterOf(writer);
        if (!w) return px::SetError(st, PX_ERR_BADARG);
        const bool ok = w->AddTagData(record, dataset, value, size);
        st.error = w->error;
        return ok;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_IPTCWriteRemoveTag(HGLOBAL writer, DWORD record, DWORD dataset) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        IptcWriter* w = WriterOf(writer);
        if (!w) return px::SetError(st, PX_ERR_BADARG);
        // The result of RemoveTag is returned as it is; the writer's error word is not copied
        // here, unlike in px6_IPTCWriteAddTagData.
        return w->RemoveTag(record, dataset);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_IPTCWriteDestroy(HGLOBAL writer) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // The writer's address has to be read before the cell is unlisted, because WriterOf
        // answers only for listed cells. The removal then settles which call may destroy the
        // writer, and the cell is freed last.
        IptcWriter* w = WriterOf(writer);
        if (!w || !IptcWriterCells().Remove(writer)) return px::SetError(st, PX_ERR_BADARG);
        delete w;
        GlobalFree(writer);
        return TRUE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_IPTCCopyTagsFromInputToOutput(HGLOBAL writer, HPXIPTC iptc, DWORD reserved) {
    (void)reserved;
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        CPXIPTCMain* m = IptcOf(iptc);
        IptcWriter* w = WriterOf(writer);
        if (!m || !w) return px::SetError(st, PX_ERR_BADARG);
        // The reader drives the copy, so the error comes from the reader and not from the writer
        // that receives the tags.
        const bool ok = m->CopyToWriter(*w);
        st.error = m->error;
        return ok;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_IPTCExport(HGLOBAL writer, HGLOBAL* block, DWORD* size, DWORD flags) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        IptcWriter* w = WriterOf(writer);
        if (!w || !block || !size) return px::SetError(st, PX_ERR_BADARG);
        const bool ok = w->Export(block, px::DwordOut(size), flags);
        st.error = w->error;
        return ok;
    });
}

// ---- embedded ICC profile ----

PX6_EXPORT BOOL PX6_CALL px6_GetICCProfile(HPXIO source, DWORD page, HGLOBAL* profile, DWORD* size,
                                           DWORD reserved) {
    (void)reserved;
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        CPXIO* io = CheckedSource(source, st);
        if (!io) return FALSE;
        // The outputs are tested only after the source, so a bad source is reported first even if
        // profile or size is NULL.
        if (!profile || !size) return px::SetError(st, PX_ERR_BADARG);
        CPXICCProfileMain extractor;
        const bool ok = extractor.Extract(*io, page, profile, px::DwordOut(size));
        // The extractor lives on the stack for this one call, so its error word is saved before it
        // goes out of scope.
        st.error = extractor.error;
        return ok;
    });
}
