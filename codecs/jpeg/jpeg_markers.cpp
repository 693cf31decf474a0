/*
 * Fills a settings group's input lists from a JPEG header and edits the output lists, in which
 * entries are found by index or by marker code. A read clears the input lists, probes the header
 * and then copies what libjpeg saved; CopyJpegInputToOutput later rebuilds the output lists from
 * those copies. The lists hold pointers to heap tags: a tag belongs to its list once Append
 * succeeds and is already deleted when Append fails. Getters hand out new global blocks, so
 * callers do not receive pointers into the lists.
 */
#include "codecs/jpeg/jpeg_markers.h"

#include <cstring>
#include <new>

#include "codecs/jpeg/jpeg_glue.h"
#include "core/errors.h"
#include "core/io/cpxio.h"
#include "px6/px6_errors.h"

namespace px {

namespace {

// Appends a tag, deleting it when the list cannot grow.
bool Append(PXPtrVector<CFileDataTag>& list, CFileDataTag* tag) {
    // Add can throw while it grows the list. The tag is gone after a false return, so callers must
    // neither use nor delete it.
    try {
        list.Add(tag);
        return true;
    } catch (...) {
        delete tag;
        return false;
    }
}

// A tag holding a copy of length bytes (length 0 gives empty data).
CFileDataTag* NewDataTag(uint32_t id, const uint8_t* data, uint32_t length) {
    CFileDataTag* t = new (std::nothrow) CFileDataTag();
    if (!t) return nullptr;
    t->id = id;
    // Length 0 skips Assign, so data may be null in that case.
    if (length > 0 && !t->data.Assign(data, length)) {
        delete t;
        return nullptr;
    }
    return t;
}

// Copies the kept segments of a decoded header into the group's input lists.
void CollectSavedMarkers(const jpeg_decompress_struct& cinfo, JpegThreadSettings& group) {
    // libjpeg links saved markers in file order, and appending keeps that order. A failure on one
    // entry does not stop the later ones.
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        const uint32_t len = m->data_length;
        try {
            if (m->marker == JPEG_COM) {
                // The text ends at the first zero byte (or the payload's end).
                const char* text = reinterpret_cast<const char*>(m->data);
                size_t n = 0;
                while (n < len && text[n] != '\0') ++n;
                CFileDataTag* t = new (std::nothrow) CFileDataTag();
                if (!t) continue;
                t->text.assign(text, n);
                Append(group.inputComments, t);
            } else if (len > 0) {
                CFileDataTag* t = new (std::nothrow) CFileDataTag();
                if (!t) continue;
                t->id = m->marker;
                // Room for the rebuilt header and the payload: 10 payload bytes need 14.
                if (!t->data.Resize(len + kJpegSegmentHeaderSize)) {
                    delete t;
                    continue;
                }
                uint8_t* p = t->data.Data();
                // The length field counts its own two bytes but not 0xFF and the code. A payload
                // of 300 bytes gives 302, or 0x012E, stored as 0x01 then 0x2E.
                const uint32_t segmentLength = len + 2;
                p[0] = 0xFF;
                p[1] = static_cast<uint8_t>(m->marker);
                p[2] = static_cast<uint8_t>(segmentLength >> 8);
                p[3] = static_cast<uint8_t>(segmentLength & 0xFF);
                std::memcpy(p + kJpegSegmentHeaderSize, m->data, len);
                Append(group.inputMarkers, t);
            }
        } catch (...) {
            // An entry that cannot be made is skipped.
        }
    }
}

// Separates two failures: an index past the end is a bad argument, while a null slot inside the
// list is unsupported. Either way the caller gets null with st already set.
const CFileDataTag* EntryAt(const PXPtrVector<CFileDataTag>& list, uint32_t index, OperationStatus& st) {
    if (index >= list.Size()) return px::FailNull(st, PX_ERR_BADARG);
    const CFileDataTag* t = list[index];
    if (!t) st.error = PX_ERR_UNSUPPORTED;
    return t;
}

}  // namespace

bool ReadJpegMarkers(OperationStatus& st, CPXIO* source, JpegThreadSettings& group) {
    // Clearing comes before the read, so a failed read leaves both input lists empty instead of
    // holding the previous file's entries.
    ClearJpegInputText(group);
    ClearJpegInputMarkers(group);

    JpegHeaderProbe probe;
    const bool ok = probe.Read(source, JpegHeaderProbe::kSaveMarkers);
    // The saved markers live in the decompressor's memory, so they are copied while probe is still
    // in scope.
    if (ok) CollectSavedMarkers(probe.cinfo, group);
    else st.error = PX_ERR_JPEGLIB;
    return ok;
}

void ClearJpegInputMarkers(JpegThreadSettings& group) { group.inputMarkers.Clear(); }
void ClearJpegInputText(JpegThreadSettings& group) { group.inputComments.Clear(); }
void ClearJpegOutputMarkers(JpegThreadSettings& group) { group.outputMarkers.Clear(); }
void ClearJpegOutputText(JpegThreadSettings& group) { group.outputComments.Clear(); }

void ClearJpegLists(JpegThreadSettings& group) {
    ClearJpegInputMarkers(group);
    ClearJpegOutputMarkers(group);
    ClearJpegInputText(group);
    ClearJpegOutputText(group);
}

bool GetJpegMarkerInfo(const PXPtrVector<CFileDataTag>& list, uint32_t index, uint32_t* length, uint32_t* code,
                       OperationStatus& st) {
    *length = 0;
    *code = 0;
    // The outputs are zeroed before the lookup, so a failed call leaves zeros in them.
    const CFileDataTag* t = EntryAt(list, index, st);
    if (!t) return false;
    *length = t->data.Count();
    *code = t->id;
    return true;
}

bool GetJpegMarkerCopy(const PXPtrVector<CFileDataTag>& list, uint32_t index, HGLOBAL* block, uint32_t* length,
                       uint32_t* code, OperationStatus& st) {
    *block = nullptr;
    *length = 0;
    *code = 0;
    const CFileDataTag* t = EntryAt(list, index, st);
    if (!t) return false;
    // An entry emptied by a set or replace still gets a (one-byte) block.
    HGLOBAL mem = AllocGlobalZeroed(t->data.Count() ? t->data.Count() : 1);
    if (!mem) {
        st.error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    // The handle itself is used as the block's address, which on Windows holds for fixed global
    // memory.
    if (t->data.Count()) std::memcpy(mem, t->data.Data(), t->data.Count());
    *block = mem;
    *length = t->data.Count();
    *code = t->id;
    return true;
}

HGLOBAL GetJpegCommentCopy(const PXPtrVector<CFileDataTag>& list, uint32_t index, OperationStatus& st) {
    const CFileDataTag* t = EntryAt(list, index, st);
    if (!t) return nullptr;
    // The sum is made in 64 bits so that adding the terminator cannot wrap. The terminator is the
    // last zeroed byte, which the copy below leaves alone.
    HGLOBAL mem = AllocGlobalZeroed(static_cast<uint64_t>(t->text.size()) + 1);
    if (!mem) return px::FailNull(st, PX_ERR_OUTOFMEMORY);
    std::memcpy(mem, t->text.data(), t->text.size());
    return mem;
}

bool AddJpegOutputMarker(JpegThreadSettings& group, const uint8_t* data, uint32_t length, uint32_t code,
                         OperationStatus& st) {
    if (!data || length == 0) {
        // Nothing to store is a refusal, not a success.
        st.error = PX_ERR_BADARG;
        return false;
    }
    CFileDataTag* t = NewDataTag(code, data, length);
    // No delete is needed here: either no tag was made or Append has already freed it.
    if (!t || !Append(group.outputMarkers, t)) {
        st.error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    return true;
}

bool ReplaceJpegOutputMarkerData(JpegThreadSettings& group, uint32_t code, const uint8_t* data, uint32_t length,
                                 bool* found, OperationStatus& st) {
    *found = false;
    // The search stops at the first match, so later markers with the same code keep their data.
    // found is set before the data is checked, which lets a caller tell a missing marker from a
    // failed replacement.
    for (CFileDataTag* t : group.outputMarkers.Items()) {
        if (!t || t->id != code) continue;
        *found = true;
        if (length > 0 && !data) {
            st.error = PX_ERR_BADARG;
            return false;
        }
        // Length 0 empties the entry but leaves it in the list with its code, so the indexes of
        // the others do not shift.
        if (length == 0) {
            t->data.Release();
        } else if (!t->data.Assign(data, length)) {
            st.error = PX_ERR_OUTOFMEMORY;
            return false;
        }
        return true;
    }
    return false;
}

bool SetJpegOutputMarker(JpegThreadSettings& group, uint32_t index, const uint8_t* data, uint32_t length,
                         uint32_t code, OperationStatus& st) {
    if (index >= group.outputMarkers.Size()) {
        st.error = PX_ERR_BADARG;
        return false;
    }
    CFileDataTag* t = group.outputMarkers[index];
    if (!t) {
        st.error = PX_ERR_UNSUPPORTED;
        return false;
    }
    if (length > 0 && !data) {
        st.error = PX_ERR_BADARG;
        return false;
    }
    if (length == 0) {
        t->data.Release();
    } else if (!t->data.Assign(data, length)) {
        st.error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    // The code changes last, so a failed copy of the data leaves the old code in place.
    t->id = code;
    return true;
}

bool AddJpegOutputText(JpegThreadSettings& group, const char* text, OperationStatus& st) {
    if (!text) {
        st.error = PX_ERR_BADARG;
        return false;
    }
    CFileDataTag* t = new (std::nothrow) CFileDataTag();
    bool ok = t != nullptr;
    if (ok) {
        try {
            t->text = text;
        } catch (...) {
            ok = false;
        }
    }
    if (!ok || !Append(group.outputComments, t)) {
        // Deletes the tag just when copying the text failed; after a failed Append it is already
        // freed, and a second delete would corrupt the heap.
        if (!ok) delete t;
        st.error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    return true;
}

namespace {

// Appends a copy of each tag of `from` to `to`, dropping the first `skip`
// bytes of its data (the segment header of a saved marker).
bool CopyTags(const PXPtrVector<CFileDataTag>& from, PXPtrVector<CFileDataTag>& to, uint32_t skip) {
    for (const CFileDataTag* in : from.Items()) {
        if (!in) continue;
        // The comparison keeps the subtraction from wrapping. With skip 4, a saved marker of 14
        // bytes yields 10, and one of 4 or fewer yields an empty entry.
        const uint32_t n = in->data.Count() > skip ? in->data.Count() - skip : 0;
        CFileDataTag* t = NewDataTag(in->id, n ? in->data.Data() + skip : nullptr, n);
        bool ok = t != nullptr;
        if (ok) {
            try {
                t->text = in->text;
            } catch (...) {
                delete t;
                ok = false;
            }
        }
        // Copies appended before a failure stay in the target list.
        if (!ok || !Append(to, t)) return false;
    }
    return true;
}

}  // namespace

bool CopyJpegInputToOutput(JpegThreadSettings& group, OperationStatus& st) {
    // The old output entries are dropped first and are not restored if copying fails.
    ClearJpegOutputText(group);
    ClearJpegOutputMarkers(group);
    if (!CopyTags(group.inputComments, group.outputComments, 0) ||
        !CopyTags(group.inputMarkers, group.outputMarkers, kJpegSegmentHeaderSize)) {
        st.error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    return true;
}

}  // namespace px
