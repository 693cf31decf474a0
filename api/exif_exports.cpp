// EXIF exports: readers and writers as opaque handles. Handles are tested
// (against the registry of live objects) before any output is written.
#include <cstring>
#include <new>
#include <string>

#include "api/export_path.h"
#include "codecs/metadata/exif_handles.h"
#include "codecs/metadata/exif_reader.h"
#include "codecs/metadata/exif_writer.h"
#include "core/errors.h"
#include "core/io/cpxio.h"
#include "core/io/io_registry.h"
#include "px6/px6_exif.h"

namespace {

// Puts EXIF readers and writers behind opaque C handles. A create export builds the object, lists
// it in the live-object registry and returns its address as the handle. Later calls turn the
// handle back into a pointer through ReaderOf or WriterOf, and the destroy export unlists and
// deletes it. Results leave in newly allocated global blocks, while error codes pass from the
// object's error word into the status that RunExport records for the thread.
constexpr uint32_t kDecimalMask = 0x400;

// The registry is asked before the cast, so an unlisted handle becomes a null pointer and callers
// can reject it in the same test as their null output pointers.
CPXEXIFReader* ReaderOf(HPXEXIFREADER h) {
    return px::IsExifReader(h) ? reinterpret_cast<CPXEXIFReader*>(h) : nullptr;
}

CPXEXIFWriter* WriterOf(HPXEXIFWRITER h) {
    return px::IsExifWriter(h) ? reinterpret_cast<CPXEXIFWriter*>(h) : nullptr;
}

// The handle is the object's own address, so ReaderOf and WriterOf get the same pointer back by
// casting alone.
HPXEXIFREADER HandleOf(CPXEXIFReader* r) { return reinterpret_cast<HPXEXIFREADER>(r); }
HPXEXIFWRITER HandleOf(CPXEXIFWriter* w) { return reinterpret_cast<HPXEXIFWRITER>(w); }

// A new reader, loaded by load(reader) and listed; NULL (and no reader
// left) when the load fails. The reader's code is the export's.
template <typename Load>
HPXEXIFREADER MakeReader(OperationStatus& st, Load&& load) {
    // The nothrow form yields null on failure, which is reported as code 1 without going through
    // RunExport's exception handling.
    CPXEXIFReader* r = new (std::nothrow) CPXEXIFReader;
    if (!r) return px::FailNull(st, PX_ERR_OUTOFMEMORY);
    bool ok = load(*r);
    // The code has to be copied before the delete below, since it lives in the reader. It is
    // copied after a successful load too, so a valid handle can come with a nonzero code if the
    // reader left one.
    st.error = r->error;
    if (!ok) {
        delete r;
        return nullptr;
    }
    // Listing comes last, so a reader that failed to load is never visible as a live handle. An
    // unlisted reader would be refused by every export that takes it, so it is deleted here when
    // listing fails.
    if (!px::RegisterExifReader(r)) {
        delete r;
        return px::FailNull(st, PX_ERR_OUTOFMEMORY);
    }
    return HandleOf(r);
}

// A text in a new block of length + 1 bytes.
bool TextToBlock(const std::string& text, HGLOBAL* block, DWORD* length, OperationStatus& st) {
    // The sum is done in 64 bits so that the extra byte cannot wrap a 32-bit size. The zeroed
    // extra byte serves as the terminator: "abc" takes 4 bytes and reports length 3, and an empty
    // text still gets a 1-byte block with length 0.
    HGLOBAL h = px::AllocGlobalZeroed(static_cast<uint64_t>(text.size()) + 1);
    if (!h) {
        st.error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    // The handle is used directly as an address, without GlobalLock, so the allocator must hand
    // out fixed memory.
    std::memcpy(h, text.data(), text.size());
    *block = h;
    *length = static_cast<DWORD>(text.size());
    return true;
}

}  // namespace

PX6_EXPORT HPXEXIFREADER PX6_CALL px6_EXIFCreateReader(HPXIO source, DWORD page, DWORD flags) {
    // The cast sets RunExport's result type; a bare nullptr would make it std::nullptr_t, which
    // cannot hold the handle the body returns.
    return px::RunExport(__func__, static_cast<HPXEXIFREADER>(nullptr), [&](OperationStatus& st) -> HPXEXIFREADER {
        // This test must stay ahead of the cast below, which is valid only for a listed IO object.
        if (!px::CheckIOArgument(source, st)) return nullptr;
        CPXIO& io = *reinterpret_cast<CPXIO*>(source);
        // Load takes flags before page, the reverse of the export's order. Both are plain
        // integers, so a swap would compile without complaint.
        return MakeReader(st, [&](CPXEXIFReader& r) { return r.Load(io, flags, page); });
    });
}

PX6_EXPORT HPXEXIFREADER PX6_CALL px6_EXIFCreateReaderFromByteArray(const BYTE* block, DWORD size, DWORD flags) {
    return px::RunExport(__func__, static_cast<HPXEXIFREADER>(nullptr), [&](OperationStatus& st) -> HPXEXIFREADER {
        if (!block) return px::FailNull(st, PX_ERR_BADARG);
        return MakeReader(st, [&](CPXEXIFReader& r) { return r.LoadFromByteArray(block, size, flags); });
    });
}

PX6_EXPORT BOOL PX6_CALL px6_EXIFDestroyReader(HPXEXIFREADER reader) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // Destroying a null handle succeeds and records code 0, so callers can clean up without
        // testing first.
        if (!reader) return TRUE;
        CPXEXIFReader* r = ReaderOf(reader);
        // The reader leaves the registry before its memory is freed, so the list never holds a
        // dangling address. The result is tested too: only the call that took the reader off the
        // list goes on to delete it.
        if (!r || !px::UnregisterExifReader(r)) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        delete r;
        return TRUE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_EXIFGetString(HPXEXIFREADER reader, DWORD tag, DWORD mask, HGLOBAL* text,
                                           DWORD* length) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        CPXEXIFReader* r = ReaderOf(reader);
        // A bad argument returns before the outputs are cleared, so the caller's variables keep
        // their old values in that case alone; later failures leave null and 0.
        if (!r || !text || !length) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        *text = nullptr;
        *length = 0;
        std::string value;
        // The decimal bit is handed over twice, inside the whole mask and as a separate argument.
        // With mask 0x401 the last argument is nonzero, with 0x001 it is zero.
        if (!r->GetString(tag, mask, value, mask & kDecimalMask)) {
            st.error = r->error;
            return FALSE;
        }
        return TextToBlock(value, text, length, st) ? TRUE : FALSE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_EXIFGetTagData(HPXEXIFREADER reader, DWORD tag, DWORD mask, DWORD* type,
                                            HGLOBAL* values, DWORD* size) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        CPXEXIFReader* r = ReaderOf(reader);
        if (!r || !type || !values || !size) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        *values = nullptr;
        *size = 0;
        // Locals take the results first, so *type stays untouched on failure while *values and
        // *size are already cleared.
        uint32_t t = 0, n = 0;
        HGLOBAL h = nullptr;
        if (!r->GetTagData(tag, mask, &t, &h, &n)) {
            st.error = r->error;
            return FALSE;
        }
        // A nonzero size without a block is reported as out of memory. Size 0 with no block passes
        // as a success, so callers must accept a null block there.
        if (n != 0 && !h) {
            st.error = PX_ERR_OUTOFMEMORY;
            return FALSE;
        }
        *type = t;
        *values = h;
        *size = n;
        return TRUE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_EXIFGetTagList(HPXEXIFREADER reader, HGLOBAL* text, DWORD* length, DWORD mask) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        CPXEXIFReader* r = ReaderOf(reader);
        if (!r || !text || !length) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        *text = nullptr;
        *length = 0;
        std::string list;
        // No result is tested here: an empty list is a success and gives a block with just the
        // terminator.
        r->GetTagListText(list, mask, mask & kDecimalMask);
        return TextToBlock(list, text, length, st) ? TRUE : FALSE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_EXIFGetTagListData(HPXEXIFREADER reader, HGLOBAL* records, DWORD* count, DWORD mask) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        CPXEXIFReader* r = ReaderOf(reader);
        if (!r || !records || !count) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        *records = nullptr;
        *count = 0;
        // On Windows DWORD is unsigned long, a different type from uint32_t despite the equal
        // width, so the caller's pointer cannot be passed directly.
        uint32_t n = 0;
        // A false result is always reported as out of memory; the reader's own error word is not
        // consulted.
        if (!r->GetTagList(records, &n, mask)) {
            st.error = PX_ERR_OUTOFMEMORY;
            return FALSE;
        }
        *count = n;
        return TRUE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_EXIFGetTagPos(HPXEXIFREADER reader, DWORD tag, DWORD mask, LONG* entryOffset,
                                           LONG* offsetBase, DWORD* flags) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        CPXEXIFReader* r = ReaderOf(reader);
        if (!r || !entryOffset || !offsetBase || !flags) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        int32_t e = -1, b = -1;
        uint32_t f = 0;
        // The outputs are written whether or not the tag is found, so -1, -1 and 0 reach the
        // caller unless GetTagPos replaces them. A missing tag sets no error, which tells it apart
        // from a bad argument.
        bool found = r->GetTagPos(tag, mask, &e, &b, &f);
        *entryOffset = e;
        *offsetBase = b;
        *flags = f;
        return found ? TRUE : FALSE;
    });
}

namespace {

// Hands out a copy of the reader's block of `tag` (FALSE with nothing handed
// out when there is none). With passReaderError the reader's own code (1
// when the copy failed) becomes the export's.
BOOL CopyReaderBlock(OperationStatus& st, HPXEXIFREADER reader, uint32_t tag, HGLOBAL* block, DWORD* size,
                     bool passReaderError) {
    CPXEXIFReader* r = ReaderOf(reader);
    if (!r || !block || !size) {
        st.error = PX_ERR_BADARG;
        return FALSE;
    }
    *block = nullptr;
    *size = 0;
    uint32_t n = 0;
    HGLOBAL h = nullptr;
    // The error word outlives a single call. Without this reset, a code left by an earlier failed
    // GetString could be reported as the reason for a block that is simply absent.
    if (passReaderError) r->error = 0;
    if (!r->GetBlock(tag, &h, &n)) {
        if (passReaderError) st.error = r->error;
        return FALSE;
    }
    *block = h;
    *size = n;
    return TRUE;
}

}  // namespace

PX6_EXPORT BOOL PX6_CALL px6_EXIFGetThumbnail(HPXEXIFREADER reader, HGLOBAL* block, DWORD* size) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // With false as the last argument, any failure of GetBlock returns FALSE without setting a
        // code.
        return CopyReaderBlock(st, reader, 514, block, size, false);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_EXIFGetUserComment(HPXEXIFREADER reader, HGLOBAL* block, DWORD* size) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // 0 without a comment, 1 when the copy failed
        return CopyReaderBlock(st, reader, 37510, block, size, true);
    });
}

PX6_EXPORT HPXEXIFWRITER PX6_CALL px6_EXIFCreateWriter(DWORD flags) {
    return px::RunExport(__func__, static_cast<HPXEXIFWRITER>(nullptr), [&](OperationStatus& st) -> HPXEXIFWRITER {
        CPXEXIFWriter* w = new (std::nothrow) CPXEXIFWriter(flags);
        // One branch serves both failures: a null writer is never passed to the registry, and
        // deleting null does nothing.
        if (!w || !px::RegisterExifWriter(w)) {
            delete w;
            return px::FailNull(st, PX_ERR_OUTOFMEMORY);
        }
        return HandleOf(w);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_EXIFDestroyWriter(HPXEXIFWRITER writer, DWORD) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        CPXEXIFWriter* w = WriterOf(writer);
        // There is no early success for null as in the reader's destroy export; the handle must
        // pass the registry test.
        if (!w || !px::UnregisterExifWriter(w)) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        delete w;
        return TRUE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_EXIFWriterAddTag(HPXEXIFWRITER writer, DWORD tag, DWORD type, DWORD count,
                                              const void* values, DWORD directory, DWORD) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        CPXEXIFWriter* w = WriterOf(writer);
        // The tag is narrowed to 16 bits below. Without this limit 0x10110 would be stored
        // silently as 0x0110.
        if (!w || tag > 0xFFFF) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        bool ok = w->AddTag(static_cast<uint16_t>(tag), type, count, values, directory);
        st.error = w->error;
        return ok ? TRUE : FALSE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_EXIFCopyTagsToWriter(HPXEXIFWRITER writer, HPXEXIFREADER reader, DWORD) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        CPXEXIFWriter* w = WriterOf(writer);
        CPXEXIFReader* r = ReaderOf(reader);
        if (!w || !r) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        // The copy reports only through the writer's error word, so the export's result is derived
        // from that word.
        w->CopyFromReader(*r);
        st.error = w->error;
        return st.error == 0 ? TRUE : FALSE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_EXIFSetThumbnailInWriter(HPXEXIFWRITER writer, const BYTE* jpegData, DWORD size,
                                                      DWORD) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        CPXEXIFWriter* w = WriterOf(writer);
        if (!w || !jpegData || size == 0) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        w->SetThumbnail(jpegData, size);
        st.error = w->error;
        return st.error == 0 ? TRUE : FALSE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_EXIFWriteTags(HPXEXIFWRITER writer, HGLOBAL* block, DWORD* size, DWORD) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        CPXEXIFWriter* w = WriterOf(writer);
        if (!w || !block || !size) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        HGLOBAL h = nullptr;
        uint32_t n = 0;
        // The block is built into locals, so on failure the caller's variables keep their old
        // values, unlike in the reader's getters, which clear them first.
        bool ok = w->BuildBlock(&h, &n, false);
        st.error = w->error;
        if (!ok) return FALSE;
        *block = h;
        *size = n;
        return TRUE;
    });
}
