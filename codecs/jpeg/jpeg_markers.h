// The thread's JPEG marker and comment lists: the reader that fills the
// input lists from a file's header, and the operations behind the list
// exports. Input markers hold the whole segment (0xFF, code, two-byte
// big-endian length, payload); output markers hold the payload only.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/containers.h"
#include "core/thread_state.h"

class CPXIO;

namespace px {

// Size of the segment header in front of an input marker's payload.
constexpr uint32_t kJpegSegmentHeaderSize = 4;

// Clears the group's input comments and markers, then fills them with the
// COM and APP1 to APP14 segments of the source's header, in file order.
// 9 when libjpeg cannot read the header. Also used on private groups by the
// metadata readers, so that the thread's lists stay untouched.
bool ReadJpegMarkers(OperationStatus& st, CPXIO* source, JpegThreadSettings& group);

// The clear operations of the four lists; the clear exports and the
// thread-end clean-up both use these.
void ClearJpegInputMarkers(JpegThreadSettings& group);
void ClearJpegInputText(JpegThreadSettings& group);
void ClearJpegOutputMarkers(JpegThreadSettings& group);
void ClearJpegOutputText(JpegThreadSettings& group);
// All four (thread end).
void ClearJpegLists(JpegThreadSettings& group);

// Entry index's data length and id (5 for an index out of range).
bool GetJpegMarkerInfo(const PXPtrVector<CFileDataTag>& list, uint32_t index, uint32_t* length, uint32_t* code,
                       OperationStatus& st);
// A new global block with a copy of entry index's data (5 index, 1 no block).
bool GetJpegMarkerCopy(const PXPtrVector<CFileDataTag>& list, uint32_t index, HGLOBAL* block, uint32_t* length,
                       uint32_t* code, OperationStatus& st);
// A new global block with comment index and a zero byte.
HGLOBAL GetJpegCommentCopy(const PXPtrVector<CFileDataTag>& list, uint32_t index, OperationStatus& st);

// Appends an output marker with a copy of length bytes (5 when there is
// nothing to store, 1 no memory).
bool AddJpegOutputMarker(JpegThreadSettings& group, const uint8_t* data, uint32_t length, uint32_t code,
                         OperationStatus& st);
// The first output marker with that code gets a copy of the data; false
// (st untouched) when there is none.
bool ReplaceJpegOutputMarkerData(JpegThreadSettings& group, uint32_t code, const uint8_t* data, uint32_t length,
                                 bool* found, OperationStatus& st);
// Entry index gets a copy of the data and the new code (5 index, 17 empty slot).
bool SetJpegOutputMarker(JpegThreadSettings& group, uint32_t index, const uint8_t* data, uint32_t length,
                         uint32_t code, OperationStatus& st);
bool AddJpegOutputText(JpegThreadSettings& group, const char* text, OperationStatus& st);
// Output lists := copies of the input lists (markers without their segment
// header). False with 1 when an entry could not be made (copying stops).
bool CopyJpegInputToOutput(JpegThreadSettings& group, OperationStatus& st);

}  // namespace px
