/*
 * Builds a table of function pointers through which an extension reaches the library's I/O
 * objects, progress callback, allocator callbacks, last error and JPEG output settings.
 * BuildExtHookTable allocates and fills the table; from then on calls arrive through its entries.
 * The I/O hooks forward to the object passed with each call and turn a null one into a failure or
 * zero result. The allocator and query hooks work on the state of the calling thread, so their
 * answers depend on which thread asks. Queries end in QueryJpegOutput, which copies values into
 * the asker's buffer, so a length has to be queried before the data.
 */
#include "core/io/ext_hook.h"

#include <cstring>

#include "core/errors.h"
#include "core/io/cpxio.h"
#include "px6/px6_core.h"

namespace {

DWORD PX6_CALL HookRead(HPXIO io, void* buffer, DWORD count) { return io ? io->Read(buffer, count) : 0; }

BOOL PX6_CALL HookWrite(HPXIO io, const void* buffer, DWORD count) {
    // The block goes out as one item of `count` bytes, so success means that all of it was
    // written.
    return io && io->Write(buffer, count, 1) ? TRUE : FALSE;
}

BOOL PX6_CALL HookSeek(HPXIO io, LONG offset, DWORD origin) { return io && io->Seek(offset, origin) ? TRUE : FALSE; }

BOOL PX6_CALL HookTell(HPXIO io, DWORD* position) {
    if (!io || !position) return FALSE;
    uint32_t pos = 0;
    // Stored whether or not GetPos succeeded, so the extension finds a defined value even after
    // FALSE; HookSize does the same.
    BOOL ok = io->GetPos(&pos) ? TRUE : FALSE;
    *position = pos;
    return ok;
}

BOOL PX6_CALL HookSize(HPXIO io, DWORD* size) {
    if (!io || !size) return FALSE;
    uint32_t n = 0;
    BOOL ok = io->GetSize(&n) ? TRUE : FALSE;
    *size = n;
    return ok;
}

BOOL PX6_CALL HookEof(HPXIO io) { return io && io->IsEOF() ? TRUE : FALSE; }

void PX6_CALL HookGetAllocCallbacks(FileReadAllocProc* allocProc, FileReadReallocProc* reallocProc,
                                    FileReadFreeProc* freeProc, UINT_PTR* user) {
    FileReadAllocCallbacks callbacks;  // all 0 without a thread state
    if (ThreadState* ts = GetThreadState()) callbacks = ts->allocCallbacks;
    // Each output pointer is optional, so an extension can ask for just the callbacks it needs.
    if (allocProc) *allocProc = callbacks.alloc;
    if (reallocProc) *reallocProc = callbacks.realloc;
    if (freeProc) *freeProc = callbacks.free;
    if (user) *user = callbacks.user;
}

void PX6_CALL HookSetLastError(DWORD code) { RecordError(code, "px6_SetLastErrorProxy", nullptr); }

DWORD PX6_CALL HookQuery(LONG selector, DWORD index, void* out) {
    if (!out) return 0;
    ThreadState* ts = GetThreadState();
    // 0 is also the answer for an entry that does not exist, so an extension need not treat a
    // thread without state separately.
    if (!ts) return 0;
    return QueryJpegOutput(ts->jpeg, ts->outputIccProfile, selector, index, out);
}

DWORD PutWord(void* out, uint32_t value) {
    // Copied bytewise because `out` is an untyped pointer that need not be aligned for a 32-bit
    // value. The 1 is the "answered" result that QueryJpegOutput passes on.
    memcpy(out, &value, sizeof value);
    return 1;
}

// Entry `index` of a list, or NULL when there is none (a slot may be empty).
const CFileDataTag* Entry(const PXPtrVector<CFileDataTag>& list, DWORD index) {
    // With three entries, index 2 is the last; index 3 gives NULL, which the callers turn into a
    // result of 0.
    return index < list.Size() ? list[index] : nullptr;
}

}  // namespace

// Returns 1 when the selector was answered and 0 when there is nothing to report. No buffer size
// is passed: the asker must first query the length and provide at least that many bytes for the
// data. Counts, lengths and single settings are written as one 32-bit value, and `index` matters
// only for markers and comments.
DWORD QueryJpegOutput(const JpegThreadSettings& jpeg, const PXArray<unsigned char>& iccProfile, LONG selector,
                      DWORD index, void* out) {
    if (!out) return 0;
    switch (selector) {
        case PX6_EXTQ_MARKER_COUNT:
            return PutWord(out, static_cast<uint32_t>(jpeg.outputMarkers.Size()));
        case PX6_EXTQ_MARKER_LENGTH:
        case PX6_EXTQ_MARKER_ID:
        case PX6_EXTQ_MARKER_DATA: {
            const CFileDataTag* marker = Entry(jpeg.outputMarkers, index);
            if (!marker) return 0;
            if (selector == PX6_EXTQ_MARKER_LENGTH) return PutWord(out, marker->data.Count());
            if (selector == PX6_EXTQ_MARKER_ID) return PutWord(out, marker->id);
            // An empty marker still returns 1 but leaves `out` untouched; its length query has
            // reported 0.
            if (marker->data.Count()) memcpy(out, marker->data.Data(), marker->data.Count());
            return 1;
        }
        case PX6_EXTQ_COMMENT_COUNT:
            return PutWord(out, static_cast<uint32_t>(jpeg.outputComments.Size()));
        case PX6_EXTQ_COMMENT_LENGTH:
        case PX6_EXTQ_COMMENT_TEXT: {
            const CFileDataTag* comment = Entry(jpeg.outputComments, index);
            if (!comment) return 0;
            if (selector == PX6_EXTQ_COMMENT_LENGTH) {
                // The length includes the terminating zero, which the text query copies too: "abc"
                // reports 4 and fills 4 bytes.
                return PutWord(out, static_cast<uint32_t>(comment->text.size() + 1));
            }
            memcpy(out, comment->text.c_str(), comment->text.size() + 1);
            return 1;
        }
        case PX6_EXTQ_ICC_LENGTH:
            return PutWord(out, iccProfile.Count());
        case PX6_EXTQ_ICC_DATA:
            if (iccProfile.Count()) memcpy(out, iccProfile.Data(), iccProfile.Count());
            return 1;
        case PX6_EXTQ_DCT_SCALE: {
            // Eight bytes go out, the numerator first.
            uint32_t scale[2] = {jpeg.scaleNumerator, jpeg.scaleDenominator};
            memcpy(out, scale, sizeof scale);
            return 1;
        }
        case PX6_EXTQ_SMOOTHING:
            return PutWord(out, jpeg.smoothing);
        case PX6_EXTQ_DOWNSAMPLE: {
            // Returning 0 lets the asker tell factors that were never set from factors that were
            // set to some value.
            if (!jpeg.factorsSet) return 0;
            uint32_t factors[20];
            memcpy(factors, jpeg.downsampleFirst, sizeof jpeg.downsampleFirst);
            // The second set starts at element 10, so `out` receives 80 bytes: ten values of the
            // first set, then ten of the second. This layout relies on each source array holding
            // ten 32-bit values.
            memcpy(factors + 10, jpeg.downsampleSecond, sizeof jpeg.downsampleSecond);
            memcpy(out, factors, sizeof factors);
            return 1;
        }
        case PX6_EXTQ_DCT_METHOD:
            return PutWord(out, jpeg.dctMethod);
        default:
            // An unknown selector gets the same 0 as a missing entry, with `out` unchanged.
            return 0;
    }
}

HGLOBAL BuildExtHookTable(UINT_PTR value, OperationStatus& status) {
    // Zeroed, so a table field that is not assigned below reads as 0 or null. The block passes to
    // the caller; on failure the caller gets null and the reason in status.error, which success
    // leaves alone.
    HGLOBAL block = px::AllocGlobalZeroed(sizeof(ExtHookTable));
    if (!block) {
        status.error = PX_ERR_OUTOFMEMORY;
        return nullptr;
    }
    ExtHookTable* table = static_cast<ExtHookTable*>(block);  // a fixed block: the handle is the pointer
    table->size = sizeof(ExtHookTable);
    table->value = value;
    table->read = HookRead;
    table->write = HookWrite;
    table->seek = HookSeek;
    table->tell = HookTell;
    table->getSize = HookSize;
    table->eof = HookEof;
    // The library's own function goes in directly, as it needs no adapter.
    table->getProgressCallback = px6_GetCallback;
    table->getAllocCallbacks = HookGetAllocCallbacks;
    table->setLastError = HookSetLastError;
    table->query = HookQuery;
    return block;
}
