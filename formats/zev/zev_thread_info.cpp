// The thread's ZEV settings: output identifier, texts and tags for the next
// file written, and what the last file opened for reading carried.
#include <cstring>
#include <memory>
#include <new>

#include "core/errors.h"
#include "core/thread_state.h"
#include "formats/zev/zev_codec.h"
#include "formats/zev/zev_id.h"

namespace px {

BOOL AddZevOutputTag(const char* tagId, const uint8_t* data, uint32_t size, OperationStatus& st) {
    if (!tagId || !data || size == 0) return SetError(st, PX_ERR_BADARG);
    ThreadState* ts = GetThreadState();
    // The unique_ptr frees the tag on each early return; only the release() at the end passes it
    // to the thread's list.
    std::unique_ptr<CFileDataTag> tag(new (std::nothrow) CFileDataTag);
    if (!ts || !tag) return SetError(st, PX_ERR_BADARG);
    try {
        // At most 4 characters are taken, so an identifier that fills all 4 needs no terminator.
        tag->text.assign(tagId, strnlen(tagId, 4));
    } catch (const std::bad_alloc&) {
        return SetError(st, PX_ERR_BADARG);
    }
    if (!tag->data.Assign(data, size)) return SetError(st, PX_ERR_BADARG);
    ts->zev.outputTags.Add(tag.release());
    return TRUE;
}

void ClearZevOutputTags() {
    if (ThreadState* ts = GetThreadState()) ts->zev.outputTags.Clear();
}

// Without a thread state this does nothing and the caller is not told. info must supply
// kZevIdBytes bytes.
void SetZevOutputInfo(const char* text1, const char* text2, const uint8_t* info) {
    ThreadState* ts = GetThreadState();
    if (!ts) return;
    ts->zev.outputText1 = text1;
    ts->zev.outputText2 = text2;
    std::memcpy(ts->zev.output.bytes, info, kZevIdBytes);
}

// Works on a local identifier and leaves the thread's settings alone; the result takes effect only
// when the caller passes it on.
BOOL MakeZevIdBody(const char* text1, const char* text2, uint8_t* id, OperationStatus& st) {
    if (!text1 || !text2 || !id) return SetError(st, PX_ERR_BADARG);
    CZevmillID made;
    MakeZevID(text1, text2, made);
    std::memcpy(id, made.bytes, kZevIdBytes);
    return TRUE;
}

void GetZevInputInfo(char* text1, char* text2, uint8_t* info) {
    ThreadState* ts = GetThreadState();
    // The caller's buffers stay untouched here, so they should hold sensible values beforehand.
    if (!ts) return;
    // At most 32 bytes each: a text of 32 characters comes back unterminated.
    std::strncpy(text1, ts->zev.inputText1.c_str(), kZevTextBytes);
    std::strncpy(text2, ts->zev.inputText2.c_str(), kZevTextBytes);
    std::memcpy(info, ts->zev.input.bytes, kZevIdBytes);
}

uint32_t GetZevInputTagCount() {
    ThreadState* ts = GetThreadState();
    return ts ? static_cast<uint32_t>(ts->zev.inputTags.Size()) : 0;
}

// On success the caller receives the global memory block in *data and has to free it. tagId needs
// 5 bytes.
BOOL GetZevInputTag(uint32_t index, char* tagId, HGLOBAL* data, uint32_t* size, OperationStatus& st) {
    ThreadState* ts = GetThreadState();
    if (!ts || index >= ts->zev.inputTags.Size()) return FALSE;
    const CFileDataTag* tag = ts->zev.inputTags[index];
    // An empty tag gives FALSE although GetZevInputTagCount counts it, and st is not set. A loop
    // over the tags should therefore run to the count and not stop at the first FALSE.
    if (!tag || tag->data.Empty()) return FALSE;
    HGLOBAL block = AllocGlobalZeroed(tag->data.Count());
    if (!block) return SetError(st, PX_ERR_OUTOFMEMORY);
    void* p = GlobalLock(block);
    std::memcpy(p, tag->data.Data(), tag->data.Count());
    GlobalUnlock(block);
    // Clearing all 5 bytes first ends the identifier with a zero at any length: "AB" is followed
    // by three zeros.
    std::memset(tagId, 0, 5);
    std::memcpy(tagId, tag->text.data(), tag->text.size() < 4 ? tag->text.size() : 4);
    *data = block;
    *size = tag->data.Count();
    return TRUE;
}

}  // namespace px
