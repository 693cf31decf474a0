// Icon (ICO) and cursor (CUR) files: the frames of a file read into the
// thread's list of frames read, and an icon file written from the thread's
// list of frames to write. A frame is a DIB (colour image and 1-bit mask)
// or a PNG stream.
//
// File layout, little-endian: a 6-byte directory header {u16 reserved 0,
// u16 type 1 icon / 2 cursor, u16 count}, count 16-byte entries {u8 width,
// u8 height (0 means 256), u8 colour count, u8 reserved, u16 planes, u16 bit
// count, u32 bytes, u32 offset}, then the images: a 40-byte header with
// twice the height, the colour table, the XOR rows and the AND rows (both
// bottom-up, padded to 4 bytes), or a complete PNG stream.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/operation_status.h"
#include "formats/frame_records.h"

class CPXIO;

namespace px {

constexpr uint32_t kIconMaxSide = 256;

// Clears the thread's read list and reads every frame into it. A frame that
// fails is left out and its code stays in st (the last failing frame's);
// reading goes on with the next entry. count receives the records read.
bool ReadIconFrames(CPXIO& source, uint32_t* count, OperationStatus& st);

// Appends copies of the caller's blocks (flags bit 0: a PNG frame, only the
// image is copied). Every block must hold the DIB its header describes (5).
bool AddIconFrame(HGLOBAL image, HGLOBAL mask, uint32_t index, uint32_t width, uint32_t height, uint32_t bits,
                  uint32_t flags, OperationStatus& st);

// Writes the thread's list of frames to write as an icon file (type 1).
bool FinishIconWrite(CPXIO& destination, OperationStatus& st);

}  // namespace px
