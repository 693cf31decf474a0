// Rewrites the header of a JPEG stream without decoding it: the segments of
// the source are copied or dropped by flag bits and the thread's output
// comments, ICC chunks and output markers are inserted; everything from the
// insertion point on (entropy-coded data included) is copied untouched.
// The copier follows the marker syntax with its own byte reader; libjpeg is
// not involved.
#pragma once

#include <cstdint>

#include "core/thread_state.h"

class CPXIO;

namespace px {

// Flags of the copier.
constexpr uint32_t kJpegCopyKeepComments = 0x1;
constexpr uint32_t kJpegCopyKeepAppn = 0x2;     // APP1 to APP15
constexpr uint32_t kJpegCopyPastFrame = 0x4;    // insert before the first SOS
constexpr uint32_t kJpegCopyDropApp1 = 0x8;
constexpr uint32_t kJpegCopyDropApp13 = 0x10;
constexpr uint32_t kJpegCopyDropApp2 = 0x20;
constexpr uint32_t kJpegCopyReplace = 0x40;
constexpr uint32_t kJpegCopyKeepApp0 = 0x80;
constexpr uint32_t kJpegCopyInsertIcc = 0x400;

// The largest payload a segment can carry (its length counts itself).
constexpr uint32_t kJpegMaxSegmentPayload = 65533;

// Copies source (from its position to its end) to dest. Errors: 3 the
// source ended inside the header (keep mode only; replace mode then ends
// quietly with success), 4 a write of the destination failed, 5 an output
// payload too long for a segment, 9 a header the copier cannot follow, 17
// an empty output-marker slot, 76 a replace-mode output marker that is not
// APP1 to APP15.
bool CopyJpegWithNewMarkers(CPXIO* source, CPXIO* dest, uint32_t flags, ThreadState& ts, OperationStatus& st);

}  // namespace px
