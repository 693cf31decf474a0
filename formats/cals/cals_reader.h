// The CALS type 1 raster reader: the text header of 16 records of 128
// bytes and the Group 4 raster from byte 2048. The generic reader calls
// GetCalsDims and ReadCals; each takes the status of its caller last.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/io/cpxio.h"
#include "core/thread_state.h"
#include "px6/px6_resolution.h"

namespace px {

constexpr uint32_t kCalsRecordBytes = 128;
constexpr uint32_t kCalsRecordCount = 16;
constexpr uint32_t kCalsRasterOffset = 2048;
// Unit code of the resolution handed back: per inch.
constexpr uint32_t kCalsResolutionUnit = 2;

struct CalsHeader {
    bool haveType = false;
    bool haveSize = false;
    bool haveDensity = false;
    uint32_t type = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t density = 0;  // 0 in the file becomes 300
};

// Parses one 128-byte record into the header (keywords without regard to
// case; records with other keywords change nothing).
void ParseCalsRecord(const uint8_t* record, CalsHeader& header);

// Reads the 16 records from the current position and checks them. 0,
// PX_ERR_CALSHEADER (a short record, a missing keyword) or PX_ERR_CALSTYPE.
uint32_t ReadCalsHeader(CPXIO& source, CalsHeader& header);

// Width, height and (when not NULL) the resolution: x = y = the density.
BOOL GetCalsDims(CPXIO& source, uint32_t* width, uint32_t* height, ResolutionInfo* resolution, OperationStatus& st);

// The 1-bit image: (width + 7) / 8 bytes a row, rows top-down, 1 = white.
// Damaged raster data is PX_ERR_CALSHEADER with the rows decoded so far
// returned; a cancel returns them with PX_ERR_CANCELLED.
HGLOBAL ReadCals(CPXIO& source, uint32_t* width, uint32_t* height, OperationStatus& st);

}  // namespace px
